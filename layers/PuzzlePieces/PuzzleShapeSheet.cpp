/*
 * Builds the puzzle shape sheet, a mask whose longer side is 5000 pixels for ordinary picture
 * sizes, and does the sizing arithmetic for conform shapes and cut-outs. A style number becomes a
 * PuzzleStyle, the style's tile is loaded and scaled (through PuzzleTileCache if given), a layout
 * lists where copies go, and the copies are screened onto the sheet in parallel row bands. The
 * single layout instead resamples one centred tile. An optional inset then shrinks the finished
 * sheet. Rectangle edges are inclusive pixel positions, which is why sizes add 1.
 */
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPlacement.h"

#include <cstring>
#include <utility>
#include <vector>


namespace
{
int truncToInt (float v) { return (int) v; }

/** Top-left corners of the tile's copies on the sheet, in the order they are screened in. */
using TileOrigins = std::vector<std::pair<int, int>>;

// Lists copies column by column, one pitch apart, starting far enough left and above for partial
// tiles to cover the sheet's edges.
void gridLayout (int sw, int sh, const SxImageAlphaByte& tile, const PuzzleStyle& st, TileOrigins& origins)
{
    const float stepX = (float) tile.getWidth() - st.bx;
    const float stepY = (float) tile.getHeight() - st.by;
    // The whole-pixel pitch serves the remainders and the guard, while the loops step by the
    // fractional pitch and truncate each position. A pitch of at least 1 also guarantees that
    // those loops advance.
    const int istepX = truncToInt (stepX), istepY = truncToInt (stepY);

    // A tile no larger than its overlap has no pitch: nothing to repeat (and no modulus by zero).
    if (istepX < 1 || istepY < 1)
        return;

    // Remainders are what is left after whole pitches, and they set how far the first copy starts
    // outside. With a sheet 1000 wide, pitch 300 and bx 200, remX is 100 and x0 is -200 - (300 -
    // 100) / 2 = -300.
    const int remX = sw % istepX, remY = sh % istepY;
    int x0, y0;

    // Exact float comparison works because both sides are the same k times table values, so equal
    // table entries give equal products.
    if (st.ax == st.bx && st.ay == st.by)
    {
        x0 = truncToInt (-st.bx - (float) (istepX - remX) * 0.5f);
        y0 = truncToInt (-st.by - (float) (istepY - remY) * 0.5f);
    }
    else
    {
        // Here ax takes the pitch's place in the remainder term and the start moves back one more
        // pitch. With ax 212 and the numbers above: -200 - (212 - 100) / 2 = -256, less 300 gives
        // -556.
        x0 = truncToInt ((float) truncToInt (-st.bx - ((float) truncToInt (st.ax) - (float) remX) * 0.5f) - stepX);
        y0 = truncToInt ((float) truncToInt (-st.by - ((float) truncToInt (st.ay) - (float) remY) * 0.5f) - stepY);
    }

    if (x0 >= sw || y0 >= sh || tile.getWidth() < 1 || tile.getHeight() < 1)
        return;

    for (int x = x0; x < sw; x = truncToInt ((float) x + stepX))
        for (int y = y0; y < sh; y = truncToInt ((float) y + stepY))
            origins.emplace_back (x, y);
}

// Lists copies row by row, with rows half a vertical pitch apart and neighbouring rows shifted in
// opposite directions, giving a brick pattern.
void staggeredLayout (int sw, int sh, const SxImageAlphaByte& tile, const PuzzleStyle& st, TileOrigins& origins)
{
    const float th = (float) tile.getHeight();
    // A negative bx, as in the staggered style of the table, makes the step wider than the tile.
    const float stepX = (float) tile.getWidth() - st.bx;
    const float rowStep = (th - st.by) * 0.5f;

    // Steps below one pixel would never leave their row or column.
    if (stepX < 1.0f || rowStep < 1.0f)
        return;

    // The sign flips after each row, so rows differ by half a step: with stepX 400 they sit at
    // +100 and -100, 200 apart.
    int shift = truncToInt (0.25f * stepX);
    const int y0 = truncToInt (-0.5f * th - st.by);

    if (y0 >= sh || tile.getWidth() < 1 || tile.getHeight() < 1)
        return;

    for (int y = y0; y < sh; y = truncToInt ((float) y + rowStep))
    {
        for (int x = truncToInt ((float) shift - 0.5f * th); x < sw; x = truncToInt ((float) x + stepX))
            origins.emplace_back (x, y);
        shift = -shift;
    }
}

void singleLayout (SxImageAlphaByte& sheet, const SxImageAlphaByte& tile, const PuzzleStyle& st)
{
    if (tile.getWidth() < 1 || tile.getHeight() < 1)
        return;

    // The scale is applied here because this style leaves resizeTile off, so scaleTile hands the
    // tile over at its original size.
    SxPlacement placement;
    placement.center = { (float) sheet.getWidth() * 0.5f, (float) sheet.getHeight() * 0.5f };
    placement.scale = { (float) tile.getWidth() * st.k, (float) tile.getHeight() * st.k };
    placement.orientation = 0.0;
    placement.update();

    PixelRect src = PixelRect::wholeImage (tile.getWidth(), tile.getHeight());
    PixelRect dst = placement.getBounds();
    // The resampler works from whole-pixel rectangles.
    dst = PixelRect ((float) truncToInt (dst.left), (float) truncToInt (dst.top), (float) truncToInt (dst.right),
                     (float) truncToInt (dst.bottom));
    const int sw = sheet.getWidth(), sh = sheet.getHeight();
    // Equal whole-pixel heights are resampled in one call. An empty sheet also takes this path, so
    // the bands below have at least one row to copy.
    if (truncToInt (src.bottom - src.top) == truncToInt (dst.bottom - dst.top) || sw < 1 || sh < 1)
    {
        resampleAlphaImage (sheet, tile, src, dst, 1);
        return;
    }

    // Each band resamples into rows of its own with the rectangle moved up by the band's first row: the
    // positions are whole-pixel differences, so they come out the same, and the empty sheet takes the rows.
    forEachRowBand (0, sh - 1, rowBandCount (0, sh - 1, 32),
                    [&] (int, int begin, int end)
                    {
                        SxImageAlphaByte rows (sw, end - begin);
                        PixelRect bandSrc = src;
                        // Example: with dst.top 40 and a band beginning at row 32, the band sees
                        // top 8, which is sheet row 40 again.
                        PixelRect bandDst (dst.left, dst.top - (float) begin, dst.right, dst.bottom - (float) begin);
                        resampleAlphaImage (rows, tile, bandSrc, bandDst, 1);
                        // Bands own separate rows, so they can write without locking. Copying a
                        // band in one block relies on rows lying back to back, sw bytes each.
                        std::memcpy (sheet.getRow (begin), rows.getRow (0), (size_t) sw * (size_t) (end - begin));
                    });
}

/** Screens the copies into the sheet in row bands, each band every copy in order over its own rows, so
    every pixel sees the copies in the order of one pass. */
void stampTiles (SxImageAlphaByte& sheet, const SxImageAlphaByte& tile, const TileOrigins& origins)
{
    const int sh = sheet.getHeight();
    forEachRowBand (0, sh - 1, rowBandCount (0, sh - 1, 32),
                    [&] (int, int begin, int end)
                    {
                        // Order matters because the screen truncates: from an empty pixel, bytes
                        // 128, 128, 3 give 191, while 128, 3, 128 give 192.
                        for (const auto& [x, y] : origins)
                            PuzzleShapeSheet::stampTileRows (sheet, tile, x, y, begin, end);
                    });
}

/** A copy of the tile at the style's scale (an empty tile when the scale leaves no pixel). */
SxImageRef<SxImageAlphaByte> scaleTile (const SxImageAlphaByte& sourceTile, const PuzzleStyle& st)
{
    auto tile = SxImageRef<SxImageAlphaByte>::adopt (sourceTile.clone());
    if (st.resizeTile)
    {
        const int tw = truncToInt ((float) tile->getWidth() * st.k);
        const int th = truncToInt ((float) tile->getHeight() * st.k);
        // A 0 x 0 tile makes the layouts place no copy, so a failed resize leads to a sheet
        // without pieces, not to a null result.
        if (! resizeAlphaImage (*tile, tw, th, 1))
            tile->replacePixels (0, 0);
    }
    return tile;
}

/** The sheet for the working size laid out from the scaled tile, then inset. Owned by the caller. */
SxImageAlphaByte* layOutSheet (const SxImageAlphaByte& tile, const PuzzleStyle& st, float tileInset, int workWidth,
                               int workHeight)
{
    int sw = 0, sh = 0;
    PuzzleShapeSheet::getSheetSize (workWidth, workHeight, sw, sh);
    auto sheet = makeSxImage<SxImageAlphaByte> (sw, sh);

    TileOrigins origins;
    switch (st.layout)
    {
        case PuzzleStyle::grid:
            gridLayout (sw, sh, tile, st, origins);
            stampTiles (*sheet, tile, origins);
            break;
        case PuzzleStyle::staggered:
            staggeredLayout (sw, sh, tile, st, origins);
            stampTiles (*sheet, tile, origins);
            break;
        case PuzzleStyle::single:
            singleLayout (*sheet, tile, st);
            break;
    }

    // The inset is a fraction of the sheet on each side, ignored up to 0.005 (a tileInset of
    // 0.04). A tileInset of 0.4 gives f = 0.05, so a sheet 5000 wide is squeezed into columns 250
    // to 4749.
    const float f = tileInset * 0.125f;
    if (f > 0.005f && sw > 0 && sh > 0)
    {
        auto inset = makeSxImage<SxImageAlphaByte> (sw, sh);
        PixelRect src = PixelRect::wholeImage (sw, sh);
        PixelRect dst { f * (float) sw, f * (float) sh, (1.0f - f) * (float) sw - 1.0f,
                        (1.0f - f) * (float) sh - 1.0f };
        resampleAlphaImage (*inset, *sheet, src, dst, 1);
        return inset.release();
    }

    return sheet.release();
}
} // namespace

PuzzleStyle PuzzleShapeSheet::getStyle (int style, float s)
{
    struct Row
    {
        const char* item;
        float a, b, ax, ay, bx, by;
        PuzzleStyle::Layout layout;
    };
    // Rows are indexed by style number, so their order matters. The vectors are unscaled: style 0
    // at s = 0.5 gets k = 0.5 x 0.5 + 0.4 = 0.65, and its ax of 720 becomes 468.
    static const Row rows[numStyles] = {
        { "Puzzle 1_Tile", 0.5f, 0.4f, 720.0f, 761.0f, 720.0f, 761.0f, PuzzleStyle::grid },
        { "Puzzle 2_Tile", 0.5f, 0.4f, 600.0f, 558.0f, 600.0f, 558.0f, PuzzleStyle::grid },
        { "Puzzle 3_Tile", 0.55f, 0.45f, -97.0f, 415.0f, -97.0f, 415.0f, PuzzleStyle::staggered },
        { "Puzzle 4_Tile", 0.65f, 0.3f, 400.0f, 400.0f, 377.0f, 377.0f, PuzzleStyle::grid },
        { "Puzzle 5_Round", 1.15f, 0.5f, 377.0f, 377.0f, 377.0f, 377.0f, PuzzleStyle::single },
        { "Puzzle 6_Tile", 0.75f, 0.4f, 1000.0f, 410.0f, 1920.0f, 826.0f, PuzzleStyle::grid },
    };

    const Row& r = rows[juce::jlimit (0, numStyles - 1, style)];
    PuzzleStyle st;
    st.tileItem = r.item;
    st.k = r.a * s + r.b;
    st.ax = st.k * r.ax;
    st.ay = st.k * r.ay;
    st.bx = st.k * r.bx;
    st.by = st.k * r.by;
    st.layout = r.layout;
    st.resizeTile = r.layout != PuzzleStyle::single;
    return st;
}

PixelRect PuzzleShapeSheet::getSheetFrame (int workWidth, int workHeight)
{
    const float x = (float) workWidth - 1.0f;
    const float y = (float) workHeight - 1.0f;

    // Also keeps the divisions below from dividing by zero.
    if (x <= 0.0f || y <= 0.0f)
        return { 0.0f, 0.0f, x, y };

    float sw = 4999.0f, sh;
    // The height that a full-width sheet would need. For a 1001 x 501 picture it is 500 x 4999 /
    // 1000 = 2499.5, giving a 5000 x 2500 sheet; above 4999 the height is pinned and the width
    // derived instead.
    const float t = y * 4999.0f / x;

    if (t > 4999.0f)
    {
        sw = x * 4999.0f / y;
        sh = 4999.0f;
    }
    else
        sh = t;

    // Centres the frame in the 4999 square; the offsets cancel out again in getSheetSize.
    const float ox = (4999.0f - sw) * 0.5f;
    const float oy = (4999.0f - sh) * 0.5f;
    return { ox, oy, sw + ox, sh + oy };
}

void PuzzleShapeSheet::getSheetSize (int workWidth, int workHeight, int& sheetWidth, int& sheetHeight)
{
    const PixelRect f = getSheetFrame (workWidth, workHeight);
    sheetWidth = juce::jmax (0, truncToInt (f.right - f.left + 1.0f));
    sheetHeight = juce::jmax (0, truncToInt (f.bottom - f.top + 1.0f));
}

void PuzzleShapeSheet::stampTile (SxImageAlphaByte& sheet, const SxImageAlphaByte& tile, int x, int y)
{
    stampTileRows (sheet, tile, x, y, 0, sheet.getHeight());
}

void PuzzleShapeSheet::stampTileRows (SxImageAlphaByte& sheet, const SxImageAlphaByte& tile, int x, int y, int firstRow,
                                      int endRow)
{
    // Limits the loops to tile columns and rows that land on the sheet: at x = -30 a tile 100 wide
    // starts at column 30. A tile wholly outside gives an empty range. endRow is held to the
    // sheet's height, but firstRow is not checked and must be 0 or more.
    const int c0 = juce::jmax (0, -x), c1 = juce::jmin (tile.getWidth(), sheet.getWidth() - x);
    const int r0 = juce::jmax (0, firstRow - y),
              r1 = juce::jmin (tile.getHeight(), juce::jmin (sheet.getHeight(), endRow) - y);

    for (int r = r0; r < r1; ++r)
    {
        const juce::uint8* src = tile.getRow (r);
        juce::uint8* dst = sheet.getRow (y + r) + x;

        for (int c = c0; c < c1; ++c)
        {
            const int d = dst[c];
            // Screening only raises a byte and cannot pass 255: 100 with 128 gives 100 + 155 x 128
            // / 255 = 177.
            dst[c] = (juce::uint8) (d + (255 - d) * src[c] / 255);
        }
    }
}

SxImageAlphaByte* PuzzleShapeSheet::buildFromTile (const SxImageAlphaByte& sourceTile, int style, float s,
                                                   float tileInset, int workWidth, int workHeight)
{
    const PuzzleStyle st = getStyle (style, s);
    // The scaled tile is a temporary that lives until the end of this statement, long enough for
    // the layout to read it.
    return layOutSheet (*scaleTile (sourceTile, st), st, tileInset, workWidth, workHeight);
}

SxImageAlphaByte* PuzzleShapeSheet::build (int style, float s, float tileInset, int workWidth, int workHeight,
                                           PuzzleTileCache* cache)
{
    const PuzzleStyle st = getStyle (style, s);
    SxImageRef<SxImageAlphaByte> tile;
    if (cache != nullptr)
    {
        // The returned reference keeps this tile alive for the layout even if another thread makes
        // the cache replace its own.
        tile = cache->scaledTile (st);
    }
    else if (const auto loaded = SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("Puzzle_Shapes", st.tileItem)))
    {
        tile = scaleTile (*loaded, st);
    }
    if (tile == nullptr)
        return nullptr;
    return layOutSheet (*tile, st, tileInset, workWidth, workHeight);
}

//==============================================================================
PuzzleTileCache::~PuzzleTileCache() = default;

SxImageRef<SxImageAlphaByte> PuzzleTileCache::scaledTile (const PuzzleStyle& st)
{
    // The raw bytes are read on each call, before the lock, to notice a changed pack item; a hit
    // saves the decoding and scaling, not this read.
    juce::MemoryBlock bytes;
    if (! loadResourceData ("Puzzle_Shapes", st.tileItem, bytes))
        return nullptr;

    const std::lock_guard<std::mutex> lock (mutex);
    if (tile == nullptr || item != st.tileItem || scale != st.k || resized != st.resizeTile || itemBytes != bytes)
    {
        // Dropped before loading, so a failed load leaves no tile and the next call tries again.
        // The key fields are set only after success. The lock is held throughout, so threads
        // wanting the same tile wait for one decode.
        tile = nullptr;
        const auto loaded = SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("Puzzle_Shapes", st.tileItem));
        if (loaded == nullptr)
            return nullptr;
        tile = scaleTile (*loaded, st);
        item = st.tileItem;
        scale = st.k;
        resized = st.resizeTile;
        itemBytes = std::move (bytes);
    }
    // Callers share this image with the cache, so they must not modify it.
    return tile;
}

// Fits the width first and falls back to the height when the result is too tall. A 201 x 101 mask
// in a 101 x 101 picture gives 100 x 100 / 200 = 50, so 101 x 51. The 64-bit products keep large
// sides from overflowing.
QuadPoint PuzzleShapeSheet::fitConformSize (int maskWidth, int maskHeight, int workWidth, int workHeight)
{
    const juce::int64 a = maskWidth - 1, b = maskHeight - 1;
    const juce::int64 X = workWidth - 1, Y = workHeight - 1;

    if (a <= 0 || b <= 0)
        return { (float) maskWidth, (float) maskHeight };

    juce::int64 fw = X, fh = X * b / a;
    if (fh > Y)
    {
        fw = Y * a / b;
        fh = Y;
    }
    return { (float) (fw + 1), (float) (fh + 1) };
}

SxImageAlphaByte* PuzzleShapeSheet::cropToContent (const SxImageAlphaByte& mask)
{
    PixelRect r = mask.getBoundsAbove (50);
    // An inverted rectangle is how the bounds report that no byte is above 50.
    if (r.right < r.left || r.bottom < r.top)
        return nullptr;

    auto crop =
        makeSxImage<SxImageAlphaByte> (truncToInt (r.right - r.left + 1.0f), truncToInt (r.bottom - r.top + 1.0f));
    // The rectangle is copied whole, so fainter bytes inside it stay.
    copyAlphaImageRegion (*crop, mask, r, 0.0f, 0.0f);
    return crop.release();
}

bool PuzzleShapeSheet::resizeLongSideTo (SxImageAlphaByte& mask, float longSide, int mode)
{
    const float l = (float) juce::jmax (mask.getWidth(), mask.getHeight());
    if (l < 1.0f)
        return false;

    // Both sides are divided by the same ratio: 3000 x 2000 to 1500 gives 1500 x 1000. A 4000 x 2
    // mask would get height 0 and is refused below.
    const int w = truncToInt ((float) mask.getWidth() / (l / longSide));
    const int h = truncToInt ((float) mask.getHeight() / (l / longSide));
    if (w < 1 || h < 1)
        return false;
    return resizeAlphaImage (mask, w, h, mode);
}

SxImageAlphaByte* PuzzleShapeSheet::makeBuiltInCutoutMask (const SxImageAlphaByte& mask)
{
    const auto resized = SxImageRef<SxImageAlphaByte>::adopt (mask.clone());
    if (! resizeLongSideTo (*resized, 1500.0f, 1))
        return nullptr;

    // Ten pixels on each side: a 3000 x 2000 mask ends up 1520 x 1020. builtInCutoutSize expects
    // this bordered size and would place it at 355 x 238.2.
    auto bordered = makeSxImage<SxImageAlphaByte> (resized->getWidth() + 20, resized->getHeight() + 20);
    PixelRect whole = PixelRect::wholeImage (resized->getWidth(), resized->getHeight());
    copyAlphaImageRegion (*bordered, *resized, whole, 10.0f, 10.0f);
    return bordered.release();
}

QuadPoint PuzzleShapeSheet::builtInCutoutSize (int borderedWidth, int borderedHeight)
{
    return { 355.0f, 355.0f / ((float) borderedWidth / (float) borderedHeight) };
}

QuadPoint PuzzleShapeSheet::customCutoutSize (int maskWidth, int maskHeight, float r)
{
    const float a = (float) maskWidth / (float) maskHeight;
    // Elongated masks get a smaller short side, since their long side grows with the aspect. At r
    // = 0.5 an 800 x 400 mask is placed at 275 x 137.5 and a square one at 325 x 325.
    const float shortSide = (a > 1.5f || a < 0.666f) ? 100.0f + 75.0f * r : 275.0f + 100.0f * r;

    if (maskWidth < maskHeight)
        return { shortSide, shortSide / a };
    return { a * shortSide, shortSide };
}

float PuzzleShapeSheet::pieceSeedValue (float seed, float cx, float cy, int index)
{
    // The grouping is part of the result: float addition rounds at each step, so regrouping could
    // change a piece's seed. Seed 2, centre (10, 20), index 0 gives 2000 + 201 = 2201.
    return seed * 1000.0f + (cx * cy + (float) (index + 1));
}
