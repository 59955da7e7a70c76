#include "layers/PuzzlePieces/PieceOverlapCache.h"

#include "imaging/SxImageRgbaBytes.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace
{
using MaskPtr = SxImageRef<SxImageAlphaByte>;

/** Clear outer ring, random bytes around the 200 threshold inside: whether two meeting pieces overlap
    depends on where they meet and on the masks' bytes. */
MaskPtr makeMask (juce::Random& random, int size)
{
    auto mask = makeSxImage<SxImageAlphaByte> (size, size);
    for (int y = 1; y < size - 1; ++y)
        for (int x = 1; x < size - 1; ++x)
            mask->getRow (y)[x] =
                (juce::uint8) (random.nextInt (6) == 0 ? 200 + random.nextInt (56) : random.nextInt (200));
    return mask;
}

MaskPtr makeSolidMask (int size)
{
    auto mask = makeSxImage<SxImageAlphaByte> (size, size);
    for (int y = 0; y < size; ++y)
        std::fill (mask->getRow (y), mask->getRow (y) + size, (juce::uint8) 255);
    return mask;
}

void place (PuzzlePiecesPlacement& piece, float cx, float cy, float w, float h, double orientation)
{
    piece.center = { cx, cy };
    piece.scale = { w, h };
    piece.orientation = orientation;
    piece.SxTransform::update();
}

struct Layout
{
    std::vector<std::unique_ptr<PuzzlePiecesPlacement>> owned;
    std::vector<PhotoJoinerPlacement*> tiles;

    PuzzlePiecesPlacement& add (SxImageAlphaByte* mask)
    {
        owned.push_back (std::make_unique<PuzzlePiecesPlacement>());
        owned.back()->setPieceMask (mask);
        tiles.push_back (owned.back().get());
        return *owned.back();
    }
};
} // namespace

// Random layouts through a sequence of edits: after each, every piece is asked through the cache and
// without it, and the answers agree.
TEST (PieceOverlapCache, AgreesWithUncachedTestAcrossEdits)
{
    constexpr int width = 160, height = 120;
    juce::Random random (2718);
    std::vector<MaskPtr> masks;
    for (int i = 0; i < 6; ++i)
        masks.push_back (makeMask (random, 10 + random.nextInt (20)));

    const auto randomPlace = [&] (PuzzlePiecesPlacement& piece)
    {
        place (piece, random.nextFloat() * width, random.nextFloat() * height, 14.0f + random.nextFloat() * 30.0f,
               14.0f + random.nextFloat() * 30.0f, random.nextDouble() * 6.283);
    };

    Layout layout;
    for (int i = 0; i < 24; ++i)
        randomPlace (layout.add (masks[(size_t) random.nextInt ((int) masks.size())].get()));
    // A tile that is no puzzle piece has no mask and lies on nothing.
    PhotoJoinerPlacement plain;
    plain.center = { width / 2.0f, height / 2.0f };
    plain.scale = { 60.0f, 60.0f };
    plain.SxTransform::update();
    layout.tiles.insert (layout.tiles.begin() + 12, &plain);

    PieceOverlapCache cache;
    int imageWidth = width, imageHeight = height;
    int onLower = 0, onNothing = 0;
    const auto compareAll = [&] (int step)
    {
        for (const auto* tile : layout.tiles)
        {
            const bool expected = pieceOverlapsLowerPieces (layout.tiles, *tile, imageWidth, imageHeight);
            ASSERT_EQ (cache.overlapsLowerPieces (layout.tiles, *tile, imageWidth, imageHeight), expected)
                << "step " << step;
            (expected ? onLower : onNothing)++;
        }
    };

    compareAll (-1);
    for (int step = 0; step < 300; ++step)
    {
        auto& piece = *layout.owned[(size_t) random.nextInt ((int) layout.owned.size())];
        switch (random.nextInt (7))
        {
            case 0: // a drag step: a pixel or less, so answers at the edges of overlaps change
                place (piece, piece.center.x + random.nextFloat() * 2.0f - 1.0f,
                       piece.center.y + random.nextFloat() * 2.0f - 1.0f, piece.scale.x, piece.scale.y,
                       piece.orientation);
                break;
            case 1: // dropped elsewhere
                randomPlace (piece);
                break;
            case 2: // two pieces trade places in the order
                std::swap (layout.tiles[(size_t) random.nextInt ((int) layout.tiles.size())],
                           layout.tiles[(size_t) random.nextInt ((int) layout.tiles.size())]);
                break;
            case 3: // a new mask of the same size: the old one may be released while entries name it
            {
                auto replacement = makeMask (random, piece.pieceMask->getWidth());
                piece.setPieceMask (replacement.get());
                masks[(size_t) random.nextInt ((int) masks.size())] = std::move (replacement);
                break;
            }
            case 4: // another image size, as a full-size render has, and back again later
                imageWidth = imageWidth == width ? width / 2 : width;
                imageHeight = imageHeight == height ? height / 2 : height;
                break;
            case 5: // a piece deleted and a new one made, likely at the same address
            {
                const auto index = (size_t) random.nextInt ((int) layout.owned.size());
                auto* old = layout.owned[index].get();
                const auto mask = MaskPtr::retain (old->pieceMask.get());
                layout.owned[index].reset();
                layout.owned[index] = std::make_unique<PuzzlePiecesPlacement>();
                layout.owned[index]->setPieceMask (mask.get());
                randomPlace (*layout.owned[index]);
                std::replace (layout.tiles.begin(), layout.tiles.end(), (PhotoJoinerPlacement*) old,
                              (PhotoJoinerPlacement*) layout.owned[index].get());
                break;
            }
            default: // nothing changes
                break;
        }
        compareAll (step);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT (onLower, 500);
    EXPECT_GT (onNothing, 500);
}

TEST (PieceOverlapCache, MovesFlipTheAnswerAndUnchangedPairsAreNotTestedAgain)
{
    auto solid = makeSolidMask (16);
    Layout layout;
    auto& lower = layout.add (solid.get());
    auto& top = layout.add (solid.get());
    place (lower, 30.0f, 30.0f, 30.0f, 30.0f, 0.0);
    place (top, 45.0f, 30.0f, 30.0f, 30.0f, 0.0);

    PieceOverlapCache cache;
    EXPECT_TRUE (cache.overlapsLowerPieces (layout.tiles, top, 120, 80));
    const auto tested = cache.getPairTestsRun();
    EXPECT_TRUE (cache.overlapsLowerPieces (layout.tiles, top, 120, 80));
    EXPECT_EQ (cache.getPairTestsRun(), tested);

    place (top, 90.0f, 30.0f, 30.0f, 30.0f, 0.0); // moved away
    EXPECT_FALSE (cache.overlapsLowerPieces (layout.tiles, top, 120, 80));
    place (top, 45.0f, 30.0f, 30.0f, 30.0f, 0.0); // and back on
    EXPECT_TRUE (cache.overlapsLowerPieces (layout.tiles, top, 120, 80));
    // The lower piece turned beside it: the bounds still meet, the quads no longer do.
    place (lower, 70.0f, 55.0f, 20.0f, 20.0f, 0.785398);
    EXPECT_FALSE (cache.overlapsLowerPieces (layout.tiles, top, 120, 80));
    EXPECT_GT (cache.getPairTestsRun(), tested);

    // The answers of one image size are neither displaced nor reused at another: under it again, the pair
    // overlaps at 120 x 80 but not in a 30 x 30 image, which ends before the pieces meet.
    place (lower, 30.0f, 30.0f, 30.0f, 30.0f, 0.0);
    EXPECT_TRUE (cache.overlapsLowerPieces (layout.tiles, top, 120, 80));
    const auto beforeOtherSize = cache.getPairTestsRun();
    EXPECT_FALSE (cache.overlapsLowerPieces (layout.tiles, top, 30, 30));
    EXPECT_EQ (cache.getPairTestsRun(), beforeOtherSize + 1);
    EXPECT_TRUE (cache.overlapsLowerPieces (layout.tiles, top, 120, 80));
    EXPECT_FALSE (cache.overlapsLowerPieces (layout.tiles, top, 30, 30));
    EXPECT_EQ (cache.getPairTestsRun(), beforeOtherSize + 1);
}

// A long drag over a large sheet stays within a bound, removed pieces are forgotten, and the cache's
// references to masks go with its entries.
TEST (PieceOverlapCache, StaysBoundedAndReleasesMasks)
{
    auto solid = makeSolidMask (16);
    Layout layout;
    for (int i = 0; i < 40; ++i)
        place (layout.add (solid.get()), 12.0f + (float) (i % 8) * 20.0f, 12.0f + (float) (i / 8) * 20.0f, 26.0f, 26.0f,
               0.0);
    const int ownReferences = solid->getReferenceCount();

    {
        PieceOverlapCache cache;
        auto& dragged = *layout.owned.back();
        for (int step = 0; step < 4000; ++step)
        {
            place (dragged, (float) (step % 160) + 0.001f * (float) step, (float) ((step / 160) % 100), 26.0f, 26.0f,
                   0.0);
            for (const auto* tile : layout.tiles)
                cache.overlapsLowerPieces (layout.tiles, *tile, 170, 110);
        }
        EXPECT_LE (cache.size(), 16u * layout.tiles.size() + 1024u + layout.tiles.size());

        // Pieces taken out of the list leave nothing behind once pruned.
        layout.tiles.resize (10);
        cache.prune (layout.tiles);
        EXPECT_LE (cache.size(), 10u * 9u / 2u);
        for (const auto* tile : layout.tiles)
            EXPECT_EQ (cache.overlapsLowerPieces (layout.tiles, *tile, 170, 110),
                       pieceOverlapsLowerPieces (layout.tiles, *tile, 170, 110));
        EXPECT_GT (solid->getReferenceCount(), ownReferences);
    }
    EXPECT_EQ (solid->getReferenceCount(), ownReferences);
}
