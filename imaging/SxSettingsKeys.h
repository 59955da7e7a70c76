#pragma once

#include "imaging/SxPlistReader.h"

#include <juce_core/juce_core.h>

//==============================================================================
/*
    Every key of the settings files, declared once with its type and the value a read gives when
    the key is absent, so the toolkit, canvas, panels, presets, online content and the application
    read and write the same names. The files themselves are the framework's properties files
    (app/SettingsFile); every operation here works on any juce::PropertySet.

    Values are text: booleans "1" or "0", numbers in decimal, XML values as an element.
*/

/** A boolean key; text that is not a number reads as false, like the framework reads it. */
struct SxBoolSettingsKey
{
    const char* name;
    bool defaultValue;

    bool read (const juce::PropertySet& settings) const { return settings.getBoolValue (name, defaultValue); }
    void write (juce::PropertySet& settings, bool value) const { settings.setValue (name, value); }
    void remove (juce::PropertySet& settings) const { settings.removeValue (name); }
};

/** An integer key; an empty or non-numeric text reads as 0, like the framework reads it. */
struct SxIntSettingsKey
{
    const char* name;
    int defaultValue;

    int read (const juce::PropertySet& settings) const { return settings.getIntValue (name, defaultValue); }
    void write (juce::PropertySet& settings, int value) const { settings.setValue (name, value); }
    void remove (juce::PropertySet& settings) const { settings.removeValue (name); }
};

/** A floating-point key. */
struct SxDoubleSettingsKey
{
    const char* name;
    double defaultValue;

    double read (const juce::PropertySet& settings) const { return settings.getDoubleValue (name, defaultValue); }
    void write (juce::PropertySet& settings, double value) const { settings.setValue (name, value); }
    void remove (juce::PropertySet& settings) const { settings.removeValue (name); }
};

/** A text key. */
struct SxTextSettingsKey
{
    const char* name;
    const char* defaultValue;

    juce::String read (const juce::PropertySet& settings) const
    {
        return settings.getValue (name, juce::String::fromUTF8 (defaultValue));
    }
    void write (juce::PropertySet& settings, const juce::String& value) const { settings.setValue (name, value); }
    void remove (juce::PropertySet& settings) const { settings.removeValue (name); }
};

/** A key holding an XML element (stored as a child element of its VALUE). Reads go through our own
    reader, which refuses a DOCTYPE or entity declaration; absent or unreadable text gives none. */
struct SxXmlSettingsKey
{
    const char* name;

    std::unique_ptr<juce::XmlElement> read (const juce::PropertySet& settings) const
    {
        return SxPlistReader::parse (settings.getValue (name));
    }
    void write (juce::PropertySet& settings, const juce::XmlElement& value) const { settings.setValue (name, &value); }
    void remove (juce::PropertySet& settings) const { settings.removeValue (name); }
};

/** A family of boolean keys: a fixed prefix followed by a name. */
struct SxPrefixedBoolSettingsKey
{
    const char* prefix;
    bool defaultValue;

    juce::String nameFor (const juce::String& suffix) const { return juce::String (prefix) + suffix; }
    bool read (const juce::PropertySet& settings, const juce::String& suffix) const
    {
        return settings.getBoolValue (nameFor (suffix), defaultValue);
    }
    void write (juce::PropertySet& settings, const juce::String& suffix, bool value) const
    {
        settings.setValue (nameFor (suffix), value);
    }
};

/** A family of integer keys: a fixed prefix followed by a decimal index from 0. */
struct SxIndexedIntSettingsKey
{
    const char* prefix;
    int defaultValue;

    juce::String nameFor (int index) const { return juce::String (prefix) + juce::String (index); }
    int read (const juce::PropertySet& settings, int index) const
    {
        return settings.getIntValue (nameFor (index), defaultValue);
    }
    void write (juce::PropertySet& settings, int index, int value) const { settings.setValue (nameFor (index), value); }
};

//==============================================================================
namespace SxSettingsKeys
{
//==============================================================================
// AppSettingsFile: the application shell, the controller and the widget toolkit.

/** The main window's position, size and full-screen state. */
inline constexpr SxTextSettingsKey windowSavedState { "windowSavedState", "" };
/** Whether the window was in full-screen mode at the last quit; nothing reads it. */
inline constexpr SxBoolSettingsKey windowSavedStateFullScreen { "windowSavedStateFullScreen", false };
/** The version number the controller's version hooks compare; initialise writes 65566. */
inline constexpr SxIntSettingsKey lastVersionNumber { "lastVersionNumber", 0 };
/** Photo output: save beside the original photo. */
inline constexpr SxBoolSettingsKey useImageLocation { "useImageLocation", true };
/** False once the document has unsaved edits; opening a project asks to save then. */
inline constexpr SxBoolSettingsKey freshProject { "freshProject", true };
/** Undo snapshots since the photo was opened; an empty value reads as 0. */
inline constexpr SxIntSettingsKey freshProjectUndoCount { "freshProjectUndoCount", 0 };
inline constexpr SxTextSettingsKey imagePath { "ImagePath", "" };
inline constexpr SxTextSettingsKey needsToLoadImagePath { "NeedsToLoadImagePath", "" };
/** The save panels' starting folder. */
inline constexpr SxTextSettingsKey lastDirectoryForSave { "LastDirectoryForSave", "" };
/** Read only: 6 or more triggers the promotion check. */
inline constexpr SxIntSettingsKey currentSaveCountV2 { "currentSaveCount_v2", 0 };
inline constexpr SxBoolSettingsKey manualRedraw { "manualRedraw", false };
inline constexpr SxBoolSettingsKey showToolTips { "showToolTips", true };
/** Whether the effect panel is shown; nothing reads it. */
inline constexpr SxBoolSettingsKey effectControlComponentOpened { "effectControlComponentOpened", false };
/** Splitter positions; negative values are proportions of the window. */
inline constexpr SxDoubleSettingsKey layerSplitterBarSize { "layerSplitterBarSize", -0.25 };
inline constexpr SxDoubleSettingsKey controlSplitterBarSize { "controlSplitterBarSize", -0.75 };
/** The canvas background colour, components 0-255. */
inline constexpr SxIntSettingsKey backgroundColorRed { "backgroundColor.red", 255 };
inline constexpr SxIntSettingsKey backgroundColorGreen { "backgroundColor.green", 255 };
inline constexpr SxIntSettingsKey backgroundColorBlue { "backgroundColor.blue", 255 };
inline constexpr SxIntSettingsKey backgroundColorAlpha { "backgroundColor.alpha", 0 };
/** Written only from a preferences checkbox of that name, which is never built. */
inline constexpr SxBoolSettingsKey useDirectXCheckbox { "useDirectXCheckbox", false };

//==============================================================================
// AppSettingsFile: keys the other subsystems keep in the same file.

/** Presets: the style category last selected (written, never read). */
inline constexpr SxIntSettingsKey lastCategory { "LastCategory", 0 };
/** Presets, groups variant: the last preset folder and category. */
inline constexpr SxTextSettingsKey lastPresetFolder { "LastPresetFolder", "" };
inline constexpr SxIntSettingsKey lastPresetCategory { "LastPresetCategory", 0 };
/** Presets: every favourite base name followed by ";". */
inline constexpr SxTextSettingsKey presetFavString { "presetFavString", "" };
/** Presets: whether the preset bar is open (written, never read). */
inline constexpr SxBoolSettingsKey presetManagerOpened { "PresetManagerOpened", false };
/** Effect panels: whether the image list closes after a choice. */
inline constexpr SxBoolSettingsKey shouldCloseImageList { "shouldCloseImageList", true };
/** Online content: whether the information wizard of that name opens, by wizard name. */
inline constexpr SxPrefixedBoolSettingsKey infoWizardShouldOpen { "SxInfoWizardControllerShouldOpen_", true };
inline constexpr SxBoolSettingsKey infoWizardPageSignedUp { "SxInfoWizardPageSignedUp", false };

//==============================================================================
// DefaultLayerSettingsFile (and, as a stale copy, AppSettingsFile).

/** The layer stack saved as the defaults for new photos. */
inline constexpr SxXmlSettingsKey startupLayerSettings { "startupLayerSettings" };

//==============================================================================
// The colour history's own file: entry i as four integers 0-255.

inline constexpr SxIndexedIntSettingsKey colorHistoryRed { "red", 0 };
inline constexpr SxIndexedIntSettingsKey colorHistoryGreen { "green", 0 };
inline constexpr SxIndexedIntSettingsKey colorHistoryBlue { "blue", 0 };
inline constexpr SxIndexedIntSettingsKey colorHistoryAlpha { "alpha", 0 };
} // namespace SxSettingsKeys
