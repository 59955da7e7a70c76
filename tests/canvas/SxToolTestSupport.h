#pragma once

#include "CanvasTestSupport.h"

#include "canvas/SxToolCallback.h"

namespace tessaly::test
{
/** A canvas that writes the view calls the tools make into a log ("setZoom 0 2", "panBy 30,0",
    "fitToView 1", "zoomAboutPoint 100,200 3.4 1") and then makes them. */
class ViewCallCanvas : public GenericAppDocument
{
public:
    ViewCallCanvas() : GenericAppDocument (false) {}

    void setZoom (bool animated, float z) override
    {
        calls.add ("setZoom " + juce::String ((int) animated) + " " + juce::String (z));
        GenericAppDocument::setZoom (animated, z);
    }
    void zoomAboutPoint (const QuadPoint& p, float z, bool animated) override
    {
        calls.add ("zoomAboutPoint " + juce::String (p.x) + "," + juce::String (p.y) + " " + juce::String (z) + " " +
                   juce::String ((int) animated));
        GenericAppDocument::zoomAboutPoint (p, z, animated);
    }
    void fitToView (bool animated) override
    {
        calls.add ("fitToView " + juce::String ((int) animated));
        GenericAppDocument::fitToView (animated);
    }
    void panBy (QuadPoint& delta) override
    {
        calls.add ("panBy " + juce::String (delta.x) + "," + juce::String (delta.y));
        GenericAppDocument::panBy (delta);
    }

    juce::StringArray calls;
};

/** A w x h picture in a view of the given size, with the canvas host and the layers' host installed,
    and a hand clock for the view animation. */
struct ToolFixture
{
    ToolFixture (int viewW = 1000, int viewH = 1000, int imageW = 500, int imageH = 500)
        : image (makeGradientImage (imageW, imageH))
    {
        host.canvas = &canvas;
        canvas.setSize (viewW, viewH);
        canvas.setImage (image.get());
        canvas.millisecondCounter = [this] { return now; };
    }

    /** Runs the view animation to its end on the hand clock. */
    void finishAnimation()
    {
        for (int i = 0; i < 40 && canvas.isAnimating(); ++i)
        {
            now += 30;
            canvas.timerCallback (GenericAppDocument::animationTimer);
        }
    }

    CanvasTestHost host;
    SxImageRef<SxImageRgbaBytes> image;
    ViewCallCanvas canvas;
    juce::uint32 now = 1000;
};

/** Stands in for the tool strip: records each toolActivated as "<name> on" or "<name> off". */
struct RecordingToolCallback : public SxToolCallback
{
    RecordingToolCallback (juce::String callbackName, juce::StringArray& sharedLog)
        : name (std::move (callbackName)), log (sharedLog)
    {
    }

    void toolActivated (SxTool* tool, bool active) override
    {
        log.add (name + " " + (tool != nullptr ? tool->getName() : juce::String ("?")) + (active ? " on" : " off"));
    }

    juce::String name;
    juce::StringArray& log;
};

/** A pointer record at view (x, y) pressed at (px, py), with the click count and modifiers given. */
inline SxPointerEvent at (int source, float x, float y, float px, float py, int clicks = 1,
                          juce::ModifierKeys mods = {})
{
    auto e = pointer (source, { x, y }, { px, py });
    e.clickCount = clicks;
    e.mods = mods;
    return e;
}

/** A solid w x h image for buttons. */
inline juce::Image solidImage (juce::Colour colour, int w = 16, int h = 16)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace tessaly::test
