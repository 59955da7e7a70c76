/*
 * Pairs a preset's path with its rendered picture; paths are compared as text, so two different
 * routes to one file do not match.
 */
#include "presets/PresetRenderedCacheImage.h"

PresetRenderedCacheImage::PresetRenderedCacheImage (const juce::String& presetPath, const juce::Image& picture)
    : key (presetPath), image (picture)
{
}

PresetRenderedCacheImage::~PresetRenderedCacheImage() = default;

bool PresetRenderedCacheImage::matches (const juce::String& path) const { return key.equalsIgnoreCase (path); }
