/*
 * Holds a list of packed colours in memory and moves it between two stores, a settings file and a
 * project's property set. Saving takes a colour apart with the small helpers below, and loading
 * puts it together with composeColor, so a change of byte order has to be made in both. Loading a
 * project does more than loading the settings file: it also tells the listener and then writes the
 * project's colours over the settings entries with the same indexes.
 */
#include "app/ColorHistoryAddon.h"

#include "imaging/SxPropertySet.h"
#include "imaging/SxSettingsKeys.h"

#include <algorithm>

namespace
{
// A project's keys: the count, then per entry i a component name followed by i.
const char* const totalColorsKey = "totalColors";

struct ProjectColorKeys
{
    const char* red;
    const char* green;
    const char* blue;
    const char* alpha;
};

constexpr ProjectColorKeys projectKeys { "ColorRed", "ColorGreen", "ColorBlue", "ColorAlpha" };

juce::String indexed (const char* prefix, int index) { return juce::String (prefix) + juce::String (index); }

// These four undo composeColor and must mirror its shifts: 0x302010ff splits into alpha 255, red
// 16, green 32 and blue 48.
int alphaOf (juce::uint32 colour) { return (int) (colour & 0xff); }
int redOf (juce::uint32 colour) { return (int) ((colour >> 8) & 0xff); }
int greenOf (juce::uint32 colour) { return (int) ((colour >> 16) & 0xff); }
int blueOf (juce::uint32 colour) { return (int) ((colour >> 24) & 0xff); }
} // namespace

ColorHistoryAddon::ColorHistoryAddon() = default;

ColorHistoryAddon::~ColorHistoryAddon() = default;

juce::uint32 ColorHistoryAddon::composeColor (int alpha, int red, int green, int blue) noexcept
{
    // The mask comes before the shift, so an oversized or negative number cannot spill into the
    // next byte: 256 becomes 0 and -1 becomes 255.
    const auto low = [] (int value) { return (juce::uint32) value & 0xffu; };
    return low (alpha) | low (red) << 8 | low (green) << 16 | low (blue) << 24;
}

SettingsFile& ColorHistoryAddon::getColorHistorySettings()
{
    // The file object is made once and kept, so the returned reference stays valid as long as this
    // object lives.
    if (settings == nullptr)
        settings = std::make_unique<SettingsFile> (name);

    return *settings;
}

void ColorHistoryAddon::loadFromSettings()
{
    namespace keys = SxSettingsKeys;
    auto& file = getColorHistorySettings();

    colours.clear();

    // The settings file stores no count, so a fixed number of entries is read whatever length was
    // saved last.
    for (int i = 0; i < capacity; ++i)
        colours.push_back (composeColor (keys::colorHistoryAlpha.read (file, i), keys::colorHistoryRed.read (file, i),
                                         keys::colorHistoryGreen.read (file, i),
                                         keys::colorHistoryBlue.read (file, i)));
}

void ColorHistoryAddon::saveToSettings()
{
    namespace keys = SxSettingsKeys;
    auto& file = getColorHistorySettings();

    for (int i = 0; i < (int) colours.size(); ++i)
    {
        const auto colour = colours[(size_t) i];
        keys::colorHistoryRed.write (file, i, redOf (colour));
        keys::colorHistoryGreen.write (file, i, greenOf (colour));
        keys::colorHistoryBlue.write (file, i, blueOf (colour));
        keys::colorHistoryAlpha.write (file, i, alphaOf (colour));
    }

    file.saveIfNeeded();
}

void ColorHistoryAddon::saveToPropertySet (SxPropertySet& set, int) const
{
    set.setIntValue (totalColorsKey, (int) colours.size());

    for (int i = 0; i < (int) colours.size(); ++i)
    {
        const auto colour = colours[(size_t) i];
        set.setIntValue (indexed (projectKeys.red, i), redOf (colour));
        set.setIntValue (indexed (projectKeys.green, i), greenOf (colour));
        set.setIntValue (indexed (projectKeys.blue, i), blueOf (colour));
        set.setIntValue (indexed (projectKeys.alpha, i), alphaOf (colour));
    }
}

void ColorHistoryAddon::loadFromPropertySet (const SxPropertySet& set, int)
{
    // The count comes from the project, so it is bounded before it drives the loop: 5000 reads as
    // 1000 and -3 as 0.
    const auto count = std::clamp (set.getIntValue (totalColorsKey, capacity), 0, maxProjectColors);

    colours.clear();

    for (int i = 0; i < count; ++i)
        colours.push_back (composeColor (
            set.getIntValue (indexed (projectKeys.alpha, i), 0), set.getIntValue (indexed (projectKeys.red, i), 0),
            set.getIntValue (indexed (projectKeys.green, i), 0), set.getIntValue (indexed (projectKeys.blue, i), 0)));

    // The listener is told even when the project holds no colours; it then gets an empty list.
    if (listener != nullptr)
        listener->colorHistoryChanged (colours, 0);

    saveToSettings();
}
