#pragma once

#include "imaging/PixelRect.h"

class SxImageRgbaBytes;

// Per-pixel blend functions of the layer composite modes: top blended with base into out (out may be
// base). Each visits only pixels inside out, base and top (Overlay scales a top of another size
// instead); regions are inclusive rectangles, the whole base when none. "Vivid Light" has no function.

void blendDarken (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top);
void blendMultiply (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top,
                    const PixelRect* region = nullptr);
/** The amount is not used. */
void blendColorBurn (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top, float amount);
/** Mixes out's current pixel with max(base, top x amount) by the top's alpha, through its own composite. */
void blendLighten (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top, float amount);
void blendScreen (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top);
void blendColorDodge (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top);
void blendOverlay (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top,
                   const PixelRect* region = nullptr);
void blendSoftLight (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top,
                     const PixelRect* region = nullptr);
/** The amount is not used. */
void blendHardLight (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top, float amount);
void blendLinearLight (SxImageRgbaBytes& out, const SxImageRgbaBytes& base, const SxImageRgbaBytes& top);
