// The colour call-out and its eyedropper through the main window's peer, over the canvas stand-in's
// known picture.

#include "toolkit/SxColorPicker.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using namespace juce;
using tessaly::test::pumpFor;
using tessaly::test::pumpUntil;

namespace
{
/** What the real canvas does with its mouse events: the intercept takes them all, else the tool. */
struct CanvasDispatch : public MouseListener
{
    void mouseDown (const MouseEvent& e) override
    {
        // The intercept is looked up afresh for each event, so one that is installed or dropped
        // between a press and its release takes effect at once.
        if (auto* i = SxToolkitHost::getInstance()->getCanvasMouseIntercept())
            i->documentMouseDown (e);
        else
            toolEvents.add ("down");
    }

    void mouseDrag (const MouseEvent& e) override
    {
        if (auto* i = SxToolkitHost::getInstance()->getCanvasMouseIntercept())
            i->documentMouseDrag (e);
        else
            toolEvents.add ("drag");
    }

    void mouseUp (const MouseEvent& e) override
    {
        // Counted before the intercept is looked up, so the total shows what reached the canvas,
        // whoever handles it; toolEvents grows only when nobody intercepts.
        ++releases;
        if (auto* i = SxToolkitHost::getInstance()->getCanvasMouseIntercept())
            i->documentMouseUp (e);
        else
            toolEvents.add ("up");
    }

    StringArray toolEvents;
    int releases = 0;
};

struct Owner : public SxColorPickerCallback
{
    void colorChanged (Component*, uint32 packed) override { colours.push_back (packed); }
    // Gets one entry per notification, so its size tells how many picks were reported and not just
    // the last colour.
    std::vector<uint32> colours;
};

class SxColorPickerXvfb : public tessaly::test::DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        // Returning here leaves canvas and picker null. It does not by itself stop the test body,
        // so each test asks startedUp() again before it touches them.
        if (! startedUp())
            return;

        canvas = host->getCanvasComponent();
        // False limits the listener to events on the canvas itself, leaving out those of its child
        // components.
        canvas->addMouseListener (&dispatch, false);
        picker = std::make_unique<SxColorPicker> ("paperColor", Colours::white, Colours::white, false, false);
        host->getEffectControlComponent()->addAndMakeVisible (*picker);
        picker->setBounds (200, 120, 23, 23);
        // The picker gets plain pointers to owner and model. Both are declared before it in the
        // fixture, so they outlive it.
        picker->callback = &owner;
        picker->boundColour = &model;
        pumpFor (50);
    }

    void TearDown() override
    {
        // The canvas holds only a pointer to dispatch, so the listener must come off before the
        // fixture is destroyed. The picker goes next, ahead of the base class's teardown, because
        // its parent is one of the host's components.
        if (canvas != nullptr)
            canvas->removeMouseListener (&dispatch);
        picker.reset();
        DesktopHostTest::TearDown();
    }

    /** Where image pixel (x, y) shows on the canvas. */
    Point<int> viewOf (int x, int y) const
    {
        // The quarter pixel keeps the truncated point inside the wanted pixel. Without a pan and
        // at zoom 2, x = 30 gives 60.5, cut to 60, which maps back to 30.
        return (host->canvasPan + Point<float> ((float) x + 0.25f, (float) y + 0.25f) * host->canvasZoom).toInt();
    }

    void openBySwatchClick()
    {
        ui.click (*picker, { 10, 10 });
        pumpFor (30);
    }

    Component* canvas = nullptr;
    CanvasDispatch dispatch;
    Owner owner;
    uint32 model = 0;
    std::unique_ptr<SxColorPicker> picker;
};
} // namespace

TEST_F (SxColorPickerXvfb, TheSwatchOpensTheCallOutAndCanvasReleasesPickPixels)
{
    if (! startedUp())
        return;

    openBySwatchClick();
    ASSERT_NE (picker->callOut, nullptr);
    EXPECT_TRUE (picker->callOut->isShowing());
    EXPECT_EQ (host->getCanvasMouseIntercept(), picker.get());
    EXPECT_EQ (Component::getCurrentlyModalComponent(), picker->callOut);

    ui.click (*canvas, viewOf (30, 40));
    // The pick may arrive after the click has returned, so this waits for it. Being an assertion,
    // it also keeps back() below from running on an empty vector.
    ASSERT_TRUE (pumpUntil ([&] { return ! owner.colours.empty(); }, 2000));
    // Read from the picture itself at the clicked pixel, so the test does not depend on what is
    // painted there.
    const auto expected = sx::packColour (host->canvasImage.getPixelAt (30, 40));
    EXPECT_EQ (owner.colours.back(), expected);
    EXPECT_EQ (model, expected);
    EXPECT_NE (picker->callOut, nullptr) << "a pick leaves the call-out open";
    EXPECT_EQ (dispatch.releases, 1) << "the canvas got the release although the call-out is modal";

    host->canvasImage.setPixelAt (5, 5, Colours::transparentBlack);
    ui.click (*canvas, viewOf (5, 5));
    pumpFor (50);
    // The one entry is still the pick at (30, 40); a second would mean that the transparent pixel
    // had been reported.
    EXPECT_EQ (owner.colours.size(), 1u) << "an alpha-0 pixel changes nothing";

    // Presses and drags on the canvas never reach the tool while the picker holds the canvas.
    ui.pressDragRelease (*canvas, viewOf (50, 50), viewOf (60, 70));
    pumpFor (50);
    EXPECT_TRUE (dispatch.toolEvents.isEmpty()) << dispatch.toolEvents.joinIntoString (", ");
    EXPECT_NE (picker->callOut, nullptr);
}

TEST_F (SxColorPickerXvfb, AReleaseBesideThePictureOrWithoutOneClosesOnce)
{
    if (! startedUp())
        return;

    // Both rounds share one picker, so the second also shows that the call-out can be opened again
    // after it has closed.
    for (const bool rendered : { true, false })
    {
        SCOPED_TRACE (rendered ? "beside the picture" : "no rendered picture");
        host->hasRendered = rendered;
        // Emptied in each round, so that the count of endModalPanel below covers this closing
        // alone.
        host->calls.clear();
        openBySwatchClick();
        // A SafePointer turns null when its component is deleted, so it tells a deleted call-out
        // from one the picker has merely let go of.
        Component::SafePointer<Component> callOut (picker->callOut);
        ASSERT_NE (callOut, nullptr);

        // The second round clicks where pixel (30, 40) would be, so the missing picture is the
        // only reason for that click to pick nothing.
        ui.click (*canvas, rendered ? Point<int> (600, 600) : viewOf (30, 40));
        pumpFor (30);

        EXPECT_EQ (callOut, nullptr) << "closed and deleted";
        EXPECT_EQ (picker->callOut, nullptr);
        EXPECT_EQ (host->countCalls ("endModalPanel"), 1);
        EXPECT_EQ (host->getCanvasMouseIntercept(), nullptr);
        EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_TRUE (owner.colours.empty());
        // The selector outlives the call-out that showed it and must be left without a parent,
        // ready for the next opening.
        EXPECT_EQ (picker->getSelector()->getParentComponent(), nullptr);
    }

    // After closing, the canvas's events go to the tool again.
    ui.click (*canvas, viewOf (30, 40));
    // The list covers the whole test, so it also proves that neither of the closing clicks leaked
    // through to the tool.
    EXPECT_EQ (dispatch.toolEvents, StringArray ({ "down", "up" }));
}

TEST_F (SxColorPickerXvfb, EscapeAndAClickBesideCloseTheCallOut)
{
    if (! startedUp())
        return;

    openBySwatchClick();
    ASSERT_NE (picker->callOut, nullptr);
    ui.key (*picker, KeyPress (KeyPress::escapeKey));
    pumpFor (30);
    EXPECT_EQ (picker->callOut, nullptr);
    EXPECT_EQ (host->getCanvasMouseIntercept(), nullptr);

    openBySwatchClick();
    ASSERT_NE (picker->callOut, nullptr);
    // Well below the swatch, which ends at y = 143, so this click cannot land on the picker
    // itself.
    ui.click (*host->getEffectControlComponent(), { 100, 600 });
    pumpFor (30);
    EXPECT_EQ (picker->callOut, nullptr);
    EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_TRUE (host->areControlsEnabled());
}

TEST_F (SxColorPickerXvfb, OpenCallOutSnapshot)
{
    if (! startedUp())
        return;

    picker->setColorValue (0xface87ffu);
    openBySwatchClick();
    ASSERT_NE (picker->callOut, nullptr);
    pumpFor (50);

    const auto image = tessaly::test::renderWithSoftwareRenderer (*picker->callOut);
    tessaly::test::writeSnapshot (*picker->callOut, "colour-call-out.png");
    // The border lies on both sides of content 300 wide; a border of 20 would make 340.
    EXPECT_EQ (picker->callOut->getWidth(), 300 + 2 * picker->callOut->getBorderSize());
    // Only guards against an empty rendering; how the call-out looks is left to the snapshot.
    EXPECT_GT (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 0);
}
