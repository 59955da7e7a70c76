#pragma once

#include "imaging/PixelRect.h"
#include "imaging/SxPlacement.h"

#include <cstdint>

class SxImageAlphaByte;

/** The passes of the piece generator over the shape sheet that need no layer state: the footprint of the
    sheet on the work image, the cut-out merge and outline passes and the conform multiply. Shapes arrive in
    image coordinates and are carried into the sheet through the footprint and the sheet frame. */
class PuzzleSheetPasses
{
public:
    /** The radius of the outline cut around a cut-out never exceeds this (in mask pixels). */
    static constexpr int32_t maximumBevelRadius = 64;

    /** The sheet in its own pixels: centre (sw / 2, sh / 2), size (sw, sh), orientation 0. Updated. */
    static SxPlacement makeSheetFrame (int sheetWidth, int sheetHeight);

    /** Where the sheet lies on the work image, fitted by integer division and centred; a sheet one pixel
        wide or tall gives (0, 0, sw - 1, sh - 1) without fitting. */
    static PixelRect getFootprintRect (int sheetWidth, int sheetHeight, int workWidth, int workHeight);

    /** The footprint rectangle as a placement (centre of the whole pixels, truncated size). Updated. */
    static SxPlacement makeFootprint (const PixelRect& footprintRect);

    /** The outline radius in mask pixels for a cut-out of the given size in image coordinates:
        trunc (max (2 / k, 1)) with k = longer side / 1024; 1 for a zero size, at most maximumBevelRadius. */
    static int32_t bevelRadius (float width, float height);

    /** First pass: screens the cut-out's mask (bilinear with 8-bit fractions) into the sheet over the
        clipped bounds of the cut-out carried into the sheet. */
    static void mergeCutout (SxImageAlphaByte& sheet, const SxPlacement& cutout, const SxImageAlphaByte& shapeMask,
                             const SxTransform& footprint, const SxTransform& sheetFrame);

    /** Second pass: subtracts the bevelled outline of the cut-out's mask (nearest sampling) from the sheet. */
    static void carveCutoutOutline (SxImageAlphaByte& sheet, const SxPlacement& cutout,
                                    const SxImageAlphaByte& shapeMask, const SxTransform& footprint,
                                    const SxTransform& sheetFrame);

    /** Multiplies the sheet by the conform shape drawn through its placement carried into the sheet. */
    static void applyConformShape (SxImageAlphaByte& sheet, const SxPlacement& conformPlacement,
                                   const SxImageAlphaByte& conformShape, const SxTransform& footprint,
                                   const SxTransform& sheetFrame);

    /** The bilinear sample of the first pass at a mask position already known to lie inside the mask. */
    static uint8_t sampleBilinear8 (const SxImageAlphaByte& mask, float mx, float my);
};
