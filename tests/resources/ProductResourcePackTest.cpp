// The product's resource pack: jigsaw tiles, the seamless texture, the built pack and its tool.

#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxRegionLabelling.h"
#include "resources/pack/ProductResourcePack.h"
#include "resources/pack/PuzzleTileArt.h"
#include "resources/pack/ResourcePackTool.h"

#include "harness/TestHarness.h"

#include <algorithm>
#include <cstdlib>

using namespace juce;

namespace
{
using Style = PuzzleTileArt::Style;

/** A 3 × 3 block of periods, made the way the layer makes its sheet: tile copies screened at the
    native period (for the staggered style on its lattice). */
SxImageAlphaByte assembleBlock (const Style& style, const Image& tile)
{
    // A staggered lattice repeats vertically only after two rows, so three of its periods take six
    // row steps. With periodY 100 the block is 600 high when staggered and 300 otherwise.
    const int px = style.periodX(), py = style.periodY();
    const int width = px * 3, height = style.staggered ? py * 6 : py * 3;
    SxImageAlphaByte block (width, height);
    const Image::BitmapData data (tile, Image::BitmapData::readOnly);

    auto stamp = [&] (int x0, int y0)
    {
        for (int r = 0; r < tile.getHeight(); ++r)
        {
            // Copies may hang over any edge of the block, so rows and columns outside it are
            // skipped and the start positions can be negative.
            if (y0 + r < 0 || y0 + r >= height)
                continue;

            auto* row = block.getRow (y0 + r);

            for (int c = 0; c < tile.getWidth(); ++c)
                if (x0 + c >= 0 && x0 + c < width)
                {
                    const int t = data.getPixelColour (c, r).getRed();
                    // Screening brings the pixel closer to 255 by the share t / 255 and can never
                    // pass it, so overlapping copies need no clamp. 128 over 128 gives 128 + 127 *
                    // 128 / 255 = 191, and t = 0 changes nothing.
                    row[x0 + c] = (uint8) (row[x0 + c] + (255 - row[x0 + c]) * t / 255);
                }
        }
    };

    // The indices start below zero so that copies beginning above or left of the block still add
    // the parts that reach into it. Odd rows move by half a period, and j & 1 is 1 for negative
    // odd j too: with px = 100, row -3 starts at -200 + 50 = -150.
    for (int j = -3; j * py < height; ++j)
        for (int i = -2; i * px < width; ++i)
            stamp (i * px + (style.staggered && (j & 1) != 0 ? px / 2 : 0), j * py);

    return block;
}

// One labelled piece. The box's right and bottom are inclusive, and both areas are in pixels, so
// area / hullArea is 1 for a solid rectangle and falls as the outline gets notches or knobs.
struct Region
{
    PixelRect box;
    int area = 0;
    double hullArea = 0.0, centreX = 0.0, centreY = 0.0;
};

/** Regions at threshold 100 with their areas, centroids and convex-hull areas. */
std::vector<Region> regionsOf (const SxImageAlphaByte& mask)
{
    RegionLabelMap labels;
    std::vector<PixelRect> boxes;
    std::vector<QuadPoint> seeds;
    // Labels above zero number the regions from 1, so label n belongs to boxes[n - 1]. The loops
    // below rely on that offset and treat zero or less as background.
    labelRegions (mask, &labels, boxes, seeds, 100, true);
    std::vector<Region> regions (boxes.size());
    std::vector<std::vector<std::pair<int, int>>> rowEnds (boxes.size());

    for (int y = 0; y < mask.getHeight(); ++y)
    {
        for (int x = 0; x < mask.getWidth(); ++x)
        {
            const int label = labels.at (x, y);

            if (label <= 0)
                continue;

            auto& r = regions[(size_t) label - 1];
            ++r.area;
            r.centreX += x;
            r.centreY += y;
            auto& ends = rowEnds[(size_t) label - 1];

            // The scan goes row by row from left to right, so a region's first pixel in a row is
            // pushed as both ends and later ones only move the second end. Pixels 4, 5 and 9 of
            // row 2 leave (4, 2) and (9, 2). The hull needs no points between them.
            if (ends.empty() || ends.back().second != y)
                ends.push_back ({ x, y }), ends.push_back ({ x, y });
            else
                ends[ends.size() - 1].first = x;
        }
    }

    for (size_t i = 0; i < regions.size(); ++i)
    {
        auto& r = regions[i];
        r.box = boxes[i];
        r.centreX /= jmax (1, r.area);
        r.centreY /= jmax (1, r.area);

        // Convex hull (monotone chain) of the pixel squares' corners at each row's ends.
        std::vector<std::pair<double, double>> points;

        // Each end pixel adds its four corners, not its centre. That makes a single pixel's hull 1
        // × 1 with area 1, the same measure as the pixel count it is compared with.
        for (auto& [x, y] : rowEnds[i])
            for (int dx : { 0, 1 })
                for (int dy : { 0, 1 })
                    points.push_back ({ (double) x + dx, (double) y + dy });

        // The chain needs its points ordered by x and then y. Neighbouring pixels share corners,
        // so duplicates are removed as well.
        std::sort (points.begin(), points.end());
        points.erase (std::unique (points.begin(), points.end()), points.end());
        std::vector<std::pair<double, double>> hull (points.size() * 2);
        size_t k = 0;
        auto cross = [] (auto o, auto a, auto b)
        { return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first); };

        // First half of the outline, from left to right. The last point is dropped while it makes
        // no left turn with the new one, which also removes points on a straight line.
        for (size_t p = 0; p < points.size(); hull[k++] = points[p++])
            while (k >= 2 && cross (hull[k - 2], hull[k - 1], points[p]) <= 0)
                --k;

        // Second half, from right to left. The bound t keeps this pass from popping points that
        // the first half settled.
        for (size_t p = points.size() - 1, t = k + 1; p > 0; hull[k++] = points[--p])
            while (k >= t && cross (hull[k - 2], hull[k - 1], points[p - 1]) <= 0)
                --k;

        // The second pass ends on the starting point again, so that last entry is cut off before
        // the area is summed.
        hull.resize (k > 0 ? k - 1 : 0);
        double area = 0.0;

        for (size_t p = 0; p < hull.size(); ++p)
        {
            const auto& a = hull[p];
            const auto& b = hull[(p + 1) % hull.size()];
            // The shoelace sum is twice the signed area. A unit square sums to 2 or -2 depending
            // on direction, hence the abs and the half afterwards.
            area += a.first * b.second - b.first * a.second;
        }

        r.hullArea = std::abs (area) * 0.5;
    }

    return regions;
}

// Takes the red channel alone as the mask level, which fits grey pictures, where the three
// channels are equal.
SxImageAlphaByte maskOf (const Image& image)
{
    SxImageAlphaByte mask (image.getWidth(), image.getHeight());
    const Image::BitmapData data (image, Image::BitmapData::readOnly);

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            mask.getRow (y)[x] = data.getPixelColour (x, y).getRed();

    return mask;
}

/** Points the resource lookup at a pack file for one test. */
struct PackFromFile
{
    // The variable is set before the index is reset, so the next lookup builds its index from this
    // file. The destructor removes the variable instead of restoring an earlier value, so do not
    // nest two of these.
    explicit PackFromFile (const String& path)
    {
        ::setenv ("TESSALY_RESOURCE_PACK", path.toRawUTF8(), 1);
        resetResourceIndex();
    }

    ~PackFromFile()
    {
        ::unsetenv ("TESSALY_RESOURCE_PACK");
        resetResourceIndex();
    }
};
} // namespace

TEST (ProductPuzzleTiles, EveryStyleAssemblesIntoItsDesignedPiecesWithKnobs)
{
    const auto& styles = PuzzleTileArt::styles();
    // The count is fixed because the pack's puzzle items are matched to the styles by position in
    // a later test.
    ASSERT_EQ (styles.size(), 6u);

    for (size_t s = 0; s < styles.size(); ++s)
    {
        const auto& style = styles[s];
        SCOPED_TRACE (style.itemName);
        const auto tile = PuzzleTileArt::drawTile (style);
        EXPECT_EQ (PuzzleTileArt::checkPeriodicity (style, tile), String());

        // The limits the labeller and the picture need, at both ends of the puzzle size.
        EXPECT_LE (PuzzleTileArt::regionsAtSmallest (style), 900);
        EXPECT_GE (PuzzleTileArt::regionsAtLargest (style), 20);
        // The drawn line is scaled by kMin and kMax, so both ends are checked. A width of 10 with
        // kMin 0.5 gives 5, enough for a plain style but too thin for a staggered one.
        EXPECT_GE (style.lineWidth * style.kMin, style.staggered ? 6.0f : 4.0f);
        EXPECT_LE (style.lineWidth * style.kMax, 14.0f);

        // A round style's single tile already holds all its pieces, so it is labelled directly and
        // the block of repeated copies is not needed.
        if (style.round)
        {
            const auto regions = regionsOf (maskOf (tile));
            EXPECT_EQ ((int) regions.size(), style.piecesPerPeriod());
            int knobbed = 0;

            // A piece counts as knobbed when it fills less than 92 % of its convex hull. 900
            // pixels in a hull of 1000 count; a plain rectangle, at 100 %, does not.
            for (auto& r : regions)
                knobbed += r.area < r.hullArea * 0.92 ? 1 : 0;

            EXPECT_GE (knobbed, (int) regions.size() * 8 / 10);
            continue;
        }

        // The horizontal overlap is compared by size, whatever its sign. The vertical limit
        // doubles for staggered styles, where a copy straight below comes only two rows later.
        EXPECT_LT (std::abs (style.overlapX), style.periodX());
        EXPECT_LT (style.overlapY, style.periodY() * (style.staggered ? 2 : 1));

        const auto block = assembleBlock (style, tile);

        if (s == 0)
        {
            Image review (Image::RGB, block.getWidth() / 4, block.getHeight() / 4, true);

            for (int y = 0; y < review.getHeight(); ++y)
                for (int x = 0; x < review.getWidth(); ++x)
                    review.setPixelAt (x, y, Colour::greyLevel (block.getRow (y * 4)[x * 4] / 255.0f));

            tessaly::test::writeImageForReview (review, "product-pack-puzzle-1-block.png");
        }

        const auto regions = regionsOf (block);
        // Here py is the whole vertical repeat, already doubled for staggered styles, unlike py in
        // assembleBlock. The block is three of these high in both cases.
        const double px = style.periodX(), py = style.periodY() * (style.staggered ? 2 : 1);
        const double cw = style.cellWidth, ch = style.cellHeight;
        int inCentre = 0, interior = 0, knobbed = 0, tabbed = 0;

        for (auto& r : regions)
        {
            // Pieces cross the period borders, so each is assigned by its centroid. The half-open
            // ranges give a centroid lying exactly on a border to one period only.
            if (r.centreX >= px && r.centreX < 2 * px && r.centreY >= py && r.centreY < 2 * py)
                ++inCentre;

            // Pieces touching the block's edge may be cut off, which would distort their size and
            // outline, so only whole ones are judged.
            if (r.box.left <= 0 || r.box.top <= 0 || r.box.right >= block.getWidth() - 1 ||
                r.box.bottom >= block.getHeight() - 1)
                continue;

            ++interior;
            const double width = r.box.right - r.box.left + 1, height = r.box.bottom - r.box.top + 1;
            // A gap in the cutting line would join two neighbours into a region about two cells
            // wide. The factor 1.6 still allows for knobs: with a cell of 100, a width of 140
            // passes and 200 fails.
            EXPECT_LT (width, cw * 1.6) << "a region spans two pieces";
            EXPECT_LT (height, ch * 1.6) << "a region spans two pieces";
            knobbed += r.area < r.hullArea * 0.92 ? 1 : 0;

            const double cellLeft = std::floor (r.centreX / cw) * cw, cellTop = std::floor (r.centreY / ch) * ch;
            // The largest reach of the box beyond the grid cell that holds its centroid, as a
            // share of the cell. With cw = 100 and a centroid at 148 the cell is 100 to 200; a box
            // from 80 to 205 reaches out 0.20 on the left and 0.06 on the right, so 0.20 counts as
            // a tab.
            const double beyond = jmax (jmax (cellLeft - r.box.left, r.box.right + 1 - (cellLeft + cw)) / cw,
                                        jmax (cellTop - r.box.top, r.box.bottom + 1 - (cellTop + ch)) / ch);
            tabbed += beyond >= 0.15 ? 1 : 0;
        }

        EXPECT_EQ (inCentre, style.piecesPerPeriod() * (style.staggered ? 2 : 1));
        // With no interior pieces the two checks below would hold as 0 against 0.
        EXPECT_GT (interior, 0);
        EXPECT_EQ (knobbed, interior) << "pieces without knobs or blanks";
        EXPECT_GE (tabbed * 10, interior * 8);
    }
}

TEST (ProductReliefTexture, TilesWithoutASeam)
{
    const auto texture = maskOf (ProductResourcePack::drawReliefTexture (1024));
    const int n = texture.getWidth();
    double wrap = 0.0, inside = 0.0;

    // The sum wrap takes the steps between opposite edges, which become neighbours when the
    // texture repeats. The sum inside takes the steps between adjacent lines through the middle.
    // Without a seam the two are about the same size. One n serves both directions, so the texture
    // must be square.
    for (int i = 0; i < n; ++i)
    {
        wrap += std::abs (texture.getRow (i)[0] - texture.getRow (i)[n - 1]);
        wrap += std::abs (texture.getRow (0)[i] - texture.getRow (n - 1)[i]);
        inside += std::abs (texture.getRow (i)[n / 2] - texture.getRow (i)[n / 2 - 1]);
        inside += std::abs (texture.getRow (n / 2)[i] - texture.getRow (n / 2 - 1)[i]);
    }

    // A flat texture would give zero for both sums and meet the tolerance below without proving
    // anything.
    EXPECT_GT (inside, 0.0);
    EXPECT_NEAR (wrap, inside, inside * 0.1);
}

TEST (ProductResourcePackFile, HoldsEveryGroupAtItsSizesAndIsRebuiltIdentically)
{
    MemoryBlock built;
    ASSERT_TRUE (File (TESSALY_PRODUCT_PACK_FILE).loadFileAsData (built));

    {
        PackFromFile pack (TESSALY_PRODUCT_PACK_FILE);
        EXPECT_EQ (getResourceBinaryFileVersion(), 1);

        struct Expected
        {
            const char* group;
            // A size of -1 takes the expected width and height from the puzzle style at the item's
            // position.
            int minimumCount, width, height; // 0: any size at least 1500 on the long side
            const char* first;
            bool mask;
        };

        const Expected groups[] = {
            { "Shapes", 7, 0, 0, "00_shape", true },
            { "Thumbnail_Shapes", 7, 130, 130, "00_shape", true },
            { "Thumbnail_Aspect_Shapes", 7, 130, 130, "00_shape", true },
            { "ScrapbookPapers", 6, 2400, 1800, "PaperTexture_01", false },
            { "Thumbnail_ScrapbookPapers", 6, 130, 130, "PaperTexture_01", false },
            { "PhotoJoiner_Resources", 1, 1024, 1024, "Texture04_t", true },
            { "Puzzle_Shapes", 6, -1, -1, "Puzzle 1_Tile", true },
            { "Thumbnail_Puzzle_Shapes", 6, 130, 130, "Puzzle 1_Tile", true },
            { "Puzzle_Cutout", 8, 0, 0, nullptr, true },
            { "Thumbnail_Puzzle_Cutout", 8, 130, 130, nullptr, true },
            { "Puzzle_Conform", 7, 0, 0, "00_shape", true },
            { "Thumbnail_Puzzle_Conform", 7, 130, 130, "00_shape", true },
        };

        for (auto& expected : groups)
        {
            SCOPED_TRACE (expected.group);
            const auto names = getResourceItemNames (expected.group, false);
            // This must stop the test, because names[0] is read next.
            ASSERT_GE (names.size(), expected.minimumCount);

            if (expected.first != nullptr)
            {
                EXPECT_EQ (names[0], expected.first);
            }

            const String group (expected.group);

            if (group.startsWith ("Thumbnail_"))
            {
                // A thumbnail group must list the same names in the same order as its full-size
                // group. The aspect thumbnails have no group of their own name and are compared
                // with Shapes.
                auto full = group.fromFirstOccurrenceOf ("Thumbnail_", false, false);
                full = full == "Aspect_Shapes" ? String ("Shapes") : full;
                EXPECT_EQ (names, getResourceItemNames (full, false));
            }

            for (int i = 0; i < names.size(); ++i)
            {
                SCOPED_TRACE (names[i]);
                int width = 0, height = 0;

                if (expected.mask)
                {
                    std::unique_ptr<SxImageAlphaByte> mask (loadResourceMask (expected.group, names[i]));
                    ASSERT_NE (mask, nullptr);
                    width = mask->getWidth(), height = mask->getHeight();
                }
                else
                {
                    std::unique_ptr<SxImageRgbaBytes> rgba (loadResourceRgba (expected.group, names[i]));
                    ASSERT_NE (rgba, nullptr);
                    width = rgba->getWidth(), height = rgba->getHeight();
                }

                if (expected.width > 0)
                {
                    EXPECT_EQ (width, expected.width);
                    EXPECT_EQ (height, expected.height);
                }
                else if (expected.width == 0)
                {
                    EXPECT_GE (jmax (width, height), 1500);
                }
                else
                {
                    // Item i is compared with style i, so the pack must keep the puzzle tiles in
                    // the order of the styles.
                    EXPECT_EQ (width, PuzzleTileArt::styles()[(size_t) i].tileWidth);
                    EXPECT_EQ (height, PuzzleTileArt::styles()[(size_t) i].tileHeight);
                }
            }
        }

        // Cut-outs leave the picture's border outside the shape.
        std::unique_ptr<SxImageAlphaByte> heart (loadResourceMask ("Puzzle_Cutout", "Heart"));
        ASSERT_NE (heart, nullptr);

        for (int x = 0; x < heart->getWidth(); ++x)
        {
            // The OR is zero only when both the top and the bottom pixel are zero, so one check
            // covers both rows.
            ASSERT_EQ (heart->getRow (0)[x] | heart->getRow (heart->getHeight() - 1)[x], 0);
        }
    }

    // A second, independent drawing gives the same bytes as the build's.
    String error;
    const auto items = ProductResourcePack::drawAll (error);
    ASSERT_EQ (error, String());
    ResourcePackWriter writer;
    writer.setScrambled (true);
    // The comparison is byte for byte, so the drawn items go in before the manifest's, and the
    // scrambling must match the build's as well.
    ProductResourcePack::addTo (writer, items);
    // The build adds the factory presets its generator wrote.
    ASSERT_TRUE (ResourcePackTool::addManifest (writer, File (TESSALY_FACTORY_PRESETS_MANIFEST), error)) << error;
    EXPECT_TRUE (writer.toMemoryBlock() == built) << "the pack differs between builds";

    tessaly::test::writeImageForReview (ProductResourcePack::contactSheet (items), "product-pack-contact-sheet.png");
}

TEST (ProductResourcePackTool, AddsFurtherGroupsAndRefusesBadOnes)
{
    // createTempFile only picks an unused name, so the folder still has to be made.
    const auto folder = File::createTempFile ("packgen");
    ASSERT_TRUE (folder.createDirectory());
    const auto output = folder.getChildFile ("Tessaly.bin");
    // Recognisable text stands where the pack will go, so a failed run that touched the output
    // would show.
    ASSERT_TRUE (output.replaceWithText ("a good pack"));
    const auto preset = folder.getChildFile ("Sample.prel");
    ASSERT_TRUE (preset.replaceWithText ("VER2"));
    // The manifest is only named at this point; the first run has to meet a file that does not
    // exist.
    const auto manifest = folder.getChildFile ("presets.txt");
    const auto broken = folder.getChildFile ("broken.txt");
    // An entry needs three fields, group, item and file. This one has two, and the error is
    // expected to give its line number, 1.
    ASSERT_TRUE (broken.replaceWithText ("Layer_Presets|only two fields\n"));

    auto run = [&] (StringArray arguments, String& errors)
    {
        MemoryOutputStream out, err;
        const int status = ResourcePackTool::run (arguments, out, err);
        errors = err.toString();
        return status;
    };

    String errors;
    const auto outputPath = output.getFullPathName();

    // Missing and malformed group files stop the tool before anything replaces the pack.
    EXPECT_EQ (run ({ "make-pack", outputPath, "--groups", manifest.getFullPathName() }, errors), 1);
    EXPECT_TRUE (errors.contains ("presets.txt")) << errors;
    EXPECT_EQ (run ({ "make-pack", outputPath, "--groups", broken.getFullPathName() }, errors), 1);
    EXPECT_TRUE (errors.contains ("broken.txt:1")) << errors;
    EXPECT_EQ (output.loadFileAsString(), "a good pack");

    // The file field is a bare name, found beside the manifest. The run now succeeds and replaces
    // the placeholder text.
    ASSERT_TRUE (manifest.replaceWithText ("Layer_Presets|Sample.prel|Sample.prel\n"));
    ASSERT_EQ (run ({ "make-pack", outputPath, "--groups", manifest.getFullPathName() }, errors), 0) << errors;

    {
        // The added group must not push out the built-in ones, hence the count of six puzzle
        // shapes. The scope ends before the folder is deleted, so the index no longer refers to
        // the file.
        PackFromFile pack (outputPath);
        EXPECT_EQ (getResourceItemNames ("Layer_Presets", false), StringArray ("Sample"));
        EXPECT_EQ (getResourceItemCount ("Puzzle_Shapes"), 6);
    }

    folder.deleteRecursively();
}
