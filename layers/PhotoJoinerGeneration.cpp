// The collage layout of PhotoJoiner: cells from the generator settings, one tile per cell.

#include "layers/PhotoJoiner.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxSharedRandom.h"

#include <cmath>

namespace
{
/** The stretched shape over the whole layout, or none when the shape is not in the pack. */
SxImageRef<SxImageAlphaByte> makeShapeMask (const juce::String& shapeName, int width, int height)
{
    const auto shape = SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("Shapes", shapeName));
    if (shape == nullptr)
        return nullptr;

    auto mask = makeSxImage<SxImageAlphaByte> (width, height);
    // Crops to the part of the shape above 200, so empty margins around it don't count and the
    // shape itself reaches all four edges of the layout. The mask has the layout's size, which
    // lets tile centres index it directly.
    PixelRect box = shape->getBoundsAbove (200);
    PixelRect whole (0.0f, 0.0f, (float) width - 1.0f, (float) height - 1.0f);
    resampleAlphaImage (*mask, *shape, box, whole, 0);
    return mask;
}

bool keptByMask (const SxImageAlphaByte* mask, int x, int y)
{
    // No mask keeps each cell.
    if (mask == nullptr)
        return true;
    // A centre outside the mask (settings beyond the sliders' ranges) counts as skipped.
    if (! juce::isPositiveAndBelow (x, mask->getWidth()) || ! juce::isPositiveAndBelow (y, mask->getHeight()))
        return false;
    // The limit is inclusive: a value of 50 keeps the cell, 49 drops it.
    return mask->getRow (y)[x] >= 50;
}
} // namespace

void PhotoJoiner::generateTiles()
{
    // Happens before any check, so settings that yield no cells leave an empty collage, not the
    // old one.
    deleteAllTiles();
    lastGenerationProblem = {};

    const auto& a = *settings;
    const QuadPoint size = getWorkingSize();
    const int width = (int) size.x, height = (int) size.y;
    const float W = (float) width, H = (float) height;

    SxImageRef<SxImageAlphaByte> shapeMask;
    // An empty name means no shape was asked for and is not reported as a problem.
    if (a.tileShape.isNotEmpty() && width > 0 && height > 0)
    {
        shapeMask = makeShapeMask (a.tileShape, width, height);
        if (shapeMask == nullptr)
            lastGenerationProblem = "the tile shape \"" + a.tileShape + "\" is not in the pack; no mask is used";
    }

    // The factor is 1/1024, which ties tile size to the longer side of the canvas. With a longer
    // side of 2048, unit is 2, and tileSize 0.5 gives tw = 2 * (87.5 + 45) = 265.
    const float unit = (float) std::max (width, height) * 0.0009765625f;
    const float aspect = a.tileRatio == 1 ? 1.5f : (a.tileRatio == 2 ? 0.8f : 1.0f);
    const float tw = unit * (a.tileSize * 175.0f + 45.0f);
    const float th = tw / aspect;
    const float k = a.extraTiles + 1.0f;

    // Makes the layout repeatable from the stored seed. addTile seeds the same generator again for
    // each tile it makes, so later draws also depend on which cells were kept. Adding, removing or
    // reordering a draw changes the layouts that existing settings produce.
    seedSharedRandom (seedFromFloat (a.seed * 1000.0f));

    // Stored settings can ask for tiles too small or cells too many to make.
    int cols = 0, rows = 0;
    const bool usable = std::isfinite (tw) && std::isfinite (th) && tw > 1.0f && th > 1.0f;
    if (usable)
    {
        // Counts the whole tiles that fit, then applies the extra factor. W = 1000 and tw = 265
        // give 3, and with k = 1.5 that becomes 4.5, cut to 4. A tile wider than the canvas gives
        // 0 columns, hence no tiles.
        cols = truncToInt ((float) truncToInt (W / tw) * k);
        rows = truncToInt ((float) truncToInt (H / th) * k);
    }
    else if (width > 0 && height > 0)
    {
        lastGenerationProblem = "the tile size is 1 pixel or less; no tiles were made";
    }

    // Multiplied in 64 bits, because the product of two large counts could overflow an int before
    // the comparison.
    if (cols > 0 && rows > 0 && (juce::int64) cols * rows > maxLayoutCells)
    {
        lastGenerationProblem = "the layout has " + juce::String ((juce::int64) cols * rows) + " cells, more than " +
                                juce::String (maxLayoutCells) + "; no tiles were made";
        cols = rows = 0;
    }

    if (cols > 0 && rows > 0)
    {
        const float sx = W / (float) cols;
        const float sy = H / (float) rows;
        // Centres the grid, overhang included. With W = 1000, 4 columns and tw = 265, sx is 250
        // and ox = (1000 - (750 + 265)) / 2 = -7.5, so neighbours overlap and both outer edges
        // stick out equally.
        const float ox = (W - ((float) (cols - 1) * sx + tw)) * 0.5f;
        const float oy = (H - ((float) (rows - 1) * sy + th)) * 0.5f;
        int index = 0;

        const auto cell = [&] (int x, int y, QuadPoint tileSize)
        {
            // The index counts kept cells only. It goes into the tile's seed, so a different mask
            // also changes the look of later tiles.
            if (keptByMask (shapeMask.get(), x, y))
                addTile (index++, QuadPoint ((float) x, (float) y), tileSize);
        };

        if (a.tileRatio >= 0 && a.tileRatio <= 2)
        {
            for (int c = 0; c < cols; ++c)
            {
                const float cx = (float) truncToInt ((float) c * sx + ox + tw * 0.5f);
                for (int r = 0; r < rows; ++r)
                {
                    // ra shifts across and rb shifts down, drawn in that order. The shift is at
                    // most a quarter tile at photoShift 1: for tw = 200, ra = 0 gives -50 and ra =
                    // 1 gives 50.
                    const float ra = sharedRandomFloat();
                    const float dx = (ra * tw * 0.5f + tw * -0.25f) * a.photoShift;
                    const float rb = sharedRandomFloat();
                    const float cy = (float) truncToInt ((float) r * sy + oy + th * 0.5f);
                    const int x = truncToInt (dx + cx);
                    const float dy = (rb * th * 0.5f + th * -0.25f) * a.photoShift;
                    const int y = truncToInt (dy + cy);
                    cell (x, y, QuadPoint (tw, th));
                }
            }
        }
        else if (a.tileRatio == 3)
        {
            // One strip per row, all of the same width because it is drawn once before the loop.
            // With W = 1000 and tileSizeShift 1, the width runs from 900 at ra = 0 down to 500 at
            // ra = 1.
            const float ra = sharedRandomFloat();
            const float bw = W * 0.9f + ra * (W * -0.4f) * a.tileSizeShift;
            for (int r = 0; r < rows; ++r)
                cell (truncToInt (W * 0.5f + ox), truncToInt (th * 0.5f + ((float) r * sy + oy)), QuadPoint (bw, th));
        }
        else if (a.tileRatio == 4)
        {
            // The same turned round: one strip per column with a shared height.
            const float ra = sharedRandomFloat();
            const float bh = H * 0.9f + ra * (H * -0.4f) * a.tileSizeShift;
            for (int c = 0; c < cols; ++c)
                cell (truncToInt ((float) c * sx + ox + tw * 0.5f), truncToInt (H * 0.5f + oy), QuadPoint (tw, bh));
        }
    }

    selectFirstAndShuffleTiles();
    selectFirstTilePending = true;
}

void PhotoJoiner::selectFirstAndShuffleTiles()
{
    // Selected before the shuffle, so the selected tile can end up anywhere in the stacking order.
    if (! tiles.empty())
        tiles.front()->isSelected = true;

    const int n = (int) tiles.size();
    for (int i = 0; i < n; ++i)
    {
        // The clamp covers a draw of exactly 1, which would give n, one past the end.
        const int j = clampTo (truncToInt (sharedRandomFloat() * (float) n), 0, n - 1);
        std::swap (tiles[(size_t) i], tiles[(size_t) j]);
    }
}

PhotoJoinerPlacement* PhotoJoiner::addTile (int index, QuadPoint centre, QuadPoint size)
{
    const auto& a = *settings;
    auto* tile = createPlacement();

    // Single precision, left to right, as stored layouts were made.
    float s = a.seed * 1000.0f;
    // Mixes the layout seed, the cell's centre and its index, so tiles differ but come out the
    // same each time. Seed 0.5, centre (10, 20) and index 0 give 500 + 200 + 1 = 701.
    s = s + centre.x * centre.y;
    s = s + (float) (index + 1);
    tile->seed = seedFromFloat (s);
    seedSharedRandom (tile->seed);

    tile->center = QuadPoint ((float) truncToInt (centre.x), (float) truncToInt (centre.y));

    const float r1 = sharedRandomFloat();
    // At tileSizeShift 1 the factor runs from 0.875 to 1.125. The draws r1 to r4 and the curl draw
    // in applySettingsLook form a fixed sequence; keep their order.
    const float sizeFactor = 1.0f + a.tileSizeShift * (0.25f * r1 - 0.125f);
    tile->scale = QuadPoint (size.x * sizeFactor, size.y * sizeFactor);

    const float r2 = sharedRandomFloat();
    tile->orientation = a.tileRotation * (0.7f * r2 - 0.35f);

    tile->update();

    const QuadPoint working = getWorkingSize();
    auto& image = tile->imagePlacement;
    // The picture is placed over the canvas, not over the tile, so each tile shows the part of it
    // that lies beneath.
    image.center = QuadPoint (working.x * 0.5f, working.y * 0.5f);
    const float r3 = sharedRandomFloat();
    // At imageShift 1 the picture is enlarged by 1.05 to 1.15, which leaves some margin for the
    // small turn below.
    const float imageFactor = 1.0f + a.imageShift * (0.1f * r3 + 0.05f);
    image.scale = QuadPoint (working.x * imageFactor, working.y * imageFactor);
    const float r4 = sharedRandomFloat();
    image.orientation = a.imageShift * (0.1f * r4 - 0.05f);
    image.update();

    applySettingsLook (*tile);

    tiles.push_back (tile);
    return tile;
}

void PhotoJoiner::applySettingsLook (PhotoJoinerPlacement& tile)
{
    const auto& a = *settings;
    tile.contrastVariation = a.imageVariation;
    tile.colorVariation = a.colorVariation;
    tile.saturation = a.saturateShift;
    // Drawn even if the curl setting is 0, so changing that setting doesn't shift the random
    // sequence. The tile gets a random share of the set curl, not the full amount.
    const float r = sharedRandomFloat();
    tile.curl = r * a.curl;
    tile.paperTexture = a.paperTexture;
    tile.paperTextureScale = a.paperTextureScale;
    tile.paperFade = a.paperFade;
    tile.paperFadeColor = a.paperFadeColor;
    tile.grain = a.grain;
    tile.fixedCurlDepth = false;
}
