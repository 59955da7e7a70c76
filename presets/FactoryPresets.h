#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The factory presets: the items of the resource pack's "Layer_Presets" group, copied into the
    effect presets folder (the group's name notwithstanding, nothing goes into "Layer_Presets/").
    An item's name, with its extension, is its path below the folder; a "/" makes sub-folders.
*/
struct FactoryPresets
{
    static constexpr const char* packGroup = "Layer_Presets";

    struct InstallReport
    {
        /** The files written, in the pack's order. */
        juce::Array<juce::File> written;
        /** One line per item (or for the group) that gave no file. */
        juce::StringArray problems;
    };

    /** Why an item name cannot be a path below the folder (absolute, a backslash, an empty, "." or
        ".." part); empty when it can. */
    static juce::String checkItemName (const juce::String& itemName);

    /** Writes every item of the group into folder, each through the atomic file writer, replacing the
        file of the same name. The other items still install when one cannot. */
    static InstallReport installInto (const juce::File& folder);

    /** The install as start-up and "Rebuild Default Presets" run it: into the effect presets folder,
        only when it does not exist or when forced. Each problem goes to standard error as one line. */
    static InstallReport install (bool force);
};
