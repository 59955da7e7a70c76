#include "presets/PresetImageListButton.h"

#include "presets/PresetImageButtonHoverOverComponent.h"
#include "presets/PresetImageList.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxToolkitHost.h"

namespace
{
// The hover copy never takes the pointer: the button under it must not see an exit.
struct HoverCallOut : public SxCallOutBox
{
    using SxCallOutBox::SxCallOutBox;
    bool hitTest (int, int) override { return false; }
};

// The one hover call-out of the program and the button that opened it. A safe pointer, so that
// whichever side goes first (the button, the call-out's own close, the window at quit) leaves
// nothing that points at freed memory.
juce::Component::SafePointer<SxCallOutBox> currentCallOut;
PresetImageListButton* currentOwner = nullptr;

void dismissCurrentCallOut()
{
    std::unique_ptr<SxCallOutBox> box (currentCallOut.getComponent());
    currentCallOut = nullptr;
    currentOwner = nullptr;

    if (box == nullptr)
        return;

    // Nobody is told: the copy is no modal panel and changes nothing.
    box->closeCallback = nullptr;
    box->isDismissing = true;
}
} // namespace

PresetImageListButton::PresetImageListButton (PresetImageList& owner, const juce::String& name)
    : SxScaleToFillImageButton (name), list (owner)
{
}

PresetImageListButton::~PresetImageListButton()
{
    stopTimer (hoverTimeoutTimer);
    // The call-out shows this button's hover component: it goes first, also while the program quits.
    closeHover();
}

SxCallOutBox* PresetImageListButton::getCurrentCallOut() noexcept { return currentCallOut.getComponent(); }

void PresetImageListButton::closeHover()
{
    if (currentOwner == this)
        dismissCurrentCallOut();

    hoverComponent.reset();
}

void PresetImageListButton::mouseEnter (const juce::MouseEvent& e)
{
    SxScaleToFillImageButton::mouseEnter (e);

    const auto caption =
        this->caption != nullptr ? this->caption->getText() : juce::File (presetPath).getFileNameWithoutExtension();

    if (currentCallOut != nullptr || currentOwner != nullptr)
    {
        dismissCurrentCallOut();
        hoverComponent.reset();
    }

    if (hoverComponent == nullptr)
        hoverComponent = std::make_unique<PresetImageButtonHoverOverComponent> (getNormalImage(), caption);

    auto* host = SxToolkitHost::getInstance();
    auto* main = host != nullptr ? host->getMainComponent() : nullptr;

    if (main == nullptr)
        return;

    const auto area = main->getLocalArea (this, getLocalBounds());
    auto* box = new HoverCallOut (*hoverComponent, area, main, false);
    box->setName ("presetHoverCallOut");
    currentCallOut = box;
    currentOwner = this;
    startTimer (hoverTimeoutTimer, hoverTimeoutMs);
}

void PresetImageListButton::mouseExit (const juce::MouseEvent& e)
{
    stopTimer (hoverTimeoutTimer);
    closeHover();
    SxScaleToFillImageButton::mouseExit (e);
}

void PresetImageListButton::mouseDown (const juce::MouseEvent& e) { SxScaleToFillImageButton::mouseDown (e); }

void PresetImageListButton::mouseDrag (const juce::MouseEvent&) {}

void PresetImageListButton::mouseUp (const juce::MouseEvent& e)
{
    // A long press or a drag never clicks: the button only lets go of its pressed look.
    if (list.isClickSuppressed())
        setState (juce::Button::buttonNormal);
    else
    {
        stopTimer (hoverTimeoutTimer);
        closeHover();
    }

    // The click may delete this button (a rebuild by the owner): nothing follows.
    SxScaleToFillImageButton::mouseUp (e);
}

void PresetImageListButton::timerCallback (int timerID)
{
    stopTimer (timerID);

    if (timerID == hoverTimeoutTimer)
        closeHover();
}
