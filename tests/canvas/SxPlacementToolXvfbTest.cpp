// The placement tool on the real canvas in the toolkit test host's window: a held arrow key through the
// X server and one commit after its release, the hover outline under the real pointer, and real
// press-drag-release gestures through the X server.

#include "CanvasTestSupport.h"

#include "canvas/SxPlacementTool.h"
#include "harness/TestHarness.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <deque>

using namespace tessaly::test;

namespace
{
struct Placements : public SxPlacementToolCallback
{
    void placementChanged (SxPlacementTool*, SxPlacement* p, const SxPlacement& before, bool finished) override
    {
        (finished ? commits : steps).push_back ({ p->center, juce::Time::getMillisecondCounterHiRes(), before.center });
    }
    std::vector<SxPlacement*> getPlacementsForTool (SxPlacementTool*) override { return list; }
    void tileSelectionChanged (SxPlacementTool*, SxPlacement* p) override { selections.push_back (p); }
    void deletePlacementsForTool (SxPlacementTool*) override {}

    struct Report
    {
        QuadPoint centre;
        double at;
        QuadPoint before;
    };
    std::deque<SxPlacement> storage;
    std::vector<SxPlacement*> list;
    std::vector<Report> steps, commits;
    std::vector<SxPlacement*> selections;
};

/** Stands in for the controller's key routing: the selected layer first (here one that takes nothing),
    then the current tool. Key releases reach the tool as key-state changes. */
struct KeyRouter : public juce::KeyListener
{
    explicit KeyRouter (SxTool& t) : tool (t) {}
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        ++layerOffers; // the layer declines
        return tool.toolKeyPressed (key);
    }
    bool keyStateChanged (bool isKeyDown, juce::Component*) override
    {
        if (! isKeyDown)
            releases.push_back (juce::Time::getMillisecondCounterHiRes());
        return tool.toolKeyStateChanged (isKeyDown);
    }
    SxTool& tool;
    int layerOffers = 0;
    std::vector<double> releases;
};

class PlacementXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;
        layerHost.canvas = &canvas;
        main->addAndMakeVisible (canvas);
        canvas.setBounds (0, 0, 700, 600);
        canvas.setImage (image.get());
        canvas.setView (2.0f, { 20.0f, 20.0f });

        for (auto [x, y, selected] : { std::tuple { 60.0f, 60.0f, true }, std::tuple { 180.0f, 150.0f, false } })
        {
            auto& p = placements.storage.emplace_back();
            p.center = { x, y };
            p.scale = { 60.0f, 50.0f };
            p.isSelected = selected;
            p.update();
            placements.list.push_back (&p);
        }
        tool.setCallback (&placements);
        tool.hoverOutlineEnabled = true;
        layerHost.setCurrentTool (&tool);
        canvas.setWantsKeyboardFocus (true);
        canvas.addKeyListener (&router);
        pumpFor (50);
    }

    void TearDown() override
    {
        if (host != nullptr)
        {
            canvas.removeKeyListener (&router);
            main->removeChildComponent (&canvas);
        }
        DesktopHostTest::TearDown();
    }

    CanvasTestHost layerHost;
    SxImageRef<SxImageRgbaBytes> image = makeGradientImage (300, 260);
    GenericAppDocument canvas { false };
    Placements placements;
    SxPlacementTool tool { "placementTool", {}, {}, {} };
    KeyRouter router { tool };
};
} // namespace

TEST_F (PlacementXvfb, HeldRightArrowNudgesAndCommitsOnceAfterTheRelease)
{
    if (! startedUp())
        return;

    // X sends keys to the window under the pointer; the framework then to the focused canvas.
    ui.realMove (canvas, { 400, 400 });
    canvas.grabKeyboardFocus();
    pumpFor (100);
    ASSERT_TRUE (canvas.hasKeyboardFocus (true));

    ui.realKey (XK_Right, true);
    pumpFor (900); // past the X server's repeat delay: several presses
    ui.realKey (XK_Right, false);
    const double released = juce::Time::getMillisecondCounterHiRes();
    pumpFor (50);

    ASSERT_GE (placements.steps.size(), 1u);
    EXPECT_GE (router.layerOffers, (int) placements.steps.size());
    for (size_t i = 0; i < placements.steps.size() && i < 20; ++i)
        EXPECT_FLOAT_EQ (placements.steps[i].centre.x, 61.0f + (float) i) << "1 px per press";
    EXPECT_TRUE (placements.commits.empty());

    // Auto-repeat may have inserted releases: each restarts the timer, none commits before 1 s has passed
    // since the last of them.
    while (juce::Time::getMillisecondCounterHiRes() - released < 2500.0 && placements.commits.empty())
        pumpFor (10);
    ASSERT_EQ (placements.commits.size(), 1u);
    ASSERT_FALSE (router.releases.empty());
    EXPECT_GE (placements.commits[0].at - router.releases.back(), 1000.0);
    EXPECT_FLOAT_EQ (placements.commits[0].centre.x, placements.steps.back().centre.x);
    pumpFor (300);
    EXPECT_EQ (placements.commits.size(), 1u);
}

TEST_F (PlacementXvfb, RealPointerOverAnUnselectedPlacementOutlinesIt)
{
    if (! startedUp())
        return;

    ui.realMove (canvas, { 650, 560 });
    pumpFor (100);
    ASSERT_EQ (tool.hoverPlacement, nullptr);
    const auto before = canvas.createComponentSnapshot (canvas.getLocalBounds());

    const auto over = canvas.imageToViewPoint ({ 180.0f, 150.0f });
    ui.realMove (canvas, { (int) over.x, (int) over.y });
    pumpFor (100);
    ASSERT_EQ (tool.hoverPlacement, placements.list[1]);
    const auto shot = canvas.createComponentSnapshot (canvas.getLocalBounds());

    // The top edge (image y 125, view 270) lies between rows 269 and 270: both get lighter.
    const auto edge = canvas.imageToViewPoint ({ 180.0f, 125.0f });
    const auto sum = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    for (const int row : { (int) edge.y - 1, (int) edge.y })
    {
        const auto was = before.getPixelAt ((int) edge.x, row), now = shot.getPixelAt ((int) edge.x, row);
        EXPECT_GT (sum (now), sum (was) + 40)
            << row << ": " << was.toDisplayString (true) << " -> " << now.toDisplayString (true);
    }
    const auto inside = canvas.imageToViewPoint ({ 180.0f, 140.0f });
    EXPECT_EQ (before.getPixelAt ((int) inside.x, (int) inside.y), shot.getPixelAt ((int) inside.x, (int) inside.y));
    writeImageSnapshot (shot, "placement-hover-window.png", "canvas");
}

TEST_F (PlacementXvfb, RealPressDragReleaseMovesThePlacementWithTheSingleDragReportsAndRenders)
{
    if (! startedUp())
        return;

    // Placement 0: centre (60, 60), 60 x 50, selected; at zoom 2 its centre sits at view (140, 140).
    auto* p = placements.list[0];
    ui.realMove (canvas, { 140, 140 });
    pumpFor (50);
    layerHost.renderRegionCalls.clear();
    ui.realPress (canvas, { 140, 140 });
    pumpFor (50);
    ASSERT_EQ (tool.dragMode, PlacementDragMode::move);
    for (const auto to : { juce::Point<int> (160, 150), juce::Point<int> (180, 170) })
    {
        ui.realMove (canvas, to);
        pumpFor (50);
    }
    ui.realRelease (canvas, { 180, 170 });
    pumpFor (100);

    EXPECT_FLOAT_EQ (p->center.x, 80.0f);
    EXPECT_FLOAT_EQ (p->center.y, 75.0f);
    // Every step reports against the one before; the server may merge motion, never drop the last.
    ASSERT_GE (placements.steps.size(), 1u);
    QuadPoint previous (60.0f, 60.0f);
    for (const auto& step : placements.steps)
    {
        EXPECT_FLOAT_EQ (step.before.x, previous.x);
        EXPECT_FLOAT_EQ (step.before.y, previous.y);
        previous = step.centre;
    }
    EXPECT_FLOAT_EQ (placements.steps.back().centre.x, 80.0f);
    ASSERT_EQ (placements.commits.size(), 1u);
    EXPECT_FLOAT_EQ (placements.commits[0].before.x, 60.0f);
    EXPECT_FLOAT_EQ (placements.commits[0].centre.y, 75.0f);

    // One interactive render per step, margins of 50 view px = 25 image units; one final render.
    ASSERT_EQ (layerHost.renderRegionCalls.size(), placements.steps.size() + 1);
    for (size_t i = 0; i < placements.steps.size(); ++i)
        EXPECT_TRUE (layerHost.renderRegionCalls[i].interactive);
    const auto& first = layerHost.renderRegionCalls[0].region;
    EXPECT_FLOAT_EQ (first.left, 30.0f - 25.0f); // the bounds at the press start at x 30
    const auto& last = layerHost.renderRegionCalls.back();
    EXPECT_FALSE (last.interactive);
    const auto bounds = p->getBounds();
    EXPECT_EQ (last.region, bounds);
}

TEST_F (PlacementXvfb, RealRubberBandIsDrawnMidGestureAndSelectsOnRelease)
{
    if (! startedUp())
        return;

    tool.rubberBandEnabled = true;
    // From empty canvas below-right of both placements to over the second one.
    ui.realMove (canvas, { 600, 520 });
    pumpFor (50);
    const auto before = canvas.createComponentSnapshot (canvas.getLocalBounds());
    ui.realPress (canvas, { 600, 520 });
    pumpFor (50);
    ASSERT_EQ (tool.dragMode, PlacementDragMode::rubberBand);
    ui.realMove (canvas, { 500, 450 });
    pumpFor (50);
    ui.realMove (canvas, { 380, 330 });
    pumpFor (150);
    const auto mid = canvas.createComponentSnapshot (canvas.getLocalBounds());

    // Inside the band the picture is lightened by the translucent white fill; outside it is unchanged.
    const auto sum = [] (juce::Colour c) { return c.getRed() + c.getGreen() + c.getBlue(); };
    EXPECT_GT (sum (mid.getPixelAt (450, 400)), sum (before.getPixelAt (450, 400)) + 30);
    EXPECT_EQ (mid.getPixelAt (300, 200), before.getPixelAt (300, 200));
    writeImageSnapshot (mid, "rubber-band-window.png", "canvas");

    ui.realRelease (canvas, { 380, 330 });
    pumpFor (100);
    EXPECT_FALSE (placements.list[0]->isSelected);
    EXPECT_TRUE (placements.list[1]->isSelected);
    ASSERT_FALSE (placements.selections.empty());
    EXPECT_EQ (placements.selections.back(), placements.list[1]);
    EXPECT_EQ (tool.dragMode, PlacementDragMode::none);
}
