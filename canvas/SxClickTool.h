#pragma once

#include "canvas/SxClickToolCallback.h"
#include "canvas/SxTool.h"

/** A tool that reports single clicks on the canvas in image coordinates (the tile collage adds a tile
    there). The click is reported where the button is released, inside the picture or not, with no
    movement threshold; a release that ends a pinch reports nothing. */
class SxClickTool : public SxTool
{
public:
    /** The listener (not owned) must outlive the tool. */
    SxClickTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
                 const juce::Image& downImage, SxClickToolCallback& clickListener);
    ~SxClickTool() override;

    void documentMouseUp (const SxPointerEvent& event) override;
    void documentMouseDown (const SxPointerEvent& event) override;

    SxClickToolCallback& getClickListener() const noexcept { return *listener; }

private:
    SxClickToolCallback* listener;
    /** A pinch ended during the current press; cleared by the next press. */
    bool pinchHappened = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxClickTool)
};
