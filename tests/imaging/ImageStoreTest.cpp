// The image store: a SQLite database of scrambled image files, one table per group.

#include "imaging/ImageStore.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxPaths.h"

#include "harness/TestHarness.h"

#include <sqlite3.h>

using namespace juce;

namespace
{
// XOR with one key undoes itself, so the bytes made here turn back into the originals when the
// store applies the same key. An empty block stays empty.
MemoryBlock scrambled (const MemoryBlock& bytes)
{
    MemoryBlock out (bytes);

    for (auto& b : out)
        b = (char) ((uint8) b ^ imageStoreScrambleKey);

    return out;
}

/** A store the test fills with SQLite itself, in a fresh product data folder. */
struct StoreFixture
{
    // Leaves a closed database with one table, Shapes, and four rows in the order the key listing
    // expects.
    StoreFixture()
    {
        // Clears whatever an earlier run left behind; the folder must then exist before SQLite can
        // create the file in it.
        SxPaths::getProductDataFolder().deleteRecursively();
        EXPECT_TRUE (SxPaths::createProductDataFolder());

        Image image (Image::ARGB, 5, 3, true, SoftwareImageType());
        image.setPixelAt (1, 2, Colour (0xff336699));
        image.setPixelAt (4, 0, Colour (0xffff0000));
        picture = image;
        MemoryOutputStream png;
        EXPECT_TRUE (SxImageFormatRegistry::writeImage (image, png, "PNG"));

        sqlite3* db = nullptr;
        EXPECT_EQ (sqlite3_open (imageStoreGetPath ("store.db").getFullPathName().toRawUTF8(), &db), SQLITE_OK);
        EXPECT_EQ (
            sqlite3_exec (db, "CREATE TABLE Shapes(key TEXT PRIMARY KEY, value BLOB)", nullptr, nullptr, nullptr),
            SQLITE_OK);

        // One readable picture, one value without bytes, one that unscrambles but is no image, and
        // one key with a quote in it.
        for (auto& [key, value] : std::vector<std::pair<const char*, MemoryBlock>> {
                 { "Heart", scrambled (png.getMemoryBlock()) },
                 { "Empty", MemoryBlock() },
                 { "Garbage", scrambled (MemoryBlock ("not an image", 12)) },
                 { "It's", scrambled (png.getMemoryBlock()) } })
        {
            sqlite3_stmt* insert = nullptr;
            EXPECT_EQ (sqlite3_prepare_v2 (db, "INSERT INTO Shapes VALUES (?, ?)", -1, &insert, nullptr), SQLITE_OK);
            sqlite3_bind_text (insert, 1, key, -1, SQLITE_STATIC);
            // The keys are literals that outlive the statement, so SQLite may refer to them in
            // place; SQLITE_TRANSIENT makes it copy the value's bytes instead.
            sqlite3_bind_blob (insert, 2, value.getData(), (int) value.getSize(), SQLITE_TRANSIENT);
            EXPECT_EQ (sqlite3_step (insert), SQLITE_DONE);
            // Each statement is finalized before the close below, since sqlite3_close refuses
            // while one is still open.
            sqlite3_finalize (insert);
        }

        sqlite3_close (db);
    }

    ~StoreFixture() { SxPaths::getProductDataFolder().deleteRecursively(); }

    Image picture;
};

// Reads the table names over its own connection, apart from the store's. The callback gets the
// address of the list as its user data and adds one name per row.
StringArray tablesIn (const File& database)
{
    sqlite3* db = nullptr;
    sqlite3_open (database.getFullPathName().toRawUTF8(), &db);
    StringArray tables;
    sqlite3_exec (db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", imageStoreCollectKey,
                  &tables, nullptr);
    sqlite3_close (db);
    return tables;
}
} // namespace

TEST (ImageStore, ListsKeysAndCreatesMissingTables)
{
    StoreFixture store;
    EXPECT_EQ (imageStoreListKeys ("Shapes", "store.db"), StringArray ({ "Heart", "Empty", "Garbage", "It's" }));
    // Listing a table that does not exist gives no keys but creates the table, as the names read
    // back below show.
    EXPECT_TRUE (imageStoreListKeys ("Papers", "store.db").isEmpty());

    // Table names are identifiers, never SQL.
    EXPECT_TRUE (imageStoreListKeys ("x\"; DROP TABLE Shapes; --", "store.db").isEmpty());
    EXPECT_EQ (tablesIn (imageStoreGetPath ("store.db")),
               StringArray ({ "Papers", "Shapes", "x\"; DROP TABLE Shapes; --" }));
    // The four rows are still there after the name containing DROP TABLE was used.
    EXPECT_EQ (imageStoreListKeys ("Shapes", "store.db").size(), 4);
}

TEST (ImageStore, LoadsScrambledImagesByKey)
{
    StoreFixture store;
    const auto image = imageStoreLoadImage ("Heart", "Shapes", "store.db");
    ASSERT_TRUE (image.isValid());
    // PNG is lossless, so size and pixels must come back exactly.
    EXPECT_EQ (image.getBounds(), store.picture.getBounds());
    EXPECT_EQ (image.getPixelAt (1, 2), store.picture.getPixelAt (1, 2));
    EXPECT_EQ (image.getPixelAt (4, 0), store.picture.getPixelAt (4, 0));
    EXPECT_TRUE (imageStoreLoadImage ("It's", "Shapes", "store.db").isValid()) << "keys are bound, quotes and all";

    struct Missing
    {
        const char *key, *table, *database;
    };

    // Covers an absent key, a value without bytes, a table and a database not yet there, names
    // that are empty or hold a path, and a key that would match every row if it were pasted into
    // the SQL.
    const Missing cases[] = {
        { "Absent", "Shapes", "store.db" },
        { "Empty", "Shapes", "store.db" },
        { "Heart", "Papers", "store.db" },
        { "Heart", "Shapes", "other.db" },
        { "Heart", "Shapes", "" },
        { "Heart", "Shapes", "../store.db" },
        { "Heart", "Shapes", "sub/store.db" },
        { "Heart' OR '1'='1", "Shapes", "store.db" },
    };

    for (auto& c : cases)
    {
        // The block starts with old content, so a fetch that finds nothing must empty it rather
        // than leave it alone.
        MemoryBlock value ("stale", 5);
        imageStoreFetch (value, c.key, c.table, c.database);
        EXPECT_TRUE (value.isEmpty()) << c.key << " / " << c.table << " / " << c.database;
        EXPECT_FALSE (imageStoreLoadImage (c.key, c.table, c.database).isValid()) << c.key << " / " << c.database;
    }

    MemoryBlock garbage;
    imageStoreFetch (garbage, "Garbage", "Shapes", "store.db");
    // Fetching succeeds and returns the 12 plain bytes, already unscrambled; only decoding them as
    // an image fails.
    EXPECT_EQ (garbage, MemoryBlock ("not an image", 12));
    EXPECT_FALSE (imageStoreLoadImage ("Garbage", "Shapes", "store.db").isValid());
}

TEST (ImageStore, UnreadableDatabasesGiveEmptyResults)
{
    StoreFixture store;

    EXPECT_EQ (imageStoreGetPath ("store.db"), SxPaths::getProductDataFolder().getChildFile ("store.db"));
    // Only a plain file name is accepted. Even "x..db", which has no separator, is refused for its
    // two dots, and a refused name gives an empty File.
    for (auto* name : { "", "a/b.db", "..", "../x.db", "x..db" })
        EXPECT_EQ (imageStoreGetPath (name), File()) << name;

    // Random bytes in place of a database: nothing read, nothing changed.
    const auto noise = SxPaths::getProductDataFolder().getChildFile ("noise.db");
    MemoryBlock bytes (4096);
    // A fixed seed gives the same 4096 bytes on each run.
    Random random (3);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (noise.replaceWithData (bytes.getData(), bytes.getSize()));

    EXPECT_TRUE (imageStoreListKeys ("Shapes", "noise.db").isEmpty());
    EXPECT_FALSE (imageStoreLoadImage ("Heart", "Shapes", "noise.db").isValid());
    MemoryBlock after;
    ASSERT_TRUE (noise.loadFileAsData (after));
    EXPECT_EQ (after, bytes);

    // Without the product data folder nothing is read and nothing is created.
    SxPaths::getProductDataFolder().deleteRecursively();
    EXPECT_TRUE (imageStoreListKeys ("Shapes", "store.db").isEmpty());
    EXPECT_FALSE (SxPaths::getProductDataFolder().exists());
}
