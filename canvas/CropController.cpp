#include "canvas/CropController.h"

#include "canvas/CancelCropDialogMessage.h"
#include "canvas/CanvasHost.h"
#include "canvas/CropInsideComponent.h"
#include "imaging/SxImageRgbaBytes.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxScrollingSegmentController.h"
#include "toolkit/SxUiImages.h"

namespace
{
const juce::Colour captionColour (250, 250, 250);
} // namespace

CropController::CropController() : SxComponent (juce::String()) {}

CropController::~CropController() = default;

bool CropController::hasSourcePixels() const noexcept
{
    return sourceImage != nullptr && sourceImage->getWidth() > 0 && sourceImage->getHeight() > 0;
}

//==============================================================================
void CropController::buildUserInterface()
{
    auto* background = new SxColorComponent();
    background->setColorValue (0x202020ffu);
    background->setOpaque (true);
    addAndMakeVisible (background);
    sx::setBounds (*background, "0, 0, left + parent.width, top+parent.height");
    setOpaque (true);

    auto* titleBar = new SxColorComponent();
    titleBar->setColorValue (0x484848ffu);
    addAndMakeVisible (titleBar);
    sx::setBounds (*titleBar, "0, 0, left + parent.width, top + 26");

    auto* title = new SxLabel ("presetEffectTitleLabel", "Crop");
    title->setColour (juce::Label::textColourId, captionColour);
    title->setFont (juce::Font (14.0f));
    title->setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);
    title->setSize (190, 23);
    sx::setBounds (*title, "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");

    const auto applyNormal = SxUiImages::get ("crop.apply.normal");
    const auto applyPressed = SxUiImages::get ("crop.apply.pressed");
    applyButton = new juce::ImageButton ("applyButton");
    applyButton->setImages (true, true, true, applyNormal, 1.0f, juce::Colours::transparentBlack, applyNormal, 1.0f,
                            juce::Colours::transparentBlack, applyPressed, 1.0f, juce::Colours::transparentBlack);
    applyButton->addListener (this);
    addAndMakeVisible (applyButton);
    applyButton->setSize (92, 31);
    sx::setBounds (*applyButton, "(parent.width / 2) - (width / 2), parent.height - 31 - 10 + 1, left + 92, top + 31");

    applyCaption = std::make_unique<juce::Label> ("cancelImageListLabel", "Apply");
    applyCaption->setFont (juce::Font (12.0f));
    applyCaption->setColour (juce::Label::textColourId, captionColour);
    applyCaption->setJustificationType (juce::Justification::centred);
    applyCaption->setInterceptsMouseClicks (false, false);
    applyButton->addAndMakeVisible (applyCaption.get());
    applyCaption->setSize (190, 23);
    sx::setBounds (*applyCaption,
                   "(parent.width / 2) - (width / 2), (parent.height / 2) - (height / 2), left + 190, top + 23");

    aspectSegment = new SxScrollingSegmentController (1);
    aspectSegment->segmentWidth = 100;
    aspectSegment->callback = this;
    addAndMakeVisible (aspectSegment);
    sx::setBounds (*aspectSegment, "0, parent.height - 76, left + parent.width, top + 27");
    aspectSegment->addSegment ("Custom");
    aspectSegment->addSegment ("Square");
    aspectSegment->buildSegments();
    aspectSegment->setEnabled (true);

    cropPicture = new CropInsideComponent (*this);
    addAndMakeVisible (cropPicture);
    sx::setBounds (*cropPicture, "4, 27, left+parent.width - 8, top + parent.height - (79 + 27)");
    cropPicture->setOpaque (false);
    cropPicture->initRectangle();

    // Nothing to crop without pixels; Escape still cancels.
    applyButton->setEnabled (hasSourcePixels());

    setWantsKeyboardFocus (true);
    focusWhenShown = true;
    takeFocusWhenShown();
}

void CropController::takeFocusWhenShown()
{
    // The owner shows the panel after building it: the focus is taken once it is on screen.
    if (focusWhenShown && isShowing())
    {
        focusWhenShown = false;
        grabKeyboardFocus();
    }
}

void CropController::parentHierarchyChanged()
{
    takeFocusWhenShown();

    // A call-out adds the panel before it shows itself: try once more when that is done.
    if (focusWhenShown && getParentComponent() != nullptr)
        juce::MessageManager::callAsync (
            [panel = juce::Component::SafePointer<CropController> (this)]
            {
                if (panel != nullptr)
                    panel->takeFocusWhenShown();
            });
}

void CropController::visibilityChanged() { takeFocusWhenShown(); }

//==============================================================================
bool CropController::keyPressed (const juce::KeyPress& key)
{
    // A modified Escape is left to the call-out around the panel.
    if (key.getKeyCode() != juce::KeyPress::escapeKey ||
        key.getModifiers().withoutMouseButtons() != juce::ModifierKeys())
        return false;

    (new CancelCropDialogMessage (owner, this))->post();
    return true;
}

void CropController::setCropRectangle (const PixelRect& normalised, int aspectMode)
{
    if (aspectSegment != nullptr)
        aspectSegment->setSelectedIndex (aspectMode);

    if (cropPicture != nullptr)
    {
        cropPicture->setAspectMode (aspectMode);
        cropPicture->setNormalisedRectangle (normalised);
    }
}

PixelRect CropController::getCropRectangle (int& aspectMode)
{
    if (cropPicture == nullptr)
    {
        aspectMode = 0;
        return { 0.0f, 0.0f, 1.0f, 1.0f };
    }

    aspectMode = cropPicture->getAspectMode();
    return cropPicture->getNormalisedRectangle();
}

void CropController::buttonClicked (juce::Button* button)
{
    if (button->getName() == "applyButton")
        if (auto* host = getCanvasHost())
            host->cropApplied();

    // The owner may delete the panel here: nothing follows.
    if (owner != nullptr)
        owner->controlChanged (button);
}

void CropController::setAspectMode (int mode)
{
    if (cropPicture != nullptr)
        cropPicture->setAspectMode (mode);
}

void CropController::segmentChanged (int index, juce::Component*) { setAspectMode (index); }
