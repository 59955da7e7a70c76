/*
 * Draws the images of a resource pack in code, checks and encodes them, and passes them to a pack
 * writer. allJobs() lists each item with its drawing function, format and expected size; drawAll()
 * works through that list on several threads and stores each result at its job's index, so the
 * order does not depend on timing. One bad item makes drawAll() return no items and an error text.
 * The finished items go to addTo() for writing or to contactSheet() for a single picture of them
 * all. Paper and relief noise uses fixed seeds, so it repeats from run to run.
 */
#include "resources/pack/ProductResourcePack.h"

#include "imaging/SxImageFormatRegistry.h"
#include "resources/pack/PuzzleTileArt.h"

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

using namespace juce;

namespace
{
// These serve both as drawing sizes and as the sizes checkItem() expects.
constexpr int shapeSize = 1600, thumbnailSize = 130, paperWidth = 2400, paperHeight = 1800, textureSize = 1024;

// shapeArt() picks the outline by these exact names and gives an unknown name the full white
// rectangle, so a new name here needs a branch there.
const StringArray shapeNames { "00_shape", "Heart", "Circle", "Star", "Rounded Square", "Cloud", "Leaf" };
const StringArray cutoutNames { "Heart", "Star", "Circle", "Paw", "House", "Butterfly", "Flower", "Moon" };
const StringArray conformNames { "00_shape", "Circle", "Heart", "Rounded Rectangle", "Star", "Cloud", "Oval" };
// drawPaper() goes by position in this list, not by name, so reordering the names would put them
// on other papers.
const StringArray paperNames { "PaperTexture_01", "Fibre", "Kraft", "Watercolour Wash", "Linen", "Parchment" };

// Integer hash: the shifts fold high bits into low ones and the multiplications carry low bits
// upwards, wrapping at 32 bits, so neighbouring inputs give unrelated outputs. Zero stays zero.
std::uint32_t mix (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

float lattice (int i, int j, std::uint32_t seed) noexcept
{
    // j is hashed before it is combined with i, so (1, 2) and (2, 1) are different points. The top
    // 24 bits divided by 2^24 give 0 up to just below 1, and a float holds 24 bits exactly, so
    // nothing rounds up to 1.
    return (float) (mix (seed ^ mix ((std::uint32_t) i * 0x9e3779b9u ^ mix ((std::uint32_t) j + 0x632be5abu))) >> 8) /
           16777216.0f;
}

/** Value noise 0-1 with smooth interpolation; a positive period (in cells) makes it wrap. */
float valueNoise (float x, float y, float cell, std::uint32_t seed, int period = 0) noexcept
{
    // floor() rather than a plain cast keeps the fraction in 0-1 for negative positions: -0.5 with
    // cell 1 gives index -1 and fraction 0.5.
    const float fx = x / cell, fy = y / cell;
    int i = (int) std::floor (fx), j = (int) std::floor (fy);
    float tx = fx - (float) i, ty = fy - (float) j;
    // Smoothstep: 0.25 becomes 0.0625 * 2.5 = 0.156. Its slope is zero at both ends, so no creases
    // show along the cell borders.
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    auto at = [&] (int a, int b)
    {
        if (period > 0)
        {
            // The remainder of a negative number is negative in C++, hence the second step: with
            // period 8, -1 gives -1, then 7.
            a = ((a % period) + period) % period;
            b = ((b % period) + period) % period;
        }

        return lattice (a, b, seed);
    };
    // Blends along x on the two rows, then along y between them. The weights lie in 0-1, so the
    // result stays within the range of the four corner values.
    const float top = at (i, j) + (at (i + 1, j) - at (i, j)) * tx;
    const float bottom = at (i, j + 1) + (at (i + 1, j + 1) - at (i, j + 1)) * tx;
    return top + (bottom - top) * ty;
}

/** Octaves of value noise from the coarsest cell down, halving each time; 0-1. */
float fractal (float x, float y, float cell, int octaves, std::uint32_t seed, int period = 0) noexcept
{
    float sum = 0.0f, amplitude = 1.0f, total = 0.0f;

    for (int o = 0; o < octaves; ++o)
    {
        // Each octave has its own seed, so the layers do not repeat one pattern at different
        // sizes.
        sum += amplitude * valueNoise (x, y, cell, seed + (std::uint32_t) o * 7919u, period);
        total += amplitude;
        amplitude *= 0.5f;
        cell *= 0.5f;
        // The cell halves while the period doubles, so each octave wraps at the same distance: 8
        // cells of 128 and 16 cells of 64 are both 1024 pixels. Period 0 stays 0, which means no
        // wrapping.
        period *= 2;
    }

    // Dividing by the summed weights, 1.75 for three octaves, brings the result back to 0-1. At
    // least one octave is needed, or this is 0 / 0.
    return sum / total;
}

// Rounds, then clamps, so a tone of 256 becomes 255 instead of wrapping to 0.
uint8 toByte (float v) noexcept { return (uint8) jlimit (0, 255, (int) std::lround (v)); }

Image rgbImage (int width, int height, Colour fill)
{
    // The software type keeps the pixels in ordinary memory instead of a native platform image, as
    // drawing happens on worker threads. The image is not cleared on creation because the next
    // line fills it.
    Image image (Image::RGB, width, height, false, SoftwareImageType());
    image.clear (image.getBounds(), fill);
    return image;
}

/** Fills rows in parallel bands; f (x, y) gives red, green, blue 0-255. */
void fillPixels (Image& image, const std::function<void (int, int, float&, float&, float&)>& f)
{
    const Image::BitmapData data (image, Image::BitmapData::readWrite);

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            float r = 0, g = 0, b = 0;
            f (x, y, r, g, b);
            // This cast fits only Image::RGB, the format rgbImage() makes; other formats have
            // another pixel layout.
            auto* p = reinterpret_cast<PixelRGB*> (data.getPixelPointer (x, y));
            p->setARGB (255, toByte (r), toByte (g), toByte (b));
        }
    }
}

//==============================================================================
// Shapes, drawn into the unit square and scaled to the mask; white inside, black outside.
struct ShapeArt
{
    // drawShape() paints fill and over in white and then cut in black, so cut wins wherever they
    // overlap.
    Path fill, over, cut; // over: filled on its own, so its winding cannot cancel fill's
};

ShapeArt shapeArt (const String& name)
{
    ShapeArt art;
    auto& p = art.fill;

    if (name == "Heart")
    {
        // y grows downwards, so this is the lower tip. The curves run up the left side to the
        // notch at (0.5, 0.24) and down the right, where each x is 1 minus its left-hand partner;
        // a change on one side needs its mirror on the other.
        p.startNewSubPath (0.5f, 0.93f);
        p.cubicTo (0.18f, 0.70f, 0.0f, 0.48f, 0.03f, 0.30f);
        p.cubicTo (0.07f, 0.08f, 0.38f, 0.02f, 0.5f, 0.24f);
        p.cubicTo (0.62f, 0.02f, 0.93f, 0.08f, 0.97f, 0.30f);
        p.cubicTo (1.0f, 0.48f, 0.82f, 0.70f, 0.5f, 0.93f);
        p.closeSubPath();
    }
    else if (name == "Circle")
        p.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
    else if (name == "Oval")
        p.addEllipse (0.0f, 0.17f, 1.0f, 0.66f);
    else if (name == "Star")
        p.addStar ({ 0.5f, 0.53f }, 5, 0.21f, 0.5f);
    else if (name == "Rounded Square")
        p.addRoundedRectangle (0.02f, 0.02f, 0.96f, 0.96f, 0.16f);
    else if (name == "Rounded Rectangle")
        p.addRoundedRectangle (0.0f, 0.16f, 1.0f, 0.68f, 0.12f);
    else if (name == "Cloud")
    {
        // The ellipses overlap on purpose and merge into one outline, with the rounded rectangle
        // filling the gaps along the base.
        p.addEllipse (0.02f, 0.42f, 0.36f, 0.36f);
        p.addEllipse (0.20f, 0.20f, 0.42f, 0.42f);
        p.addEllipse (0.45f, 0.26f, 0.36f, 0.36f);
        p.addEllipse (0.62f, 0.42f, 0.36f, 0.36f);
        p.addRoundedRectangle (0.18f, 0.50f, 0.64f, 0.28f, 0.12f);
    }
    else if (name == "Leaf")
    {
        p.startNewSubPath (0.12f, 0.88f);
        p.cubicTo (0.05f, 0.45f, 0.40f, 0.08f, 0.95f, 0.05f);
        p.cubicTo (0.92f, 0.60f, 0.55f, 0.95f, 0.12f, 0.88f);
        p.closeSubPath();
        art.cut.startNewSubPath (0.16f, 0.84f);
        art.cut.lineTo (0.86f, 0.14f);
    }
    else if (name == "Paw")
    {
        p.addEllipse (0.22f, 0.45f, 0.56f, 0.48f);
        p.addEllipse (0.02f, 0.28f, 0.20f, 0.26f);
        p.addEllipse (0.22f, 0.05f, 0.22f, 0.30f);
        p.addEllipse (0.56f, 0.05f, 0.22f, 0.30f);
        p.addEllipse (0.78f, 0.28f, 0.20f, 0.26f);
    }
    else if (name == "House")
    {
        p.addTriangle (0.5f, 0.02f, 0.0f, 0.46f, 1.0f, 0.46f);
        p.addRectangle (0.12f, 0.44f, 0.76f, 0.54f);
        p.addRectangle (0.70f, 0.08f, 0.12f, 0.24f);
        art.cut.addRectangle (0.42f, 0.66f, 0.16f, 0.32f);
        art.cut.addRectangle (0.20f, 0.56f, 0.14f, 0.14f);
        art.cut.addRectangle (0.66f, 0.56f, 0.14f, 0.14f);
    }
    else if (name == "Butterfly")
    {
        for (float side : { -1.0f, 1.0f })
        {
            // For side -1 the upper wing spans x 0.02 to 0.48, for side 1 it spans 0.52 to 0.98.
            // The body added to over, x 0.45 to 0.55, bridges the gap.
            p.addEllipse (0.5f + side * 0.25f - 0.23f, 0.10f, 0.46f, 0.44f);
            p.addEllipse (0.5f + side * 0.19f - 0.17f, 0.50f, 0.34f, 0.36f);
        }

        art.over.addEllipse (0.45f, 0.16f, 0.10f, 0.72f);
    }
    else if (name == "Flower")
    {
        for (int i = 0; i < 6; ++i)
        {
            Path petal;
            // The petal is built above the origin, turned about it and only then moved to the
            // centre; moving first would swing it around the corner of the square. Its inner end
            // lies under the central disc added after the loop.
            petal.addEllipse (-0.13f, -0.49f, 0.26f, 0.40f);
            petal.applyTransform (
                AffineTransform::rotation ((float) i * MathConstants<float>::twoPi / 6.0f).translated (0.5f, 0.5f));
            p.addPath (petal);
        }

        p.addEllipse (0.33f, 0.33f, 0.34f, 0.34f);
        art.cut.addEllipse (0.42f, 0.42f, 0.16f, 0.16f);
    }
    else if (name == "Moon")
    {
        p.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
        // This circle reaches past the disc at the top and right, where it paints black on black;
        // what remains is a crescent, thickest at the lower left.
        art.cut.addEllipse (0.30f, -0.08f, 0.86f, 0.86f);
    }
    else // "00_shape": the whole mask, no restriction
        p.addRectangle (-1.0f, -1.0f, 3.0f, 3.0f);

    // Non-zero winding joins overlapping parts; even-odd filling would punch holes where the
    // cloud's ellipses or the petals cross.
    p.setUsingNonZeroWinding (true);
    return art;
}

//==============================================================================
Image greyOf (const Image& image)
{
    // Image objects share their pixels when copied by value, so a real copy is needed to leave the
    // caller's image as it was.
    auto copy = image.createCopy();
    const Image::BitmapData data (copy, Image::BitmapData::readWrite);

    for (int y = 0; y < copy.getHeight(); ++y)
        for (int x = 0; x < copy.getWidth(); ++x)
        {
            const auto c = data.getPixelColour (x, y);
            // The sum is taken in int, since it can reach 765. A pixel that is already grey keeps
            // its value.
            const auto v = (uint8) (((int) c.getRed() + c.getGreen() + c.getBlue()) / 3);
            data.setPixelColour (x, y, Colour (v, v, v));
        }

    return copy;
}

// Returns an empty block when the writer fails, which drawAll() reports as "did not encode".
MemoryBlock encode (const Image& image, const char* format, float quality = -1.0f)
{
    MemoryOutputStream out;

    if (! SxImageFormatRegistry::writeImage (image, out, format, quality))
        return {};

    return out.getMemoryBlock();
}

/** The centred square of the image (its shorter side). */
Image centreSquare (const Image& image, int side)
{
    // Clamped so the square fits inside the image. The result refers to the same pixels as the
    // source, so writing to it would change the source too.
    side = jmin (side, image.getWidth(), image.getHeight());
    return image.getClippedImage ({ (image.getWidth() - side) / 2, (image.getHeight() - side) / 2, side, side });
}

// One item to make: where it belongs, how to draw and encode it, and what checkItem() demands of
// it. allJobs() fills it by position, so the order of the fields matters.
struct Job
{
    String group, name;
    // Called on a worker thread after allJobs() has returned, so it must capture by value.
    std::function<Image()> draw;
    const char* format;
    float quality;
    int expectedWidth, expectedHeight;
    bool mask, zeroBorder, tile;
    // Index into PuzzleTileArt::styles(), read only when tile is true; -1 otherwise.
    int style;
};

/** The checks every item passes before it goes into the pack; empty when it is fine. */
String checkItem (const Job& job, const Image& image)
{
    // Validity and size come first, because the pixel checks below rely on both.
    if (! image.isValid())
        return "was not drawn";

    if (image.getWidth() != job.expectedWidth || image.getHeight() != job.expectedHeight)
        return "is " + String (image.getWidth()) + " x " + String (image.getHeight()) + ", not " +
               String (job.expectedWidth) + " x " + String (job.expectedHeight);

    if (job.mask)
    {
        const Image::BitmapData data (image, Image::BitmapData::readOnly);
        bool anyLight = false, borderLight = false;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                // Only pixels above half brightness count, so faint edge smoothing neither rescues
                // an empty mask nor breaks the border rule.
                const bool light = data.getPixelColour (x, y).getBrightness() > 0.5f;
                anyLight = anyLight || light;

                if (light && (x == 0 || y == 0 || x == image.getWidth() - 1 || y == image.getHeight() - 1))
                    borderLight = true;
            }

        if (! anyLight)
            return "is an empty mask";

        if (job.zeroBorder && borderLight)
            return "is not 0 along its border";
    }

    if (job.tile)
        if (auto problem = PuzzleTileArt::checkPeriodicity (PuzzleTileArt::styles()[(size_t) job.style], image);
            problem.isNotEmpty())
            return problem;

    return {};
}

// The order of the jobs becomes the order of the items, of the contact sheet and of the search for
// the first error.
std::vector<Job> allJobs()
{
    std::vector<Job> jobs;
    auto add = [&jobs] (String group, String name, std::function<Image()> draw, const char* format, int w, int h,
                        bool mask, bool zeroBorder = false)
    {
        // The format's first letter sets the quality: "JPEG" gets 0.92, "PNG" gets -1. The tile
        // check starts switched off.
        jobs.push_back ({ std::move (group), std::move (name), std::move (draw), format,
                          format[0] == 'J' ? 0.92f : -1.0f, w, h, mask, zeroBorder, false, -1 });
    };
    // Adds the full-size masks of a group, then one thumbnail per name for each thumbnail group.
    // Each thumbnail job draws its shape again at full size, so no job waits for another.
    auto shapeGroup = [&] (const String& group, const StringArray& names, bool zeroBorder,
                           std::initializer_list<const char*> thumbnailGroups)
    {
        // "00_shape" is white right to the edge, so it is exempt from the black border rule.
        for (auto& n : names)
            add (
                group, n + ".png", [n] { return ProductResourcePack::drawShape (n, shapeSize); }, "PNG", shapeSize,
                shapeSize, true, zeroBorder && n != "00_shape");

        for (auto* thumbnails : thumbnailGroups)
            for (auto& n : names)
                add (
                    thumbnails, n + ".png",
                    [n]
                    { return ProductResourcePack::thumbnail (ProductResourcePack::drawShape (n, shapeSize), false); },
                    "PNG", thumbnailSize, thumbnailSize, true);
    };

    shapeGroup ("Shapes", shapeNames, false, { "Thumbnail_Shapes", "Thumbnail_Aspect_Shapes" });

    for (int i = 0; i < paperNames.size(); ++i)
        add (
            "ScrapbookPapers", paperNames[i] + ".jpg",
            [i] { return ProductResourcePack::drawPaper (i, paperWidth, paperHeight); }, "JPEG", paperWidth,
            paperHeight, false);

    // Thumbnails come from a separate 520 x 520 drawing: each pixel then averages 4 x 4 pixels and
    // the grain survives. Reducing the full 1800-pixel square would average nearly 14 x 14.
    for (int i = 0; i < paperNames.size(); ++i)
        add (
            "Thumbnail_ScrapbookPapers", paperNames[i] + ".png",
            [i] { return ProductResourcePack::thumbnail (ProductResourcePack::drawPaper (i, 520, 520), false); }, "PNG",
            thumbnailSize, thumbnailSize, false);

    // Counts as a mask, so it must contain light pixels and goes through greyOf() before encoding.
    add (
        "PhotoJoiner_Resources", "Texture04_t.png", [] { return ProductResourcePack::drawReliefTexture (textureSize); },
        "PNG", textureSize, textureSize, true);

    const auto& styles = PuzzleTileArt::styles();

    for (size_t s = 0; s < styles.size(); ++s)
    {
        // The lambda captures this copy, because the job runs after the loop has ended.
        const auto style = styles[s];
        add (
            "Puzzle_Shapes", String (style.itemName) + ".png", [style] { return PuzzleTileArt::drawTile (style); },
            "PNG", style.tileWidth, style.tileHeight, true);
        // Set on the job just added, so these lines must directly follow add(). Only full tiles
        // get the periodicity check; their thumbnails are crops.
        jobs.back().tile = true;
        jobs.back().style = (int) s;
    }

    for (size_t s = 0; s < styles.size(); ++s)
    {
        const auto style = styles[s];
        add (
            "Thumbnail_Puzzle_Shapes", String (style.itemName) + ".png",
            [style]
            {
                const auto tile = PuzzleTileArt::drawTile (style);
                // About three pieces across, so the knobs still read at thumbnail size.
                const int side = style.round ? tile.getWidth() : jmax (style.cellWidth, style.cellHeight) * 3;
                // centreSquare() limits side to the tile, so a tile less than three pieces across
                // is cropped to its shorter side instead.
                return ProductResourcePack::thumbnail (centreSquare (tile, side), true);
            },
            "PNG", thumbnailSize, thumbnailSize, true);
    }

    shapeGroup ("Puzzle_Cutout", cutoutNames, true, { "Thumbnail_Puzzle_Cutout" });
    shapeGroup ("Puzzle_Conform", conformNames, false, { "Thumbnail_Puzzle_Conform" });
    return jobs;
}

/** Each thumbnail group names the items of its full group, in the same order. */
String checkThumbnailGroups (const std::vector<ProductResourcePack::Item>& items)
{
    // A new thumbnail group needs a pair here, or its names are not compared.
    const std::pair<const char*, const char*> pairs[] = {
        { "Shapes", "Thumbnail_Shapes" },
        { "Shapes", "Thumbnail_Aspect_Shapes" },
        { "ScrapbookPapers", "Thumbnail_ScrapbookPapers" },
        { "Puzzle_Shapes", "Thumbnail_Puzzle_Shapes" },
        { "Puzzle_Cutout", "Thumbnail_Puzzle_Cutout" },
        { "Puzzle_Conform", "Thumbnail_Puzzle_Conform" },
    };

    auto namesOf = [&items] (const String& group)
    {
        StringArray names;

        // File serves only to cut off the extension, and no file is opened. "Fibre.jpg" and
        // "Fibre.png" both become "Fibre", so the formats of the two groups may differ.
        for (auto& item : items)
            if (item.group == group)
                names.add (File::createFileWithoutCheckingPath ("/" + item.name).getFileNameWithoutExtension());

        return names;
    };

    // The emptiness test matters because two missing groups would otherwise compare as equal.
    for (auto& [full, thumbnails] : pairs)
        if (namesOf (full) != namesOf (thumbnails) || namesOf (full).isEmpty())
            return String (thumbnails) + " is out of step with " + full;

    return {};
}
} // namespace

//==============================================================================
Image ProductResourcePack::drawShape (const String& name, int size)
{
    auto image = rgbImage (size, size, Colours::black);
    Graphics g (image);
    const auto art = shapeArt (name);
    // At size 1600 the margin is 96 and the scale 1408, so the unit square lands on 96 to 1504 and
    // its shapes keep clear of the border. The "00_shape" rectangle, -1 to 2, lands on -1312 to
    // 2912 and covers the margins too.
    const float margin = (float) size * 0.06f, scale = (float) size - 2.0f * margin;
    const auto toMask = AffineTransform::scale (scale).translated (margin, margin);
    g.setColour (Colours::white);
    g.fillPath (art.fill, toMask);
    g.fillPath (art.over, toMask);
    g.setColour (Colours::black);

    if (name == "Leaf")
        g.strokePath (art.cut, PathStrokeType (0.012f, PathStrokeType::curved, PathStrokeType::rounded), toMask);
    else
        g.fillPath (art.cut, toMask);

    return image;
}

Image ProductResourcePack::drawPaper (int index, int width, int height)
{
    auto image = rgbImage (width, height, Colours::white);
    // Papers are 131 seeds apart, more than the largest offset added below, so no two papers share
    // a noise seed at the same octave.
    const auto seed = 9000u + (std::uint32_t) index * 131u;
    const float w = (float) width, h = (float) height;

    // Fibre and kraft papers carry drawn fibres after the base tone.
    switch (index)
    {
        case 0: // neutral paper: fine tooth over a faint cloud
            fillPixels (image,
                        [&] (int x, int y, float& r, float& g, float& b)
                        {
                            const float cloud = fractal ((float) x, (float) y, 300.0f, 3, seed),
                                        tooth = fractal ((float) x, (float) y, 6.0f, 2, seed + 1);
                            // Subtracting 0.5 lets the noise swing both ways: v stays within 232
                            // plus or minus 18. Red can then reach 256, which toByte() caps.
                            const float v = 232.0f + 14.0f * (cloud - 0.5f) + 22.0f * (tooth - 0.5f);
                            r = v + 6.0f, g = v + 3.0f, b = v - 4.0f;
                        });
            break;
        case 1: // fibre: cream with soft flecks
            fillPixels (image,
                        [&] (int x, int y, float& r, float& g, float& b)
                        {
                            const float v = 226.0f + 18.0f * (fractal ((float) x, (float) y, 120.0f, 4, seed) - 0.5f) +
                                            10.0f * (valueNoise ((float) x, (float) y, 3.0f, seed + 2) - 0.5f);
                            r = v + 8.0f, g = v + 2.0f, b = v - 10.0f;
                        });
            break;
        case 2: // kraft: warm brown, mottled, with dark specks
            fillPixels (image,
                        [&] (int x, int y, float& r, float& g, float& b)
                        {
                            const float m = fractal ((float) x, (float) y, 160.0f, 5, seed);
                            // Only the rare peaks of the noise pass 0.985, so the specks stay
                            // small and sparse.
                            const float speck =
                                valueNoise ((float) x, (float) y, 2.5f, seed + 3) > 0.985f ? -40.0f : 0.0f;
                            const float v = 150.0f + 40.0f * (m - 0.5f) +
                                            14.0f * (valueNoise ((float) x, (float) y, 4.0f, seed + 4) - 0.5f) + speck;
                            r = v + 24.0f, g = v - 4.0f, b = v - 40.0f;
                        });
            break;
        case 3: // watercolour wash: pale blooms of blue and rose with darker rims
            fillPixels (image,
                        [&] (int x, int y, float& r, float& g, float& b)
                        {
                            const float a = fractal ((float) x, (float) y, 420.0f, 5, seed),
                                        c = fractal ((float) x, (float) y, 380.0f, 5, seed + 5);
                            // Peaks where a is 0.5 and fades to zero 1/12 away on either side,
                            // tracing a contour line. For a = 0.52 it is 0.76, which adds 0.19 to
                            // the wash.
                            const float rim = 1.0f - std::abs (a - 0.5f) * 12.0f;
                            const float wash =
                                jlimit (0.0f, 1.0f, (a - 0.42f) * 4.0f) + (rim > 0.0f ? rim * 0.25f : 0.0f);
                            const float tooth = 8.0f * (valueNoise ((float) x, (float) y, 5.0f, seed + 6) - 0.5f);
                            const float rose = jlimit (0.0f, 1.0f, (c - 0.45f) * 3.0f);
                            // At full wash, rose 0 takes 70, 40 and 10 off red, green and blue,
                            // leaving a pale blue; rose 1 takes off 30, 70 and 50, leaving pink.
                            r = 246.0f - wash * (70.0f - 40.0f * rose) + tooth;
                            g = 244.0f - wash * (40.0f + 30.0f * rose) + tooth;
                            b = 238.0f - wash * (10.0f + 40.0f * rose) + tooth;
                        });
            break;
        case 4: // linen: woven threads with uneven thickness
            fillPixels (image,
                        [&] (int x, int y, float& r, float& g, float& b)
                        {
                            // Shifts each position by up to 2 pixels, so the threads waver instead
                            // of forming a ruled grid.
                            const float jx = 2.0f * valueNoise ((float) x, (float) y, 40.0f, seed),
                                        jy = 2.0f * valueNoise ((float) x, (float) y, 40.0f, seed + 1);
                            // A factor of 0.9 gives a thread about every 7 pixels (2 pi / 0.9).
                            const float warp = std::sin (((float) x + jx) * 0.9f),
                                        weft = std::sin (((float) y + jy) * 0.9f);
                            // Scaling the coordinates stretches the noise cells to 150 pixels
                            // across and 10 down, so thick and thin stretches run along the
                            // horizontal threads.
                            const float slub = fractal ((float) x * 0.2f, (float) y * 3.0f, 30.0f, 2, seed + 2) - 0.5f;
                            const float v = 214.0f + 10.0f * warp * weft + 12.0f * slub +
                                            10.0f * (fractal ((float) x, (float) y, 260.0f, 3, seed + 3) - 0.5f);
                            r = v + 4.0f, g = v, b = v - 12.0f;
                        });
            break;
        default: // parchment: yellowed, blotchy, darker towards the edges
            fillPixels (image,
                        [&] (int x, int y, float& r, float& g, float& b)
                        {
                            const float dx = ((float) x / w - 0.5f) * 2.0f, dy = ((float) y / h - 0.5f) * 2.0f;
                            // About 1 in the corners and 0.5 at the middle of a side. Squared
                            // below, that darkens the corners by 40 levels but the sides by only
                            // 10.
                            const float edge = jlimit (0.0f, 1.0f, (dx * dx + dy * dy) * 0.5f);
                            const float blotch = fractal ((float) x, (float) y, 340.0f, 6, seed);
                            const float v = 222.0f - 40.0f * edge * edge -
                                            34.0f * jlimit (0.0f, 1.0f, (blotch - 0.5f) * 2.5f) +
                                            8.0f * (valueNoise ((float) x, (float) y, 4.0f, seed + 7) - 0.5f);
                            r = v + 12.0f, g = v - 4.0f, b = v - 42.0f;
                        });
            break;
    }

    if (index == 1 || index == 2)
    {
        Graphics g (image);
        // Seeded like the noise, so the fibres repeat. Each draws from one sequence, so an extra
        // nextFloat() call would change the fibres after it.
        Random random ((int64) seed);
        // The count follows the area, so density is the same at each size: 2400 x 1800 fibre paper
        // gets 4800 strokes, its 520 x 520 thumbnail source 300.
        const int fibres = width * height / (index == 1 ? 900 : 2500);

        for (int i = 0; i < fibres; ++i)
        {
            const float x = random.nextFloat() * w, y = random.nextFloat() * h;
            const float angle = random.nextFloat() * MathConstants<float>::twoPi;
            const float length = 10.0f + 30.0f * random.nextFloat();
            Path fibre;
            fibre.startNewSubPath (x, y);
            // The control point is the midpoint moved by up to 4 pixels each way, which bends the
            // fibre slightly.
            fibre.quadraticTo (x + std::cos (angle) * length * 0.5f + (random.nextFloat() - 0.5f) * 8.0f,
                               y + std::sin (angle) * length * 0.5f + (random.nextFloat() - 0.5f) * 8.0f,
                               x + std::cos (angle) * length, y + std::sin (angle) * length);
            const bool dark = random.nextFloat() < 0.4f;
            g.setColour (
                (dark ? Colour (0xff6b5a40) : Colour (0xfffffbf0)).withAlpha (0.25f + 0.25f * random.nextFloat()));
            g.strokePath (fibre, PathStrokeType (0.8f + random.nextFloat()));
        }
    }

    return image;
}

Image ProductResourcePack::drawReliefTexture (int size)
{
    // Every octave's lattice wraps at the texture's size, so copies tile without a seam.
    auto image = rgbImage (size, size, Colours::black);
    fillPixels (image,
                [size] (int x, int y, float& r, float& g, float& b)
                {
                    // Eight cells of size / 8 span the texture here, and size / 8 cells of 8
                    // pixels span it on the next line. The second is an integer division, so size
                    // must be a multiple of 8 for the wrap to meet the edge.
                    const float coarse = fractal ((float) x, (float) y, (float) size / 8.0f, 3, 4404u, 8);
                    const float fine = fractal ((float) x, (float) y, 8.0f, 2, 4405u, size / 8);
                    // The result stays between 48 and 208, so no relief is lost to clamping.
                    r = g = b = 128.0f + 70.0f * (coarse - 0.5f) + 90.0f * (fine - 0.5f);
                });
    return image;
}

// Box filter: each target pixel is the plain average of the source pixels it covers. It also
// accepts a target larger than the source, repeating pixels then.
Image ProductResourcePack::downscale (const Image& image, int width, int height)
{
    auto result = rgbImage (width, height, Colours::black);
    const Image::BitmapData from (image, Image::BitmapData::readOnly);
    const Image::BitmapData to (result, Image::BitmapData::writeOnly);
    const double sx = (double) image.getWidth() / width, sy = (double) image.getHeight() / height;

    for (int y = 0; y < height; ++y)
    {
        // From 1600 to 130 the step is 12.3, so the first rows cover 0-11, 12-23 and 24-35,
        // without gaps or overlap. Enlarging 130 to 150 gives a step of 0.87, and row 0 would end
        // at 0; the jmax keeps one source row, so n is never 0.
        const int y0 = (int) (y * sy), y1 = jmax (y0 + 1, (int) ((y + 1) * sy));

        for (int x = 0; x < width; ++x)
        {
            const int x0 = (int) (x * sx), x1 = jmax (x0 + 1, (int) ((x + 1) * sx));
            int64 sum[3] = {};

            for (int v = y0; v < y1; ++v)
                for (int u = x0; u < x1; ++u)
                {
                    const auto c = from.getPixelColour (u, v);
                    sum[0] += c.getRed(), sum[1] += c.getGreen(), sum[2] += c.getBlue();
                }

            const int64 n = (int64) (x1 - x0) * (y1 - y0);
            to.setPixelColour (x, y, Colour ((uint8) (sum[0] / n), (uint8) (sum[1] / n), (uint8) (sum[2] / n)));
        }
    }

    return result;
}

Image ProductResourcePack::thumbnail (const Image& image, bool strengthenLines)
{
    // Cropping to the square first keeps a 2400 x 1800 paper from being squashed.
    auto small =
        downscale (centreSquare (image, jmin (image.getWidth(), image.getHeight())), thumbnailSize, thumbnailSize);

    if (strengthenLines)
    {
        // Cut lines thinner than a thumbnail pixel would fade to grey: darken all but the lightest.
        const Image::BitmapData data (small, Image::BitmapData::readWrite);

        for (int y = 0; y < small.getHeight(); ++y)
            for (int x = 0; x < small.getWidth(); ++x)
            {
                // Red alone stands for the brightness and the result is grey, so this mode suits
                // images that are grey already.
                const float v = data.getPixelColour (x, y).getFloatRed();
                // The fourth power keeps white at 255 but takes 0.9 down to 167 and 0.5 to 16.
                const auto b = toByte (255.0f * std::pow (v, 4.0f));
                data.setPixelColour (x, y, Colour (b, b, b));
            }
    }

    return small;
}

std::vector<ProductResourcePack::Item> ProductResourcePack::drawAll (String& error)
{
    const auto jobs = allJobs();
    // Both vectors get their full size before the threads start and do not grow, so each thread
    // can write at its own index without a lock.
    std::vector<Item> items (jobs.size());
    std::vector<String> problems (jobs.size());
    std::atomic<size_t> next { 0 };

    auto work = [&]
    {
        // The atomic increment gives each index to one thread only. A thread leaves the loop once
        // it draws an index past the end.
        for (size_t i; (i = next++) < jobs.size();)
        {
            const auto& job = jobs[i];
            auto image = job.draw();
            problems[i] = checkItem (job, image);

            // A failed item does not stop the others; the error is chosen after all threads are
            // done.
            if (problems[i].isNotEmpty())
                continue;

            if (job.mask)
                image = greyOf (image);

            items[i].group = job.group;
            items[i].name = job.name;
            items[i].data = encode (image, job.format, job.quality);

            if (items[i].data.isEmpty())
                problems[i] = "did not encode";

            // Scales the longer side to 150 pixels: 1600 gives 0.094, while a 130-pixel thumbnail
            // is enlarged. The jmax keeps a very narrow image at least one pixel wide.
            const float fit = 150.0f / (float) jmax (image.getWidth(), image.getHeight());
            items[i].preview = downscale (image, jmax (1, roundToInt ((float) image.getWidth() * fit)),
                                          jmax (1, roundToInt ((float) image.getHeight() * fit)));
        }
    };

    std::vector<std::thread> threads;
    // hardware_concurrency() may return 0 when the count is unknown; the limit then still gives
    // one thread.
    const unsigned count = jlimit (1u, 16u, std::thread::hardware_concurrency());

    for (unsigned t = 0; t < count; ++t)
        threads.emplace_back (work);

    // Joined before any result is read, and before the locals that work refers to go away.
    for (auto& t : threads)
        t.join();

    // Reports the first problem in job order, so the message does not depend on which thread
    // failed first.
    for (size_t i = 0; i < jobs.size(); ++i)
        if (problems[i].isNotEmpty())
        {
            error = jobs[i].group + "/" + jobs[i].name + " " + problems[i];
            return {};
        }

    // Overwrites error on success as well, leaving it empty.
    error = checkThumbnailGroups (items);
    return error.isEmpty() ? items : std::vector<Item>();
}

// Adds the encoded bytes in item order. The empty list of a failed drawAll() adds nothing.
void ProductResourcePack::addTo (ResourcePackWriter& writer, const std::vector<Item>& items)
{
    for (auto& item : items)
        writer.addItem (item.group, item.name, item.data);
}

Image ProductResourcePack::contactSheet (const std::vector<Item>& items)
{
    constexpr int cellWidth = 170, cellHeight = 190, columns = 12;
    // Rounds up: 25 items in 12 columns need (25 + 11) / 12 = 3 rows. An empty list still gets one
    // row, so the sheet has a height.
    const int rows = jmax (1, ((int) items.size() + columns - 1) / columns);
    auto sheet = rgbImage (columns * cellWidth, rows * cellHeight, Colour (0xff808890));
    Graphics g (sheet);
    g.setFont (11.0f);

    for (size_t i = 0; i < items.size(); ++i)
    {
        const int x = (int) (i % columns) * cellWidth, y = (int) (i / columns) * cellHeight;
        const auto& preview = items[i].preview;
        // Centres the preview in a 150-pixel square, 10 pixels from the cell's sides and 5 from
        // its top. The caption starts at 156, just below it.
        g.drawImageAt (preview, x + (cellWidth - preview.getWidth()) / 2, y + 5 + (150 - preview.getHeight()) / 2);
        g.setColour (Colours::white);
        g.drawFittedText (items[i].group + "\n" + items[i].name, x + 2, y + 156, cellWidth - 4, 32,
                          Justification::centredTop, 2, 0.8f);
    }

    return sheet;
}

String ProductResourcePack::describePuzzleStyles()
{
    String text;
    int index = 0;

    for (auto& style : PuzzleTileArt::styles())
    {
        text << "style " << index++ << " " << style.itemName << ": tile " << style.tileWidth << " x "
             << style.tileHeight;

        // Round styles are described by their piece count alone, the others by their repeat
        // distance as well.
        if (style.round)
            text << ", round, " << style.piecesPerPeriod() << " pieces";
        else
            text << ", period " << style.periodX() << " x " << style.periodY() << ", " << style.piecesPerPeriod()
                 << " pieces per period";

        // The region counts are printed as limits, at most at size 0 and at least at size 1. The
        // line range is the style's line width times its smallest and largest factor, to one
        // decimal.
        text << ", regions at size 0 <= " << PuzzleTileArt::regionsAtSmallest (style)
             << ", at size 1 >= " << PuzzleTileArt::regionsAtLargest (style) << ", lines "
             << String (style.lineWidth * style.kMin, 1) << "-" << String (style.lineWidth * style.kMax, 1) << " px\n";
    }

    return text;
}
