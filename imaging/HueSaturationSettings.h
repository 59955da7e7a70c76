#pragma once

#include <cstdint>

/** A hue, lightness and saturation adjustment over six hue ranges, with its transfer tables.
    Element 0 of each setting applies to every range, elements 1-6 to ranges 0-5 (red, yellow, green,
    cyan, blue, magenta). Hue, lightness and saturation are integers 0-255 in the tables. */
struct HueSaturationSettings
{
    double hue[7] = {};        ///< degrees
    double lightness[7] = {};  ///< percent
    double saturation[7] = {}; ///< percent
    double overlap = 0.0;      ///< percent by which neighbouring ranges blend (0: none)

    int32_t hueTransfer[6][256] = {};
    int32_t lightnessTransfer[6][256] = {};
    int32_t saturationTransfer[6][256] = {};
};

/** Fills the three transfer tables from the settings. */
void buildHueSaturationTables (HueSaturationSettings& settings);

/** Adjusts red, green and blue of one pixel (bytes alpha, red, green, blue); alpha is left alone. */
void applyHueSaturation (const HueSaturationSettings& settings, uint8_t* pixel);

/** Hue, saturation and lightness (0-255) in; red, green and blue (0-255) out, in the same places. */
void hlsToRgb (int32_t& hue, int32_t& saturation, int32_t& lightness);

/** Changes a pixel's saturation by amount x 100 percent (-1 grey, 1 doubled). The tables are cached per
    thread and rebuilt only when another amount is asked for; a non-finite amount counts as 0. */
void adjustPixelSaturation (uint8_t* pixel, float amount);

/** How many times this thread has built the tables of adjustPixelSaturation. */
int64_t getSaturationCacheBuildCount();
