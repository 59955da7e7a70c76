#pragma once

// Resource packs for the puzzle tests: small synthetic masks in the puzzle groups, or the product pack.

#include "../TestPacks.h"

#include "imaging/SxImageRgbaBytes.h"
#include "resources/pack/ResourcePackWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** One mask item of a test pack. */
struct PuzzlePackItem
{
    const char* group;
    const char* name;
    SxImageAlphaByte mask;
};

/** The mask as a grey PNG, which loadResourceMask reads back byte for byte. */
inline juce::MemoryBlock maskPng (const SxImageAlphaByte& mask) { return pngOf (mask.createJuceImage()); }

/** Serves a pack of the given mask items while it lives. */
struct PuzzlePack : public ServedPack
{
    explicit PuzzlePack (const std::vector<PuzzlePackItem>& items) : ServedPack (write (items)) {}

    static juce::MemoryBlock write (const std::vector<PuzzlePackItem>& items)
    {
        ResourcePackWriter writer;
        for (const auto& item : items)
            writer.addItem (item.group, juce::String (item.name) + ".png", maskPng (item.mask));
        return writer.toMemoryBlock();
    }
};

/** Serves the product's resource pack, as built beside the tools, while it lives. */
struct ProductPack : public ServedPack
{
    ProductPack() : ServedPack (read()) {}

    static juce::MemoryBlock read()
    {
        juce::MemoryBlock bytes;
        juce::File (TESSALY_PRODUCT_PACK_FILE).loadFileAsData (bytes);
        return bytes;
    }

    bool isValid() const { return pack.getSize() > 0; }
};

/** A w x h mask of one value. */
inline SxImageAlphaByte filledMask (int w, int h, juce::uint8 value)
{
    SxImageAlphaByte m (w, h);
    m.fillRect (PixelRect::wholeImage (w, h), value);
    return m;
}

/** A w x h mask of light dots (dot x dot pixels of 255) on a pitch, dark between them. */
inline SxImageAlphaByte dotMask (int w, int h, int dot, int pitch)
{
    SxImageAlphaByte m (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.getRow (y)[x] = (x % pitch < dot && y % pitch < dot) ? 255 : 0;
    return m;
}
