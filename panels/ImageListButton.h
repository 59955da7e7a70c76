#pragma once

#include "toolkit/SxColorComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SxCallOutBox;

/** The enlarged preview of an item: a 300 x 300 dark square with the item's picture stretched over it. */
class ImageListButtonHoverOverComponent : public SxColorComponent
{
public:
    explicit ImageListButtonHoverOverComponent (const juce::Image& picture);

    juce::ImageComponent* getPictureComponent() const noexcept { return picture; }

private:
    juce::ImageComponent* picture = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageListButtonHoverOverComponent)
};

/** An item button that shows an enlarged preview of its picture in a call-out while the pointer rests
    on it. The program shows at most one such preview at a time; it goes when the pointer leaves, on a
    release, and after ten seconds. */
class ImageListButton : public juce::ImageButton, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        previewTimeoutTimer = 1
    };

    static constexpr int previewTimeoutMs = 10000;

    explicit ImageListButton (const juce::String& name = {});
    ~ImageListButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerID) override;

    /** Shows this button's preview (dismissing any other first). */
    void showPreview();

    /** Takes this button's preview down, if it is the one showing. */
    void dismissPreview();

    ImageListButtonHoverOverComponent* getHoverComponent() const noexcept { return hoverComponent.get(); }

    /** The preview call-out on screen, program-wide, or null. */
    static SxCallOutBox* getShownPreview() noexcept;

private:
    std::unique_ptr<ImageListButtonHoverOverComponent> hoverComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageListButton)
};
