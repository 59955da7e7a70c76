/*
 * Collects named items in memory and lays them out as a pack: the 8-byte position of the index,
 * the items' bytes back to back, the index's 8-byte length, then the index. The index is built
 * first, since its position heads the output. Writing changes nothing in the writer, so one writer
 * can write repeatedly.
 */
#include "resources/pack/ResourcePackWriter.h"

#include "imaging/ResourcePackFormat.h"
#include "imaging/SxPropertySet.h"

using namespace juce;

// The reference holds only until the next new group, as push_back may move the vector's elements.
ResourcePackWriter::Group& ResourcePackWriter::groupNamed (const String& name)
{
    for (auto& g : groups)
        if (g.name == name)
            return g;

    groups.push_back ({ name, {} });
    return groups.back();
}

void ResourcePackWriter::addGroup (const String& group) { groupNamed (group); }

void ResourcePackWriter::addItem (const String& group, const String& name, const MemoryBlock& data)
{
    groupNamed (group).items.push_back ({ name, data });
}

bool ResourcePackWriter::writeTo (OutputStream& output) const
{
    constexpr int64 int32Max = std::numeric_limits<int32>::max();

    SxPropertySet index;
    index.setIntValue (ResourcePackFormat::versionKey, scrambled ? 1 : 0);

    int64 location = 8;

    for (auto& g : groups)
    {
        SxPropertySet items;
        items.setIntValue ("Count", (int) g.items.size());

        for (size_t i = 0; i < g.items.size(); ++i)
        {
            const auto size = (int64) g.items[i].data.getSize();

            // Locations are stored as 32-bit ints, so the last item may end at 2147483647 at most.
            // Items of 10 and 5 bytes get locations 8 and 18 and put the index at 23. On failure
            // here nothing has been written yet.
            if (location + size > int32Max)
                return false;

            items.setStringValue ("Name" + String (i), g.items[i].name);
            items.setIntValue ("Location" + String (i), (int) location);
            items.setIntValue ("Size" + String (i), (int) size);
            location += size;
        }

        index.setValue (g.name, *items.createPlistXml());
    }

    MemoryOutputStream indexBytes;

    if (compressedIndex)
        index.writeToStreamCompressed (indexBytes);
    else
        index.writeToStream (indexBytes);

    if (! output.writeInt64 (location))
        return false;

    for (auto& g : groups)
    {
        for (auto& item : g.items)
        {
            if (! scrambled)
            {
                if (! output.write (item.data.getData(), item.data.getSize()))
                    return false;

                continue;
            }

            // Scrambles a copy, as the stored data must stay plain for a later write.
            MemoryBlock bytes (item.data);

            for (auto& b : bytes)
                b = (char) ((uint8) b ^ ResourcePackFormat::scrambleKey);

            if (! output.write (bytes.getData(), bytes.getSize()))
                return false;
        }
    }

    return output.writeInt64 ((int64) indexBytes.getDataSize()) &&
           output.write (indexBytes.getData(), indexBytes.getDataSize());
}

MemoryBlock ResourcePackWriter::toMemoryBlock() const
{
    MemoryOutputStream out;
    return writeTo (out) ? out.getMemoryBlock() : MemoryBlock();
}

bool ResourcePackWriter::writeToFile (const File& file) const
{
    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    TemporaryFile temporary (file);

    {
        FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! writeTo (out))
            return false;

        // Pushes out buffered bytes so that a late write error shows in the status; leaving the
        // block then closes the file before it is renamed.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
