/*
 * Checks the geometry that decides which puzzle pieces a render has to deal with: whether a
 * rectangle meets the region, whether two pieces overlap through their masks, and whether a piece
 * lies on one drawn earlier. The mask test is compared with a slow search over every pixel for
 * random layouts, then pinned at its limits by hand-made cases. The last test builds on it by
 * adding the order of the list. Throughout, mask coverage counts from a byte of 200 upwards.
 */
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxTransform.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

// Corners are truncated to whole pixels and both ends count as inside, so 10.9 and 10.2 meet at
// column 10 while 9.9 and 10.2 become 9 and 10 and stay apart. The arguments are not
// interchangeable: an all-zero region means none is set, whereas an all-zero rectangle is pixel 0.
// The huge rectangle lies outside the range of int, where a plain cast would be undefined, and
// must still be found to meet the region.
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

// The seed is the index times 100, kept to 32 bits. 25000000 gives 2500000000, which is past the
// largest int, and taking off 4294967296 leaves -1794967296.
TEST (PuzzleRenderRegion, PieceSeedWrapsInTwosComplement)
{
    EXPECT_EQ (pieceRenderSeed (25000000), -1794967296);
    EXPECT_EQ (pieceRenderSeed (7), 700);
    EXPECT_EQ (pieceRenderSeed (-3), -300);
    EXPECT_EQ (pieceRenderSeed (0), 0);
}

namespace
{
// The orientation is in radians. update() runs last, once centre, size and orientation are all
// set, and before the quad is used for mapping.
SxTransform makeQuad (float cx, float cy, float w, float h, double orientation)
{
    SxTransform quad;
    quad.center = { cx, cy };
    quad.scale = { w, h };
    quad.orientation = orientation;
    quad.update();
    return quad;
}

/** A mask whose outer ring is 0 (pieces keep a clear margin) and whose inside is random bytes around
    the 200 threshold, so some meeting quads overlap through their masks and some do not. */
SxImageRef<SxImageAlphaByte> makeMask (juce::Random& random, int size)
{
    auto mask = makeSxImage<SxImageAlphaByte> (size, size);
    // Starts at 1 and stops before the last row and column, so the ring keeps the 0 it has from
    // makeSxImage. About one inner byte in ten is 200 to 255 and counts as covered; the rest are 0
    // to 199.
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x)
            mask->getRow (y)[x] =
                (juce::uint8) (random.nextInt (10) == 0 ? 200 + random.nextInt (56) : random.nextInt (200));
    return mask;
}

/** Every pixel of the image, no geometry shortcuts. */
bool bruteForceOverlap (const SxTransform& a, const SxImageAlphaByte& ma, const SxTransform& b,
                        const SxImageAlphaByte& mb, int width, int height)
{
    // Maps an image pixel back into the mask and returns the byte there, or -1 outside it, which
    // can never reach the threshold. For a mask 16 wide, u = 0.5 reads column 8.
    const auto byteAt = [] (const SxTransform& quad, const SxImageAlphaByte& mask, int x, int y)
    {
        float u = (float) x, v = (float) y;
        quad.mapToUnit (u, v);
        const float mx = u * (float) mask.getWidth(), my = v * (float) mask.getHeight();
        // Has to come before the casts: -0.5 would truncate to 0 and pass for the first column.
        if (mx < 0.0f || my < 0.0f || mx >= (float) mask.getWidth() || my >= (float) mask.getHeight())
            return -1;
        return (int) mask.getRow ((int) my)[(int) mx];
    };
    // Both masks must reach 200 at the same image pixel, so an overlap that lies wholly outside
    // the image is not found.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (byteAt (a, ma, x, y) >= 200 && byteAt (b, mb, x, y) >= 200)
                return true;
    return false;
}
} // namespace

TEST (PuzzleRenderRegion, MaskOverlapAgreesWithPerPixelOracle)
{
    constexpr int width = 120, height = 90;
    juce::Random random (4711);
    int overlapping = 0, apart = 0;

    for (int trial = 0; trial < 300; ++trial)
    {
        // Centres fall anywhere on the image and sides run from 10 to just under 50, so some quads
        // stick out past the edge and the clipping is tried as well.
        const auto a =
            makeQuad (random.nextFloat() * width, random.nextFloat() * height, 10.0f + random.nextFloat() * 40.0f,
                      10.0f + random.nextFloat() * 40.0f, random.nextDouble() * 6.283);
        const auto b =
            makeQuad (random.nextFloat() * width, random.nextFloat() * height, 10.0f + random.nextFloat() * 40.0f,
                      10.0f + random.nextFloat() * 40.0f, random.nextDouble() * 6.283);
        // Mask sizes from 8 to 31 are independent of the quad sizes, so masks are both enlarged
        // and reduced.
        const auto ma = makeMask (random, 8 + random.nextInt (24));
        const auto mb = makeMask (random, 8 + random.nextInt (24));

        const bool expected = bruteForceOverlap (a, *ma, b, *mb, width, height);
        EXPECT_EQ (piecesOverlapThroughMasks (a, ma.get(), b, mb.get(), width, height), expected) << "trial " << trial;
        (expected ? overlapping : apart)++;
    }
    // The layouts exercise both answers.
    EXPECT_GT (overlapping, 20);
    EXPECT_GT (apart, 20);
}

TEST (PuzzleRenderRegion, MaskOverlapEdgeCases)
{
    const auto quad = makeQuad (50.0f, 50.0f, 40.0f, 40.0f, 0.3);
    auto solid = makeSxImage<SxImageAlphaByte> (16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            solid->getRow (y)[x] = 255;
    auto faint = makeSxImage<SxImageAlphaByte> (16, 16);
    // 199 is the highest byte that does not count as covered.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            faint->getRow (y)[x] = 199;

    EXPECT_TRUE (piecesOverlapThroughMasks (quad, solid.get(), quad, solid.get(), 100, 100));
    // Coverage below 200 in one mask is no overlap, even on the same spot.
    EXPECT_FALSE (piecesOverlapThroughMasks (quad, solid.get(), quad, faint.get(), 100, 100));
    // A piece without a mask overlaps nothing.
    EXPECT_FALSE (piecesOverlapThroughMasks (quad, nullptr, quad, solid.get(), 100, 100));
    EXPECT_FALSE (piecesOverlapThroughMasks (quad, solid.get(), quad, nullptr, 100, 100));
    // Quads that meet only outside the image.
    const auto outside = makeQuad (-100.0f, -100.0f, 30.0f, 30.0f, 0.0);
    // Both quads span -115 to -85 and coincide fully, yet they cover no pixel of the 100 x 100
    // image.
    EXPECT_FALSE (piecesOverlapThroughMasks (outside, solid.get(), outside, solid.get(), 100, 100));
    // Far apart.
    EXPECT_FALSE (piecesOverlapThroughMasks (quad, solid.get(), makeQuad (90.0f, 90.0f, 10.0f, 10.0f, 0.0), solid.get(),
                                             100, 100));

    solid.reset();
}

// A piece is tested only against those ahead of it in the list, which are drawn first and so lie
// beneath it.
TEST (PuzzleRenderRegion, LowerPiecesAreThoseBeforeInTheList)
{
    auto solid = makeSxImage<SxImageAlphaByte> (16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            solid->getRow (y)[x] = 255;

    // The pieces differ in place and in having a mask, but share one solid mask, so inside the
    // quads nothing but position decides. The copy captured here keeps the mask alive for the
    // lambda.
    const auto place = [solid] (PuzzlePiecesPlacement& piece, float cx, float cy, bool withMask)
    {
        piece.center = { cx, cy };
        piece.scale = { 30.0f, 30.0f };
        piece.orientation = 0.0;
        // The qualified name calls the base class version even if the piece has an update() of its
        // own.
        piece.SxTransform::update();
        if (withMask)
            piece.setPieceMask (solid.get());
    };

    PuzzlePiecesPlacement bottom, apart, onBottom, unmasked;
    // With sides of 30, bottom covers 15 to 45 both ways and onBottom 25 to 55, so they share 25
    // to 45. The piece named apart starts at x = 75 and meets neither. The unmasked one covers 20
    // to 50 and would overlap both if quads alone counted.
    place (bottom, 30.0f, 30.0f, true);
    place (apart, 90.0f, 30.0f, true);
    place (onBottom, 40.0f, 40.0f, true);
    place (unmasked, 35.0f, 35.0f, false);
    // The list holds plain pointers to pieces on the stack and does not own them; the position in
    // it is the drawing order.
    std::vector<PhotoJoinerPlacement*> tiles { &bottom, &apart, &onBottom, &unmasked };

    EXPECT_FALSE (pieceOverlapsLowerPieces (tiles, bottom, 120, 80)); // nothing below the first piece
    EXPECT_FALSE (pieceOverlapsLowerPieces (tiles, apart, 120, 80));
    EXPECT_TRUE (pieceOverlapsLowerPieces (tiles, onBottom, 120, 80));
    EXPECT_FALSE (pieceOverlapsLowerPieces (tiles, unmasked, 120, 80)); // a piece without a mask lies on nothing

    // Order decides: moved to the bottom, the same piece lies on nothing.
    std::vector<PhotoJoinerPlacement*> reordered { &onBottom, &bottom, &apart };
    EXPECT_FALSE (pieceOverlapsLowerPieces (reordered, onBottom, 120, 80));
    // The same two places give the opposite answers now, because bottom comes second and lies on
    // onBottom.
    EXPECT_TRUE (pieceOverlapsLowerPieces (reordered, bottom, 120, 80));
}
