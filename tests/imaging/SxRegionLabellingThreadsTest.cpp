/*
 * Compares labelRegions, run under different thread limits, with a plain single-threaded
 * reference. scanAndFill builds the reference by scanning and flood filling one region at a time,
 * and labelled runs the real function on the same mask with the same number of boxes already in
 * the list. Both return a Labelling, and the test requires equal labels, boxes and seed positions.
 * The generated masks are chosen so that regions cross the bands the rows are divided into, and so
 * that the region limit is met before, during and after the scan.
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxRegionLabelling.h"

#include "harness/TestHarness.h"

#include <random>
#include <string>
#include <vector>

namespace
{
// Holds a thread limit for one scope. The destructor sets 0 and not the earlier value, so a nested
// use would drop the outer limit when it ends.
struct ThreadLimit
{
    explicit ThreadLimit (int limit) { setParallelRowThreadLimit (limit); }
    ~ThreadLimit() { setParallelRowThreadLimit (0); }
};

struct Labelling
{
    std::vector<int16_t> labels;
    std::vector<PixelRect> boxes;
    std::vector<QuadPoint> seeds;
};

/** The plain rule: scan the rows, fill each unlabelled pixel's region from it, stop at the box limit. */
Labelling scanAndFill (const SxImageAlphaByte& mask, uint8_t threshold, size_t boxesBefore)
{
    Labelling out;
    // The boxes already present count towards the limit but do not shift the labels. With ten
    // places left, the labels still run from 1 to 10.
    out.boxes.resize (boxesBefore);
    RegionLabelMap map (mask.width, mask.height);
    int16_t label = 1;
    // Both loops test the limit, so the scan stops within a row as soon as the list is full, and a
    // list that is full from the start labels nothing.
    for (int y = 0; y < mask.height && out.boxes.size() < maximumRegionCount; ++y)
        for (int x = 0; x < mask.width && out.boxes.size() < maximumRegionCount; ++x)
            if (mask.pixels[(size_t) y * (size_t) mask.width + (size_t) x] >= threshold && map.at (x, y) == 0)
            {
                PixelRect box;
                // The fill writes the label into the map, and that is what makes the scan skip the
                // rest of this region later.
                floodFillRegion (mask, map, threshold, box, x, y, label++);
                out.boxes.push_back (box);
                out.seeds.emplace_back ((float) x, (float) y);
            }
    out.labels = map.labels;
    return out;
}

Labelling labelled (const SxImageAlphaByte& mask, uint8_t threshold, size_t boxesBefore, int threads)
{
    // Must be alive while labelRegions runs, and it ends with the function, so the next call
    // starts without this limit.
    ThreadLimit limit (threads);
    Labelling out;
    out.boxes.resize (boxesBefore);
    RegionLabelMap map (mask.width, mask.height);
    map.labels.assign (map.labels.size(), 5); // stale labels of an earlier use
    labelRegions (mask, &map, out.boxes, out.seeds, threshold, true);
    out.labels = map.labels;
    return out;
}

/** Vertical bars joined only along the bottom row (one region whose bars meet in the last band), with
    dots between the bars' tops that come after the bars' region and before each other in scan order. */
SxImageAlphaByte combWithDots (int width, int height)
{
    // Bars stand at x = 0, 4, 8 and dots at x = 2, 6, so a black column separates them on each
    // side. At 301 x 1024 there are 76 bars that look like separate regions until the last row
    // joins them.
    SxImageAlphaByte mask (width, height);
    for (int x = 0; x < width; x += 4)
        for (int y = 0; y < height; ++y)
            mask.pixels[(size_t) y * (size_t) width + (size_t) x] = 255;
    for (int x = 0; x < width; ++x)
        mask.pixels[(size_t) (height - 1) * (size_t) width + (size_t) x] = 255;
    // Stopping before height - 2 keeps the row above the bottom line free of dots, since a dot
    // there would touch the line and join the comb.
    for (int y = 1; y < height - 2; y += 3)
        for (int x = 2; x < width; x += 4)
            mask.pixels[(size_t) y * (size_t) width + (size_t) x] = 180;
    return mask;
}

/** Random squares of random grey over a random speckle: regions of every size that cross band edges. */
SxImageAlphaByte blobs (int width, int height, unsigned seed, int squares, double speckle)
{
    // The seed makes a mask repeatable. The expected result is computed from the same mask, so the
    // test does not depend on the particular pattern.
    std::mt19937 random (seed);
    SxImageAlphaByte mask (width, height);
    std::bernoulli_distribution dot (speckle);
    for (int i = 0; i < width * height; ++i)
        mask.pixels[i] = dot (random) ? 255 : 0;
    for (int i = 0; i < squares; ++i)
    {
        const int side = 1 + (int) (random() % 90);
        const int left = (int) (random() % (unsigned) width), top = (int) (random() % (unsigned) height);
        const auto value = (uint8_t) (random() % 256);
        // Squares are cut off at the right and bottom edges. They overwrite what is there, so a
        // dark one can cut a hole in an earlier region or split it.
        for (int y = top; y < std::min (height, top + side); ++y)
            for (int x = left; x < std::min (width, left + side); ++x)
                mask.pixels[(size_t) y * (size_t) width + (size_t) x] = value;
    }
    return mask;
}
} // namespace

TEST (SxRegionLabellingThreads, BandedLabellingIsTheScanAndFillOnOneTwoAndFifteenThreads)
{
    struct Case
    {
        const char* name;
        SxImageAlphaByte mask;
        uint8_t threshold;
        size_t boxesBefore;
    };
    const Case cases[] = {
        { "comb joined at the bottom, dots between", combWithDots (301, 1024), 128, 0 },
        { "sparse squares", blobs (400, 1100, 1, 300, 0.0), 100, 0 },
        { "squares on speckle, past the limit", blobs (300, 1024, 2, 400, 0.2), 128, 0 },
        { "half noise, far past the limit", blobs (256, 1300, 3, 0, 0.5), 1, 0 },
        { "room for ten more boxes", blobs (400, 1100, 4, 200, 0.01), 128, maximumRegionCount - 10 },
        { "a full box list labels nothing", blobs (200, 700, 5, 50, 0.0), 128, maximumRegionCount },
        { "one row", blobs (999, 1, 6, 0, 0.5), 128, 0 },
        { "one column", blobs (1, 999, 7, 0, 0.5), 128, 0 },
    };
    for (const auto& c : cases)
    {
        // Computed once for each case, since the result must not depend on the number of threads.
        const Labelling expected = scanAndFill (c.mask, c.threshold, c.boxesBefore);
        for (const int threads : { 1, 2, 15 })
        {
            const Labelling got = labelled (c.mask, c.threshold, c.boxesBefore, threads);
            EXPECT_EQ (got.labels, expected.labels) << c.name << ", threads " << threads;
            EXPECT_EQ (got.boxes, expected.boxes) << c.name << ", threads " << threads;
            // The loop below indexes both lists, so differing sizes have to end the test here. It
            // then compares the positions alone, not the weights.
            ASSERT_EQ (got.seeds.size(), expected.seeds.size()) << c.name << ", threads " << threads;
            for (size_t i = 0; i < got.seeds.size(); ++i)
                ASSERT_TRUE (got.seeds[i].x == expected.seeds[i].x && got.seeds[i].y == expected.seeds[i].y)
                    << c.name << ", threads " << threads << ", seed " << i;
        }
    }
}
