#pragma once

#include "app/ColorHistoryCallback.h"
#include "app/SettingsFile.h"

#include <memory>
#include <vector>

class SxPropertySet;

//==============================================================================
/**
    The document's list of recently used colours, a base of the main controller. It lives in its
    own settings file ("Color History.plist" in the settings folder, keys "red<i>", "green<i>",
    "blue<i>", "alpha<i>") and travels in every project ("totalColors" and "ColorRed<i>",
    "ColorGreen<i>", "ColorBlue<i>", "ColorAlpha<i>").

    Each entry is a packed colour: alpha | red << 8 | green << 16 | blue << 24, so its bytes from
    the lowest are alpha, red, green, blue; stored numbers keep only their low 8 bits.
*/
class ColorHistoryAddon
{
public:
    /** Entries read from the settings file, and the count of a project without "totalColors". */
    static constexpr int defaultCapacity = 27;

    /** A project's "totalColors" is capped here before the list grows; below 0 reads as 0. */
    static constexpr int maxProjectColors = 1000;

    ColorHistoryAddon();
    ~ColorHistoryAddon();

    //==============================================================================
    /** Empties the list and reads exactly the capacity's entries from the settings file; a
        missing key reads as 0, so absent entries are transparent black. */
    void loadFromSettings();

    /** Writes every entry's four keys into the settings file and saves it; keys of higher indexes
        from an earlier, longer list stay in the file. */
    void saveToSettings();

    /** Writes "totalColors" and the four keys of every entry. The flag has no effect. */
    void saveToPropertySet (SxPropertySet& set, int flags) const;

    /** Replaces the list by the project's entries (missing keys read as 0), hands a copy to the
        listener when one is set, then saves to the settings file. The flag has no effect. */
    void loadFromPropertySet (const SxPropertySet& set, int flags);

    //==============================================================================
    /** Not owned; none by default. */
    void setColorHistoryListener (ColorHistoryCallback* newListener) { listener = newListener; }

    const std::vector<juce::uint32>& getColorHistory() const { return colours; }

    /** The history's settings file, opened on first use. */
    SettingsFile& getColorHistorySettings();

    /** The packed colour of four stored numbers, each truncated to its low 8 bits. */
    static juce::uint32 composeColor (int alpha, int red, int green, int blue) noexcept;

private:
    int capacity = defaultCapacity;
    juce::String name { "Color History" };
    ColorHistoryCallback* listener = nullptr;
    std::vector<juce::uint32> colours;
    std::unique_ptr<SettingsFile> settings;

    JUCE_DECLARE_NON_COPYABLE (ColorHistoryAddon)
};
