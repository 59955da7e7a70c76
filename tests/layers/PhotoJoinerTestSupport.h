#pragma once

// Fixtures shared by the collage layer tests.

#include "TestLayerHost.h"
#include "TestPacks.h"

#include "imaging/GenericAppServices.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/PhotoJoiner.h"
#include "resources/pack/ResourcePackWriter.h"

#include <juce_graphics/juce_graphics.h>

/** A pack of one group (by default "Shapes") holding the pictures as PNG items. */
inline juce::MemoryBlock shapePack (std::initializer_list<std::pair<const char*, juce::Image>> shapes,
                                    const char* group = "Shapes")
{
    ResourcePackWriter writer;
    for (const auto& shape : shapes)
        writer.addItem (group, juce::String (shape.first) + ".png", pngOf (shape.second));
    return writer.toMemoryBlock();
}

/** Serves a pack of "Shapes" (or of another group) while it lives. */
struct ShapePack : public ServedPack
{
    explicit ShapePack (std::initializer_list<std::pair<const char*, juce::Image>> shapes, const char* group = "Shapes")
        : ServedPack (shapePack (shapes, group))
    {
    }
};

/** A 40 x 40 shape: a dark 10-pixel border around a bright square whose top-left quarter is dark, so the
    stretched box of bytes above 200 leaves the top-left quarter of the layout out. */
inline juce::Image makeQuarterShape()
{
    juce::Image shape (juce::Image::ARGB, 40, 40, true);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
        {
            const bool inner = x >= 10 && x < 30 && y >= 10 && y < 30;
            const bool dark = ! inner || (x < 20 && y < 20);
            shape.setPixelAt (x, y, dark ? juce::Colours::black : juce::Colours::white);
        }
    return shape;
}

/** A collage layer on a host whose working image has the given size. */
struct Collage
{
    Collage (int width, int height) : photo (new SxImageRgbaBytes (width, height))
    {
        host.photo = photo;
        layer.layerCallback = &host;
    }

    ~Collage() { photo->decRef(); }

    void settle (int ratio, float size, float extra, float shift, float seed)
    {
        auto& a = *layer.settings;
        a.tileRatio = ratio;
        a.tileSize = size;
        a.extraTiles = extra;
        a.photoShift = shift;
        a.seed = seed;
        a.tileShape = {};
        a.tileSizeShift = 0.0f;
    }

    TestLayerHost host;
    SxImageRgbaBytes* photo;
    PhotoJoiner layer;
};
