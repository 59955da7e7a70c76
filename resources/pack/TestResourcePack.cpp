/*
 * Draws small images in code, encodes them and hands them to a ResourcePackWriter item by item.
 * The drawing helpers return images, the encoding helpers turn these into bytes, and addContent
 * names and groups them. Each random picture starts its own generator from a seed passed in, so
 * the order of the calls does not change a picture; within one, though, adding or moving a random
 * draw changes what follows.
 */
#include "resources/pack/TestResourcePack.h"

#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxPropertySet.h"

#include <juce_graphics/juce_graphics.h>

using namespace juce;

namespace
{
MemoryBlock encode (const Image& image, const char* formatName, float quality = -1.0f)
{
    MemoryOutputStream out;
    SxImageFormatRegistry::writeImage (image, out, formatName, quality);
    return out.getMemoryBlock();
}

MemoryBlock png (const Image& image) { return encode (image, "PNG"); }

MemoryBlock jpeg (const Image& image) { return encode (image, "JPEG", 0.9f); }

/** Smooth value noise: a coarse lattice of random levels, bilinearly interpolated. */
Image noise (int size, int cells, int seed, Colour dark, Colour light)
{
    Random random (seed);
    // One more point than cells each way, so the last cell has a right and a lower neighbour. All
    // levels are drawn before any grain, so images with equal seed and cells share their lattice
    // whatever their size.
    std::vector<float> lattice ((size_t) ((cells + 1) * (cells + 1)));

    for (auto& v : lattice)
        v = random.nextFloat();

    Image image (Image::RGB, size, size, false, SoftwareImageType());

    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            // With size 96 and 6 cells, x = 95 gives fx 5.9375: cell 5, blended 0.9375 of the way
            // towards lattice column 6, the last of the 7.
            const float fx = (float) x * (float) cells / (float) size, fy = (float) y * (float) cells / (float) size;
            const int cx = (int) fx, cy = (int) fy;
            const float tx = fx - (float) cx, ty = fy - (float) cy;
            auto at = [&] (int i, int j) { return lattice[(size_t) (j * (cells + 1) + i)]; };
            const float top = at (cx, cy) + (at (cx + 1, cy) - at (cx, cy)) * tx;
            const float bottom = at (cx, cy + 1) + (at (cx + 1, cy + 1) - at (cx, cy + 1)) * tx;
            // Adds up to 0.075 either way, which can leave the range 0 to 1, hence the clamp
            // below.
            const float grain = (random.nextFloat() - 0.5f) * 0.15f;
            image.setPixelAt (x, y,
                              dark.interpolatedWith (light, jlimit (0.0f, 1.0f, top + (bottom - top) * ty + grain)));
        }
    }

    return image;
}

/** A white shape on black, as shape masks are drawn. */
Image shape (int size, const Path& unitPath)
{
    Image image (Image::RGB, size, size, true, SoftwareImageType());
    Graphics g (image);
    g.fillAll (Colours::black);
    g.setColour (Colours::white);
    // Fits the unit square into the middle 80 percent: at size 64 the square runs from 6.4 to
    // 57.6, with a black margin around it.
    auto path = unitPath;
    path.applyTransform (
        AffineTransform::scale ((float) size * 0.8f).translated ((float) size * 0.1f, (float) size * 0.1f));
    g.fillPath (path);
    return image;
}

Path heart()
{
    Path p;
    // The control points reach past the unit square, to -0.2 and 1.2, but the curve itself stays
    // inside; the second curve mirrors the first about x = 0.5.
    p.startNewSubPath (0.5f, 0.95f);
    p.cubicTo (-0.2f, 0.45f, 0.15f, -0.1f, 0.5f, 0.25f);
    p.cubicTo (0.85f, -0.1f, 1.2f, 0.45f, 0.5f, 0.95f);
    p.closeSubPath();
    return p;
}

Path star()
{
    Path p;
    p.addStar ({ 0.5f, 0.5f }, 5, 0.2f, 0.5f);
    return p;
}

Path circle()
{
    Path p;
    p.addEllipse (0.0f, 0.0f, 1.0f, 1.0f);
    return p;
}

/** A sheet of interlocking pieces, each in its own grey level, with round knobs between
    neighbours; round pieces are discs instead. */
Image puzzleSheet (int size, int piecesPerSide, bool round, int seed)
{
    Image image (Image::RGB, size, size, true, SoftwareImageType());
    Graphics g (image);
    g.fillAll (Colours::black);
    Random random (seed);
    const float cell = (float) size / (float) piecesPerSide;

    for (int row = 0; row < piecesPerSide; ++row)
    {
        for (int column = 0; column < piecesPerSide; ++column)
        {
            // Multiplying before the integer division keeps the steps: with 3 pieces a side the
            // levels run 60, 80 and so on up to 220. None reaches 240, and the base of 60 sets the
            // first piece off from the black ground.
            const auto level = (uint8) (60 + (row * piecesPerSide + column) * 180 / (piecesPerSide * piecesPerSide));
            g.setColour (Colour::greyLevel ((float) level / 255.0f));
            const Rectangle<float> area ((float) column * cell, (float) row * cell, cell, cell);

            if (round)
            {
                g.fillEllipse (area.reduced (cell * 0.08f));
                continue;
            }

            Path piece;
            piece.addRectangle (area.reduced (cell * 0.12f));
            const float knob = cell * 0.28f;

            // The knob runs from 0.21 of a cell inside the border to 0.07 beyond it: it overlaps
            // this body, which ends 0.12 inside, and stops short of the neighbour's, which begins
            // 0.12 beyond. Pieces at the outer edge draw no random number here.
            if (column + 1 < piecesPerSide && random.nextBool())
                piece.addEllipse (area.getRight() - knob * 0.75f, area.getCentreY() - knob * 0.5f, knob, knob);

            if (row + 1 < piecesPerSide && random.nextBool())
                piece.addEllipse (area.getCentreX() - knob * 0.5f, area.getBottom() - knob * 0.75f, knob, knob);

            // Under the even-odd rule the overlap of body and knob would be a hole.
            piece.setUsingNonZeroWinding (true);
            g.fillPath (piece);
        }
    }

    return image;
}

MemoryBlock layerPreset()
{
    SxPropertySet preset;
    preset.setStringValue ("layerName", "Sample");
    preset.setIntValue ("visible", 1);
    MemoryOutputStream out;
    // Exactly four bytes, without the string's terminating zero, go before the properties.
    out.write ("VER2", 4);
    preset.writeToStream (out);
    return out.getMemoryBlock();
}
} // namespace

void TestResourcePack::addContent (ResourcePackWriter& writer)
{
    writer.addItem ("Shapes", "Heart.png", png (shape (64, heart())));
    writer.addItem ("Shapes", "Circle.png", png (shape (64, circle())));
    writer.addItem ("Shapes", "Stars/Star.png", png (shape (64, star())));
    writer.addItem ("Thumbnail_Shapes", "Heart.png", png (shape (24, heart())));
    writer.addItem ("Thumbnail_Shapes", "Circle.png", png (shape (24, circle())));
    writer.addItem ("Thumbnail_Aspect_Shapes", "Star.png", png (shape (24, star())));

    writer.addItem ("ScrapbookPapers", "Paper01.jpg",
                    jpeg (noise (96, 6, 11, Colour (0xffd8c8a8), Colour (0xfff4ecd8))));
    writer.addItem ("ScrapbookPapers", "Paper02.jpg",
                    jpeg (noise (96, 3, 12, Colour (0xff8aa0b8), Colour (0xffdde6ee))));
    // Same seed and cells as the large Paper01, so the same lattice at a quarter of the size; only
    // the grain differs.
    writer.addItem ("Thumbnail_ScrapbookPapers", "Paper01.jpg",
                    jpeg (noise (24, 6, 11, Colour (0xffd8c8a8), Colour (0xfff4ecd8))));

    writer.addItem ("PhotoJoiner_Resources", "Texture04_t.png",
                    png (noise (128, 16, 4, Colours::black, Colours::white)));

    {
        Image red (Image::RGB, 2, 2, false, SoftwareImageType());
        red.clear (red.getBounds(), Colours::red);
        writer.addItem ("PhotoJoiner_Resources", "Red.png", png (red));
    }

    {
        // Starts fully transparent; the two pixels set, at opposite corners, are one opaque and
        // one at about half alpha.
        Image swatch (Image::ARGB, 4, 2, true, SoftwareImageType());
        swatch.setPixelAt (0, 0, Colour (0xff102030));
        swatch.setPixelAt (3, 1, Colour (0x80ff0000));
        writer.addItem ("PhotoJoiner_Resources", "Swatch.jra", encode (swatch, "JRA"));
    }

    for (int i = 1; i <= 6; ++i)
    {
        const bool round = (i == 5);
        const auto name = "Puzzle " + String (i) + (round ? "_Round.png" : "_Tile.png");
        // 2 + i % 3 gives 3, 4, 2, 3, 4, 2 pieces a side for i from 1 to 6. Sheet and thumbnail
        // share seed i, so their knobs sit on the same edges.
        writer.addItem ("Puzzle_Shapes", name, png (puzzleSheet (128, 2 + i % 3, round, i)));
        writer.addItem ("Thumbnail_Puzzle_Shapes", name, png (puzzleSheet (32, 2 + i % 3, round, i)));
    }

    writer.addItem ("Puzzle_Cutout", "Cutout Heart.png", png (shape (64, heart())));
    writer.addItem ("Thumbnail_Puzzle_Cutout", "Cutout Heart.png", png (shape (24, heart())));
    writer.addItem ("Puzzle_Conform", "Conform Circle.png", png (shape (64, circle())));
    writer.addItem ("Thumbnail_Puzzle_Conform", "Conform Circle.png", png (shape (24, circle())));

    writer.addItem ("Layer_Presets", "Sample.prel", layerPreset());
}

MemoryBlock TestResourcePack::create()
{
    ResourcePackWriter writer;
    addContent (writer);
    return writer.toMemoryBlock();
}
