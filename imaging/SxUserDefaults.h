#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The user-defaults store: string keys kept in a small XML file of our own beside the settings
    files ("User Defaults.xml" in the settings folder), in the property sets' plist form. Every
    write goes to disk at once, through a temporary name in the same folder that is renamed over
    the old file.
*/
struct SxUserDefaults
{
    /** The stored text, or the default when the key or the file is absent or unreadable. */
    static juce::String getString (const juce::String& key, const juce::String& defaultValue = {});

    /** Stores the text and writes the file; false when it cannot be written. */
    static bool setString (const juce::String& key, const juce::String& value);

    static juce::File getFile();
};
