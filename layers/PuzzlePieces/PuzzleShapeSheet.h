#pragma once

#include "imaging/PixelRect.h"
#include "imaging/QuadPoint.h"
#include "imaging/SxImageRef.h"

#include <juce_core/juce_core.h>

#include <mutex>

class SxImageAlphaByte;

/** One puzzle style: the piece tile of "Puzzle_Shapes", its scale and the step vector (already times k). */
struct PuzzleStyle
{
    enum Layout
    {
        grid,
        staggered,
        single
    };

    juce::String tileItem;
    float k = 1.0f;
    float ax = 0.0f, ay = 0.0f, bx = 0.0f, by = 0.0f;
    Layout layout = grid;
    bool resizeTile = true;
};

/** The last style tile a layer's sheets were built from, decoded and scaled: decoding and scaling a large
    tile costs more than laying out the sheet, and a layer builds sheets of one style again and again. It is
    used again only while the pack still holds the same bytes for the item. Safe to call from any thread. */
class PuzzleTileCache
{
public:
    PuzzleTileCache() = default;
    ~PuzzleTileCache();

    /** The style's tile at the style's scale, or none when the pack does not hold it or it does not decode. */
    SxImageRef<SxImageAlphaByte> scaledTile (const PuzzleStyle& style);

private:
    std::mutex mutex;
    juce::String item;
    juce::MemoryBlock itemBytes;
    float scale = 0.0f;
    bool resized = false;
    SxImageRef<SxImageAlphaByte> tile;

    JUCE_DECLARE_NON_COPYABLE (PuzzleTileCache)
};

/** The shape geometry of the puzzle layer that needs no layer state: the shape sheet built from a style's
    tile, the conform fit, the cut-out sizes and the piece seed. The layer's own operations call these with
    its settings and working size. */
class PuzzleShapeSheet
{
public:
    static constexpr int numStyles = 6;

    /** The style table; a style outside 0..5 is held into that range. */
    static PuzzleStyle getStyle (int style, float puzzleSize);

    /** The sheet's frame in sheet coordinates: (ox, oy, right, bottom). A working image with a side of one
        pixel (or less) gets the origin rule: (0, 0, W - 1, H - 1). */
    static PixelRect getSheetFrame (int workWidth, int workHeight);

    /** The sheet's size, trunc (right - ox + 1) x trunc (bottom - oy + 1); 0 for a side below 1. */
    static void getSheetSize (int workWidth, int workHeight, int& sheetWidth, int& sheetHeight);

    /** Builds the sheet from the style's tile (not changed: resizing works on a copy). Owned by the caller. */
    static SxImageAlphaByte* buildFromTile (const SxImageAlphaByte& tile, int style, float puzzleSize, float tileInset,
                                            int workWidth, int workHeight);

    /** Loads the style's tile from the resource pack (through the cache when there is one) and builds the
        sheet; nullptr when the tile does not load. Owned by the caller. */
    static SxImageAlphaByte* build (int style, float puzzleSize, float tileInset, int workWidth, int workHeight,
                                    PuzzleTileCache* cache = nullptr);

    /** Screen-combines the tile into the sheet with its top-left at (x, y), clipped per pixel. */
    static void stampTile (SxImageAlphaByte& sheet, const SxImageAlphaByte& tile, int x, int y);

    /** stampTile on the sheet rows firstRow..endRow-1 only. */
    static void stampTileRows (SxImageAlphaByte& sheet, const SxImageAlphaByte& tile, int x, int y, int firstRow,
                               int endRow);

    /** The conform shape's size fitted whole into the picture, aspect kept, by integer division; a mask one
        pixel wide or tall keeps its size. */
    static QuadPoint fitConformSize (int maskWidth, int maskHeight, int workWidth, int workHeight);

    /** The mask cropped to its bytes above 50; nullptr when it has none. Owned by the caller. */
    static SxImageAlphaByte* cropToContent (const SxImageAlphaByte& mask);

    /** Resizes the mask in place so that its longer side is longSide (sides truncated); false, unchanged,
        when a side would become 0 or the mask is empty. */
    static bool resizeLongSideTo (SxImageAlphaByte& mask, float longSide, int mode);

    /** A built-in cut-out's mask: a copy resized to a longer side of 1500 (bilinear) inside a 10-pixel empty
        border; nullptr when the resize leaves no pixel. Owned by the caller. */
    static SxImageAlphaByte* makeBuiltInCutoutMask (const SxImageAlphaByte& mask);

    /** The placed size of a built-in cut-out from its bordered mask size: (355, 355 / (w / h)). */
    static QuadPoint builtInCutoutSize (int borderedWidth, int borderedHeight);

    /** The placed size of a custom cut-out of the given mask size, r a draw of the system generator. */
    static QuadPoint customCutoutSize (int maskWidth, int maskHeight, float r);

    /** The piece seed before it becomes an int32: seed x 1000 + (cx x cy + (index + 1)), single precision. */
    static float pieceSeedValue (float seed, float cx, float cy, int index);
};
