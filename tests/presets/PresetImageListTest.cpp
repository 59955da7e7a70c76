// The preset thumbnail list over real preset files with the product's controller (no window): order,
// favourites, strip and grid geometry, thumbnail sources, delete mode, hearts, badges, previews and the
// groups variant. Pointer input is given as the framework's events, timers are called directly.

#include "PresetImageListTestSupport.h"

#include "presets/PresetImageListCategory.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"
#include "toolkit/WhiteTurquoiseThickBorderComponent.h"

#include <optional>

namespace tessaly::test
{
namespace
{
    // Builds a left-button event in the target's own coordinates. The event counts as dragged when
    // the two points differ, and its distance from the press is the distance between them. Press
    // and event share one time, so no hold time can be read from it.
    juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<int> at, juce::Point<int> pressedAt)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                                 juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                                 now, pressedAt.toFloat(), now, 1, at != pressedAt);
    }

    /** The colour at the middle of a picture. */
    juce::Colour middleOf (const juce::Image& image)
    {
        return image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2);
    }

    // Allows for the rounding of JPEG colours: each channel may be off by up to 11, so 220 against
    // 209 passes and 220 against 208 does not. Alpha is not compared.
    bool near (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) < 12 && std::abs (a.getGreen() - b.getGreen()) < 12 &&
               std::abs (a.getBlue() - b.getBlue()) < 12;
    }

    juce::Image solid (juce::Colour colour)
    {
        // The last argument leaves the new pixels uncleared, so the clear() that follows is what
        // gives them defined values.
        juce::Image image (juce::Image::ARGB, 16, 16, false);
        image.clear (image.getBounds(), colour);
        return image;
    }

    /** A controller whose projects-group hook the test switches. */
    struct ProjectsController : public PresetTestController
    {
        // Read at the moment the hook is called, so a test can switch it after the list has been
        // made.
        bool projects = false;
        bool enablesProjectsGroup() override { return projects; }
    };
} // namespace

// The fixture for the list tests. makeList() from the base gives a fresh list, and the helpers
// hand it events directly, at the point (10, 10) of the component concerned.
class PresetImageListTest : public PresetListTest
{
protected:
    /** Presses the list where the thumbnail is, as the scroller's nested listener hears it. */
    void press (juce::Component& on) { list->mouseDown (mouseEvent (on, { 10, 10 }, { 10, 10 })); }
    // The distance counts from the press at (10, 10), not from the previous drag: dragBy 8
    // followed by dragBy 9 is a drag of 9 pixels in total.
    void dragBy (juce::Component& on, int dx) { list->mouseDrag (mouseEvent (on, { 10 + dx, 10 }, { 10, 10 })); }
    // The release is reported at the press point even after a drag, so the event itself does not
    // look dragged. A test that drags first relies on what the list remembered from mouseDrag().
    void release (juce::Component& on) { list->mouseUp (mouseEvent (on, { 10, 10 }, { 10, 10 })); }

    /** A long press on the button: the press, then the long-press timer as it fires. */
    void longPress (juce::Component& on)
    {
        // The press has to come first, since it starts the timer. Calling the callback by hand
        // then saves the wait of 1000 ms. The button stays pressed afterwards, so a caller that
        // needs the release sends it itself.
        press (on);
        EXPECT_TRUE (list->isTimerRunning (PresetImageList::longPressTimer));
        EXPECT_EQ (list->getTimerInterval (PresetImageList::longPressTimer), 1000);
        list->timerCallback (PresetImageList::longPressTimer);
    }

    // The files are written out of order, so an alphabetical list in a test comes from sorting and
    // not from the order of creation.
    void writeAToE()
    {
        for (const auto* name : { "C.pre", "A.pre", "E.pre", "B.pre", "D.pre" })
            writePreset (effectFolder(), name);
    }

    // The argument false asks whether the list is modal at all, even if another modal component
    // lies in front of it.
    bool isModal() const { return list->isCurrentlyModal (false); }

    /** A click on one of the list's buttons: the press (which also ends a suppression), the
        button's click and the release, as the list hears them. */
    void clickOn (juce::Button* button)
    {
        ASSERT_NE (button, nullptr);
        press (*button);
        list->buttonClicked (button);
        // The button is used again after buttonClicked(), so the list must not destroy it during
        // the click. A deletion therefore has to put off its rebuild until the click has returned.
        release (*button);
    }
};

//==============================================================================
TEST_F (PresetImageListTest, FilesSortByNameInNaturalCaseBlindOrderWithTheLayerPresetsAmongThem)
{
    struct Case
    {
        // The first two are the files put into the effect and the layer folder; the third is the
        // one order expected over both folders together.
        std::vector<const char*> effect, layer, expected;
    };
    // In the first case the digit runs compare as numbers, 9 before 10, and the capital B still
    // follows the small a. Files such as "Kiwi.jpg", "skip.txt" and the hidden preset drop out.
    const std::vector<Case> cases = {
        { { "a10.pre", "a9.pre", "B.pre" }, {}, { "a9.pre", "a10.pre", "B.pre" } },
        // The layer folder's files are appended before sorting, so they take their place by name.
        { { "Zebra.pre", "Apple.prel" }, { "Mango.pre", "Kiwi.jpg" }, { "Apple.prel", "Mango.pre", "Zebra.pre" } },
        // A digit sorts before a letter, a prefix first, runs by value with leading zeros aside.
        { { "x.pre", "1x.pre", "x2.pre", "x02b.pre", "x1.prel", "x1.pre" },
          {},
          { "1x.pre", "x1.pre", "x1.prel", "x2.pre", "x02b.pre", "x.pre" } },
        // The extension in any case; other names after the ASCII letters, by code.
        { { "X.PRE", "y.Pre", "\xc3\x89t\xc3\xa9.pre", "a.pre", "skip.txt", ".hidden.pre" },
          {},
          { "a.pre", "X.PRE", "y.Pre", "\xc3\x89t\xc3\xa9.pre" } },
    };

    for (const auto& c : cases)
    {
        juce::StringArray expected;
        for (const auto* name : c.expected)
            expected.add (juce::String::fromUTF8 (name));
        SCOPED_TRACE (expected.joinIntoString (", "));
        for (const auto& folder : { effectFolder(), layerFolder() })
        {
            // Both folders are emptied for each case, or files of the case before would turn up in
            // the list.
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory().wasOk());
        }
        for (const auto* name : c.effect)
            writePreset (effectFolder(), juce::String::fromUTF8 (name));
        for (const auto* name : c.layer)
            writePreset (layerFolder(), juce::String::fromUTF8 (name));

        makeList();
        juce::StringArray sorted;
        for (const auto& path : list->getSortedPresetFiles())
            sorted.add (juce::File (path).getFileName());
        EXPECT_EQ (sorted, expected);
        // The thumbnails must follow the same order as the sorted paths; no favourites were
        // written that could move some of them to the front.
        EXPECT_EQ (shownNames(), expected);
    }
}

TEST_F (PresetImageListTest, StoredFavouritesAreTheNamesBeforeEachSemicolonWithoutCaseDuplicates)
{
    struct Case
    {
        juce::String stored;
        juce::StringArray expected;
    };
    // The results fit a parser that trims the stored string as a whole but not the single names: "
    // Red" at the start loses its space, while " x " in the middle keeps both. Text after the last
    // semicolon, like "Blue", is dropped, empty names are skipped, and of "a" and "A" the first
    // spelling stays.
    const std::vector<Case> cases = {
        { " Red;Red Sky;Blue", { "Red", "Red Sky" } },
        { "a;A;", { "a" } },
        { "", {} },
        { "no semicolon", {} },
        { " ;; x ;B;  ", { " x ", "B" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored);
        EXPECT_EQ (PresetImageList::parseFavourites (c.stored), c.expected);
        // The list reads them from the settings when it is made.
        writeFavourites (c.stored);
        // A temporary list is enough here: its constructor already reads the settings, with no
        // size and no rebuild.
        EXPECT_EQ (PresetImageList ("", false).getFavourites(), c.expected);
    }

    juce::String many;
    for (int i = 0; i < 10000; ++i)
        many << "Name " << i << ";";
    // The text is doubled so that its second half consists of duplicates: 20000 entries must come
    // down to 10000, in the order of their first appearance.
    const auto names = PresetImageList::parseFavourites (many + many);
    ASSERT_EQ (names.size(), 10000);
    EXPECT_EQ (names[9999], "Name 9999");
}

TEST_F (PresetImageListTest, FavouritesComeFirstAndShowTheirHeartOutsideDeleteMode)
{
    writeAToE();
    writeFavourites ("B;D;");
    makeList();
    // Favourites and the other presets are each sorted by name, and the favourites are put in
    // front.
    EXPECT_EQ (shownNames(), (juce::StringArray { "B.pre", "D.pre", "A.pre", "C.pre", "E.pre" }));

    for (auto* button : list->getThumbnailButtons())
    {
        const auto name = juce::File (button->presetPath).getFileNameWithoutExtension();
        auto* heart = controlOf (list->getFavouriteButtons(), *button);
        ASSERT_NE (heart, nullptr);
        const bool favourite = name == "B" || name == "D";
        EXPECT_EQ (heart->getAlpha(), favourite ? 1.0f : 0.0f) << name;
        // A heart that is not set has its "off" picture even at alpha 0, so entering delete mode
        // has only to fade it in.
        EXPECT_EQ (heart->getNormalImage(),
                   SxUiImages::get (favourite ? "presetlist.heart.on" : "presetlist.heart.off"))
            << name;
        EXPECT_EQ (controlOf (list->getDeleteButtons(), *button)->getAlpha(), 0.0f);
    }
}

//==============================================================================
TEST_F (PresetImageListTest, TheStripPlacesThumbnailsCaptionsAndIconsAndCentresANarrowStrip)
{
    // One plain effect preset, one ".prel" and one preset from the layer folder: the smallest set
    // that covers both reasons for a badge and the case without one.
    writePreset (effectFolder(), "Alpha.pre");
    writePreset (effectFolder(), "Beta.prel");
    writePreset (layerFolder(), "Gamma.pre");
    makeList();

    EXPECT_EQ (list->getThumbnailSize(), 76.0f);
    EXPECT_EQ (list->getCaptionHeight(), 39);
    auto* scroller = list->getScroller();
    ASSERT_NE (scroller, nullptr);
    EXPECT_EQ (scroller->getName(), "ImageListScroller");
    EXPECT_EQ (scroller->getComponentID(), "scrollerComponent");
    auto* content = list->getContent();
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (content->getName(), "insideComponent");
    EXPECT_EQ (scroller->getViewedComponent(), content);
    // The width is three thumbnails of 76, a gap of 5 after each and one more 5 in front: 228 + 15
    // + 5 = 248.
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 3 * 76 + 15 + 5, 128));
    // 248 is narrower than 600 - 60: the strip is centred.
    EXPECT_EQ (sx::getBoundsExpression (*scroller), "(parent.width - 248) / 2, 0, left + 248, top + 128");
    // (600 - 248) / 2 = 176, so the same margin is left on both sides.
    EXPECT_EQ (scroller->getBounds(), juce::Rectangle<int> (176, 0, 248, 128));
    EXPECT_TRUE (scroller->isHorizontalScrollBarShown());
    EXPECT_FALSE (scroller->isVerticalScrollBarShown());
    EXPECT_EQ (scroller->getScrollBarThickness(), 10);

    const auto& buttons = list->getThumbnailButtons();
    ASSERT_EQ (buttons.size(), 3u);
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE (k);
        auto* button = buttons[(size_t) k];
        // One step is the thumbnail plus its gap, 76 + 5 = 81, which puts the three at x = 5, 86
        // and 167.
        const int x = 5 + k * 81;
        EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (x, 5, 76, 76));
        EXPECT_EQ (button->getName(), juce::String (k));
        ASSERT_NE (button->caption, nullptr);
        EXPECT_EQ (button->caption->getName(), "presetLabel");
        // The caption shares the thumbnail's centre, x + 38, and is 9 pixels wider. With a height
        // of 39 around y = 100 it starts at 81, exactly where the thumbnail ends (5 + 76).
        EXPECT_EQ (button->caption->getBounds(), juce::Rectangle<int> (85, 39).withCentre ({ x + 38, 100 }));
        EXPECT_EQ (button->caption->getFont().getHeight(), 13.0f);
        EXPECT_EQ (controlOf (list->getDeleteButtons(), *button)->getBounds(), juce::Rectangle<int> (x + 3, 7, 29, 29));
        EXPECT_EQ (controlOf (list->getFavouriteButtons(), *button)->getBounds(),
                   juce::Rectangle<int> (x + 49, 10, 23, 23));
        EXPECT_EQ (controlOf (list->getDeleteButtons(), *button)->getTooltip(), "Permanently deletes this preset");
    }
    EXPECT_EQ (buttons[0]->caption->getText(), "Alpha");

    // The badge marks the ".prel" and the Layer_Presets preset, not the plain effect preset.
    ASSERT_EQ (list->getLayerBadges().size(), 2);
    EXPECT_EQ (controlOf (list->getLayerBadges(), *buttons[0]), nullptr);
    // The second thumbnail starts at 86 and its badge 5 pixels further in, at 91.
    EXPECT_EQ (controlOf (list->getLayerBadges(), *buttons[1])->getBounds(), juce::Rectangle<int> (91, 10, 23, 23));
    EXPECT_EQ (controlOf (list->getLayerBadges(), *buttons[2])->getAlpha(), 1.0f);

    // The selection frame waits, hidden, on the first preset.
    auto* frame = list->getSelectionFrame();
    ASSERT_NE (frame, nullptr);
    EXPECT_EQ (frame->getName(), "borderImageComp");
    EXPECT_FALSE (frame->isVisible());
    EXPECT_EQ (frame->getBounds(), buttons[0]->getBounds());

    // A list as narrow as its content keeps it centred by the size rule; a wide strip fills the list.
    list->setSize (240, 128);
    // The strip is centred only if it is narrower than the list less 60 pixels. At 240 that limit
    // is 180, below 248, so the scroller fills the list; back at 600 the limit is 540 and the
    // strip is centred again.
    EXPECT_EQ (sx::getBoundsExpression (*scroller), "0, 0, parent.width, parent.height");
    list->setSize (600, 128);
    EXPECT_EQ (sx::getBoundsExpression (*scroller), "(parent.width - 248) / 2, 0, left + 248, top + 128");

    for (int i = 0; i < 6; ++i)
        writePreset (effectFolder(), "More " + juce::String (i) + ".pre");
    makeList();
    // Nine thumbnails need 9 * 81 + 5 = 734 pixels, more than 540, so the scroller takes the full
    // width and the strip scrolls.
    EXPECT_EQ (list->getContent()->getWidth(), 9 * 81 + 5);
    EXPECT_EQ (sx::getBoundsExpression (*list->getScroller()), "0, 0, parent.width, parent.height");
    EXPECT_EQ (list->getThumbnailButtons().back()->getPosition(), juce::Point<int> (5 + 8 * 81, 5));
}

TEST_F (PresetImageListTest, TheExpandedGridDerivesSizeColumnsGapAndRowFromTheTileSize)
{
    // Thirteen divides evenly by none of the column counts below (6, 10 and 4), so the last row
    // stays partly empty and the row count has to be rounded up.
    for (int i = 0; i < 13; ++i)
        writePreset (effectFolder(), "P" + juce::String (i) + ".pre");

    struct Case
    {
        // The size is the tile less 52 but at least 40: 128 gives 76, and 80 gives 40 instead of
        // 28. The gap shares what the columns leave of 590 pixels among columns + 1 spaces,
        // rounded down: (590 - 6 * 76) / 7 = 19. A row is the size plus 39 for the caption, 76 +
        // 39 = 115.
        int tile, size, columns, gap, row;
    };
    for (const auto& c : { Case { 128, 76, 6, 19, 115 }, Case { 80, 40, 10, 17, 79 }, Case { 160, 108, 4, 31, 147 } })
    {
        SCOPED_TRACE (c.tile);
        makeList (600, 400, true, c.tile);
        const auto& buttons = list->getThumbnailButtons();
        ASSERT_EQ (buttons.size(), 13u);
        EXPECT_EQ (list->getThumbnailSize(), (float) c.size);
        // The indices cover the first two places of the top row, the first place of the second row
        // and the last preset. With 6 columns, preset 12 is at column 0 of row 2: x = 19, y = 235.
        for (int k : { 0, 1, c.columns, 12 })
        {
            SCOPED_TRACE (k);
            EXPECT_EQ (buttons[(size_t) k]->getBounds(),
                       juce::Rectangle<int> ((k % c.columns) * (c.size + c.gap) + c.gap, (k / c.columns) * c.row + 5,
                                             c.size, c.size));
        }
        // Division rounded up: 13 presets in 6 columns give 18 / 6 = 3 rows, and so a content
        // height of 3 * 115 + 5 = 350.
        const int rows = (13 + c.columns - 1) / c.columns;
        // The content is 590 wide because the vertical scroll bar takes 10 of the 600 pixels.
        EXPECT_EQ (list->getContent()->getBounds(), juce::Rectangle<int> (0, 0, 590, rows * c.row + 5));
        EXPECT_TRUE (list->getScroller()->isVerticalScrollBarShown());
        EXPECT_FALSE (list->getScroller()->isHorizontalScrollBarShown());
        EXPECT_FALSE (list->getScroller()->scrollsHorizontally);
    }

    // The tiles 92 and 93 lie on either side of the smallest size: 92 - 52 = 40 still gives 79,
    // and 93 is the first that makes the row higher, 41 + 39 = 80.
    for (const auto& [tile, row] : { std::pair { 40, 79 }, { 92, 79 }, { 93, 80 }, { 128, 115 } })
        EXPECT_EQ (presetGridRowHeight (tile), row) << tile;
}

//==============================================================================
TEST_F (PresetImageListTest, AThumbnailIsThePreviewElseItsOwnFoldersJpegElseTheEmbeddedPicture)
{
    const auto red = juce::Colour (220, 30, 30), green = juce::Colour (30, 200, 40), blue = juce::Colour (30, 40, 220);
    // The picture read back from this file is the reference for the embedded cases below, which
    // are compared pixel by pixel and without a tolerance.
    const auto embedded = SettingsContainer::readThumbnail (writePreset (effectFolder(), "Plain.pre"));
    ASSERT_TRUE (embedded.isValid());

    writePreset (effectFolder(), "Legacy.pre");
    writeJpeg (effectFolder().getChildFile ("Legacy.jpg"), red);
    // A short preset yields no picture of its own, so it shows what happens when the last source
    // fails: no image without a JPEG beside it, and the JPEG if there is one.
    writeShortPreset (effectFolder(), "Short.pre");
    writeShortPreset (effectFolder(), "ShortJ.pre");
    writeJpeg (effectFolder().getChildFile ("ShortJ.jpg"), green);
    // Another folder's picture of the same name belongs to another preset.
    writePreset (effectFolder(), "Other.pre");
    writeJpeg (layerFolder().getChildFile ("Other.jpg"), red);
    // This name differs from "Other.pre" in its case alone and is not taken either, so the
    // embedded picture remains. The check needs a file system that tells upper and lower case
    // apart.
    writeJpeg (effectFolder().getChildFile ("other.jpg"), red);
    const auto rendered = writePreset (effectFolder(), "Rendered.pre");
    // "Rendered.pre" has three sources: its embedded picture, this red JPEG and the blue preview
    // set below. Blue in the result proves that the preview comes first.
    writeJpeg (effectFolder().getChildFile ("Rendered.jpg"), red);
    // A damaged stored picture, and a damaged legacy one.
    auto damaged = writePreset (effectFolder(), "Damaged.pre");
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (damaged.loadFileAsData (bytes));
        // The little-endian word at byte 4 serves as an offset into the file. The bytes before it
        // are put back from the intact preset, and the rest stays filled with 0x5a, so the start
        // of the file is still readable but the picture is not.
        const auto offset = (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 4);
        bytes.fillWith (0x5a);
        std::memcpy (bytes.getData(), writtenPreset().getData(), offset);
        ASSERT_TRUE (damaged.replaceWithData (bytes.getData(), bytes.getSize()));
    }
    writeShortPreset (effectFolder(), "DamagedJ.pre");
    // The text starts with the bytes that open a JPEG file, so a look at the signature alone would
    // accept it; the decoding has to fail and leave the thumbnail empty.
    ASSERT_TRUE (effectFolder().getChildFile ("DamagedJ.jpg").replaceWithText ("\xff\xd8\xff not really a JPEG"));

    makeList (1200);
    SxImageRgbaBytes preview (solid (blue));
    // The path is given in capitals to show that previews are found by path without regard to
    // case.
    list->setRenderedPreview (rendered.getFullPathName().toUpperCase(), &preview);

    struct Case
    {
        const char* name;
        // Without a colour, isEmbedded decides: either the reference picture is expected or no
        // valid image at all.
        std::optional<juce::Colour> colour;
        bool isEmbedded;
    };
    for (const auto& c :
         { Case { "Rendered.pre", blue, false }, Case { "Legacy.pre", red, false }, Case { "ShortJ.pre", green, false },
           Case { "Plain.pre", {}, true }, Case { "Other.pre", {}, true }, Case { "Short.pre", {}, false },
           Case { "Damaged.pre", {}, false }, Case { "DamagedJ.pre", {}, false } })
    {
        SCOPED_TRACE (c.name);
        auto* button = buttonOf (c.name);
        ASSERT_NE (button, nullptr);
        const auto image = button->getNormalImage();
        if (c.colour.has_value())
        {
            ASSERT_TRUE (image.isValid());
            EXPECT_TRUE (near (middleOf (image), *c.colour)) << middleOf (image).toString();
        }
        else if (c.isEmbedded)
        {
            EXPECT_TRUE (samePixels (image, embedded));
        }
        else
        {
            EXPECT_FALSE (image.isValid());
        }
    }
}

TEST_F (PresetImageListTest, APreviewReplacesTheOneOfItsKeyAndClearingLeavesDeleteModeAndTheSelection)
{
    const auto a = writePreset (effectFolder(), "A.pre").getFullPathName();
    writePreset (effectFolder(), "B.pre");
    openPhoto (*controller);
    makeList();

    SxImageRgbaBytes first (solid (juce::Colours::red)), second (solid (juce::Colours::lime));
    list->setRenderedPreview (a, &first);
    // Picks a spelling that is sure to differ from the first: capitals if the path is all lower
    // case already, else lower case. Both must lead to the same key, so the second preview
    // replaces the first.
    list->setRenderedPreview (a.toLowerCase() == a ? a.toUpperCase() : a.toLowerCase(), &second);
    ASSERT_EQ (list->getRenderedPreviews().size(), 1u);
    EXPECT_TRUE (near (middleOf (buttonOf ("A.pre")->getNormalImage()), juce::Colours::lime));
    // A button that shows a preview is painted without a cached component image, while an ordinary
    // thumbnail keeps one.
    EXPECT_FALSE (buttonOf ("A.pre")->getCachedComponentImage() != nullptr);
    EXPECT_TRUE (buttonOf ("B.pre")->getCachedComponentImage() != nullptr);
    // A rebuild shows the kept preview.
    list->rebuild();
    EXPECT_TRUE (near (middleOf (buttonOf ("A.pre")->getNormalImage()), juce::Colours::lime));

    list->buttonClicked (buttonOf ("B.pre"));
    ASSERT_EQ (recorder.chosen, juce::StringArray { effectFolder().getChildFile ("B.pre").getFullPathName() });
    settleFades();
    EXPECT_EQ (list->getSelectionFrame()->getAlpha(), 1.0f);
    EXPECT_EQ (list->getSelectionFrame()->getBounds(), buttonOf ("B.pre")->getBounds());

    list->toggleDeleteMode();
    ASSERT_TRUE (list->isDeleteModeActive());
    // Besides dropping the previews, this call leaves delete mode, ends the modal state and clears
    // the selection. The frame fades out, so its alpha is read after settleFades().
    list->clearRenderedPreviews();
    EXPECT_FALSE (list->isDeleteModeActive());
    EXPECT_FALSE (isModal());
    EXPECT_TRUE (list->getRenderedPreviews().empty());
    EXPECT_TRUE (list->getSelectedPresetPath().isEmpty());
    settleFades();
    EXPECT_EQ (list->getSelectionFrame()->getAlpha(), 0.0f);
}

// Runs the same check on the strip, which scrolls sideways, and on the grid, which scrolls down;
// the ternaries below pick the matching axis.
TEST_F (PresetImageListTest, RevealingTheSelectedPresetCentresItClampedToTheContent)
{
    for (int i = 0; i < 20; ++i)
        writePreset (effectFolder(), "P" + juce::String (i) + ".pre");

    for (const bool expanded : { false, true })
    {
        SCOPED_TRACE (expanded);
        makeList (600, expanded ? 240 : 128, expanded);
        auto* scroller = list->getScroller();
        for (const auto* name : { "P10.pre", "P0.pre", "P19.pre" })
        {
            auto* button = buttonOf (name);
            list->buttonClicked (button);
            // The view goes back to the start, so the position read below comes from
            // revealSelectedPreset() and not from the preset before.
            scroller->setViewPosition (0, 0);
            list->revealSelectedPreset();
            const auto view = expanded ? scroller->getViewHeight() : scroller->getViewWidth();
            const auto extent = expanded ? list->getContent()->getHeight() : list->getContent()->getWidth();
            const auto centre = expanded ? button->getBounds().getCentreY() : button->getBounds().getCentreX();
            // In the strip the content is 20 * 81 + 5 = 1625 wide, so the view can move by 1025 at
            // most. P10 has its centre at 853 and gives 553; P0 would give -257 and is held at 0;
            // P19 would give 1282 and is held at 1025.
            const auto expected = juce::jlimit (0, juce::jmax (0, extent - view), centre - view / 2);
            EXPECT_EQ (expanded ? scroller->getViewPositionY() : scroller->getViewPositionX(), expected) << name;
            EXPECT_EQ (list->getSelectionFrame()->getBounds(), button->getBounds());
            // The alpha is already full without settleFades(): revealing shows the frame at once
            // instead of fading it in.
            EXPECT_EQ (list->getSelectionFrame()->getAlpha(), 1.0f);
        }
        // The last one is clamped to the end, the first to the start.
        EXPECT_EQ (expanded ? scroller->getViewPositionY() : scroller->getViewPositionX(),
                   expanded ? list->getContent()->getHeight() - scroller->getViewHeight()
                            : list->getContent()->getWidth() - scroller->getViewWidth());
    }
}

//==============================================================================
TEST_F (PresetImageListTest, ALongPressEntersDeleteModeOnlyWithAPhotoAndItsReleaseChoosesNothing)
{
    writeAToE();
    writePreset (effectFolder(), "F.prel");
    makeList();
    auto* c = buttonOf ("C.pre");

    // Without a photo nothing happens.
    longPress (*c);
    release (*c);
    // The timer did fire, but its callback checks for an open photo first and leaves the mode
    // alone.
    EXPECT_FALSE (list->isDeleteModeActive());
    EXPECT_FALSE (isModal());

    // The photo is opened with the same list still in place, so the list has to ask for it when
    // the timer fires and not when it is made.
    openPhoto (*controller);
    longPress (*c);
    EXPECT_TRUE (list->isDeleteModeActive());
    EXPECT_TRUE (isModal());
    EXPECT_TRUE (list->isClickSuppressed());
    // The framework button's release goes through the suppression: no click, no choice.
    c->setState (juce::Button::buttonDown);
    c->mouseUp (mouseEvent (*c, { 10, 10 }, { 10, 10 }));
    // The click is also handed over directly, past the framework's button, to show that the list
    // itself refuses it while clicks are suppressed.
    list->buttonClicked (c);
    release (*c);
    EXPECT_TRUE (recorder.chosen.isEmpty());
    // The release that ends the long press must not count as the plain click that leaves the mode,
    // or the mode would end as soon as the finger lifts.
    EXPECT_TRUE (list->isDeleteModeActive());

    settleFades();
    for (auto* remove : list->getDeleteButtons())
        EXPECT_EQ (remove->getAlpha(), 1.0f);
    // Here the hearts of presets that are no favourites show too, so that they can be set.
    for (auto* heart : list->getFavouriteButtons())
        EXPECT_EQ (heart->getAlpha(), 1.0f);
    ASSERT_EQ (list->getLayerBadges().size(), 1);
    // The one badge, from "F.prel", gives way while the delete icons show and returns after the
    // exit.
    EXPECT_EQ (list->getLayerBadges()[0]->getAlpha(), 0.0f);
    bool self = false, children = false;
    list->getDeleteButtons()[0]->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);

    // A plain click anywhere leaves it.
    press (*list->getContent());
    release (*list->getContent());
    EXPECT_FALSE (list->isDeleteModeActive());
    EXPECT_FALSE (isModal());
    settleFades();
    EXPECT_EQ (list->getLayerBadges()[0]->getAlpha(), 1.0f);
    for (auto* remove : list->getDeleteButtons())
    {
        EXPECT_EQ (remove->getAlpha(), 0.0f);
        remove->getInterceptsMouseClicks (self, children);
        // An icon at alpha 0 still receives clicks unless this is switched off. It would then
        // catch presses meant for the thumbnail under it.
        EXPECT_FALSE (self);
    }
    EXPECT_TRUE (recorder.chosen.isEmpty());
}

// Goes through the ways out of delete mode, with a new list for each. A long press and its release
// set up the mode, then one exit is played and compared with the table.
TEST_F (PresetImageListTest, DeleteModeStateTable)
{
    writeAToE();
    openPhoto (*controller);

    enum class Exit
    {
        plainClick,
        thumbnailClick,
        releaseOutside,
        dragThenRelease
    };
    struct Case
    {
        const char* name;
        Exit exit;
        // The first tells whether delete mode and the modal state end, the second whether the
        // click reaches the recorder as a chosen preset.
        bool leaves, chooses;
    };
    for (const auto& c : { Case { "plain click", Exit::plainClick, true, false },
                           Case { "thumbnail click", Exit::thumbnailClick, true, true },
                           Case { "release outside", Exit::releaseOutside, true, false },
                           Case { "drag then release", Exit::dragThenRelease, false, false } })
    {
        SCOPED_TRACE (c.name);
        recorder.chosen.clear();
        makeList();
        auto* a = buttonOf ("A.pre");
        longPress (*a);
        release (*a);
        ASSERT_TRUE (list->isDeleteModeActive());
        ASSERT_TRUE (isModal());

        switch (c.exit)
        {
            case Exit::plainClick:
                press (*list->getContent());
                release (*list->getContent());
                break;
            case Exit::thumbnailClick:
                press (*a);
                list->buttonClicked (a);
                release (*a);
                break;
            case Exit::releaseOutside:
                // Called directly in place of a click beside the modal list; no press or release
                // comes to the list in this case.
                list->modalClickOutside();
                break;
            case Exit::dragThenRelease:
                press (*a);
                // Nine pixels is one over the limit of 8. The drag disarms the long press and
                // suppresses the click, so the buttonClicked() that follows chooses nothing.
                dragBy (*a, 9);
                EXPECT_TRUE (list->isClickSuppressed());
                EXPECT_FALSE (list->isPressArmed());
                list->buttonClicked (a);
                // This release is at the press point again, so it is the remembered drag that
                // keeps the mode active and not the position.
                release (*a);
                break;
        }

        EXPECT_EQ (list->isDeleteModeActive(), ! c.leaves);
        EXPECT_EQ (isModal(), ! c.leaves);
        EXPECT_EQ (recorder.chosen.size(), c.chooses ? 1 : 0);
        if (c.leaves)
        {
            // The reorder timer starts on leaving even though no favourite was changed here;
            // whether there is something to reorder is settled when it fires.
            EXPECT_TRUE (list->isTimerRunning (PresetImageList::favouritesReorderTimer));
            EXPECT_EQ (list->getTimerInterval (PresetImageList::favouritesReorderTimer), 350);
        }
    }

    // A drag of 8 pixels is still a press; over 8 the long press is off.
    makeList();
    auto* b = buttonOf ("B.pre");
    press (*b);
    dragBy (*b, 8);
    EXPECT_TRUE (list->isPressArmed());
    dragBy (*b, 9);
    // The callback runs although the press has been given up, and must then do nothing.
    list->timerCallback (PresetImageList::longPressTimer);
    EXPECT_FALSE (list->isDeleteModeActive());
}

// With deleteOnlyMode the mode offers deletion alone: delete icons appear, while the hearts stay
// as they are outside the mode and take no clicks.
TEST_F (PresetImageListTest, TheBarsDeleteButtonShowsDeleteIconsWithoutHearts)
{
    writeAToE();
    writeFavourites ("E;");
    openPhoto (*controller);
    makeList();

    // The flag is set before toggleDeleteMode() because entering the mode depends on it. Leaving
    // clears it again, so the next entry is an ordinary one unless the flag is set anew.
    list->deleteOnlyMode = true;
    list->toggleDeleteMode();
    EXPECT_TRUE (list->isDeleteModeActive());
    EXPECT_TRUE (isModal());
    settleFades();
    for (auto* heart : list->getFavouriteButtons())
    {
        // A heart and its thumbnail carry the same name, the preset's index as text, which is how
        // the two are matched here.
        const bool favourite = heart->getName() == buttonOf ("E.pre")->getName();
        EXPECT_EQ (heart->getAlpha(), favourite ? 1.0f : 0.0f);
        // Starts as true so that the false expected below can come only from the call.
        bool self = true, children = true;
        heart->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
    }
    // A hidden heart takes no click; one that reached it is refused, and the release leaves the mode.
    clickOn (controlOf (list->getFavouriteButtons(), *buttonOf ("A.pre")));
    EXPECT_EQ (list->getFavourites(), juce::StringArray { "E" });
    EXPECT_FALSE (list->isDeleteModeActive());
    EXPECT_FALSE (list->deleteOnlyMode);
    EXPECT_FALSE (isModal());
}

TEST_F (PresetImageListTest, AHeartSavesTheFavouritesAtOnceAndTheOrderChangesAfterLeaving)
{
    writeAToE();
    writeFavourites ("B;D;");
    makeList();
    // Looks the heart up on each use, because a rebuild replaces the buttons and a pointer kept
    // from before would dangle.
    auto heartOf = [this] (const char* name) { return controlOf (list->getFavouriteButtons(), *buttonOf (name)); };

    // No photo: the heart does nothing.
    list->toggleDeleteMode();
    clickOn (heartOf ("C.pre"));
    EXPECT_EQ (list->getFavourites(), (juce::StringArray { "B", "D" }));
    list->toggleDeleteMode();

    openPhoto (*controller);
    makeList();
    list->toggleDeleteMode();
    clickOn (heartOf ("C.pre"));
    clickOn (heartOf ("B.pre"));
    // A new favourite goes to the end and a removed one leaves its place: B, D becomes B, D, C and
    // then D, C. This is the stored order, not the one shown.
    EXPECT_EQ (list->getFavourites(), (juce::StringArray { "D", "C" }));
    EXPECT_EQ (heartOf ("C.pre")->getNormalImage(), SxUiImages::get ("presetlist.heart.on"));
    EXPECT_EQ (heartOf ("B.pre")->getNormalImage(), SxUiImages::get ("presetlist.heart.off"));
    // Saved at once: the file on disk holds them.
    auto* settings = dynamic_cast<SettingsFile*> (controller->getAppSettingsFile());
    ASSERT_NE (settings, nullptr);
    EXPECT_FALSE (settings->needsToBeSaved());
    // A second settings object reads the file again, so the value comes from the disk and not from
    // the controller's memory.
    juce::PropertiesFile reread (settings->getFile(), SettingsFile::makeOptions ("reread"));
    EXPECT_EQ (SxSettingsKeys::presetFavString.read (reread), "D;C;");

    // The order stays until delete mode is left and timer 200 has run.
    EXPECT_EQ (shownNames(), (juce::StringArray { "B.pre", "D.pre", "A.pre", "C.pre", "E.pre" }));
    list->toggleDeleteMode();
    EXPECT_EQ (shownNames(), (juce::StringArray { "B.pre", "D.pre", "A.pre", "C.pre", "E.pre" }));
    settleFades();
    // The old order still stands, but the hearts already follow the new favourites: B's has faded
    // out and C's stays.
    EXPECT_EQ (heartOf ("B.pre")->getAlpha(), 0.0f);
    EXPECT_EQ (heartOf ("C.pre")->getAlpha(), 1.0f);
    list->timerCallback (PresetImageList::favouritesReorderTimer);
    // C stands before D although "D;C;" is stored, since the favourites are sorted by name when
    // shown.
    EXPECT_EQ (shownNames(), (juce::StringArray { "C.pre", "D.pre", "A.pre", "B.pre", "E.pre" }));

    // The flag stays: every later exit rebuilds.
    list->toggleDeleteMode();
    list->toggleDeleteMode();
    // The property marks this content component. A rebuild makes a new one without it, so its
    // absence shows that the rebuild took place.
    list->getContent()->getProperties().set ("before", true);
    list->timerCallback (PresetImageList::favouritesReorderTimer);
    EXPECT_FALSE (list->getContent()->getProperties().contains ("before"));
}

//==============================================================================
TEST_F (PresetImageListTest, ADeletionRemovesTheFilesAndFavouriteAndRebuildsStillInDeleteMode)
{
    writeAToE();
    writeFavourites ("B;D;");
    writeJpeg (effectFolder().getChildFile ("B.jpg"), juce::Colours::red);
    // A JPEG of the same name in the other folder belongs to another preset and must survive; the
    // one beside the deleted preset goes with it.
    writeJpeg (layerFolder().getChildFile ("B.jpg"), juce::Colours::red);
    makeList();
    const auto b = effectFolder().getChildFile ("B.pre");

    // Without a photo the delete icon does nothing.
    list->toggleDeleteMode();
    clickOn (controlOf (list->getDeleteButtons(), *buttonOf ("B.pre")));
    // Messages are pumped before the check, so a deletion that was merely put off would show up as
    // well.
    pumpFor (30);
    EXPECT_TRUE (b.existsAsFile());
    list->toggleDeleteMode();

    openPhoto (*controller);
    makeList();
    list->toggleDeleteMode();
    clickOn (controlOf (list->getDeleteButtons(), *buttonOf ("B.pre")));
    EXPECT_FALSE (b.exists());
    EXPECT_FALSE (effectFolder().getChildFile ("B.jpg").exists());
    EXPECT_TRUE (layerFolder().getChildFile ("B.jpg").exists());
    EXPECT_EQ (recorder.deleted, juce::StringArray { b.getFullPathName() });
    EXPECT_EQ (list->getFavourites(), juce::StringArray { "D" });
    EXPECT_EQ (storedFavourites(), "D;");
    // The rebuild waits until the click has returned.
    EXPECT_NE (buttonOf ("B.pre"), nullptr);
    // Pumping messages lets the delayed rebuild run. The waiting stops when the deleted preset has
    // lost its thumbnail.
    ASSERT_TRUE (pumpUntil ([this] { return buttonOf ("B.pre") == nullptr; }, 2000));

    EXPECT_EQ (shownNames(), (juce::StringArray { "D.pre", "A.pre", "C.pre", "E.pre" }));
    // The rebuild carries the mode over to the new buttons: their delete icons are at full alpha
    // without a fade and take clicks, so one preset after another can be deleted.
    EXPECT_TRUE (list->isDeleteModeActive());
    EXPECT_TRUE (isModal());
    for (auto* remove : list->getDeleteButtons())
    {
        EXPECT_EQ (remove->getAlpha(), 1.0f);
        bool self = false, children = false;
        remove->getInterceptsMouseClicks (self, children);
        EXPECT_TRUE (self);
    }

    // A file that cannot be deleted leaves everything as it was.
    const auto d = effectFolder().getChildFile ("D.pre");
    // A directory with a file in it takes the place of the preset. Deleting it without recursion
    // fails whatever rights the test runs with, which file permissions would not ensure.
    ASSERT_TRUE (d.deleteFile());
    ASSERT_TRUE (d.createDirectory().wasOk());
    ASSERT_TRUE (d.getChildFile ("keeps it").replaceWithText ("x"));
    clickOn (controlOf (list->getDeleteButtons(), *buttonOf ("D.pre")));
    pumpFor (30);
    EXPECT_TRUE (d.isDirectory());
    EXPECT_EQ (list->getFavourites(), juce::StringArray { "D" });
    // The single entry is still the one of B; a failed deletion is not reported.
    EXPECT_EQ (recorder.deleted.size(), 1);
    EXPECT_NE (buttonOf ("D.pre"), nullptr);
}

TEST_F (PresetImageListTest, DeletingTheLastPresetEndsDeleteModeAndTheModalState)
{
    writePreset (effectFolder(), "Only.pre");
    openPhoto (*controller);
    makeList();
    list->toggleDeleteMode();
    ASSERT_TRUE (isModal());
    clickOn (list->getDeleteButtons()[0]);
    ASSERT_TRUE (pumpUntil ([this] { return list->getThumbnailButtons().empty(); }, 2000));
    EXPECT_FALSE (list->isDeleteModeActive());
    EXPECT_FALSE (isModal());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    // With no presets left the scroller remains but has no content component, so a caller has to
    // check getContent() for null.
    EXPECT_NE (list->getScroller(), nullptr);
    EXPECT_EQ (list->getContent(), nullptr);
}

TEST_F (PresetImageListTest, BadgesShowOnLayerPresetsExceptWhileDeleteIconsShow)
{
    writePreset (effectFolder(), "A.pre");
    // The capitals show that the ".prel" test ignores case. Together with the preset from the
    // layer folder this makes two badges.
    writePreset (effectFolder(), "B.PREL");
    writePreset (layerFolder(), "C.pre");
    openPhoto (*controller);
    makeList();
    ASSERT_EQ (list->getLayerBadges().size(), 2);
    list->toggleDeleteMode();
    // Rebuilt in delete mode (a deletion): the badges are hidden at once.
    clickOn (controlOf (list->getDeleteButtons(), *buttonOf ("A.pre")));
    ASSERT_TRUE (pumpUntil ([this] { return buttonOf ("A.pre") == nullptr; }, 2000));
    // The deleted preset was the one without a badge, so the count is still two.
    ASSERT_EQ (list->getLayerBadges().size(), 2);
    for (auto* badge : list->getLayerBadges())
        EXPECT_EQ (badge->getAlpha(), 0.0f);
    list->toggleDeleteMode();
    settleFades();
    for (auto* badge : list->getLayerBadges())
        EXPECT_EQ (badge->getAlpha(), 1.0f);
}

//==============================================================================
TEST_F (PresetImageListTest, MissingFoldersLongNamesAndForeignButtonsAreHandled)
{
    effectFolder().deleteRecursively();
    layerFolder().deleteRecursively();
    makeList();
    EXPECT_NE (list->getScroller(), nullptr);
    EXPECT_EQ (list->getContent(), nullptr);
    EXPECT_TRUE (list->getThumbnailButtons().empty());
    // Asking for delete mode with no thumbnails must not make the list modal, as there would be
    // nothing in it to delete.
    list->toggleDeleteMode();
    EXPECT_FALSE (isModal());

    ASSERT_TRUE (effectFolder().createDirectory().wasOk());
    // Near the file system's limit of 255 bytes, so written in place rather than through a temporary.
    const auto longName = juce::String::repeatedString ("Long", 62);
    {
        // 62 times "Long" is 248 characters, and with ".pre" 252, so a temporary name with a
        // suffix could pass the limit. The inner block closes the stream before the list reads the
        // file.
        juce::FileOutputStream out (effectFolder().getChildFile (longName + ".pre"));
        ASSERT_TRUE (out.openedOk());
        out.write (writtenPreset().getData(), writtenPreset().getSize());
    }
    openPhoto (*controller);
    makeList();
    ASSERT_EQ (list->getThumbnailButtons().size(), 1u);
    auto* caption = list->getThumbnailButtons()[0]->caption;
    EXPECT_EQ (caption->getText(), longName);
    EXPECT_EQ (caption->getWidth(), 85);
    // A scale of 1 means that the long name is not squeezed to fit the 85 pixels.
    EXPECT_EQ (caption->getMinimumHorizontalScale(), 1.0f);

    // With one preset, 0 is the one valid index. The names cover one past the end, a negative
    // number, one too large for 32 bits, and two that are no numbers; a plain conversion would
    // turn those last two into 0 and so pick the real preset.
    for (const auto* name : { "1", "-1", "99999999999", "x", "" })
    {
        SCOPED_TRACE (name);
        juce::ImageButton foreign (name);
        EXPECT_TRUE (list->getPathOfButton (foreign).isEmpty());
        list->buttonClicked (&foreign);
    }
    // A delete icon renamed out of range deletes nothing.
    list->toggleDeleteMode();
    // The icon is genuine and the mode is on, so the range check on its name is what must stop the
    // deletion.
    list->getDeleteButtons()[0]->setName ("7");
    clickOn (list->getDeleteButtons()[0]);
    pumpFor (30);
    EXPECT_TRUE (effectFolder().getChildFile (longName + ".pre").existsAsFile());
    EXPECT_TRUE (recorder.chosen.isEmpty());
    EXPECT_TRUE (recorder.deleted.isEmpty());
}

//==============================================================================
TEST_F (PresetImageListTest, TheGroupListReadsItsFolderAndTheProjectsGroupListsProjectsFirst)
{
    // The fixture's controller is destroyed before the other is made, so that the two do not exist
    // side by side.
    controller.reset();
    auto projects = std::make_unique<ProjectsController>();
    projects->projects = true;
    projects->initialise();
    // Ownership moves to the fixture on the next line. This plain pointer keeps the derived type
    // in reach for the switch and is valid as long as that controller lives.
    auto* hooks = projects.get();
    controller = std::move (projects);

    // Two folders that differ in case alone; just the one spelled "Projects" is treated as the
    // projects group. Both can exist only where the file system tells case apart.
    for (const auto* group : { "Projects", "projects" })
    {
        const auto folder = effectFolder().getChildFile (group);
        ASSERT_TRUE (folder.createDirectory().wasOk());
        for (const auto* name : { "b.pre", "a.prel", "z.jhp", "y.JHP", "w.jhpx", "pic.jpg" })
            writePreset (folder, name);
    }
    ASSERT_TRUE (effectFolder().getChildFile ("Projects/Sub").createDirectory().wasOk());
    // This preset must stay out of the group's own result, since findPresetFiles() does not
    // descend into subfolders; it appears when "Sub" is asked for by name.
    writePreset (effectFolder().getChildFile ("Projects/Sub"), "s.pre");

    PresetImageListCategory group ("Projects", false);
    // The path ends in a slash whether or not a subfolder is given, and an empty group name adds
    // no second slash.
    EXPECT_EQ (group.getEffectPresetsFolder ({}), effectFolder().getFullPathName() + "/Projects/");
    EXPECT_EQ (group.getEffectPresetsFolder ("Sub"), effectFolder().getFullPathName() + "/Projects/Sub/");
    EXPECT_EQ (PresetImageListCategory ("", false).getEffectPresetsFolder ({}), effectFolder().getFullPathName() + "/");

    // Sorts the first sortFrom names and the rest separately, because a folder lists its files in
    // no fixed order. A preset placed before a project still shows: it would land among the first
    // three and break the comparison. With 0 the whole result is sorted as one.
    const auto names = [] (juce::StringArray paths, int sortFrom)
    {
        juce::StringArray head, tail;
        for (int i = 0; i < paths.size(); ++i)
            (i < sortFrom ? head : tail).add (juce::File (paths[i]).getFileName());
        head.sort (true);
        tail.sort (true);
        head.addArray (tail);
        return head;
    };
    EXPECT_EQ (names (group.findPresetFiles ({}), 3),
               (juce::StringArray { "w.jhpx", "y.JHP", "z.jhp", "a.prel", "b.pre" }));
    EXPECT_EQ (names (group.findPresetFiles ("Sub"), 0), juce::StringArray { "s.pre" });
    EXPECT_EQ (names (PresetImageListCategory ("projects", false).findPresetFiles ({}), 0),
               (juce::StringArray { "a.prel", "b.pre" }));

    hooks->projects = false;
    EXPECT_EQ (names (group.findPresetFiles ({}), 0), (juce::StringArray { "a.prel", "b.pre" }));

    // The list shows what the group finds, sorted.
    hooks->projects = true;
    // This list is a local object that makeList() did not set up, so it gets its size and its
    // first rebuild by hand.
    group.setSize (900, 128);
    group.rebuild();
    juce::StringArray shown;
    for (auto* button : group.getThumbnailButtons())
        shown.add (juce::File (button->presetPath).getFileName());
    // The thumbnails are sorted by name over both kinds, so the projects no longer come first as
    // they do in the result of findPresetFiles().
    EXPECT_EQ (shown, (juce::StringArray { "a.prel", "b.pre", "w.jhpx", "y.JHP", "z.jhp" }));
}
} // namespace tessaly::test
