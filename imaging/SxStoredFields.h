#pragma once

#include "imaging/QuadPoint.h"
#include "imaging/SxLight.h"
#include "imaging/SxPropertySet.h"

#include <optional>
#include <variant>
#include <vector>

//==============================================================================
/** How a stored value turns back into a field when a record is read. */
enum class SxStoredRead
{
    /** A number that is not a finite float (a hand-edited record) reads as the load default; a colour
        channel keeps the low byte of its truncated number. */
    finite,
    /** The number as it reads, not finite included; a colour channel is truncated and held to 0..255. */
    asStored,
    /** Colour channels only: the low byte of the whole number at the start of the text. */
    wholeNumberLowByte,
    /** Written but never read back: the field keeps what it holds. */
    notRead
};

/** One stored value of a record: its key, the field it lives in, and the value a load gives it when
    the key is absent.

    The field is a member pointer, or for a field of a member (a light's direction, a tile's picture
    placement) a function that returns it. Floats and doubles are stored as floats, int32 as whole
    numbers, bools as "1"/"0", strings as they are (absent reads as empty). A colour (SxColourBytes, or a
    packed juce::uint32 pixel in SxColourBytes::fromPixel order) is stored as key + ".red", ".green",
    ".blue", ".alpha" and a QuadPoint as key + ".x", ".y"; loadDefault is then each part's default.

    newValue is the value a new record starts with, given where it differs from loadDefault (numbers
    only), so that a table tells both apart. */
template <typename Record>
struct SxStoredField
{
    using Field =
        std::variant<float Record::*, double Record::*, juce::int32 Record::*, bool Record::*, juce::String Record::*,
                     SxColourBytes Record::*, juce::uint32 Record::*, QuadPoint Record::*, float& (*) (Record&),
                     double& (*) (Record&), QuadPoint& (*) (Record&)>;

    const char* key;
    Field field;
    double loadDefault = 0.0;
    SxStoredRead read = SxStoredRead::finite;
    std::optional<double> newValue {};
};

/** A record's stored values in the order they are written. */
template <typename Record>
using SxStoredFields = std::vector<SxStoredField<Record>>;

//==============================================================================
namespace SxStoredValues
{
/** A stored number as a float under the read rule (loadDefault when absent). */
float readFloat (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read);

/** A stored number as a double under the read rule; finite means finite as a float. */
double readDouble (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read);

void writeColour (SxPropertySet& set, const juce::String& key, SxColourBytes colour);
SxColourBytes readColour (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read);

void writePoint (SxPropertySet& set, const juce::String& key, QuadPoint point);
void readPoint (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read,
                QuadPoint& point);
} // namespace SxStoredValues

//==============================================================================
/** Stores a nested record under the key: attached as a child set (in memory and copies only), else as
    the text of its PropertyPlistXml. */
void storeNestedRecord (SxPropertySet& parent, const juce::String& key, const SxPropertySet& record,
                        bool attach = false);

/** The nested record under the key as storeNestedRecord left it. Attached, an absent record is empty;
    as text, an absent record or one that is not XML gives none. */
std::optional<SxPropertySet> fetchNestedRecord (const SxPropertySet& parent, const juce::String& key,
                                                bool attached = false);

//==============================================================================
/** Writes every field of the table, in its order, under prefix + key. */
template <typename Record>
void writeStoredFields (SxPropertySet& set, const Record& record, const SxStoredFields<Record>& fields,
                        const juce::String& prefix = {})
{
    using namespace SxStoredValues;
    // Accessors hand out a field for either direction; writing only reads through them.
    auto& source = const_cast<Record&> (record);
    for (const auto& row : fields)
    {
        const juce::String key = prefix + row.key;
        std::visit (
            [&] (auto field)
            {
                using F = decltype (field);
                if constexpr (std::is_member_object_pointer_v<F>)
                {
                    const auto& value = source.*field;
                    using T = std::decay_t<decltype (value)>;
                    if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
                        set.setFloatValue (key, (float) value);
                    else if constexpr (std::is_same_v<T, juce::int32>)
                        set.setIntValue (key, value);
                    else if constexpr (std::is_same_v<T, bool>)
                        set.setBoolValue (key, value);
                    else if constexpr (std::is_same_v<T, juce::String>)
                        set.setStringValue (key, value);
                    else if constexpr (std::is_same_v<T, SxColourBytes>)
                        writeColour (set, key, value);
                    else if constexpr (std::is_same_v<T, juce::uint32>)
                        writeColour (set, key, SxColourBytes::fromPixel (value));
                    else
                        writePoint (set, key, value);
                }
                else
                {
                    const auto& value = field (source);
                    using T = std::decay_t<decltype (value)>;
                    if constexpr (std::is_same_v<T, QuadPoint>)
                        writePoint (set, key, value);
                    else
                        set.setFloatValue (key, (float) value);
                }
            },
            row.field);
    }
}

/** Reads every field of the table from prefix + key under its row's rule. */
template <typename Record>
void readStoredFields (const SxPropertySet& set, Record& record, const SxStoredFields<Record>& fields,
                       const juce::String& prefix = {})
{
    using namespace SxStoredValues;
    for (const auto& row : fields)
    {
        if (row.read == SxStoredRead::notRead)
            continue;
        const juce::String key = prefix + row.key;
        std::visit (
            [&] (auto field)
            {
                using F = decltype (field);
                auto& value = [&]() -> auto&
                {
                    if constexpr (std::is_member_object_pointer_v<F>)
                        return record.*field;
                    else
                        return field (record);
                }
                ();
                using T = std::decay_t<decltype (value)>;
                if constexpr (std::is_same_v<T, float>)
                    value = readFloat (set, key, row.loadDefault, row.read);
                else if constexpr (std::is_same_v<T, double>)
                    value = readDouble (set, key, row.loadDefault, row.read);
                else if constexpr (std::is_same_v<T, juce::int32>)
                    value = set.getIntValue (key, (int) row.loadDefault);
                else if constexpr (std::is_same_v<T, bool>)
                    value = set.getBoolValue (key, row.loadDefault != 0.0);
                else if constexpr (std::is_same_v<T, juce::String>)
                    value = set.getValue (key, {});
                else if constexpr (std::is_same_v<T, SxColourBytes>)
                    value = readColour (set, key, row.loadDefault, row.read);
                else if constexpr (std::is_same_v<T, juce::uint32>)
                    value = readColour (set, key, row.loadDefault, row.read).toPixel();
                else
                    readPoint (set, key, row.loadDefault, row.read, value);
            },
            row.field);
    }
}
