// The real canvas in the toolkit test host's window: input through the window's peer reaches the tool or
// the intercept, the zoom buttons step the zoom, and the colour picker's eyedropper reads the canvas.

#include "CanvasTestSupport.h"

#include "harness/TestHarness.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
/** The toolkit host with the real canvas in place of its stand-in: the canvas services the toolkit asks
    for are forwarded to the canvas, as the controller forwards them. */
class CanvasDesktopHost : public RecordingHost
{
public:
    CanvasDesktopHost() : RecordingHost (true) {}

    juce::Component* getCanvasComponent() override { return canvas; }
    GenericAppDocumentMouseInterceptCallback* getCanvasMouseIntercept() override { return canvas->mouseIntercept; }
    // The base class is called first so that its own bookkeeping still sees the change; the canvas
    // then gets the same intercept, since it is the canvas that routes its own mouse events.
    void setCanvasMouseIntercept (GenericAppDocumentMouseInterceptCallback* intercept) override
    {
        RecordingHost::setCanvasMouseIntercept (intercept);
        canvas->mouseIntercept = intercept;
    }
    juce::Point<float> viewToImagePoint (juce::Point<float> p) override { return canvas->viewToImagePoint (p); }
    juce::uint32 getColourAtViewPoint (juce::Point<int> p) override
    {
        return canvas->getColourAtViewPoint (p.toFloat());
    }
    // No picture is an empty optional, not an empty rectangle.
    std::optional<juce::Rectangle<int>> getLastRenderedImageSize() override
    {
        if (canvas->getImage() == nullptr)
            return std::nullopt;
        return juce::Rectangle<int> (canvas->getImage()->width, canvas->getImage()->height);
    }

    // Not owned. SetUp sets it once the host's window is showing; the forwards that call into it
    // do so without a null check.
    GenericAppDocument* canvas = nullptr;
};

struct ColourOwner : public SxColorPickerCallback
{
    void colorChanged (juce::Component*, juce::uint32 packed) override { colours.push_back (packed); }
    std::vector<juce::uint32> colours;
};

class CanvasXvfb : public testing::Test
{
protected:
    // Without a display the test is skipped before anything is built, so host can still be null in
    // TearDown.
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        host = std::make_unique<CanvasDesktopHost>();
        ASSERT_TRUE (host->waitUntilShowing());
        layerHost.canvas = &canvas;
        host->canvas = &canvas;

        // Over the stand-in, where the controller puts the canvas.
        host->getMainComponent()->addAndMakeVisible (canvas);
        canvas.setBounds (0, 0, 744, 700);
        canvas.setImage (image.get());
        // Zoom 2 and pan (10, 20) put the 200 x 150 picture at x 10 to 410 and y 20 to 320 of the
        // 744 x 700 canvas, which is what the tests' view points count on.
        canvas.setView (2.0f, { 10.0f, 20.0f });
        layerHost.setCurrentTool (&tool);
        // Events from opening the window and placing the canvas are let through first and then
        // wiped from the log.
        pumpFor (50);
        tool.ownLog.clear();
    }

    void TearDown() override
    {
        // The canvas is a member of the fixture and outlives the host, so it has to leave the
        // window before the window goes.
        if (host != nullptr)
            host->getMainComponent()->removeChildComponent (&canvas);
        host.reset();
    }

    bool startedUp() const { return ! IsSkipped() && ! HasFatalFailure(); }

    /** The tool's press, drag and release lines, in order. */
    juce::StringArray pressDragRelease() const
    {
        // Cuts each line at its first space, so that "down 0 100,100" becomes "down". Other lines,
        // such as enter or viewChanged, are left out.
        juce::StringArray lines;
        for (auto& line : tool.ownLog)
            if (line.startsWith ("down") || line.startsWith ("drag") || line.startsWith ("up"))
                lines.add (line.upToFirstOccurrenceOf (" ", false, false));
        return lines;
    }

    CanvasTestHost layerHost;
    SxImageRef<SxImageRgbaBytes> image = makeGradientImage (200, 150);
    GenericAppDocument canvas { false };
    RecordingTool tool;
    std::unique_ptr<CanvasDesktopHost> host;
    UiDriver ui;
};
} // namespace

TEST_F (CanvasXvfb, APressDragReleaseReachesTheCurrentToolOncePerEvent)
{
    if (! startedUp())
        return;

    // Four steps give four drags between one press and one release; a second delivery of an event
    // would lengthen the list.
    ui.pressDragRelease (canvas, { 100, 100 }, { 180, 140 }, 4);
    pumpFor (50);
    EXPECT_EQ (pressDragRelease().joinIntoString (" "), "down drag drag drag drag up");
    EXPECT_TRUE (tool.ownLog.contains ("down 0 100,100"));
    EXPECT_TRUE (tool.ownLog.contains ("up 0 180,140"));
    EXPECT_TRUE (canvas.getActiveMouseEvents().empty());
    EXPECT_GE (tool.count ("enter"), 1) << "the pointer came over the canvas";

    // With an intercept set it alone hears the gesture.
    struct Intercept : public GenericAppDocumentMouseInterceptCallback
    {
        void documentMouseDown (const juce::MouseEvent&) override { calls.add ("down"); }
        void documentMouseDrag (const juce::MouseEvent&) override { calls.add ("drag"); }
        void documentMouseUp (const juce::MouseEvent&) override { calls.add ("up"); }
        juce::StringArray calls;
    } intercept;

    canvas.mouseIntercept = &intercept;
    tool.ownLog.clear();
    ui.pressDragRelease (canvas, { 100, 100 }, { 120, 100 }, 2);
    pumpFor (50);
    // Cleared before the local intercept goes out of scope, because the canvas holds a bare
    // pointer to it.
    canvas.mouseIntercept = nullptr;
    EXPECT_EQ (intercept.calls.joinIntoString (" "), "down drag drag up");
    EXPECT_TRUE (tool.ownLog.isEmpty()) << tool.ownLog.joinIntoString (", ");
}

TEST_F (CanvasXvfb, ZoomButtonClicksStepTheZoom)
{
    if (! startedUp())
        return;

    juce::TextButton zoomIn ("zoomInButton"), zoomOut ("zoomOutButton");
    auto* settings = host->getEffectControlComponent();
    settings->addAndMakeVisible (zoomIn);
    settings->addAndMakeVisible (zoomOut);
    zoomIn.setBounds (20, 600, 60, 24);
    zoomOut.setBounds (100, 600, 60, 24);
    // Both buttons report to the same listener, and the names they were made with are what sets
    // them apart.
    zoomIn.addListener (&canvas);
    zoomOut.addListener (&canvas);

    ui.click (zoomIn, { 30, 12 });
    pumpFor (30);
    EXPECT_FLOAT_EQ (canvas.getZoom(), 4.0f);
    // The first click took the zoom from 2 to 4; these two take it to 2 and then 1. Three clicks,
    // three viewChanged calls.
    ui.click (zoomOut, { 30, 12 });
    ui.click (zoomOut, { 30, 12 });
    pumpFor (30);
    EXPECT_FLOAT_EQ (canvas.getZoom(), 1.0f);
    EXPECT_EQ (tool.count ("viewChanged"), 3);

    zoomIn.removeListener (&canvas);
    zoomOut.removeListener (&canvas);
}

TEST_F (CanvasXvfb, TheEyedropperReadsTheColourUnderItsReleaseAndTheToolHearsNothing)
{
    if (! startedUp())
        return;

    ColourOwner owner;
    juce::uint32 model = 0;
    SxColorPicker picker ("paperColor", juce::Colours::white, juce::Colours::white, false, false);
    host->getEffectControlComponent()->addAndMakeVisible (picker);
    picker.setBounds (200, 120, 23, 23);
    picker.callback = &owner;
    picker.boundColour = &model;
    pumpFor (50);

    // Opening the picker's call-out makes the picker the canvas's intercept, and from then on a
    // click on the canvas picks a colour.
    ui.click (picker, { 10, 10 });
    pumpFor (30);
    ASSERT_NE (picker.callOut, nullptr);
    EXPECT_EQ (canvas.mouseIntercept, &picker);

    // Image pixel (30, 40) lies at view (10 + 60, 20 + 80) and the next one.
    const juce::Point<int> at (71, 101);
    tool.ownLog.clear();
    // (71 - 10) / 2 = 30.5 and (101 - 20) / 2 = 40.5: the fraction must be dropped, as rounding up
    // would read the neighbour (31, 41).
    ui.click (canvas, at);
    ASSERT_TRUE (pumpUntil ([&] { return ! owner.colours.empty(); }, 2000));
    EXPECT_EQ (owner.colours.back(), image->getPixel (30, 40));
    // The picker writes the colour through boundColour as well as reporting it to its callback.
    EXPECT_EQ (model, image->getPixel (30, 40));
    EXPECT_TRUE (pressDragRelease().isEmpty()) << tool.ownLog.joinIntoString (", ");

    // A release beside the picture closes the call-out and gives the canvas back.
    ui.click (canvas, { 700, 650 });
    pumpFor (100);
    EXPECT_EQ (canvas.mouseIntercept, nullptr);
    host->getEffectControlComponent()->removeChildComponent (&picker);
}
