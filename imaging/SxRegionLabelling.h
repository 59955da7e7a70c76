#pragma once

#include "imaging/PixelRect.h"
#include "imaging/QuadPoint.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SxImageAlphaByte;

/** One signed 16-bit region label per pixel (0: in no region), rows back to back. */
struct RegionLabelMap
{
    RegionLabelMap() = default;
    RegionLabelMap (int32_t w, int32_t h) { reset (w, h); }

    /** Gives the map the size and sets every label to 0. */
    void reset (int32_t w, int32_t h)
    {
        width = w > 0 && h > 0 ? w : 0;
        height = w > 0 && h > 0 ? h : 0;
        labels.assign ((size_t) width * (size_t) height, 0);
    }

    int16_t at (int32_t x, int32_t y) const { return labels[(size_t) y * (size_t) width + (size_t) x]; }

    std::vector<int16_t> labels;
    int32_t width = 0;
    int32_t height = 0;
};

/** The labelling stops once the box list holds this many boxes. */
constexpr size_t maximumRegionCount = 1000;

/** Finds the 4-connected regions of the pixels at or above the threshold.

    Separate mode numbers the regions 1, 2, ... in the scan order of their first pixels, appending one box
    and one seed (the first pixel) per region, until the box list holds 1000 boxes. Single-box mode appends
    one box around every qualifying pixel and leaves the seeds alone. The area (truncated to whole pixels)
    limits where regions are looked for; a separate region is filled wherever it extends. A label map of
    another size than the mask is given the mask's size. */
void labelRegions (const SxImageAlphaByte& source, RegionLabelMap* labelMap, std::vector<PixelRect>& boxes,
                   std::vector<QuadPoint>& seeds, uint8_t threshold, bool separate, const PixelRect* area = nullptr);

/** Scanline fill of the region holding the seed: labels its pixels and returns its bounding box. The map
    must have the mask's size. */
void floodFillRegion (const SxImageAlphaByte& source, RegionLabelMap& labelMap, uint8_t threshold, PixelRect& box,
                      int32_t seedX, int32_t seedY, int16_t label);

/** Copies the region holding the seed into the destination (same size, still 0 there) as graded values:
    the threshold becomes 1 and 255 stays 255. Returns its bounding box. */
void extractRegionMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, uint8_t threshold,
                        PixelRect& box, int32_t seedX, int32_t seedY);

/** The value extractRegionMask gives a pixel of a region: the threshold becomes 1 and 255 stays 255. */
uint8_t gradedRegionValue (uint8_t value, uint8_t threshold);

/** What extractRegionMask gives inside box (whole pixels) for the region labelled label in the map (of the
    mask's size), written into destination with the box's corner at (x, y); other pixels are left alone.
    Reads the map only, so regions can be copied out at once. */
void copyLabelledRegion (const SxImageAlphaByte& source, const RegionLabelMap& labelMap, int16_t label,
                         uint8_t threshold, const PixelRect& box, SxImageAlphaByte& destination, int32_t x, int32_t y);

/** Turns a user's picture into a clean black-and-white shape mask (white shape on black, specks removed)
    and says whether it holds 1 to maximumRegions regions. Only an accepted mask is written back. */
bool prepareShapeMask (SxImageAlphaByte& mask, int maximumRegions);
