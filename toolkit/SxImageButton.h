#pragma once

#include "toolkit/SxComponent.h"

#if ! defined(TESSALY_JUCE_PATCH_0004_IMAGE_BUTTON_SCALE_TO_FIT)
#error "unpatched JUCE: ImageButton::setScaleImageToFit is missing"
#endif

/** An image button that takes part in model refresh (where it has nothing to do). Its owner sets the
    images with the framework's setImages. */
class SxImageButton : public juce::ImageButton, public SxUpdateComponent
{
public:
    explicit SxImageButton (const juce::String& name);
    ~SxImageButton() override;

    /** Empty; kept for subclasses. */
    virtual void imageButtonHook();

    void updateFromModel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxImageButton)
};
