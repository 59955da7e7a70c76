#pragma once

#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

class SxCheckboxImageButton;

/** An on/off control: a tinted box on the left, a caption to its right, toggled by a click anywhere
    on it. It keeps its state itself; a click toggles and reports to the callback. */
class SxCheckbox : public SxComponent, public juce::Button::Listener
{
public:
    SxCheckbox (const juce::String& name, const juce::String& caption, SxControlChangedCallback* callback);
    ~SxCheckbox() override;

    bool isChecked() const;

    /** Sets the state without telling anybody. */
    void setChecked (bool shouldBeChecked);

    /** The box was clicked: toggle, then report. */
    void buttonClicked (juce::Button*) override;

    SxCheckboxImageButton* getImageButton() const noexcept { return imageButton; }
    juce::Label* getCaptionLabel() const noexcept { return captionLabel; }

    /** The turquoise of the box. */
    static juce::Colour getTurquoise() noexcept { return juce::Colour (0xff51c4d4); }

    /** A copy of image with every pixel moved from turquoise towards white by its brightness
        (max of red, green, blue: 0.2 and below give turquoise, 1 gives white), keeping its alpha. */
    static juce::Image tintChecked (const juce::Image& image);

    /** A copy of image with the turquoise outline of the unchecked box drawn on it. */
    static juce::Image outlineUnchecked (const juce::Image& image);

    juce::Image uncheckedImage, checkedImage;

    /** Not owned; may be null. */
    SxControlChangedCallback* callback = nullptr;

private:
    SxCheckboxImageButton* imageButton = nullptr;
    juce::Label* captionLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCheckbox)
};
