/*
 * Checks the geometry and pixel values of shape sheets on small synthetic masks with results
 * worked out by hand, so no artwork is loaded. Tiles come from the helpers or are painted in the
 * test, pass through buildFromTile or stampTile, and the finished sheet is read back byte by byte
 * or by its bounds. The sizing, cropping and seed functions are called directly. Many expected
 * numbers depend on integer division or truncation, so a change to rounding in float would break
 * them. Images returned as raw pointers are owned by Mask from the moment they are returned.
 */
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"
#include "layers/PuzzlePieces/SxBevelStraightSoft.h"

#include "imaging/SxImageRgbaBytes.h"
#include "tests/harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
using Mask = std::unique_ptr<SxImageAlphaByte>;

// Widened to int so that a failed comparison prints a number and not a character.
int at (const SxImageAlphaByte& m, int x, int y) { return m.getRow (y)[x]; }

// Only one byte is written, so the tile relies on a new image starting at zero. Stamps screen, and
// screening with zero changes nothing, so overlapping tiles cannot hide each other's marks: each
// stamp leaves one readable point that gives away its origin.
Mask markerTile (int w, int h, int mx, int my, juce::uint8 value)
{
    Mask m (new SxImageAlphaByte (w, h));
    m->getRow (my)[mx] = value;
    return m;
}

Mask filledTile (int w, int h, juce::uint8 value)
{
    Mask m (new SxImageAlphaByte (w, h));
    m->fillRect (PixelRect::wholeImage (w, h), value);
    return m;
}

int countNonZero (const SxImageAlphaByte& m)
{
    int n = 0;
    for (int y = 0; y < m.getHeight(); ++y)
        for (int x = 0; x < m.getWidth(); ++x)
            n += at (m, x, y) != 0 ? 1 : 0;
    return n;
}
} // namespace

// The profile is linear up to 0.2 and flat after it: 0.1 / 0.2 gives 0.5. NaN has to come out as
// full height, so it cannot spread into the pixels.
TEST (SxBevelStraightSoft, ProfileRisesOverTheFirstFifth)
{
    SxBevelStraightSoft profile;
    const struct
    {
        float in, out;
    } cases[] = { { 0.0f, 0.0f },
                  { 0.1f, 0.5f },
                  { 0.2f, 1.0f },
                  { 1.0f, 1.0f },
                  { std::numeric_limits<float>::quiet_NaN(), 1.0f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (profile.bevelProfile (c.in, 12.0f, 7.0f, 1.0f), c.out) << c.in;
}

// The aspect is kept between last-pixel coordinates, not between sizes: for 1000 x 500 the short
// side is 499 x 4999 / 999 = 2496.998, truncated to 2496, plus one. With a side of one pixel that
// ratio has a zero in it, so such pictures keep their own size.
TEST (PuzzleShapeSheet, SheetSizeKeepsThePictureAspectOnA5000Side)
{
    const struct
    {
        int w, h, sw, sh;
    } cases[] = {
        { 1000, 500, 5000, 2497 }, { 1024, 768, 5000, 3749 }, { 777, 777, 5000, 5000 }, { 500, 1000, 2497, 5000 },
        { 1, 300, 1, 300 },        { 300, 1, 300, 1 },        { 1, 1, 1, 1 },
    };
    for (const auto& c : cases)
    {
        // Starting at -1 makes an output that was never written fail the comparison.
        int sw = -1, sh = -1;
        PuzzleShapeSheet::getSheetSize (c.w, c.h, sw, sh);
        EXPECT_EQ (sw, c.sw) << c.w << "x" << c.h;
        EXPECT_EQ (sh, c.sh) << c.w << "x" << c.h;
    }

    // A one-pixel side takes the origin rule: no centring offsets.
    const PixelRect f = PuzzleShapeSheet::getSheetFrame (1, 300);
    // Rectangle edges are inclusive, so 300 rows end at 299 and a single column has left equal to
    // right.
    EXPECT_EQ (f, PixelRect (0.0f, 0.0f, 0.0f, 299.0f));
}

TEST (PuzzleShapeSheet, StampScreensAndClips)
{
    // Stamped at (1, 1), the 3 x 3 tile covers columns 1 to 3 and rows 1 to 3, and row 3 lies
    // below this three-row sheet.
    SxImageAlphaByte sheet (4, 3);
    sheet.getRow (1)[1] = 100;
    Mask tile = filledTile (3, 3, 128);
    tile->getRow (0)[0] = 255;

    PuzzleShapeSheet::stampTile (sheet, *tile, 1, 1);
    PuzzleShapeSheet::stampTile (sheet, *tile, -5, -5); // wholly outside: nothing

    EXPECT_EQ (at (sheet, 1, 1), 255); // 100 + 155 * 255 / 255
    EXPECT_EQ (at (sheet, 2, 1), 128); // 0 + 255 * 128 / 255
    EXPECT_EQ (at (sheet, 0, 0), 0);
    EXPECT_EQ (at (sheet, 3, 2), 128);                   // clipped at the right and bottom
    PuzzleShapeSheet::stampTile (sheet, *tile, 1, 1);    // again over 128: 128 + floor (127 * 128 / 255)
    EXPECT_EQ (at (sheet, 2, 1), 128 + 127 * 128 / 255); // 191, floor not rounding
}

TEST (PuzzleShapeSheet, GridOriginsAndPitches)
{
    // Sizes chosen so k = 1 and the tile keeps its size; one marked byte per tile shows where each lands.
    struct Case
    {
        int style;
        float s;
        int tileSide, marker;
        int firstX, firstY, pitchX, pitchY;
    };
    const Case cases[] = {
        // stepX = 1000 - 720 = 280, 5000 % 280 = 240, x0 = trunc (-720 - 20) = -740, marker 800 -> 60
        // stepY = 1000 - 761 = 239, 5000 % 239 = 220, y0 = trunc (-761 - 9.5) = -770, marker 800 -> 30
        { 0, 1.2f, 1000, 800, 60, 30, 280, 239 },
        // stepX = 800 - 377 = 423, 5000 % 423 = 347, x0 = trunc (trunc (-377 - 26.5) - 423) = -826,
        // marker 30 -> -796, first inside -796 + 2 x 423 = 50
        { 3, 0.7f / 0.65f, 800, 30, 50, 50, 423, 423 },
    };

    for (const auto& c : cases)
    {
        // The hand-worked positions hold only at a scale of exactly 1. At another scale the tile
        // would be resized first, which would move or blur the single marked byte.
        ASSERT_EQ (PuzzleShapeSheet::getStyle (c.style, c.s).k, 1.0f) << c.style;
        Mask tile = markerTile (c.tileSide, c.tileSide, c.marker, c.marker, 200);
        Mask sheet (PuzzleShapeSheet::buildFromTile (*tile, c.style, c.s, 0.0f, 1000, 1000));
        ASSERT_EQ (sheet->getWidth(), 5000);
        ASSERT_EQ (sheet->getHeight(), 5000);

        EXPECT_EQ (at (*sheet, c.firstX, c.firstY), 200) << c.style;
        EXPECT_EQ (at (*sheet, c.firstX + c.pitchX, c.firstY), 200) << c.style;
        EXPECT_EQ (at (*sheet, c.firstX, c.firstY + c.pitchY), 200) << c.style;
        // Several steps away from the first mark, a small error in the pitch has added up enough
        // to miss the pixel.
        EXPECT_EQ (at (*sheet, c.firstX + 3 * c.pitchX, c.firstY + 5 * c.pitchY), 200) << c.style;
        EXPECT_EQ (at (*sheet, c.firstX - c.pitchX, c.firstY + 1), 0) << c.style;

        // Every marked byte sits on the lattice, and the lattice reaches the far edges.
        int onLattice = 0, lastX = 0, lastY = 0;
        // Walks the expected lattice and remembers the last hit in each direction. A mark off the
        // lattice makes the count of nonzero bytes larger than onLattice, and a layout that stops
        // early leaves lastX or lastY more than one pitch from the far edge.
        for (int y = c.firstY; y < 5000; y += c.pitchY)
            for (int x = c.firstX; x < 5000; x += c.pitchX)
                if (at (*sheet, x, y) == 200)
                    ++onLattice, lastX = x, lastY = y;
        EXPECT_EQ (countNonZero (*sheet), onLattice) << c.style;
        EXPECT_GT (lastX, 5000 - c.pitchX - 1) << c.style;
        EXPECT_GT (lastY, 5000 - c.pitchY - 1) << c.style;
    }
}

TEST (PuzzleShapeSheet, StaggeredRowsFlipTheirShift)
{
    // k = 1: stepX = 500 + 97 = 597, row step (1000 - 415) / 2 = 292.5, shift 149, y0 = -915.
    // Row starts: x = 149 - 500 = -351 (rows 0, 2), -149 - 500 = -649 (row 1); rows at -915, -622, -329.
    ASSERT_EQ (PuzzleShapeSheet::getStyle (2, 1.0f).k, 1.0f);
    Mask tile = markerTile (500, 1000, 400, 920, 200);
    Mask sheet (PuzzleShapeSheet::buildFromTile (*tile, 2, 1.0f, 0.0f, 1000, 1000));

    // Each mark is a tile origin plus the marker offset (400, 920): row 0 gives -351 + 400 = 49
    // and -915 + 920 = 5, with the next tile at 49 + 597 = 646. Row 1 gives -649 + 400 = -249, off
    // the sheet, so its first visible mark is -249 + 597 = 348. Row 2 is back at 49.
    const struct
    {
        int x, y;
    } marks[] = { { 49, 5 }, { 646, 5 }, { 348, 298 }, { 945, 298 }, { 49, 591 } };
    for (const auto& m : marks)
        EXPECT_EQ (at (*sheet, m.x, m.y), 200) << m.x << "," << m.y;
    // These two points would be marked if the rows had each other's shift.
    EXPECT_EQ (at (*sheet, 348, 5), 0);
    EXPECT_EQ (at (*sheet, 49, 298), 0);
}

TEST (PuzzleShapeSheet, RoundStyleDrawsOneScaledTileInTheCentre)
{
    // s = 0: k = 0.5, a 200 x 200 tile drawn 100 x 100 about (2500, 2500) without being resized first.
    Mask tile = filledTile (200, 200, 180);
    Mask sheet (PuzzleShapeSheet::buildFromTile (*tile, 4, 0.0f, 0.0f, 1000, 1000));

    // Drawn 100 wide, the square spans about 2450 to 2549, so 2452 is inside while 2440 and 2560
    // are outside. At its full 200 pixels it would cover all four points.
    EXPECT_EQ (at (*sheet, 2500, 2500), 180);
    EXPECT_EQ (at (*sheet, 2452, 2452), 180);
    EXPECT_EQ (at (*sheet, 2440, 2500), 0);
    EXPECT_EQ (at (*sheet, 2500, 2560), 0);
    const PixelRect b = sheet->getBoundsAbove (0);
    EXPECT_NEAR (b.right - b.left + 1.0f, 100.0f, 1.0f);
    EXPECT_NEAR ((b.left + b.right) * 0.5f, 2500.0f, 1.0f);
}

TEST (PuzzleShapeSheet, InsetLeavesAMarginOfTwoPercent)
{
    // A solid tile larger than its pitch of 280 x 239 leaves no gaps, so the bounds of the nonzero
    // pixels show the margin and nothing else. Each side is measured separately, which also
    // catches a sheet that is shrunk off centre.
    Mask tile = filledTile (1000, 1000, 255);
    for (float inset : { 0.0f, 0.16f })
    {
        Mask sheet (PuzzleShapeSheet::buildFromTile (*tile, 0, 1.2f, inset, 1000, 1000));
        const PixelRect b = sheet->getBoundsAbove (0);
        const float margin = inset > 0.0f ? 100.0f : 0.0f; // 0.02 x 5000
        EXPECT_NEAR (b.left, margin, 1.0f) << inset;
        EXPECT_NEAR (b.top, margin, 1.0f) << inset;
        EXPECT_NEAR (4999.0f - b.right, margin, 1.0f) << inset;
        EXPECT_NEAR (4999.0f - b.bottom, margin, 1.0f) << inset;
        EXPECT_EQ (at (*sheet, 2500, 2500), 255) << inset;
    }
}

TEST (PuzzleShapeSheet, SameInputsGiveTheSameSheet)
{
    Mask tile (new SxImageAlphaByte (900, 900));
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 900; ++x)
            tile->getRow (y)[x] = (juce::uint8) ((x * 7 + y * 13) & 255);

    Mask a (PuzzleShapeSheet::buildFromTile (*tile, 1, 0.5f, 0.1f, 640, 480));
    Mask b (PuzzleShapeSheet::buildFromTile (*tile, 1, 0.5f, 0.1f, 640, 480));
    // The byte comparison below takes its length from the first sheet alone, so equal sizes must
    // be established before it.
    ASSERT_EQ (a->getWidth(), b->getWidth());
    ASSERT_EQ (a->getHeight(), b->getHeight());
    EXPECT_EQ (std::memcmp (a->pixels, b->pixels, (size_t) a->getWidth() * (size_t) a->getHeight()), 0);
    // Two blank sheets would also compare equal.
    EXPECT_GT (countNonZero (*a), 0);
}

TEST (PuzzleShapeSheet, TilesWithoutPitchAndStylesOutOfRange)
{
    // A tile no larger than its overlap gives an empty sheet rather than a division by zero or endless loop.
    Mask small = filledTile (100, 100, 255);
    // Style 4 is left out because it places a single tile and has no pitch to run out of.
    for (int style : { 0, 1, 2, 3, 5 })
    {
        Mask sheet (PuzzleShapeSheet::buildFromTile (*small, style, 0.0f, 0.0f, 300, 200));
        EXPECT_EQ (countNonZero (*sheet), 0) << style;
    }

    // Indices outside the range are clamped to the nearest end.
    EXPECT_EQ (PuzzleShapeSheet::getStyle (-3, 0.5f).tileItem, "Puzzle 1_Tile");
    EXPECT_EQ (PuzzleShapeSheet::getStyle (9, 0.5f).tileItem, "Puzzle 6_Tile");
    EXPECT_EQ (PuzzleShapeSheet::getStyle (4, 0.5f).layout, PuzzleStyle::single);
    EXPECT_FALSE (PuzzleShapeSheet::getStyle (4, 0.5f).resizeTile);

    // A 1 x 1 working image has a 1 x 1 sheet.
    Mask one (PuzzleShapeSheet::buildFromTile (*small, 0, 0.5f, 0.16f, 1, 1));
    EXPECT_EQ (one->getWidth(), 1);
    EXPECT_EQ (one->getHeight(), 1);
}

TEST (PuzzleShapeSheet, CutoutAndConformSizes)
{
    // The long side is reduced to 1500, giving 1500 x 750, and a blank border of 10 pixels on each
    // side makes 1520 x 770. The shape therefore fills columns 10 to 1509, and the reads at 9, 10
    // and 1510 pin both edges of it.
    Mask builtIn (new SxImageAlphaByte (3000, 1500));
    builtIn->fillRect (PixelRect::wholeImage (3000, 1500), 255);
    Mask bordered (PuzzleShapeSheet::makeBuiltInCutoutMask (*builtIn));
    ASSERT_NE (bordered, nullptr);
    EXPECT_EQ (bordered->getWidth(), 1520);
    EXPECT_EQ (bordered->getHeight(), 770);
    EXPECT_EQ (at (*bordered, 9, 400), 0);
    EXPECT_EQ (at (*bordered, 10, 400), 255);
    EXPECT_EQ (at (*bordered, 1510, 400), 0);
    const QuadPoint placed = PuzzleShapeSheet::builtInCutoutSize (1520, 770);
    EXPECT_FLOAT_EQ (placed.x, 355.0f);
    EXPECT_NEAR (placed.y, 179.8355f, 0.001f); // 355 x 770 / 1520

    const struct
    {
        int w, h;
        float r, sx, sy;
    } custom[] = { { 2000, 1000, 0.0f, 200.0f, 100.0f },
                   { 2000, 1000, 1.0f, 350.0f, 175.0f },
                   { 1000, 1000, 0.0f, 275.0f, 275.0f },
                   { 1000, 1000, 1.0f, 375.0f, 375.0f },
                   { 1000, 3000, 0.0f, 100.0f, 300.0f } };
    // Both sides are checked because the size must keep the mask's own aspect at either end of r.
    for (const auto& c : custom)
    {
        const QuadPoint s = PuzzleShapeSheet::customCutoutSize (c.w, c.h, c.r);
        EXPECT_NEAR (s.x, c.sx, 0.01f) << c.w << "x" << c.h << " r " << c.r;
        EXPECT_NEAR (s.y, c.sy, 0.01f) << c.w << "x" << c.h << " r " << c.r;
    }

    // Conform fit by integer division: 4 x 3 into 11 x 11 is h = 10 x 2 / 3 = 6, not 6.67.
    const struct
    {
        int mw, mh, w, h;
        float fw, fh;
    } fits[] = { { 4, 3, 11, 11, 11.0f, 7.0f },
                 { 101, 51, 1001, 1001, 1001.0f, 501.0f },
                 { 51, 101, 1001, 501, 251.0f, 501.0f },
                 { 1, 40, 1001, 501, 1.0f, 40.0f },
                 { 40, 1, 1001, 501, 40.0f, 1.0f } };
    // The fit works on sizes less one and adds the one back. For 51 x 101 into 1001 x 501, full
    // width needs a height of 1000 x 100 / 50 = 2000, more than 500, so the height rules and the
    // width is 500 x 50 / 100 = 250, plus one. A one-pixel side would divide by zero, so those
    // masks keep their size.
    for (const auto& f : fits)
    {
        const QuadPoint s = PuzzleShapeSheet::fitConformSize (f.mw, f.mh, f.w, f.h);
        EXPECT_EQ (s.x, f.fw) << f.mw << "x" << f.mh;
        EXPECT_EQ (s.y, f.fh) << f.mw << "x" << f.mh;
    }
}

TEST (PuzzleShapeSheet, CropAndLongSideResize)
{
    SxImageAlphaByte mask (40, 30);
    // Inclusive edges make this 10 x 5 pixels, the 50 bytes counted in the crop.
    mask.fillRect ({ 5.0f, 7.0f, 14.0f, 11.0f }, 200);
    mask.getRow (20)[30] = 50; // not above 50: outside the crop
    Mask crop (PuzzleShapeSheet::cropToContent (mask));
    ASSERT_NE (crop, nullptr);
    EXPECT_EQ (crop->getWidth(), 10);
    EXPECT_EQ (crop->getHeight(), 5);
    EXPECT_EQ (countNonZero (*crop), 50);

    SxImageAlphaByte faint (10, 10);
    faint.fillRect (PixelRect::wholeImage (10, 10), 50);
    // With no pixel above the threshold there is nothing to crop to and the result is null, which
    // callers must handle.
    EXPECT_EQ (PuzzleShapeSheet::cropToContent (faint), nullptr);

    // A resize whose short side would be 0 leaves the mask alone.
    SxImageAlphaByte thin (30000, 1);
    EXPECT_FALSE (PuzzleShapeSheet::resizeLongSideTo (thin, 3000.0f, 4));
    EXPECT_EQ (thin.getWidth(), 30000);
    SxImageAlphaByte wide (600, 200);
    EXPECT_TRUE (PuzzleShapeSheet::resizeLongSideTo (wide, 3000.0f, 4));
    EXPECT_EQ (wide.getWidth(), 3000);
    EXPECT_EQ (wide.getHeight(), 1000);
}

TEST (PuzzleShapeSheet, PieceSeedGroupsTheCentreProductWithTheIndex)
{
    // 5000 x 4000 + 2 = 20000002 is exact only to 2 above 2^24: grouped it gives 20000128, added left to
    // right (20000125 first) 20000126.
    EXPECT_EQ (PuzzleShapeSheet::pieceSeedValue (0.125f, 5000.0f, 4000.0f, 1), 20000128.0f);
    // Shows the parts of the sum: 2 x 1000, plus 10.5 x 4 = 42, plus the index counted from one,
    // makes 2043.
    EXPECT_EQ (PuzzleShapeSheet::pieceSeedValue (2.0f, 10.5f, 4.0f, 0), 2043.0f);
}
