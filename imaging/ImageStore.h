#pragma once

#include <juce_graphics/juce_graphics.h>

struct sqlite3;

//==============================================================================
/**
    The image store: a SQLite database in the product data folder with one table per image group,
    rows (key TEXT PRIMARY KEY, value BLOB) holding image files XORed with imageStoreScrambleKey.

    The program as configured never opens one (the image lists always pass an empty database name).
    No call reports errors: a database that cannot be opened, a missing table or key, or a failed
    statement give an empty list, an empty block or a null image. Table names are quoted as SQL
    identifiers and keys are bound, so neither can change what a statement does.
*/

/** Every value byte is XORed with this. It only keeps the images from being read at a glance. */
constexpr juce::uint8 imageStoreScrambleKey = 0x5c;

/** The database file in the product data folder; a non-existent file for names that are empty or
    hold "/" or "..". */
juce::File imageStoreGetPath (const juce::String& databaseName);

/** Creates the table unless it exists; the result is ignored. */
void imageStoreCreateTable (sqlite3* database, const juce::String& table);

/** Every key of the table, in the database's order; the table is created when missing. */
juce::StringArray imageStoreListKeys (const juce::String& table, const juce::String& databaseName);

/** The listing's row callback: appends the first column as text (empty when missing) to the
    StringArray behind list, and returns 0 to go on, or 1 when the list cannot grow. */
int imageStoreCollectKey (void* list, int columnCount, char** values, char** columnNames);

/** Fills the block with the unscrambled value of the key, or leaves it empty (a zero-byte value
    counts as none). */
void imageStoreFetch (juce::MemoryBlock& value, const juce::String& key, const juce::String& table,
                      const juce::String& databaseName);

/** The value decoded through the image-format registry; a null image when there is none. */
juce::Image imageStoreLoadImage (const juce::String& key, const juce::String& table, const juce::String& databaseName);
