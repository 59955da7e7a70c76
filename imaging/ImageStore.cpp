/*
 * Reads keys and images out of a SQLite file, opening a connection for each listing or fetch and
 * closing it when that call returns. Both first try to create the table, so a missing one simply
 * reads as empty. Loading an image runs the fetch, which undoes the byte scrambling, and passes
 * the plain bytes to the format registry. Failures come back as empty results.
 */
#include "imaging/ImageStore.h"

#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxPaths.h"

#include <sqlite3.h>

using namespace juce;

namespace
{
/** Tries of the fetch when the schema changes under it. */
constexpr int maxSchemaRetries = 5;

/** An open database handle, closed on every path. */
struct Database
{
    explicit Database (const String& databaseName)
    {
        const auto path = imageStoreGetPath (databaseName);

        // The folder is not created here: without it there is nothing to read.
        if (path == File() || ! path.getParentDirectory().isDirectory())
            return;

        // SQLite normally sets the handle even when opening fails, so it must be closed then too;
        // that also leaves the null which callers test for.
        if (sqlite3_open_v2 (path.getFullPathName().toRawUTF8(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr) != SQLITE_OK)
            close();
    }

    ~Database() { close(); }

    void close()
    {
        // A null handle is a no-op here, so the destructor may run after a failed open has already
        // closed.
        sqlite3_close_v2 (handle);
        handle = nullptr;
    }

    sqlite3* handle = nullptr;
};

// Inner quotes are doubled: a"b becomes "a""b".
String quotedIdentifier (const String& name) { return "\"" + name.replace ("\"", "\"\"") + "\""; }
} // namespace

File imageStoreGetPath (const String& databaseName)
{
    if (databaseName.isEmpty() || databaseName.containsChar ('/') || databaseName.contains (".."))
        return {};

    return SxPaths::getProductDataFolder().getChildFile (databaseName);
}

void imageStoreCreateTable (sqlite3* database, const String& table)
{
    // On an existing table this statement fails and changes nothing.
    const auto sql = "CREATE TABLE " + quotedIdentifier (table) + "(key TEXT PRIMARY KEY, value BLOB)";
    sqlite3_exec (database, sql.toRawUTF8(), nullptr, nullptr, nullptr);
}

int imageStoreCollectKey (void* list, int columnCount, char** values, char**)
{
    // SQLite calls this from C code, which no exception may cross. Returning 1 aborts
    // sqlite3_exec, and the listing then drops its partial result.
    try
    {
        const char* first = (columnCount > 0 && values[0] != nullptr) ? values[0] : "";
        static_cast<StringArray*> (list)->add (String::fromUTF8 (first));
        return 0;
    }
    catch (const std::bad_alloc&)
    {
        return 1;
    }
}

StringArray imageStoreListKeys (const String& table, const String& databaseName)
{
    Database database (databaseName);
    StringArray keys;

    if (database.handle == nullptr)
        return keys;

    imageStoreCreateTable (database.handle, table);
    const auto sql = "select * from " + quotedIdentifier (table);

    if (sqlite3_exec (database.handle, sql.toRawUTF8(), imageStoreCollectKey, &keys, nullptr) != SQLITE_OK)
        keys.clear();

    return keys;
}

void imageStoreFetch (MemoryBlock& value, const String& key, const String& table, const String& databaseName)
{
    value.reset();
    Database database (databaseName);

    if (database.handle == nullptr)
        return;

    imageStoreCreateTable (database.handle, table);
    const auto sql = "SELECT value FROM " + quotedIdentifier (table) + " WHERE key = ?";
    MemoryBlock read;

    for (int attempt = 0; attempt < maxSchemaRetries; ++attempt)
    {
        sqlite3_stmt* statement = nullptr;

        if (sqlite3_prepare_v2 (database.handle, sql.toRawUTF8(), -1, &statement, nullptr) != SQLITE_OK)
        {
            sqlite3_finalize (statement);
            return;
        }

        read.reset();
        const auto keyText = key.toStdString();

        if (sqlite3_bind_text (statement, 1, keyText.c_str(), (int) keyText.size(), SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step (statement) == SQLITE_ROW)
        {
            // The blob belongs to the statement, so it is copied before finalizing.
            const auto* blob = sqlite3_column_blob (statement, 0);
            const auto size = sqlite3_column_bytes (statement, 0);

            if (blob != nullptr && size > 0)
                read.replaceAll (blob, (size_t) size);
        }

        // Finalizing reports the error of the last step. Only a schema change is worth preparing
        // again; success, no row and other errors end the loop.
        if (sqlite3_finalize (statement) != SQLITE_SCHEMA)
            break;

        read.reset();
    }

    // XOR is its own inverse: a stored 0xa3 becomes 0xff.
    for (auto& b : read)
        b = (char) ((uint8) b ^ imageStoreScrambleKey);

    value = std::move (read);
}

Image imageStoreLoadImage (const String& key, const String& table, const String& databaseName)
{
    MemoryBlock value;
    imageStoreFetch (value, key, table, databaseName);
    return value.isEmpty() ? Image() : SxImageFormatRegistry::loadFrom (value.getData(), value.getSize());
}
