// The closed-button image list as every owner sets it up: the six lists, the grid, the closed button,
// opening, picking, closing, the owner's selection, the shared setting, the thumbnail cache, deletion
// and bad input. Headless, against the recording host; timer steps are called, slides run in the loop.

#include "imaging/SxSettingsKeys.h"
#include "layers/LayerImageListNames.h"
#include "panels/ImageListTestSupport.h"
#include "panels/PanelServices.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxCheckboxImageButton.h"
#include "toolkit/SxUiImages.h"
#include "toolkit_support/Snapshot.h"

using namespace tessaly::test;
using juce::Rectangle;

namespace
{
const ImageListSource& source (const char* name)
{
    auto* found = ImageListSource::find (name);
    EXPECT_NE (found, nullptr) << name;
    return *found;
}

// A source like the papers list but over any group of the pack in use.
ImageListSource sourceOver (const char* group, int columns)
{
    // The reference is dropped by auto, so this is a copy. Changing its group and columns leaves
    // the shared papers row as it was for the other tests.
    auto s = source ("backgroundPaperImageList");
    s.thumbnailGroup = group;
    s.columns = columns;
    return s;
}

/** The alpha of the closed button's centre in the given state, painted by the software renderer. */
int centreAlpha (juce::ImageButton& button, juce::Button::ButtonState state)
{
    // The state is forced because there is no mouse in a headless run, and it is put back to
    // normal after painting so that one measurement does not carry into the next.
    button.setState (state);
    const auto image = renderWithSoftwareRenderer (button);
    button.setState (juce::Button::buttonNormal);
    return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha();
}

// Each test gets a fresh host, owner panel, pick recorder and settings file. Lists come from
// makeList, and tests then drive them by calling their listener and timer methods directly, which
// keeps the order of steps fixed.
class ImageListTest : public testing::Test
{
protected:
    // The host gets its settings file before a list exists, so the first list already finds the
    // test's file. The host only holds a raw pointer; disk keeps ownership.
    void SetUp() override
    {
        host = std::make_unique<RecordingHost>();
        host->appSettingsFile = disk.settings.get();
        panel = std::make_unique<OwnerPanel> (*host);
    }

    // The order matters: lists are children of the panel and make calls on the host while they
    // close, and the panel takes itself out of the host's column in its destructor. So lists go
    // first, then the panel, then the host.
    void TearDown() override
    {
        lists.clear();
        panel.reset();
        host.reset();
    }

    // Builds a list from its source row and puts it in the owner panel. Picks go to the shared
    // recorder unless another owner is given. The fixture owns the list: the returned reference
    // survives further makeList calls, since the vector holds pointers, but dangles after
    // lists.clear().
    GenericImageList& makeList (const ImageListSource& s, PickRecorder* owner = nullptr)
    {
        lists.push_back (std::make_unique<GenericImageList> (false, false, juce::String(), false));
        auto& list = *lists.back();
        s.setUpClosedButtonList (list, *panel, owner != nullptr ? owner : &recorder);
        return list;
    }

    juce::Component& main() { return *host->getMainComponent(); }

    // Members are destroyed in reverse order, so the settings file declared first outlives the
    // host that points at it, and the recorder outlives the lists that report to it.
    SettingsOnDisk disk;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<OwnerPanel> panel;
    PickRecorder recorder;
    std::vector<std::unique_ptr<GenericImageList>> lists;
};
} // namespace

//==============================================================================
TEST_F (ImageListTest, theSixListsAreSetUpFromTheirRowAndBuiltOnce)
{
    // The pack has to be chosen before makeList, which already builds the grid and loads
    // thumbnails from the pack in use at that moment.
    ScopedPack pack (ScopedPack::productPack());
    struct Expected
    {
        const char *name, *group, *title;
        int columns, cell;
        Rectangle<int> closedBounds;
    };
    const Expected table[] = {
        { "shapeImageList", "Thumbnail_Shapes", "Tile Shapes", 3, 67, { 199, 464, 35, 35 } },
        { "aspectImageList", "Thumbnail_Aspect_Shapes", "Photo Aspect", 3, 67, { 209, 15, 24, 24 } },
        { "backgroundPaperImageList", "Thumbnail_ScrapbookPapers", "Papers", 3, 67, { 197, 32, 30, 30 } },
        { "addShapeImageList", "Thumbnail_Puzzle_Cutout", "Cutout Shape", 3, 67, { 102, 153, 24, 24 } },
        { "puzzleShapeImageList", "Thumbnail_Puzzle_Shapes", "Puzzle Style", 2, 107, { 180, 34, 50, 50 } },
        { "conformShapeImageList", "Thumbnail_Puzzle_Conform", "Conform Shape", 3, 67, { 102, 218, 24, 24 } },
    };

    int count = 0;
    ImageListSource::getAll (count);
    // A row added to or removed from the sources stops the test here, so the table above has to be
    // kept in step with them.
    ASSERT_EQ (count, (int) std::size (table));

    for (auto& row : table)
    {
        SCOPED_TRACE (row.name);
        auto& list = makeList (source (row.name));

        EXPECT_EQ (list.getName(), row.name);
        EXPECT_EQ (list.getBounds(), row.closedBounds);
        EXPECT_EQ (list.getParentComponent(), panel.get());
        EXPECT_EQ (list.getCellSize(), row.cell);
        EXPECT_GT (list.getItemCount(), 0);
        // The count is compared with the pack's own index rather than a fixed number, so adding
        // pictures to the product pack does not break the test.
        EXPECT_EQ (list.getItemCount(), getResourceItemCount (row.group));
        EXPECT_EQ ((int) list.getItemButtons().size(), list.getItemCount());
        ASSERT_NE (list.getSlideContainer(), nullptr);
        EXPECT_EQ (list.getSlideContainer()->getParentComponent(), nullptr) << "a closed list keeps its panel detached";
        auto* title = dynamic_cast<juce::Label*> (findNamed (*list.getSlideContainer(), "presetEffectTitleLabel"));
        ASSERT_NE (title, nullptr);
        EXPECT_EQ (title->getText(), row.title);
        // Item 0 is current: its thumbnail is on the closed button.
        EXPECT_EQ (list.getClosedButton()->getNormalImage(), list.loadItemImage (0));
        // The button leaves a 2 pixel border on each side of the list: a 35 by 35 list holds a 31
        // by 31 button at (2, 2).
        EXPECT_EQ (list.getClosedButton()->getBounds(),
                   Rectangle<int> (2, 2, row.closedBounds.getWidth() - 4, row.closedBounds.getHeight() - 4));

        // This has to be a copy of the pointers. A reference to the list's own vector would follow
        // a rebuild, and the comparison below could not fail.
        const auto buttons = list.getItemButtons();
        auto* scroller = list.getScroller();
        const int decodes = ImageListThumbnailCache::getDecodeCount();
        // With unchanged items a second build must be a no-op: same buttons, same scroller and no
        // new decodes.
        list.rebuildAndSelect();
        EXPECT_EQ (list.getItemButtons(), buttons);
        EXPECT_EQ (list.getScroller(), scroller);
        EXPECT_EQ (ImageListThumbnailCache::getDecodeCount(), decodes);
    }
}

TEST_F (ImageListTest, theGridFollowsTheColumnCountInTheSidePanel)
{
    // Seven items leave the last row partly filled in both layouts: 3, 3, 1 with three columns and
    // 2, 2, 2, 1 with two.
    MadePack made ({ { "Grid", MadePack::numbered ("Item", 7) } });
    ScopedPack pack (made.file);

    struct Case
    {
        int columns, cell;
        std::vector<int> xs;
        int rowStep, badge, labelWidth;
    };
    // The gap is 13 in both layouts. Three columns take 13 + 67 + 13 + 67 + 13 + 67 = 240, two
    // take 13 + 107 + 13 + 107 = 240, and one more gap makes 253 of the scroller's 254 pixels. A
    // row step is the cell plus the gap: 80 or 120.
    const Case cases[] = { { 3, 67, { 13, 93, 173 }, 80, 20, 24 }, { 2, 107, { 13, 133 }, 120, 32, 36 } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.columns);
        auto& list = makeList (sourceOver ("Grid", c.columns));
        ASSERT_EQ (list.getScroller()->getWidth(), 254);
        ASSERT_EQ (list.getSlideContainer()->getWidth(), 306);
        EXPECT_EQ (list.getCellSize(), c.cell);

        const auto& buttons = list.getItemButtons();
        ASSERT_EQ (buttons.size(), 7u);
        for (int i = 0; i < 7; ++i)
        {
            // Items fill row by row. Item 4 is at column 1, row 1 with three columns, so at (93,
            // 85); with two columns it is at column 0, row 2, so at (13, 245).
            const int column = i % c.columns, row = i / c.columns;
            auto* button = buttons[(size_t) i];
            EXPECT_EQ (button->getBounds(), Rectangle<int> (c.xs[(size_t) column], 5 + row * c.rowStep, c.cell, c.cell))
                << "item " << i;
            // The component name is the index counted from zero, while the visible number below
            // counts from one.
            EXPECT_EQ (button->getName(), juce::String (i));

            auto* number = dynamic_cast<juce::Label*> (findNamed (*button, "numberLabel"));
            ASSERT_NE (number, nullptr);
            EXPECT_EQ (number->getText(), juce::String (i + 1));
            EXPECT_EQ (number->getBounds().getCentre(), button->getLocalBounds().getCentre());
            EXPECT_EQ (number->getWidth(), c.labelWidth);
            EXPECT_EQ (number->getHeight(), c.badge);
            // Child 0 is the rearmost child in JUCE, so the badge must be added before the number
            // that is painted over it.
            auto* badge = dynamic_cast<juce::ImageComponent*> (button->getChildComponent (0));
            ASSERT_NE (badge, nullptr);
            EXPECT_EQ (badge->getBounds().getWidth(), c.badge);
            EXPECT_EQ (badge->getBounds().getHeight(), c.badge);
        }

        // The content ends one gap below the last row.
        const int lastRowY = 5 + (6 / c.columns) * c.rowStep;
        // Item 6 is the last one. With three columns its row starts at 5 + 2 * 80 = 165 and the
        // content is 165 + 67 + 13 = 245 high; with two it starts at 365 and the height is 485.
        EXPECT_EQ (list.getScroller()->getViewedComponent()->getHeight(), lastRowY + c.cell + (c.rowStep - c.cell));

        auto* frame = list.getSelectionFrame();
        ASSERT_NE (frame, nullptr);
        // The frame reaches 3 pixels beyond the cell on each side, so it is 6 larger both ways.
        // Around the first 67 pixel cell at (13, 5) it is (10, 2, 73, 73).
        EXPECT_EQ (frame->getBounds(), Rectangle<int> (c.xs[0] - 3, 2, c.cell + 6, c.cell + 6));
        list.setSelectedIndex (4);
        EXPECT_EQ (frame->getPosition(), buttons[4]->getPosition() - juce::Point<int> (3, 3));
    }
    // Neither building a list nor selecting from the owner's side counts as a pick.
    EXPECT_TRUE (recorder.picks.empty());
}

TEST_F (ImageListTest, theClosedButtonShowsThePlaceholderUntilAPickShowsTheThumbnail)
{
    MadePack made ({ { "Grid", MadePack::numbered ("Item", 6) }, { "Empty", {} } });
    ScopedPack pack (made.file);

    auto& empty = makeList (sourceOver ("Empty", 3));
    auto& full = makeList (sourceOver ("Grid", 3));

    EXPECT_EQ (empty.getClosedButton()->getName(), "ImageButtonClosed");
    EXPECT_EQ (empty.getClosedButton()->getNormalImage(), SxUiImages::get ("imagelist.placeholder"));
    EXPECT_TRUE (empty.getItemButtons().empty());
    // Without rows only the top margin of 5 is left, the same 5 at which the first row starts in a
    // filled grid.
    EXPECT_EQ (empty.getScroller()->getViewedComponent()->getHeight(), 5);

    // The placeholder is opaque in the middle, so the state opacities show in the painted alpha.
    auto& button = *empty.getClosedButton();
    // The expected alphas are opacities of 0.8, 0.9 and 1 on a scale of 255: 0.8 * 255 = 204 and
    // 0.9 * 255 = 229.5, rounded to 230. The tolerance absorbs the renderer's rounding.
    EXPECT_NEAR (centreAlpha (button, juce::Button::buttonNormal), 204, 2);
    EXPECT_NEAR (centreAlpha (button, juce::Button::buttonOver), 230, 2);
    EXPECT_NEAR (centreAlpha (button, juce::Button::buttonDown), 255, 1);

    openAndSettle (full);
    full.buttonClicked (full.getItemButtons()[3]);
    EXPECT_EQ (full.getClosedButton()->getNormalImage(), full.loadItemImage (3));
    // Guards the check above: if both items gave the same image, a button still showing item 0
    // would pass.
    EXPECT_NE (full.loadItemImage (3), full.loadItemImage (0));
}

//==============================================================================
TEST_F (ImageListTest, openingSlidesInOverTheColumnAndDocks)
{
    ScopedPack pack (ScopedPack::productPack());

    // Stands for a host with no settings column, where the panel has no column height to follow
    // and 256 is expected instead.
    struct ColumnlessHost : public RecordingHost
    {
        juce::Component* getEffectControlComponent() override { return nullptr; }
    };

    for (const bool withColumn : { true, false })
    {
        SCOPED_TRACE (withColumn ? "with the settings column" : "without one");
        lists.clear();
        std::unique_ptr<RecordingHost> columnless;
        if (! withColumn)
        {
            // SetUp gave the settings file only to the fixture's host, so this one needs it too
            // before a list is made.
            columnless = std::make_unique<ColumnlessHost>();
            columnless->appSettingsFile = disk.settings.get();
        }
        auto& activeHost = withColumn ? *host : *columnless;
        auto& list = makeList (source ("backgroundPaperImageList"));
        auto& mainComponent = *activeHost.getMainComponent();
        const int W = mainComponent.getWidth();
        const int h = withColumn ? activeHost.getEffectControlComponent()->getHeight() : 256;
        // Cleared after the set-up, so the exact comparison below sees only what opening the list
        // adds.
        activeHost.calls.clear();

        list.clickMainButton();
        auto* container = list.getSlideContainer();
        ASSERT_NE (container, nullptr);
        EXPECT_EQ (container->getParentComponent(), &mainComponent);
        // The slide starts one pixel beyond the right edge of the main component, so the panel is
        // attached but not yet visible.
        EXPECT_EQ (container->getBounds(), Rectangle<int> (W + 1, 33, 306, h));
        EXPECT_TRUE (list.getAnimator().isAnimating (container));
        EXPECT_EQ (list.getClosedButton()->getName(), "ImageButtonOpened");
        EXPECT_TRUE (list.isOpen());
        EXPECT_EQ (activeHost.calls, juce::StringArray ({ "beginModalPanel(slideComponent, 0)" }));
        EXPECT_TRUE (list.getAutoCloseCheckbox()->isChecked());
        EXPECT_TRUE (list.isTimerRunning (GenericImageList::openingSlideEndedTimer));

        // A second click while it moves starts nothing.
        list.clickMainButton();
        // The same click is also sent through the button listener, because both entry points have
        // to ignore it during the slide.
        list.buttonClicked (list.getClosedButton());
        EXPECT_EQ (activeHost.countCalls ("beginModalPanel"), 1);

        ASSERT_TRUE (settleSlide (list));
        // At rest the panel shows 256 of its 306 pixels; the other 50 lie beyond the right edge.
        EXPECT_EQ (container->getBounds(), Rectangle<int> (W - 256, 33, 306, h));
        // The timer step is called by hand to end the opening without waiting for the timer. The
        // checks on docking below come after it.
        list.timerCallback (GenericImageList::openingSlideEndedTimer);

        // Docked: a wider window keeps it at the right edge.
        mainComponent.setSize (W + 200, mainComponent.getHeight());
        EXPECT_EQ (container->getBounds(), Rectangle<int> (W + 200 - 256, 33, 306, h));
        mainComponent.setSize (W, mainComponent.getHeight());
        if (withColumn)
        {
            auto* column = activeHost.getEffectControlComponent();
            column->setSize (256, 650);
            EXPECT_EQ (container->getHeight(), 650);
            column->setSize (256, h);
        }
        // The list is still open here, so its destructor has to end the modal state, and do so
        // exactly once.
        lists.clear();
        EXPECT_EQ (activeHost.countCalls ("endModalPanel(slideComponent)"), 1);
    }
}

TEST_F (ImageListTest, aPickIsReportedOnceAndNeverFromTheClick)
{
    ScopedPack pack (ScopedPack::productPack());

    for (const bool autoClose : { true, false })
    {
        SCOPED_TRACE (autoClose ? "auto-close" : "stays open");
        // Written before the list is made and opened, so both the checkbox and the click below
        // work from this value.
        SxSettingsKeys::shouldCloseImageList.write (*disk.settings, autoClose);
        recorder.picks.clear();
        lists.clear();
        auto& list = makeList (source ("backgroundPaperImageList"));
        openAndSettle (list);
        host->calls.clear();

        // The click handler updates the selection and frame at once but leaves the report for
        // later. An owner is therefore not called while the list is still inside its own click
        // handling.
        list.buttonClicked (list.getItemButtons()[3]);
        EXPECT_TRUE (recorder.picks.empty()) << "no report from inside the click";
        EXPECT_EQ (list.getSelectedIndex(), 3);
        EXPECT_EQ (list.getSelectionFrame()->getPosition(),
                   list.getItemButtons()[3]->getPosition() - juce::Point<int> (3, 3));

        if (autoClose)
        {
            EXPECT_FALSE (list.isOpen());
            EXPECT_TRUE (list.getAnimator().isAnimating (list.getSlideContainer()));
            // The report waits longer than the end of the modal state, 350 against 300 ms, so the
            // owner hears of the pick when the panel is gone and the controls are enabled again.
            EXPECT_EQ (list.getTimerInterval (GenericImageList::reportPickTimer), 350);
            EXPECT_EQ (list.getTimerInterval (GenericImageList::endModalTimer), 300);
            // Runs the closing and modal end steps but not the report timer, which is called
            // separately below so that the two can be told apart.
            finishClosing (list);
            EXPECT_EQ (host->calls, juce::StringArray ({ "endModalPanel(slideComponent)" }));
            EXPECT_EQ (list.getSlideContainer()->getParentComponent(), nullptr);
            pumpFor (30);
            EXPECT_TRUE (recorder.picks.empty()) << "the end of the closing slide reports nothing";
            list.timerCallback (GenericImageList::reportPickTimer);
        }
        pumpFor (30);
        EXPECT_EQ (recorder.picks, std::vector<int> ({ 3 }));
        EXPECT_EQ (recorder.lists.back(), &list);
        EXPECT_EQ (list.isOpen(), ! autoClose);
        // The panel is attached to the main component only while the list is open; after closing
        // it is detached but kept for the next opening.
        EXPECT_EQ (list.getSlideContainer()->getParentComponent() != nullptr, ! autoClose);

        // The same item again is reported again.
        if (autoClose)
            openAndSettle (list);
        // The index is already 3, so this fails if a report is made to depend on a changed
        // selection.
        list.buttonClicked (list.getItemButtons()[3]);
        if (autoClose)
        {
            finishClosing (list);
            list.timerCallback (GenericImageList::reportPickTimer);
        }
        pumpFor (30);
        EXPECT_EQ (recorder.picks, std::vector<int> ({ 3, 3 }));
    }
}

TEST_F (ImageListTest, closingWithoutAPickKeepsTheIndexAndReportsNothing)
{
    ScopedPack pack (ScopedPack::productPack());

    struct Way
    {
        const char* name;
        std::function<void (GenericImageList&)> close;
    };
    const Way ways[] = {
        { "Close", [] (GenericImageList& l) { l.buttonClicked (l.getCancelButton()); } },
        { "Escape", [] (GenericImageList& l)
          { EXPECT_TRUE (l.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), l.getSlideContainer())); } },
        { "ImageButtonOpened", [] (GenericImageList& l) { l.clickMainButton(); } },
        { "release outside", [] (GenericImageList& l) { l.getSlideContainer()->modalClickOutside(); } },
    };

    for (auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        lists.clear();
        auto& list = makeList (source ("backgroundPaperImageList"));
        // A selection other than the initial 0 makes a reset to the first item show up.
        list.setSelectedIndex (2);
        openAndSettle (list);
        host->calls.clear();

        // Shift+Escape is not Escape.
        EXPECT_FALSE (list.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0),
                                       list.getSlideContainer()));
        EXPECT_TRUE (list.isOpen());

        way.close (list);
        EXPECT_FALSE (list.isOpen());
        EXPECT_EQ (list.getClosedButton()->getName(), "ImageButtonClosed");
        const int W = main().getWidth();
        // The closing slide ends where the opening one began, one pixel beyond the right edge.
        EXPECT_EQ (list.getAnimator().getComponentDestination (list.getSlideContainer()),
                   Rectangle<int> (W + 1, 33, 306, host->getEffectControlComponent()->getHeight()));
        finishClosing (list);
        EXPECT_EQ (host->calls, juce::StringArray ({ "endModalPanel(slideComponent)" }));
        EXPECT_TRUE (host->areControlsEnabled());
        // Gives a report posted to the message loop time to arrive before its absence is checked.
        pumpFor (50);
        EXPECT_EQ (list.getSelectedIndex(), 2);
        EXPECT_TRUE (recorder.picks.empty());
    }
}

//==============================================================================
TEST_F (ImageListTest, theOwnersSelectionSetsTheNextOpeningsScroll)
{
    MadePack made ({ { "Many", MadePack::numbered ("Item", 36) } });
    ScopedPack pack (made.file);
    auto& list = makeList (sourceOver ("Many", 3));

    // These items are the first in rows 0 to 3, whose tops are at 5, 85, 165 and 245. Row 0 stays
    // at 0 and row 1 scrolls to its own top, 85. From row 2 on the offset is the top less 100, as
    // in 165 - 100 = 65, so it is smaller than that of row 1.
    const std::pair<int, int> table[] = { { 0, 0 }, { 3, 85 }, { 6, 65 }, { 9, 145 } };
    for (auto [index, scroll] : table)
    {
        SCOPED_TRACE (index);
        list.setSelectedIndex (index);
        // The position is already worked out while the list is closed; the opening below only
        // applies it.
        EXPECT_EQ (list.getSavedViewPosition(), juce::Point<int> (0, scroll));
        EXPECT_EQ (list.getClosedButton()->getNormalImage(), list.loadItemImage (index));
        openAndSettle (list);
        EXPECT_EQ (list.getScroller()->getViewPosition(), juce::Point<int> (0, scroll));
        list.closeList();
        finishClosing (list);
    }

    // A pick further down: the next opening shows the grid as it was at the pick.
    SxSettingsKeys::shouldCloseImageList.write (*disk.settings, true);
    openAndSettle (list);
    // Item 20 is in row 6 with its top at 485. The table's pattern would give 385 for it, so
    // finding 300 at the next opening shows that the user's own scroll position was kept.
    list.getScroller()->setViewPosition (0, 300);
    list.buttonClicked (list.getItemButtons()[20]);
    finishClosing (list);
    list.timerCallback (GenericImageList::reportPickTimer);
    pumpFor (30);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 20 }));
    openAndSettle (list);
    EXPECT_EQ (list.getScroller()->getViewPosition(), juce::Point<int> (0, 300));
    list.closeList();
    finishClosing (list);

    // An index outside the items keeps the closed button's picture and the frame.
    const auto picture = list.getClosedButton()->getNormalImage();
    const auto framePosition = list.getSelectionFrame()->getPosition();
    // The index is stored as given, without clamping to the 36 items, so getSelectedIndex can
    // return a value that has no button. Check the range before using it as one.
    list.setSelectedIndex (99);
    EXPECT_EQ (list.getSelectedIndex(), 99);
    EXPECT_EQ (list.getClosedButton()->getNormalImage(), picture);
    EXPECT_EQ (list.getSelectionFrame()->getPosition(), framePosition);
    pumpFor (30);
    EXPECT_EQ (recorder.picks.size(), 1u) << "the owner's selection is not reported";
}

TEST_F (ImageListTest, aNameSelectsTheLastItemOfThatNameIgnoringCase)
{
    {
        ScopedPack pack (ScopedPack::productPack());
        auto& papers = makeList (source ("backgroundPaperImageList"));
        // Extension and case do not count, and the extension may be missing. A name that matches
        // nothing selects item 0 instead of keeping the old selection.
        const std::pair<const char*, int> table[] = {
            { "Kraft.png", 2 }, { "papertexture_01.JPG", 0 }, { "LINEN", 4 }, { "Nothing Like It.jpg", 0 }
        };
        for (auto [name, index] : table)
        {
            SCOPED_TRACE (name);
            // Starting from 3, which no row of the table expects, shows that each name really
            // moves the selection, the fallback to 0 included.
            papers.setSelectedIndex (3);
            papers.setSelectedItemName (name);
            EXPECT_EQ (papers.getSelectedIndex(), index);
            EXPECT_EQ (papers.getSelectionFrame()->getPosition(),
                       papers.getItemButtons()[(size_t) index]->getPosition() - juce::Point<int> (3, 3));
        }
        // The lists go while their pack is still in use, before the scope ends and the next pack
        // takes its place.
        lists.clear();
    }

    MadePack made ({ { "Twice", { "Alpha", "beta", "ALPHA", "Gamma" } } });
    ScopedPack pack (made.file);
    auto& list = makeList (sourceOver ("Twice", 3));
    // The name matches items 0 and 2, and the later one wins.
    list.setSelectedItemName ("alpha.jpg");
    EXPECT_EQ (list.getSelectedIndex(), 2);
    pumpFor (30);
    EXPECT_TRUE (recorder.picks.empty());
}

//==============================================================================
TEST_F (ImageListTest, theAutoCloseCheckboxWritesTheSharedSettingToDisk)
{
    ScopedPack pack (ScopedPack::productPack());
    auto& first = makeList (source ("backgroundPaperImageList"));
    openAndSettle (first);
    auto* checkbox = first.getAutoCloseCheckbox();
    ASSERT_NE (checkbox, nullptr);
    EXPECT_EQ (checkbox->getName(), "shouldCloseImageListCheckbox");
    EXPECT_EQ (checkbox->getCaptionLabel()->getText(), "Check to Auto-Close");
    ASSERT_TRUE (checkbox->isChecked());

    checkbox->buttonClicked (checkbox->getImageButton());
    EXPECT_FALSE (checkbox->isChecked());
    // The settings object is set up with a negative save delay, so it does not save on a timer.
    // The file can only exist here because the click saved it, and reread() then parses it afresh
    // from disk.
    ASSERT_TRUE (disk.file.existsAsFile());
    EXPECT_FALSE (SxSettingsKeys::shouldCloseImageList.read (*disk.reread()));

    // Another list shows the same state; a pick there leaves it open.
    auto& second = makeList (source ("shapeImageList"));
    // The first list is still open, so the state has to come from the shared setting and not from
    // a checkbox of this list's own.
    openAndSettle (second);
    EXPECT_FALSE (second.getAutoCloseCheckbox()->isChecked());
    second.buttonClicked (second.getItemButtons()[1]);
    EXPECT_TRUE (second.isOpen());

    second.getAutoCloseCheckbox()->buttonClicked (second.getAutoCloseCheckbox()->getImageButton());
    EXPECT_TRUE (SxSettingsKeys::shouldCloseImageList.read (*disk.reread()));
}

TEST_F (ImageListTest, thumbnailsAreDecodedOncePerGroupAndNameAndReloadDropsOnlyItsOwn)
{
    MadePack made ({ { "Papers", MadePack::numbered ("Paper", 5) }, { "Shapes", MadePack::numbered ("Shape", 4) } });
    ScopedPack pack (made.file);

    const int start = ImageListThumbnailCache::getDecodeCount();
    auto& papers = makeList (sourceOver ("Papers", 3));
    EXPECT_EQ (ImageListThumbnailCache::getDecodeCount() - start, 5) << "grid and closed button share the decodes";
    // Another column count changes the cell size but not the cache entry, so this list adds no
    // decodes. The four shapes then bring the total from 5 to 9.
    auto& samePapers = makeList (sourceOver ("Papers", 2));
    auto& shapes = makeList (sourceOver ("Shapes", 3));
    EXPECT_EQ (ImageListThumbnailCache::getDecodeCount() - start, 9);
    // Equality of juce::Image means the same shared pixel data, not equal colours, so this shows
    // that both lists use one decoded picture.
    EXPECT_EQ (samePapers.getItemButtons()[2]->getNormalImage(), papers.getItemButtons()[2]->getNormalImage());

    const auto oldButtons = papers.getItemButtons();
    papers.reloadItems();
    // Only the five papers are decoded again, 9 + 5 = 14, although another list shows the same
    // group.
    EXPECT_EQ (ImageListThumbnailCache::getDecodeCount() - start, 14);
    EXPECT_NE (papers.getItemButtons(), oldButtons) << "rebuilt";
    EXPECT_EQ (papers.getItemButtons().size(), 5u);
    for (auto& name : shapes.getItemNames())
        EXPECT_TRUE (ImageListThumbnailCache::contains ("Shapes", "", name)) << name;
}

//==============================================================================
TEST_F (ImageListTest, anOpenListDeletedOrEmptiedEndsItsModalStateAndReportsNothing)
{
    ScopedPack pack (ScopedPack::productPack());

    for (const bool deleteIt : { true, false })
    {
        SCOPED_TRACE (deleteIt ? "deleted" : "emptied");
        lists.clear();
        host->calls.clear();
        auto& list = makeList (source ("backgroundPaperImageList"));
        SxSettingsKeys::shouldCloseImageList.write (*disk.settings, true);
        openAndSettle (list);
        list.buttonClicked (list.getItemButtons()[1]); // a report and the modal end are pending

        // Both ways must end the modal state at once rather than leave it to the pending timer.
        // After lists.clear() the reference to the list dangles, so the checks below use only the
        // host and the recorder.
        if (deleteIt)
            lists.clear();
        else
            list.refresh();

        EXPECT_EQ (host->countCalls ("endModalPanel(slideComponent)"), 1);
        EXPECT_TRUE (host->areControlsEnabled());
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        // Waits longer than both pending timers, 300 and 350 ms, so a report or second modal end
        // that outlived the list would show up.
        pumpFor (450);
        EXPECT_TRUE (recorder.picks.empty());
        EXPECT_EQ (host->countCalls ("endModalPanel"), 1);
    }
}

TEST_F (ImageListTest, anOwnerMayDeleteTheListWhileTold)
{
    ScopedPack pack (ScopedPack::productPack());
    // With auto-close off the panel is still open when the owner is told, so deleting the list
    // there also has to end the modal state.
    SxSettingsKeys::shouldCloseImageList.write (*disk.settings, false);
    auto& list = makeList (source ("backgroundPaperImageList"));
    // The list is destroyed while its own call to the owner is still running, so it must not touch
    // its members after that call returns. The recorder stores the pick before it runs this
    // function, so the pick can still be checked.
    recorder.onPick = [this] (GenericImageList*, int) { lists.clear(); };
    openAndSettle (list);
    list.buttonClicked (list.getItemButtons()[4]);
    pumpFor (50);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 4 }));
    EXPECT_TRUE (lists.empty());
    EXPECT_TRUE (host->areControlsEnabled());
}

TEST_F (ImageListTest, badGroupsAndItemsGiveEmptyPicturesAndNoReports)
{
    MadePack made ({ { "Mixed", { "Good", "Broken", "Fine" } } });
    ScopedPack pack (made.file);

    // An unknown group acts like an empty one: no items and the placeholder on the button, yet the
    // list still opens and closes.
    auto& unknown = makeList (sourceOver ("NoSuchGroup", 3));
    EXPECT_EQ (unknown.getItemCount(), 0);
    EXPECT_EQ (unknown.getClosedButton()->getNormalImage(), SxUiImages::get ("imagelist.placeholder"));
    openAndSettle (unknown);
    unknown.closeList();
    finishClosing (unknown);

    SxSettingsKeys::shouldCloseImageList.write (*disk.settings, false);
    auto& mixed = makeList (sourceOver ("Mixed", 3));
    ASSERT_EQ (mixed.getItemButtons().size(), 3u);
    // An item whose bytes do not decode keeps its place with an invalid image, so the indices of
    // the items after it do not shift.
    EXPECT_FALSE (mixed.loadItemImage (1).isValid());
    EXPECT_FALSE (mixed.getItemButtons()[1]->getNormalImage().isValid());
    openAndSettle (mixed);
    // The item without a picture can still be picked, and its index is reported like that of any
    // other.
    mixed.buttonClicked (mixed.getItemButtons()[1]);
    pumpFor (30);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 1 }));
    EXPECT_EQ (recorder.lists.back(), &mixed);
}

TEST_F (ImageListTest, theProgramsLookupNamesAListByItsComponentName)
{
    ScopedPack pack (ScopedPack::productPack());
    auto& list = makeList (source ("puzzleShapeImageList"));
    // The name lookup is a hook that has to be installed first; until then even a valid list gives
    // an empty name.
    EXPECT_EQ (getImageListName (&list), "");
    PanelServices::installImageListNameLookup();
    EXPECT_EQ (getImageListName (&list), "puzzleShapeImageList");
    EXPECT_EQ (getImageListName (nullptr), "");
    // The hook is global state, so it is removed again to keep it from reaching later tests.
    PanelServices::uninstallImageListNameLookup();
    EXPECT_EQ (getImageListName (&list), "");
}
