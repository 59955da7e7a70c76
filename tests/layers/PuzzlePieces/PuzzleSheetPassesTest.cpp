#include "layers/PuzzlePieces/PuzzlePiecesMap.h"
#include "layers/PuzzlePieces/PuzzleSheetPasses.h"
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"
#include "tests/harness/TestHarness.h"
#include "tests/imaging/PlacementTestUtil.h"
#include "layers/PuzzlePieces/SxBevelStraightSoft.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
int at (const SxImageAlphaByte& m, int x, int y) { return m.getRow (y)[x]; }

using placement_test::makeQuad;

SxImageAlphaByte twoByTwo()
{
    SxImageAlphaByte m (2, 2);
    m.getRow (0)[0] = 0;
    m.getRow (0)[1] = 255;
    m.getRow (1)[0] = 100;
    m.getRow (1)[1] = 200;
    return m;
}
} // namespace

TEST (PuzzleSheetPasses, FootprintFitsByIntegerDivision)
{
    const struct
    {
        int sw, sh, w, h;
        PixelRect expected;
    } cases[] = {
        // h = 999 x 2496 / 4999 = 498 (498.8 in floats)
        { 5000, 2497, 1000, 500, { 0.0f, 0.0f, 999.0f, 498.0f } },
        // h = 999 > 499: width 499 x 4999 / 4999 = 499, dx = (999 - 499) / 2 = 250
        { 5000, 5000, 1000, 500, { 250.0f, 0.0f, 749.0f, 499.0f } },
        // h = 10 x 7 / 3 = 23 > 5: width 5 x 3 / 7 = 2 (2.14), dx = (10 - 2) / 2 = 4
        { 4, 8, 11, 6, { 4.0f, 0.0f, 6.0f, 5.0f } },
        // h = 10 x 3 / 7 = 4 (4.29), dy = (10 - 4) / 2 = 3
        { 8, 4, 11, 11, { 0.0f, 3.0f, 10.0f, 7.0f } },
        { 1, 300, 1000, 500, { 0.0f, 0.0f, 0.0f, 299.0f } },
        { 300, 1, 1000, 500, { 0.0f, 0.0f, 299.0f, 0.0f } },
        { 5000, 5000, 1, 1, { 0.0f, 0.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PuzzleSheetPasses::getFootprintRect (c.sw, c.sh, c.w, c.h), c.expected)
            << c.sw << "x" << c.sh << " on " << c.w << "x" << c.h;

    const SxPlacement f = PuzzleSheetPasses::makeFootprint ({ 250.0f, 0.0f, 749.0f, 499.0f });
    EXPECT_FLOAT_EQ (f.center.x, 500.0f);
    EXPECT_FLOAT_EQ (f.center.y, 250.0f);
    EXPECT_FLOAT_EQ (f.scale.x, 500.0f);
    EXPECT_FLOAT_EQ (f.scale.y, 500.0f);
}

TEST (PuzzleSheetPasses, BevelRadius)
{
    const struct
    {
        float w, h;
        int radius;
    } cases[] = { { 512.0f, 100.0f, 4 }, // k = 0.5
                  { 10.0f, 3072.0f, 1 }, // k = 3
                  { 1024.0f, 1024.0f, 2 },
                  { 0.0f, 0.0f, 1 },
                  { 1.0f, 1.0f, PuzzleSheetPasses::maximumBevelRadius } };
    for (const auto& c : cases)
        EXPECT_EQ (PuzzleSheetPasses::bevelRadius (c.w, c.h), c.radius) << c.w << "x" << c.h;
}

TEST (PuzzleSheetPasses, MergeSamplesBilinearlyWithEightBitFractions)
{
    // By hand on [[0, 255], [100, 200]]: at (0.5, 0.5) upper (255 x 128 + 127) >> 8 = 127, lower
    // (300 x 128 + 127) >> 8 = 150, value (277 x 128 + 127) >> 8 = 138 (a float blend would round to 139).
    const SxImageAlphaByte mask = twoByTwo();
    const struct
    {
        float mx, my;
        int value;
    } samples[] = {
        { 0.5f, 0.5f, 138 }, { 1.5f, 0.25f, 241 }, { 0.25f, 1.75f, 125 }, { 0.0f, 0.0f, 0 }, { 1.0f, 1.0f, 200 }
    };
    for (const auto& s : samples)
        EXPECT_EQ (PuzzleSheetPasses::sampleBilinear8 (mask, s.mx, s.my), s.value) << s.mx << "," << s.my;

    // Through the pass: a 4 x 4 sheet whose footprint is the sheet frame, the cut-out over all of it, so
    // sheet pixel (x, y) reads the mask at (x / 2, y / 2) and screens it in.
    SxImageAlphaByte sheet (4, 4);
    sheet.getRow (1)[2] = 100;
    const SxPlacement frame = PuzzleSheetPasses::makeSheetFrame (4, 4);
    PuzzleSheetPasses::mergeCutout (sheet, makeQuad (2.0f, 2.0f, 4.0f, 4.0f), mask, frame, frame);

    EXPECT_EQ (at (sheet, 1, 1), 138);
    EXPECT_EQ (at (sheet, 0, 0), 0);
    EXPECT_EQ (at (sheet, 3, 0), 255);
    EXPECT_EQ (at (sheet, 0, 3), 100);
    // (2, 1) reads (1, 0.5): x1 = x0 on the last column; fy 128 -> (255 x 128 + 200 x 128 + 127) >> 8 = 227,
    // screened over 100: 100 + floor (155 x 227 / 255) = 237.
    EXPECT_EQ (at (sheet, 2, 1), 237);
}

TEST (PuzzleSheetPasses, OutlineSubtractsTheNearestBevelSample)
{
    SxImageAlphaByte mask (8, 8);
    mask.fillRect ({ 2.0f, 2.0f, 5.0f, 5.0f }, 255);
    std::unique_ptr<SxImageAlphaByte> bevelled (mask.clone());
    SxBevelStraightSoft profile;
    bevelMask (*bevelled, *bevelled, PuzzleSheetPasses::bevelRadius (16.0f, 16.0f), true, &profile);

    SxImageAlphaByte sheet (16, 16);
    sheet.fillRect (PixelRect::wholeImage (16, 16), 255);
    const SxPlacement frame = PuzzleSheetPasses::makeSheetFrame (16, 16);
    PuzzleSheetPasses::carveCutoutOutline (sheet, makeQuad (8.0f, 8.0f, 16.0f, 16.0f), mask, frame, frame);

    int carved = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            EXPECT_EQ (at (sheet, x, y), 255 - at (*bevelled, x / 2, y / 2)) << x << "," << y;
            carved += at (sheet, x, y) < 255 ? 1 : 0;
        }
    EXPECT_GT (carved, 0);
    EXPECT_EQ (at (sheet, 7, 7), 255); // inside the shape nothing is taken
}

TEST (PuzzleSheetPasses, CutoutsOutsideOrTinyStayInBounds)
{
    SxImageAlphaByte sheet (50, 40);
    sheet.fillRect (PixelRect::wholeImage (50, 40), 120);
    const SxPlacement frame = PuzzleSheetPasses::makeSheetFrame (50, 40);
    SxImageAlphaByte tiny (1, 1);
    tiny.getRow (0)[0] = 255;
    SxImageAlphaByte empty;

    const SxPlacement cutouts[] = { makeQuad (-100.0f, -100.0f, 30.0f, 30.0f),
                                    makeQuad (48.0f, 38.0f, 30.0f, 30.0f, 0.7),
                                    makeQuad (25.0f, 20.0f, 500.0f, 500.0f, 2.0), makeQuad (10.0f, 10.0f, 0.0f, 0.0f) };
    for (const auto& c : cutouts)
        for (const SxImageAlphaByte* m : { &tiny, &empty })
        {
            PuzzleSheetPasses::mergeCutout (sheet, c, *m, frame, frame);
            PuzzleSheetPasses::carveCutoutOutline (sheet, c, *m, frame, frame);
        }
    // The one rotated over the corner screens the 1 x 1 mask in there.
    EXPECT_EQ (at (sheet, 49, 39), 255);
    EXPECT_EQ (at (sheet, 0, 0), 255); // the 500-pixel one covers the whole sheet
}

TEST (PuzzleSheetPasses, ConformShapeMultipliesTheSheet)
{
    SxImageAlphaByte sheet (40, 20);
    sheet.fillRect (PixelRect::wholeImage (40, 20), 200);
    SxImageAlphaByte shape (20, 10);
    shape.fillRect ({ 0.0f, 0.0f, 9.0f, 9.0f }, 255);
    const SxPlacement frame = PuzzleSheetPasses::makeSheetFrame (40, 20);
    PuzzleSheetPasses::applyConformShape (sheet, makeQuad (20.0f, 10.0f, 40.0f, 20.0f), shape, frame, frame);

    for (int y = 0; y < 20; ++y)
    {
        EXPECT_EQ (at (sheet, 5, y), 200) << y;
        EXPECT_EQ (at (sheet, 30, y), 0) << y;
    }

    // A 1 x 1 conform shape and one placed off the sheet leave nothing and read nothing outside.
    SxImageAlphaByte dot (1, 1);
    dot.getRow (0)[0] = 255;
    PuzzleSheetPasses::applyConformShape (sheet, makeQuad (-50.0f, -50.0f, 10.0f, 10.0f), dot, frame, frame);
    const PixelRect left = sheet.getBoundsAbove (0);
    EXPECT_EQ (left, PixelRect (40.0f, 20.0f, 0.0f, 0.0f)); // nothing left
}

TEST (PuzzlePiecesMap, RegionMasksAreTheirBoxPlusAMargin)
{
    SxImageAlphaByte sheet (30, 20);
    sheet.fillRect ({ 2.0f, 3.0f, 6.0f, 5.0f }, 255);    // region 0: 5 x 3
    sheet.getRow (4)[2] = 100;                           // the threshold itself: graded to 1
    sheet.fillRect ({ 20.0f, 1.0f, 21.0f, 12.0f }, 180); // region 1, first seen before region 0's row
    sheet.fillRect ({ 10.0f, 15.0f, 10.0f, 15.0f }, 99); // below the threshold: no region

    PuzzlePiecesMap map;
    map.extractRegions (sheet);
    ASSERT_EQ (map.size(), 2);
    EXPECT_EQ (map.name, "Puzzle_1");
    EXPECT_TRUE (map.names.isEmpty());
    EXPECT_EQ (map.boxes[0], PixelRect (20.0f, 1.0f, 21.0f, 12.0f));
    EXPECT_EQ (map.boxes[1], PixelRect (2.0f, 3.0f, 6.0f, 5.0f));

    const SxImageAlphaByte& m = *map.masks[1];
    ASSERT_EQ (m.getWidth(), 25);
    ASSERT_EQ (m.getHeight(), 23);
    int inside = 0;
    for (int y = 0; y < m.getHeight(); ++y)
        for (int x = 0; x < m.getWidth(); ++x)
        {
            const bool in = x >= 10 && x < 15 && y >= 10 && y < 13;
            if (in)
            {
                ++inside;
                EXPECT_GE (at (m, x, y), 1) << x << "," << y;
            }
            else
            {
                EXPECT_EQ (at (m, x, y), 0) << x << "," << y;
            }
        }
    EXPECT_EQ (inside, 15);
    EXPECT_EQ (at (m, 10, 11), 1);
    EXPECT_EQ (at (m, 12, 11), 255);

    EXPECT_FLOAT_EQ (map.getPieceCentre (1).x, 4.0f); // trunc ((2 + 6 + 1) / 2)
    EXPECT_FLOAT_EQ (map.getPieceCentre (1).y, 4.0f);
    EXPECT_FLOAT_EQ (map.getPieceSize (1).x, 25.0f);
    EXPECT_FLOAT_EQ (map.getPieceSize (1).y, 23.0f);
    EXPECT_FLOAT_EQ (map.getPieceCentre (0).x, 21.0f);
    EXPECT_FLOAT_EQ (map.getPieceCentre (0).y, 7.0f);
}

TEST (PuzzlePiecesMap, AtMostAThousandRegionsInScanOrder)
{
    // 50 x 25 isolated dots: the first 1000 in scan order end at row 19, column 49.
    SxImageAlphaByte sheet (100, 50);
    for (int y = 0; y < 50; y += 2)
        for (int x = 0; x < 100; x += 2)
            sheet.getRow (y)[x] = 255;

    PuzzlePiecesMap map;
    map.extractRegions (sheet);
    ASSERT_EQ (map.size(), 1000);
    EXPECT_EQ (map.masks.size(), 1000);
    EXPECT_EQ (map.boxes.front(), PixelRect (0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ (map.boxes.back(), PixelRect (98.0f, 38.0f, 98.0f, 38.0f));
    EXPECT_EQ (map.masks.getLast()->getWidth(), 21);

    SxImageAlphaByte dark (40, 40);
    dark.fillRect (PixelRect::wholeImage (40, 40), 99);
    PuzzlePiecesMap none;
    none.extractRegions (dark);
    EXPECT_EQ (none.size(), 0);
}

TEST (PuzzleSheetPasses, CutoutBecomesOnePieceWithAMarginAroundIt)
{
    // A cell tile that repeats at its own pitch (k = 1 at s = 1.2: 280 x 239) gives cells cut by 4-pixel lines.
    SxImageAlphaByte tile (1000, 1000);
    for (int r = 0; r < 1000; ++r)
        for (int c = 0; c < 1000; ++c)
            tile.getRow (r)[c] = (c % 280 < 4 || r % 239 < 4) ? 0 : 255;
    std::unique_ptr<SxImageAlphaByte> sheet (PuzzleShapeSheet::buildFromTile (tile, 0, 1.2f, 0.0f, 1000, 1000));
    ASSERT_EQ (sheet->getWidth(), 5000);

    // A disc of radius 40 in a 100-pixel mask, placed 200 x 200 in the middle of the 1000 x 1000 picture:
    // 400 sheet pixels of radius about (2500, 2500).
    SxImageAlphaByte disc (100, 100);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            disc.getRow (y)[x] = (x - 50) * (x - 50) + (y - 50) * (y - 50) < 1600 ? 255 : 0;

    const SxPlacement frame = PuzzleSheetPasses::makeSheetFrame (5000, 5000);
    const SxPlacement footprint =
        PuzzleSheetPasses::makeFootprint (PuzzleSheetPasses::getFootprintRect (5000, 5000, 1000, 1000));
    const SxPlacement cutout = makeQuad (500.0f, 500.0f, 200.0f, 200.0f);
    PuzzleSheetPasses::mergeCutout (*sheet, cutout, disc, footprint, frame);
    PuzzleSheetPasses::carveCutoutOutline (*sheet, cutout, disc, footprint, frame);

    // The outline radius is 10 mask pixels (k = 200 / 1024), 100 sheet pixels, full strength to 80; the disc's
    // edge is a staircase of 10-pixel steps, so the ring looked at starts 30 pixels out.
    ASSERT_EQ (PuzzleSheetPasses::bevelRadius (200.0f, 200.0f), 10);
    for (int a = 0; a < 16; ++a)
    {
        const double angle = a * juce::MathConstants<double>::twoPi / 16.0;
        for (int d = 430; d <= 470; d += 10)
        {
            const int x = 2500 + (int) std::lround (d * std::cos (angle));
            const int y = 2500 + (int) std::lround (d * std::sin (angle));
            EXPECT_LT (at (*sheet, x, y), 100) << "angle " << a << " distance " << d;
        }
    }

    PuzzlePiecesMap map;
    map.extractRegions (*sheet);
    int discRegions = 0;
    for (int i = 0; i < map.size(); ++i)
    {
        const PixelRect& b = map.boxes[(size_t) i];
        const bool holdsCentre = b.left <= 2500.0f && b.right >= 2500.0f && b.top <= 2500.0f && b.bottom >= 2500.0f;
        if (holdsCentre)
        {
            ++discRegions;
            EXPECT_NEAR (b.right - b.left + 1.0f, 800.0f, 12.0f);
            EXPECT_NEAR (b.bottom - b.top + 1.0f, 800.0f, 12.0f);
            EXPECT_NEAR ((b.left + b.right) * 0.5f, 2500.0f, 6.0f);
        }
        else
        {
            // Every other piece keeps clear of the disc and its margin.
            const SxImageAlphaByte& m = *map.masks[i];
            float nearest = 1.0e9f;
            for (int y = 0; y < m.getHeight(); ++y)
                for (int x = 0; x < m.getWidth(); ++x)
                    if (at (m, x, y) != 0)
                        nearest = std::min (nearest, std::hypot (b.left + (float) (x - 10) - 2500.0f,
                                                                 b.top + (float) (y - 10) - 2500.0f));
            EXPECT_GT (nearest, 440.0f) << i;
        }
    }
    EXPECT_EQ (discRegions, 1);
    EXPECT_GT (map.size(), 200); // about (5000 / 280) x (5000 / 239) cells

    juce::Image review = sheet->createJuceImage().rescaled (625, 625);
    tessaly::test::writeImageForReview (review, "puzzle-sheet-cutout.png");
}
