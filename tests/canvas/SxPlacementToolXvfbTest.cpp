// The placement tool on the real canvas in the toolkit test host's window: a held arrow key through the
// X server and one commit after its release, and the hover outline under the real pointer.

#include "CanvasTestSupport.h"

#include "canvas/SxPlacementTool.h"
#include "harness/TestHarness.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <deque>

using namespace tessaly::test;

namespace
{
struct Placements : public SxPlacementToolCallback
{
    void placementChanged (SxPlacementTool*, SxPlacement* p, const SxPlacement&, bool finished) override
    {
        (finished ? commits : steps).push_back ({ p->center, juce::Time::getMillisecondCounterHiRes() });
    }
    std::vector<SxPlacement*> getPlacementsForTool (SxPlacementTool*) override { return list; }
    void tileSelectionChanged (SxPlacementTool*, SxPlacement*) override {}
    void deletePlacementsForTool (SxPlacementTool*) override {}

    struct Report
    {
        QuadPoint centre;
        double at;
    };
    std::deque<SxPlacement> storage;
    std::vector<SxPlacement*> list;
    std::vector<Report> steps, commits;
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

class PlacementXvfb : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";
        host = std::make_unique<RecordingHost> (true);
        ASSERT_TRUE (host->waitUntilShowing());
        layerHost.canvas = &canvas;
        host->getMainComponent()->addAndMakeVisible (canvas);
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
            host->getMainComponent()->removeChildComponent (&canvas);
        }
        host.reset();
    }

    bool startedUp() const { return ! IsSkipped() && ! HasFatalFailure(); }

    CanvasTestHost layerHost;
    SxImageRef<SxImageRgbaBytes> image = makeGradientImage (300, 260);
    GenericAppDocument canvas { false };
    Placements placements;
    SxPlacementTool tool { "placementTool", {}, {}, {} };
    KeyRouter router { tool };
    std::unique_ptr<RecordingHost> host;
    UiDriver ui;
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
    getSnapshotFolder ("canvas").getChildFile ("placement-hover-window.png").deleteFile();
    juce::FileOutputStream out (getSnapshotFolder ("canvas").getChildFile ("placement-hover-window.png"));
    juce::PNGImageFormat().writeImageToStream (shot, out);
}
