#pragma once

#include "toolkit/SxScaleToFillImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PresetImageList;
class PresetImageButtonHoverOverComponent;
class SxCallOutBox;

/** A preset thumbnail of the list. Its name is its index in the list's preset files. While the pointer
    rests on it, an enlarged copy with the preset's name shows in a call-out; the program shows one
    such call-out at a time. */
class PresetImageListButton : public SxScaleToFillImageButton, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        hoverTimeoutTimer = 1
    };

    static constexpr int hoverTimeoutMs = 10000;

    PresetImageListButton (PresetImageList& owner, const juce::String& name);
    ~PresetImageListButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    /** Does nothing: drags belong to the scroller and the list. */
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerID) override;

    /** Takes down the hover call-out if it is this button's, and deletes the hover component. */
    void closeHover();

    PresetImageButtonHoverOverComponent* getHoverComponent() const noexcept { return hoverComponent.get(); }

    /** The hover call-out on screen, program-wide, or null. */
    static SxCallOutBox* getCurrentCallOut() noexcept;

    /** The caption under the thumbnail (owned by the list's content), none in column mode. */
    juce::Label* caption = nullptr;
    juce::String presetPath;

private:
    PresetImageList& list;
    std::unique_ptr<PresetImageButtonHoverOverComponent> hoverComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetImageListButton)
};
