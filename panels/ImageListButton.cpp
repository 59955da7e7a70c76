#include "panels/ImageListButton.h"

#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxToolkitHost.h"

#include <memory>

namespace
{
// A preview never takes the pointer: it must not make the button under it see an exit.
struct PreviewCallOut : public SxCallOutBox
{
    using SxCallOutBox::SxCallOutBox;
    bool hitTest (int, int) override { return false; }
};

// The one preview the program shows, and the button it belongs to. Not a static owner: a preview
// still up when the process ends must not be deleted after the framework has shut down.
juce::Component::SafePointer<SxCallOutBox> shownPreview;
ImageListButton* previewOwner = nullptr;

void dismissShownPreview()
{
    std::unique_ptr<SxCallOutBox> preview (shownPreview.getComponent());
    shownPreview = nullptr;
    previewOwner = nullptr;

    if (preview == nullptr)
        return;

    // Nobody is told: the preview is not a modal panel and changes nothing.
    preview->closeCallback = nullptr;
    preview->isDismissing = true;
}
} // namespace

//==============================================================================
ImageListButtonHoverOverComponent::ImageListButtonHoverOverComponent (const juce::Image& image)
{
    setName ("hoverOverComponent");
    setColorValue (0x343434ff);
    setSize (300, 300);

    picture = new juce::ImageComponent();
    picture->setImage (image, juce::RectanglePlacement::stretchToFit);
    picture->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (picture);
    sx::setBounds (*picture, "0, 0, parent.width, parent.height");
}

//==============================================================================
ImageListButton::ImageListButton (const juce::String& name) : juce::ImageButton (name) {}

ImageListButton::~ImageListButton()
{
    stopTimer (previewTimeoutTimer);
    dismissPreview();
    // The item's badge and number.
    deleteAllChildren();
}

SxCallOutBox* ImageListButton::getShownPreview() noexcept { return shownPreview.getComponent(); }

void ImageListButton::showPreview()
{
    // Entering deletes this button's old preview as well as any other button's.
    dismissShownPreview();
    hoverComponent.reset();

    auto* host = SxToolkitHost::getInstance();
    auto* main = host != nullptr ? host->getMainComponent() : nullptr;

    if (main == nullptr)
        return;

    hoverComponent = std::make_unique<ImageListButtonHoverOverComponent> (getNormalImage());
    const auto area = main->getLocalArea (this, getLocalBounds());
    auto* preview = new PreviewCallOut (*hoverComponent, area, main, false);
    preview->setName ("ImageListHoverCallOut");
    shownPreview = preview;
    previewOwner = this;
    startTimer (previewTimeoutTimer, previewTimeoutMs);
}

void ImageListButton::dismissPreview()
{
    if (previewOwner == this)
        dismissShownPreview();

    hoverComponent.reset();
}

void ImageListButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::ImageButton::mouseEnter (e);
    showPreview();
}

void ImageListButton::mouseExit (const juce::MouseEvent& e)
{
    stopTimer (previewTimeoutTimer);
    dismissPreview();
    juce::ImageButton::mouseExit (e);
}

void ImageListButton::mouseUp (const juce::MouseEvent& e)
{
    stopTimer (previewTimeoutTimer);
    dismissPreview();
    // The release then clicks as on any button (the click may delete this button).
    juce::ImageButton::mouseUp (e);
}

void ImageListButton::timerCallback (int timerID)
{
    stopTimer (timerID);

    if (timerID == previewTimeoutTimer)
        dismissPreview();
}
