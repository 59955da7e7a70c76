#pragma once

#include "toolkit/SxImageButton.h"

class SxImageComponent;

/** An image button of the main menu bar: an icon over a highlight that shows on hover and press. In
    momentary mode it reports the press, the release and leaving after a press to the controller. */
class SxMainMenuButton : public SxImageButton
{
public:
    SxMainMenuButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip);
    ~SxMainMenuButton() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    SxImageComponent* getIcon() const noexcept { return icon; }

    /** Set by the owner: report press, release and leaving to the controller. */
    bool momentaryMode = false;

    /** True from a reported press until a reported exit. */
    bool isHeld = false;

private:
    void report();

    SxImageComponent* icon = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainMenuButton)
};
