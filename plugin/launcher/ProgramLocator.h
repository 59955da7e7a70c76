#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** What the locator looks at, gathered once so that a test can give its own. */
struct ProgramLocatorInputs
{
    /** The absolute program path of the build (the install step sets <prefix>/bin/tessaly-pro). */
    juce::String configuredProgram;
    /** The plug-in module's own real path (dladdr, then realpath). */
    juce::String pluginModule;
    /** The host's PATH. */
    juce::String searchPath;

    /** The build setting, this module's real path and the environment's PATH. */
    static ProgramLocatorInputs fromThisProcess();
};

/** Where the program is, or the alert that says why it cannot be started. */
struct ProgramLocation
{
    juce::String program; // empty when there is nothing to start
    juce::String message, informativeText;

    bool isLaunchable() const noexcept { return program.isNotEmpty(); }
};

/** The program's file name, in every place the locator looks. */
extern const char* const programFileName;

/** The program in order: the build setting's path, the install tree holding the plug-in's bundle
    (<prefix>/lib/tessaly-pro/plugins/<name>.plugin/Contents/Linux/<name>.so gives <prefix>/bin), then
    the absolute folders of PATH. A build or install path that exists but cannot be run ends the
    search with "Permission Denied". */
ProgramLocation locateProgram (const ProgramLocatorInputs& inputs);

/** The real path of the module this code is linked into; empty when it cannot be told. */
juce::String getOwnModulePath();
