// The controller's render scheduling: preview renders on their thread, region renders, full-size renders
// behind the activity window, and what happens to requests that arrive meanwhile.

#include "ControllerTestSupport.h"
#include "RenderTestPeer.h"

#include "app/RenderThread.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/LayerMessageRetry.h"
#include "layers/TestLayers.h"
#include "toolkit/SxActivityContainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <stdexcept>
#include <thread>

using namespace tessaly::test;

namespace
{
// Packed colours: alpha in the low byte.
constexpr juce::uint32 recorderColour = 0xa06030ffu;
constexpr juce::uint32 blockingColour = 0x3060a0ffu;
// Green is 0xc0 here and 0x60 in recorderColour, so the region test can tell edited pixels from
// old ones by the green channel alone.
constexpr juce::uint32 editedColour = 0x40c020ffu;

/** The regions a layer rendered on threads other than the message thread, in order. */
std::vector<PixelRect> threadRenders (const FillLayer& layer)
{
    // Reads two vectors by the same index: entry i of renderedOnMessageThread belongs to entry i
    // of renderedRegions. A test that clears one has to clear the other, or the regions are
    // matched with the wrong threads.
    std::vector<PixelRect> regions;

    for (size_t i = 0; i < layer.renderedRegions.size(); ++i)
        if (! layer.renderedOnMessageThread[i])
            regions.push_back (layer.renderedRegions[i]);

    return regions;
}

// The counterpart of threadRenders: it picks out the renders made synchronously on the message
// thread, as renderRegion makes them. An empty result shows that no such render reached the layer.
std::vector<PixelRect> messageThreadRenders (const FillLayer& layer)
{
    std::vector<PixelRect> regions;

    for (size_t i = 0; i < layer.renderedRegions.size(); ++i)
        if (layer.renderedOnMessageThread[i])
            regions.push_back (layer.renderedRegions[i]);

    return regions;
}

std::string describe (const PixelRect& r)
{
    return juce::String::formatted ("(%g, %g, %g, %g)", r.left, r.top, r.right, r.bottom).toStdString();
}

/** A layer that fails the full-size render, as a layer that runs out of memory would. */
struct FailingFullSizeLayer : public FillLayer
{
    void render (LayerRenderContext& context) override
    {
        // Throws before the base class runs, so a failed full-size render leaves no entry in
        // renderedRegions and the counts taken from threadRenders cover the successful renders
        // alone.
        if (context.fullSizeRender)
            throw std::runtime_error ("no memory for the full-size buffers");

        FillLayer::render (context);
    }
};

/** Records the scale each render was given. */
struct ScaleRecordingLayer : public FillLayer
{
    void render (LayerRenderContext& context) override
    {
        // Recorded before the base class renders, so the order of scales is the order in which the
        // renders began.
        scales.push_back (context.scale);
        FillLayer::render (context);
    }
    std::vector<float> scales;
};

/** Counts its ticks on the message thread and runs a step on each. */
struct TickingTimer : public juce::Timer
{
    void timerCallback() override
    {
        // Counted before the step runs, so a step that reads ticks sees the current tick included:
        // it reads 1 on the first call.
        ++ticks;
        if (onTick)
            onTick();
    }
    std::atomic<int> ticks { 0 };
    std::function<void()> onTick;
};

// Holds one controller per test and raw pointers to the layers handed to its stack. The tests look
// at the layers through these pointers and do not delete them, so a pointer must not be used after
// the controller is gone.
class RenderTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller = std::make_unique<TessalyAppComponent>();
        controller->initialise();
        controller->setSize (1024, 768);
    }

    void TearDown() override
    {
        // The controller's destructor waits for a running render. If a test stops early while the
        // blocking layer still holds one, the latch has to be opened first or the reset below
        // would never return.
        if (blocking != nullptr)
            blocking->open();

        // Done before the base class tears down, so the controller goes while what the base SetUp
        // prepared is still in place.
        controller.reset();
        ControllerTest::TearDown();
    }

    /** Photo, the recording layer and (with held) the blocking layer on top. */
    void openDocument (juce::Rectangle<int> originalSize, juce::Rectangle<int> workingSize, bool held)
    {
        recorder = new FillLayer (recorderColour);
        recorder->alwaysDirty = true;

        if (held)
        {
            blocking = new BlockingLayer();
            blocking->colour = blockingColour;
            blocking->alwaysDirty = true;
            photo = RenderTestPeer::openDocument (*controller, originalSize, workingSize, { recorder, blocking });
        }
        else
        {
            photo = RenderTestPeer::openDocument (*controller, originalSize, workingSize, { recorder });
        }
    }

    // The sizes share one 3:2 shape: 934 * 1.5 = 1401. Region edges are inclusive, so the whole
    // working image is (0, 0, 1400, 933), and that rectangle recurs in the expectations below.
    void openWorkingSize (bool held = false) { openDocument ({ 3000, 2000 }, { 1401, 934 }, held); }

    void waitUntilIdle() { ASSERT_TRUE (RenderTestPeer::waitUntilIdle (*controller)); }

    /** Waits until the held render has entered the blocking layer. */
    void waitForHeldRender() { ASSERT_TRUE (blocking->entered.wait (10000)); }

    std::unique_ptr<TessalyAppComponent> controller;
    StaticImageLayer* photo = nullptr;
    FillLayer* recorder = nullptr;
    BlockingLayer* blocking = nullptr;
    ScopedLogCapture log;
};

using GenericAppRender = RenderTest;
using GenericAppRenderThreads = RenderTest;
} // namespace

//==============================================================================
TEST_F (GenericAppRenderThreads, ImageScaleFollowsThePhotoLayersImage)
{
    // No original: 1, whatever the stack holds.
    EXPECT_EQ (controller->getImageScale(), 1.0f);

    auto* scaled = new ScaleRecordingLayer();
    scaled->alwaysDirty = true;
    RenderTestPeer::openDocument (*controller, { 3000, 2000 }, { 1401, 934 }, { scaled });
    // The expected scale is the image's width over 1024: 1401 / 1024 = 1.3681640625 for the
    // working image, and 3000 / 1024 = 2.9296875 for the full-size render further down.
    EXPECT_EQ (controller->getImageScale(), 1.3681640625f);

    controller->startRender (false, nullptr);
    waitUntilIdle();
    ASSERT_NE (controller->renderFullResolution(), nullptr);

    // The preview, its compose, then the full-size render and the second pass.
    ASSERT_GE (scaled->scales.size(), 3u);
    EXPECT_EQ (scaled->scales.front(), 1.3681640625f);
    // Counted from the back, because the last two renders are the full-size one and the second
    // pass however many the preview needed before them.
    EXPECT_EQ (scaled->scales[scaled->scales.size() - 2], 2.9296875f);
    EXPECT_EQ (scaled->scales.back(), 1.3681640625f);
    EXPECT_EQ (controller->getImageScale(), 1.3681640625f);

    Layer::releaseImage (controller->originalImage);
    EXPECT_EQ (controller->getImageScale(), 1.0f);
}

//==============================================================================
namespace
{
// Answers both product questions from plain fields, so one class covers all combinations. The
// fields start as false and the test sets them after initialise(), so initialise() itself sees
// neither feature.
struct ManualRedrawController : public TessalyAppComponent
{
    bool supportsManualRedraw() override { return manual; }
    bool usesToolTabBar() override { return toolTabBar; }
    bool manual = false, toolTabBar = false;
};
} // namespace

TEST_F (GenericAppRenderThreads, RequestRenderSkipsOnlyAManualRedrawThatTheProductSupports)
{
    // This test builds its own controllers one after another; dropping the fixture's first means
    // that just one exists at a time.
    controller.reset();

    struct Case
    {
        bool supports, toolTabBar, setting, renders;
    };

    // The first row has all three conditions on and is the one that skips the render. Each later
    // row turns a single condition off (the setting, the product's support, the tool tab bar),
    // which shows that all three are needed.
    for (const auto& c : { Case { true, true, true, false }, Case { true, true, false, true },
                           Case { false, true, true, true }, Case { true, false, true, true } })
    {
        SCOPED_TRACE (testing::Message() << c.supports << c.toolTabBar << c.setting);
        ManualRedrawController manual;
        manual.initialise();
        manual.manual = c.supports;
        manual.toolTabBar = c.toolTabBar;
        SxSettingsKeys::manualRedraw.write (*manual.getAppSettingsFile(), c.setting);
        auto* layer = new FillLayer();
        RenderTestPeer::openDocument (manual, { 300, 200 }, { 150, 100 }, { layer });

        manual.requestRender();
        // Read before any message is pumped. A preview is finished by a message to this thread, so
        // one that has started still counts as running here, even if its thread is already done.
        EXPECT_EQ (RenderTestPeer::isPreviewRunning (manual), c.renders);
        ASSERT_TRUE (RenderTestPeer::waitUntilIdle (manual));
        EXPECT_EQ (layer->renderCount, c.renders ? 1 : 0);
    }

    // This product: the setting changes nothing.
    TessalyAppComponent product;
    product.initialise();
    SxSettingsKeys::manualRedraw.write (*product.getAppSettingsFile(), true);
    auto* layer = new FillLayer();
    RenderTestPeer::openDocument (product, { 300, 200 }, { 150, 100 }, { layer });
    product.requestRender();
    EXPECT_TRUE (RenderTestPeer::isPreviewRunning (product));
    ASSERT_TRUE (RenderTestPeer::waitUntilIdle (product));
    EXPECT_EQ (layer->renderCount, 1);
}

//==============================================================================
TEST_F (GenericAppRenderThreads, ThePreviewRendersTheClippedRegionAndShowsItsResult)
{
    openWorkingSize();
    EXPECT_FALSE (controller->getLastRenderedImageSize().has_value());

    struct Case
    {
        std::optional<PixelRect> asked;
        PixelRect rendered;
    };

    // Regions are cut to the image's inclusive edges. A right edge of 1500 becomes 1400 and a
    // bottom of 1000 becomes 933, while (100, 50, 300, 200) lies inside and stays as asked. No
    // region means the whole image.
    for (const auto& c : { Case { PixelRect (-10, -10, 5000, 5000), PixelRect (0, 0, 1400, 933) },
                           Case { std::nullopt, PixelRect (0, 0, 1400, 933) },
                           Case { PixelRect (100, 50, 300, 200), PixelRect (100, 50, 300, 200) },
                           Case { PixelRect (1300, 900, 1500, 1000), PixelRect (1300, 900, 1400, 933) } })
    {
        SCOPED_TRACE (c.asked ? describe (*c.asked) : "none");
        // Both vectors are cleared together because threadRenders pairs them by index; after that
        // the single entry expected below belongs to this case.
        recorder->renderedRegions.clear();
        recorder->renderedOnMessageThread.clear();

        // Turns the optional into the pointer startRender takes: the address of the region, or
        // null to ask for the whole image.
        controller->startRender (true, c.asked ? &*c.asked : nullptr);
        EXPECT_TRUE (RenderTestPeer::isPreviewRunning (*controller));
        EXPECT_TRUE (controller->isRendering());
        waitUntilIdle();

        const auto rendered = threadRenders (*recorder);
        ASSERT_EQ (rendered.size(), 1u);
        EXPECT_EQ (rendered[0], c.rendered) << describe (rendered[0]);
    }

    // Shown: the canvas holds the controller's preview, a copy of the stack's result.
    auto* shown = controller->getCanvas()->getImage();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown, controller->renderedImage);
    EXPECT_NE (shown, recorder->renderBuffer);
    EXPECT_EQ (shown->getPixel (700, 400), recorderColour);
    EXPECT_EQ (controller->getLastRenderedImageSize(), std::optional<juce::Rectangle<int>> ({ 1401, 934 }));
    EXPECT_FALSE (controller->isRendering());
    EXPECT_EQ (controller->getActivityOverlay(), nullptr);
}

TEST_F (GenericAppRenderThreads, ATinyWorkingImageRenders)
{
    openDocument ({ 2, 2 }, { 1, 1 }, false);
    controller->startRender (true, nullptr);
    waitUntilIdle();
    ASSERT_EQ (threadRenders (*recorder).size(), 1u);
    // With inclusive edges this rectangle is the one pixel at (0, 0). It has equal left and right
    // edges and still must not be taken for an empty region.
    EXPECT_EQ (threadRenders (*recorder)[0], PixelRect (0, 0, 0, 0));
    EXPECT_EQ (controller->getLastRenderedImageSize(), std::optional<juce::Rectangle<int>> ({ 1, 1 }));
}

TEST_F (GenericAppRenderThreads, RegionsThatLeaveNothingRenderNothingAndLeaveNothingPending)
{
    openWorkingSize (true);
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // The numeric cases sit right at the limits of the 1401 x 934 image: 1401 is one column past
    // the last, 934 is one row past the last, and -1 ends just before the first. (500, 10, 100,
    // 20) has its right edge left of its left edge, and the NaN cases fail any ordinary
    // comparison.
    const PixelRect bad[] = { PixelRect::empty(),          PixelRect (500, 10, 100, 20),  PixelRect (nan, 0, 10, 10),
                              PixelRect (0, 0, 10, nan),   PixelRect (1401, 0, 1500, 10), PixelRect (-50, -50, -1, -1),
                              PixelRect (0, 934, 10, 2000) };

    // Idle, and while a render runs: neither renders nor remembers them.
    for (const bool busy : { false, true })
    {
        if (busy)
        {
            controller->startRender (false, nullptr);
            waitForHeldRender();
        }

        for (const auto& region : bad)
        {
            SCOPED_TRACE (describe (region) + (busy ? " busy" : " idle"));
            // An unchanged serial shows that no render thread was started, and the pending check
            // shows that the region was not kept for later. The busy round needs the second check,
            // since a request made then could be put off instead of started.
            const auto serial = RenderTestPeer::lastSerial (*controller);
            controller->startRender (true, &region);
            controller->renderRegion (region, true);
            EXPECT_EQ (RenderTestPeer::lastSerial (*controller), serial);
            EXPECT_FALSE (RenderTestPeer::hasPendingRequest (*controller));
        }
    }

    blocking->open();
    waitUntilIdle();
    // The one entry is the preview held in the busy round. A bad region remembered from either
    // round would have added another.
    EXPECT_EQ (threadRenders (*recorder).size(), 1u);
    EXPECT_TRUE (messageThreadRenders (*recorder).empty()) << "a whole preview is shown as it was composed";
}

TEST_F (GenericAppRender, WithoutAPhotoEveryOperationReturnsAtOnce)
{
    for (const bool keepOriginal : { false, true })
    {
        SCOPED_TRACE (keepOriginal);
        openWorkingSize();

        // One of the two images is released in each round, which shows that losing either the
        // original or the working image is enough to stop all the render calls below.
        if (keepOriginal)
            Layer::releaseImage (controller->workingImage);
        else
            Layer::releaseImage (controller->originalImage);

        controller->startRender (true, nullptr);
        controller->renderNow();
        controller->requestRender();
        controller->renderRegion (PixelRect (0, 0, 10, 10), true);
        EXPECT_EQ (controller->renderFullResolution(), nullptr);
        EXPECT_FALSE (RenderTestPeer::isPreviewRunning (*controller));
        EXPECT_FALSE (controller->isRendering());
        EXPECT_EQ (recorder->renderCount, 0);
        EXPECT_TRUE (recorder->rescaleCalls.empty());
        // A finished render writes a line to the log, so an empty log confirms that none ran to
        // its end.
        EXPECT_TRUE (log.lines.isEmpty());

        // The photo layer still names the image released above; the next document replaces it.
        photo->sourceImage = nullptr;
    }
}

//==============================================================================
TEST_F (GenericAppRenderThreads, RequestsDuringARenderBecomeOneFollowUpOverTheirUnion)
{
    openWorkingSize (true);

    controller->startRender (false, nullptr);
    waitForHeldRender();
    const auto serial = RenderTestPeer::lastSerial (*controller);

    // Three requests and a skipped partial render while the first render is held.
    const PixelRect asked[] = { PixelRect (10, 20, 30, 40), PixelRect (500, 400, 600, 450) };
    controller->startRender (true, &asked[0]);
    controller->startRender (false, &asked[1]);
    controller->renderRegion (PixelRect (200, 700, 250, 5000), true);
    EXPECT_EQ (RenderTestPeer::lastSerial (*controller), serial) << "no second thread";
    EXPECT_TRUE (messageThreadRenders (*recorder).empty()) << "the region render waited";
    // The union takes the outermost edge on each side: left 10 and top 20 from the first request,
    // right 600 from the second, and bottom 5000 from the region render, cut to the last row, 933.
    // The later request for a partial region does not replace the earlier ones.
    EXPECT_EQ (RenderTestPeer::pendingRegion (*controller), PixelRect (10, 20, 600, 933));

    // signal() lets one held render go and leaves the latch holding, so the follow-up stops in the
    // blocking layer too. open() would let both through, and the second waitForHeldRender could no
    // longer catch the follow-up in progress.
    blocking->release.signal();
    ASSERT_TRUE (pumpUntil ([&] { return RenderTestPeer::lastSerial (*controller) == serial + 1; }, 10000));
    EXPECT_FALSE (RenderTestPeer::hasPendingRequest (*controller));
    waitForHeldRender();
    blocking->release.signal();
    waitUntilIdle();
    // Leaves time for an unwanted third render to start before the serial is compared.
    pumpFor (50);

    EXPECT_EQ (RenderTestPeer::lastSerial (*controller), serial + 1) << "exactly one follow-up";
    const auto rendered = threadRenders (*recorder);
    ASSERT_EQ (rendered.size(), 2u);
    EXPECT_EQ (rendered[0], PixelRect (0, 0, 1400, 933));
    EXPECT_EQ (rendered[1], PixelRect (10, 20, 600, 933)) << describe (rendered[1]);
    // One line for each of the two thread renders. The region render asked for meanwhile became
    // part of the follow-up and has no line of its own.
    EXPECT_EQ (log.lines.size(), 2);
    EXPECT_FALSE (blocking->overlapped.load());
}

TEST_F (GenericAppRenderThreads, ARequestDuringAHostApplyIsDroppedWithNothingPending)
{
    openWorkingSize (true);
    controller->hostApplyInProgress = true;
    controller->startRender (true, nullptr);
    EXPECT_FALSE (RenderTestPeer::isPreviewRunning (*controller));

    // Also while a render runs: the request is the host's own and is not remembered.
    controller->hostApplyInProgress = false;
    // The flag is lowered just long enough for this render to start, because a request made while
    // it is set is dropped.
    controller->startRender (false, nullptr);
    waitForHeldRender();
    controller->hostApplyInProgress = true;
    controller->startRender (true, nullptr);
    EXPECT_FALSE (RenderTestPeer::hasPendingRequest (*controller));
    // Lowered before the latch opens. Otherwise a request remembered by mistake could be dropped
    // again by the same flag when the render ends, and the count below would not show it.
    controller->hostApplyInProgress = false;

    blocking->open();
    waitUntilIdle();
    EXPECT_EQ (threadRenders (*recorder).size(), 1u);
}

TEST_F (GenericAppRender, ARegionRenderIsSynchronousAndRefreshesOnlyItsRegion)
{
    openWorkingSize();

    // The first region render of a document shows the whole result.
    controller->renderRegion (PixelRect (0, 0, 1400, 933), false);
    ASSERT_EQ (controller->getCanvas()->getImage(), controller->renderedImage);
    const auto& display = controller->getCanvas()->getDisplayImage();
    EXPECT_NEAR (display.getPixelAt (700, 400).getGreen(), 0x60, 1);

    // An edit to the layer, then a drag's region: only that region of the canvas changes.
    recorder->colour = editedColour;
    controller->renderRegion (PixelRect (100, 100, 199.0f, 149.0f), true);

    ASSERT_FALSE (RenderTestPeer::isPreviewRunning (*controller));
    // Both renderRegion calls have returned and no messages were pumped in between, so two entries
    // here mean that each call did its render on this thread before returning.
    const auto regions = messageThreadRenders (*recorder);
    ASSERT_EQ (regions.size(), 2u);
    EXPECT_EQ (regions[1], PixelRect (100, 100, 199, 149));
    EXPECT_EQ (controller->renderedImage->getPixel (150, 120), editedColour);
    EXPECT_EQ (controller->renderedImage->getPixel (250, 120), recorderColour);
    // The display image is premultiplied: a step of rounding either way.
    EXPECT_NEAR (display.getPixelAt (150, 120).getGreen(), 0xc0, 1);
    EXPECT_NEAR (display.getPixelAt (250, 120).getGreen(), 0x60, 1);
    // Row 150 is the first below the region's inclusive bottom edge of 149, so this pixel catches
    // a repaint that goes one row too far. The pixel at (250, 120) does the same for the area to
    // the right.
    EXPECT_NEAR (display.getPixelAt (150, 150).getGreen(), 0x60, 1);
    EXPECT_EQ (controller->getLastRenderedImageSize(), std::optional<juce::Rectangle<int>> ({ 1401, 934 }));
}

//==============================================================================
TEST_F (GenericAppRenderThreads, TheOverlayIsModalUntilTheCompletionAndASuppressedOneStaysQuiet)
{
    openWorkingSize (true);
    // Brings the controls into the enabled state first. Without that start, finding them disabled
    // during the second render would prove nothing about the overlay.
    controller->endModalPanel (nullptr);
    ASSERT_TRUE (controller->getControlsEnabled());

    // Quiet: no overlay on the canvas, controls stay enabled, input still blocked, the flag is spent.
    controller->suppressNextBusyOverlay();
    controller->startRender (true, nullptr);
    waitForHeldRender();
    ASSERT_NE (controller->getActivityOverlay(), nullptr);
    EXPECT_EQ (controller->getActivityOverlay()->getParentComponent(), nullptr);
    EXPECT_TRUE (controller->getControlsEnabled());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), controller->getActivityOverlay());
    EXPECT_FALSE (controller->suppressOverlayOnce);
    // Releases this render alone: the latch must still hold the second one so that its overlay can
    // be examined.
    blocking->release.signal();
    waitUntilIdle();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    // Shown: on the canvas, modal, controls disabled, until the completion undoes it all.
    controller->startRender (true, nullptr);
    waitForHeldRender();
    auto* overlay = controller->getActivityOverlay();
    ASSERT_NE (overlay, nullptr);
    EXPECT_EQ (overlay->getParentComponent(), controller->getCanvas());
    EXPECT_EQ (overlay->getStatusLabel()->getText(), "Rendering...");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), overlay);
    EXPECT_FALSE (controller->getControlsEnabled());
    EXPECT_TRUE (controller->isRendering());
    pumpFor (50);
    EXPECT_TRUE (controller->isRendering()) << "nothing but the completion ends it";

    // The completion deletes the overlay, so the raw pointer must not be used after the wait. The
    // SafePointer turns null at the deletion and can be tested.
    juce::Component::SafePointer<juce::Component> watched (overlay);
    blocking->release.signal();
    waitUntilIdle();
    EXPECT_EQ (watched.getComponent(), nullptr) << "deleted";
    EXPECT_EQ (controller->getActivityOverlay(), nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_TRUE (controller->getControlsEnabled());
    EXPECT_FALSE (controller->isRendering());
    EXPECT_FALSE (RenderTestPeer::isPreviewRunning (*controller));
    // The blocking layer lies on top of the recorder and fills the image, so its colour shows that
    // the finished result reached the canvas.
    EXPECT_EQ (controller->getCanvas()->getImage()->getPixel (5, 5), blockingColour);
}

TEST_F (GenericAppRenderThreads, ACompletionAfterItsControllerIsGoneDoesNothing)
{
    openWorkingSize (true);
    controller->startRender (true, nullptr);
    waitForHeldRender();

    // The destructor waits for the render; its message is then still on its way.
    blocking->open();
    // The layer goes away with the controller. Clearing the pointer keeps TearDown from calling
    // open() on a deleted layer.
    blocking = nullptr;
    controller.reset();
    pumpFor (200);

    // The total time is logged when a finished render is dealt with. The pump above let the late
    // message arrive, so an empty log shows that it was ignored.
    EXPECT_TRUE (log.lines.isEmpty());
    EXPECT_EQ (getGenericAppComponent(), nullptr);
}

TEST_F (GenericAppRenderThreads, EveryRenderLogsItsTotalTime)
{
    openWorkingSize();
    controller->startRender (true, nullptr);
    waitUntilIdle();
    ASSERT_NE (controller->renderFullResolution(), nullptr);

    // The preview gives one line and the full-size job gives one, although that job renders the
    // stack twice.
    ASSERT_EQ (log.lines.size(), 2);
    const std::regex line ("^Total: [0-9]+\\.[0-9]{6} Render Complete$");

    for (const auto& text : log.lines)
        EXPECT_TRUE (std::regex_match (text.toStdString(), line)) << text;
}

TEST_F (GenericAppRenderThreads, OnlyTheFirstPreviewOfAPhotosSessionStartsItsSettingsTimer)
{
    openWorkingSize();

    // Not a Photos session: never.
    controller->startRender (true, nullptr);
    waitUntilIdle();
    EXPECT_FALSE (controller->isTimerRunning (304));

    // A preview has already run under the other host type, yet the next one still counts as the
    // first of this session: the round with first set to true expects the timer to start.
    controller->hostType = 8;

    for (const bool first : { true, false })
    {
        SCOPED_TRACE (first);
        controller->startRender (true, nullptr);
        waitUntilIdle();
        EXPECT_EQ (controller->isTimerRunning (304), first);

        if (first)
        {
            EXPECT_EQ (controller->getTimerInterval (304), 100);
        }

        // Stopped in each round, so a timer found running in the second round could only have been
        // started by the second preview.
        controller->stopTimer (304);
    }
}

//==============================================================================
TEST_F (GenericAppRenderThreads, APhotoshopTypeHostKeepsTheUnselectedPartOfItsImage)
{
    openWorkingSize();
    const PixelRect selection (400, 300, 799, 599);

    // The working host mask is 255 where the host image must stay visible.
    auto* mask = new SxImageAlphaByte (1401, 934);
    mask->fillRect (PixelRect::wholeImage (1401, 934), 255);
    mask->fillRect (selection, 0);
    controller->workingHostMask = mask;

    // Counts the wrong pixels in an area with inclusive edges: inside the selection the layer's
    // colour is expected, outside it the working photo. Returning one number avoids a separate
    // failure for each of the 1,308,534 pixels of the whole image. The preview is looked up on
    // each call, so the lambda sees the latest render.
    const auto outsideMatchesWorking = [&] (const PixelRect& area)
    {
        int mismatches = 0;
        const auto& preview = *controller->renderedImage;
        for (int y = (int) area.top; y <= (int) area.bottom; ++y)
            for (int x = (int) area.left; x <= (int) area.right; ++x)
            {
                const bool inside = x >= 400 && x <= 799 && y >= 300 && y <= 599;
                const auto expected = inside ? recorderColour : controller->workingImage->getPixel (x, y);
                // The comparison binds tighter than the conditional, so this adds 1 for a
                // differing pixel and 0 for an equal one.
                mismatches += preview.getPixel (x, y) != expected ? 1 : 0;
            }
        return mismatches;
    };

    for (const int type : { 2, 9, 10, 11 })
    {
        SCOPED_TRACE (type);
        controller->hostType = type;
        controller->startRender (true, nullptr);
        waitUntilIdle();
        EXPECT_EQ (outsideMatchesWorking (PixelRect::wholeImage (1401, 934)), 0);
        EXPECT_EQ (controller->getCanvas()->getImage(), controller->renderedImage);
        // The stack's own buffer keeps the effect everywhere: the blend is the preview's.
        EXPECT_EQ (recorder->renderBuffer->getPixel (10, 10), recorderColour);
    }

    // A region render across the selection's edge keeps both sides right.
    recorder->renderedRegions.clear();
    recorder->renderedOnMessageThread.clear();
    // The region straddles the selection's corner at (400, 300), so it holds pixels of both kinds.
    // The area checked next reaches 50 pixels further on each side, which also catches changes
    // outside the region.
    controller->renderRegion (PixelRect (350, 250, 450, 350), true);
    EXPECT_EQ (outsideMatchesWorking (PixelRect (300, 200, 500, 400)), 0);

    // Standalone: no blend.
    controller->hostType = 0;
    controller->startRender (true, nullptr);
    waitUntilIdle();
    EXPECT_EQ (controller->renderedImage->getPixel (10, 10), recorderColour);
}

//==============================================================================
TEST_F (GenericAppRenderThreads, AFullSizeRenderRescalesRendersAtTheOriginalsSizeAndShowsASecondPass)
{
    openWorkingSize (true);
    // The preview that prepares the test must pass without stopping, as nothing here would release
    // it. Holding is switched on again just before the job.
    blocking->holding = false;
    controller->startRender (true, nullptr);
    waitUntilIdle();
    auto* previewBefore = controller->renderedImage;
    ASSERT_NE (previewBefore, nullptr);

    // All three vectors are cleared so that entries 0 and 1 below are the job's own two renders
    // and not the preview's.
    recorder->renderedRegions.clear();
    recorder->renderedFullSize.clear();
    recorder->renderedOnMessageThread.clear();
    blocking->holding = true;

    // Watch the job from the message thread while the blocking layer holds its full-size render.
    struct Seen
    {
        // These are filled in by the timer step and checked after renderFullResolution returns,
        // since the test body is stuck inside that call for as long as there is something to see.
        bool privateCopy = false, copyMatches = false, toolOverlayHidden = false, sawJob = false;
        juce::String status;
        int ticksWhileHeld = 0;
    } seen;

    TickingTimer watcher;
    watcher.onTick = [&]
    {
        if (! controller->getLayerManager()->isRendering() || seen.sawJob)
            return;

        // Timer steps run on the message thread, which is inside renderFullResolution by now.
        // Reaching three ticks therefore needs messages to be handled there while the render is
        // held.
        if (watcher.ticks < 3)
            return;

        seen.sawJob = true;
        seen.ticksWhileHeld = watcher.ticks;
        auto* shown = controller->getCanvas()->getImage();
        seen.privateCopy = shown != nullptr && shown != previewBefore && shown != controller->renderedImage;
        seen.copyMatches = shown != nullptr && shown->getPixel (100, 100) == previewBefore->getPixel (100, 100);
        seen.toolOverlayHidden = controller->getCanvas()->isToolOverlayHidden();

        for (auto* child : controller->getCanvas()->getChildren())
            if (auto* panel = dynamic_cast<SxActivityContainer*> (child); panel != nullptr && panel->isVisible())
                seen.status = panel->getStatusLabel()->getText();

        // open() and not signal(), because the job passes through the blocking layer twice. The
        // step returns early once sawJob is set, so nobody would release the second pass.
        blocking->open();
    };
    // Has to start before the call below, which does not return until the job is over and the
    // latch has been opened by this timer.
    watcher.startTimer (10);

    auto* result = controller->renderFullResolution();
    watcher.stopTimer();

    ASSERT_NE (result, nullptr);
    EXPECT_EQ (result, controller->fullSizeRenderResult);
    EXPECT_EQ (result->width, 3000);
    EXPECT_EQ (result->height, 2000);
    EXPECT_EQ (result->getPixel (2999, 1999), blockingColour);

    EXPECT_TRUE (seen.sawJob);
    EXPECT_GE (seen.ticksWhileHeld, 3) << "the timer ticked through the nested loop";
    EXPECT_TRUE (seen.privateCopy);
    EXPECT_TRUE (seen.copyMatches);
    EXPECT_TRUE (seen.toolOverlayHidden);
    EXPECT_EQ (seen.status, "Saving...");

    using Call = FillLayer::RescaleCall;
    // Two calls per layer, the rescale up and then the rescale back. Both name the working size
    // first and the original's size second, so the flag alone tells the directions apart.
    const std::vector<Call> rescales { { true, { 1401, 934 }, { 3000, 2000 } },
                                       { false, { 1401, 934 }, { 3000, 2000 } } };
    EXPECT_EQ (recorder->rescaleCalls, rescales);
    EXPECT_EQ (blocking->rescaleCalls, rescales);

    // The full-size render, then the second pass at working size, both on the job's thread.
    ASSERT_EQ (recorder->renderedRegions.size(), 2u);
    EXPECT_EQ (recorder->renderedRegions[0], PixelRect (0, 0, 2999, 1999));
    EXPECT_TRUE (recorder->renderedFullSize[0]);
    EXPECT_EQ (recorder->renderedRegions[1], PixelRect (0, 0, 1400, 933));
    EXPECT_FALSE (recorder->renderedFullSize[1]);
    EXPECT_FALSE (recorder->renderedOnMessageThread[0] || recorder->renderedOnMessageThread[1]);

    // After: the second pass shown, everything back at working size.
    EXPECT_EQ (controller->getCanvas()->getImage(), controller->renderedImage);
    EXPECT_EQ (controller->renderedImage->width, 1401);
    EXPECT_EQ (controller->renderedImage->getPixel (5, 5), blockingColour);
    EXPECT_FALSE (controller->getCanvas()->isToolOverlayHidden());
    // The photo layer has to name the working image again after the job. If it kept the original,
    // later previews would read a 3000 x 2000 source for a 1401 x 934 result.
    EXPECT_EQ (photo->sourceImage, controller->workingImage);
    EXPECT_FALSE (controller->getLayerManager()->fullSizeRender);
    EXPECT_FALSE (controller->getLayerManager()->isRendering());
    EXPECT_FALSE (controller->isRendering());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (controller->getLastRenderedImageSize(), std::optional<juce::Rectangle<int>> ({ 1401, 934 }));
}

TEST_F (GenericAppRenderThreads, AFullSizeRenderWaitsForTheRunningPreviewToBeShown)
{
    openWorkingSize (true);

    // What the full-size render finds when it begins, on the job's thread (the message thread waits).
    struct Witness : public FillLayer
    {
        void render (LayerRenderContext& context) override
        {
            if (context.fullSizeRender && onFullSize)
                onFullSize();
            FillLayer::render (context);
        }
        std::function<void()> onFullSize;
    };
    auto* witness = new Witness();
    witness->alwaysDirty = true;
    bool previewShownFirst = false;
    // Starts at -1 so that a callback that never ran can be told from one that ran and found an
    // empty log.
    int logLinesFirst = -1;
    // Runs on the job's thread and writes to locals of the test. That works because
    // renderFullResolution does not return before the job has ended, so the values are read after
    // the last write.
    witness->onFullSize = [&]
    {
        previewShownFirst =
            controller->getLastRenderedImageSize().has_value() && controller->getCanvas()->getImage() != nullptr;
        logLinesFirst = log.lines.size();
    };
    RenderTestPeer::append (*controller, witness);

    controller->startRender (true, nullptr);
    waitForHeldRender();
    EXPECT_FALSE (controller->getLastRenderedImageSize().has_value());

    // Released from another thread once the message thread is inside renderFullResolution; the
    // preview's completion message cannot be handled before then.
    std::thread releaser ([this] { blocking->open(); });
    auto* result = controller->renderFullResolution();
    // Joined before the first ASSERT below: a failed ASSERT leaves the function, and destroying a
    // std::thread that is still joinable ends the whole program.
    releaser.join();

    ASSERT_NE (result, nullptr);
    EXPECT_FALSE (blocking->overlapped.load()) << "two renders of the stack at once";

    // The preview rendered, was shown and logged before the full-size render began.
    const std::vector<bool> fullSize { false, true, false };
    EXPECT_EQ (recorder->renderedFullSize, fullSize);
    EXPECT_TRUE (previewShownFirst);
    // The one line is the preview's. The job adds its own at the end, which makes the two lines
    // expected next.
    EXPECT_EQ (logLinesFirst, 1);
    EXPECT_EQ (log.lines.size(), 2);

    // The preview's own message arrives afterwards and changes nothing.
    const auto shown = controller->getCanvas()->getImage();
    pumpFor (100);
    EXPECT_EQ (controller->getCanvas()->getImage(), shown);
    EXPECT_EQ (log.lines.size(), 2);
    EXPECT_FALSE (controller->isAnyRenderRunning());
}

TEST_F (GenericAppRenderThreads, RequestsAndEditsDuringTheFullSizeJobRunAfterItOnce)
{
    openWorkingSize (true);
    blocking->holding = false;
    controller->startRender (true, nullptr);
    waitUntilIdle();
    blocking->holding = true;
    recorder->renderedRegions.clear();
    recorder->renderedOnMessageThread.clear();

    int retries = 0, edits = 0;
    bool refusedWhileHeld = false;
    auto* stack = controller->getLayerManager();
    const size_t layersBefore = stack->layers.size();

    // A structural edit as the program posts one: it waits for the render through retryAfterRender.
    std::function<void()> edit = [&]
    {
        // A true result means the stack is rendering and the edit has been put off, so this call
        // must leave the stack alone.
        if (retryAfterRender (*recorder, edit))
        {
            ++retries;
            return;
        }
        ++edits;
        auto* added = new FillLayer();
        // A refused layer still belongs to the caller; an accepted one is left to the stack.
        if (! stack->appendLayer (added))
            delete added;
    };

    bool requested = false;
    TickingTimer driver;
    driver.onTick = [&]
    {
        // Waits for the job to be under way and then acts once. Without the flag each later tick
        // would post another edit.
        if (requested || ! controller->isAnyRenderRunning())
            return;

        requested = true;
        EXPECT_TRUE (stack->isRendering());
        EXPECT_TRUE (controller->isAnyRenderRunning());
        // The region is gone when this step returns, but the follow-up must still cover it, so the
        // request cannot depend on the pointer afterwards.
        const PixelRect a (10, 10, 20, 20);
        controller->startRender (true, &a);
        controller->renderRegion (PixelRect (900, 800, 950, 850), true);
        EXPECT_FALSE (RenderTestPeer::isPreviewRunning (*controller));
        // Posted and not called directly, so the edit arrives as a message of its own while the
        // job is running.
        juce::MessageManager::callAsync (edit);
        refusedWhileHeld = true;
    };

    // The job's rescale back happens between its renders: the latch releases the full-size render
    // only after the edit has been refused a few times.
    TickingTimer releaser;
    releaser.onTick = [&]
    {
        // Both counters are plain integers because the timer steps and the posted edit all run on
        // the message thread.
        if (retries >= 3)
        {
            // The edit waits on its retry timer while the render is held.
            EXPECT_GE (pendingRenderRetries(), 1);
            releaser.stopTimer();
            blocking->open();
        }
    };

    driver.startTimer (5);
    releaser.startTimer (5);
    ASSERT_NE (controller->renderFullResolution(), nullptr);
    driver.stopTimer();
    releaser.stopTimer();

    EXPECT_TRUE (refusedWhileHeld);
    EXPECT_EQ (edits, 0) << "nothing edited the stack during the job";
    EXPECT_GE (retries, 3);

    waitUntilIdle();
    // The edit comes back on its own retry timer, so an idle controller does not mean that it has
    // run. The second wait and the short pump after it leave time for a repeated edit or render to
    // show.
    ASSERT_TRUE (pumpUntil ([&] { return edits == 1; }, 5000));
    waitUntilIdle();
    pumpFor (50);

    EXPECT_EQ (edits, 1);
    EXPECT_EQ (pendingRenderRetries(), 0);
    EXPECT_EQ (stack->layers.size(), layersBefore + 1);

    // The job's two renders, then exactly one follow-up over both requests.
    const auto rendered = threadRenders (*recorder);
    ASSERT_EQ (rendered.size(), 3u);
    // The union of the two requests made during the job, (10, 10, 20, 20) and (900, 800, 950,
    // 850).
    EXPECT_EQ (rendered[2], PixelRect (10, 10, 950, 850)) << describe (rendered[2]);
    EXPECT_FALSE (controller->isAnyRenderRunning());
}

TEST_F (GenericAppRenderThreads, TheStackCountsAsRenderingForTheWholeFullSizeJob)
{
    // Between the job's renders (its rescale back) a posted edit would otherwise find the stack free.
    struct RescaleWitness : public FillLayer
    {
        void rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override
        {
            // Read before the base class does its work, so the value is the stack's state at the
            // moment the job calls the layer.
            renderingWhileRescaling.push_back (layerManager->isRendering());
            FillLayer::rescaleToImage (from, to);
        }
        void rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override
        {
            renderingWhileRescaling.push_back (layerManager->isRendering());
            FillLayer::rescaleFromImage (from, to);
        }
        std::vector<bool> renderingWhileRescaling;
    };

    auto* witness = new RescaleWitness();
    RenderTestPeer::openDocument (*controller, { 3000, 2000 }, { 1401, 934 }, { witness });
    ASSERT_NE (controller->renderFullResolution(), nullptr);

    // One entry for the rescale up and one for the rescale back. The second matters most, since it
    // falls between the two renders.
    EXPECT_EQ (witness->renderingWhileRescaling, (std::vector<bool> { true, true }));
    EXPECT_FALSE (controller->getLayerManager()->isRendering());
}

TEST_F (GenericAppRenderThreads, AJobThatFailsReturnsNoneAndRestoresTheStack)
{
    auto* failing = new FailingFullSizeLayer();
    failing->alwaysDirty = true;
    photo = RenderTestPeer::openDocument (*controller, { 3000, 2000 }, { 1401, 934 }, { failing });
    controller->startRender (true, nullptr);
    waitUntilIdle();
    auto* preview = controller->renderedImage;

    // The exception thrown in the layer does not come out of this call: the job ends and the
    // failure is reported as a null result.
    EXPECT_EQ (controller->renderFullResolution(), nullptr);
    EXPECT_EQ (controller->fullSizeRenderResult, nullptr);

    using Call = FillLayer::RescaleCall;
    // The rescale back is expected even though the render before it threw; without it the layers
    // would stay at 3000 x 2000 while the photo layer returned to the working image.
    const std::vector<Call> rescales { { true, { 1401, 934 }, { 3000, 2000 } },
                                       { false, { 1401, 934 }, { 3000, 2000 } } };
    EXPECT_EQ (failing->rescaleCalls, rescales);
    EXPECT_EQ (photo->sourceImage, controller->workingImage);
    EXPECT_FALSE (controller->getLayerManager()->fullSizeRender);
    EXPECT_FALSE (controller->isAnyRenderRunning());
    // The same image object as before the job, so the canvas has dropped whatever it showed
    // meanwhile and has not been left with nothing.
    EXPECT_EQ (controller->getCanvas()->getImage(), preview);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    // The stack still previews afterwards.
    controller->startRender (true, nullptr);
    waitUntilIdle();
    // One preview before the failure and one after. The failed render threw before it was
    // recorded, and a second pass after the failure would have made this three.
    EXPECT_EQ (threadRenders (*failing).size(), 2u);
}
