#pragma once

// Resource packs served to the layer tests through the application services.

#include "imaging/GenericAppServices.h"
#include "imaging/ResourcePack.h"

#include <juce_graphics/juce_graphics.h>

inline juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** Serves a pack through the application services while it lives. */
struct ServedPack : public GenericAppServices
{
    explicit ServedPack (juce::MemoryBlock bytes) : pack (std::move (bytes))
    {
        previous = setGenericAppServices (this);
        resetResourceIndex();
    }

    ~ServedPack() override
    {
        setGenericAppServices (previous);
        resetResourceIndex();
    }

    juce::String getProductName() override { return "Tessaly Pro"; }
    juce::String getResourcePackName() override { return "Tessaly"; }
    std::unique_ptr<juce::InputStream> getResourcePackStream() override
    {
        return std::make_unique<juce::MemoryInputStream> (pack, true);
    }

    juce::MemoryBlock pack;
    GenericAppServices* previous = nullptr;
};
