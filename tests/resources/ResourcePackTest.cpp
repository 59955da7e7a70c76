// The packed resource file: the writer and tool in resources/, the reader in imaging/.

#include "imaging/GenericAppServices.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxPropertySet.h"
#include "resources/pack/ResourcePackTool.h"
#include "resources/pack/ResourcePackWriter.h"
#include "resources/pack/TestResourcePack.h"

#include "harness/TestHarness.h"

#include <thread>

using namespace juce;

namespace
{
// A failed read is reported but does not stop the caller, which then gets an empty block: ASSERT
// cannot be used in a function that returns a value.
MemoryBlock testPackFile()
{
    MemoryBlock data;
    EXPECT_TRUE (File (TESSALY_TEST_PACK_FILE).loadFileAsData (data)) << "the build draws " << TESSALY_TEST_PACK_FILE;
    return data;
}

/** Services that hand out a stream over the given bytes, counting how often they are asked. */
struct PackServices : public GenericAppServices
{
    explicit PackServices (MemoryBlock bytes) : pack (std::move (bytes)) {}

    String getProductName() override { return "Tessaly Pro"; }
    String getResourcePackName() override { return "Tessaly"; }
    std::unique_ptr<InputStream> getResourcePackStream() override
    {
        // Two threads may ask for the stream at once, so the counter is atomic.
        ++streamsOpened;

        // An empty pack is still a stream, one of length zero. This keeps the case of an empty
        // file apart from having no services at all.
        if (pack.isEmpty())
            return std::make_unique<MemoryInputStream> (nullptr, 0, false);

        // The stream keeps its own copy of the bytes, so it does not depend on this object's
        // lifetime.
        return std::make_unique<MemoryInputStream> (pack, true);
    }

    MemoryBlock pack;
    std::atomic<int> streamsOpened { 0 };
};

/** A fresh index for each test, and the given services installed for its duration. */
struct ScopedPack
{
    // The services are swapped before the index is reset, so the next lookup reads from the new
    // ones; null means no services. The pointer is only borrowed, so the services must be declared
    // before this object and outlive it.
    explicit ScopedPack (GenericAppServices* services) : previous (setGenericAppServices (services))
    {
        resetResourceIndex();
    }

    ~ScopedPack()
    {
        setGenericAppServices (previous);
        resetResourceIndex();
    }

    GenericAppServices* previous;
};

struct ScopedEnvironment
{
    // The old value is copied into a String before setenv, which may invalidate the pointer getenv
    // returned. The name is kept as a pointer, so it must live as long as this object, as a
    // literal does.
    ScopedEnvironment (const char* nameToSet, const String& value) : name (nameToSet)
    {
        if (auto* old = std::getenv (name))
            previous = old, hadValue = true;

        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        // hadValue keeps a variable that was set to nothing apart from one that was not set, and
        // only the latter is removed.
        if (hadValue)
            ::setenv (name, previous.toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    String previous;
    bool hadValue = false;
};

/** The pack's bytes with the index offset (or any int64 field) replaced. */
MemoryBlock withInt64At (MemoryBlock pack, size_t offset, int64 value)
{
    // The pack comes in by value, so the caller's good bytes stay intact for the next damaged
    // variant.
    pack.copyFrom (&value, (int) offset, 8);
    return pack;
}

int64 indexOffsetOf (const MemoryBlock& pack)
{
    // The first eight bytes hold the index's position. At that position come another eight bytes
    // with the index's length, and then the index itself.
    int64 offset = 0;
    pack.copyTo (&offset, 0, 8);
    return offset;
}

const char* const groupsTheProgramAsksFor[] = {
    "Shapes",
    "Thumbnail_Shapes",
    "Thumbnail_Aspect_Shapes",
    "ScrapbookPapers",
    "Thumbnail_ScrapbookPapers",
    "PhotoJoiner_Resources",
    "Puzzle_Shapes",
    "Puzzle_Cutout",
    "Puzzle_Conform",
    "Thumbnail_Puzzle_Shapes",
    "Thumbnail_Puzzle_Cutout",
    "Thumbnail_Puzzle_Conform",
    "Layer_Presets",
};
} // namespace

// Draws the pack again in this process and compares it with the file the build wrote, so the
// content may depend on nothing that varies between runs.
TEST (ResourcePack, TestPackIsTheSameBytesOnEveryBuild) { EXPECT_EQ (TestResourcePack::create(), testPackFile()); }

TEST (ResourcePack, TestPackHoldsEveryGroupWithRealImages)
{
    PackServices services (testPackFile());
    ScopedPack scoped (&services);

    for (auto* group : groupsTheProgramAsksFor)
    {
        // At least one item is required, or the inner loop would pass without checking anything.
        ASSERT_GE (getResourceItemCount (group), 1) << group;

        for (auto& name : getResourceItemNames (group, true))
        {
            MemoryBlock bytes;
            ASSERT_TRUE (loadResourceData (group, name, bytes)) << group << " / " << name;

            // Presets are not pictures, so they are recognised by how their bytes begin and leave
            // the loop before the image checks.
            if (String (group) == "Layer_Presets")
            {
                EXPECT_TRUE (bytes.toString().startsWith ("VER2")) << name;
                continue;
            }

            // The stream reads the block in place without copying, so the block has to stay alive
            // while the format is looked up.
            MemoryInputStream stream (bytes, false);
            auto* format = SxImageFormatRegistry::findFormatForStream (stream);
            ASSERT_NE (format, nullptr) << group << " / " << name;
            EXPECT_TRUE (format->getFormatName() == "PNG" || format->getFormatName() == "JPEG" ||
                         name.endsWith (".jra"))
                << group << " / " << name;
            // Recognising a format needs only part of the data; a valid image shows that the whole
            // item decodes.
            EXPECT_TRUE (loadResourceImage (group, name).isValid()) << group << " / " << name;
        }
    }
}

TEST (ResourcePack, FindsItemsByNameWithOrWithoutExtension)
{
    PackServices services (testPackFile());
    ScopedPack scoped (&services);

    struct Lookup
    {
        const char *group, *item;
        bool found;
    };

    // Matching is case-sensitive for groups and items. With an extension the name must be the full
    // stored path, "Stars/Star.png"; without one it is the bare file name, "Star", so "Stars/Star"
    // fits neither form. The version entry sits in the index but offers no items.
    const Lookup lookups[] = {
        { "PhotoJoiner_Resources", "Texture04_t", true },
        { "PhotoJoiner_Resources", "Texture04_t.png", true },
        { "PhotoJoiner_Resources", "texture04_t", false },
        { "PhotoJoiner_Resources", "Texture04", false },
        { "photojoiner_resources", "Texture04_t", false },
        { "Shapes", "Star", true },
        { "Shapes", "Stars/Star.png", true },
        { "Shapes", "Stars/Star", false },
        { "Puzzle_Shapes", "Puzzle 5_Round", true },
        { "Unknown", "Texture04_t", false },
        { "binaryFileVersion", "", false },
    };

    for (auto& l : lookups)
        EXPECT_EQ (loadResourceImage (l.group, l.item).isValid(), l.found) << l.group << " / " << l.item;

    EXPECT_TRUE (getResourceItemNames ("Puzzle_Shapes", false).contains ("Puzzle 5_Round"));
    EXPECT_TRUE (getResourceItemNames ("Puzzle_Shapes", true).contains ("Puzzle 5_Round.png"));
    // The names come in the pack's order, not sorted. Leaving out the extension also drops the
    // folder.
    EXPECT_EQ (getResourceItemNames ("Shapes", false), StringArray ({ "Heart", "Circle", "Star" }));
    EXPECT_EQ (getResourceItemNames ("Shapes", true), StringArray ({ "Heart.png", "Circle.png", "Stars/Star.png" }));

    const auto groups = getResourceGroups();
    ASSERT_FALSE (groups.empty());
    // The version number is stored as an entry beside the groups, so it shows up in the group list
    // with no items.
    EXPECT_EQ (groups.front().name, "binaryFileVersion");
    EXPECT_EQ (groups.front().itemCount, 0);
    EXPECT_EQ (getResourceItemCount ("binaryFileVersion"), 0);
    EXPECT_EQ (getResourceItemCount ("Unknown"), 0);
    EXPECT_TRUE (getResourceItemNames ("Unknown", true).isEmpty());
}

TEST (ResourcePack, WithoutAPackEveryCallTriesAgain)
{
    PackServices services (testPackFile());
    {
        ScopedPack none (nullptr);
        EXPECT_EQ (getResourceItemCount ("Shapes"), 0);
        EXPECT_TRUE (getResourceItemNames ("Shapes", true).isEmpty());
        EXPECT_FALSE (loadResourceImage ("Shapes", "Heart").isValid());
        EXPECT_EQ (loadResourceMask ("Shapes", "Heart"), nullptr);
        EXPECT_EQ (loadResourceRgba ("Shapes", "Heart"), nullptr);

        // The pack appears: the next call finds it.
        setGenericAppServices (&services);
        // The services change without an index reset, so this count can be right only if the
        // earlier failure was not remembered.
        EXPECT_EQ (getResourceItemCount ("Shapes"), 3);
        // The number is taken once the index is loaded, so a second reading for another group
        // would raise it.
        const auto opened = services.streamsOpened.load();
        EXPECT_EQ (getResourceItemCount ("Puzzle_Shapes"), 6);
        EXPECT_EQ (services.streamsOpened.load(), opened) << "a loaded index is not read again";
    }

    // Found through the environment variable when the services give no stream.
    ScopedPack none (nullptr);
    // The index was reset just before and nothing has asked for it since, so the first lookup
    // below already sees the variable.
    ScopedEnvironment variable ("TESSALY_RESOURCE_PACK", TESSALY_TEST_PACK_FILE);
    EXPECT_EQ (getResourceItemCount ("Shapes"), 3);
    EXPECT_TRUE (loadResourceImage ("PhotoJoiner_Resources", "Texture04_t").isValid());
}

TEST (ResourcePack, ScrambledItemsReadLikePlainOnes)
{
    ResourcePackWriter plainWriter, scrambledWriter;
    TestResourcePack::addContent (plainWriter);
    TestResourcePack::addContent (scrambledWriter);
    // Both switches are set after the content was added, so they must take effect when the pack is
    // written, not as items come in.
    scrambledWriter.setScrambled (true);
    scrambledWriter.setCompressedIndex (true);

    PackServices plain (plainWriter.toMemoryBlock()), scrambled (scrambledWriter.toMemoryBlock());
    std::map<String, MemoryBlock> plainItems;

    {
        // The index is shared by the whole program, so only one pack can be installed at a time.
        // The plain items are therefore read and kept before the scrambled pack takes over.
        ScopedPack scoped (&plain);
        EXPECT_EQ (getResourceBinaryFileVersion(), 0);

        for (auto& name : getResourceItemNames ("Puzzle_Shapes", true))
            ASSERT_TRUE (loadResourceData ("Puzzle_Shapes", name, plainItems[name]));
    }

    ScopedPack scoped (&scrambled);
    EXPECT_EQ (getResourceBinaryFileVersion(), 1);
    // An empty map would let the comparison loop pass without comparing anything.
    ASSERT_EQ (plainItems.size(), 6u);

    for (auto& [name, bytes] : plainItems)
    {
        HeapBlock<uint8> buffer;
        int length = 0;
        // The plain bytes came through loadResourceData and these come through readResourceBytes,
        // so the two ways of reading are checked against each other too.
        ASSERT_TRUE (readResourceBytes ("Puzzle_Shapes", name, buffer, length)) << name;
        EXPECT_EQ (MemoryBlock (buffer.get(), (size_t) length), bytes) << name;
    }

    // The stored bytes really are scrambled.
    const auto group = getResourceGroups()[7];
    // The position 7 depends on the order in which groups were added; this check stops the test if
    // that order changes.
    ASSERT_EQ (group.name, "Puzzle_Shapes");
    // An item's location counts from the start of the pack, not from the end of the header, so the
    // raw bytes are taken straight from there.
    const MemoryBlock stored (static_cast<const char*> (scrambled.pack.getData()) + group.locations[0],
                              (size_t) group.sizes[0]);
    EXPECT_NE (stored, plainItems[group.itemNames[0]]);
}

TEST (ResourcePack, MasksAverageTheColourChannels)
{
    PackServices services (testPackFile());
    ScopedPack scoped (&services);

    const auto red = SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("PhotoJoiner_Resources", "Red"));
    ASSERT_NE (red, nullptr);
    ASSERT_EQ (red->getWidth(), 2);

    // Full red with no green or blue averages to (255 + 0 + 0) / 3 = 85 in each of the four
    // pixels.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (red->pixels[i], 85);

    auto rgba = SxImageRef<SxImageRgbaBytes>::adopt (loadResourceRgba ("PhotoJoiner_Resources", "Red"));
    ASSERT_NE (rgba, nullptr);
    // Adopting takes over the loader's reference without adding one, so the count stays at 1 and
    // the image is freed when the holder is reset.
    EXPECT_EQ (rgba->getReferenceCount(), 1);
    EXPECT_EQ (rgba->getPixel (1, 1), 0x0000ffffu);
    rgba.reset();

    auto sheet = SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("Puzzle_Shapes", "Puzzle 1_Tile"));
    ASSERT_NE (sheet, nullptr);
    const auto file =
        tessaly::test::writeImageForReview (sheet->createJuceImage(), "resource-pack-puzzle-1-tile-mask.png");
    EXPECT_TRUE (file.existsAsFile());
}

TEST (ResourcePack, MissingItemsLeaveTheCallersBuffersAlone)
{
    PackServices services (testPackFile());
    ScopedPack scoped (&services);

    // The buffers start with known contents. A failed read must neither reallocate, which the
    // unchanged pointer shows, nor alter the bytes or the length.
    HeapBlock<uint8> buffer (4);
    buffer[0] = 42;
    auto* before = buffer.get();
    int length = 1234;
    MemoryBlock block ("keep", 4);

    for (auto [group, item] : { std::pair { "Shapes", "Missing" }, { "Missing", "Heart" }, { "Shapes", "" } })
    {
        EXPECT_FALSE (readResourceBytes (group, item, buffer, length));
        EXPECT_FALSE (loadResourceData (group, item, block));
        EXPECT_EQ (buffer.get(), before);
        EXPECT_EQ (buffer[0], 42);
        EXPECT_EQ (length, 1234);
        EXPECT_EQ (block, MemoryBlock ("keep", 4));
    }
}

TEST (ResourcePack, DamagedPacksGiveNoGroupsAndAreRetried)
{
    const auto good = testPackFile();
    const auto indexOffset = indexOffsetOf (good);
    const auto size = (int64) good.getSize();

    // This index is a readable property set, but the value of its one group is XML that declares
    // an entity. It checks that a bad group is emptied without losing the index around it.
    SxPropertySet notXml;
    notXml.setStringValue ("binaryFileVersion", "0");
    notXml.setStringValue ("Shapes", "<!DOCTYPE x [<!ENTITY e \"y\">]><plist><dict><key>Count</key><string>1</string>"
                                     "</dict></plist>");
    MemoryOutputStream notXmlIndex;
    notXml.writeToStream (notXmlIndex);
    MemoryBlock entityPack;
    {
        // The stream may leave the block larger than its data until it is destroyed, so the scope
        // ends before the block is used.
        MemoryOutputStream out (entityPack, false);
        // Position 8 is right after this header, so the pack holds an index and no item data.
        out.writeInt64 (8);
        out.writeInt64 ((int64) notXmlIndex.getDataSize());
        out << notXmlIndex.getMemoryBlock();
    }

    struct Case
    {
        const char* what;
        MemoryBlock pack;
    };

    // Each case breaks one step of finding the index. Adding 1 << 32 leaves the low 32 bits
    // correct, so a reader that cut the offset to an int would wrongly succeed. The length 1 << 31
    // is one more than an int can hold. Cutting at +20 keeps the 8 length bytes and only 12 bytes
    // of index.
    const Case cases[] = {
        { "empty", MemoryBlock() },
        { "header only", MemoryBlock (good.getData(), 8) },
        { "cut before the index", MemoryBlock (good.getData(), (size_t) indexOffset) },
        { "cut inside the index", MemoryBlock (good.getData(), (size_t) indexOffset + 20) },
        { "offset past the end", withInt64At (good, 0, size + 100) },
        { "negative offset", withInt64At (good, 0, -8) },
        { "offset beyond 32 bits", withInt64At (good, 0, indexOffset + (int64 (1) << 32)) },
        { "huge index length", withInt64At (good, (size_t) indexOffset, int64 (1) << 31) },
        { "negative index length", withInt64At (good, (size_t) indexOffset, -1) },
        { "index that is not a property set", withInt64At (good, 0, 8) },
    };

    for (auto& c : cases)
    {
        PackServices damaged (c.pack);
        ScopedPack scoped (&damaged);
        EXPECT_TRUE (getResourceGroups().empty()) << c.what;
        EXPECT_EQ (getResourceItemCount ("Shapes"), 0) << c.what;
        // Two lookups were made, so more than one opened stream shows that the failed load was not
        // kept as a result.
        EXPECT_GT (damaged.streamsOpened.load(), 1) << c.what << ": retried on every call";
    }

    PackServices entities (entityPack);
    ScopedPack scoped (&entities);
    // The two groups are the version entry and Shapes: the index loaded, and only the group's own
    // content was turned down.
    ASSERT_EQ (getResourceGroups().size(), 2u);
    EXPECT_EQ (getResourceItemCount ("Shapes"), 0) << "group XML with an entity is not XML";
}

TEST (ResourcePack, DamagedItemsAndIndexEntriesAreMissing)
{
    // Hand-made index entries: positions outside the file, negative sizes, a count beyond the names.
    SxPropertySet items;
    items.setIntValue ("Count", 1000000);
    // Each entry is a name, a position and a size. The four data bytes occupy 8 to 11. "pastEnd"
    // starts inside the file but would end at 4008, and "empty" sits at 12 with nothing to read.
    const std::tuple<const char*, int, int> entries[] = {
        { "good", 8, 4 },   { "pastEnd", 8, 4000 }, { "negativeSize", 8, -1 }, { "negativeLocation", -4, 4 },
        { "empty", 12, 0 },
    };

    for (int i = 0; i < (int) std::size (entries); ++i)
    {
        items.setStringValue ("Name" + String (i), std::get<0> (entries[i]));
        items.setIntValue ("Location" + String (i), std::get<1> (entries[i]));
        items.setIntValue ("Size" + String (i), std::get<2> (entries[i]));
    }

    SxPropertySet index;
    // A group is stored as its own property list in XML, as one value of the outer index.
    index.setValue ("Group", *items.createPlistXml());
    MemoryOutputStream indexBytes;
    index.writeToStream (indexBytes);
    MemoryOutputStream pack;
    // The index starts at 12: eight bytes of header and then four bytes of data.
    pack.writeInt64 (12);
    pack.write ("DATA", 4);
    pack.writeInt64 ((int64) indexBytes.getDataSize());
    pack << indexBytes.getMemoryBlock();

    PackServices services (pack.getMemoryBlock());
    ScopedPack scoped (&services);
    EXPECT_EQ (getResourceItemCount ("Group"), 5) << "the count is cut to the names present";

    MemoryBlock bytes;
    EXPECT_TRUE (loadResourceData ("Group", "good", bytes));
    EXPECT_EQ (bytes, MemoryBlock ("DATA", 4));
    // An item of size zero counts as found. It also has to clear the block, which still holds the
    // four bytes of the previous load.
    EXPECT_TRUE (loadResourceData ("Group", "empty", bytes));
    EXPECT_EQ (bytes.getSize(), 0u);

    // These names are still counted among the five, so the bad ranges are refused on loading and
    // not by dropping the entries.
    for (auto* name : { "pastEnd", "negativeSize", "negativeLocation" })
        EXPECT_FALSE (loadResourceData ("Group", name, bytes)) << name;
}

TEST (ResourcePack, CorruptImageItemsNeverCrash)
{
    PackServices services (testPackFile());
    ScopedPack scoped (&services);
    // The fixed seed makes the same damage on every run, so a crash can be repeated.
    Random random (99);
    int decoded = 0, refused = 0;

    for (auto [group, item] : { std::pair { "PhotoJoiner_Resources", "Texture04_t" },
                                { "ScrapbookPapers", "Paper01" },
                                { "PhotoJoiner_Resources", "Swatch" } })
    {
        MemoryBlock good;
        ASSERT_TRUE (loadResourceData (group, item, good));
        std::vector<MemoryBlock> damaged;

        // About forty cuts per item, from nothing up to nearly all of it. For 4000 bytes the step
        // is 101, which gives 40 lengths; the added 1 keeps the loop moving for items under 40
        // bytes.
        for (size_t length = 0; length < good.getSize(); length += 1 + good.getSize() / 40)
            damaged.emplace_back (good.getData(), length);

        for (int i = 0; i < 60; ++i)
        {
            MemoryBlock flipped (good);
            const auto at = (size_t) random.nextInt ((int) good.getSize());
            // Flips a single bit, so the length and all other bytes stay right.
            flipped[at] = (char) (flipped[at] ^ (1 << random.nextInt (8)));
            damaged.push_back (flipped);

            MemoryBlock cut (good.getData(), at);
            // Removes 1 to 64 bytes from the middle and joins the rest. The jmin keeps the resume
            // point inside the item when the gap would run over its end.
            const auto resume = jmin (good.getSize(), at + 1 + (size_t) random.nextInt (64));
            cut.append (static_cast<const char*> (good.getData()) + resume, good.getSize() - resume);
            damaged.push_back (cut);
        }

        for (auto& bytes : damaged)
        {
            // Either outcome is accepted for a single damaged item, since some damage still leaves
            // a picture. What matters is that the call returns; the totals below show that both
            // outcomes did occur.
            const auto image = SxImageFormatRegistry::loadFrom (bytes.getData(), bytes.getSize());
            (image.isValid() ? decoded : refused)++;
        }
    }

    EXPECT_GT (refused, 0);
    EXPECT_GT (decoded, 0);
}

TEST (ResourcePackThreads, ReadersOfALoadedIndexGetTheSameBytes)
{
    PackServices services (testPackFile());
    ScopedPack scoped (&services);
    // The index is loaded on this thread first, so the two readers share a finished index and do
    // not race to build it.
    ASSERT_EQ (getResourceItemCount ("Puzzle_Shapes"), 6);
    const auto names = getResourceItemNames ("Puzzle_Shapes", true);

    std::vector<MemoryBlock> results[2];
    // Each thread fills its own vector, so the results need no lock, and they are compared only
    // after both joins.
    auto reader = [&] (std::vector<MemoryBlock>& out)
    {
        for (int round = 0; round < 20; ++round)
            for (auto& name : names)
            {
                MemoryBlock bytes;
                loadResourceData ("Puzzle_Shapes", name, bytes);
                out.push_back (bytes);
            }
    };

    std::thread a (reader, std::ref (results[0])), b (reader, std::ref (results[1]));
    a.join();
    b.join();
    EXPECT_EQ (results[0], results[1]);
    // Twenty rounds over six names make 120 blocks for each reader.
    EXPECT_EQ (results[0].size(), (size_t) (20 * names.size()));
}

TEST (ResourcePackThreads, TwoFirstCallsAtOnceLoadOneIndex)
{
    PackServices services (testPackFile());
    ScopedPack scoped (&services);

    std::atomic<bool> go { false };
    int counts[2] {};
    MemoryBlock bytes[2];
    auto first = [&] (int i)
    {
        // Both threads spin until the flag is set, so their first lookups fall as close together
        // as possible while no index exists yet.
        while (! go.load())
            std::this_thread::yield();

        // Each thread writes only to its own slot, and the slots are read after the joins.
        counts[i] = getResourceItemCount ("Shapes");
        loadResourceData ("Shapes", "Heart", bytes[i]);
    };

    std::thread a (first, 0), b (first, 1);
    go = true;
    a.join();
    b.join();
    EXPECT_EQ (counts[0], 3);
    EXPECT_EQ (counts[1], 3);
    EXPECT_EQ (bytes[0], bytes[1]);
    EXPECT_GT (bytes[0].getSize(), 0u);
}

TEST (ResourcePackTool, PacksFoldersAndManifestsAndListsThem)
{
    const auto folder = tessaly::test::getTemporaryHome().getChildFile ("pack-source");
    folder.getChildFile ("Shapes/Heart.png").create();
    folder.getChildFile ("Shapes/Heart.png").replaceWithText ("heart");
    folder.getChildFile ("Shapes/more/Star.png").create();
    folder.getChildFile ("Shapes/more/Star.png").replaceWithText ("star!");
    folder.getChildFile ("Layer_Presets/One.prel").create();
    folder.getChildFile ("Layer_Presets/One.prel").replaceWithText ("VER2");
    // Lines starting with # and blank lines are skipped. The item name need not match the file:
    // the bytes of Heart.png are stored as "Paper 1.jpg", with the path taken from the manifest's
    // folder.
    folder.getChildFile ("manifest.txt").replaceWithText ("# group|item|file\n\nPapers|Paper 1.jpg|Shapes/Heart.png\n");

    auto run = [] (StringArray arguments, String& output)
    {
        MemoryOutputStream out, errors;
        const auto status = ResourcePackTool::run (arguments, out, errors);
        output = out.toString() + errors.toString();
        return status;
    };

    String output;
    // The packs are written beside the source folder, so they do not become input when the folder
    // is packed again.
    const auto packFile = folder.getSiblingFile ("folder.bin").getFullPathName();
    ASSERT_EQ (run ({ "pack", folder.getFullPathName(), packFile, "--scramble" }, output), 0) << output;
    ASSERT_EQ (run ({ "list", packFile }, output), 0);
    // Items follow the 8-byte header without gaps: 4 bytes at 8, then 5 at 12, then 5 at 17.
    // Subfolders stay part of the item name, the manifest lying in the folder's root is not
    // packed, and version 1 comes from the scramble switch.
    EXPECT_EQ (output, "binaryFileVersion 1 (items scrambled)\n"
                       "binaryFileVersion: 0 items\n"
                       "Layer_Presets: 1 item\n"
                       "    One.prel                     at        8,       4 bytes\n"
                       "Shapes: 2 items\n"
                       "    Heart.png                    at       12,       5 bytes\n"
                       "    more/Star.png                at       17,       5 bytes\n");

    const auto manifestPack = folder.getSiblingFile ("manifest.bin").getFullPathName();
    ASSERT_EQ (
        run ({ "pack", folder.getChildFile ("manifest.txt").getFullPathName(), manifestPack, "--compressed-index" },
             output),
        0)
        << output;
    ASSERT_EQ (run ({ "list", manifestPack }, output), 0);
    EXPECT_TRUE (output.contains ("Papers: 1 item\n    Paper 1.jpg")) << output;

    // Status 1 means the work failed, here for want of a source; status 2 means the command line
    // was wrong, with an unknown switch or command.
    EXPECT_EQ (run ({ "pack", folder.getChildFile ("missing").getFullPathName(), manifestPack }, output), 1);
    EXPECT_EQ (run ({ "pack", folder.getFullPathName(), manifestPack, "--bogus" }, output), 2);
    EXPECT_EQ (run ({ "frobnicate" }, output), 2);
    EXPECT_TRUE (output.startsWith ("usage:"));

    // The listing of the test pack, for a person to read.
    ASSERT_EQ (run ({ "list", TESSALY_TEST_PACK_FILE }, output), 0);
    EXPECT_TRUE (output.contains ("PhotoJoiner_Resources: 3 items")) << output;
    std::cout << output;
    folder.deleteRecursively();
}
