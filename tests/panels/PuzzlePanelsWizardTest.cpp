// The puzzle wizard opened by the real PuzzlePiecesPro's "autoGenerateButton" on building.jpg, with the
// panels' wizard factory installed: its slide-in, previews, custom shapes and closing.

#include "PuzzlePanelsSupport.h"

#include "imaging/SxImageLoading.h"
#include "layers/PhotoJoinerWizardFactory.h"
#include "panels/ImageListSource.h"
#include "panels/PuzzlePiecesWizard.h"
#include "panels/PuzzlePiecesWizardPopoverUI.h"
#include "panels/PuzzleSlideInComponent.h"
#include "toolkit/SxPanelComponent.h"
#include "toolkit/SxScaleToFillImageButton.h"
#include "toolkit/SxThreeImageButton.h"

using namespace tessaly::test;

namespace
{
/** The real puzzle layer, recording what the wizard tells it. */
struct RecordingPuzzle : public PuzzlePiecesPro
{
    // Records the call before passing it on, so a test sees the request even when the layer puts
    // the work off, as it does during a render.
    void generateFromWizard (bool apply) override
    {
        events.add (apply ? "final" : "preview");
        PuzzlePiecesPro::generateFromWizard (apply);
    }
    void puzzleWizardClosed() override
    {
        events.add ("closed");
        PuzzlePiecesPro::puzzleWizardClosed();
    }
    // Notes the button's name, or nothing after "shape:" for a null button. The reference count is
    // read before the base call, so it shows what the wizard handed over, before the layer does
    // anything with the mask.
    void customShapeLoaded (SxImageAlphaByte* mask, juce::Component* button) override
    {
        events.add ("shape:" + (button != nullptr ? button->getName() : juce::String()));
        if (mask != nullptr)
            lastMaskReferences = mask->getReferenceCount();
        PuzzlePiecesPro::customShapeLoaded (mask, button);
    }
    juce::StringArray events;
    int lastMaskReferences = 0;
};

// Stands in for the file dialog and returns the stored answer at once. A default juce::File plays
// the part of a cancelled dialog, and the asked counter proves that a click really got as far as
// choosing.
struct AnsweringChooser : public ImageFileChooser
{
    juce::File chooseFile (const juce::File&, const juce::String&) override
    {
        ++asked;
        return answer;
    }
    juce::File answer;
    int asked = 0;
};

// Fixture for the wizard tests. It swaps in the wizard factory and the file chooser for its own
// lifetime, and leaves opening the wizard to the test, so that a test can change the puzzle
// settings first.
struct WizardOnPuzzle : public PuzzleLayerOnPhoto<RecordingPuzzle>
{
    WizardOnPuzzle()
    {
        PanelServices::installWizardFactory();
        // The chooser that was installed before is kept, because the destructor has to put it back
        // before the member chooser goes away.
        previousChooser = setImageFileChooser (&chooser);
        render();
        pumpFor (50);
    }
    // Order matters here: the layer lets go of its UI first, then any slide-in still on screen is
    // deleted. A slide-in that has already closed left the SafePointer null, and deleting null
    // does nothing. The layer itself is null when a test has removed it.
    ~WizardOnPuzzle()
    {
        if (layer != nullptr)
            layer->releaseUI();
        delete slideIn.getComponent();
        setImageFileChooser (previousChooser);
        PanelServices::uninstallWizardFactory();
    }

    // Goes through the real button and returns null when the button is missing, the wizard does
    // not appear within two seconds, or it is of another type. Tests assert on the result before
    // using any control.
    PuzzlePiecesWizard* open()
    {
        auto* button = find<juce::Button> (layer->mainPanel, "autoGenerateButton");
        if (button == nullptr)
            return nullptr;
        button->triggerClick();
        // triggerClick only posts a message, so the click runs while messages are pumped and the
        // wizard cannot exist straight after the call.
        pumpUntil ([this] { return layer->puzzleWizard != nullptr; }, 2000);
        wizard = dynamic_cast<PuzzlePiecesWizard*> (layer->puzzleWizard.getComponent());
        slideIn = wizard != nullptr ? wizard->findParentComponentOfClass<PuzzleSlideInComponent>() : nullptr;
        return wizard;
    }

    // Searches below the raw wizard pointer, so it needs a successful open() and a wizard that is
    // still alive. Nothing resets that pointer when the wizard closes.
    template <typename T>
    T* control (const char* name)
    {
        return find<T> (wizard, name);
    }

    AnsweringChooser chooser;
    ImageFileChooser* previousChooser = nullptr;
    PuzzlePiecesWizard* wizard = nullptr;
    // Becomes null by itself when the slide-in is deleted, unlike the wizard pointer above. The
    // destructor relies on this to avoid deleting it twice.
    juce::Component::SafePointer<PuzzleSlideInComponent> slideIn;
};

// Writes to a fixed name in the temp folder and leaves the deleting to the caller. The stream is
// closed on return, so the file is complete by the time the wizard reads it.
juce::File writePng (const juce::String& name, const juce::Image& image)
{
    auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (name);
    // juce::FileOutputStream appends to an existing file, so a picture left by an earlier run
    // would stay at the front and be the one decoded.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}
} // namespace

//==============================================================================
TEST (PuzzleWizard, AutoGenerateOpensANonModalSlideInOnTheRecord)
{
    WizardOnPuzzle w;
    auto& record = w.layer->getPuzzleSettings();
    // Set before opening, because the lists take their first selection from the record: ratio 3
    // selects item 3, and a shape name that no item has falls back to item 0.
    record.tileRatio = 3;
    record.tileShape = "no such conform item";
    ASSERT_NE (w.open(), nullptr);
    ASSERT_NE (w.slideIn, nullptr);
    EXPECT_EQ (w.slideIn->getName(), "puzzleSlideInComponent");
    EXPECT_EQ (w.slideIn->getParentComponent(), w.toolkitHost->getEffectControlComponent());
    EXPECT_EQ (w.slideIn->getPanel()->getTitle(), "Auto Generate");
    EXPECT_EQ (dynamic_cast<SxThreeImageButton*> (w.slideIn->getCloseButton())->caption, "Close");
    EXPECT_EQ (w.slideIn->callback, static_cast<SxSlideInComponentCallback*> (w.wizard));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    // The host is told once, and is given the slide-in rather than the wizard inside it.
    ASSERT_EQ (w.host.beginWizardCalls.size(), 1u);
    EXPECT_EQ (w.host.beginWizardCalls[0], w.slideIn.getComponent());
    EXPECT_TRUE (w.layer->wizardPreviewActive);

    EXPECT_EQ (w.control<GenericImageList> ("puzzleShapeImageList")->getSelectedIndex(), 3);
    EXPECT_EQ (w.control<GenericImageList> ("conformShapeImageList")->getSelectedIndex(), 0);
    EXPECT_EQ (juce::Point<int> (w.wizard->popover->getWidth(), w.wizard->popover->getHeight()).x, 253);

    // In at 100 + 300 ms.
    EXPECT_GT (w.slideIn->getX(), 0);
    // The slide-in ends at 400 ms, so 500 ms leaves some slack for a slow message loop.
    pumpFor (500);
    EXPECT_EQ (w.slideIn->getX(), 0);
}

// Builds the popover alone, with no layer or wizard, so the positions come from its own
// constructor. The table follows child order, so moving a control in front of another fails the
// test too.
TEST (PuzzleWizard, PopoverControlsSitWhereTheyShould)
{
    PuzzlePiecesWizardPopoverUI popover;
    EXPECT_EQ (popover.getWidth(), 253);
    EXPECT_EQ (popover.getHeight(), 368);
    const std::pair<const char*, juce::Rectangle<int>> expected[] = {
        { "label6", { 15, 158, 83, 24 } },
        { "addShapeImageList", { 102, 153, 24, 24 } },
        { "addCustomShapeButton", { 189, 153, 24, 24 } },
        { "label4", { 136, 158, 53, 24 } },
        { "puzzleSizeSlider", { 0, 96, 235, 24 } },
        { "puzzleShapeImageList", { 180, 34, 50, 50 } },
        { "sxImageComponent", { 0, 132, 243, 2 } },
        { "label3", { 89, 54, 83, 24 } },
        { "sxImageComponent2", { 0, 197, 243, 2 } },
        { "conformToShapeLabel", { 15, 219, 91, 24 } },
        { "conformShapeImageList", { 102, 218, 24, 24 } },
        { "addCustomShapeButton2", { 189, 218, 24, 24 } },
        { "label7", { 140, 223, 49, 24 } },
        { "sxImageComponent3", { 0, 261, 243, 2 } },
        { "inverseButton", { 151, 278, 24, 24 } },
        { "inverseLabel", { 64, 284, 85, 24 } },
        { "applyButton", { 50, 333, 150, 24 } },
    };
    auto* content = popover.scrollerInsideComponent;
    // This has to be an assert: the loop indexes the table by child number, and an extra child
    // would read past its end.
    ASSERT_EQ (content->getNumChildComponents(), (int) std::size (expected));
    for (int i = 0; i < content->getNumChildComponents(); ++i)
    {
        auto* child = content->getChildComponent (i);
        SCOPED_TRACE (expected[i].first);
        EXPECT_EQ (child->getName(), expected[i].first);
        EXPECT_EQ (child->getBounds(), expected[i].second);
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_EQ (label->getFont().getHeight(), 12.0f);
            EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colours::white);
            EXPECT_FALSE (label->isEditable());
        }
        if (auto* button = dynamic_cast<SxScaleToFillImageButton*> (child))
            EXPECT_EQ (button->dropCallback, nullptr);
    }
}

// Each list must match its source row, and an index outside the row's items must leave the record,
// the cut-outs and the event log as they were.
TEST (PuzzleWizard, TheThreeListsTakeTheirSourceRowsAndPicksBeyondThemChangeNothing)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    w.layer->events.clear();
    auto& record = w.layer->getPuzzleSettings();
    const auto shapeBefore = record.tileShape;
    const auto ratioBefore = record.tileRatio;
    const auto* conformBefore = record.conformShape.get();
    const auto cutoutsBefore = w.layer->layoutTiles.size();

    for (const char* name : { "puzzleShapeImageList", "addShapeImageList", "conformShapeImageList" })
    {
        SCOPED_TRACE (name);
        const auto* row = ImageListSource::find (name);
        ASSERT_NE (row, nullptr);
        auto* list = w.control<GenericImageList> (name);
        ASSERT_NE (list, nullptr);
        EXPECT_EQ (list->title, row->title);
        EXPECT_EQ (list->getWidth(), row->closedButtonSize);
        // The limit for picks comes from the full-size group, while the number of items shown
        // comes from the thumbnail group, so the two are looked up separately.
        const int items = getResourceItemNames (row->fullSizeGroup, false).size();
        ASSERT_GT (items, 0);
        EXPECT_EQ (list->getItemCount(), getResourceItemNames (row->thumbnailGroup, false).size());

        // Covers the value below the first item, the first one past the end and one well past it.
        // With 6 items these are -1, 6 and 13.
        for (int beyond : { -1, items, items + 7 })
            w.wizard->imageListSelectionChanged (list, beyond);
    }
    EXPECT_TRUE (w.layer->events.isEmpty());
    EXPECT_EQ (record.tileRatio, ratioBefore);
    EXPECT_EQ (record.tileShape, shapeBefore);
    // Compares pointers, so replacing the shape with an identical copy would fail as well.
    EXPECT_EQ (record.conformShape.get(), conformBefore);
    EXPECT_EQ (w.layer->layoutTiles.size(), cutoutsBefore);
}

// Showing a record must not change it. The controls clamp what they display, while the stored
// values keep even nonsense such as NaN, and no preview is asked for.
TEST (PuzzleWizard, RecordValuesOutOfRangeShowClampedAndAreNotWrittenBack)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    w.layer->events.clear();
    auto& record = w.layer->getPuzzleSettings();
    auto* size = w.control<SxLabelSliderPro> ("puzzleSizeSlider");
    auto* styles = w.control<GenericImageList> ("puzzleShapeImageList");
    ASSERT_NE (size, nullptr);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float tileSize;
        int tileRatio;
        double shownSize;
        int shownStyle;
    } cases[] = { // non-finite sizes show as the minimum, as every bound slider shows them
                  { 1.7f, 9, 1.0, 5 },
                  { -0.4f, -3, 0.0, 0 },
                  { nan, 6, 0.0, 5 },
                  { inf, 2, 0.0, 2 },
                  { -inf, 0, 0.0, 0 }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.tileSize) + " / " + juce::String (c.tileRatio));
        record.tileSize = c.tileSize;
        record.tileRatio = c.tileRatio;
        // Reads the record into the controls again. The short pump after it lets posted change
        // messages arrive, so a control that wrote its clamped value back would be caught below.
        w.wizard->buildContent();
        pumpFor (20);
        EXPECT_DOUBLE_EQ (size->slider->getValue(), c.shownSize);
        EXPECT_EQ (styles->getSelectedIndex(), c.shownStyle);
        // The bytes are compared because NaN is not equal to itself, so an ordinary comparison
        // would fail on an untouched value.
        EXPECT_EQ (std::memcmp (&record.tileSize, &c.tileSize, sizeof (float)), 0) << record.tileSize;
        EXPECT_EQ (record.tileRatio, c.tileRatio);
    }
    EXPECT_TRUE (w.layer->events.isEmpty());
}

TEST (PuzzleWizard, StylePicksAndSizeChangesPreviewOnce)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    // Cleared after opening, so the counts below cover just the picks made by this test.
    w.layer->events.clear();

    w.wizard->imageListSelectionChanged (w.control<GenericImageList> ("puzzleShapeImageList"), 4);
    EXPECT_EQ (w.layer->getPuzzleSettings().tileRatio, 4);
    EXPECT_EQ (w.layer->events, juce::StringArray ("preview"));

    // Outside "Puzzle_Shapes": ignored.
    for (int bad : { -1, 6, 99 })
        w.wizard->imageListSelectionChanged (w.control<GenericImageList> ("puzzleShapeImageList"), bad);
    EXPECT_EQ (w.layer->getPuzzleSettings().tileRatio, 4);
    EXPECT_EQ (w.layer->events.size(), 1);

    auto* size = w.control<SxLabelSliderPro> ("puzzleSizeSlider");
    ASSERT_NE (size, nullptr);
    // The slider's number is a percentage of the stored value, so typing 35 must store 0.35. The
    // second "preview" in the log belongs to this edit.
    size->numberEditingFinished ("35", 35);
    EXPECT_FLOAT_EQ (w.layer->getPuzzleSettings().tileSize, 0.35f);
    EXPECT_EQ (w.layer->events, juce::StringArray ({ "preview", "preview" }));
}

// Checks the timetable of "Apply" at three points: at 300 ms nothing has been generated, at 550 ms
// the final layout has been asked for with the wizard still alive, and after that the wizard goes.
TEST (PuzzleWizard, ApplyGeneratesOnceAt400AndClosesAt1000)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    // Lets the slide-in finish its 400 ms, so that opening does not overlap the timings measured
    // below.
    pumpFor (450);
    w.layer->events.clear();
    // A SafePointer is needed because the test outlives the wizard, and w.wizard would still look
    // valid after the deletion.
    juce::Component::SafePointer<juce::Component> wizard (w.wizard);

    w.control<juce::Button> ("applyButton")->triggerClick();
    pumpFor (300);
    EXPECT_TRUE (w.layer->events.isEmpty());
    EXPECT_FALSE (w.host.endWizardCalls.empty()); // the slide-out ended wizard mode at once
    pumpFor (250);
    EXPECT_EQ (w.layer->events, juce::StringArray ("final"));
    EXPECT_NE (wizard, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return wizard == nullptr; }, 1500));
    // "closed" is logged once on this path, at the end, whereas the Close button and Escape log it
    // twice.
    EXPECT_EQ (w.layer->events, juce::StringArray ({ "final", "closed" }));
    EXPECT_EQ (w.layer->puzzleWizard, nullptr);
}

// Work asked for while the stack renders is put off, not lost. The first half covers a preview and
// the second half the final layout, each with a RenderHold whose scope plays the part of the
// render.
TEST (PuzzleWizard, APreviewAndTheFinalLayoutAskedForDuringARenderWaitForItsEnd)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    pumpFor (450);
    auto& record = w.layer->getPuzzleSettings();
    // Picks a style other than the current one, so that the change in the record is a real one: 2
    // becomes 4, anything else becomes 2.
    const int style = record.tileRatio == 2 ? 4 : 2;
    int renders = w.renders();
    {
        LayerManager::RenderHold rendering (w.manager);
        w.wizard->imageListSelectionChanged (w.control<GenericImageList> ("puzzleShapeImageList"), style);
        // The setting is written at once; just the preview waits for the render.
        EXPECT_EQ (record.tileRatio, style) << "the pick is kept";
        pumpFor (40);
        EXPECT_EQ (w.renders(), renders) << "no preview while the stack renders";
    }
    pumpUntil ([&] { return w.renders() > renders; }, 1000);
    // Exactly one more render, so the waiting preview ran once and did not ask for another.
    EXPECT_EQ (w.renders(), renders + 1);
    EXPECT_TRUE (w.layer->wizardPreviewActive);

    // "Apply" while a render lasts past the 400 ms: the pieces stay until it ends, then go once.
    const auto pieces = w.layer->tiles.size();
    // Without pieces to begin with, the check that they stay during the render would prove
    // nothing.
    ASSERT_GT (pieces, 0u);
    const auto undos = w.host.pushUndoStateCount;
    {
        LayerManager::RenderHold rendering (w.manager);
        w.control<juce::Button> ("applyButton")->triggerClick();
        // 600 ms passes the 400 ms at which the final layout is due, so it comes due while the
        // hold is still in place.
        pumpFor (600);
        EXPECT_EQ (w.layer->tiles.size(), pieces) << "the pieces stay while the stack renders";
        EXPECT_EQ (w.host.pushUndoStateCount, undos);
    }
    pumpUntil ([&] { return w.layer->tiles.empty(); }, 1000);
    EXPECT_TRUE (w.layer->tiles.empty());
    // The old pieces are gone and their replacement is still flagged as pending. The undo state is
    // pushed once, when the work is done and not when it was asked for.
    EXPECT_TRUE (w.layer->generateTilesPending);
    EXPECT_EQ (w.host.pushUndoStateCount, undos + 1);
}

// Two shapes, one from the built-in list and one from a file, are asked for during a single
// render, so the test shows that a later request does not replace an earlier one. Inverting a mask
// is then held back in the same way.
TEST (PuzzleWizard, ShapesPickedLoadedOrInvertedDuringARenderWaitForItsEnd)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    juce::Image half (juce::Image::ARGB, 80, 80, true);
    half.clear (half.getBounds(), juce::Colours::black);
    // White on the left and black on the right give the mask both extremes, so an inversion shows
    // up clearly in a byte near the left edge.
    half.clear ({ 0, 0, 40, 80 }, juce::Colours::white);
    w.chooser.answer = writePng ("puzzle-wizard-half.png", half);
    const auto cutouts = w.layer->layoutTiles.size();
    SxImageAlphaByte* firstMask = nullptr;
    juce::uint8 firstByte = 0;
    {
        LayerManager::RenderHold rendering (w.manager);
        w.wizard->imageListSelectionChanged (w.control<GenericImageList> ("addShapeImageList"), 0);
        w.control<juce::Button> ("addCustomShapeButton")->triggerClick();
        // Longer than the 100 ms load delay, so the file has had time to load while the render is
        // still held.
        pumpFor (250);
        EXPECT_EQ (w.layer->layoutTiles.size(), cutouts) << "no shape is added while the stack renders";
    }
    pumpUntil ([&] { return w.layer->layoutTiles.size() == cutouts + 2; }, 1000);
    ASSERT_EQ (w.layer->layoutTiles.size(), cutouts + 2) << "both wait, neither is dropped";

    // The custom cut-out is selected after its load; its mask inverts only once the render has ended.
    auto* custom = w.layer->layoutTiles.getLast();
    ASSERT_TRUE (custom->isSelected);
    firstMask = custom->shapeMask.get();
    ASSERT_NE (firstMask, nullptr);
    firstByte = firstMask->getRow (firstMask->getHeight() / 2)[1];
    {
        LayerManager::RenderHold rendering (w.manager);
        w.control<juce::Button> ("inverseButton")->triggerClick();
        pumpFor (40);
        // The mask is fetched from the cut-out each time, so the check holds whether the inversion
        // edits the mask in place or puts in a new one.
        EXPECT_EQ (custom->shapeMask->getRow (custom->shapeMask->getHeight() / 2)[1], firstByte);
    }
    // The expected value is derived from the byte that was read, not fixed: 255 would become 0,
    // and 0 would become 255.
    const auto inverted = (juce::uint8) (255 - firstByte);
    pumpUntil ([&] { return custom->shapeMask->getRow (custom->shapeMask->getHeight() / 2)[1] == inverted; }, 1000);
    EXPECT_EQ (custom->shapeMask->getRow (custom->shapeMask->getHeight() / 2)[1], inverted);
    w.chooser.answer.deleteFile();
}

// Both ways out must tell the layer twice: once as closing starts, so the preview can end, and
// once more when the wizard is destroyed. Each pass builds its own fixture, since closing uses up
// the wizard.
TEST (PuzzleWizard, CloseAndEscapeTellTheLayerAtOnceAndAgainAtTheEnd)
{
    for (const bool escape : { false, true })
    {
        SCOPED_TRACE (escape ? "Escape" : "Close");
        WizardOnPuzzle w;
        ASSERT_NE (w.open(), nullptr);
        w.layer->events.clear();
        juce::Component::SafePointer<juce::Component> wizard (w.wizard);
        // A key the wizard has no use for must be reported as not handled and must not start the
        // closing.
        EXPECT_FALSE (w.wizard->keyPressed (juce::KeyPress ('a')));
        if (escape)
            EXPECT_TRUE (w.wizard->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            w.slideIn->getCloseButton()->triggerClick();
        // Long enough for the posted click to run but far shorter than the slide-out, so the one
        // "closed" logged here is the early one.
        pumpFor (20);
        EXPECT_EQ (w.layer->events, juce::StringArray ("closed"));
        EXPECT_TRUE (pumpUntil ([&] { return wizard == nullptr; }, 1500));
        EXPECT_EQ (w.layer->events, juce::StringArray ({ "closed", "closed" }));
        EXPECT_FALSE (w.layer->wizardPreviewActive);
    }
}

//==============================================================================
TEST (PuzzleWizard, TheMaskIsTheMeanOfTheColourBytesAndIgnoresAlpha)
{
    auto picture = makeSxImage<SxImageRgbaBytes> (3, 2);
    const juce::uint8 rgb[6][3] = { { 255, 255, 255 }, { 255, 0, 0 }, { 0, 0, 0 },
                                    { 10, 10, 11 },    { 1, 1, 1 },   { 2, 2, 1 } };
    for (int i = 0; i < 6; ++i)
    {
        // Finds pixel i in a picture three wide with four bytes per pixel. For i = 4 that is row
        // 1, byte 4. Alpha comes first, followed by red, green and blue.
        juce::uint8* px = picture->getRow (i / 3) + (i % 3) * 4;
        px[0] = (juce::uint8) (i == 0 ? 0 : 255); // a fully transparent white pixel still counts as white
        px[1] = rgb[i][0];
        px[2] = rgb[i][1];
        px[3] = rgb[i][2];
    }
    const auto mask = SxImageRef<SxImageAlphaByte>::adopt (PuzzlePiecesWizard::makeShapeMask (*picture));
    ASSERT_NE (mask, nullptr);
    // The mean is rounded down: 255 / 3 is 85, (10 + 10 + 11) / 3 gives 10 and (2 + 2 + 1) / 3
    // gives 1. The first pixel stays 255 although its alpha is 0.
    const std::vector<int> expected { 255, 85, 0, 10, 1, 1 };
    // Reads both rows in one go, which works because the mask's rows follow each other without
    // padding at this width.
    std::vector<int> got (mask->pixels, mask->pixels + 6);
    EXPECT_EQ (got, expected);

    // A picture without pixels gives no mask at all rather than an empty one, so callers have to
    // expect null.
    SxImageRgbaBytes empty;
    EXPECT_EQ (PuzzlePiecesWizard::makeShapeMask (empty), nullptr);
}

// Runs one fixture through a cancelled dialog, two files that cannot be decoded and a good
// picture. The log must stay empty until the good one, which makes any event from an earlier step
// visible.
TEST (PuzzleWizard, ACustomShapeLoadsFromTimer1001AndBadFilesChangeNothing)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    w.layer->events.clear();
    const auto cutoutsBefore = w.layer->layoutTiles.size();

    // Cancelled.
    w.chooser.answer = juce::File();
    w.control<juce::Button> ("addCustomShapeButton")->triggerClick();
    pumpFor (200);
    EXPECT_EQ (w.chooser.asked, 1);
    EXPECT_TRUE (w.layer->events.isEmpty());

    // Unreadable files: nothing changes and nothing is reported.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    // A picture file cut short and a folder fail in different ways, one while decoding and one on
    // opening, and both must end quietly.
    for (const auto& bad : { getPhoto ("truncated.jpg"), folder })
    {
        w.chooser.answer = bad;
        w.control<juce::Button> ("addCustomShapeButton")->triggerClick();
        pumpFor (200);
    }
    EXPECT_TRUE (w.layer->events.isEmpty());
    EXPECT_EQ (w.layer->layoutTiles.size(), cutoutsBefore);

    // A heart picture: loaded 100 ms later, not inside the click.
    juce::Image heart (juce::Image::ARGB, 120, 110, true);
    {
        juce::Graphics g (heart);
        g.fillAll (juce::Colours::black);
        juce::Path path;
        path.addEllipse (10, 10, 55, 55);
        path.addEllipse (55, 10, 55, 55);
        path.addTriangle (14, 50, 106, 50, 60, 105);
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }
    w.chooser.answer = writePng ("puzzle-wizard-heart.png", heart);
    w.control<juce::Button> ("addCustomShapeButton")->triggerClick();
    EXPECT_TRUE (w.layer->events.isEmpty());
    pumpFor (250);
    EXPECT_EQ (w.layer->events, juce::StringArray ("shape:addCustomShapeButton"));
    // A count of 1 means the wizard kept no reference of its own by the time it handed the mask
    // over.
    EXPECT_EQ (w.layer->lastMaskReferences, 1);
    EXPECT_EQ (w.layer->layoutTiles.size(), cutoutsBefore + 1);

    // The same file through the second button sets the shape that the puzzle conforms to, where
    // the first button added a cut-out.
    w.control<juce::Button> ("addCustomShapeButton2")->triggerClick();
    pumpFor (250);
    // juce::StringArray returns an empty string for an index past its end, so a missing event
    // fails this line without a crash.
    EXPECT_EQ (w.layer->events[1], "shape:addCustomShapeButton2");
    EXPECT_NE (w.layer->getPuzzleSettings().conformShape, nullptr);

    // Dropped files reach nothing.
    w.wizard->imageFileDropped (w.chooser.answer.getFullPathName());
    EXPECT_EQ (w.layer->events.size(), 2);
    w.chooser.answer.deleteFile();
}

// The wizard must cope with its layer disappearing while its timers still have work for it.
// Passing means that the wizard closes by itself and nothing touches the removed layer on the way.
TEST (PuzzleWizard, ALayerReleasedWithALoadAndTheFinalGenerationPendingIsNeverReached)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    juce::Image white (juce::Image::ARGB, 20, 20, true);
    white.clear (white.getBounds(), juce::Colours::white);
    w.chooser.answer = writePng ("puzzle-wizard-white.png", white);
    juce::Component::SafePointer<juce::Component> wizard (w.wizard);
    w.control<juce::Button> ("addCustomShapeButton")->triggerClick();
    w.control<juce::Button> ("applyButton")->triggerClick();

    // The layer goes with the load and the final generation both pending.
    w.manager.removeLayer (w.layer);
    // Tells the fixture's destructor that there is no layer left to release.
    w.layer = nullptr;
    EXPECT_TRUE (pumpUntil ([&] { return wizard == nullptr; }, 2000));
    w.chooser.answer.deleteFile();
}

namespace
{
// The classes are not exclusive. A grey of 130 counts as both dark and pale, while a red pixel is
// neither, because its red is above 150 and its green and blue are below 80.
struct PixelCounts
{
    int dark = 0, pale = 0, red = 0;
};

// The area should lie inside the image: juce::Image returns transparent black for pixels outside
// it, and those would be counted as dark.
PixelCounts countPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    PixelCounts counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
            counts.dark += std::max ({ r, g, b }) < 140 ? 1 : 0;
            counts.pale += std::min ({ r, g, b }) > 120 ? 1 : 0;
            counts.red += r > 150 && g < 80 && b < 80 ? 1 : 0;
        }
    return counts;
}
} // namespace

TEST (PuzzleWizard, ThePreviewThroughTheStackShowsTheStyleAndTheRedCutOut)
{
    WizardOnPuzzle w;
    ASSERT_NE (w.open(), nullptr);
    const auto photo = w.photo->createJuceImage();
    auto* styles = w.control<GenericImageList> ("puzzleShapeImageList");

    // Each pick is rendered before the next one is made, so the two images differ by style alone.
    w.wizard->imageListSelectionChanged (styles, 0);
    const auto style0 = w.renderStack();
    w.wizard->imageListSelectionChanged (styles, 3);
    const auto style3 = w.renderStack();
    ASSERT_TRUE (style3.isValid());
    ASSERT_EQ (style3.getBounds(), photo.getBounds());
    writeImageForReview (style3, "puzzle-wizard-style3.png");

    // The photo at 0.35 over white shows through the pieces (no channel below 166), the outlines between them
    // are dark, and the style matters.
    const auto whole = style3.getBounds();
    const auto counts = countPixels (style3, whole);
    // Even a black photo pixel ends up near 166 after fading, since 0.65 of 255 is white. That is
    // above the pale limit of 120, so dark pixels come from the outlines and not from the photo.
    EXPECT_GT (counts.pale, whole.getWidth() * whole.getHeight() / 3);
    EXPECT_GT (counts.dark, whole.getWidth() * whole.getHeight() / 100);
    // Sets the baseline for the cut-out part below: with no shape added, nothing may count as red.
    EXPECT_EQ (counts.red, 0);
    int differing = 0;
    // Every second pixel in both directions is compared, a quarter of the image. More than 1% of
    // the full area must differ, which is over 4% of the pixels looked at.
    for (int y = 0; y < whole.getHeight(); y += 2)
        for (int x = 0; x < whole.getWidth(); x += 2)
            differing += style0.getPixelAt (x, y) != style3.getPixelAt (x, y) ? 1 : 0;
    EXPECT_GT (differing, whole.getWidth() * whole.getHeight() / 100);

    // A heart loaded as the cut-out: red where it lies, nothing red around it.
    juce::Image heart (juce::Image::ARGB, 120, 110, true);
    {
        juce::Graphics g (heart);
        g.fillAll (juce::Colours::black);
        juce::Path path;
        path.addEllipse (10, 10, 55, 55);
        path.addEllipse (55, 10, 55, 55);
        path.addTriangle (14, 50, 106, 50, 60, 105);
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }
    w.chooser.answer = writePng ("puzzle-wizard-stack-heart.png", heart);
    w.control<juce::Button> ("addCustomShapeButton")->triggerClick();
    // Waits for the list to stop being empty, so it depends on the puzzle having had no cut-outs
    // until now.
    ASSERT_TRUE (pumpUntil ([&] { return ! w.layer->layoutTiles.isEmpty(); }, 2000));
    const auto withHeart = w.renderStack();
    writeImageForReview (withHeart, "puzzle-wizard-custom-heart.png");

    auto* cutout = w.layer->layoutTiles.getLast();
    // Brings the cut-out up to date before its bounds are read for the box below.
    cutout->update();
    const auto bounds = cutout->getBounds();
    // Widens the bounds to whole pixels, then clips them to the image. A left edge of 10.6 becomes
    // 10 and a right edge of 50.2 becomes 51, so red on a partly covered edge pixel still falls
    // inside.
    const auto box = juce::Rectangle<int>::leftTopRightBottom ((int) bounds.left, (int) bounds.top,
                                                               (int) bounds.right + 1, (int) bounds.bottom + 1)
                         .getIntersection (whole);
    ASSERT_FALSE (box.isEmpty());
    const auto inside = countPixels (withHeart, box);
    // A quarter is a loose limit, because the heart leaves the corners of its box empty and piece
    // outlines may cross it.
    EXPECT_GT (inside.red, box.getWidth() * box.getHeight() / 4);
    // Equal counts for the whole image and the box mean that there is no red anywhere outside the
    // box.
    EXPECT_EQ (countPixels (withHeart, whole).red, inside.red);
    w.chooser.answer.deleteFile();
}
