// Mouse routing: the intercept takes everything, else the current active tool with an image; the list of
// pressed pointers, fed by the framework's events and by the pointer seam for a second source.

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
// Logs every callback as "what x,y" in arrival order, so a test can compare a whole sequence with
// one string. Whole coordinates print without decimals, 1.0f as "1", which the expected strings
// rely on.
struct RecordingIntercept : public GenericAppDocumentMouseInterceptCallback
{
    void documentMouseUp (const juce::MouseEvent& e) override { add ("up", e); }
    void documentMouseMove (const juce::MouseEvent& e) override { add ("move", e); }
    void documentMouseDown (const juce::MouseEvent& e) override { add ("down", e); }
    void documentMouseDrag (const juce::MouseEvent& e) override { add ("drag", e); }
    void documentMouseEnter (const juce::MouseEvent& e) override { add ("enter", e); }
    void documentMouseExit (const juce::MouseEvent& e) override { add ("exit", e); }

    void add (const juce::String& what, const juce::MouseEvent& e)
    {
        calls.add (what + " " + juce::String (e.position.x) + "," + juce::String (e.position.y));
    }

    juce::StringArray calls;
};

// Starts with everything a tool needs to hear the mouse: a canvas with an image and an active
// current tool. A test takes one condition away to see its effect.
struct RoutingFixture
{
    RoutingFixture() : image (makeGradientImage (100, 60))
    {
        host.canvas = &canvas;
        canvas.setSize (400, 300);
        canvas.setImage (image.get());
        // Set on the host, not on the canvas; the tests expect the canvas to report the same tool
        // as current and the tool to be active.
        host.setCurrentTool (&tool);
    }

    /** A framework event of the main mouse source on the canvas. */
    juce::MouseEvent event (juce::Point<float> at, juce::Point<float> pressedAt, int clicks = 1,
                            juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto now = juce::Time::getCurrentTime();
        // The canvas is both event and original component, so positions are in its own
        // coordinates. The last argument marks the mouse as moved since the press whenever the two
        // positions differ, and press time equals event time.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &canvas, &canvas, now,
                                 pressedAt, now, clicks, at != pressedAt);
    }

    /** Every mouse operation once, through the framework's callbacks. */
    void allSix()
    {
        // Each call has its own coordinates, so a lost, doubled or swapped call shows up in a log.
        // Drag and up keep 3,3 as their press position, as in one real gesture.
        canvas.mouseEnter (event ({ 1.0f, 1.0f }, { 1.0f, 1.0f }));
        canvas.mouseMove (event ({ 2.0f, 2.0f }, { 2.0f, 2.0f }));
        canvas.mouseDown (event ({ 3.0f, 3.0f }, { 3.0f, 3.0f }));
        canvas.mouseDrag (event ({ 4.0f, 4.0f }, { 3.0f, 3.0f }));
        canvas.mouseUp (event ({ 5.0f, 5.0f }, { 3.0f, 3.0f }));
        canvas.mouseExit (event ({ 6.0f, 6.0f }, { 6.0f, 6.0f }));
    }

    CanvasTestHost host;
    GenericAppDocument canvas { false };
    SxImageRef<SxImageRgbaBytes> image;
    RecordingTool tool;
};
} // namespace

// Source 3 is pressed before the intercept is installed, so the list holds one known entry that
// the six intercepted events must not touch.
TEST (CanvasRouting, AnInterceptTakesAllSixAndLeavesTheListAlone)
{
    RoutingFixture f;
    f.canvas.pointerDown (pointer (3, { 50.0f, 50.0f }, { 50.0f, 50.0f }));
    // The press above reached the tool, so its log is emptied to leave only what comes after the
    // intercept is set.
    f.tool.ownLog.clear();

    RecordingIntercept intercept;
    f.canvas.mouseIntercept = &intercept;
    f.allSix();

    EXPECT_EQ (intercept.calls.joinIntoString (", "), "enter 1,1, move 2,2, down 3,3, drag 4,4, up 5,5, exit 6,6");
    EXPECT_TRUE (f.tool.ownLog.isEmpty()) << f.tool.ownLog.joinIntoString (", ");
    ASSERT_EQ (f.canvas.getActiveMouseEvents().size(), 1u) << "the list stays as it was";
    EXPECT_EQ (f.canvas.getActiveMouseEvents()[0].sourceIndex, 3);

    // Without an image the intercept still gets everything.
    f.canvas.setImage (nullptr);
    // Without this the count below would include the six calls of the first round.
    intercept.calls.clear();
    f.allSix();
    EXPECT_EQ (intercept.calls.size(), 6);
    // The intercept is declared after the fixture and destroyed before it, so the canvas must drop
    // its address first.
    f.canvas.mouseIntercept = nullptr;
}

TEST (CanvasRouting, TheToolHearsOnlyWhileCurrentActiveAndWithAnImage)
{
    RoutingFixture f;
    f.allSix();
    EXPECT_EQ (f.tool.ownLog.joinIntoString (", "),
               "enter 0 1,1, move 0 2,2, down 0 3,3, drag 0 4,4, up 0 5,5, exit 0 6,6");
    EXPECT_EQ (f.tool.getDocument(), &f.canvas);
    // The up of the main source removed the entry its down had added.
    EXPECT_TRUE (f.canvas.getActiveMouseEvents().empty());

    struct Case
    {
        const char* name;
        std::function<void (RoutingFixture&)> setUp;
    };
    // Each case breaks exactly one of the three conditions while the other two still hold, so
    // silence can be put down to that one.
    const Case silent[] = {
        { "inactive", [] (RoutingFixture& r) { r.tool.setActive (false); } },
        { "not current", [] (RoutingFixture& r) { r.host.setCurrentTool (nullptr); } },
        { "no image", [] (RoutingFixture& r) { r.canvas.setImage (nullptr); } },
    };

    for (const auto& c : silent)
    {
        // A fresh fixture per case keeps one case's change out of the next.
        RoutingFixture r;
        c.setUp (r);
        // Cleared after setUp, so that only the six mouse events count, not anything the change
        // itself caused.
        r.tool.ownLog.clear();
        r.allSix();
        EXPECT_TRUE (r.tool.ownLog.isEmpty()) << c.name << ": " << r.tool.ownLog.joinIntoString (", ");
    }

    // Presses are recorded even without an image.
    RoutingFixture empty;
    empty.canvas.setImage (nullptr);
    empty.canvas.mouseDown (empty.event ({ 7.0f, 8.0f }, { 7.0f, 8.0f }));
    ASSERT_EQ (empty.canvas.getActiveMouseEvents().size(), 1u);
    EXPECT_EQ (empty.canvas.getActiveMouseEvents()[0].position, juce::Point<float> (7.0f, 8.0f));
}

TEST (CanvasRouting, TheRecordCarriesTheFrameworkEvent)
{
    RoutingFixture f;
    // The press has to come first: a drag updates an entry already in the list but adds none.
    f.canvas.mouseDown (f.event ({ 10.0f, 10.0f }, { 10.0f, 10.0f }));
    // Shift and the click count of 2 are new with the drag, so finding them in the record shows
    // that the whole entry was replaced, not just its position.
    f.canvas.mouseDrag (
        f.event ({ 13.9f, 14.0f }, { 10.0f, 10.0f }, 2,
                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier)));

    const auto list = f.canvas.getActiveMouseEvents();
    ASSERT_EQ (list.size(), 1u);
    const auto& e = list[0];
    EXPECT_EQ (e.sourceIndex, juce::Desktop::getInstance().getMainMouseSource().getIndex());
    EXPECT_EQ (e.position, juce::Point<float> (13.9f, 14.0f));
    EXPECT_EQ (e.pressPosition, juce::Point<float> (10.0f, 10.0f));
    EXPECT_TRUE (e.isShiftDown());
    EXPECT_EQ (e.clickCount, 2);
    // The move is 3.9 across and 4.0 down, so the distance is the root of 31.21, about 5.59.
    // Rounding would give 6.
    EXPECT_EQ (e.dragDistance, 5) << "5.59 px, truncated";
}

// The drags arrive in the opposite order to the presses, yet source 0 stays first: an entry is
// replaced where it stands, not removed and appended.
TEST (CanvasRouting, ADragReplacesItsSourcesFirstEntry)
{
    RoutingFixture f;
    f.canvas.pointerDown (pointer (0, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    f.canvas.pointerDown (pointer (1, { 100.0f, 100.0f }, { 100.0f, 100.0f }));
    f.canvas.pointerDrag (pointer (1, { 120.0f, 110.0f }, { 100.0f, 100.0f }));
    f.canvas.pointerDrag (pointer (0, { 15.0f, 12.0f }, { 10.0f, 10.0f }));

    auto list = f.canvas.getActiveMouseEvents();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].sourceIndex, 0);
    EXPECT_EQ (list[0].position, juce::Point<float> (15.0f, 12.0f));
    EXPECT_EQ (list[1].sourceIndex, 1);
    EXPECT_EQ (list[1].position, juce::Point<float> (120.0f, 110.0f));

    // A drag of a source the list does not hold changes nothing in it.
    f.canvas.pointerDrag (pointer (7, { 1.0f, 1.0f }));
    // Fetched again because the earlier list is a snapshot that later events don't change.
    list = f.canvas.getActiveMouseEvents();
    ASSERT_EQ (list.size(), 2u);
    EXPECT_EQ (list[0].position, juce::Point<float> (15.0f, 12.0f));

    // The copy handed out is a copy.
    list[0].position = { -1.0f, -1.0f };
    EXPECT_EQ (f.canvas.getActiveMouseEvents()[0].position, juce::Point<float> (15.0f, 12.0f));
}

TEST (CanvasRouting, TwoDownOneUpTheToolSeesTheOtherPointer)
{
    RoutingFixture f;
    f.canvas.pointerDown (pointer (0, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    f.canvas.pointerDown (pointer (1, { 100.0f, 100.0f }, { 100.0f, 100.0f }));
    f.canvas.pointerUp (pointer (0, { 12.0f, 10.0f }, { 10.0f, 10.0f }));

    // The tool notes the size of the canvas's list when it hears a release. Two were down, so 1
    // means that the entry was removed before the tool was called.
    ASSERT_EQ (f.tool.eventsAtRelease.size(), 1u);
    EXPECT_EQ (f.tool.eventsAtRelease[0], 1u) << "the released pointer is gone before the tool hears";
    const auto list = f.canvas.getActiveMouseEvents();
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list[0].sourceIndex, 1);

    // The last pointer's release empties the list whatever its source.
    f.canvas.pointerUp (pointer (5, { 100.0f, 100.0f }));
    // Source 5 was never pressed and source 1 was the one left, yet the list ends up empty, so a
    // lost or mismatched release can't leave a stale pointer behind. The tool hears this release
    // too.
    EXPECT_TRUE (f.canvas.getActiveMouseEvents().empty());
    EXPECT_EQ (f.tool.eventsAtRelease.back(), 0u);
    EXPECT_EQ (f.tool.count ("down"), 2);
    EXPECT_EQ (f.tool.count ("up"), 2);
}

TEST (CanvasRouting, ZoomButtonsByName)
{
    RoutingFixture f;
    // Fixes the starting zoom, so the expected values don't depend on the zoom the canvas had with
    // its image.
    f.canvas.setView (1.0f, { 0.0f, 0.0f });
    juce::TextButton in ("zoomInButton"), out ("zoomOutButton"), other ("somethingElse");

    f.canvas.buttonClicked (&in);
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 2.0f);
    f.canvas.buttonClicked (&out);
    f.canvas.buttonClicked (&out);
    // Two clicks out from 2 end at 0.75, not at the 0.5 that halving twice would give, so zooming
    // out isn't plain halving.
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 0.75f);
    f.canvas.buttonClicked (&other);
    f.canvas.buttonClicked (nullptr);
    // Neither an unknown name nor a null button changes the zoom.
    EXPECT_FLOAT_EQ (f.canvas.getZoom(), 0.75f);
}

TEST (CanvasRouting, TheHostKeepsControllerCanvasAndToolInStep)
{
    RoutingFixture f;
    EXPECT_EQ (f.canvas.getCurrentTool(), &f.tool);
    EXPECT_TRUE (f.tool.isActive());

    RecordingTool other;
    f.host.setCurrentTool (&other);
    EXPECT_FALSE (f.tool.isActive()) << "the previous tool is deactivated";
    EXPECT_TRUE (other.isActive());
    EXPECT_EQ (other.getDocument(), &f.canvas);
    EXPECT_EQ (f.canvas.getCurrentTool(), &other);

    // Besides checking the state without a tool, this makes the host and canvas let go of the
    // second tool, which is destroyed before the fixture.
    f.host.setCurrentTool (nullptr);
    EXPECT_FALSE (other.isActive());
    EXPECT_EQ (f.canvas.getCurrentTool(), nullptr);
    EXPECT_EQ (f.canvas.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}
