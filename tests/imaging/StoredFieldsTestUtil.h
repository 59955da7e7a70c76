#pragma once

#include "imaging/SxStoredFields.h"

#include <gtest/gtest.h>

// Checks every stored-key table holds to, whatever record it describes. A stored key belongs to the row
// whose key it is, or whose key it extends by a part (".x", ".red").
namespace stored_fields_test
{
template <typename Record>
const SxStoredField<Record>* rowOf (const SxStoredFields<Record>& fields, const juce::String& key)
{
    for (const auto& row : fields)
        if (key == row.key || key.startsWith (juce::String (row.key) + "."))
            return &row;
    return nullptr;
}

inline juce::StringArray keysOf (const SxPropertySet& set)
{
    return const_cast<SxPropertySet&> (set).getAllProperties().getAllKeys();
}

/** Every row's value read from a set where each key holds a whole number of its own (small enough for
    a colour channel) is written back unchanged, a flag as "1"; a row that is not read keeps the
    record's own. */
template <typename Record>
void expectEveryRowRoundTrips (Record& record, const SxStoredFields<Record>& fields)
{
    SxPropertySet fresh;
    writeStoredFields (fresh, record, fields);

    SxPropertySet stored;
    int n = 2;
    for (const auto& key : keysOf (fresh))
        stored.setValue (key, juce::String (n++));

    readStoredFields (stored, record, fields);
    SxPropertySet written;
    writeStoredFields (written, record, fields);

    ASSERT_EQ (keysOf (written), keysOf (fresh));
    for (const auto& key : keysOf (written))
    {
        const auto* row = rowOf (fields, key);
        ASSERT_NE (row, nullptr) << key;
        const auto text = written.getValue (key);
        const bool flag = text == "1" && (fresh.getValue (key) == "0" || fresh.getValue (key) == "1");
        if (row->read == SxStoredRead::notRead)
        {
            EXPECT_EQ (text, fresh.getValue (key)) << key;
        }
        else if (! flag)
        {
            EXPECT_EQ (text, stored.getValue (key)) << key;
        }
    }
}

/** A record read from a set without its keys holds each row's load default. */
template <typename Record>
void expectAbsentKeysLoadTheLoadDefault (Record& record, const SxStoredFields<Record>& fields)
{
    readStoredFields (SxPropertySet(), record, fields);
    SxPropertySet written;
    writeStoredFields (written, record, fields);
    for (const auto& key : keysOf (written))
    {
        const auto* row = rowOf (fields, key);
        ASSERT_NE (row, nullptr) << key;
        if (row->read != SxStoredRead::notRead)
        {
            EXPECT_EQ (written.getFloatValue (key), (float) row->loadDefault) << key;
        }
    }
}

/** A new record holds each number row's new value, or its load default where the table gives none.
    Colours and texts are left out: their rows carry no new value. */
template <typename Record>
void expectNewRecordHoldsTheNewValues (const Record& record, const SxStoredFields<Record>& fields)
{
    SxPropertySet written;
    writeStoredFields (written, record, fields);
    for (const auto& key : keysOf (written))
    {
        const auto* row = rowOf (fields, key);
        ASSERT_NE (row, nullptr) << key;
        const bool colour =
            key.endsWith (".red") || key.endsWith (".green") || key.endsWith (".blue") || key.endsWith (".alpha");
        const auto text = written.getValue (key);
        const bool number = text.isNotEmpty() && text.containsOnly ("0123456789.-e+");
        if (colour || ! number)
            continue;
        EXPECT_EQ (written.getFloatValue (key), (float) row->newValue.value_or (row->loadDefault)) << key;
    }
}

/** The three checks for a table whose record starts out as the given one. */
template <typename Record>
void expectTableHolds (Record& record, const SxStoredFields<Record>& fields)
{
    expectNewRecordHoldsTheNewValues (record, fields);
    expectEveryRowRoundTrips (record, fields);
    expectAbsentKeysLoadTheLoadDefault (record, fields);
}
/** The three checks on a new Record, for a table of Record or of a base it stores through. */
template <typename Record, typename Table = Record>
void expectTableHoldsOnANew (const char* name, const SxStoredFields<Table>& fields)
{
    SCOPED_TRACE (name);
    Record record;
    expectTableHolds<Table> (record, fields);
}
} // namespace stored_fields_test
