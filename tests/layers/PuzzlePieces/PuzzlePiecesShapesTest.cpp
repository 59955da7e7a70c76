// The puzzle layer's shapes: cut-outs and the conform shape from the wizard's lists and from custom
// pictures, their deletion with the layout tool, the layer's shape sheet and its piece factory.

#include "PuzzleTestPacks.h"
#include "PuzzleTestSupport.h"

#include "../TestLayers.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerImageListNames.h"
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"
#include "layers/SxInfoWizardOpener.h"
#include "canvas/SxPlacementTool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// Stands in for the real wizard window: a request is stored in arrival order and nothing opens, so
// a test can count failure windows and read their contents.
struct RecordingOpener : public SxInfoWizardOpener
{
    void openInfoWizard (const SxInfoWizardRequest& request) override { requests.push_back (request); }
    std::vector<SxInfoWizardRequest> requests;
};

/** A puzzle layer with a layout tool, an open (fake) wizard, named image lists and a recorded failure
    window. */
struct Shapes : public Puzzle
{
    // The base is built for a 1000 x 500 canvas. The expected centres, fitted sizes and random
    // positions in the tests below are all derived from these two numbers.
    Shapes() : Puzzle (1000, 500)
    {
        layer.layoutPlacementTool =
            std::make_unique<SxPlacementTool> ("layoutPlacementTool", juce::Image(), juce::Image(), juce::Image());
        // addChildComponent attaches a component without showing it, so both inverse controls
        // start hidden. A later isVisible() that returns true therefore proves that the layer
        // showed them.
        wizard.addChildComponent (inverseButton);
        wizard.addChildComponent (inverseLabel);
        layer.puzzleWizard = &wizard;
        // The opener is global state. The former one is kept so that the destructor can put it
        // back; otherwise later tests would call into a destroyed fixture.
        previousOpener = setSxInfoWizardOpener (&opener);
        // The lookup is global too and captures this, so it must be cleared before the fixture
        // goes away. It tells the lists apart by address alone and gives any other pointer an
        // empty name.
        setImageListNameLookup (
            [this] (GenericImageList* list)
            {
                return list == cutoutList()    ? juce::String ("addShapeImageList")
                       : list == conformList() ? juce::String ("conformShapeImageList")
                                               : juce::String();
            });
        // These names mark the cut-out button and the conform button. otherButton is left unnamed,
        // to serve as a button that belongs to neither.
        button.setName ("addCustomShapeButton");
        button2.setName ("addCustomShapeButton2");
    }

    ~Shapes()
    {
        setImageListNameLookup ({});
        setSxInfoWizardOpener (previousOpener);
    }

    // The lists are just the addresses of int members, used as identities. No GenericImageList
    // exists behind them, so dereferencing one of these pointers would be undefined behaviour.
    GenericImageList* cutoutList() { return reinterpret_cast<GenericImageList*> (&cutoutListTag); }
    GenericImageList* conformList() { return reinterpret_cast<GenericImageList*> (&conformListTag); }
    SxPlacementTool* layoutTool() { return layer.layoutPlacementTool.get(); }

    int renders() const { return (int) host.renderRegionCalls.size(); }
    int repaints() const { return host.repaintDocumentCount; }
    const SxPlacement& conform() { return layer.getPuzzleSettings().conformPlacement; }
    // A borrowed pointer: the settings keep ownership. Tests compare it before and after a call to
    // see whether the shape object was replaced.
    SxImageAlphaByte* conformShape() { return layer.getPuzzleSettings().conformShape.get(); }

    /** Which shapes are selected: one letter per cut-out (x or -), then the conform placement's. */
    juce::String selection()
    {
        // For example, three cut-outs with the middle one selected and the conform placement not
        // selected give "-x-|-". With no cut-outs the string starts at the bar.
        juce::String s;
        for (auto* c : layer.layoutTiles)
            s << (c->isSelected ? "x" : "-");
        return s + "|" + (conform().isSelected ? "x" : "-");
    }

    juce::Component wizard;
    juce::Component inverseButton { "inverseButton" }, inverseLabel { "inverseLabel" };
    juce::Component button, button2, otherButton;
    RecordingOpener opener;
    SxInfoWizardOpener* previousOpener = nullptr;
    int cutoutListTag = 0, conformListTag = 0, otherListTag = 0;
};

/** The custom picture of a light shape (an ellipse) on black, w x h. Count 1, the caller's. */
SxImageAlphaByte* ellipsePicture (int w, int h)
{
    auto* m = new SxImageAlphaByte (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Pixel centres are mapped to -1..1 on both axes, and 0.64 is 0.8 squared, so the
            // ellipse spans 80% of each side: 400 x 200 of a 500 x 250 picture. The values 230 and
            // 10 are deliberately neither 255 nor 0, which makes the cleaning to two values
            // observable.
            const float u = ((float) x + 0.5f) / (float) w * 2.0f - 1.0f,
                        v = ((float) y + 0.5f) / (float) h * 2.0f - 1.0f;
            m->getRow (y)[x] = u * u + v * v < 0.64f ? 230 : 10;
        }
    return m;
}

// The comparison is strict: a threshold of 0 counts every non-zero pixel, and 254 counts only
// pixels at 255.
juce::int64 countAbove (const SxImageAlphaByte& m, int threshold)
{
    juce::int64 n = 0;
    for (int y = 0; y < m.getHeight(); ++y)
        for (int x = 0; x < m.getWidth(); ++x)
            n += m.getRow (y)[x] > threshold ? 1 : 0;
    return n;
}
} // namespace

TEST (PuzzlePiecesShapes, BuiltInCutoutsAreScaledBorderedAndPlaced)
{
    PuzzlePack pack ({ { "Puzzle_Cutout", "Cutout_A", filledMask (3000, 1500, 255) },
                       { "Puzzle_Cutout", "Cutout_B", filledMask (100, 100, 255) } });
    Shapes s;
    s.setConformShape (40, 20);
    // The conform placement starts selected so that the "x|-" below shows the new cut-out taking
    // the selection away from it.
    s.layer.getPuzzleSettings().conformPlacement.isSelected = true;

    // The system generator and the local one start from the same seed, so replay yields the same
    // numbers the layer draws. Seeding comes after the fixture is built, so draws made during
    // construction cannot shift the sequence.
    seedSystemRandom (42);
    juce::Random replay (42);
    s.layer.imageListSelectionChanged (s.cutoutList(), 0);
    ASSERT_EQ (s.layer.layoutTiles.size(), 1);
    const auto* a = s.layer.layoutTiles[0];
    const juce::String firstName = a->shapeMaskFileName;
    ASSERT_TRUE (firstName.startsWith ("shapeMask"));

    // 3000 x 1500 -> 1500 x 750, inside a 10-pixel empty border, placed 355 x 355 / (1520 / 770).
    ASSERT_NE (a->shapeMask, nullptr);
    EXPECT_EQ (a->shapeMask->getWidth(), 1520);
    EXPECT_EQ (a->shapeMask->getHeight(), 770);
    EXPECT_EQ (countAbove (*a->shapeMask, 0), 1500 * 750);
    // The bounds are inclusive: 10 to 1509 is 1500 columns and 10 to 759 is 750 rows, which leaves
    // the 10-pixel border on each side.
    EXPECT_EQ (a->shapeMask->getBoundsAbove (0), PixelRect (10.0f, 10.0f, 1509.0f, 759.0f));
    EXPECT_FLOAT_EQ (a->scale.x, 355.0f);
    EXPECT_FLOAT_EQ (a->scale.y, 355.0f / (1520.0f / 770.0f));
    EXPECT_NEAR (a->scale.y, 179.8f, 0.05f);
    // This draw must be discarded to stay in step with the layer. The next two are the centre's x
    // and then its y, as fractions of the canvas width and height, so an extra or reordered draw
    // in the layer fails the checks below.
    replay.nextFloat(); // the record's provisional name
    const float r1 = replay.nextFloat(), r2 = replay.nextFloat();
    EXPECT_FLOAT_EQ (a->center.x, r1 * 1000.0f);
    EXPECT_FLOAT_EQ (a->center.y, r2 * 500.0f);
    EXPECT_EQ (a->orientation, 0.0);
    EXPECT_EQ (s.selection(), "x|-");

    EXPECT_EQ (s.renders(), 1);
    EXPECT_EQ (s.repaints(), 1);
    EXPECT_TRUE (s.inverseButton.isVisible() && s.inverseLabel.isVisible());
    EXPECT_EQ (s.host.currentTool, s.layer.layoutPlacementTool.get());

    // The next one takes the next name and the selection.
    s.layer.imageListSelectionChanged (s.cutoutList(), 1);
    ASSERT_EQ (s.layer.layoutTiles.size(), 2);
    // The starting number is read from the first name instead of being assumed, so the test fixes
    // only the step of one between two names.
    const int n = firstName.fromFirstOccurrenceOf ("shapeMask", false, false).getIntValue();
    EXPECT_EQ (s.layer.layoutTiles[1]->shapeMaskFileName, "shapeMask" + juce::String (n + 1));
    EXPECT_EQ (s.selection(), "-x|-");

    // Indexes that name no item change nothing.
    for (int index : { -1, 2, 1000 })
    {
        s.layer.imageListSelectionChanged (s.cutoutList(), index);
        s.layer.imageListSelectionChanged (s.conformList(), index);
    }
    EXPECT_EQ (s.layer.layoutTiles.size(), 2);
    EXPECT_EQ (s.selection(), "-x|-");
    EXPECT_EQ (s.renders(), 2);
}

TEST (PuzzlePiecesShapes, ItemsThatDoNotLoadChangeNothing)
{
    ResourcePackWriter writer;
    writer.addItem ("Puzzle_Cutout", "Broken.png", juce::MemoryBlock ("not a picture", 13));
    writer.addItem ("Puzzle_Conform", "Broken.png", juce::MemoryBlock ("not a picture", 13));
    writer.addItem ("Puzzle_Conform", "Dim.png", maskPng (filledMask (30, 30, 50)));
    ServedPack pack (writer.toMemoryBlock());
    Shapes s;
    s.setConformShape (40, 20);
    // Comparing the pointer, not just testing for null, also catches a shape that was replaced by
    // another one.
    auto* before = s.conformShape();

    s.layer.imageListSelectionChanged (s.cutoutList(), 0);
    s.layer.imageListSelectionChanged (s.conformList(), 0);
    EXPECT_TRUE (s.layer.layoutTiles.isEmpty());
    EXPECT_EQ (s.conformShape(), before);
    // Data that cannot be decoded is ignored silently. The failure window is for a picture that
    // decodes but has no usable content, as in the next step.
    EXPECT_TRUE (s.opener.requests.empty());

    // A conform picture with no byte above 50 has nothing to crop: the failure window, nothing else.
    s.layer.imageListSelectionChanged (s.conformList(), 1);
    EXPECT_EQ (s.conformShape(), before);
    ASSERT_EQ (s.opener.requests.size(), 1u);
    EXPECT_EQ (s.opener.requests[0].name, "failedToLoadCustomShapeWizard");
    EXPECT_EQ (s.renders(), 0);
}

TEST (PuzzlePiecesShapes, ConformPicksAreCroppedAndFittedOrRemoved)
{
    SxImageAlphaByte outline (300, 200);
    // The rectangle is inclusive, so it covers 200 x 160 pixels: the size expected after cropping.
    // Its value of 200 lies above the crop's threshold of 50.
    outline.fillRect ({ 50.0f, 20.0f, 249.0f, 179.0f }, 200);
    PuzzlePack pack ({ { "Puzzle_Conform", "00_shape", filledMask (10, 10, 0) },
                       { "Puzzle_Conform", "Outline", std::move (outline) } });
    Shapes s;
    s.addCutout ({ 100.0f, 100.0f }, { 50.0f, 50.0f })->isSelected = true;

    s.layer.imageListSelectionChanged (s.conformList(), 1);
    ASSERT_NE (s.conformShape(), nullptr);
    EXPECT_EQ (s.conformShape()->getWidth(), 200);
    EXPECT_EQ (s.conformShape()->getHeight(), 160);
    // 999 x 159 / 199 = 798 > 499, so the width is 499 x 199 / 159 = 624 (624.5 in floats).
    EXPECT_FLOAT_EQ (s.conform().scale.x, 625.0f);
    EXPECT_FLOAT_EQ (s.conform().scale.y, 500.0f);
    EXPECT_FLOAT_EQ (s.conform().center.x, 500.0f);
    EXPECT_FLOAT_EQ (s.conform().center.y, 250.0f);
    EXPECT_EQ (s.selection(), "-|x");
    EXPECT_EQ (s.renders(), 1);

    // The blank item named 00_shape removes the conform shape, unlike the dim picture in the test
    // before, which left it in place. The selection is not handed to the remaining cut-out, so the
    // result is "-|-".
    s.layer.imageListSelectionChanged (s.conformList(), 0);
    EXPECT_EQ (s.conformShape(), nullptr);
    EXPECT_EQ (s.selection(), "-|-");
    EXPECT_EQ (s.renders(), 2);
    EXPECT_TRUE (s.inverseButton.isVisible()); // the cut-out is still there
}

TEST (PuzzlePiecesShapes, CustomShapes)
{
    const struct
    {
        int w, h;
        const char* button;
        // The placed size is tested against a range because this test fixes no random seed. The
        // limits apply to the shorter side of the scale and depend on the picture's proportions.
        float shortMin, shortMax;
    } cases[] = {
        { 400, 200, "addCustomShapeButton", 100.0f, 175.0f }, // 2:1
        { 300, 300, "addCustomShapeButton", 275.0f, 375.0f }, // square
        { 200, 400, "addCustomShapeButton", 100.0f, 175.0f }, // 1:2
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + "x" + juce::String (c.h));
        Shapes s;
        s.setConformShape (40, 20);
        s.layer.getPuzzleSettings().conformPlacement.isSelected = true;
        s.layer.customShapeLoaded (ellipsePicture (c.w, c.h), &s.button);

        ASSERT_EQ (s.layer.layoutTiles.size(), 1);
        const auto* cutout = s.layer.layoutTiles[0];
        // Cleaned to two values and scaled to a longer side of 3000: trunc (side / (L / 3000)) in floats.
        const float l = (float) std::max (c.w, c.h) / 3000.0f;
        EXPECT_EQ (cutout->shapeMask->getWidth(), (int) ((float) c.w / l));
        EXPECT_EQ (cutout->shapeMask->getHeight(), (int) ((float) c.h / l));
        // The picture's 230 became 255; only the resized edge is graded.
        EXPECT_GT (countAbove (*cutout->shapeMask, 254), countAbove (*cutout->shapeMask, 0) * 95 / 100);
        EXPECT_NEAR ((float) cutout->shapeMask->getWidth() / (float) cutout->shapeMask->getHeight(),
                     (float) c.w / (float) c.h, 0.002f);
        const float shortSide = std::min (cutout->scale.x, cutout->scale.y);
        EXPECT_GE (shortSide, c.shortMin);
        EXPECT_LE (shortSide, c.shortMax);
        EXPECT_NEAR (cutout->scale.x / cutout->scale.y, (float) c.w / (float) c.h, 0.002f);
        EXPECT_EQ (s.selection(), "x|-");
        EXPECT_EQ (s.renders(), 1);
    }

    // A custom conform shape: cropped to its content, scaled to 3000 and fitted; cut-outs deselected.
    Shapes s;
    s.addCutout ({ 100.0f, 100.0f }, { 50.0f, 50.0f })->isSelected = true;
    s.layer.customShapeLoaded (ellipsePicture (500, 250), &s.button2);
    ASSERT_NE (s.conformShape(), nullptr);
    EXPECT_GE (s.conformShape()->getWidth(), 2999);
    // The cropped ellipse is about 400 x 200, so one source pixel becomes 7.5 pixels here. The
    // tolerance of 10 allows for a crop that differs by one source row.
    EXPECT_NEAR (s.conformShape()->getHeight(), 1500, 10);
    // Content that reaches the edges proves the cropping. Inclusive bounds put the last column at
    // width - 1, and the check allows one column less.
    const PixelRect content = s.conformShape()->getBoundsAbove (0);
    EXPECT_LE (content.left, 1.0f);
    EXPECT_LE (content.top, 1.0f);
    EXPECT_GE (content.right, (float) s.conformShape()->getWidth() - 2.0f);
    // The expected fit uses the shape's actual size, since the longer side may come out as 2999
    // instead of 3000.
    const QuadPoint fitted =
        PuzzleShapeSheet::fitConformSize (s.conformShape()->getWidth(), s.conformShape()->getHeight(), 1000, 500);
    EXPECT_FLOAT_EQ (s.conform().scale.x, fitted.x);
    EXPECT_FLOAT_EQ (s.conform().scale.y, fitted.y);
    EXPECT_EQ (s.selection(), "-|x");
    EXPECT_TRUE (s.opener.requests.empty());
}

TEST (PuzzlePiecesShapes, UnusableCustomPicturesOpenTheFailureWindow)
{
    // Blank, and forty separate blobs (more than 30 regions, too big for the speck filter), which the
    // cleaning rejects.
    auto blank = [] { return new SxImageAlphaByte (filledMask (200, 200, 0)); };
    auto blobs = []
    {
        auto* m = new SxImageAlphaByte (400, 400);
        // Eight columns by five rows, 50 pixels apart. Each blob is 16 x 16 pixels, so there are
        // wide gaps and no two of them merge into one region.
        for (int i = 0; i < 40; ++i)
            m->fillRect ({ (float) (i % 8) * 50.0f + 10.0f, (float) (i / 8) * 50.0f + 10.0f,
                           (float) (i % 8) * 50.0f + 25.0f, (float) (i / 8) * 50.0f + 25.0f },
                         255);
        return m;
    };

    // A usable shape too thin to keep a pixel of width at a longer side of 3000.
    auto thread = []
    {
        // The scale divisor is 7000 / 3000 = 2.33, so a width of 2 becomes 0.86 and truncates to
        // 0. Cropping to the one filled column gives 0.43 and the same result.
        auto* m = new SxImageAlphaByte (2, 7000);
        m->fillRect ({ 1.0f, 1.0f, 1.0f, 6998.0f }, 255);
        return m;
    };

    for (bool conform : { false, true })
        for (auto* picture : { blank(), blobs(), thread() })
        {
            Shapes s;
            s.addCutout ({ 100.0f, 100.0f }, { 50.0f, 50.0f })->isSelected = true;
            s.layer.customShapeLoaded (picture, conform ? &s.button2 : &s.button);

            EXPECT_EQ (s.layer.layoutTiles.size(), 1);
            EXPECT_EQ (s.conformShape(), nullptr);
            EXPECT_EQ (s.selection(), "x|-");
            EXPECT_EQ (s.renders(), 0);
            ASSERT_EQ (s.opener.requests.size(), 1u);
            const auto& r = s.opener.requests[0];
            EXPECT_EQ (r.name, "failedToLoadCustomShapeWizard");
            EXPECT_EQ (r.pages.size(), 1);
            EXPECT_TRUE (r.pages[0].isValid());
            EXPECT_TRUE (r.forceOpen);
            EXPECT_TRUE (r.moreInfoUrl.isEmpty());
            EXPECT_EQ (r.width, 680);
            EXPECT_EQ (r.height, 477);
            EXPECT_TRUE (r.showMoreInfoButton);
        }

    // A picture for another button is only released.
    Shapes s;
    s.layer.customShapeLoaded (ellipsePicture (100, 100), &s.otherButton);
    // A null picture is ignored without a failure window, even for a known button, whereas a blank
    // picture is reported.
    s.layer.customShapeLoaded (nullptr, &s.button);
    EXPECT_TRUE (s.layer.layoutTiles.isEmpty());
    EXPECT_TRUE (s.opener.requests.empty());
}

TEST (PuzzlePiecesShapes, DeletingWithTheLayoutTool)
{
    Shapes s;
    for (int i = 0; i < 3; ++i)
        s.addCutout ({ 100.0f + 100.0f * (float) i, 100.0f }, { 50.0f, 50.0f });
    s.setConformShape (40, 20);

    // Nothing selected: nothing changes, no render.
    s.layer.deletePlacementsForTool (s.layoutTool());
    EXPECT_EQ (s.layer.layoutTiles.size(), 3);
    EXPECT_EQ (s.renders(), 0);

    // The middle one: the others keep their order and the first is selected.
    auto* first = s.layer.layoutTiles[0];
    auto* last = s.layer.layoutTiles[2];
    s.layer.layoutTiles[1]->isSelected = true;
    s.layer.deletePlacementsForTool (s.layoutTool());
    ASSERT_EQ (s.layer.layoutTiles.size(), 2);
    EXPECT_EQ (s.layer.layoutTiles[0], first);
    EXPECT_EQ (s.layer.layoutTiles[1], last);
    EXPECT_EQ (s.selection(), "x-|-");
    EXPECT_EQ (s.renders(), 1);
    EXPECT_EQ (s.repaints(), 1);

    // The last cut-outs: the conform shape becomes selected.
    first->isSelected = last->isSelected = true;
    s.layer.deletePlacementsForTool (s.layoutTool());
    EXPECT_TRUE (s.layer.layoutTiles.isEmpty());
    EXPECT_EQ (s.selection(), "|x");
    EXPECT_EQ (s.renders(), 2);

    // The conform shape itself.
    s.layer.deletePlacementsForTool (s.layoutTool());
    EXPECT_EQ (s.conformShape(), nullptr);
    EXPECT_EQ (s.selection(), "|-");
    EXPECT_EQ (s.renders(), 3);

    // Another tool deletes the selected pieces.
    SxPlacementTool placement ("placementTool", {}, {}, {});
    s.layer.placementTool = &placement;
    s.addPiece ({ 50.0f, 50.0f }, { 20.0f, 20.0f })->isSelected = true;
    s.addPiece ({ 80.0f, 50.0f }, { 20.0f, 20.0f });
    // A selected cut-out is added to show that the tool passed in decides what is deleted: it
    // survives, while the selected piece goes and the unselected piece stays.
    s.addCutout ({ 100.0f, 100.0f }, { 50.0f, 50.0f })->isSelected = true;
    s.layer.deletePlacementsForTool (&placement);
    EXPECT_EQ (s.layer.tiles.size(), 1u);
    EXPECT_EQ (s.layer.layoutTiles.size(), 1);
    // The tool is a local declared after s, so it is destroyed first. Clearing the pointer keeps
    // the layer from holding a dead address while it is torn down.
    s.layer.placementTool = nullptr;
}

TEST (PuzzlePiecesShapes, ShapeSheetFollowsTheLayersSettings)
{
    SxImageAlphaByte tile (300, 200);
    tile.fillRect ({ 20.0f, 20.0f, 279.0f, 179.0f }, 255);
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", std::move (tile) } });
    Shapes s;
    auto& a = s.layer.getPuzzleSettings();
    a.tileRatio = 4;
    a.tileSize = 0.3f;
    s.layer.tileInset = 0.16f;

    // The expected sheet gets the values as literals, so equal bytes show that the layer passes on
    // its own ratio, size, inset and canvas. Both sheets are owned by the caller.
    std::unique_ptr<SxImageAlphaByte> expected (PuzzleShapeSheet::build (4, 0.3f, 0.16f, 1000, 500));
    std::unique_ptr<SxImageAlphaByte> sheet (s.layer.buildShapeSheet());
    ASSERT_NE (sheet, nullptr);
    // Both sheets come from the same builder, so comparing them cannot reveal a change in its
    // output size. The fixed numbers do, and the count of pixels above 100 rules out two equally
    // blank sheets.
    EXPECT_EQ (sheet->getWidth(), 5000);
    EXPECT_EQ (sheet->getHeight(), 2497);
    EXPECT_TRUE (sameBytes (*sheet, *expected));
    EXPECT_GT (countAbove (*sheet, 100), 0);

    // A style whose tile the pack lacks gives no sheet, and the generator no pieces.
    a.tileRatio = 0;
    EXPECT_EQ (s.layer.buildShapeSheet(), nullptr);
    // Generation must cope with the missing sheet: it adds no pieces and leaves a message in
    // lastGenerationProblem.
    s.layer.createPuzzleMasks();
    EXPECT_TRUE (s.layer.tiles.empty());
    EXPECT_FALSE (s.layer.lastGenerationProblem.isEmpty());
}

TEST (PuzzlePiecesShapes, PieceFactorySeedsEachPieceFromItsPlace)
{
    Shapes s;
    auto& a = s.layer.getPuzzleSettings();
    const struct
    {
        float seed, cx, cy;
        int index;
    } cases[] = {
        { 0.25f, 120.7f, 40.2f, 0 },
        { 0.5f, 4999.0f, 4999.0f, 3 },  // cx x cy above 2^24: the sum is grouped as stated
        { 0.75f, 4097.0f, 4097.0f, 0 }, // where the other grouping would round differently
        { 1.0e7f, 10.0f, 10.0f, 0 },    // beyond int32: saturated
        { std::numeric_limits<float>::quiet_NaN(), 10.0f, 10.0f, 0 },
    };
    for (const auto& c : cases)
    {
        a.seed = c.seed;
        // The pieces accumulate over the cases, so a piece's position in tiles matches its case.
        // The checks after the loop rely on this when they read tiles[3] and tiles[2].
        const size_t before = s.layer.tiles.size();
        auto* piece = s.layer.createPiecesFromRegions (c.index, { c.cx, c.cy }, { 30.0f, 40.0f });
        ASSERT_EQ (s.layer.tiles.size(), before + 1);
        EXPECT_EQ (s.layer.tiles.back(), piece);

        // The seed uses the centre before truncation: the first case gives 250 + (120.7 x 40.2 +
        // 1), about 5103, while the stored centre is 120, 40. The brackets are part of the
        // contract, because float addition is not associative.
        const float sum = c.seed * 1000.0f + (c.cx * c.cy + (float) (c.index + 1));
        EXPECT_EQ (piece->seed, seedFromFloat (sum)) << c.seed << " " << c.cx;
        EXPECT_FLOAT_EQ (piece->center.x, std::trunc (c.cx));
        EXPECT_FLOAT_EQ (piece->center.y, std::trunc (c.cy));
        EXPECT_FLOAT_EQ (piece->scale.x, 30.0f);
        EXPECT_FLOAT_EQ (piece->scale.y, 40.0f);
        // The name depends on the index alone, so the four cases with index 0 share one name.
        EXPECT_EQ (piece->puzzlePieceFileName, "puzzlePieceFileName" + juce::String (c.index));
    }
    // 1.0e7 x 1000 is 1e10, above the largest int32 of 2147483647, so the seed stops at that
    // limit.
    EXPECT_EQ (s.layer.tiles[3]->seed, std::numeric_limits<int32_t>::max());
    // The grouping matters above 2^24: 0.75 x 1000 + 4097 x 4097 + 1 in the other order rounds elsewhere.
    const float other = (0.75f * 1000.0f + 4097.0f * 4097.0f) + 1.0f;
    EXPECT_NE (s.layer.tiles[2]->seed, seedFromFloat (other));
}
