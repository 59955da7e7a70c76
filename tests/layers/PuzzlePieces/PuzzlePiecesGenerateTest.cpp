// The puzzle layer's piece generator over small synthetic sheets, and once over the product pack.

#include "PuzzleTestPacks.h"
#include "PuzzleTestSupport.h"

#include "../TestLayers.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxRegionLabelling.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerManager.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"
#include "layers/PuzzlePieces/PuzzlePiecesMap.h"
#include "layers/PuzzlePieces/PuzzleSheetPasses.h"
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"
#include "layers/StaticImageLayer.h"
#include "tests/harness/TestHarness.h"
#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"
#include "toolkit/SxCheckbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

namespace
{
/** Shows the state on the toolkit checkbox, as the program's presenter does, and counts the calls. */
struct ScopedCheckboxPresenter
{
    ScopedCheckboxPresenter()
    {
        setCheckboxStatePresenter (
            [this] (juce::Component& control, bool checked)
            {
                ++shown;
                if (auto* checkbox = dynamic_cast<SxCheckbox*> (&control))
                    checkbox->setChecked (checked);
            });
    }
    ~ScopedCheckboxPresenter() { setCheckboxStatePresenter ({}); }
    int shown = 0;
};

int at (const SxImageAlphaByte& m, int x, int y) { return m.getRow (y)[x]; }

/** The single-tile style at k = 1 draws its tile unscaled in the middle of the sheet. */
constexpr int singleStyle = 4;
constexpr float unitScaleSize = 0.5f / 1.15f;

using MaskRef = SxImageRef<SxImageAlphaByte>;

/** A puzzle layer whose work image has the working image's size, on the single-tile style at k = 1. */
struct PuzzleRun : public Puzzle
{
    PuzzleRun (int width, int height) : Puzzle (width, height)
    {
        layer.workImage = new SxImageRgbaBytes (width, height);
        settle (singleStyle, unitScaleSize, 0.25f);
    }

    void settle (int style, float size, float seed)
    {
        auto& a = layer.getPuzzleSettings();
        a.tileRatio = style;
        a.tileSize = size;
        a.seed = seed;
        a.imageShift = 0.5f;
        a.curl = 0.5f;
        layer.tileInset = 0.0f;
    }

    std::vector<PuzzlePiecesPlacement*> pieces() const
    {
        std::vector<PuzzlePiecesPlacement*> result;
        for (auto* tile : layer.tiles)
            result.push_back (dynamic_cast<PuzzlePiecesPlacement*> (tile));
        return result;
    }

    /** The pieces in the order they were created (their file names carry the region index). */
    std::vector<PuzzlePiecesPlacement*> piecesByRegion() const
    {
        auto result = pieces();
        std::sort (result.begin(), result.end(), [] (auto* a, auto* b) { return index (*a) < index (*b); });
        return result;
    }

    static int index (const PuzzlePiecesPlacement& p)
    {
        return p.puzzlePieceFileName.fromFirstOccurrenceOf ("puzzlePieceFileName", false, false).getIntValue();
    }

    /** The sheet the layer builds now, with its frame and footprint. */
    MaskRef sheet() { return MaskRef::adopt (layer.buildShapeSheet()); }

    SxPlacement frameOf (const SxImageAlphaByte& s) const
    {
        return PuzzleSheetPasses::makeSheetFrame (s.getWidth(), s.getHeight());
    }

    SxPlacement footprintOf (const SxImageAlphaByte& s) const
    {
        return PuzzleSheetPasses::makeFootprint (PuzzleSheetPasses::getFootprintRect (
            s.getWidth(), s.getHeight(), layer.workImage->getWidth(), layer.workImage->getHeight()));
    }
};

/** A piece carried back into the sheet: its region's box there (the piece is the box plus the margin). */
PixelRect sheetBoxOf (const PuzzlePiecesPlacement& piece, const SxPlacement& footprint, const SxPlacement& frame)
{
    SxPlacement q;
    q.center = piece.center;
    q.scale = piece.scale;
    q.orientation = piece.orientation;
    q.update();
    q.moveWithReference (frame, footprint);
    const int cx = (int) std::lround (q.center.x), cy = (int) std::lround (q.center.y);
    const int w = (int) std::lround (q.scale.x) - 20, h = (int) std::lround (q.scale.y) - 20;
    const float left = (float) (cx - w / 2), top = (float) (cy - h / 2);
    return { left, top, left + (float) w - 1.0f, top + (float) h - 1.0f };
}

/** A tile of square cells (light) parted by dark lines, cell pitch p, line width l. */
SxImageAlphaByte cellTile (int w, int h, int pitch, int line)
{
    SxImageAlphaByte m (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.getRow (y)[x] = (x % pitch < line || y % pitch < line) ? 0 : 255;
    return m;
}

/** A mask of a disc of the given radius in the middle of a size x size mask. */
SxImageAlphaByte discMask (int size, float radius)
{
    SxImageAlphaByte m (size, size);
    const float c = (float) size * 0.5f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            m.getRow (y)[x] = std::hypot ((float) x + 0.5f - c, (float) y + 0.5f - c) < radius ? 255 : 0;
    return m;
}

/** Adds a cut-out of that mask and placement to the layer. */
LayoutPuzzlePiecesPlacement* addCutout (PuzzlePieces& layer, const MaskRef& mask, QuadPoint centre, QuadPoint size,
                                        double orientation = 0.0)
{
    auto* cutout = layer.layoutTiles.add (new LayoutPuzzlePiecesPlacement());
    cutout->setShapeMask (mask.get());
    cutout->center = centre;
    cutout->scale = size;
    cutout->orientation = orientation;
    cutout->update();
    return cutout;
}

void setConform (PuzzlePieces& layer, const MaskRef& mask, QuadPoint centre, QuadPoint size)
{
    auto& a = layer.getPuzzleSettings();
    a.setConformShape (mask.get());
    a.conformPlacement.center = centre;
    a.conformPlacement.scale = size;
    a.conformPlacement.orientation = 0.0;
    a.conformPlacement.update();
}

/** Hash of every piece's mask, placement and order. */
juce::uint64 hashPieces (const std::vector<PuzzlePiecesPlacement*>& pieces)
{
    juce::uint64 h = 1469598103934665603ull;
    auto mix = [&h] (const void* data, size_t n)
    {
        auto* bytes = static_cast<const juce::uint8*> (data);
        for (size_t i = 0; i < n; ++i)
            h = (h ^ bytes[i]) * 1099511628211ull;
    };
    for (auto* p : pieces)
    {
        mix (&p->center, sizeof (float) * 2);
        mix (&p->scale, sizeof (float) * 2);
        mix (&p->seed, sizeof (p->seed));
        mix (p->pieceMask->getRow (0), (size_t) p->pieceMask->getWidth() * (size_t) p->pieceMask->getHeight());
    }
    return h;
}
} // namespace

TEST (PuzzlePiecesGenerate, SheetsWithoutPiecesStillSetTheFlags)
{
    // A tile whose brightest byte is 99, and a full tile under an all-zero conform shape.
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE (c == 0 ? "dark sheet" : "all-zero conform shape");
        PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", filledMask (200, 40, c == 0 ? 99 : 255) } });
        PuzzleRun p (1000, 100);
        if (c == 1)
            setConform (p.layer, makeSxImage<SxImageAlphaByte> (30, 30), { 500.0f, 50.0f }, { 1000.0f, 100.0f });
        p.layer.tiles.push_back (new PuzzlePiecesPlacement()); // an earlier generation's piece

        p.layer.createPuzzleMasks();
        EXPECT_TRUE (p.layer.tiles.empty());
        EXPECT_TRUE (p.layer.moveImageChecked);
        EXPECT_TRUE (p.layer.selectFirstTilePending);
    }
}

TEST (PuzzlePiecesGenerate, AThousandPiecesOfTheFirstRegionsInScanOrder)
{
    // 100 x 12 separate dots; the labeller stops after the first ten rows.
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", dotMask (1200, 144, 6, 12) } });
    PuzzleRun p (1000, 100);
    const MaskRef sheet = p.sheet();
    ASSERT_NE (sheet, nullptr);

    std::vector<PixelRect> boxes;
    std::vector<QuadPoint> seeds;
    labelRegions (*sheet, nullptr, boxes, seeds, 100, true);
    ASSERT_EQ (boxes.size(), maximumRegionCount);
    const float lastRow = boxes.back().top;
    int dotsBelow = 0; // the dots the cap leaves out
    for (int y = (int) lastRow + 7; y < sheet->getHeight(); ++y)
        for (int x = 1; x < sheet->getWidth(); ++x)
            dotsBelow += at (*sheet, x, y) >= 100 && at (*sheet, x - 1, y) < 100 && at (*sheet, x, y - 1) < 100;
    EXPECT_EQ (dotsBelow, 200);

    p.layer.createPuzzleMasks();
    const auto pieces = p.piecesByRegion();
    ASSERT_EQ (pieces.size(), maximumRegionCount);

    const SxPlacement frame = p.frameOf (*sheet), footprint = p.footprintOf (*sheet);
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        ASSERT_EQ (PuzzleRun::index (*pieces[i]), (int) i);
        EXPECT_EQ (sheetBoxOf (*pieces[i], footprint, frame), boxes[i]) << i;
    }
}

TEST (PuzzlePiecesGenerate, PieceMasksAreCopiesOfTheirRegions)
{
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", cellTile (600, 160, 40, 6) } });
    PuzzleRun p (1000, 100);
    const MaskRef sheet = p.sheet();
    PuzzlePiecesMap oracle;
    oracle.extractRegions (*sheet);
    ASSERT_GT (oracle.size(), 20);

    p.layer.createPuzzleMasks();
    const auto pieces = p.piecesByRegion();
    ASSERT_EQ ((int) pieces.size(), oracle.size());

    const SxPlacement frame = p.frameOf (*sheet), footprint = p.footprintOf (*sheet);
    std::set<const SxImageAlphaByte*> masks;
    for (int i = 0; i < oracle.size(); ++i)
    {
        const auto& piece = *pieces[(size_t) i];
        const PixelRect& box = oracle.boxes[(size_t) i];
        ASSERT_NE (piece.pieceMask, nullptr);
        const SxImageAlphaByte& m = *piece.pieceMask;
        EXPECT_EQ (m.getReferenceCount(), 1);
        masks.insert (&m);
        ASSERT_EQ (m.getWidth(), (int) (box.right - box.left) + 21);
        ASSERT_EQ (m.getHeight(), (int) (box.bottom - box.top) + 21);

        // Graded values of the region at (10, 10), nothing in the margin or outside the region.
        for (int y = 0; y < m.getHeight(); ++y)
            for (int x = 0; x < m.getWidth(); ++x)
            {
                const int sx = (int) box.left + x - 10, sy = (int) box.top + y - 10;
                const bool inBox = x >= 10 && y >= 10 && x < m.getWidth() - 10 && y < m.getHeight() - 10;
                const int s = inBox ? at (*sheet, sx, sy) : 0;
                const int g = (int) ((float) (s - 100) / 155.0f * 255.0f);
                const int expected = s < 100 ? 0 : (g == 255 ? 255 : g + 1);
                ASSERT_EQ (at (m, x, y), expected) << i << " at " << x << "," << y;
            }

        // The recorded original place is where the piece was put, the sheet box carried onto the image.
        EXPECT_EQ (sheetBoxOf (piece, footprint, frame), box) << i;
        EXPECT_TRUE (piece.originalCenter.x == piece.center.x && piece.originalCenter.y == piece.center.y);
        EXPECT_TRUE (piece.originalScale.x == piece.scale.x && piece.originalScale.y == piece.scale.y);
        EXPECT_FLOAT_EQ (piece.originalOrientation, (float) piece.orientation);
        EXPECT_FALSE (piece.tileMoved);
    }
    EXPECT_EQ (masks.size(), pieces.size());
}

TEST (PuzzlePiecesGenerate, PiecesArePlacedShuffledAndTheFirstMadeIsSelected)
{
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", cellTile (600, 160, 40, 6) } });
    PuzzleRun p (1000, 100);
    p.layer.createPuzzleMasks();
    const auto created = p.piecesByRegion();
    const int n = (int) created.size();
    ASSERT_GT (n, 20);

    // Replays the shuffle: the last piece's update left the generator after its seed and five draws.
    std::vector<PuzzlePiecesPlacement*> order = created;
    juce::Random replay ((juce::int64) created.back()->seed);
    for (int i = 0; i < 5; ++i)
        replay.nextFloat();
    for (int i = 0; i < n; ++i)
        std::swap (order[(size_t) i], order[(size_t) std::min (n - 1, (int) (replay.nextFloat() * (float) n))]);
    EXPECT_EQ (order, p.pieces());

    int selected = 0;
    for (auto* piece : created)
        selected += piece->isSelected ? 1 : 0;
    EXPECT_EQ (selected, 1);
    EXPECT_TRUE (created.front()->isSelected);

    // Each piece's look comes from its own seed; its photo is the work image grown by the image shift.
    const auto& a = p.layer.getPuzzleSettings();
    for (auto* piece : created)
    {
        juce::Random r ((juce::int64) piece->seed);
        for (int i = 0; i < 5; ++i)
            r.nextFloat();
        const float r1 = r.nextFloat(), r2 = r.nextFloat(), r3 = r.nextFloat();
        const float grow = 1.0f + r1 * 0.1f * a.imageShift;
        EXPECT_FLOAT_EQ (piece->imagePlacement.scale.x, 1000.0f * grow);
        EXPECT_FLOAT_EQ (piece->imagePlacement.scale.y, 100.0f * grow);
        EXPECT_FLOAT_EQ ((float) piece->imagePlacement.orientation, (r2 * 0.1f - 0.05f) * a.imageShift);
        EXPECT_FLOAT_EQ (piece->curl, r3 * a.curl);
        EXPECT_FLOAT_EQ (piece->imagePlacement.center.x, 500.0f);
        EXPECT_FLOAT_EQ (piece->imagePlacement.center.y, 50.0f);
    }
}

TEST (PuzzlePiecesGenerate, SameSeedSameSettingsSamePieces)
{
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", cellTile (600, 160, 40, 6) } });
    PuzzleRun p (1000, 100);
    addCutout (p.layer, makeSxImage<SxImageAlphaByte> (discMask (60, 25.0f)), { 500.0f, 50.0f }, { 40.0f, 40.0f });

    p.layer.createPuzzleMasks();
    const auto first = hashPieces (p.pieces());
    const size_t count = p.pieces().size();
    sharedRandomFloat(); // whatever the generator did in between
    p.layer.createPuzzleMasks();
    EXPECT_EQ (p.pieces().size(), count);
    EXPECT_EQ (hashPieces (p.pieces()), first);

    p.settle (singleStyle, unitScaleSize, 0.75f);
    p.layer.createPuzzleMasks();
    EXPECT_NE (hashPieces (p.pieces()), first);
}

TEST (PuzzlePiecesGenerate, ConformShapeTrimsThePieces)
{
    // Cells of 40 sheet pixels; the conform shape keeps the left half of the image, its soft edge
    // running through a column of cells.
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", cellTile (1220, 160, 40, 6) } });
    PuzzleRun p (1000, 100);
    const auto half = makeSxImage<SxImageAlphaByte> (20, 10);
    half->fillRect ({ 0.0f, 0.0f, 9.0f, 9.0f }, 255);
    setConform (p.layer, half, { 500.0f, 50.0f }, { 1000.0f, 100.0f });

    const MaskRef sheet = p.sheet();
    const SxPlacement frame = p.frameOf (*sheet), footprint = p.footprintOf (*sheet);
    p.layer.createPuzzleMasks();
    const auto pieces = p.pieces();
    ASSERT_FALSE (pieces.empty());

    // The edge in sheet pixels, from the conform mask drawn as the generator draws it.
    SxImageAlphaByte conform (sheet->getWidth(), sheet->getHeight());
    SxPlacement moved (p.layer.getPuzzleSettings().conformPlacement);
    moved.moveWithReference (frame, footprint);
    const PixelRect clip = PixelRect::wholeImage (conform.getWidth(), conform.getHeight());
    moved.warpMaskInto (conform, *half, &clip, true, true, 1.0f);

    const int row = sheet->getHeight() / 2;
    int cutAt = -1; // the last column where c / 255 x 255 still reaches 100
    for (int x = 0; x < conform.getWidth(); ++x)
        if ((int) ((float) at (conform, x, row) / 255.0f * 255.0f) >= 100)
            cutAt = x;
    ASSERT_GT (cutAt, 2400);
    ASSERT_LT (cutAt, 2600);

    float right = 0.0f;
    int cut = 0;
    for (auto* piece : pieces)
    {
        const PixelRect b = sheetBoxOf (*piece, footprint, frame);
        EXPECT_LE (b.right, (float) cutAt) << b.left;
        right = std::max (right, b.right);
        // A piece narrower than its cell's 34 light pixels ends at the edge.
        if (b.right - b.left + 1.0f < 30.0f && b.right > (float) cutAt - 40.0f)
            ++cut;
    }
    EXPECT_NEAR (right, (float) cutAt, 1.0f);
    EXPECT_GT (cut, 0);
}

TEST (PuzzlePiecesGenerate, CutoutBecomesOnePieceOfItsShape)
{
    // Cells of 80 sheet pixels over a 5000 x 995 sheet; a disc cut-out of radius 20 image pixels (100
    // sheet pixels) in the middle, inside a conform shape covering the whole image.
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", cellTile (4000, 800, 80, 6) } });
    PuzzleRun p (1000, 200);
    const auto disc = makeSxImage<SxImageAlphaByte> (discMask (400, 150.0f));
    auto* cutout = addCutout (p.layer, disc, { 500.0f, 100.0f }, { 100.0f, 100.0f });
    setConform (p.layer, makeSxImage<SxImageAlphaByte> (filledMask (10, 10, 255)), { 500.0f, 100.0f },
                { 1000.0f, 200.0f });

    const MaskRef sheet = p.sheet();
    const SxPlacement frame = p.frameOf (*sheet), footprint = p.footprintOf (*sheet);
    p.layer.createPuzzleMasks();

    // The cut-out's mask warped into the sheet frame.
    SxImageAlphaByte expected (sheet->getWidth(), sheet->getHeight());
    SxPlacement moved (*cutout);
    moved.moveWithReference (frame, footprint);
    const PixelRect clip = PixelRect::wholeImage (expected.getWidth(), expected.getHeight());
    moved.warpMaskInto (expected, *disc, &clip, true, true, 1.0f);

    const int cx = sheet->getWidth() / 2, cy = sheet->getHeight() / 2;
    const float sheetRadius = 150.0f / 400.0f * moved.scale.x;
    // The outline's radius in sheet pixels (20 mask pixels, well inside the mask's empty border).
    ASSERT_EQ (PuzzleSheetPasses::bevelRadius (100.0f, 100.0f), 20);
    const float outline = 20.0f * moved.scale.x / 400.0f;
    float closest = 1.0e9f;

    int holders = 0;
    for (auto* piece : p.pieces())
    {
        const PixelRect b = sheetBoxOf (*piece, footprint, frame);
        const SxImageAlphaByte& m = *piece->pieceMask;
        if (b.left <= (float) cx && b.right >= (float) cx && b.top <= (float) cy && b.bottom >= (float) cy)
        {
            ++holders;
            double both = 0.0, either = 0.0;
            for (int y = (int) b.top - 10; y <= (int) b.bottom + 10; ++y)
                for (int x = (int) b.left - 10; x <= (int) b.right + 10; ++x)
                {
                    const bool inPiece = at (m, x - (int) b.left + 10, y - (int) b.top + 10) != 0;
                    const bool inShape = at (expected, x, y) >= 128;
                    both += inPiece && inShape;
                    either += inPiece || inShape;
                }
            EXPECT_GE (both / either, 0.95);
            continue;
        }

        // Every other piece keeps clear of the disc by about the outline's width.
        float nearest = 1.0e9f;
        for (int y = 0; y < m.getHeight(); ++y)
            for (int x = 0; x < m.getWidth(); ++x)
                if (at (m, x, y) != 0)
                    nearest = std::min (nearest, std::hypot (b.left + (float) (x - 10) - (float) cx,
                                                             b.top + (float) (y - 10) - (float) cy));
        // Full strength up to 0.8 of the radius, less the disc's staircase edge.
        EXPECT_GT (nearest - sheetRadius, 0.8f * outline - 3.0f) << b.left << "," << b.top;
        closest = std::min (closest, nearest - sheetRadius);
    }
    EXPECT_EQ (holders, 1);
    EXPECT_LT (closest, outline + 3.0f); // and no wider than the radius
}

TEST (PuzzlePiecesGenerate, BadShapesStayInBounds)
{
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", cellTile (600, 160, 40, 6) } });
    PuzzleRun p (1000, 100);
    p.layer.createPuzzleMasks();
    const size_t plain = p.pieces().size();
    ASSERT_GT (plain, 0u);

    const auto plainHash = hashPieces (p.pieces());

    // Wholly off the footprint, of no size, without a mask: the same pieces.
    addCutout (p.layer, makeSxImage<SxImageAlphaByte> (filledMask (30, 30, 255)), { -400.0f, -300.0f },
               { 100.0f, 100.0f });
    addCutout (p.layer, makeSxImage<SxImageAlphaByte> (filledMask (30, 30, 255)), { 500.0f, 50.0f }, { 0.0f, 0.0f });
    addCutout (p.layer, nullptr, { 500.0f, 50.0f }, { 80.0f, 80.0f });
    p.layer.createPuzzleMasks();
    EXPECT_EQ (p.pieces().size(), plain);
    EXPECT_EQ (hashPieces (p.pieces()), plainHash);

    // A 1 x 1 mask rotated over the corner and a 1 x 1 conform shape read nothing outside (ASan).
    const auto dot = makeSxImage<SxImageAlphaByte> (filledMask (1, 1, 255));
    addCutout (p.layer, dot, { 990.0f, 95.0f }, { 300.0f, 300.0f }, 0.9);
    setConform (p.layer, makeSxImage<SxImageAlphaByte> (filledMask (1, 1, 255)), { 500.0f, 50.0f },
                { 1000.0f, 100.0f });
    p.layer.createPuzzleMasks();
    EXPECT_GT (p.pieces().size(), 0u);

    // A work image of one pixel has a one-pixel sheet and footprint.
    PuzzleRun one (1, 1);
    one.layer.createPuzzleMasks();
    EXPECT_LE (one.pieces().size(), 1u);
    EXPECT_TRUE (one.layer.selectFirstTilePending);
}

TEST (PuzzlePiecesGenerate, TheCheckboxMessageShowsTheFlag)
{
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", filledMask (20, 20, 0) } });
    PuzzleRun p (1000, 100);
    ScopedCheckboxPresenter presenter;
    SxCheckbox box ("moveImageCheckbox", "Move Image", nullptr);
    p.layer.moveImageCheckbox = &box;
    p.layer.createPuzzleMasks();
    EXPECT_FALSE (box.isChecked()); // not until the message arrives
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return box.isChecked(); }, 2000));
    EXPECT_EQ (presenter.shown, 1);
    p.layer.moveImageCheckbox = nullptr;
}

TEST (PuzzlePiecesGenerate, TheCheckboxMessageWaitsForTheStacksRenderThreads)
{
    PuzzlePack pack ({ { "Puzzle_Shapes", "Puzzle 5_Round", filledMask (20, 20, 0) } });
    PuzzleRun p (1000, 100);
    ScopedCheckboxPresenter presenter;
    SxCheckbox box ("moveImageCheckbox", "Move Image", nullptr);
    p.layer.moveImageCheckbox = &box;

    // A stack held in its render on a worker thread.
    struct Blocking : public FillLayer
    {
        void render (LayerRenderContext& context) override
        {
            entered.signal();
            release.wait (10000);
            FillLayer::render (context);
        }
        juce::WaitableEvent entered, release;
    };
    auto image = makeImage (16, 16, 0xff202020u);
    p.host.photo = image.get();
    LayerManager manager;
    manager.callback = &p.host;
    auto* still = new StaticImageLayer();
    still->sourceImage = image.get();
    manager.appendLayer (still);
    auto* blocking = new Blocking();
    manager.appendLayer (blocking);
    std::thread worker ([&] { manager.renderLayers (nullptr, false, false); });
    ASSERT_TRUE (blocking->entered.wait (10000));

    p.layer.layerManager = &manager;
    p.layer.createPuzzleMasks();
    tessaly::test::pumpFor (200);
    EXPECT_FALSE (box.isChecked());

    blocking->release.signal();
    worker.join();
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return box.isChecked(); }, 2000));
    p.layer.layerManager = nullptr;
    p.layer.moveImageCheckbox = nullptr;
    p.host.photo = p.photo.get();
}

TEST (PuzzlePiecesGenerate, ProductPackPiecesCoverThePhoto)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid());
    PuzzleRun p (1401, 934);
    p.settle (0, 0.5f, 0.25f);

    const MaskRef sheet = p.sheet();
    ASSERT_NE (sheet, nullptr);
    p.layer.createPuzzleMasks();
    const auto pieces = p.pieces();
    EXPECT_EQ (pieces.size(), 242u);

    // The union of the pieces drawn back onto the image.
    SxImageAlphaByte covered (1401, 934);
    const PixelRect whole = PixelRect::wholeImage (1401, 934);
    for (auto* piece : pieces)
        piece->warpMaskInto (covered, *piece->pieceMask, &whole, false, false, 1.0f);

    const PixelRect f = PuzzleSheetPasses::getFootprintRect (sheet->getWidth(), sheet->getHeight(), 1401, 934);
    double uncovered = 0.0, footprintPixels = 0.0;
    for (int y = (int) f.top; y <= (int) f.bottom; ++y)
        for (int x = (int) f.left; x <= (int) f.right; ++x)
        {
            footprintPixels += 1.0;
            uncovered += at (covered, x, y) == 0 ? 1.0 : 0.0;
        }
    double dark = 0.0;
    for (int y = 0; y < sheet->getHeight(); ++y)
        for (int x = 0; x < sheet->getWidth(); ++x)
            dark += at (*sheet, x, y) < 100 ? 1.0 : 0.0;
    const double darkShare = dark / ((double) sheet->getWidth() * sheet->getHeight());
    EXPECT_LT (uncovered / footprintPixels, darkShare + 0.02);
    EXPECT_GT (uncovered / footprintPixels, 0.0);

    // Each piece in a colour of its own over the photo.
    juce::Image photo = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("building.jpg"));
    ASSERT_TRUE (photo.isValid());
    juce::Image review = photo.rescaled (1401, 934).convertedToFormat (juce::Image::ARGB);
    juce::Random colours (7);
    SxImageAlphaByte one (1401, 934);
    for (auto* piece : pieces)
    {
        const juce::Colour colour ((juce::uint8) colours.nextInt (256), (juce::uint8) colours.nextInt (256),
                                   (juce::uint8) colours.nextInt (256));
        const PixelRect b = piece->getBounds();
        one.fillRect (b, 0);
        piece->warpMaskInto (one, *piece->pieceMask, &whole, true, true, 1.0f);
        for (int y = std::max (0, (int) b.top); y <= std::min (933, (int) b.bottom); ++y)
            for (int x = std::max (0, (int) b.left); x <= std::min (1400, (int) b.right); ++x)
                if (const int v = at (one, x, y); v > 0)
                    review.setPixelAt (x, y,
                                       review.getPixelAt (x, y).interpolatedWith (colour, 0.55f * (float) v / 255.0f));
    }
    tessaly::test::writeImageForReview (review, "puzzle-pieces-product-pack.png");
}
