#pragma once

#include <juce_graphics/juce_graphics.h>

/** One preview rendered of a preset over the open photo, kept in memory by the thumbnail list. */
class PresetRenderedCacheImage
{
public:
    PresetRenderedCacheImage (const juce::String& presetPath, const juce::Image& picture);
    virtual ~PresetRenderedCacheImage();

    /** True when key names the same file as path, letter case aside. */
    bool matches (const juce::String& path) const;

    /** The preset file's path. */
    juce::String key;
    juce::Image image;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetRenderedCacheImage)
};
