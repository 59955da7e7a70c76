/*
 * Edits a finished shape sheet in place: cut-outs are screened in, their bevelled outlines are
 * subtracted, and a conform shape is multiplied over everything. Placements arrive in
 * working-image coordinates and are carried onto the sheet by pairing the footprint (the sheet
 * fitted into the working image) with the sheet frame, so both must come from the same sizes.
 * walkCutout does the mapping and clipping for the two cut-out passes. Merging raises bytes while
 * the other two lower them, so the order of the passes changes the result.
 */
#include "layers/PuzzlePieces/PuzzleSheetPasses.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"
#include "layers/PuzzlePieces/SxBevelStraightSoft.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
/** Visits every sheet pixel of the cut-out's clipped bounds whose mapped mask position lies in the mask. */
template <typename Visit>
void walkCutout (SxImageAlphaByte& sheet, const SxPlacement& cutout, int maskWidth, int maskHeight,
                 const SxTransform& footprint, const SxTransform& sheetFrame, Visit&& visit)
{
    if (maskWidth < 1 || maskHeight < 1)
        return;

    // Works on a copy, so the caller's placement stays in working-image coordinates.
    SxPlacement moved (cutout);
    moved.update();
    moved.moveWithReference (sheetFrame, footprint);

    int32_t x0, y0, x1, y1;
    if (! pixelRange (moved.getBounds(), sheet.getWidth(), sheet.getHeight(), x0, y0, x1, y1))
        return;

    const float mw = (float) maskWidth, mh = (float) maskHeight;
    for (int32_t y = y0; y <= y1; ++y)
    {
        juce::uint8* row = sheet.getRow (y);
        for (int32_t x = x0; x <= x1; ++x)
        {
            // mapToUnit overwrites its arguments, so each pixel needs a fresh pair.
            float u = (float) x, v = (float) y;
            moved.mapToUnit (u, v);
            const float mx = u * mw, my = v * mh;
            // Visitors index the mask without further checks and rely on this half-open range; NaN
            // fails it too.
            if (mx >= 0.0f && mx < mw && my >= 0.0f && my < mh)
                visit (row[x], mx, my);
        }
    }
}
} // namespace

SxPlacement PuzzleSheetPasses::makeSheetFrame (int sheetWidth, int sheetHeight)
{
    SxPlacement frame;
    frame.center = { (float) sheetWidth / 2.0f, (float) sheetHeight / 2.0f };
    frame.scale = { (float) sheetWidth, (float) sheetHeight };
    frame.orientation = 0.0;
    frame.update();
    return frame;
}

PixelRect PuzzleSheetPasses::getFootprintRect (int sheetWidth, int sheetHeight, int workWidth, int workHeight)
{
    const juce::int64 a = sheetWidth - 1, b = sheetHeight - 1;
    const juce::int64 w = std::max (0, workWidth - 1), h = std::max (0, workHeight - 1);

    if (a <= 0 || b <= 0)
        return { 0.0f, 0.0f, (float) a, (float) b };

    // Fits by width, then by height if too tall. A 5000 x 2500 sheet in a 1001 x 501 picture gives
    // 1000 x 2499 / 4999 = 499, so the rectangle is (0, 0, 1000, 499).
    juce::int64 fw = w, fh = w * b / a;
    if (fh > h)
    {
        fw = h * a / b;
        fh = h;
    }
    const juce::int64 dx = (w - fw) / 2, dy = (h - fh) / 2;
    return { (float) dx, (float) dy, (float) (fw + dx), (float) (fh + dy) };
}

SxPlacement PuzzleSheetPasses::makeFootprint (const PixelRect& r)
{
    SxPlacement footprint;
    // Edges are inclusive, hence the added 1: 0 to 1000 is 1001 pixels wide, centred at 500.5.
    footprint.center = { (r.left + r.right + 1.0f) * 0.5f, (r.top + r.bottom + 1.0f) * 0.5f };
    footprint.scale = { (float) (int) (r.right - r.left + 1.0f), (float) (int) (r.bottom - r.top + 1.0f) };
    footprint.orientation = 0.0;
    footprint.update();
    return footprint;
}

int32_t PuzzleSheetPasses::bevelRadius (float width, float height)
{
    const float k = std::max (width, height) * 0.0009765625f;
    // A zero or non-finite size would make the radius infinite or undefined.
    if (! (k > 0.0f) || ! std::isfinite (k))
        return 1;
    // The radius shrinks as the cut-out grows, as 2048 divided by the longer side: 512 gives 4,
    // 355 gives 5, and 2048 or more gives 1. The cap is applied before the cast, so a tiny size
    // cannot overflow the integer.
    const float r = std::max (2.0f / k, 1.0f);
    return r >= (float) maximumBevelRadius ? maximumBevelRadius : (int32_t) r;
}

uint8_t PuzzleSheetPasses::sampleBilinear8 (const SxImageAlphaByte& mask, float mx, float my)
{
    const int w = mask.getWidth(), h = mask.getHeight();
    // mx is not clamped and must already lie within the mask; the right and lower neighbours
    // repeat the last column and row.
    const int x0 = (int) mx;
    const int x1 = x0 < w - 1 ? x0 + 1 : x0;
    const int y0 = juce::jlimit (0, h - 1, (int) my);
    const int y1 = y0 < h - 1 ? y0 + 1 : y0;
    // Weights are in 256ths. Bytes 100 and 200 a quarter of the way across give (100 x 192 + 200 x
    // 64 + 127) >> 8 = 125.
    const int fx = (int) ((mx - (float) x0) * 256.0f);
    const int fy = (int) ((my - (float) y0) * 256.0f);

    const juce::uint8* r0 = mask.getRow (y0);
    const juce::uint8* r1 = mask.getRow (y1);
    const int upper = (juce::uint8) ((r0[x0] * (256 - fx) + r0[x1] * fx + 127) >> 8);
    const int lower = (juce::uint8) ((r1[x0] * (256 - fx) + r1[x1] * fx + 127) >> 8);
    return (uint8_t) ((upper * (256 - fy) + lower * fy + 127) >> 8);
}

void PuzzleSheetPasses::mergeCutout (SxImageAlphaByte& sheet, const SxPlacement& cutout,
                                     const SxImageAlphaByte& shapeMask, const SxTransform& footprint,
                                     const SxTransform& sheetFrame)
{
    walkCutout (sheet, cutout, shapeMask.getWidth(), shapeMask.getHeight(), footprint, sheetFrame,
                [&] (juce::uint8& s, float mx, float my)
                {
                    const int value = sampleBilinear8 (shapeMask, mx, my);
                    // Same screen as the tile stamping, so overlapping shapes join: 200 with 128
                    // gives 227.
                    s = (juce::uint8) (s + (255 - s) * value / 255);
                });
}

void PuzzleSheetPasses::carveCutoutOutline (SxImageAlphaByte& sheet, const SxPlacement& cutout,
                                            const SxImageAlphaByte& shapeMask, const SxTransform& footprint,
                                            const SxTransform& sheetFrame)
{
    if (shapeMask.getWidth() < 1 || shapeMask.getHeight() < 1)
        return;

    std::unique_ptr<SxImageAlphaByte> outline (shapeMask.clone());
    SxBevelStraightSoft profile;
    // Bevels the clone in place, leaving the shape mask untouched. The radius comes from the
    // cut-out's own scale, before walkCutout moves it onto the sheet.
    bevelMask (*outline, *outline, bevelRadius (cutout.scale.x, cutout.scale.y), true, &profile);

    walkCutout (sheet, cutout, outline->getWidth(), outline->getHeight(), footprint, sheetFrame,
                [&] (juce::uint8& s, float mx, float my)
                {
                    const int sample = outline->getRow ((int) my)[(int) mx];
                    // Held at 0, since a negative value would wrap to a bright byte: 40 less 100
                    // gives 0.
                    s = (juce::uint8) std::max ((int) s - sample, 0);
                });
}

void PuzzleSheetPasses::applyConformShape (SxImageAlphaByte& sheet, const SxPlacement& conformPlacement,
                                           const SxImageAlphaByte& conformShape, const SxTransform& footprint,
                                           const SxTransform& sheetFrame)
{
    const int sw = sheet.getWidth(), sh = sheet.getHeight();
    SxImageAlphaByte conform (sw, sh);

    SxPlacement moved (conformPlacement);
    moved.update();
    moved.moveWithReference (sheetFrame, footprint);
    const PixelRect clip = PixelRect::wholeImage (sw, sh);
    moved.warpMaskInto (conform, conformShape, &clip, true, true, 1.0f);

    for (int y = 0; y < sh; ++y)
    {
        juce::uint8* s = sheet.getRow (y);
        const juce::uint8* c = conform.getRow (y);
        // A conform byte of 255 keeps the sheet, 0 erases it, and between them the product
        // truncates: 128 over 200 gives 100.
        for (int x = 0; x < sw; ++x)
            s[x] = (juce::uint8) (int) ((float) c[x] / 255.0f * (float) s[x]);
    }
}
