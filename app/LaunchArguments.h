#pragma once

#include <juce_core/juce_core.h>

#include <functional>

//==============================================================================
/**
    What the program was started for, decided once from argv.

    A plug-in session is only argv[1] beginning with "Photoshop" while the plug-in's flag file
    exists; a Photos launch is only "PHOTOS" as the exact first argument; everything else is a
    list of paths (a path may well contain either word). Arguments that are not valid UTF-8 are
    dropped with one line on standard error.
*/
struct LaunchArguments
{
    enum class Kind
    {
        paths,
        pluginSession,
        photosLaunch
    };

    Kind kind = Kind::paths;
    /** Every valid argument after the program's name, as given. */
    juce::StringArray arguments;
    /** A session: argv[1] after the keyword, kept as it is (the host's folder text). */
    juce::String sessionText;
    /** The files to open: every argument for paths, the ones after "PHOTOS" for a Photos launch,
        none in a session. */
    juce::StringArray paths;
    /** How many arguments were dropped because they were not valid UTF-8. */
    int droppedArguments = 0;

    bool isPluginSession() const noexcept { return kind == Kind::pluginSession; }
    bool isPhotosLaunch() const noexcept { return kind == Kind::photosLaunch; }

    /** The keyword that starts a plug-in session. */
    static constexpr const char* sessionKeyword = "Photoshop";
    /** The exact first argument of a Photos launch. */
    static constexpr const char* photosKeyword = "PHOTOS";

    /** Classifies argv (argv[0] is the program and is skipped). sessionFlagExists is asked only
        when argv[1] begins with the keyword; by default it looks for the plug-in's flag file in
        SxPaths::getExchangeFolder(). The dropped-argument lines go to warn (standard error by
        default). Relative paths are made absolute against the working folder. */
    static LaunchArguments classify (int argc, const char* const* argv,
                                     std::function<bool()> sessionFlagExists = nullptr,
                                     std::function<void (const juce::String&)> warn = nullptr);

    /** The same for arguments already known to be valid text (the single-instance hand-over). */
    static LaunchArguments classify (const juce::StringArray& arguments, std::function<bool()> sessionFlagExists);

    /** Relative paths made absolute against the folder; empty, quoted and absolute ones as they are. */
    static juce::StringArray makeAbsolute (const juce::StringArray& paths, const juce::File& folder);

    /** True when the plug-in's flag file exists in the exchange folder. */
    static bool exchangeFlagFileExists();

    //==============================================================================
    /** The process's own classification, stored by main before the framework starts. */
    static void setForProcess (const LaunchArguments& launch);
    static const LaunchArguments& getForProcess();
};
