#include "layers/PuzzlePieces/PuzzleRenderRegion.h"

#include <gtest/gtest.h>

#include <limits>

TEST (PuzzleRenderRegion, IntersectRectTable)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        PixelRect region, rect;
        bool expected;
    } cases[] = {
        { "unset region", PixelRect::empty(), { 0, 0, 10, 10 }, false },
        { "all-zero region", { 0, 0, 0, 0 }, { 0, 0, 10, 10 }, false },
        { "all-zero rectangle meets a region over pixel 0", { 0, 0, 5, 5 }, { 0, 0, 0, 0 }, true },
        { "overlapping", { 0, 0, 10, 10 }, { 5, 5, 20, 20 }, true },
        { "touching right edge", { 0, 0, 10, 10 }, { 10, 0, 20, 10 }, true },
        { "touching bottom edge", { 0, 0, 10, 10 }, { 0, 10, 10, 20 }, true },
        { "one column apart", { 0, 0, 10, 10 }, { 11, 0, 20, 10 }, false },
        { "apart only before truncation", { 0, 0, 10.9f, 10 }, { 10.2f, 0, 20, 10 }, true },
        { "apart after truncation", { 0, 0, 9.9f, 10 }, { 10.2f, 0, 20, 10 }, false },
        { "inverted region", { 10, 0, 0, 10 }, { 0, 0, 10, 10 }, false },
        { "inverted rectangle", { 0, 0, 10, 10 }, { 0, 10, 10, 0 }, false },
        { "contained", { 0, 0, 100, 100 }, { 40, 40, 41, 41 }, true },
        { "negative coordinates", { -20, -20, -5, -5 }, { -10, -10, 3, 3 }, true },
        { "NaN corner", { 0, 0, 10, 10 }, { nan, 0, 10, 10 }, false },
        { "huge rectangle", { 0, 0, 10, 10 }, { -3.0e38f, -3.0e38f, 3.0e38f, 3.0e38f }, true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (intersectRect (c.region, c.rect), c.expected) << c.name;
}

TEST (PuzzleRenderRegion, PieceSeedWrapsInTwosComplement)
{
    EXPECT_EQ (pieceRenderSeed (25000000), -1794967296);
    EXPECT_EQ (pieceRenderSeed (7), 700);
    EXPECT_EQ (pieceRenderSeed (-3), -300);
    EXPECT_EQ (pieceRenderSeed (0), 0);
}
