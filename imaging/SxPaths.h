#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The one place that knows where the program's files live on this platform.

    Folders follow the XDG base directory rules: an XDG variable counts only when it holds an
    absolute path, else the documented default below the home folder applies. Asking for a folder
    never creates it.
*/
struct SxPaths
{
    /** The user's home folder: $HOME when absolute, else the account's home directory. */
    static juce::File getHomeFolder();

    /** $XDG_DATA_HOME, or ~/.local/share. */
    static juce::File getDataHome();

    /** The product data folder (presets, swap file, image store, downloads): the data home plus the
        product name. */
    static juce::File getProductDataFolder();

    /** $XDG_CONFIG_HOME, or ~/.config. */
    static juce::File getConfigHome();

    /** The settings folder (settings files, the user-defaults file): the config home plus the
        product name. */
    static juce::File getSettingsFolder();

    /** $XDG_CACHE_HOME, or ~/.cache. */
    static juce::File getCacheHome();

    /** The program's temporary folder: the cache home plus the running executable's name without
        extension; in plug-in session mode (SxPluginSessionMode) that folder's "Plugin Sessions"
        child and within it the process id in decimal. Created with any missing parents each time;
        a folder that cannot be created is returned all the same. */
    static juce::File getTempFolder();

    /** The folder a plug-in host session exchanges its files in: the data home plus
        "KorvaLabCommon", created with mode 0700 when missing (its parents as for any folder). The
        plug-in resolves the same folder by the same rule. */
    static juce::File getExchangeFolder();

    /** Creates the product data folder when it is missing, as the controller does at start-up;
        true when it exists afterwards. */
    static bool createProductDataFolder();

    /** The packed resource file (the services' resource pack name plus ".bin"): the file named by
        $TESSALY_RESOURCE_PACK, else the one beside the executable, else the one in
        ../share/tessaly-pro/ relative to the executable's folder; a non-existent file when none is
        there. */
    static juce::File findResourcePack();
};
