#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** The image lists' thumbnails, decoded once per process and shared by every grid and closed button
    that shows them. Keyed by source (resource-pack group, or image-store database and table) and
    item name, so that one list can drop exactly its own items when it reloads them. A failed decode
    is kept too (as a null image), so a bad item is not read again at every build. Message thread only. */
class ImageListThumbnailCache
{
public:
    /** The cached image, or what decode gives (kept for next time). */
    static juce::Image get (const juce::String& group, const juce::String& table, const juce::String& item,
                            const std::function<juce::Image()>& decode);

    /** Forgets one item; others stay. */
    static void evict (const juce::String& group, const juce::String& table, const juce::String& item);

    /** True while the item is cached. */
    static bool contains (const juce::String& group, const juce::String& table, const juce::String& item);

    /** Forgets every item. */
    static void clear();

    /** How many decodes the cache has run in this process. */
    static int getDecodeCount() noexcept;
};
