#include "imaging/SxRegionLabelling.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMedianFilter.h"
#include "imaging/SxPixelMath.h"

#include <algorithm>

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
                out[dx] = gradedRegionValue (row[sx], threshold);
        }
    }
}

void labelRegions (const SxImageAlphaByte& source, RegionLabelMap* labelMap, std::vector<PixelRect>& boxes,
                   std::vector<QuadPoint>& seeds, uint8_t threshold, bool separate, const PixelRect* area)
{
    const int32_t w = source.width, h = source.height;
    if (labelMap != nullptr)
    {
        if (labelMap->width != w || labelMap->height != h)
            labelMap->reset (w, h);
        else
            std::fill (labelMap->labels.begin(), labelMap->labels.end(), (int16_t) 0);
    }
    if (w <= 0 || h <= 0 || source.pixels == nullptr)
        return;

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
