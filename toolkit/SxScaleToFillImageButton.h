#pragma once

#include "toolkit/SxImageButton.h"
#include "toolkit/SxScaleToFillImageButtonCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An image button whose image covers the whole button when it keeps proportions (cropped, never
    letter-boxed), and which can take dropped image files. */
class SxScaleToFillImageButton : public SxImageButton, public juce::FileDragAndDropTarget
{
public:
    explicit SxScaleToFillImageButton (const juce::String& name);
    ~SxScaleToFillImageButton() override;

    /** The framework's setImages, also kept here: the framework's drawing values are private, and this
        button draws with its own scaling. Owners call it on this class. */
    void setImages (bool resizeButtonNowToFitThisImage, bool rescaleImagesWhenButtonSizeChanges,
                    bool preserveImageProportions, const juce::Image& normalImage, float imageOpacityWhenNormal,
                    juce::Colour overlayColourWhenNormal, const juce::Image& overImage, float imageOpacityWhenOver,
                    juce::Colour overlayColourWhenOver, const juce::Image& downImage, float imageOpacityWhenDown,
                    juce::Colour overlayColourWhenDown, float hitTestAlphaThreshold = 0.0f);
    void setScaleImageToFit (bool shouldScaleImageToFit) override;

    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;
    bool hitTest (int x, int y) override;

    /** The nine picture extensions, in any case, when drops are on and the list is not empty. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Hands the first file's full path to dropCallback. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Where the image was last drawn (may reach outside the button). */
    juce::Rectangle<int> getImageBounds() const noexcept { return imageBounds; }

    bool acceptsFileDrops = false;
    SxScaleToFillImageButtonCallback* dropCallback = nullptr;

private:
    bool scaleToFit = false, keepProportions = true;
    float opacities[3] = { 1.0f, 1.0f, 1.0f };
    juce::Colour overlays[3];
    juce::uint8 alphaThreshold = 0;
    juce::Rectangle<int> imageBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScaleToFillImageButton)
};
