// The list's options that no list of the program switches on, each with a test owner: the whole-window
// panel, the framed inline grid, the bare scroller, rebuilding on every opening, and the image store
// and embedded data as item sources. Headless (the call-out and hover previews need a display:
// ImageListXvfbTest).

#include "imaging/ImageStore.h"
#include "imaging/SxPaths.h"
#include "imaging/SxSettingsKeys.h"
#include "panels/ImageListTestSupport.h"
#include "toolkit/HorizontalTileComponent.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit_support/Snapshot.h"

#include <sqlite3.h>

using namespace tessaly::test;
using juce::Rectangle;

namespace
{
// Keeps the names in click order, so a button that reported twice would show up as two entries.
struct CancelCounter : public juce::Button::Listener
{
    void buttonClicked (juce::Button* button) override { names.add (button->getName()); }
    juce::StringArray names;
};

// Fixture that owns the settings, the recording host, the owner panel and the list under test.
// Each test builds its list either through make or by hand when it needs an option make does not
// set, then drives it by calling buttonClicked and timerCallback directly.
class ImageListVariantTest : public testing::Test
{
protected:
    void SetUp() override
    {
        host = std::make_unique<RecordingHost>();
        // The host gets a raw pointer, so disk has to outlive it. Disk is declared before host and
        // TearDown resets the host first, which keeps that true.
        host->appSettingsFile = disk.settings.get();
        panel = std::make_unique<OwnerPanel> (*host);
    }

    void TearDown() override
    {
        // The list goes before the panel it may be a child of, and the panel before the host it
        // was built on. The recorder is still alive at this point, so the list's callback pointer
        // is good until the list is gone.
        list.reset();
        panel.reset();
        host.reset();
    }

    /** A list with the given constructor options, set up by the owner's closed-button steps or, for
        the inline variants, placed in the panel at the given bounds and built. */
    GenericImageList& make (bool overlays, bool framed, const juce::String& group, int columns,
                            Rectangle<int> inlineBounds = {})
    {
        // The second and third arguments are the call-out switch and its bounds text. They stay
        // off here because a call-out needs a display.
        list = std::make_unique<GenericImageList> (overlays, false, juce::String(), framed);
        // The default argument is an empty rectangle, so leaving the bounds out selects the
        // closed-button route. Bounds with a zero width or height would select it too.
        if (inlineBounds.isEmpty())
        {
            // A copy, so changing the group and the column count below does not alter the shared
            // entry that other tests look up.
            auto s = *ImageListSource::find ("backgroundPaperImageList");
            // The pointer refers to the text inside group, which lives at least until make returns
            // and so outlasts s.
            s.thumbnailGroup = group.toRawUTF8();
            s.columns = columns;
            s.setUpClosedButtonList (*list, *panel, &recorder);
        }
        else
        {
            panel->addAndMakeVisible (*list);
            list->setBounds (inlineBounds);
            list->setImageSource (group, "");
            list->title = "Inline";
            list->callback = &recorder;
            // This call comes last because it builds the grid, and the grid depends on the bounds,
            // source and title set above. Anything that shapes the items has to be set before it.
            list->setColumnCount (columns);
        }
        return *list;
    }

    SettingsOnDisk disk;
    std::unique_ptr<RecordingHost> host;
    std::unique_ptr<OwnerPanel> panel;
    PickRecorder recorder;
    std::unique_ptr<GenericImageList> list;
};
} // namespace

TEST_F (ImageListVariantTest, theWholeWindowPanelOpensAndClosesAtOnceWithoutModalState)
{
    // Installed before make, so the group's thumbnails can be found while the list is being set
    // up. It is removed when the test body ends, before TearDown resets the list.
    ScopedPack pack (ScopedPack::productPack());
    auto& l = make (true, false, "Thumbnail_ScrapbookPapers", 3);
    auto& main = *host->getMainComponent();

    EXPECT_EQ (l.getAutoCloseCheckbox(), nullptr);
    auto* container = l.getSlideContainer();
    ASSERT_NE (container, nullptr);
    // The modal variants use this container type. A plain container under the same component name
    // is what tells the two apart here.
    EXPECT_EQ (dynamic_cast<ImageListModalContainer*> (container), nullptr);
    EXPECT_EQ (container->getName(), "slideComponent");

    // Drops whatever the setup recorded, so the empty checks below speak only for opening and
    // closing. A modal opening would have left a beginModalPanel entry.
    host->calls.clear();
    l.clickMainButton();
    EXPECT_FALSE (l.getAnimator().isAnimating());
    EXPECT_EQ (container->getParentComponent(), &main);
    EXPECT_EQ (container->getBounds(), main.getLocalBounds());
    EXPECT_TRUE (host->calls.isEmpty()) << host->calls.joinIntoString ("; ");
    EXPECT_TRUE (l.isOpen());

    // "Close" sits centred at the bottom, at half its picture's size.
    auto* close = l.getCancelButton();
    ASSERT_NE (close, nullptr);
    // The button is 97 by 31 and starts 48 above the bottom edge, which leaves 17 pixels under it.
    // The horizontal centring uses integer division: a window 1000 wide gives (1000 - 97) / 2 =
    // 451.
    EXPECT_EQ (close->getBounds(), Rectangle<int> ((main.getWidth() - 97) / 2, main.getHeight() - 48, 97, 31));

    main.setSize (main.getWidth() + 100, main.getHeight());
    EXPECT_EQ (container->getBounds(), main.getLocalBounds()) << "it follows the window";

    // Goes straight to the listener method, without mouse events. Index 2 is the value expected in
    // the report further down.
    l.buttonClicked (l.getItemButtons()[2]);
    EXPECT_EQ (container->getParentComponent(), nullptr) << "closed at once";
    EXPECT_FALSE (l.isOpen());
    // A pick that closes the list is reported from this timer. Firing it by hand saves waiting for
    // the interval, and the pump after it lets the queued report arrive. Comparing the whole
    // vector also rules out a second report.
    l.timerCallback (GenericImageList::reportPickTimer);
    pumpFor (30);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 2 }));
    EXPECT_TRUE (host->calls.isEmpty()) << host->calls.joinIntoString ("; ");
}

TEST_F (ImageListVariantTest, theFramedInlineGridSitsInTheListAndSendsCloseToTheCancelListener)
{
    ScopedPack pack (ScopedPack::productPack());
    CancelCounter cancel;
    auto& l = make (false, true, "Thumbnail_ScrapbookPapers", 3, { 0, 0, 300, 500 });
    // Set after the grid was built, so the test also requires the list to look the listener up at
    // the click and not while building.
    l.cancelListener = &cancel;

    EXPECT_EQ (l.getClosedButton(), nullptr);
    EXPECT_EQ (l.getSlideContainer(), nullptr);
    // Worked out for a list of 300 by 500. The insets keep 3 pixels free on each side, 300 - 6 =
    // 294. The centre runs from 27 for 375 pixels to 402, where the bottom strip starts; that
    // strip ends at 429 and leaves 71 below. The scroller runs from 30 to 427.
    const std::pair<const char*, Rectangle<int>> parts[] = {
        { "topInsetImgComp", { 3, 30, 294, 27 } },
        { "centerInsetImgComp", { 3, 27, 294, 500 - 27 - 71 - 27 } },
        { "bottomInsetImgComp", { 3, 500 - 27 - 71, 294, 27 } },
        { "ImageListScroller", { 0, 30, 298, 500 - 73 - 30 } },
        { "presetEffectTitleLabel", { 0, 3, 300, 23 } },
    };
    for (auto& [name, bounds] : parts)
    {
        auto* part = findNamed (l, name);
        ASSERT_NE (part, nullptr) << name;
        EXPECT_EQ (part->getParentComponent(), &l) << name;
        EXPECT_EQ (part->getBounds(), bounds) << name;
    }

    // The strips are counted by type, not looked up by name. They are direct children of the list.
    int strips = 0;
    for (auto* child : l.getChildren())
        if (auto* strip = dynamic_cast<HorizontalTileComponent*> (child))
        {
            // Wider than the 300-pixel list. JUCE clips children to their parent when painting, so
            // the extra 50 pixels do not show.
            EXPECT_EQ (strip->getWidth(), 350);
            EXPECT_TRUE (strip->leftImage.isValid() && strip->middleImage.isValid() && strip->rightImage.isValid());
            ++strips;
        }
    EXPECT_EQ (strips, 3);
    ASSERT_NE (l.getAutoCloseCheckbox(), nullptr);
    EXPECT_EQ (l.getAutoCloseCheckbox()->getParentComponent(), &l);

    writeSnapshot (l, "image-list-framed-inline.png", "panels");

    // The list passes the click on under the button's own name. There is no panel to close in this
    // variant, so the scroller has to be there afterwards.
    l.buttonClicked (l.getCancelButton());
    EXPECT_EQ (cancel.names, juce::StringArray ({ "ImageListCancel" }));
    EXPECT_TRUE (l.getScroller() != nullptr) << "the list itself does nothing";

    // The report is posted, not sent from inside the click: the recorder is still empty on the
    // next line and holds the pick only after the message loop has run.
    l.buttonClicked (l.getItemButtons()[4]);
    EXPECT_TRUE (recorder.picks.empty());
    pumpFor (30);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 4 }));

    // Built again, it does not pile up a second frame.
    const int children = l.getNumChildComponents();
    l.setColumnCount (2);
    EXPECT_EQ (l.getNumChildComponents(), children);
    // The scroller is 298 wide; 16 come off, the rest is split over the columns, and each cell
    // gives up 12 more. Two columns give 282 / 2 - 12 = 129, where three gave 94 - 12 = 82, so the
    // value also shows that the new column count was used.
    EXPECT_EQ (l.getCellSize(), (298 - 16) / 2 - 12);
}

// With neither overlay nor frame the list consists of the scroller alone: no cancel button is
// made, and a pick goes out through the same posted report as in the framed grid.
TEST_F (ImageListVariantTest, theBareScrollerFillsTheListAndReportsPicks)
{
    ScopedPack pack (ScopedPack::productPack());
    auto& l = make (false, false, "Thumbnail_Puzzle_Shapes", 2, { 0, 0, 254, 400 });

    ASSERT_NE (l.getScroller(), nullptr);
    EXPECT_EQ (l.getScroller()->getParentComponent(), &l);
    EXPECT_EQ (l.getScroller()->getBounds(), l.getLocalBounds());
    EXPECT_EQ (l.getCancelButton(), nullptr);
    // The same sum as for the framed grid, with the full list width: (254 - 16) / 2 - 12 = 107.
    EXPECT_EQ (l.getCellSize(), 107);

    l.buttonClicked (l.getItemButtons()[5]);
    pumpFor (30);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 5 }));
    EXPECT_EQ (l.getSelectedIndex(), 5);
}

TEST_F (ImageListVariantTest, aSingleRowListLaysItsItemsOutSideways)
{
    ScopedPack pack (ScopedPack::productPack());
    // Made by hand because rowCount has to be set before the build, and make offers no way to do
    // that.
    list = std::make_unique<GenericImageList> (false, false, juce::String(), false);
    auto& l = *list;
    panel->addAndMakeVisible (l);
    l.setBounds (0, 0, 400, 120);
    l.setImageSource ("Thumbnail_Puzzle_Shapes", "");
    // One fixed row switches the layout to sideways. It must precede setColumnCount, which builds
    // the grid.
    l.rowCount = 1;
    l.callback = &recorder;
    l.setColumnCount (1);

    // Cell = scroller height - 12, gap 15, one row of six.
    EXPECT_EQ (l.getCellSize(), 108);
    ASSERT_EQ (l.getItemButtons().size(), 6u);
    // The step is cell plus gap, 108 + 15 = 123, so the items start at 15, 138, 261 and so on, the
    // sixth at 630.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (l.getItemButtons()[(size_t) i]->getBounds(), Rectangle<int> (15 + i * 123, 5, 108, 108)) << i;
    // The last item ends at 630 + 108 = 738, and one more gap makes 753. That is wider than the
    // 400-pixel list, hence the horizontal bar.
    EXPECT_EQ (l.getScroller()->getViewedComponent()->getWidth(), 15 + 6 * 123);
    EXPECT_EQ (l.getScroller()->getHeight(), 123 + 30);
    EXPECT_TRUE (l.getScroller()->isHorizontalScrollBarShown());
    EXPECT_FALSE (l.getScroller()->isVerticalScrollBarShown());
    EXPECT_EQ (l.getScroller()->getScrollBarThickness(), 5);
}

TEST_F (ImageListVariantTest, aListThatRebuildsOnOpenBuildsAtEachOpeningAndDiscardsAfterClosing)
{
    ScopedPack pack (ScopedPack::productPack());
    list = std::make_unique<GenericImageList> (false, false, juce::String(), false);
    // Set before the closed-button setup, because without it that setup would already build the
    // slide container and the items.
    list->rebuildsOnOpen = true;
    ImageListSource::find ("shapeImageList")->setUpClosedButtonList (*list, *panel, &recorder);
    auto& l = *list;

    EXPECT_EQ (l.getSlideContainer(), nullptr);
    EXPECT_TRUE (l.getItemButtons().empty());
    // juce::Image compares whether two images share the same pixel data, not whether the pixels
    // look alike. The check therefore needs the button and loadItemImage to hand out the same
    // loaded image.
    EXPECT_EQ (l.getClosedButton()->getNormalImage(), l.loadItemImage (0));

    // With auto-close on, a pick also closes the panel, and closing is what discards the items.
    SxSettingsKeys::shouldCloseImageList.write (*disk.settings, true);
    // Two rounds, because the second one shows that a list which has discarded its items can build
    // them again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        openAndSettle (l);
        ASSERT_EQ ((int) l.getItemButtons().size(), l.getItemCount());
        // Picks item 1 in the first round and item 2 in the second, so the final vector shows both
        // the order and that neither report was lost or repeated.
        l.buttonClicked (l.getItemButtons()[(size_t) round + 1]);
        finishClosing (l);
        EXPECT_EQ (l.getSlideContainer(), nullptr);
        EXPECT_TRUE (l.getItemButtons().empty());
        // Fired only after the item buttons are gone. The picked index must therefore be kept by
        // the list itself and not read from a button at report time.
        l.timerCallback (GenericImageList::reportPickTimer);
        pumpFor (30);
    }
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 1, 2 })) << "the pick that closed it is still reported";
    EXPECT_EQ (host->countCalls ("endModalPanel(slideComponent)"), 2);
}

TEST_F (ImageListVariantTest, itemsComeFromATableOfTheImageStore)
{
    ASSERT_TRUE (SxPaths::createProductDataFolder());
    const juce::String database = "imagelist-test.db";
    // A file left by an interrupted run would already hold the Frames table, and CREATE TABLE
    // would fail on it.
    imageStoreGetPath (database).deleteFile();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ (sqlite3_open (imageStoreGetPath (database).getFullPathName().toRawUTF8(), &db), SQLITE_OK);
        ASSERT_EQ (
            sqlite3_exec (db, "CREATE TABLE Frames(key TEXT PRIMARY KEY, value BLOB)", nullptr, nullptr, nullptr),
            SQLITE_OK);
        int index = 0;
        // The names are deliberately not in alphabetical order: the list is expected to show them
        // as they were inserted. The dot in the last one serves the name lookup below.
        for (auto* key : { "Oak", "Birch", "Elm.Tree" })
        {
            auto value = thumbnailPng (index++);
            // The store keeps its values XORed with this key. XOR undoes itself, so applying it
            // once here gives the bytes that the store turns back into a PNG when it reads them.
            for (size_t i = 0; i < value.getSize(); ++i)
                value[i] = (char) ((juce::uint8) value[i] ^ imageStoreScrambleKey);
            sqlite3_stmt* insert = nullptr;
            ASSERT_EQ (sqlite3_prepare_v2 (db, "INSERT INTO Frames VALUES (?, ?)", -1, &insert, nullptr), SQLITE_OK);
            sqlite3_bind_text (insert, 1, key, -1, SQLITE_STATIC);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the blob. The key is a string
            // literal that outlives the statement, so SQLITE_STATIC is enough there.
            sqlite3_bind_blob (insert, 2, value.getData(), (int) value.getSize(), SQLITE_TRANSIENT);
            EXPECT_EQ (sqlite3_step (insert), SQLITE_DONE);
            sqlite3_finalize (insert);
        }
        // Closed before the list reads the file, so the list goes through its own connection to a
        // finished database.
        sqlite3_close (db);
    }

    list = std::make_unique<GenericImageList> (false, false, juce::String(), false);
    auto& l = *list;
    panel->addAndMakeVisible (l);
    // Only the size of the closed button; the grid opens in a separate panel and does not have to
    // fit in here.
    l.setBounds (10, 10, 30, 30);
    l.setImageSource (database, "Frames");
    l.hasClosedButton = true;
    l.callback = &recorder;
    l.setColumnCount (3);

    EXPECT_EQ (l.getItemNames(), juce::StringArray ({ "Oak", "Birch", "Elm.Tree" }));
    ASSERT_EQ (l.getItemButtons().size(), 3u);
    // The test thumbnails take their hue from their index in steps of one twelfth, so a hue of
    // 1/12 proves that index 1 is Birch's picture and that the value was unscrambled correctly.
    EXPECT_EQ (l.loadItemImage (1).getPixelAt (5, 5), juce::Colour::fromHSV (1.0f / 12.0f, 0.7f, 0.9f, 1.0f));

    // Store names are taken whole: no extension is cut.
    l.setSelectedItemName ("elm.tree");
    EXPECT_EQ (l.getSelectedIndex(), 2);
    l.setSelectedItemName ("Elm");
    EXPECT_EQ (l.getSelectedIndex(), -1);
    // With nothing selected the frame is parked far outside the visible area instead of being
    // removed.
    EXPECT_EQ (l.getSelectionFrame()->getPosition(), juce::Point<int> (-200, -200));

    // A missing table gives an empty list.
    GenericImageList missing (false, false, {}, false);
    missing.setImageSource (database, "NoSuchTable");
    EXPECT_EQ (missing.getItemCount(), 0);
    // Index 0 is already past the end of an empty list and gives an invalid image, not an error.
    EXPECT_FALSE (missing.loadItemImage (0).isValid());
    imageStoreGetPath (database).deleteFile();
}

TEST_F (ImageListVariantTest, itemsComeFromEmbeddedData)
{
    // Two clearly different hues, 0 and 5/12, so that swapped items could not go unnoticed.
    const juce::MemoryBlock first = thumbnailPng (0), second = thumbnailPng (5);
    list = std::make_unique<GenericImageList> (false, false, juce::String(), false);
    auto& l = *list;
    panel->addAndMakeVisible (l);
    l.setBounds (10, 10, 30, 30);
    // Pointers and sizes are parallel arrays: entry i of one belongs to entry i of the other.
    l.setEmbeddedItems ({ first.getData(), second.getData() }, { (int) first.getSize(), (int) second.getSize() });
    l.hasClosedButton = true;
    l.callback = &recorder;
    // Set before the build, so the closed button is made while there is no current item.
    l.setSelectedIndex (-1);
    l.setColumnCount (2);

    ASSERT_EQ (l.getItemButtons().size(), 2u);
    // Without a current item the closed button starts on item 0's picture instead of the placeholder.
    EXPECT_EQ (l.getClosedButton()->getNormalImage().getPixelAt (3, 3), juce::Colour::fromHSV (0.0f, 0.7f, 0.9f, 1.0f));
    EXPECT_EQ (l.loadItemImage (1).getPixelAt (3, 3), juce::Colour::fromHSV (5.0f / 12.0f, 0.7f, 0.9f, 1.0f));
    // One past the last item, which must give an invalid image.
    EXPECT_FALSE (l.loadItemImage (2).isValid());

    // With auto-close off the panel stays open after the pick. The report then arrives with the
    // next messages and no timer has to be fired.
    SxSettingsKeys::shouldCloseImageList.write (*disk.settings, false);
    openAndSettle (l);
    l.buttonClicked (l.getItemButtons()[1]);
    pumpFor (30);
    EXPECT_EQ (recorder.picks, std::vector<int> ({ 1 }));
    EXPECT_EQ (l.getClosedButton()->getNormalImage(), l.loadItemImage (1));
}
