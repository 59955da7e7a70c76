#pragma once

// Fixtures shared by the collage layer tests.

#include "layers_support/TestLayerHost.h"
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
    Collage (int width, int height) : photo (makeSxImage<SxImageRgbaBytes> (width, height))
    {
        host.photo = photo.get();
        layer.layerCallback = &host;
    }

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
    SxImageRef<SxImageRgbaBytes> photo;
    PhotoJoiner layer;
};

/** FNV-1a over every byte of an image, row by row. */
inline juce::uint64 imageHash (const SxImageRgbaBytes& image)
{
    juce::uint64 h = 1469598103934665603ull;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto* row = image.getRow (y);
        for (int i = 0; i < image.getWidth() * 4; ++i)
            h = (h ^ row[i]) * 1099511628211ull;
    }
    return h;
}

/** The collage of the pinned renders: a layer with its own tile generation over a photo (the shared
    coffee photo at 1200 x 800 for the pins), light and shadows, curl, paper texture, fade and grain over a
    colour background. Render it with the test resource pack served. */
struct PinnedCollage
{
    static constexpr juce::uint64 previewHash = 0xaea0a9b319cc5e9aull;
    static constexpr juce::uint64 fullSizeHash = 0xe53650569b70880cull;

    explicit PinnedCollage (SxImageRgbaBytes* photo)
    {
        host.photo = photo;
        layer.layerCallback = &host;
        auto& a = *layer.settings;
        a.tileRatio = 1;
        a.tileSize = 0.5f;
        a.extraTiles = 0.4f;
        a.seed = 0.37f;
        a.tileSizeShift = 0.25f;
        a.imageVariation = 0.55f;
        a.colorVariation = 0.1f;
        a.saturateShift = 0.1f;
        a.imageShift = 0.35f;
        a.tileRotation = 0.4f;
        a.photoShift = 0.35f;
        a.curl = 0.35f;
        a.paperTexture = 0.2f;
        a.paperTextureScale = 0.5f;
        a.grain = 0.3f;
        a.paperFade = 0.4f;
        a.tileShape = {};
        layer.backgroundStyleMode = 1;
        layer.backgroundColor = { 255, 70, 90, 110 };
        context.image = context.sourceImage = photo;
        context.scale = (float) std::max (photo->getWidth(), photo->getHeight()) / 1024.0f;
    }

    ~PinnedCollage() { layer.layerCallback = nullptr; }

    /** Renders and returns the hash of the layer's image. */
    juce::uint64 render (bool fullSize)
    {
        context.fullSizeRender = fullSize;
        layer.render (context);
        return imageHash (*layer.workImage);
    }

    TestLayerHost host;
    PhotoJoiner layer;
    LayerRenderContext context;
};
