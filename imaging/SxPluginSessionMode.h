#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Plug-in session mode, meant for other editions of the maker's products: the running program's
    identifier is on a fixed list of those editions' identifiers and the environment variable
    "KORVA_VELLUTO_PLUGIN_SESSION" exists (any value, the empty text included). This product's own
    identifier is not on the list, and the list is empty here, so the product never enters the
    mode; tests install a list of their own.
*/
struct SxPluginSessionMode
{
    /** The environment variable whose presence, with a listed identifier, enters the mode. */
    static constexpr const char* environmentVariable = "KORVA_VELLUTO_PLUGIN_SESSION";

    /** The running program's reverse-domain identifier (a build setting). */
    static juce::String getProgramIdentifier();

    /** The editions' identifiers that enter the mode; none in this product. */
    static juce::StringArray getEditionIdentifiers();

    /** Replaces the list and returns the one before; tests use it. */
    static juce::StringArray setEditionIdentifiers (const juce::StringArray& identifiers);

    /** The identifier is compared as exact text first; the environment is read only when it is listed. */
    static bool isActive();
};
