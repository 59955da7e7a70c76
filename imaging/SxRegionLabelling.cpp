#include "imaging/SxRegionLabelling.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMedianFilter.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <array>

namespace
{
struct FillPoint
{
    int32_t x, y;
};

/** The scanline fill shared by labelling and extraction. Fill decides whether a pixel still belongs to
    the region and marks it; the box grows around what was filled. The stack lives on the heap, so the
    size of a region never reaches the call stack. */
template <typename Fillable, typename Fill>
PixelRect scanlineFill (int32_t width, int32_t height, int32_t seedX, int32_t seedY, Fillable fillable, Fill fill)
{
    int32_t left = seedX, top = seedY, right = seedX, bottom = seedY;

    std::vector<FillPoint> stack;
    stack.push_back ({ seedX, seedY });

    // A guard against a fill that never ends; a real region needs far fewer takes.
    const int64_t takeLimit = (int64_t) width * (int64_t) height;
    int64_t takes = 0;

    while (! stack.empty() && takes < takeLimit)
    {
        ++takes;
        const FillPoint p = stack.back();
        stack.pop_back();
        top = std::min (top, p.y);
        bottom = std::max (bottom, p.y);

        auto run = [&] (int32_t from, int32_t step)
        {
            bool pushedAbove = false, pushedBelow = false;
            auto look = [&] (int32_t x, int32_t y, bool& pushed)
            {
                if (fillable (x, y))
                {
                    if (! pushed)
                    {
                        stack.push_back ({ x, y });
                        pushed = true;
                    }
                }
                else
                    pushed = false;
            };

            for (int32_t x = from; x >= 0 && x < width && fillable (x, p.y); x += step)
            {
                fill (x, p.y);
                left = std::min (left, x);
                right = std::max (right, x);
                if (p.y > 0)
                    look (x, p.y - 1, pushedAbove);
                if (p.y < height - 1)
                    look (x, p.y + 1, pushedBelow);
            }
        };

        run (p.x, 1);
        if (p.x > 0)
            run (p.x - 1, -1);
    }

    return PixelRect ((float) left, (float) top, (float) right, (float) bottom);
}

bool inside (const SxImageAlphaByte& mask, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < mask.width && y < mask.height;
}

/** A row's pixels x0..x1 (inclusive) at or above the threshold, bounded by pixels below it. */
struct PixelRun
{
    int32_t x0, x1;
};

/** The runs of rows begin..end-1: rowStart[r - begin] .. rowStart[r - begin + 1] - 1 are row r's, left to right.
    Each run's parent is a run of the same region with an index no larger, so a region's smallest index (its
    first run in scan order) is its root. */
struct RunBand
{
    std::vector<PixelRun> runs;
    std::vector<int32_t> rowStart;
    std::vector<int32_t> parent;
};

int32_t findRoot (std::vector<int32_t>& parent, int32_t i)
{
    while (parent[(size_t) i] != i)
    {
        parent[(size_t) i] = parent[(size_t) parent[(size_t) i]];
        i = parent[(size_t) i];
    }
    return i;
}

/** Joins the regions of runs a and b under the smaller root. */
void joinRuns (std::vector<int32_t>& parent, int32_t a, int32_t b)
{
    a = findRoot (parent, a);
    b = findRoot (parent, b);
    if (a < b)
        parent[(size_t) b] = a;
    else if (b < a)
        parent[(size_t) a] = b;
}

/** Joins every run of one row to the runs of the row above that share a column with it (4-connected). */
void joinRows (std::vector<int32_t>& parent, int32_t aboveFirst, int32_t aboveEnd, int32_t rowFirst, int32_t rowEnd,
               const std::vector<PixelRun>& runs)
{
    int32_t a = aboveFirst, r = rowFirst;
    while (a < aboveEnd && r < rowEnd)
    {
        const PixelRun& up = runs[(size_t) a];
        const PixelRun& here = runs[(size_t) r];
        if (up.x1 >= here.x0 && here.x1 >= up.x0)
            joinRuns (parent, a, r);
        if (up.x1 < here.x1)
            ++a;
        else
            ++r;
    }
}

/** Finds the runs of rows begin..end-1 (columns x0..x1) and joins those of the band into regions, indices
    local to the band. */
void findBandRuns (const SxImageAlphaByte& source, uint8_t threshold, int32_t x0, int32_t x1, int32_t begin,
                   int32_t end, RunBand& band)
{
    band.rowStart.assign ((size_t) (end - begin + 1), 0);
    for (int32_t y = begin; y < end; ++y)
    {
        band.rowStart[(size_t) (y - begin)] = (int32_t) band.runs.size();
        const uint8_t* row = source.pixels + (size_t) y * (size_t) source.width;
        for (int32_t x = x0; x <= x1; ++x)
        {
            if (row[x] < threshold)
                continue;
            const int32_t first = x;
            while (x < x1 && row[x + 1] >= threshold)
                ++x;
            band.runs.push_back ({ first, x });
        }
    }
    band.rowStart[(size_t) (end - begin)] = (int32_t) band.runs.size();

    band.parent.resize (band.runs.size());
    for (size_t i = 0; i < band.parent.size(); ++i)
        band.parent[i] = (int32_t) i;
    for (int32_t r = 1; r < end - begin; ++r)
        joinRows (band.parent, band.rowStart[(size_t) r - 1], band.rowStart[(size_t) r], band.rowStart[(size_t) r],
                  band.rowStart[(size_t) r + 1], band.runs);
}

/** Separate labelling of the whole mask from runs: the bands find and join their runs side by side, the
    band edges are joined after, and the regions are numbered in the scan order of their first pixels, which
    is the order of their first runs. Gives the labels, boxes and seeds of the scanline fill in scan order. */
void labelRegionsByRuns (const SxImageAlphaByte& source, RegionLabelMap& labels, std::vector<PixelRect>& boxes,
                         std::vector<QuadPoint>& seeds, uint8_t threshold)
{
    const int32_t w = source.width, h = source.height;
    const int bandCount = rowBandCount (0, h - 1, 64);
    std::vector<RunBand> bands ((size_t) bandCount);
    std::vector<int32_t> bandBegin ((size_t) bandCount + 1, h);
    forEachRowBand (0, h - 1, bandCount,
                    [&] (int band, int begin, int end)
                    {
                        bandBegin[(size_t) band] = begin;
                        findBandRuns (source, threshold, 0, w - 1, begin, end, bands[(size_t) band]);
                    });

    // One list of every run in scan order; rowStart has an entry per row and one past the last.
    std::vector<int32_t> offset ((size_t) bandCount + 1, 0);
    for (int b = 0; b < bandCount; ++b)
        offset[(size_t) b + 1] = offset[(size_t) b] + (int32_t) bands[(size_t) b].runs.size();
    const int32_t runCount = offset[(size_t) bandCount];
    std::vector<PixelRun> runs ((size_t) runCount);
    std::vector<int32_t> parent ((size_t) runCount);
    std::vector<int32_t> rowStart ((size_t) h + 1, runCount);
    forEachConcurrently (bandCount,
                         [&] (int b)
                         {
                             const RunBand& band = bands[(size_t) b];
                             const int32_t o = offset[(size_t) b];
                             std::copy (band.runs.begin(), band.runs.end(), runs.begin() + o);
                             for (size_t i = 0; i < band.parent.size(); ++i)
                                 parent[(size_t) o + i] = band.parent[i] + o;
                             const int32_t begin = bandBegin[(size_t) b];
                             for (size_t r = 0; r + 1 < band.rowStart.size(); ++r)
                                 rowStart[(size_t) begin + r] = band.rowStart[r] + o;
                         });
    bands.clear();

    for (int b = 1; b < bandCount; ++b)
    {
        const int32_t y = bandBegin[(size_t) b];
        joinRows (parent, rowStart[(size_t) y - 1], rowStart[(size_t) y], rowStart[(size_t) y],
                  rowStart[(size_t) y + 1], runs);
    }

    // Regions in the order of their roots; those past the box list's limit stay unlabelled (-1).
    const size_t room = maximumRegionCount > boxes.size() ? maximumRegionCount - boxes.size() : 0;
    const size_t firstBox = boxes.size();
    std::vector<int32_t> region ((size_t) runCount, -1);
    int32_t regionCount = 0;
    int32_t y = 0;
    for (int32_t i = 0; i < runCount; ++i)
    {
        while (rowStart[(size_t) y + 1] <= i)
            ++y;
        const int32_t p = parent[(size_t) i];
        if (p != i)
        {
            // The parent comes first in scan order, so its region is already known.
            region[(size_t) i] = region[(size_t) p];
        }
        else if ((size_t) regionCount < room)
        {
            region[(size_t) i] = regionCount++;
            boxes.emplace_back ((float) runs[(size_t) i].x0, (float) y, (float) runs[(size_t) i].x1, (float) y);
            seeds.emplace_back ((float) runs[(size_t) i].x0, (float) y);
        }
        const int32_t k = region[(size_t) i];
        if (k >= 0)
        {
            PixelRect& box = boxes[firstBox + (size_t) k];
            box.left = std::min (box.left, (float) runs[(size_t) i].x0);
            box.right = std::max (box.right, (float) runs[(size_t) i].x1);
            box.bottom = (float) y;
        }
    }

    // Every row is written whole, so the map needs no clearing first.
    forEachRowBand (0, h - 1, rowBandCount (0, h - 1, 64),
                    [&] (int, int begin, int end)
                    {
                        for (int32_t row = begin; row < end; ++row)
                        {
                            int16_t* out = labels.labels.data() + (size_t) row * (size_t) w;
                            std::fill (out, out + w, (int16_t) 0);
                            for (int32_t i = rowStart[(size_t) row]; i < rowStart[(size_t) row + 1]; ++i)
                                if (region[(size_t) i] >= 0)
                                    std::fill (out + runs[(size_t) i].x0, out + runs[(size_t) i].x1 + 1,
                                               (int16_t) (region[(size_t) i] + 1));
                        }
                    });
}

/** gradedRegionValue of every byte at the threshold. */
std::array<uint8_t, 256> gradedValueTable (uint8_t threshold)
{
    std::array<uint8_t, 256> table {};
    for (int v = 0; v < 256; ++v)
        table[(size_t) v] = gradedRegionValue ((uint8_t) v, threshold);
    return table;
}
} // namespace

void floodFillRegion (const SxImageAlphaByte& source, RegionLabelMap& labelMap, uint8_t threshold, PixelRect& box,
                      int32_t seedX, int32_t seedY, int16_t label)
{
    box = PixelRect ((float) seedX, (float) seedY, (float) seedX, (float) seedY);
    if (labelMap.width != source.width || labelMap.height != source.height || ! inside (source, seedX, seedY))
        return;

    const int32_t w = source.width;
    const uint8_t* pixels = source.pixels;
    int16_t* labels = labelMap.labels.data();
    box = scanlineFill (
        w, source.height, seedX, seedY,
        [=] (int32_t x, int32_t y)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            return pixels[i] >= threshold && labels[i] == 0;
        },
        [=] (int32_t x, int32_t y) { labels[(size_t) y * (size_t) w + (size_t) x] = label; });
}

void extractRegionMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, uint8_t threshold,
                        PixelRect& box, int32_t seedX, int32_t seedY)
{
    box = PixelRect ((float) seedX, (float) seedY, (float) seedX, (float) seedY);
    if (destination.width != source.width || destination.height != source.height || ! inside (source, seedX, seedY))
        return;

    const int32_t w = source.width;
    const uint8_t* pixels = source.pixels;
    uint8_t* out = destination.pixels;
    box = scanlineFill (
        w, source.height, seedX, seedY,
        [=] (int32_t x, int32_t y)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            return pixels[i] >= threshold && out[i] == 0;
        },
        [=] (int32_t x, int32_t y)
        {
            const size_t i = (size_t) y * (size_t) w + (size_t) x;
            out[i] = gradedRegionValue (pixels[i], threshold);
        });
}

uint8_t gradedRegionValue (uint8_t value, uint8_t threshold)
{
    // At threshold 255 every filled pixel is 255; the ratio would be 0 / 0.
    const float t = (float) threshold;
    const int32_t g = threshold == 255 ? 255 : truncToInt (((float) value - t) / (255.0f - t) * 255.0f);
    return (uint8_t) (g == 255 ? 255 : g + 1);
}

void copyLabelledRegion (const SxImageAlphaByte& source, const RegionLabelMap& labelMap, int16_t label,
                         uint8_t threshold, const PixelRect& box, SxImageAlphaByte& destination, int32_t x, int32_t y)
{
    if (labelMap.width != source.width || labelMap.height != source.height || source.pixels == nullptr ||
        destination.pixels == nullptr)
        return;
    const int32_t left = std::max (truncToInt (box.left), 0), top = std::max (truncToInt (box.top), 0);
    const int32_t right = std::min (truncToInt (box.right), source.width - 1);
    const int32_t bottom = std::min (truncToInt (box.bottom), source.height - 1);
    const auto graded = gradedValueTable (threshold);
    for (int32_t sy = top; sy <= bottom; ++sy)
    {
        const int32_t dy = sy - top + y;
        if (dy < 0 || dy >= destination.height)
            continue;
        const uint8_t* row = source.pixels + (size_t) sy * (size_t) source.width;
        const int16_t* labels = labelMap.labels.data() + (size_t) sy * (size_t) source.width;
        uint8_t* out = destination.pixels + (size_t) dy * (size_t) destination.width;
        for (int32_t sx = left; sx <= right; ++sx)
        {
            const int32_t dx = sx - left + x;
            if (labels[sx] == label && dx >= 0 && dx < destination.width)
                out[dx] = graded[row[sx]];
        }
    }
}

void labelRegions (const SxImageAlphaByte& source, RegionLabelMap* labelMap, std::vector<PixelRect>& boxes,
                   std::vector<QuadPoint>& seeds, uint8_t threshold, bool separate, const PixelRect* area)
{
    const int32_t w = source.width, h = source.height;
    const bool wholeMaskRuns = separate && area == nullptr && w > 0 && h > 0 && source.pixels != nullptr;
    if (labelMap != nullptr)
    {
        if (labelMap->width != w || labelMap->height != h)
            labelMap->reset (w, h);
        else if (! wholeMaskRuns)
            std::fill (labelMap->labels.begin(), labelMap->labels.end(), (int16_t) 0);
    }
    if (w <= 0 || h <= 0 || source.pixels == nullptr)
        return;

    if (wholeMaskRuns)
    {
        RegionLabelMap temporary;
        if (labelMap == nullptr)
            temporary.reset (w, h);
        labelRegionsByRuns (source, labelMap != nullptr ? *labelMap : temporary, boxes, seeds, threshold);
        return;
    }

    int32_t x0 = 0, y0 = 0, x1 = w - 1, y1 = h - 1;
    if (area != nullptr)
    {
        x0 = std::max (truncToInt (area->left), 0);
        y0 = std::max (truncToInt (area->top), 0);
        x1 = std::min (truncToInt (area->right), w - 1);
        y1 = std::min (truncToInt (area->bottom), h - 1);
    }

    if (! separate)
    {
        int32_t left = w, top = h, right = -1, bottom = -1;
        for (int32_t y = y0; y <= y1; ++y)
        {
            const uint8_t* row = source.pixels + (size_t) y * (size_t) w;
            for (int32_t x = x0; x <= x1; ++x)
                if (row[x] >= threshold)
                {
                    left = std::min (left, x);
                    right = std::max (right, x);
                    top = std::min (top, y);
                    bottom = std::max (bottom, y);
                    if (labelMap != nullptr)
                        labelMap->labels[(size_t) y * (size_t) w + (size_t) x] = 1;
                }
        }
        if (right >= 0)
            boxes.emplace_back ((float) left, (float) top, (float) right, (float) bottom);
        return;
    }

    RegionLabelMap temporary;
    RegionLabelMap& labels = labelMap != nullptr ? *labelMap : temporary;
    if (labelMap == nullptr)
        temporary.reset (w, h);

    int16_t nextLabel = 1;
    for (int32_t y = y0; y <= y1 && boxes.size() < maximumRegionCount; ++y)
    {
        const uint8_t* row = source.pixels + (size_t) y * (size_t) w;
        const int16_t* labelRow = labels.labels.data() + (size_t) y * (size_t) w;
        for (int32_t x = x0; x <= x1 && boxes.size() < maximumRegionCount; ++x)
            if (row[x] >= threshold && labelRow[x] == 0)
            {
                PixelRect box;
                floodFillRegion (source, labels, threshold, box, x, y, nextLabel);
                boxes.push_back (box);
                seeds.emplace_back ((float) x, (float) y);
                ++nextLabel;
            }
    }
}

bool prepareShapeMask (SxImageAlphaByte& mask, int maximumRegions)
{
    const int32_t w = mask.width, h = mask.height;
    if (w <= 0 || h <= 0 || mask.pixels == nullptr)
        return false;

    const float longSide = (float) std::max (w, h);
    SxImageAlphaByte copy (mask);
    const size_t count = (size_t) w * (size_t) h;
    for (size_t i = 0; i < count; ++i)
        copy.pixels[i] = copy.pixels[i] >= 128 ? 255 : 0;

    // White reaching all four edges is taken as the background: the shape is the dark part.
    if (copy.getBoundsAbove (200) == PixelRect::wholeImage (w, h))
        for (size_t i = 0; i < count; ++i)
            copy.pixels[i] = (uint8_t) (255 - copy.pixels[i]);

    RegionLabelMap labels (w, h);
    std::vector<PixelRect> boxes;
    std::vector<QuadPoint> seeds;
    labelRegions (copy, &labels, boxes, seeds, 200, true);

    if (boxes.size() > (size_t) std::max (maximumRegions, 0))
    {
        medianFilterMask (copy, copy, truncToInt (longSide * 0.0009765625f * 5.0f));
        boxes.clear();
        seeds.clear();
        labelRegions (copy, &labels, boxes, seeds, 200, true);
    }

    if (boxes.empty() || boxes.size() > (size_t) std::max (maximumRegions, 0))
        return false;

    std::copy (copy.pixels, copy.pixels + count, mask.pixels);
    return true;
}
