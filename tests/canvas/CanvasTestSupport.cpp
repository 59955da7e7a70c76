/*
 * Backs the canvas tests with a host that swaps itself in for the current one, a tool and a canvas
 * that record what reaches them, and helpers that build known pixels and pointer records. A test
 * points the host's layers and canvas at its own objects; either may stay null, and the steps
 * needing it are skipped. Tool changes then run through the host to the canvas and the tool, whose
 * log lines the tests count by prefix.
 */
#include "CanvasTestSupport.h"

#include "layers/LayerManager.h"

namespace tessaly::test
{
// The replaced host is kept for the destructor to put back, so nested hosts must be destroyed in
// reverse order.
CanvasTestHost::CanvasTestHost() : previousHost (setCanvasHost (this)) {}

CanvasTestHost::~CanvasTestHost() { setCanvasHost (previousHost); }

void CanvasTestHost::setCurrentTool (SxTool* tool)
{
    // Recorded before the early returns, so repeated and refused requests count too.
    setCurrentToolCalls.push_back (tool);

    if (tool == currentTool)
        return;

    // A refusing layer also blocks a null tool, leaving the old one active.
    if (layers != nullptr)
        if (auto* selected = layers->getSelectedLayer(); selected != nullptr && ! selected->canActivateTool())
            return;

    if (currentTool != nullptr)
        currentTool->setActive (false);

    currentTool = tool;

    if (canvas != nullptr)
        canvas->setCurrentTool (tool);

    if (tool != nullptr)
    {
        // The document is set first so that the tool already has it when activated.
        if (canvas != nullptr)
            tool->setDocument (canvas);
        tool->setActive (true);
    }
    else if (canvas != nullptr)
    {
        canvas->setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    if (canvas != nullptr)
        canvas->repaint();
}

bool CanvasTestHost::isHost (int type)
{
    // With hostType 5, types 5 and 7 both match but 6 does not.
    if (type == 7)
        return hostType >= 5 && hostType <= 7;

    return hostType == type;
}

bool CanvasTestHost::shouldShowBusyOverlay()
{
    // One suppression covers one query: the next call returns false, the one after it true.
    const bool show = ! busyOverlaySuppressed;
    busyOverlaySuppressed = false;
    return show;
}

//==============================================================================
void RecordingTool::record (const juce::String& what, const SxPointerEvent& e)
{
    log->add (what + " " + juce::String (e.sourceIndex) + " " + juce::String (e.position.x) + "," +
              juce::String (e.position.y));

    if (what == "up" && document != nullptr)
        eventsAtRelease.push_back (document->getActiveMouseEvents().size());
}

void RecordingTool::paintUnderDocument (juce::Graphics& g)
{
    log->add ("paintUnder");

    if (underColour.getAlpha() != 0)
        g.fillAll (underColour);
}

void RecordingTool::paintOverDocument (juce::Graphics& g, const PixelRect& imageViewBounds)
{
    log->add ("paintOver");
    lastImageViewBounds = imageViewBounds;

    if (overColour.getAlpha() != 0)
        g.fillAll (overColour);
}

void RecordingTool::documentViewChanged() { log->add ("viewChanged"); }

int RecordingTool::count (const juce::String& prefix) const
{
    int n = 0;

    for (auto& line : *log)
        if (line.startsWith (prefix))
            ++n;

    return n;
}

//==============================================================================
juce::Rectangle<int> RecordingCanvas::repaintedArea() const
{
    juce::Rectangle<int> area;

    // getUnion skips empty rectangles, so the empty start does not pull in the origin.
    for (auto& r : repaints)
        area = area.getUnion (r);

    return area;
}

SxImageRef<SxImageRgbaBytes> makeGradientImage (int width, int height)
{
    auto image = makeSxImage<SxImageRgbaBytes> (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            auto* p = image->getRow (y) + (size_t) x * 4;
            // Alpha comes first, and the casts wrap: x 200, y 100 stores blue 300 as 44.
            p[0] = 255;
            p[1] = (juce::uint8) x;
            p[2] = (juce::uint8) y;
            p[3] = (juce::uint8) (x + y);
        }

    return image;
}

juce::Image paintCanvas (juce::Component& canvas, juce::Colour background)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, canvas.getWidth()), juce::jmax (1, canvas.getHeight()), true,
                       juce::SoftwareImageType());
    juce::Graphics g (image);

    if (background.getAlpha() != 0)
        g.fillAll (background);

    canvas.paintEntireComponent (g, true);
    return image;
}

SxPointerEvent pointer (int source, juce::Point<float> position, juce::Point<float> press)
{
    SxPointerEvent e;
    e.sourceIndex = source;
    e.position = position;
    e.pressPosition = press;
    // The cast truncates: a move from (0, 0) to (1, 1) gives 1.
    e.dragDistance = (int) position.getDistanceFrom (press);
    return e;
}

juce::uint32 wordOf (juce::Colour colour)
{
    // Widened before shifting, since blue 255 << 24 would overflow an int. Opaque red gives
    // 0x0000ffff.
    return (juce::uint32) colour.getAlpha() | ((juce::uint32) colour.getRed() << 8) |
           ((juce::uint32) colour.getGreen() << 16) | ((juce::uint32) colour.getBlue() << 24);
}
} // namespace tessaly::test
