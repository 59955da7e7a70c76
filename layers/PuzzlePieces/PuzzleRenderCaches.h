#pragma once

#include "imaging/FloatMap.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

class PuzzlePiecesPlacement;

/*  What the puzzle render keeps from render to render: the grain masks, each piece's bevel field and the
    full-image scratch buffers. (Each piece's pixel flags are PuzzlePieceDrawMap.) */

/** The layer's three grain masks, kept between renders for one size and seed. */
struct PuzzleGrainCache
{
    bool holds (int index, int width, int height, std::int32_t seed) const;
    /** Fills mask index with the grain of the seed, in row bands of the same bytes. */
    void make (int index, int width, int height, std::int32_t seed, float scale);
    void release();

    SxImageRef<SxImageAlphaByte> masks[3];
    std::int32_t seeds[3] { 0, 0, 0 };
};

/** A piece's mask at the piece's size and its blurred bevel heights, kept between renders for one mask,
    size and blur radius (a drag renders the same pieces again and again). Holds a reference to the mask
    it was made from, so that mask is known by its address. */
struct PuzzleBevelField
{
    /** The piece's mask resized to its size, and that as heights 0-1 blurred by radius (no further than the
        field is large). */
    static std::unique_ptr<PuzzleBevelField> make (const PuzzlePiecesPlacement& piece, float radius);
    /** True when made from the piece's mask at its size with that radius. */
    bool fits (const PuzzlePiecesPlacement& piece, float radius) const;

    SxImageRef<SxImageAlphaByte> source;
    int width = 0, height = 0;
    float radius = 0.0f;
    SxImageRef<SxImageAlphaByte> mask;
    std::unique_ptr<FloatMap> field;
};

/** The full-image buffers of one render: coverage, union mask, heights, piece buffer, and the spare image a
    partial render draws into. */
struct PuzzleRenderScratch
{
    /** Makes them at that size, or clears them when the last render stopped before cleaning up. */
    void prepare (int width, int height);

    std::unique_ptr<SxImageAlphaByte> coverage, unionMask;
    std::unique_ptr<FloatMap> heights;
    std::unique_ptr<SxImageRgbaBytes> pieceBuffer;
    SxImageRef<SxImageRgbaBytes> spare;
    bool clean = false;
};
