/*
 * Keeps decoded images in one process-wide map under a three-part key. A lookup that misses runs
 * the caller's decode and stores the result; dropping an entry makes the next lookup decode again.
 */
#include "panels/ImageListThumbnailCache.h"

#include <map>
#include <tuple>

namespace
{
using Key = std::tuple<juce::String, juce::String, juce::String>;

std::map<Key, juce::Image>& entries()
{
    // Built on the first call, so code that runs during static initialisation still finds a
    // constructed map.
    static std::map<Key, juce::Image> cached;
    return cached;
}

int decodeCount = 0;
} // namespace

juce::Image ImageListThumbnailCache::get (const juce::String& group, const juce::String& table,
                                          const juce::String& item, const std::function<juce::Image()>& decode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const Key key { group, table, item };
    auto& cached = entries();

    if (auto found = cached.find (key); found != cached.end())
        return found->second;

    // Counts every miss, even when decode is empty and a null image is stored; clear does not
    // reset it.
    ++decodeCount;
    auto image = decode != nullptr ? decode() : juce::Image();
    cached.emplace (key, image);
    return image;
}

void ImageListThumbnailCache::evict (const juce::String& group, const juce::String& table, const juce::String& item)
{
    entries().erase ({ group, table, item });
}

bool ImageListThumbnailCache::contains (const juce::String& group, const juce::String& table, const juce::String& item)
{
    return entries().count ({ group, table, item }) != 0;
}

void ImageListThumbnailCache::clear() { entries().clear(); }

int ImageListThumbnailCache::getDecodeCount() noexcept { return decodeCount; }
