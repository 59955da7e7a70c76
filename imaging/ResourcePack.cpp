/*
 * Finds items by group and item name in a packed resource file and hands them out as raw bytes,
 * decoded images or masks. Calls go through loadedIndex, which fills one process-wide index on
 * first need; readItem then looks the item up, opens its own stream, checks the stored range,
 * reads the bytes and undoes the scrambling. The functions returning bytes, images and masks are
 * built on readItem, so they share its matching rules and its refusal of incomplete items. A
 * failed load leaves the index unloaded, and the next call tries again.
 */
#include "imaging/ResourcePack.h"

#include "imaging/GenericAppServices.h"
#include "imaging/ResourcePackFormat.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPlistReader.h"
#include "imaging/SxPropertySet.h"

#include <atomic>
#include <optional>

using namespace juce;

namespace
{
/** The process-wide index. Once loaded it never changes, so readers use it without the lock; the
    lock only keeps two first calls on different threads from loading at once. */
struct ResourceIndex
{
    CriticalSection lock;
    std::atomic<bool> loaded { false };
    std::vector<ResourcePackGroup> groups;
    int binaryFileVersion = 0;
};

ResourceIndex& resourceIndex()
{
    static ResourceIndex index;
    return index;
}

/** True when [position, position + size) is a valid range of the stream: both within the signed
    32-bit range and, when the stream knows its length, inside it. */
bool isInside (int64 position, int64 size, int64 streamLength)
{
    // With both values capped at 2147483647, their 64-bit sum below cannot overflow.
    constexpr int64 int32Max = std::numeric_limits<int32>::max();

    if (position < 0 || size < 0 || position > int32Max || size > int32Max)
        return false;

    return streamLength < 0 || position + size <= streamLength;
}

/** Reads up to size bytes at the position; memory grows with what is actually read, so a size
    taken from a damaged file cannot make a large allocation. */
bool readAt (InputStream& stream, int64 position, int64 size, MemoryBlock& out, bool acceptShort)
{
    if (! stream.setPosition (position))
        return false;

    MemoryOutputStream collected;
    const auto length = stream.getTotalLength();

    if (length >= 0)
        collected.preallocate ((size_t) jmin (size, length - position));

    HeapBlock<char> chunk (65536);

    for (int64 done = 0; done < size;)
    {
        const auto got = stream.read (chunk.get(), (int) jmin<int64> (size - done, 65536));

        if (got <= 0)
            break;

        collected.write (chunk.get(), (size_t) got);
        done += got;
    }

    // Item reads must be complete, while the index read accepts what there is, which matters when
    // the stream cannot tell its length.
    if ((int64) collected.getDataSize() != size && ! acceptShort)
        return false;

    out = collected.getMemoryBlock();
    return true;
}

/** The item name as the lists show it without extensions: the part after the last "/" up to the
    last ".". */
String withoutExtension (const String& name)
{
    // With no "/" the search gives -1 and start is 0. "a/b.png" has start 2 and dot 3 and gives
    // "b"; in "x.y/c" the dot lies before start and "c" stays whole, as does ".png" with dot 0.
    const auto start = name.lastIndexOfChar ('/') + 1;
    const auto dot = name.lastIndexOfChar ('.');
    return dot > start ? name.substring (start, dot) : name.substring (start);
}

ResourcePackGroup groupFrom (const String& name, const String& value)
{
    ResourcePackGroup group;
    group.name = name;

    auto xml = SxPlistReader::parse (value);

    // A value that is not a plist still gives a group, with its name and no items.
    if (xml == nullptr)
        return group;

    SxPropertySet items;
    items.restoreFromPlistXml (*xml);
    const auto count = items.getIntValue ("Count", 0);

    // A count beyond the names present is a damaged index: it is cut to the names there are.
    for (int i = 0; i < count && items.containsKey ("Name" + String (i)); ++i)
    {
        group.itemNames.add (items.getValue ("Name" + String (i)));
        // Locations and sizes are stored unchecked; readItem tests them against the stream when an
        // item is asked for.
        group.locations.add (items.getIntValue ("Location" + String (i), 0));
        group.sizes.add (items.getIntValue ("Size" + String (i), 0));
    }

    // Taken from the names kept, not from "Count", so every index below itemCount is valid in all
    // three arrays.
    group.itemCount = group.itemNames.size();
    return group;
}

void loadIndexLocked (ResourceIndex& index)
{
    auto stream = openResourcePackStream();

    if (stream == nullptr)
        return;

    int version = 0;
    auto groups = readResourcePackIndex (*stream, version);

    // Leaving loaded false here is what makes a later call try the pack again.
    if (groups.empty())
        return;

    index.groups = std::move (groups);
    index.binaryFileVersion = version;
    // Stored last, with release order: a thread that reads true with acquire order also sees the
    // finished groups and version.
    index.loaded.store (true, std::memory_order_release);
}

/** The loaded index, loading it first when needed; null while no pack can be read. */
const ResourceIndex* loadedIndex()
{
    loadResourceIndex();
    auto& index = resourceIndex();
    return index.loaded.load (std::memory_order_acquire) ? &index : nullptr;
}

bool readItem (const String& group, const String& item, MemoryBlock& out)
{
    const auto* index = loadedIndex();

    if (index == nullptr)
        return false;

    for (auto& g : index->groups)
    {
        // Groups may share a name, so the search goes on through later ones until an item matches.
        if (g.name != group)
            continue;

        for (int i = 0; i < g.itemCount; ++i)
        {
            // Entries with a negative size are passed over. The full stored name and the shortened
            // one are both accepted, so "a/b.png" answers to its full name and to "b".
            if (g.sizes[i] < 0 || (item != g.itemNames[i] && item != withoutExtension (g.itemNames[i])))
                continue;

            auto stream = openResourcePackStream();
            MemoryBlock bytes;

            // The first match decides: when its range or its read fails, the result is false and
            // later entries of the same name are not tried.
            if (stream == nullptr || ! isInside (g.locations[i], g.sizes[i], stream->getTotalLength()) ||
                ! readAt (*stream, g.locations[i], g.sizes[i], bytes, false))
                return false;

            // XOR with the same key undoes itself, so the packed bytes turn back into the original
            // ones; with version 0 they are taken as stored.
            if (index->binaryFileVersion > 0)
                for (auto& b : bytes)
                    b = (char) ((uint8) b ^ ResourcePackFormat::scrambleKey);

            out = std::move (bytes);
            return true;
        }
    }

    return false;
}
} // namespace

//==============================================================================
std::vector<ResourcePackGroup> readResourcePackIndex (InputStream& pack, int& binaryFileVersion)
{
    binaryFileVersion = 0;
    const auto length = pack.getTotalLength();

    if (! pack.setPosition (0))
        return {};

    // An exhausted stream yields 0 here, and the range test then fails because 8 bytes do not fit,
    // so an empty pack ends as no groups.
    const auto indexOffset = pack.readInt64();

    if (! isInside (indexOffset, 8, length) || ! pack.setPosition (indexOffset))
        return {};

    const auto indexLength = pack.readInt64();
    MemoryBlock block;

    if (! isInside (indexOffset + 8, indexLength, length) || ! readAt (pack, indexOffset + 8, indexLength, block, true))
        return {};

    SxPropertySet set;
    // The stream reads block in place without a copy, so block has to outlive it.
    MemoryInputStream blockStream (block, false);
    set.readFromStream (blockStream);

    auto& pairs = set.getAllProperties();
    std::vector<ResourcePackGroup> groups;

    // Each pair of the index becomes a group, the version pair included when there is one.
    for (int i = 0; i < pairs.size(); ++i)
        groups.push_back (groupFrom (pairs.getAllKeys()[i], pairs.getAllValues()[i]));

    binaryFileVersion = set.getIntValue (ResourcePackFormat::versionKey, 0);
    return groups;
}

std::unique_ptr<InputStream> openResourcePackStream()
{
    if (auto stream = getGenericAppServices().getResourcePackStream())
        return stream;

    const auto file = SxPaths::findResourcePack();

    if (file.existsAsFile())
        if (auto stream = std::make_unique<FileInputStream> (file); stream->openedOk())
            return stream;

    return std::make_unique<MemoryInputStream> (nullptr, 0, false);
}

void loadResourceIndex()
{
    auto& index = resourceIndex();

    if (index.loaded.load (std::memory_order_acquire))
        return;

    const ScopedLock sl (index.lock);

    // Checked again under the lock, as another thread may have loaded the index while this one
    // waited. Relaxed order is enough because the lock already orders the two.
    if (! index.loaded.load (std::memory_order_relaxed))
        loadIndexLocked (index);
}

std::vector<ResourcePackGroup> getResourceGroups()
{
    const auto* index = loadedIndex();
    return index != nullptr ? index->groups : std::vector<ResourcePackGroup>();
}

int getResourceBinaryFileVersion()
{
    const auto* index = loadedIndex();
    return index != nullptr ? index->binaryFileVersion : 0;
}

int getResourceItemCount (const String& group)
{
    if (const auto* index = loadedIndex())
        for (auto& g : index->groups)
            if (g.name == group)
                return g.itemCount;

    return 0;
}

StringArray getResourceItemNames (const String& group, bool keepExtensions)
{
    StringArray names;

    if (const auto* index = loadedIndex())
        for (auto& g : index->groups)
            if (g.name == group)
                for (auto& name : g.itemNames)
                    names.add (keepExtensions ? name : withoutExtension (name));

    return names;
}

bool readResourceBytes (const String& group, const String& item, HeapBlock<uint8>& buffer, int& length)
{
    MemoryBlock bytes;

    if (! readItem (group, item, bytes))
        return false;

    // An empty item still gets one byte, so success comes with a real buffer even when length is
    // 0.
    buffer.allocate (jmax ((size_t) 1, bytes.getSize()), false);
    bytes.copyTo (buffer.get(), 0, bytes.getSize());
    length = (int) bytes.getSize();
    return true;
}

Image loadResourceImage (const String& group, const String& item)
{
    MemoryBlock bytes;

    if (! readItem (group, item, bytes))
        return {};

    return SxImageFormatRegistry::loadFrom (bytes.getData(), bytes.getSize());
}

SxImageRgbaBytes* loadResourceRgba (const String& group, const String& item)
{
    const auto image = loadResourceImage (group, item);
    return image.isValid() ? new SxImageRgbaBytes (image) : nullptr;
}

SxImageAlphaByte* loadResourceMask (const String& group, const String& item)
{
    const auto image = loadResourceImage (group, item);

    if (! image.isValid())
        return nullptr;

    const SxImageRgbaBytes rgba (image);
    auto* mask = new SxImageAlphaByte (rgba.getWidth(), rgba.getHeight());

    for (int y = 0; y < rgba.getHeight(); ++y)
    {
        // The sum of three colours is at most 765, so the average fits a byte; 10, 20 and 40 give
        // 70 / 3 = 23.
        const auto* source = rgba.getRow (y);
        auto* destination = mask->getRow (y);

        // Pixels are alpha, red, green, blue; alpha plays no part.
        for (int x = 0; x < rgba.getWidth(); ++x, source += 4)
            destination[x] = (uint8) ((source[1] + source[2] + source[3]) / 3);
    }

    return mask;
}

bool loadResourceData (const String& group, const String& item, MemoryBlock& data)
{
    MemoryBlock bytes;

    if (! readItem (group, item, bytes))
        return false;

    data = std::move (bytes);
    return true;
}

void resetResourceIndex()
{
    auto& index = resourceIndex();
    const ScopedLock sl (index.lock);
    index.loaded.store (false, std::memory_order_release);
    index.groups.clear();
    index.binaryFileVersion = 0;
}
