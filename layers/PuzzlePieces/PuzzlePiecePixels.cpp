/*
 * Renders puzzle pieces in two stages: each piece is first worked out into arrays of its own, then
 * laid onto the shared sheet buffers. walkPiece sets the pixel range, drawPiecePixels fills a step
 * code, colour, height and coverage per pixel, and layPiecePixels applies them in piece order. The
 * paper fade takes random draws in pixel order, so a pass split into bands first counts the draws
 * of each row and starts every band from the matching generator state. piecePassInputs and
 * imageSignature condense what a pass reads, for comparison.
 */
#include "layers/PuzzlePieces/PuzzlePiecePixels.h"

#include "imaging/FloatMap.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPackedColour.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxSharedRandom.h"
#include "layers/PhotoJoiner.h"
#include "layers/PuzzlePieces/PuzzlePieceDrawMap.h"
#include "layers/PuzzlePieces/PuzzleRenderCaches.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzleRenderRegion.h"
#include "layers/PuzzlePieces/PuzzleSheetPasses.h"
#include "layers/TileLook.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void PiecePixels::release()
{
    // Swapping with an empty temporary gives the memory back, which clear() would not do. With
    // steps empty, layPiecePixels passes over the piece.
    std::vector<std::uint8_t>().swap (steps);
    std::vector<std::uint8_t>().swap (cover);
    std::vector<std::uint32_t>().swap (colour);
    std::vector<float>().swap (rise);
}

std::uint64_t imageSignature (const SxImageRgbaBytes& image)
{
    const int W = image.getWidth(), H = image.getHeight();
    if (W <= 0 || H <= 0 || image.pixels == nullptr)
        return 0;
    // Blocks of rows of a fixed height, each digested in four lanes (no multiply waits for the one before),
    // then the blocks' digests in order: the same value whatever the threads.
    constexpr int blockRows = 64;
    // Rounds up: 130 rows make (130 + 63) / 64 = 3 blocks, of 64, 64 and 2 rows.
    const int blocks = (H + blockRows - 1) / blockRows;
    std::vector<std::uint64_t> digests ((size_t) blocks);
    forEachConcurrently (blocks,
                         [&] (int block)
                         {
                             constexpr std::uint64_t prime = 0x9e3779b97f4a7c15ull;
                             std::uint64_t lanes[4] { 1, 2, 3, 4 };
                             const auto* bytes = image.pixels + (size_t) block * blockRows * (size_t) W * 4;
                             const size_t count =
                                 (size_t) (std::min (H, (block + 1) * blockRows) - block * blockRows) * (size_t) W * 4;
                             size_t i = 0;
                             // Each round takes 32 bytes, 8 for each lane. The up to 31 bytes left
                             // over go into the first lane one by one.
                             for (; i + 32 <= count; i += 32)
                                 for (int lane = 0; lane < 4; ++lane)
                                 {
                                     // Copied rather than read through a cast pointer, which
                                     // alignment and aliasing rules would not allow. The value
                                     // follows the machine's byte order, so signatures are
                                     // comparable on like machines only.
                                     std::uint64_t word;
                                     std::memcpy (&word, bytes + i + (size_t) lane * 8, 8);
                                     lanes[lane] = (lanes[lane] ^ word) * prime;
                                 }
                             for (; i < count; ++i)
                                 lanes[0] = (lanes[0] ^ bytes[i]) * prime;
                             // The lanes get different factors, so the same words in other lanes
                             // give another digest.
                             digests[(size_t) block] =
                                 lanes[0] ^ (lanes[1] * 31u) ^ (lanes[2] * 961u) ^ (lanes[3] * 29791u);
                         });
    // Starts from the size, so that a 200 x 100 and a 100 x 200 image with the same bytes do not
    // start alike.
    std::uint64_t digest = ((std::uint64_t) (std::uint32_t) W << 32) | (std::uint32_t) H;
    for (const auto d : digests)
        digest = (digest ^ d) * 0x100000001b3ull + 0x51ed27;
    return digest;
}

PiecePassInputs piecePassInputs (const PieceRenderWindow& window, const PuzzlePiecesPlacement& piece,
                                 const PiecePixels& walked, const SxImageAlphaByte& bevelMask, float bevelRadius)
{
    // Each input adds the same number of words whatever its value, with zeros for a missing one,
    // so two lists line up field by field. Anything more that a pass comes to read has to be added
    // here, or passes with different results would compare equal.
    PiecePassInputs inputs;
    auto& w = inputs.words;
    w.reserve (120);
    const auto add = [&w] (auto value)
    {
        // Rejects bools and single bytes, which is why the flags below are widened to 32 bits
        // before they are added.
        static_assert (sizeof (value) % 4 == 0, "whole words");
        std::uint32_t parts[sizeof (value) / 4];
        std::memcpy (parts, &value, sizeof (value));
        w.insert (w.end(), std::begin (parts), std::end (parts));
    };
    const auto addPointer = [&add] (const void* p) { add ((std::uint64_t) (std::uintptr_t) p); };

    for (const auto& bits : { quadBitsOf (piece), quadBitsOf (piece.imagePlacement) })
        w.insert (w.end(), bits.begin(), bits.end());
    for (const float value : { piece.contrastVariation, piece.colorVariation, piece.saturation, piece.curl,
                               piece.paperTexture, piece.paperTextureScale, piece.grain, piece.paperFade,
                               piece.curlPower, piece.curlSpread, piece.fadeReach, piece.curlDepth, bevelRadius })
        add (value);
    add ((std::int32_t) piece.fixedCurlDepth);
    add (packedColour (piece.paperFadeColor));
    add (piece.seed);
    add (walked.left);
    add (walked.top);
    add (walked.right);
    add (walked.bottom);

    const SxImageAlphaByte* mask = piece.pieceMask.get();
    inputs.mask = HeldReference (mask);
    add (mask != nullptr ? mask->getWidth() : 0);
    add (mask != nullptr ? mask->getHeight() : 0);
    // The custom image enters the words by its contents, so pixels changed at the same address
    // show up. The two masks enter by size, with their addresses carried by the held references.
    const SxImageRgbaBytes* custom = piece.customImage.get();
    inputs.customImage = HeldReference (custom);
    add (custom != nullptr ? imageSignature (*custom) : (std::uint64_t) 0);
    inputs.bevelMask = HeldReference (&bevelMask);
    add (bevelMask.getWidth());
    add (bevelMask.getHeight());

    add (window.width);
    add (window.height);
    addPointer (window.photo);
    add (window.photoSignature);
    for (int i = 0; i < 3; ++i)
    {
        addPointer (window.grains != nullptr ? window.grains[i] : nullptr);
        add (window.grainSeeds[i]);
    }
    add (window.backdrop);
    add ((std::int32_t) window.fullSize);
    return inputs;
}

void walkPiece (const PieceRenderWindow& window, PuzzlePiecesPlacement& piece, PiecePixels& out)
{
    const int W = window.width, H = window.height;
    // The piece as its coverage fill leaves it: the fill updates it again, to the same fields.
    piece.update();
    PixelRect walked = piece.getBounds();
    // An empty rectangle is left alone, since adding 5 on each side could turn it into one that
    // has pixels.
    if (! isEmptyRect (walked))
        walked = PixelRect (walked.left - 5.0f, walked.top - 5.0f, walked.right + 5.0f, walked.bottom + 5.0f);
    clipRectToBounds (walked, PixelRect::wholeImage (W, H));
    out.walked = walked;
    std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    // The range is written only when some pixel lies on the image; otherwise out keeps the one it
    // came with. walked is set either way.
    if (pixelRange (walked, W, H, x0, y0, x1, y1))
    {
        out.left = x0;
        out.top = y0;
        out.right = x1;
        out.bottom = y1;
    }
}

void drawPiecePixels (const PieceRenderWindow& window, PuzzlePiecesPlacement& piece, bool secondPass,
                      const SxImageAlphaByte& bevelMask, const FloatMap& f, PuzzlePieceDrawMap* map,
                      SxImageAlphaByte* coverageToFill, PiecePixels& out, int bands)
{
    // Expects walkPiece to have set out's rectangle and range. A second-pass piece also needs
    // coverageToFill, while a first-pass piece does not touch it. The order is fixed: arrays and
    // coverage, seeding, the look, then the rows, either in one go or in bands.
    auto& trace = out.trace;
    out.hasShape = true;
    const SxImageAlphaByte* m = &bevelMask;
    const int mw = m->getWidth(), mh = m->getHeight();
    const int W = window.width, H = window.height;
    const bool clip = window.clip;
    const PixelRect walked = out.walked;
    const SxImageRgbaBytes* sourcePtr = piece.customImage != nullptr ? piece.customImage.get() : window.photo;

    // Flag rows are indexed from x0 here and from the key's left in the map, so x0 has to be equal
    // to out.left.
    const int x0 = std::max (truncToInt (walked.left), 0);
    if (map != nullptr)
        map->use (PuzzlePieceDrawMap::makeKey (piece, piece.imagePlacement, piece.pieceMask.get(), mw, mh, sourcePtr, W,
                                               H, out.left, out.top, out.right, out.bottom));

    const size_t count = out.pixelCount();
    // Steps are zeroed, but colour and rise only resized: layPiecePixels reads those two just
    // where a step bit says they were written.
    out.steps.assign (count, 0);
    out.colour.resize (count);
    out.rise.resize (count);
    if (! secondPass)
        out.cover.assign (count, 0);

    // A first-pass piece works its coverage out at the pixels that read it, as the fill would have given
    // it: the quad's soft coverage inside its bounds grown by 2, 0 elsewhere. A second-pass piece fills
    // the coverage buffer, which its lighting reads afterwards.
    const bool coverageInline = ! secondPass;
    PixelRect coverBox = piece.getBounds();
    if (! isEmptyRect (coverBox))
        coverBox = PixelRect (coverBox.left - 2.0f, coverBox.top - 2.0f, coverBox.right + 2.0f, coverBox.bottom + 2.0f);
    clipRectToBounds (coverBox, PixelRect::wholeImage (W, H));
    std::int32_t cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;
    // With an upper edge of -1 every pixel on the image fails the range test in coverageOf, so the
    // coverage is 0 throughout.
    if (! pixelRange (coverBox, W, H, cx0, cy0, cx1, cy1))
        cx1 = cy1 = -1;
    const auto coverageOf = [&piece, cx0, cy0, cx1, cy1] (int x, int y, float u, float v) -> juce::uint32
    {
        if (x < cx0 || x > cx1 || y < cy0 || y > cy1)
            return 0;
        // Truncated, not rounded: a coverage of 0.5 gives 127.5 and so 127.
        return (juce::uint8) truncToInt (piece.coverageAtUnit (true, u, v) * 255.0f);
    };
    // The union mask takes the piece's coverage where the render keeps colours: everywhere in a full
    // render, in the kept region in a partial one.
    const int unionLeft = clip ? window.colourLeft : 0, unionTop = clip ? window.colourTop : 0;
    const int unionRight = clip ? window.colourRight : W - 1, unionBottom = clip ? window.colourBottom : H - 1;

    // The coverage fill updates the piece, and a piece's update reseeds sharedRandom from its own seed:
    // it comes first so that the piece's draws follow the render's seed.
    if (! coverageInline)
        piece.fillCoverageInto (*coverageToFill, nullptr, true);
    seedSharedRandom (pieceRenderSeed (piece.seed));

    const auto look = TileLook::draw (piece);
    std::copy (std::begin (look.draws), std::end (look.draws), trace.draws);
    // A full-size render has one grain mask for every piece.
    trace.grainChoice = window.fullSize ? 0 : look.grainChoice;
    trace.gamma = look.gamma;
    const SxImageAlphaByte& grain = *window.grains[trace.grainChoice];
    // Without a photo both sizes are 0, no point passes the inside test below, and the null
    // pointer is never followed.
    const float sw = sourcePtr != nullptr ? (float) sourcePtr->getWidth() : 0.0f;
    const float sh = sourcePtr != nullptr ? (float) sourcePtr->getHeight() : 0.0f;
    juce::uint8 backdrop[4];
    unpackPixel (window.backdrop, backdrop);

    // Rows rowBegin..rowEnd-1 of the pass, with the calling thread's generator where the sequential pass
    // has it at rowBegin; each band of rows has its own saturation memo (it only remembers results).
    const auto passRows = [&] (int rowBegin, int rowEnd, int& fadeDraws, bool& leftPhoto)
    {
        SaturationMemo saturation;
        juce::Random& random = sharedRandom();
        for (int y = truncToInt (walked.top); (float) y <= walked.bottom; ++y)
        {
            if (y < 0 || y >= H || y < rowBegin)
                continue;
            if (y >= rowEnd)
                break;
            // Past the last row a partial render keeps, a first-pass piece has no draw left that matters.
            if (clip && ! secondPass && y > window.neededBottom)
                break;
            const juce::uint8* coverRow = coverageInline ? nullptr : coverageToFill->getRow (y);
            // The pixel x of this row in out.
            const std::ptrdiff_t rowBase = (std::ptrdiff_t) out.indexOf (out.left, y) - out.left;
            const auto at = [rowBase] (int x) { return (size_t) (rowBase + x); };
            std::uint8_t* flagRow = map != nullptr ? map->row (y) : nullptr; // indexed by x - x0
            const bool rowKnown = map != nullptr && map->isRowKnown (y);
            const bool rowNeeded = ! clip || (y >= window.neededTop && y <= window.neededBottom);
            const bool rowInUnion = coverageInline && y >= unionTop && y <= unionBottom;
            for (int x = truncToInt (walked.left); (float) x <= walked.right; ++x)
            {
                if (x < 0 || x >= W)
                    continue;

                // The pixel's point in the piece's unit square, mapped once for everything below that reads it.
                float u = (float) x, v = (float) y;
                bool mapped = false;
                juce::uint32 inlineCover = 0;

                // The union mask lights the region, with every piece's coverage screened in, in order.
                if (rowInUnion && x >= unionLeft && x <= unionRight)
                {
                    piece.mapToUnit (u, v);
                    mapped = true;
                    inlineCover = coverageOf (x, y, u, v);
                    // Recorded before the mask and alpha tests, so the union mask gets the quad's
                    // coverage even where the piece itself turns out to be transparent.
                    out.cover[at (x)] = (std::uint8_t) inlineCover;
                }

                if (rowKnown)
                {
                    // Of a pixel without alpha the first pass draws nothing; of one whose colours are not kept
                    // only the draw and the leaving matter.
                    const std::uint8_t flag = flagRow[x - x0];
                    // This skip comes before the second pass writes its heights, so a second-pass
                    // piece has to be drawn without a map.
                    if ((flag & PuzzlePieceDrawMap::hasAlpha) == 0)
                        continue;
                    if (clip && (! rowNeeded || x < window.neededLeft || x > window.neededRight))
                    {
                        if ((flag & PuzzlePieceDrawMap::leavesImage) != 0)
                            leftPhoto = true;
                        if ((flag & PuzzlePieceDrawMap::takesDraw) != 0)
                        {
                            // The number is thrown away, but it has to be taken: every later pixel
                            // of the piece then gets the same draw as in a full render.
                            random.nextFloat(); // the paper fade's draw
                            ++fadeDraws;
                        }
                        continue;
                    }
                }
                // Cleared first, so that a pixel that leaves by the mask or alpha test below stays
                // marked as having no alpha.
                if (flagRow != nullptr)
                    flagRow[x - x0] = 0;

                if (! mapped)
                    piece.mapToUnit (u, v);
                // A unit coordinate of 0.5 on a mask 200 wide gives 100. The ranges are half open,
                // so exactly 1.0 is already outside.
                const float mx = u * (float) mw, my = v * (float) mh;
                const bool inMask = mx >= 0.0f && mx < (float) mw && my >= 0.0f && my < (float) mh;

                if (secondPass)
                {
                    // Set before the mask test, so a second-pass piece writes its height at every
                    // pixel it gets to, inside its shape or not. A first-pass piece writes one
                    // only where it has alpha.
                    out.rise[at (x)] =
                        1.75f * sampleFloatMapBilinear (f, mx, my) + window.look->curlHeightAtUnitPoint (piece, u, v);
                    out.steps[at (x)] = PiecePixels::setHeight;
                }

                if (! inMask)
                    continue;
                const juce::uint32 cover =
                    ! coverageInline ? coverRow[x] : (mapped ? inlineCover : coverageOf (x, y, u, v));
                // Mask value times coverage: 200 under a coverage of 51 gives 200 * 51 / 255 = 40.
                const juce::uint32 alpha =
                    div255 ((juce::uint32) PuzzleSheetPasses::sampleBilinear8 (*m, mx, my) * cover);
                if (alpha == 0)
                    continue;

                juce::uint8 px[4];
                float su = (float) x, sv = (float) y;
                piece.imagePlacement.mapToUnit (su, sv);
                const float sx = su * sw, sy = sv * sh;
                const bool insideSource = sx >= 0.0f && sx < sw && sy >= 0.0f && sy < sh;
                // Working-size renders take the nearest photo pixel; full-size ones sample below.
                const juce::uint32 nearest =
                    insideSource && ! window.fullSize ? sourcePtr->getPixel (truncToInt (sx), truncToInt (sy)) : 0u;
                // A transparent photo pixel counts as leaving the photo, just like a point beyond
                // its edge. At full size the photo is not sampled yet, so that case is found
                // further down and is missing from the flag.
                const bool leaves = ! insideSource || (! window.fullSize && (nearest & 0xffu) == 0);
                if (flagRow != nullptr)
                    flagRow[x - x0] = (std::uint8_t) (PuzzlePieceDrawMap::hasAlpha |
                                                      (insideSource ? PuzzlePieceDrawMap::takesDraw : 0) |
                                                      (leaves ? PuzzlePieceDrawMap::leavesImage : 0));
                if (clip && (x < window.neededLeft || x > window.neededRight || y < window.neededTop ||
                             y > window.neededBottom))
                {
                    if (leaves)
                        leftPhoto = true;
                    // A draw is due for each pixel with alpha inside the photo, even where the
                    // photo is transparent, because the coloured path below fades that pixel too.
                    if (insideSource)
                    {
                        random.nextFloat(); // the paper fade's draw
                        ++fadeDraws;
                    }
                    continue;
                }
                // Two nested choices in a partial render: pixels outside the needed range give
                // only their draw, and those inside it but outside the colour range give alpha and
                // height. A second-pass piece keeps its colours throughout the needed range.
                const bool colourKept = ! clip || secondPass ||
                                        (x >= window.colourLeft && x <= window.colourRight && y >= window.colourTop &&
                                         y <= window.colourBottom);
                if (! colourKept)
                {
                    // Around the region only the alpha and the heights feed the shadows: this is the alpha
                    // that the steps below give, without the colours nobody reads.
                    juce::uint32 a = backdrop[0];
                    const juce::uint32 p0 = nearest & 0xffu;
                    if (! insideSource || p0 == 0)
                        leftPhoto = true;
                    else if (p0 == 255)
                        a = 255;
                    else
                        a = p0 + div255 (a * (255u - p0));
                    a = div255 (a * alpha);
                    if (insideSource)
                    {
                        a = window.look->applyPaperFadeToAlphaAtUnitPoint (piece, u, v, (juce::uint8) a);
                        ++fadeDraws;
                    }
                    out.colour[at (x)] = a;
                    out.rise[at (x)] =
                        1.75f * sampleFloatMapBilinear (f, mx, my) + window.look->curlHeightAtUnitPoint (piece, u, v);
                    // Assigned outright without losing a setHeight bit, since colourKept is true
                    // for every second-pass piece and none gets here.
                    out.steps[at (x)] = PiecePixels::alphaOver | PiecePixels::blendHeight;
                    continue;
                }
                if (! insideSource)
                {
                    // Beyond the photo the backdrop shows, cut by the edge alpha. It gets neither
                    // look nor fade and takes no draw, which agrees with the takesDraw flag and
                    // the row counts below.
                    std::memcpy (px, backdrop, 4);
                    px[0] = (juce::uint8) div255 ((juce::uint32) px[0] * alpha);
                    leftPhoto = true;
                }
                else
                {
                    juce::uint8 p[4];
                    if (window.fullSize)
                        unpackPixel (sourcePtr->sampleInterpolated (1, sx, sy), p);
                    else
                        unpackPixel (nearest, p);

                    // The photo goes over the backdrop before the edge alpha is applied, so both
                    // are cut to the piece's shape together. Look and fade then work on the cut
                    // pixel, and a transparent photo pixel goes through them as bare backdrop.
                    std::memcpy (px, backdrop, 4);
                    if (p[0] == 0)
                        leftPhoto = true;
                    else if (p[0] == 255)
                        std::memcpy (px, p, 4);
                    else
                        drawOver (px, p, p[0]);

                    px[0] = (juce::uint8) div255 ((juce::uint32) px[0] * alpha);
                    applyTileLook (look, px, grain.getRow (y) + x, saturation);
                    unpackPixel (window.look->applyPaperFadeAtUnitPoint (piece, u, v, packPixel (px)), px);
                    ++fadeDraws;
                }
                out.colour[at (x)] = packPixel (px);
                // Combined with the bits already there, so that a second-pass pixel keeps its
                // setHeight.
                out.steps[at (x)] = (std::uint8_t) (out.steps[at (x)] | PiecePixels::colourOver);

                if (! secondPass)
                {
                    out.rise[at (x)] =
                        1.75f * sampleFloatMapBilinear (f, mx, my) + window.look->curlHeightAtUnitPoint (piece, u, v);
                    out.steps[at (x)] = (std::uint8_t) (out.steps[at (x)] | PiecePixels::blendHeight);
                }
            }
            // Marked once the whole row has its flags; a row cut off by a break above stays
            // unknown. Bands hold different rows, so no two threads mark the same one.
            if (map != nullptr && ! rowKnown)
                map->setRowKnown (y);
        }
    };

    const int lastRow = clip && ! secondPass ? std::min (out.bottom, window.neededBottom) : out.bottom;
    // One band, or a range of at most two rows, runs straight through on this thread and needs no
    // counting. An empty range draws nothing.
    if (bands <= 1 || lastRow - out.top < 2)
    {
        passRows (out.top, lastRow + 1, trace.fadeDraws, out.leavesImage);
        return;
    }

    // The draws each row takes (a fade draw for each pixel with alpha inside its photo), side by side: then
    // each band of rows starts from the generator's state after the draws of the rows above it.
    const int firstRow = out.top, rows = lastRow - firstRow + 1;
    std::vector<std::uint64_t> drawsBefore ((size_t) rows + 1, 0);
    forEachRowBand (
        firstRow, lastRow, rowBandCount (firstRow, lastRow, 4),
        [&] (int, int begin, int end)
        {
            for (int y = begin; y < end; ++y)
            {
                std::uint64_t draws = 0;
                // A known row is counted from its flags, which spares the mapping and sampling of
                // the other branch.
                if (map != nullptr && map->isRowKnown (y))
                {
                    const std::uint8_t* flags = map->row (y);
                    for (int x = out.left; x <= out.right; ++x)
                    {
                        const std::uint8_t flag = flags[x - x0];
                        draws +=
                            (flag & PuzzlePieceDrawMap::hasAlpha) != 0 && (flag & PuzzlePieceDrawMap::takesDraw) != 0;
                    }
                }
                else
                {
                    // Repeats the mask, coverage, alpha and photo tests of passRows with the same
                    // arithmetic. The two have to change together: one pixel counted differently
                    // would shift the random draws of every band further down.
                    const juce::uint8* coverRow = coverageInline ? nullptr : coverageToFill->getRow (y);
                    for (int x = out.left; x <= out.right; ++x)
                    {
                        float u = (float) x, v = (float) y;
                        piece.mapToUnit (u, v);
                        const float mx = u * (float) mw, my = v * (float) mh;
                        if (! (mx >= 0.0f && mx < (float) mw && my >= 0.0f && my < (float) mh))
                            continue;
                        const juce::uint32 cover = coverageInline ? coverageOf (x, y, u, v) : coverRow[x];
                        if (div255 ((juce::uint32) PuzzleSheetPasses::sampleBilinear8 (*m, mx, my) * cover) == 0)
                            continue;
                        float su = (float) x, sv = (float) y;
                        piece.imagePlacement.mapToUnit (su, sv);
                        const float sx = su * sw, sy = sv * sh;
                        draws += sx >= 0.0f && sx < sw && sy >= 0.0f && sy < sh;
                    }
                }
                drawsBefore[(size_t) (y - firstRow) + 1] = draws;
            }
        });
    // Running sums turn counts per row into draws before each row: rows that take 5, 0 and 7 give
    // 0, 5, 5, 12. The last entry is the total, used at the end to place the generator.
    for (size_t i = 1; i < drawsBefore.size(); ++i)
        drawsBefore[i] += drawsBefore[i - 1];

    // Taken after the look is drawn and before any row, which is the state the sequential pass has
    // at its first row.
    const juce::int64 start = sharedRandom().getSeed();
    struct BandResult
    {
        int fadeDraws = 0;
        bool leaves = false;
    };
    // Never more bands than rows, so each result has at least one row to stand for.
    const int bandCount = std::min (bands, rows);
    std::vector<BandResult> results ((size_t) bandCount);
    forEachRowBand (firstRow, lastRow, bandCount,
                    [&] (int band, int begin, int end)
                    {
                        // The state belongs to the thread running the band, so it is set at the
                        // start of each. In the example of 5, 0 and 7 draws, a band starting at
                        // the third row skips 5.
                        setSharedRandomState (sharedRandomStateAfter (start, drawsBefore[(size_t) (begin - firstRow)]));
                        auto& r = results[(size_t) band];
                        passRows (begin, end, r.fadeDraws, r.leaves);
                    });
    // Each band wrote to its own result, so the totals are joined here without locking. The sum
    // does not depend on which band finished first.
    for (const auto& r : results)
    {
        trace.fadeDraws += r.fadeDraws;
        out.leavesImage = out.leavesImage || r.leaves;
    }
    // The calling thread's generator ends where the sequential pass leaves it.
    setSharedRandomState (sharedRandomStateAfter (start, drawsBefore.back()));
}

void layPiecePixels (const PiecePixels* const* pieces, size_t count, int begin, int end, int left, int right,
                     SxImageRgbaBytes& pieceBuffer, FloatMap& heights, SxImageAlphaByte* unionMask)
{
    // Pieces are laid in the order given, because each one is drawn over what the earlier ones
    // left. Only rows begin to end - 1 and columns left to right are written, so separate row
    // ranges can be laid independently. unionMask must be given if a piece has coverage.
    for (size_t n = 0; n < count; ++n)
    {
        const auto& p = *pieces[n];
        if (p.steps.empty())
            continue;
        // end is exclusive while a piece's bottom is inclusive, hence the end - 1. When the rows
        // do not meet, y0 exceeds y1 and the loop does not run.
        const int y0 = std::max (begin, p.top), y1 = std::min (end - 1, p.bottom);
        const int x0 = std::max (left, p.left), x1 = std::min (right, p.right);
        if (x0 > x1)
            continue;
        const int columns = x1 - x0 + 1;
        for (int y = y0; y <= y1; ++y)
        {
            const size_t rowIndex = p.indexOf (x0, y);
            const std::uint8_t* steps = p.steps.data() + rowIndex;
            const juce::uint32* colour = p.colour.data() + rowIndex;
            const float* rise = p.rise.data() + rowIndex;
            juce::uint8* bufferRow = pieceBuffer.getRow (y) + x0 * 4;
            float* heightRow = heights.getRow (y) + x0;
            if (! p.cover.empty())
            {
                const std::uint8_t* cover = p.cover.data() + rowIndex;
                juce::uint8* un = unionMask->getRow (y) + x0;
                // Screens the coverage in, so overlapping pieces approach 255 and cannot pass it:
                // 100 with a coverage of 51 becomes 100 + 155 * 51 / 255 = 131.
                for (int i = 0; i < columns; ++i)
                    if (cover[i] != 0)
                        un[i] = (juce::uint8) (un[i] + (255u - un[i]) * cover[i] / 255u);
            }
            for (int i = 0; i < columns; ++i)
            {
                const std::uint8_t step = steps[i];
                if (step == 0)
                    continue;
                juce::uint8* d = bufferRow + i * 4;
                if ((step & PiecePixels::colourOver) != 0)
                {
                    juce::uint8 px[4];
                    unpackPixel (colour[i], px);
                    drawOver (d, px, px[0]);
                }
                else if ((step & PiecePixels::alphaOver) != 0)
                {
                    const juce::uint32 a = colour[i];
                    // Only the alpha byte changes and the colour bytes keep what they held. It
                    // follows the usual over rule: 51 over 100 gives 51 + 100 * 204 / 255 = 131.
                    if (a == 255)
                        d[0] = 255;
                    else if (a != 0)
                        d[0] = (juce::uint8) (a + div255 ((juce::uint32) d[0] * (255u - a)));
                }
                // Blending moves the height towards 1 by the rise: 0.5 with a rise of 0.4 becomes
                // 0.5 + 0.5 * 0.4 = 0.7. A second-pass pixel replaces the height instead, even
                // where it lays no colour.
                if ((step & PiecePixels::blendHeight) != 0)
                {
                    const float h = heightRow[i];
                    heightRow[i] = h + (1.0f - h) * rise[i];
                }
                else if ((step & PiecePixels::setHeight) != 0)
                    heightRow[i] = rise[i];
            }
        }
    }
}
