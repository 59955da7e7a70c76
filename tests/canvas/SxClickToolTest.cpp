// The click tool: releases reported in image coordinates, the pinch seam, and a real collage as its
// listener.

#include "SxToolTestSupport.h"

#include "canvas/SxClickTool.h"
#include "layers/LayerManager.h"
#include "layers/PhotoJoiner.h"
#include "layers/PhotoJoinerPlacement.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
struct Click
{
    SxClickTool* tool;
    QuadPoint point;
    bool shift;
};

// Keeps the reports in order of arrival, so a test can check how many came as well as what the
// last one held.
struct RecordingClicks : public SxClickToolCallback
{
    void addTileAtClick (SxClickTool* tool, const QuadPoint& imagePoint, bool shiftDown) override
    {
        clicks.push_back ({ tool, imagePoint, shiftDown });
    }
    std::vector<Click> clicks;
};

/** A 500 x 500 picture at zoom 2 and pan (10, 20), the click tool current. */
struct ClickFixture : public ToolFixture
{
    ClickFixture()
    {
        host.setCurrentTool (&tool);
        // With this view an image point is the view point less the pan, divided by 2: (110, 60)
        // gives ((110 - 10) / 2, (60 - 20) / 2) = (50, 20), the pair used throughout this suite.
        canvas.setView (2.0f, { 10.0f, 20.0f });
    }

    // Sends a full one-pointer gesture through the canvas. The press point goes along with the
    // drag and the release too, as the place where the gesture began, and the drag is sent even
    // when the two points are equal.
    void pressRelease (juce::Point<float> press, juce::Point<float> release, juce::ModifierKeys mods = {})
    {
        canvas.pointerDown (at (0, press.x, press.y, press.x, press.y, 1, mods));
        canvas.pointerDrag (at (0, release.x, release.y, press.x, press.y, 1, mods));
        canvas.pointerUp (at (0, release.x, release.y, press.x, press.y, 1, mods));
    }

    // Declared before the tool because members are built in this order and the tool's constructor
    // is handed the listener.
    RecordingClicks listener;
    SxClickTool tool { "addTool", {}, {}, {}, listener };
};
} // namespace

TEST (SxClickTool, AReleaseIsReportedInImageCoordinatesWhereverItLands)
{
    struct Case
    {
        const char* name;
        juce::Point<float> press, release;
        bool shift;
        float x, y;
    };
    // The expected values are not clamped to the 500 x 500 picture: (1200, 1300) gives (595, 640)
    // and (0, 0) gives (-5, -10). In the last row 60.6 becomes 61 first, hence (61 - 20) / 2 =
    // 20.5; unrounded it would be 20.3.
    const Case cases[] = {
        { "inside, with shift", { 110, 60 }, { 110, 60 }, true, 50.0f, 20.0f },
        { "inside, no shift", { 110, 60 }, { 110, 60 }, false, 50.0f, 20.0f },
        { "left of and above the picture", { 0, 0 }, { 0, 0 }, false, -5.0f, -10.0f },
        { "beyond its size", { 1200, 1300 }, { 1200, 1300 }, false, 595.0f, 640.0f },
        { "no movement threshold: the release point counts", { 110, 60 }, { 310, 460 }, false, 150.0f, 220.0f },
        { "positions rounded to whole view pixels", { 110.4f, 60.6f }, { 110.4f, 60.6f }, false, 50.0f, 20.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ClickFixture f;
        f.pressRelease (c.press, c.release,
                        c.shift ? juce::ModifierKeys (juce::ModifierKeys::shiftModifier) : juce::ModifierKeys());
        ASSERT_EQ (f.listener.clicks.size(), 1u);
        EXPECT_EQ (f.listener.clicks[0].tool, &f.tool);
        EXPECT_FLOAT_EQ (f.listener.clicks[0].point.x, c.x);
        EXPECT_FLOAT_EQ (f.listener.clicks[0].point.y, c.y);
        EXPECT_FLOAT_EQ (f.listener.clicks[0].point.weight, 1.0f);
        EXPECT_EQ (f.listener.clicks[0].shift, c.shift);
    }
}

TEST (SxClickTool, APinchEndedWithAPointerDownReportsNothingUntilTheNextPress)
{
    ClickFixture f;
    f.host.hostType = 6; // the base pinch runs only for host group 5-7

    f.canvas.pointerDown (at (0, 100, 100, 100, 100));
    f.canvas.pointerDown (at (1, 200, 100, 200, 100));
    f.canvas.pointerDrag (at (0, 90, 100, 100, 100));
    f.canvas.pointerUp (at (1, 200, 100, 200, 100)); // one pointer still down: the pinch ends
    f.canvas.pointerUp (at (0, 90, 100, 100, 100));
    EXPECT_TRUE (f.listener.clicks.empty());

    // The pinch may have moved or zoomed the view, so the known one is put back; the expected 50
    // below depends on it.
    f.canvas.setView (2.0f, { 10.0f, 20.0f });
    f.pressRelease ({ 110, 60 }, { 110, 60 });
    ASSERT_EQ (f.listener.clicks.size(), 1u);
    EXPECT_FLOAT_EQ (f.listener.clicks[0].point.x, 50.0f);

    // With the product's host there is no pinch: each release is a click.
    ClickFixture g;
    g.canvas.pointerDown (at (0, 110, 60, 110, 60));
    g.canvas.pointerDown (at (1, 210, 60, 210, 60));
    g.canvas.pointerUp (at (1, 210, 60, 210, 60));
    g.canvas.pointerUp (at (0, 110, 60, 110, 60));
    EXPECT_EQ (g.listener.clicks.size(), 2u);
}

TEST (SxClickTool, WithoutACanvasLinkAReleaseReportsNothing)
{
    RecordingClicks listener;
    SxClickTool tool ("addTool", {}, {}, {}, listener);
    // The events go straight to the tool, which was not made current on a canvas, so there is no
    // view to turn the point into image coordinates.
    tool.documentMouseDown (at (0, 10, 10, 10, 10));
    tool.documentMouseUp (at (0, 10, 10, 10, 10));
    EXPECT_TRUE (listener.clicks.empty());
    EXPECT_EQ (&tool.getClickListener(), &listener);
}

TEST (SxClickTool, AClickOnARealCollageAddsExactlyOneTile)
{
    ToolFixture f;
    f.host.photo = f.image.get();

    LayerManager layers;
    layers.callback = &f.host;
    auto* collage = new PhotoJoiner();
    ASSERT_TRUE (layers.appendLayer (collage));
    collage->layerCallback = &f.host;

    // One tile is there beforehand, so the count must go from 1 to 2 and the new tile is the one
    // at the back of the list.
    auto* tile = collage->createPlacement();
    tile->center = QuadPoint (100.0f, 100.0f);
    tile->scale = QuadPoint (80.0f, 60.0f);
    tile->update();
    collage->tiles.push_back (tile);

    SxClickTool tool ("addTool", {}, {}, {}, *collage);
    collage->addPlacementTool = &tool;
    f.host.setCurrentTool (&tool);
    f.canvas.setView (2.0f, { 10.0f, 20.0f });
    // Both counters are read after the set-up, so that whatever it added to them stays out of the
    // differences checked below.
    const auto undosBefore = f.host.pushUndoStateCount;
    const auto rendersBefore = f.host.startRenderCalls.size();

    f.canvas.pointerDown (at (0, 110, 60, 110, 60));
    f.canvas.pointerUp (at (0, 110, 60, 110, 60));

    ASSERT_EQ (collage->tiles.size(), 2u);
    EXPECT_FLOAT_EQ (collage->tiles.back()->center.x, 50.0f);
    EXPECT_FLOAT_EQ (collage->tiles.back()->center.y, 20.0f);
    EXPECT_EQ (f.host.pushUndoStateCount - undosBefore, 1);
    EXPECT_EQ (f.host.startRenderCalls.size() - rendersBefore, 1u);

    // The tool is a local declared after the fixture and the layers, so it is destroyed before
    // them. Both pointers to it are cleared first, or the host and the collage would be left with
    // dangling ones.
    f.host.setCurrentTool (nullptr);
    collage->addPlacementTool = nullptr;
}
