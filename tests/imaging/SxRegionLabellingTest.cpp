/*
 * Checks how masks are split into regions, how one region is copied out with graded values, and
 * how a shape mask is prepared. Small masks are drawn as text by maskFrom, passed to labelRegions,
 * and the resulting map is turned back into text by labelsAsText, so that input and expectation
 * can be compared by eye. Larger masks are generated in code, and their expected boxes, counts and
 * pixels follow from the way they were built. The shape mask tests use labelRegions again on the
 * output of prepareShapeMask, to count what the preparation left. Boxes and seeds are gathered in
 * vectors that the tests clear themselves between calls.
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxRegionLabelling.h"

#include "harness/TestHarness.h"

#include <random>
#include <string>
#include <vector>

namespace
{
/** A mask drawn in text: '#' is 255, '.' is 0, digits d are d * 10 + 90 (so '1' = 100), 'a' is 99. */
SxImageAlphaByte maskFrom (const std::vector<std::string>& rows)
{
    // The first row sets the width and is also the stride below, so the list must not be empty and
    // the rows must all be equally long. A longer row would write into the start of the next one.
    SxImageAlphaByte mask ((int) rows[0].size(), (int) rows.size());
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
        {
            const char c = rows[y][x];
            mask.pixels[y * rows[0].size() + x] = (uint8_t) (c == '#'                 ? 255
                                                             : c == 'a'               ? 99
                                                             : (c >= '0' && c <= '9') ? (c - '0') * 10 + 90
                                                                                      : 0);
        }
    return mask;
}

/** The label map in text: '.' for 0, otherwise the label as a digit. */
std::vector<std::string> labelsAsText (const RegionLabelMap& map)
{
    // One character stands for one label, so the text is readable as digits up to label 9; label
    // 10 would print as the character after '9'. Tables compared through this function should stay
    // within nine regions.
    std::vector<std::string> rows;
    for (int y = 0; y < map.height; ++y)
    {
        std::string row;
        for (int x = 0; x < map.width; ++x)
            row += map.at (x, y) == 0 ? '.' : (char) ('0' + map.at (x, y));
        rows.push_back (row);
    }
    return rows;
}

// Counts set pixels whatever their value, so it serves graded masks as well as black and white
// ones.
int countNonZero (const SxImageAlphaByte& mask)
{
    int n = 0;
    for (int i = 0; i < mask.width * mask.height; ++i)
        n += mask.pixels[i] != 0 ? 1 : 0;
    return n;
}
} // namespace

TEST (SxRegionLabelling, SeparateRegionsOneTable)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> mask;
        uint8_t threshold;
        std::vector<std::string> labels;
    };
    // Labels are given in the order in which a row by row scan meets the first pixel of a region.
    // In "scan order decides, not extent" the lone pixel at (2, 0) therefore gets 1, although the
    // larger region reaches further left. In the threshold case '1' is 100 and passes, 'a' is 99
    // and does not, and the '1' at (1, 1) joins the bottom row through the pixel below it as
    // region 3.
    const Case cases[] = {
        { "all black", { "....", "....", "...." }, 1, { "....", "....", "...." } },
        { "corner contact is two regions", { "#...", ".#..", "...." }, 128, { "1...", ".2..", "...." } },
        { "ring is one region, its hole none",
          { "#####", "#...#", "#.#.#", "#...#", "#####" },
          128,
          { "11111", "1...1", "1.2.1", "1...1", "11111" } },
        { "scan order of first pixels",
          { "...#.", "#..#.", "#..#.", "####." },
          128,
          { "...1.", "1..1.", "1..1.", "1111." } },
        { "scan order decides, not extent",
          { "..#..", "#.#..", "#....", "####." },
          128,
          { "..1..", "2.1..", "2....", "2222." } },
        { "threshold is inclusive", { "1a1", "a1a", "111" }, 100, { "1.2", ".3.", "333" } },
        { "a U is one region", { "#.#", "#.#", "###" }, 128, { "1.1", "1.1", "111" } },
    };
    for (const auto& c : cases)
    {
        const auto mask = maskFrom (c.mask);
        RegionLabelMap map (mask.width, mask.height);
        // The map already has the mask's size, so nothing but clearing can remove these values. A
        // 7 left on a pixel outside the regions would show up in the text in place of a '.'.
        map.labels.assign (map.labels.size(), 7); // cleared first
        std::vector<PixelRect> boxes;
        std::vector<QuadPoint> seeds;
        labelRegions (mask, &map, boxes, seeds, c.threshold, true);
        EXPECT_EQ (labelsAsText (map), c.labels) << c.name;
        EXPECT_EQ (boxes.size(), seeds.size()) << c.name;
    }

    // A one-pixel region: its box is the pixel, its seed the pixel with weight 1.
    const auto dot = maskFrom ({ ".....", ".....", "...#.", "....." });
    std::vector<PixelRect> boxes;
    std::vector<QuadPoint> seeds;
    // A null map is allowed when only boxes and seeds are wanted.
    labelRegions (dot, nullptr, boxes, seeds, 128, true);
    ASSERT_EQ (boxes.size(), 1u);
    // The box holds left, top, right and bottom, with the last two inclusive, so one pixel has
    // equal corners and not a width of 1.
    EXPECT_EQ (boxes[0], PixelRect (3, 2, 3, 2));
    EXPECT_EQ (seeds[0].x, 3.0f);
    EXPECT_EQ (seeds[0].y, 2.0f);
    EXPECT_EQ (seeds[0].weight, 1.0f);

    // Boxes and seeds of a larger shape: the seed is the topmost row's leftmost pixel.
    const auto shape = maskFrom ({ "......", "...##.", ".####.", "..#...", "......" });
    // New boxes are added behind those already in the list, so without the clearing the dot's box
    // would still be at index 0.
    boxes.clear();
    seeds.clear();
    labelRegions (shape, nullptr, boxes, seeds, 128, true);
    ASSERT_EQ (boxes.size(), 1u);
    // The left edge comes from the second row of the shape and the bottom from its third, so the
    // box has to grow in both directions from the seed at (3, 1).
    EXPECT_EQ (boxes[0], PixelRect (1, 1, 4, 3));
    EXPECT_EQ (seeds[0].x, 3.0f);
    EXPECT_EQ (seeds[0].y, 1.0f);
}

// Past the limit the remaining dots must get neither a box, a seed nor a label, while those before
// it keep their scan order numbers.
TEST (SxRegionLabelling, StopsAtOneThousandRegions)
{
    // 60 x 20 dots two pixels apart: 1200 regions.
    SxImageAlphaByte mask (120, 40);
    for (int y = 0; y < 40; y += 2)
        for (int x = 0; x < 120; x += 2)
            mask.pixels[y * 120 + x] = 255;

    // Left without a size on purpose, so that labelRegions has to give it one.
    RegionLabelMap map;
    std::vector<PixelRect> boxes;
    std::vector<QuadPoint> seeds;
    labelRegions (mask, &map, boxes, seeds, 1, true);
    ASSERT_EQ (boxes.size(), 1000u);
    ASSERT_EQ (seeds.size(), 1000u);
    EXPECT_EQ (map.width, 120); // a map of another size is given the mask's

    // Dot k (in scan order) is region k + 1; dot 999 is the 40th of row 16.
    EXPECT_EQ (boxes[999], PixelRect (78, 32, 78, 32));
    EXPECT_EQ (seeds[999].x, 78.0f);
    EXPECT_EQ (map.at (78, 32), 1000);
    // This is dot 1000, the first one over the limit, and the next line looks at the last dot of
    // the mask. Both are set in the mask but stay 0 in the map.
    EXPECT_EQ (map.at (80, 32), 0);
    EXPECT_EQ (map.at (118, 38), 0);
    // Samples ten dots from 0 to 999. For k = 111 the position is 111 % 60 = 51 and 111 / 60 = 1,
    // so the box is the pixel (102, 2).
    for (int k = 0; k < 1000; k += 111)
        EXPECT_EQ (boxes[(size_t) k], PixelRect ((float) (2 * (k % 60)), (float) (2 * (k / 60)), (float) (2 * (k % 60)),
                                                 (float) (2 * (k / 60))));
}

TEST (SxRegionLabelling, SingleBoxModeAndArea)
{
    // Two of the four dots, (3, 1) and (1, 3), lie inside the area below. The ones at (0, 0) and
    // (5, 3) lie outside it and must affect neither box nor map.
    const auto mask = maskFrom ({ "#.....", "...#..", "......", ".#...#" });
    const PixelRect area (1, 1, 4, 3);

    RegionLabelMap map (mask.width, mask.height);
    std::vector<PixelRect> boxes;
    // Two entries are put in beforehand to show that single box mode leaves the seeds alone.
    std::vector<QuadPoint> seeds (2);
    labelRegions (mask, &map, boxes, seeds, 128, false, &area);
    ASSERT_EQ (boxes.size(), 1u);
    // One box spans both dots although they do not touch, and both carry label 1 in the map.
    EXPECT_EQ (boxes[0], PixelRect (1, 1, 3, 3));
    EXPECT_EQ (seeds.size(), 2u);
    EXPECT_EQ (labelsAsText (map), (std::vector<std::string> { "......", "...1..", "......", ".1...." }));

    // No pixel reaches the threshold, so no box is added and the one from the call before is still
    // the whole list.
    labelRegions (maskFrom ({ "....", "...." }), &map, boxes, seeds, 128, false);
    EXPECT_EQ (boxes.size(), 1u);

    // In separate mode the area limits where regions start, not how far they are filled.
    const auto hook = maskFrom ({ "####", "...#", "...#" });
    // Covers the right half of the last row, where (3, 2) is the one set pixel. The fill starts
    // there, climbs the hook and runs along the top row, so the box reaches (0, 0) while the seed
    // stays at the starting pixel.
    const PixelRect lower (2, 2, 3, 2);
    boxes.clear();
    seeds.clear();
    labelRegions (hook, &map, boxes, seeds, 128, true, &lower);
    ASSERT_EQ (boxes.size(), 1u);
    EXPECT_EQ (boxes[0], PixelRect (0, 0, 3, 2));
    EXPECT_EQ (seeds[0].x, 3.0f);
    EXPECT_EQ (seeds[0].y, 2.0f);

    // Empty masks give nothing.
    SxImageAlphaByte empty;
    boxes.clear();
    labelRegions (empty, nullptr, boxes, seeds, 1, true);
    labelRegions (empty, nullptr, boxes, seeds, 1, false);
    EXPECT_TRUE (boxes.empty());
}

// With 16 million pixels in a solid square, a fill that called itself for each pixel would run out
// of stack. The spiral adds the opposite case, a path with no width and a great many turns.
TEST (SxRegionLabelling, HugeRegionsFillWithoutRecursion)
{
    constexpr int side = 4000;
    SxImageAlphaByte solid (side, side);
    std::fill (solid.pixels, solid.pixels + side * side, 200);

    // A one-pixel-wide spiral: right, down, left, then ever shorter legs with one-pixel gaps between turns.
    SxImageAlphaByte spiral (side, side);
    // The starting pixel is set before the first leg, so the count begins at 1 and each step adds
    // one new pixel.
    int x = 0, y = 0, pixels = 1;
    spiral.pixels[0] = 255;
    const int dx[] = { 1, 0, -1, 0 }, dy[] = { 0, 1, 0, -1 };
    // Index 0 is the length of the next horizontal leg and index 1 that of the next vertical one,
    // counted in steps from a pixel that is already set.
    int lengths[2] = { side - 1, side - 1 };
    for (int leg = 0;; ++leg)
    {
        const int along = leg % 2; // 0 horizontal, 1 vertical
        const int length = lengths[along];
        if (length <= 0)
            break;
        for (int i = 0; i < length; ++i)
        {
            x += dx[leg % 4];
            y += dy[leg % 4];
            spiral.pixels[y * side + x] = 255;
            ++pixels;
        }
        // The first three legs run along the edges at full length: right, down and left, each 3999
        // steps. From then on each leg is two shorter than the previous one in its direction, one
        // pixel for the line and one for the gap. The first upward leg thus takes 3997 steps and
        // stops at y = 2, leaving row 1 clear below the top line.
        if (leg >= 1)
            lengths[along] -= 2;
    }

    for (const auto* mask : { &solid, &spiral })
    {
        RegionLabelMap map;
        std::vector<PixelRect> boxes;
        std::vector<QuadPoint> seeds;
        labelRegions (*mask, &map, boxes, seeds, 128, true);
        ASSERT_EQ (boxes.size(), 1u);
        EXPECT_EQ (boxes[0], PixelRect (0, 0, side - 1, side - 1));
        const auto labelled = std::count (map.labels.begin(), map.labels.end(), (int16_t) 1);
        // The exact count tells both kinds of error apart from success: a fill that stops early
        // gives too few, one that jumps the gaps of the spiral gives too many.
        EXPECT_EQ (labelled, mask == &solid ? side * side : pixels);

        SxImageAlphaByte extracted (side, side);
        PixelRect box;
        extractRegionMask (*mask, extracted, 128, box, 0, 0);
        // The extracted values are graded, but a pixel that reaches the threshold never becomes 0,
        // so counting the non-zero ones gives the size of the region.
        EXPECT_EQ (countNonZero (extracted), mask == &solid ? side * side : pixels);
    }
}

TEST (SxRegionLabelling, ExtractGradesTheRegion)
{
    SxImageAlphaByte source (6, 2), destination (6, 2);
    // Starting at x = 0 with threshold 100, the fill takes 100, 177 and 255 and stops at 99. The
    // 255 at x = 4 is bright enough but cannot be reached.
    const uint8_t row[] = { 100, 177, 255, 99, 255, 0 };
    std::copy (row, row + 6, source.pixels);
    source.pixels[6 + 4] = 120; // below the 255 beyond the gap

    PixelRect box;
    extractRegionMask (source, destination, 100, box, 0, 0);
    // The range from the threshold to 255 is spread over 1 to 255: 100 becomes 1, so that it still
    // differs from the background, 177 becomes 127 and 255 stays.
    const uint8_t expected[] = { 1, 127, 255, 0, 0, 0 };
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ (destination.pixels[x], expected[x]) << "x = " << x;
    EXPECT_EQ (box, PixelRect (0, 0, 2, 0));
    // Counting both rows also shows that nothing was written in the second one.
    EXPECT_EQ (countNonZero (destination), 3);

    // Pixels already set in the destination stop the fill; at threshold 255 the region is 255.
    SxImageAlphaByte second (6, 2);
    second.pixels[1] = 9;
    extractRegionMask (source, second, 255, box, 2, 0);
    EXPECT_EQ (second.pixels[2], 255);
    EXPECT_EQ (second.pixels[1], 9);
    // The two are the 9 put there beforehand and the one pixel the fill adds.
    EXPECT_EQ (countNonZero (second), 2);

    // A destination whose size differs from the source must be left untouched.
    SxImageAlphaByte wrongSize (3, 3);
    extractRegionMask (source, wrongSize, 100, box, 0, 0);
    EXPECT_EQ (countNonZero (wrongSize), 0);
}

//==============================================================================
TEST (SxShapeMask, PrepareOneTable)
{
    // The squared distance is held below size * size / 9, so the radius is about a third of the
    // size. At 64 pixels that is roughly 21, which keeps the disc clear of the edges and the
    // corner pixel outside it.
    auto disc = [] (int size, uint8_t inside, uint8_t outside)
    {
        SxImageAlphaByte mask (size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                mask.pixels[y * size + x] =
                    (x - size / 2) * (x - size / 2) + (y - size / 2) * (y - size / 2) < size * size / 9 ? inside
                                                                                                        : outside;
        return mask;
    };
    SxImageAlphaByte white (64, 64), grey (64, 64), single (1, 1);
    std::fill (white.pixels, white.pixels + 64 * 64, 255);
    std::fill (grey.pixels, grey.pixels + 64 * 64, 127);
    single.pixels[0] = 255;

    SxImageAlphaByte noise (300, 300);
    // A fixed seed gives the same noise on every run.
    std::mt19937 rng (5);
    for (int i = 0; i < 300 * 300; ++i)
        noise.pixels[i] = (uint8_t) (rng() & 0xff);

    struct Case
    {
        const char* name;
        SxImageAlphaByte mask;
        bool accepted;
        int centre; // expected centre byte when accepted
    };
    const Case cases[] = {
        { "white is inverted to black and rejected", white, false, 0 },
        { "black shape on white is inverted", disc (64, 30, 230), true, 255 },
        { "white shape off the edges stays", disc (64, 140, 20), true, 255 },
        { "one grey is black", grey, false, 0 },
        { "one pixel", single, false, 0 },
        { "noise keeps thousands of specks", noise, false, 0 },
    };
    for (const auto& c : cases)
    {
        // The preparation works in place, so each case runs on a copy and the original stays
        // available for the comparison after a rejection.
        auto mask = c.mask;
        ASSERT_EQ (prepareShapeMask (mask, 30), c.accepted) << c.name;
        if (c.accepted)
        {
            EXPECT_EQ (mask.pixels[(mask.height / 2) * mask.width + mask.width / 2], c.centre) << c.name;
            // The corner belongs to the background in both accepted cases, so it must be 0 whether
            // or not the mask was inverted.
            EXPECT_EQ (mask.pixels[0], 0) << c.name;
            // An accepted mask holds nothing but 0 and 255, even though the discs were drawn in
            // greys.
            for (int i = 0; i < mask.width * mask.height; ++i)
                ASSERT_TRUE (mask.pixels[i] == 0 || mask.pixels[i] == 255) << c.name;
        }
        else
            EXPECT_TRUE (std::equal (mask.pixels, mask.pixels + mask.width * mask.height, c.mask.pixels)) << c.name;
    }

    SxImageAlphaByte empty;
    EXPECT_FALSE (prepareShapeMask (empty, 30));
}

TEST (SxShapeMask, TooManyRegionsAreMedianFilteredOnce)
{
    // 3000 px: radius 14. Blobs of 61 x 61 survive it; specks of 9 x 9 do not.
    auto sheet = [] (int blobs, int specks)
    {
        SxImageAlphaByte mask (3000, 3000);
        auto square = [&] (int cx, int cy, int half)
        {
            for (int y = cy - half; y <= cy + half; ++y)
                std::fill (mask.pixels + y * 3000 + cx - half, mask.pixels + y * 3000 + cx + half + 1, 255);
        };
        for (int i = 0; i < blobs + specks; ++i)
            square (200 + (i % 8) * 340, 200 + (i / 8) * 600, i < blobs ? 30 : 4);
        return mask;
    };

    // Together 31 regions, one more than the limit of 30, so the filter has to run. A speck has 81
    // pixels, far less than half of what the filter looks at around its centre, so the four specks
    // vanish and 27 regions remain.
    auto mostlyBlobs = sheet (27, 4);
    EXPECT_TRUE (prepareShapeMask (mostlyBlobs, 30));
    EXPECT_EQ (mostlyBlobs.pixels[200 * 3000 + 200], 255);                     // blob 0 stays
    // Index 28 falls in column 28 % 8 = 4 and row 28 / 8 = 3, which gives the centre (1560, 2000).
    EXPECT_EQ (mostlyBlobs.pixels[(200 + 3 * 600) * 3000 + 200 + 340 * 4], 0); // speck 28 is gone
    RegionLabelMap map;
    std::vector<PixelRect> boxes;
    std::vector<QuadPoint> seeds;
    labelRegions (mostlyBlobs, &map, boxes, seeds, 200, true);
    EXPECT_EQ (boxes.size(), 27u);
    // A median turns a square's corners round: one filter pass with radius 14, not none.
    EXPECT_EQ (mostlyBlobs.pixels[170 * 3000 + 170], 0);

    // All 31 blobs are large enough to survive the filter, so the count is still over the limit
    // and the mask is rejected. It must come back unfiltered.
    const auto allBlobs = sheet (31, 0);
    auto kept = allBlobs;
    EXPECT_FALSE (prepareShapeMask (kept, 30));
    EXPECT_TRUE (std::equal (kept.pixels, kept.pixels + 3000 * 3000, allBlobs.pixels));
}

TEST (SxShapeMask, CustomShapeFromAPhotoForReview)
{
    // The photo at the size of a custom shape picture (3000 px long side: median radius 14).
    const auto photo = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("chelsea.png"))
                           .rescaled (3000, 1995, juce::Graphics::highResamplingQuality);
    ASSERT_TRUE (photo.isValid());
    SxImageAlphaByte mask (photo.getWidth(), photo.getHeight());
    for (int y = 0; y < photo.getHeight(); ++y)
        for (int x = 0; x < photo.getWidth(); ++x)
            mask.pixels[y * mask.width + x] = (uint8_t) (photo.getPixelAt (x, y).getBrightness() * 255.0f);

    // The bright fur reaches every edge, so the shape is the dark part: hundreds of regions before the
    // median, within the limit after it.
    auto dark = mask;
    for (int i = 0; i < dark.width * dark.height; ++i)
        dark.pixels[i] = dark.pixels[i] >= 128 ? 0 : 255;
    std::vector<PixelRect> boxes;
    std::vector<QuadPoint> seeds;
    labelRegions (dark, nullptr, boxes, seeds, 200, true);
    // More regions than the limit used below, so acceptance depends on the median and not on the
    // photo being simple enough already.
    EXPECT_GT (boxes.size(), 150u);

    auto shape = mask;
    ASSERT_TRUE (prepareShapeMask (shape, 150));
    boxes.clear();
    labelRegions (shape, nullptr, boxes, seeds, 200, true);
    EXPECT_GE (boxes.size(), 1u);
    EXPECT_LE (boxes.size(), 150u);

    // The left half shows the grey input and the right half the prepared shape, both at a sixth of
    // their size.
    juce::Image sheet (juce::Image::ARGB, 1000, 333, true);
    {
        // The inner block ends the Graphics object before the sheet is written out.
        juce::Graphics g (sheet);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (mask.createJuceImage(), { 0, 0, 500, 333 }, juce::RectanglePlacement::stretchToFit);
        g.drawImage (shape.createJuceImage(), { 500, 0, 500, 333 }, juce::RectanglePlacement::stretchToFit);
    }
    tessaly::test::writeImageForReview (sheet, "custom-shape-chelsea.png");
}
