/*
 * Turns colours, points and single numbers into entries of a property set and back, for the
 * table-driven templates that write and read whole records. readFloat and the finite colour
 * channels go through readDouble, which applies the finite rule, and compound values are spread
 * over suffixed keys that writer and reader build alike. The last two functions nest one set in
 * another; storing and fetching must use the same form, attached or text, because each is looked
 * up in its own way.
 */
#include "imaging/SxStoredFields.h"

#include "imaging/SxPixelMath.h"

#include <cmath>

namespace SxStoredValues
{
namespace
{
    /** Every stored number was written as a float: one that is not a finite float is not ours. */
    bool isFiniteFloat (double v) { return std::isfinite ((float) v); }

    const char* const channelSuffixes[] = { ".red", ".green", ".blue", ".alpha" };

    juce::uint8 readChannel (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read)
    {
        switch (read)
        {
            case SxStoredRead::wholeNumberLowByte:
                // Higher bits are dropped, not clamped: a stored 300 gives 44 and -1 gives 255.
                return (juce::uint8) (set.getIntValue (key, (int) loadDefault) & 0xff);
            case SxStoredRead::asStored:
                return storedComponentToByte (set.getFloatValue (key, (float) loadDefault));
            case SxStoredRead::finite:
            case SxStoredRead::notRead:
            default:
                return truncToLowByte (readDouble (set, key, loadDefault, SxStoredRead::finite));
        }
    }
} // namespace

double readDouble (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read)
{
    const double v = set.getDoubleValue (key, loadDefault);
    // The test is on the float value, so a finite double too large for a float, such as 1e300,
    // gives loadDefault as well.
    return read == SxStoredRead::finite && ! isFiniteFloat (v) ? loadDefault : v;
}

float readFloat (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read)
{
    return (float) readDouble (set, key, loadDefault, read);
}

void writeColour (SxPropertySet& set, const juce::String& key, SxColourBytes colour)
{
    const juce::uint8 channels[] = { colour.red, colour.green, colour.blue, colour.alpha };
    // i pairs each suffix with its channel, so the order here and in readColour must follow
    // channelSuffixes.
    for (int i = 0; i < 4; ++i)
        set.setIntValue (key + channelSuffixes[i], channels[i]);
}

SxColourBytes readColour (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read)
{
    SxColourBytes colour;
    juce::uint8* channels[] = { &colour.red, &colour.green, &colour.blue, &colour.alpha };
    for (int i = 0; i < 4; ++i)
        *channels[i] = readChannel (set, key + channelSuffixes[i], loadDefault, read);
    return colour;
}

void writePoint (SxPropertySet& set, const juce::String& key, QuadPoint point)
{
    set.setFloatValue (key + ".x", point.x);
    set.setFloatValue (key + ".y", point.y);
}

void readPoint (const SxPropertySet& set, const juce::String& key, double loadDefault, SxStoredRead read,
                QuadPoint& point)
{
    point.x = readFloat (set, key + ".x", loadDefault, read);
    point.y = readFloat (set, key + ".y", loadDefault, read);
}
} // namespace SxStoredValues

void storeNestedRecord (SxPropertySet& parent, const juce::String& key, const SxPropertySet& record, bool attach)
{
    if (attach)
    {
        parent.addChildSet (record, key);
        return;
    }
    // The record becomes text here, so later changes to it do not reach the parent.
    const auto xml = record.createPlistXml();
    parent.setValue (key, xml.get());
}

std::optional<SxPropertySet> fetchNestedRecord (const SxPropertySet& parent, const juce::String& key, bool attached)
{
    if (attached)
        return parent.getChildSet (key);
    const auto xml = parent.getXmlValue (key);
    if (xml == nullptr)
        return std::nullopt;
    SxPropertySet record;
    record.restoreFromPlistXml (*xml);
    return record;
}
