// The tool base: activation and its listeners, the button, the options panel, the base pinch zoom and
// the repaint-area union.

#include "SxToolTestSupport.h"

#include "canvas/SxTool.h"
#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
const juce::Colour red (255, 0, 0), green (0, 255, 0), blue (0, 0, 255);

/** The colour at the centre of a button image. */
juce::Colour centreOf (const juce::Image& image)
{
    return image.isValid() ? image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2) : juce::Colour();
}

struct ColouredTool : public SxTool
{
    explicit ColouredTool (const juce::String& name = "tool")
        : SxTool (name, solidImage (red), solidImage (green), solidImage (blue))
    {
    }
};

/** Counts its destructions and its refreshes. */
struct CountedControl : public SxComponent
{
    CountedControl (int& destroyedCounter, int& refreshCounter)
        : destroyed (destroyedCounter), refreshed (refreshCounter)
    {
    }
    ~CountedControl() override { ++destroyed; }
    void updateFromModel() override { ++refreshed; }
    int& destroyed;
    int& refreshed;
};

struct CountedPlain : public juce::Component
{
    explicit CountedPlain (int& counter) : destroyed (counter) {}
    ~CountedPlain() override { ++destroyed; }
    int& destroyed;
};
} // namespace

//==============================================================================
TEST (SxTool, ConstructionGivesANamedButtonWithItsOptionsPanel)
{
    ColouredTool tool ("panTool");
    EXPECT_EQ (tool.getName(), "panTool");
    EXPECT_FALSE (tool.isActive());
    EXPECT_EQ (tool.getDocument(), nullptr);
    EXPECT_EQ (tool.getToolCallback (0), nullptr);
    EXPECT_EQ (tool.getToolCallback (1), nullptr);

    ASSERT_NE (tool.getToolUIComponent(), nullptr);
    EXPECT_EQ (tool.getToolUIComponent()->getName(), "toolUIComponent");
    EXPECT_EQ (tool.getToolUIComponent()->getBoundsExpression(), "0, 0, left + parent.width, top + parent.height");

    // The panel fills whatever the strip puts it in.
    juce::Component strip;
    strip.setSize (240, 90);
    strip.addAndMakeVisible (tool.getToolUIComponent());
    EXPECT_EQ (tool.getToolUIComponent()->getBounds(), juce::Rectangle<int> (0, 0, 240, 90));
    strip.removeChildComponent (tool.getToolUIComponent());

    // The images are the tool's own copies.
    auto normal = solidImage (red);
    SxTool copied ("copied", normal, {}, {});
    normal.clear (normal.getBounds(), green);
    EXPECT_EQ (centreOf (copied.getNormalImage()), red);
}

TEST (SxTool, SetActiveTellsTheFirstThenTheSecondListenerOnceAndSwapsTheImages)
{
    ColouredTool tool ("panTool");
    juce::StringArray log;
    RecordingToolCallback strip ("strip", log), owner ("owner", log);
    tool.setToolCallback (1, &owner);
    tool.setToolCallback (0, &strip);
    tool.setToolCallback (2, &owner); // no third slot
    tool.setToolCallback (-1, &owner);
    EXPECT_EQ (tool.getToolCallback (2), nullptr);

    struct State
    {
        bool active;
        const char* heard;
        juce::Colour normal, over, down;
    };
    const State states[] = {
        { true, "strip panTool on, owner panTool on", blue, blue, blue },
        { false, "strip panTool off, owner panTool off", red, green, blue },
        { true, "strip panTool on, owner panTool on", blue, blue, blue },
    };

    for (const auto& s : states)
    {
        SCOPED_TRACE (s.heard);
        log.clear();
        tool.setActive (s.active);
        EXPECT_EQ (tool.isActive(), s.active);
        EXPECT_EQ (log.joinIntoString (", "), s.heard);
        EXPECT_EQ (centreOf (tool.getNormalImage()), s.normal);
        EXPECT_EQ (centreOf (tool.getOverImage()), s.over);
        EXPECT_EQ (centreOf (tool.getDownImage()), s.down);
    }

    // Only the second listener: still told.
    tool.setToolCallback (0, nullptr);
    log.clear();
    tool.setActive (false);
    EXPECT_EQ (log.joinIntoString (", "), "owner panTool off");
}

TEST (SxTool, DeactivatingTheCanvasToolClearsItAndActivationLeavesTheCanvasAsSet)
{
    ToolFixture f;
    ColouredTool tool ("a"), other ("b");

    f.host.setCurrentTool (&tool);
    ASSERT_EQ (f.canvas.getCurrentTool(), &tool);
    ASSERT_TRUE (tool.isActive());
    ASSERT_EQ (tool.getDocument(), &f.canvas);

    f.canvas.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    tool.setActive (false);
    EXPECT_EQ (f.canvas.getCurrentTool(), nullptr);
    EXPECT_EQ (f.canvas.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // Activation never sets the canvas's tool: that is the host's job.
    f.canvas.setCurrentTool (&other);
    tool.setActive (true);
    EXPECT_EQ (f.canvas.getCurrentTool(), &other);

    // Deactivating a tool that is not the canvas's leaves the canvas's tool, but still resets the cursor.
    f.canvas.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    tool.setActive (false);
    EXPECT_EQ (f.canvas.getCurrentTool(), &other);
    EXPECT_EQ (f.canvas.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // An inactive current tool that is deactivated again was not active: the canvas keeps it.
    f.canvas.setCurrentTool (&tool);
    tool.setActive (false);
    EXPECT_EQ (f.canvas.getCurrentTool(), &tool);
    f.canvas.setCurrentTool (nullptr);
}

TEST (SxTool, TheButtonAsksTheHostToMakeItCurrentOrNone)
{
    ToolFixture f;
    ColouredTool tool ("a"), other ("b");

    tool.buttonClicked (&tool);
    EXPECT_EQ (f.host.setCurrentToolCalls, std::vector<SxTool*> { &tool });
    EXPECT_TRUE (tool.isActive());
    EXPECT_EQ (f.canvas.getCurrentTool(), &tool);

    // Another tool's button moves the tool over.
    other.buttonClicked (&other);
    EXPECT_FALSE (tool.isActive());
    EXPECT_TRUE (other.isActive());
    EXPECT_EQ (f.canvas.getCurrentTool(), &other);

    // Pressing the active tool's button leaves no tool current.
    f.canvas.setMouseCursor (juce::MouseCursor::CrosshairCursor);
    other.buttonClicked (&other);
    EXPECT_EQ (f.host.setCurrentToolCalls, (std::vector<SxTool*> { &tool, &other, nullptr }));
    EXPECT_FALSE (other.isActive());
    EXPECT_EQ (f.host.getCurrentTool(), nullptr);
    EXPECT_EQ (f.canvas.getCurrentTool(), nullptr);
    EXPECT_EQ (f.canvas.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // The framework's click reaches the same path.
    tool.triggerClick();
    pumpFor (20);
    EXPECT_TRUE (tool.isActive());
    f.host.setCurrentTool (nullptr);
}

TEST (SxTool, WithoutCanvasImagesListenersOrHostNothingHappensAndNothingCrashes)
{
    // No layers' host is installed here.
    ASSERT_EQ (getLayerAppServices(), nullptr);
    SxTool tool ("bare", {}, {}, {});
    tool.buttonClicked (&tool);
    EXPECT_FALSE (tool.isActive());

    tool.repaintDocument();
    tool.setActive (true);
    EXPECT_TRUE (tool.isActive());
    tool.setActive (false);
    EXPECT_FALSE (tool.isActive());
    tool.updateToolUI();
    tool.timerCallback (1);
    const auto e = at (0, 10.0f, 10.0f, 10.0f, 10.0f);
    tool.documentMouseDown (e);
    tool.documentMouseDrag (e);
    tool.documentMouseUp (e);
    EXPECT_FALSE (tool.toolKeyPressed (juce::KeyPress ('a')));
    EXPECT_FALSE (tool.toolKeyStateChanged (true));

    // A tool without images paints nothing.
    tool.setSize (20, 20);
    const auto out = paintCanvas (tool);
    EXPECT_EQ (out.getPixelAt (10, 10).getAlpha(), 0);
}

TEST (SxTool, RepaintDocumentRepaintsTheWholeLinkedCanvas)
{
    CanvasTestHost host;
    RecordingCanvas canvas;
    canvas.setSize (300, 200);
    ColouredTool tool;
    tool.repaintDocument();
    EXPECT_TRUE (canvas.repaints.empty());

    tool.setDocument (&canvas);
    tool.repaintDocument();
    EXPECT_EQ (canvas.repaints, std::vector<juce::Rectangle<int>> { juce::Rectangle<int> (0, 0, 300, 200) });
}

TEST (SxTool, UpdateToolUIRefreshesOnlyTheBoundChildrenOfTheOptionsPanel)
{
    int destroyed = 0, refreshedA = 0, refreshedB = 0, refreshedNested = 0, plainDestroyed = 0;
    ColouredTool tool;
    auto* panel = tool.getToolUIComponent();
    auto* a = new CountedControl (destroyed, refreshedA);
    auto* b = new CountedControl (destroyed, refreshedB);
    auto* nested = new CountedControl (destroyed, refreshedNested);
    panel->addChildComponent (a);
    panel->addChildComponent (new CountedPlain (plainDestroyed));
    panel->addChildComponent (b);
    b->addChildComponent (nested);

    tool.updateToolUI();
    tool.updateToolUI();
    EXPECT_EQ (refreshedA, 2);
    EXPECT_EQ (refreshedB, 2);
    EXPECT_EQ (refreshedNested, 0) << "only the panel's own children";
    EXPECT_EQ (destroyed, 0);
}

TEST (SxTool, DestroyingAToolDeletesItsChildrenAndTheControlsOnItsPanelOnce)
{
    int destroyed = 0, refreshed = 0, plainDestroyed = 0;

    {
        ColouredTool tool;
        tool.getToolUIComponent()->addChildComponent (new CountedControl (destroyed, refreshed));
        tool.getToolUIComponent()->addChildComponent (new CountedControl (destroyed, refreshed));
        tool.addChildComponent (new CountedPlain (plainDestroyed));
    }
    EXPECT_EQ (destroyed, 2);
    EXPECT_EQ (plainDestroyed, 1);

    // A panel shown by a strip leaves the strip with the tool; one shown inside the tool is not deleted twice.
    destroyed = 0;
    juce::Component strip;
    {
        ColouredTool tool;
        tool.getToolUIComponent()->addChildComponent (new CountedControl (destroyed, refreshed));
        strip.addChildComponent (tool.getToolUIComponent());
    }
    EXPECT_EQ (strip.getNumChildComponents(), 0);
    EXPECT_EQ (destroyed, 1);

    destroyed = 0;
    {
        ColouredTool tool;
        tool.getToolUIComponent()->addChildComponent (new CountedControl (destroyed, refreshed));
        tool.addChildComponent (tool.getToolUIComponent());
    }
    EXPECT_EQ (destroyed, 1);
}

//==============================================================================
TEST (SxTool, UnionRectGrowsFromTheEmptyMarkerOnly)
{
    struct Case
    {
        const char* name;
        PixelRect a, b, expected;
    };
    const Case cases[] = {
        { "marker takes b", PixelRect::empty(), { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "union", { 0, 0, 10, 10 }, { 5, -5, 20, 5 }, { 0, -5, 20, 10 } },
        { "all zero is a real rectangle", { 0, 0, 0, 0 }, { 5, 6, 7, 8 }, { 0, 0, 7, 8 } },
        { "almost the marker is a real one", { 50000, 50000, -50000, -49999 }, { 1, 2, 3, 4 }, { 1, 2, 3, 4 } },
        { "b inside a", { -10, -10, 10, 10 }, { 1, 2, 3, 4 }, { -10, -10, 10, 10 } },
        { "marker with the marker", PixelRect::empty(), PixelRect::empty(), PixelRect::empty() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto a = c.a;
        unionRect (a, c.b);
        EXPECT_EQ (a, c.expected) << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom;
    }
}

//==============================================================================
namespace
{
/** The base tool current on a view of the given size and picture, at zoom 1 with the picture at (0, 0). */
struct PinchFixture : public ToolFixture
{
    PinchFixture (int hostType, int view = 1000, int picture = 1000) : ToolFixture (view, view, picture, picture)
    {
        host.hostType = hostType;
        host.setCurrentTool (&tool);
        canvas.setView (1.0f, { 0.0f, 0.0f });
    }

    /** Presses source 0 at a and source 1 at b (view points), then drags source 0 to a2. */
    void pinch (juce::Point<float> a, juce::Point<float> b, juce::Point<float> a2)
    {
        canvas.pointerDown (pointer (0, a, a));
        canvas.pointerDown (pointer (1, b, b));
        canvas.pointerDrag (pointer (0, a2, a));
    }

    ColouredTool tool;
};
} // namespace

TEST (SxTool, BasePinchZoomsThroughTheLadderAndPansByTheMidpointChange)
{
    PinchFixture f (6, 1000, 500);
    f.canvas.setView (1.0f, { 250.0f, 250.0f });

    f.canvas.pointerDown (pointer (0, { 400, 500 }, { 400, 500 }));
    f.canvas.pointerDown (pointer (1, { 500, 500 }, { 500, 500 }));
    EXPECT_FLOAT_EQ (f.tool.getPinchMidpoint().x, 450.0f);
    EXPECT_FLOAT_EQ (f.tool.getPinchMidpoint().y, 500.0f);
    EXPECT_FLOAT_EQ (f.tool.getPinchDistance(), 100.0f);

    // The second pointer's moves do not drive the pinch.
    f.canvas.pointerDrag (pointer (1, { 520, 500 }, { 500, 500 }));
    EXPECT_TRUE (f.canvas.calls.isEmpty()) << f.canvas.calls.joinIntoString (", ");
    f.canvas.pointerDrag (pointer (1, { 500, 500 }, { 500, 500 }));

    f.canvas.pointerDrag (pointer (0, { 300, 500 }, { 400, 500 }));
    EXPECT_EQ (f.canvas.calls.joinIntoString (", "), "setZoom 0 2, panBy -50,0");
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 4.0f) << "the zoom-in ladder takes 2 to 4";
    EXPECT_FLOAT_EQ (f.tool.getPinchDistance(), 200.0f);
    EXPECT_FLOAT_EQ (f.tool.getPinchMidpoint().x, 400.0f);

    // Releasing one pointer ends the pinch; zoom 4 is above the 85 % fit (1.7), so no fit.
    f.canvas.calls.clear();
    f.canvas.pointerUp (pointer (1, { 500, 500 }, { 500, 500 }));
    EXPECT_TRUE (f.canvas.calls.isEmpty()) << f.canvas.calls.joinIntoString (", ");
    EXPECT_FLOAT_EQ (f.tool.getPinchMidpoint().x, 0.0f);
    EXPECT_FLOAT_EQ (f.tool.getPinchDistance(), 0.0f);
}

TEST (SxTool, BasePinchClampsAndFitsOnReleaseAndIsOffForTheProductsHost)
{
    struct Case
    {
        const char* name;
        int host;
        float dragToX; // source 0 pressed at 400, source 1 at 500: press distance 100
        const char* calls;
    };
    // 1000 x 1000 picture in a 1000 x 1000 view: fit 1, so the floor is 0.5.
    const Case cases[] = {
        { "above 3 gives 3", 6, 100.0f, "setZoom 0 3, panBy -150,0" },
        { "below fit x 0.5 gives fit x 0.5", 6, 470.0f, "setZoom 0 0.5, panBy 35,0" },
        { "in between", 5, 340.0f, "setZoom 0 1.6, panBy -30,0" },
        { "the product's host: nothing", 0, 100.0f, "" },
        { "a plain host type: nothing", 2, 100.0f, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PinchFixture f (c.host);
        f.pinch ({ 400, 500 }, { 500, 500 }, { c.dragToX, 500 });
        EXPECT_EQ (f.canvas.calls.joinIntoString (", "), c.calls);
    }

    // A release that leaves one pointer with the 85 % fit at or above the zoom fits, animated.
    PinchFixture f (7);
    f.pinch ({ 400, 500 }, { 500, 500 }, { 440, 500 });
    ASSERT_EQ (f.canvas.calls.joinIntoString (", "), "setZoom 0 0.6, panBy 20,0");
    ASSERT_FLOAT_EQ (f.canvas.getZoom(), 0.75f);
    f.canvas.calls.clear();
    f.canvas.pointerUp (pointer (1, { 500, 500 }, { 500, 500 }));
    EXPECT_EQ (f.canvas.calls.joinIntoString (", "), "fitToView 1");
    EXPECT_TRUE (f.canvas.isAnimating());

    // The last pointer's release after that: no pinch any more, nothing more.
    f.canvas.calls.clear();
    f.canvas.pointerUp (pointer (0, { 440, 500 }, { 400, 500 }));
    EXPECT_TRUE (f.canvas.calls.isEmpty());
}

TEST (SxTool, BasePinchSkipsAZeroPressDistanceAndPointersTheCanvasDoesNotList)
{
    // Both pressed at the same point: the distance is 0, so a step would divide by it.
    PinchFixture f (6);
    f.pinch ({ 500, 500 }, { 500, 500 }, { 400, 500 });
    EXPECT_TRUE (f.canvas.calls.isEmpty()) << f.canvas.calls.joinIntoString (", ");
    EXPECT_TRUE (std::isfinite (f.canvas.getZoom()));
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 1.0f);

    // Sources 1 and 2 down: a drag record of source 0, which the canvas does not list, is ignored.
    PinchFixture g (6);
    g.canvas.pointerDown (pointer (1, { 400, 500 }, { 400, 500 }));
    g.canvas.pointerDown (pointer (2, { 500, 500 }, { 500, 500 }));
    g.canvas.pointerDrag (pointer (0, { 100, 500 }, { 400, 500 }));
    EXPECT_TRUE (g.canvas.calls.isEmpty()) << g.canvas.calls.joinIntoString (", ");

    // A press record of an unlisted source starts no pinch.
    PinchFixture h (6);
    h.canvas.pointerDown (pointer (1, { 400, 500 }, { 400, 500 }));
    h.canvas.pointerDown (pointer (2, { 500, 500 }, { 500, 500 }));
    h.tool.documentMouseDown (pointer (5, { 10, 10 }, { 10, 10 }));
    EXPECT_FLOAT_EQ (h.tool.getPinchDistance(), 0.0f);
}
