// The image list through the window's peer: the papers list of the product pack opened and picked
// from by real clicks, an outside release, the call-out variant and the hover previews. Writes the
// two snapshots under snapshots/panels/.

#include "imaging/SxSettingsKeys.h"
#include "panels/ImageListButton.h"
#include "panels/ImageListTestSupport.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxCheckboxImageButton.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

using namespace tessaly::test;
using juce::Rectangle;

namespace
{
// The centre in the component's own coordinates, which is what the simulated mouse calls take
// together with the component.
juce::Point<int> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre(); }

// Fixture with a real window. SetUp may stop early when the window did not come up, so each test
// checks startedUp before it touches the host or the panel.
class ImageListXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        // Has to run first: it provides the host and main window used below.
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        host->appSettingsFile = disk.settings.get();
        // As in the program's window: the settings column starts below the 33-pixel top bar, so the
        // panel that slides in over it ends at the window's bottom edge.
        auto* column = host->getEffectControlComponent();
        column->setBounds (column->getX(), 33, 256, main->getHeight() - 33);
        // Emplaced before the panel and any list, and emptied after both in TearDown, so the
        // pictures are available for as long as a list exists.
        pack.emplace (ScopedPack::productPack());
        panel = std::make_unique<OwnerPanel> (*host);
        pumpFor (50);
    }

    // Also runs after a SetUp that returned early. Resetting the empty pointers and the empty
    // optional does nothing then.
    void TearDown() override
    {
        list.reset();
        panel.reset();
        pack.reset();
        DesktopHostTest::TearDown();
    }

    GenericImageList& make (const char* name, bool inCallOut = false, bool hover = false)
    {
        // The bounds text matters only to the call-out variant. Its 320 by 420 are the figures
        // behind the scroller size checked in the call-out test.
        list = std::make_unique<GenericImageList> (false, inCallOut, inCallOut ? "0, 0, 320, 420" : "", false);
        // Set before the setup call, which makes the item buttons that show the previews.
        list->showsHoverPreview = hover;
        ImageListSource::find (name)->setUpClosedButtonList (*list, *panel, &recorder);
        return *list;
    }

    /** Clicks the closed button and waits until the panel has docked. */
    void openByClick (GenericImageList& l)
    {
        ui.click (*l.getClosedButton(), centreOf (*l.getClosedButton()));
        // An ASSERT inside a helper leaves only the helper. A timeout here marks the test as
        // failed, but the test body goes on.
        ASSERT_TRUE (pumpUntil ([&l] { return l.isOpen() && ! l.getAnimator().isAnimating(); }, 3000));
        // A finished animation is not enough: the opening is complete only when this timer has
        // stopped too, and a click before that could land in a half-opened panel.
        ASSERT_TRUE (pumpUntil ([&l] { return ! l.isTimerRunning (GenericImageList::openingSlideEndedTimer); }, 3000));
    }

    SettingsOnDisk disk;
    std::optional<ScopedPack> pack;
    std::unique_ptr<OwnerPanel> panel;
    PickRecorder recorder;
    std::unique_ptr<GenericImageList> list;
};
} // namespace

TEST_F (ImageListXvfb, thePapersListIsOpenedAndPickedFromByRealClicks)
{
    if (! startedUp())
        return;

    auto& l = make ("backgroundPaperImageList");
    openByClick (l);
    auto* container = l.getSlideContainer();
    // The panel starts at the column's left edge, 256 from the right, but is 306 wide, so its last
    // 50 pixels lie beyond the window's edge. The top is the 33-pixel offset set in SetUp.
    EXPECT_EQ (container->getBounds(), Rectangle<int> (main->getWidth() - 256, 33, 306, main->getHeight() - 33));
    EXPECT_TRUE (container->isCurrentlyModal());
    EXPECT_TRUE (container->hasKeyboardFocus (true));

    // Auto-close off, by the checkbox.
    auto* box = l.getAutoCloseCheckbox()->getImageButton();
    ui.click (*box, centreOf (*box));
    pumpFor (30);
    // Reads the settings again from disk, which shows that the checkbox saved the value and did
    // not merely change it in memory.
    EXPECT_FALSE (SxSettingsKeys::shouldCloseImageList.read (*disk.reread()));

    auto* item = l.getItemButtons()[3];
    ui.click (*item, centreOf (*item));
    ASSERT_TRUE (pumpUntil ([this] { return ! recorder.picks.empty(); }, 2000));
    // Extra time after the first report, so that a duplicate would have arrived before the vector
    // is compared.
    pumpFor (100);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 3 }));
    EXPECT_TRUE (l.isOpen());
    // The frame starts 3 pixels up and to the left of the item, so it surrounds the picture
    // instead of covering it.
    EXPECT_EQ (l.getSelectionFrame()->getPosition(), item->getPosition() - juce::Point<int> (3, 3));
    writeSnapshot (*main, "image-list-papers-open.png", "panels");

    // The same item picked again from the keyboard is reported again.
    item->grabKeyboardFocus();
    ui.key (*item, juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([this] { return recorder.picks.size() == 2; }, 2000));
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 3, 3 }));

    // Closing by the button counts as no pick: the recorder must still hold the two earlier
    // entries. The container pointer remains usable because this list keeps its container and only
    // takes it out of the window.
    ui.click (*l.getCancelButton(), centreOf (*l.getCancelButton()));
    ASSERT_TRUE (
        pumpUntil ([&] { return container->getParentComponent() == nullptr && host->areControlsEnabled(); }, 3000));
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 3, 3 }));
    EXPECT_EQ (l.getClosedButton()->getNormalImage(), l.loadItemImage (3));

    // The closed button in its panel, over the settings column's grey and enlarged so the picked paper
    // can be seen.
    const auto shot = renderWithSoftwareRenderer (*panel).getClippedImage ({ 150, 0, 106, 90 });
    juce::Image review (juce::Image::ARGB, shot.getWidth() * 4, shot.getHeight() * 4, true);
    {
        juce::Graphics g (review);
        g.fillAll (juce::Colour (65, 65, 65));
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        g.drawImageTransformed (shot, juce::AffineTransform::scale (4.0f));
    }
    writeImageSnapshot (review, "image-list-closed-picked.png", "panels");
}

TEST_F (ImageListXvfb, aReleaseOutsideTheOpenPanelClosesItWithoutAReport)
{
    if (! startedUp())
        return;

    auto& l = make ("shapeImageList");
    // A selection made beforehand, so the end of the test can tell "unchanged" from "never set".
    l.setSelectedIndex (2);
    openByClick (l);
    auto* canvas = host->getCanvasComponent();
    ui.click (*canvas, { 100, 100 });
    // The list counts as closed as soon as the button is released, while its container is still
    // sliding out. That is why the container and the controls are waited for separately.
    EXPECT_FALSE (l.isOpen());
    ASSERT_TRUE (pumpUntil ([&] { return l.getSlideContainer()->getParentComponent() == nullptr; }, 3000));
    ASSERT_TRUE (pumpUntil ([&] { return host->areControlsEnabled(); }, 3000));
    // Nothing is expected to happen here. The pause gives a late report time to arrive, since an
    // immediate check could pass too early.
    pumpFor (400);
    EXPECT_TRUE (recorder.picks.empty());
    EXPECT_EQ (l.getSelectedIndex(), 2);
}

TEST_F (ImageListXvfb, theCallOutVariantShowsTheGridAtTheClosedButtonAndAPickDismissesIt)
{
    if (! startedUp())
        return;

    auto& l = make ("backgroundPaperImageList", true);
    EXPECT_EQ (l.getSlideContainer(), nullptr);
    EXPECT_EQ (l.getCancelButton(), nullptr);
    EXPECT_EQ (l.getAutoCloseCheckbox(), nullptr);

    // Escape comes first, on an empty recorder. The single entry expected after the loop then
    // proves that Escape reported nothing and the pick reported once.
    for (const bool pickOne : { false, true })
    {
        SCOPED_TRACE (pickOne ? "a pick" : "Escape");
        // Cleared in each round, so both the exact begin entry and the count of one end entry
        // belong to the current opening.
        host->calls.clear();
        ui.click (*l.getClosedButton(), centreOf (*l.getClosedButton()));
        auto* box = l.getCallOutBox();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (host->calls, juce::StringArray ({ "beginModalPanel(ImageListCallOutBox, 0)" }));
        EXPECT_TRUE (box->isCurrentlyModal());
        EXPECT_EQ (box->getParentComponent(), main);
        // It points at the closed button: beside it, not over it.
        const auto target = main->getLocalArea (l.getClosedButton(), l.getClosedButton()->getLocalBounds());
        // Grown by 30 pixels the box must reach the button, and shrunk by 20 it must not. Together
        // they allow a small gap or overlap at the edge but neither a distant box nor one lying
        // over the button.
        EXPECT_TRUE (box->getBounds().expanded (30).intersects (target)) << box->getBounds().toString();
        EXPECT_FALSE (box->getBounds().reduced (20).intersects (target)) << box->getBounds().toString();
        // Of the 420 pixels, 27 are left above the grid and 14 below it: 420 - 41 = 379.
        EXPECT_EQ (l.getScroller()->getBounds(), Rectangle<int> (0, 27, 320, 420 - 41));
        pumpFor (50);
        if (! pickOne)
            writeSnapshot (*main, "image-list-callout.png", "panels");

        if (pickOne)
        {
            auto* item = l.getItemButtons()[2];
            ui.click (*item, centreOf (*item));
            ASSERT_TRUE (pumpUntil ([this] { return ! recorder.picks.empty(); }, 2000));
        }
        else
        {
            ui.key (*box, juce::KeyPress (juce::KeyPress::escapeKey));
            pumpFor (50);
        }
        // Asks the list again instead of using box, which must not be touched once the call-out
        // has been dismissed.
        EXPECT_EQ (l.getCallOutBox(), nullptr);
        EXPECT_FALSE (l.isOpen());
        EXPECT_EQ (host->countCalls ("endModalPanel(ImageListCallOutBox)"), 1);
        EXPECT_TRUE (host->areControlsEnabled());
    }
    pumpFor (100);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 2 }));
}

TEST_F (ImageListXvfb, hoverPreviewsShowOneAtATimeAndGoOnExitReleaseAndTimeout)
{
    if (! startedUp())
        return;

    // Keeps the panel open after a pick, so the pick at the end does not also start a closing
    // slide.
    SxSettingsKeys::shouldCloseImageList.write (*disk.settings, false);
    auto& l = make ("puzzleShapeImageList", false, true);
    openByClick (l);
    // The preview functions belong to ImageListButton, so the generic item pointers are cast and
    // checked before use.
    auto* first = dynamic_cast<ImageListButton*> (l.getItemButtons()[0]);
    auto* second = dynamic_cast<ImageListButton*> (l.getItemButtons()[1]);
    ASSERT_TRUE (first != nullptr && second != nullptr);

    ui.realMove (*first, centreOf (*first));
    pumpFor (30);
    ASSERT_NE (ImageListButton::getShownPreview(), nullptr);
    auto* hover = first->getHoverComponent();
    ASSERT_NE (hover, nullptr);
    EXPECT_EQ (hover->getName(), "hoverOverComponent");
    EXPECT_EQ (hover->getBounds().getWidth(), 300);
    EXPECT_EQ (hover->getBounds().getHeight(), 300);
    EXPECT_EQ (hover->getPictureComponent()->getImage(), first->getNormalImage());
    EXPECT_EQ (ImageListButton::getShownPreview()->getParentComponent(), main);
    EXPECT_TRUE (first->isTimerRunning (ImageListButton::previewTimeoutTimer));
    EXPECT_EQ (first->getTimerInterval (ImageListButton::previewTimeoutTimer), 10000);
    pumpFor (30);

    // Moves straight from one item to the next. The first preview has to go when the second
    // appears, because getShownPreview tracks a single one shared by all buttons.
    ui.realMove (*second, centreOf (*second));
    pumpFor (30);
    EXPECT_EQ (first->getHoverComponent(), nullptr) << "one preview program-wide";
    EXPECT_NE (second->getHoverComponent(), nullptr);

    // A spot near the top of the panel that holds no item, so the pointer leaves the button
    // without entering another.
    ui.realMove (*l.getSlideContainer(), { 150, 20 });
    pumpFor (30);
    EXPECT_EQ (second->getHoverComponent(), nullptr);
    EXPECT_EQ (ImageListButton::getShownPreview(), nullptr);

    ui.realMove (*second, centreOf (*second));
    pumpFor (30);
    ASSERT_NE (ImageListButton::getShownPreview(), nullptr);
    // Fires the ten-second timeout by hand. The pointer is still over the item, so the preview
    // goes because of the timer and not because of a mouse exit.
    second->timerCallback (ImageListButton::previewTimeoutTimer);
    EXPECT_EQ (ImageListButton::getShownPreview(), nullptr);
    EXPECT_EQ (second->getHoverComponent(), nullptr);

    // The pointer never left the item during the timeout. It has to go out and come back in before
    // the button sees a new entry and shows its preview again.
    ui.realMove (*l.getSlideContainer(), { 150, 20 });
    pumpFor (30);
    ui.realMove (*second, centreOf (*second));
    pumpFor (30);
    ASSERT_NE (ImageListButton::getShownPreview(), nullptr);
    // Press and release are sent one by one, and the preview is checked before any pumping: the
    // release itself must remove it, not a later message.
    ui.press (*second, centreOf (*second));
    ui.release (*second, centreOf (*second));
    EXPECT_EQ (ImageListButton::getShownPreview(), nullptr);
    ASSERT_TRUE (pumpUntil ([this] { return ! recorder.picks.empty(); }, 2000));
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 1 })) << "the release still picks";
}
