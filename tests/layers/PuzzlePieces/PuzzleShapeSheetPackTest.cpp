// The shape sheets of the product pack's puzzle styles, cut into regions as the piece generator cuts them.

#include "PuzzleTestPacks.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxRegionLabelling.h"
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"
#include "resources/pack/PuzzleTileArt.h"
#include "tests/harness/TestHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace
{
struct Region
{
    PixelRect box;
    double area = 0.0, sumX = 0.0, sumY = 0.0;
};

/** Area and centroid of every labelled region. */
std::vector<Region> measureRegions (const RegionLabelMap& labels, const std::vector<PixelRect>& boxes)
{
    std::vector<Region> regions (boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
        regions[i].box = boxes[i];
    for (int y = 0; y < labels.height; ++y)
        for (int x = 0; x < labels.width; ++x)
            if (const int l = labels.at (x, y); l > 0)
            {
                auto& r = regions[(size_t) l - 1];
                r.area += 1.0;
                r.sumX += x;
                r.sumY += y;
            }
    return regions;
}

double coefficientOfVariation (const std::vector<double>& values)
{
    if (values.size() < 2)
        return 0.0;
    double mean = 0.0;
    for (double v : values)
        mean += v;
    mean /= (double) values.size();
    double variance = 0.0;
    for (double v : values)
        variance += (v - mean) * (v - mean);
    return std::sqrt (variance / (double) values.size()) / mean;
}

/** The round style's ring of a region: its centroid's distance from the sheet centre in tile pixels. */
int ringOf (const Region& r, int sw, int sh, float k)
{
    static const double radii[] = { 330.0, 690.0, 1050.0, 1410.0 };
    const double d = std::hypot (r.sumX / r.area - sw * 0.5, r.sumY / r.area - sh * 0.5) / k;
    int ring = 0;
    while (ring < 3 && d > radii[ring])
        ++ring;
    return ring;
}

class PuzzleShapeSheetProductPack : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P (PuzzleShapeSheetProductPack, RegionsAreTheDesignedPieces)
{
    ProductPack pack;
    ASSERT_TRUE (pack.isValid()) << TESSALY_PRODUCT_PACK_FILE;

    const int style = GetParam();
    const auto& art = PuzzleTileArt::styles()[(size_t) style];
    const int upperBound = PuzzleTileArt::regionsAtSmallest (art);

    // A contact sheet of the six sheets of this style: sizes across, puzzle sizes down.
    const int cell = 400;
    juce::Image review (juce::Image::RGB, 2 * cell, 3 * cell, true);

    const float sizes[] = { 0.0f, 0.5f, 1.0f };
    const int works[][2] = { { 1401, 934 }, { 1401, 1401 } };
    for (int si = 0; si < 3; ++si)
        for (int wi = 0; wi < 2; ++wi)
        {
            const float s = sizes[si];
            const int W = works[wi][0], H = works[wi][1];
            SCOPED_TRACE (juce::String (art.itemName) + " s " + juce::String (s) + " on " + juce::String (W) + "x" +
                          juce::String (H));

            std::unique_ptr<SxImageAlphaByte> sheet (PuzzleShapeSheet::build (style, s, 0.0f, W, H));
            ASSERT_NE (sheet, nullptr);
            const int sw = sheet->getWidth(), sh = sheet->getHeight();
            ASSERT_EQ (std::max (sw, sh), 5000);

            RegionLabelMap labels (sw, sh);
            std::vector<PixelRect> boxes;
            std::vector<QuadPoint> seeds;
            labelRegions (*sheet, &labels, boxes, seeds, 100, true);
            const auto regions = measureRegions (labels, boxes);

            const float k = PuzzleShapeSheet::getStyle (style, s).k;
            const int count = (int) regions.size();
            // The pack's bound counts whole pieces; the sheet's edges add fragments (knobs of pieces that
            // lie off the sheet), and none may be lost to the labeller's cap.
            const double cellArea = art.round ? 0.0 : (double) k * k * art.cellWidth * art.cellHeight;
            int whole = 0;
            for (const auto& r : regions)
                whole += r.area >= 0.25 * cellArea ? 1 : 0;
            EXPECT_LE (whole, upperBound);
            EXPECT_LT (count, (int) maximumRegionCount);
            if (art.round)
            {
                // The whole disc lies on the square sheet at every size: its 43 pieces, and at most the
                // dark surround's specks besides.
                if (W == H)
                {
                    EXPECT_GE (count, 43);
                }
            }
            else
            {
                const int across = (int) std::floor (sw / (k * art.cellWidth));
                const int down = (int) std::floor (sh / (k * art.cellHeight));
                EXPECT_GE (count, across * down);
            }

            // Interior regions (clear of the sheet's edges) are whole designed pieces of about one size.
            std::map<int, std::vector<double>> groups;
            for (const auto& r : regions)
            {
                const bool interior =
                    r.box.left > 0.0f && r.box.top > 0.0f && r.box.right < sw - 1.0f && r.box.bottom < sh - 1.0f;
                if (! interior)
                    continue;
                const int group = art.round ? ringOf (r, sw, sh, k) : 0;
                groups[group].push_back (r.area);

                if (! art.round)
                {
                    // A region of two pieces would cover about two cells.
                    EXPECT_LT (r.area, 1.3 * cellArea) << "box " << r.box.left << "," << r.box.top;
                    EXPECT_GT (r.area, 0.5 * cellArea) << "box " << r.box.left << "," << r.box.top;
                }
            }
            ASSERT_FALSE (groups.empty());
            for (const auto& [group, areas] : groups)
            {
                EXPECT_LT (coefficientOfVariation (areas), 0.25) << "group " << group << ", " << areas.size();
                const double largest = *std::max_element (areas.begin(), areas.end());
                auto sorted = areas;
                std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
                EXPECT_LT (largest, 1.5 * sorted[sorted.size() / 2]) << "group " << group;
            }
            if (art.round && W == H)
            {
                EXPECT_EQ (groups.size(), 4u);
            }

            // Box-shrunk for a person to look at.
            const int scale = (std::max (sw, sh) + cell - 1) / cell;
            SxImageAlphaByte small (sw / scale, sh / scale);
            PixelRect from = PixelRect::wholeImage (sw, sh), to = PixelRect::wholeImage (sw / scale, sh / scale);
            resampleAlphaImage (small, *sheet, from, to, 3);
            juce::Graphics g (review);
            g.drawImageAt (small.createJuceImage(), wi * cell, si * cell);
        }

    tessaly::test::writeImageForReview (review, "puzzle-pack-sheets-style" + juce::String (style) + ".png");
}

INSTANTIATE_TEST_SUITE_P (Styles, PuzzleShapeSheetProductPack, ::testing::Range (0, PuzzleShapeSheet::numStyles));
