/*
 * Decides from the arguments what the program was started for and keeps the answer for the whole
 * process. The argv form drops text that is not UTF-8, passes the rest to the StringArray form for
 * the decision, and then makes the resulting paths absolute. The process-wide copy is one shared
 * object, which gives a plain path launch with no paths until setForProcess has run.
 */
#include "app/LaunchArguments.h"

#include "app/exchange/ExchangeSession.h"
#include "imaging/SxPaths.h"

#include <cstring>
#include <iostream>

namespace
{
LaunchArguments& processLaunch()
{
    static LaunchArguments launch;
    return launch;
}
} // namespace

LaunchArguments LaunchArguments::classify (const juce::StringArray& arguments, std::function<bool()> sessionFlagExists)
{
    LaunchArguments launch;
    launch.arguments = arguments;

    if (! sessionFlagExists)
        sessionFlagExists = exchangeFlagFileExists;

    // An index past the end of a StringArray gives an empty string, so this holds without
    // arguments too.
    const auto first = arguments[0];

    // A session needs both the keyword and the plug-in's flag file: a photo in a folder named after
    // the host, or a stray keyword, opens or is ignored as any other path.
    if (arguments.size() > 0 && first.startsWith (sessionKeyword) && sessionFlagExists())
    {
        launch.kind = Kind::pluginSession;
        // "Photoshop/tmp/x" leaves "/tmp/x". The paths stay empty in a session, so nothing is
        // opened as a file.
        launch.sessionText = first.substring ((int) std::strlen (sessionKeyword));
        return launch;
    }

    if (arguments.size() > 0 && first == photosKeyword)
    {
        // For "PHOTOS a.jpg" the paths hold only "a.jpg", while arguments still holds both.
        launch.kind = Kind::photosLaunch;
        launch.paths = arguments;
        launch.paths.remove (0);
        return launch;
    }

    launch.paths = arguments;
    return launch;
}

LaunchArguments LaunchArguments::classify (int argc, const char* const* argv, std::function<bool()> sessionFlagExists,
                                           std::function<void (const juce::String&)> warn)
{
    if (! warn)
        warn = [] (const juce::String& line) { std::cerr << line << std::endl; };

    juce::StringArray valid;
    int dropped = 0;

    for (int i = 1; i < argc; ++i)
    {
        // A null pointer counts as an empty argument, which is valid and keeps its place in the
        // list.
        const auto* text = argv[i] != nullptr ? argv[i] : "";
        const auto length = (int) std::strlen (text);

        if (! juce::CharPointer_UTF8::isValidString (text, length))
        {
            ++dropped;
            warn ("tessaly-pro: argument " + juce::String (i) + " is not valid UTF-8 and is ignored");
            continue;
        }

        valid.add (juce::String::fromUTF8 (text, length));
    }

    auto launch = classify (valid, std::move (sessionFlagExists));
    launch.droppedArguments = dropped;
    // Done after the classification, so the keywords are compared as they were typed.
    launch.paths = makeAbsolute (launch.paths, juce::File::getCurrentWorkingDirectory());
    return launch;
}

juce::StringArray LaunchArguments::makeAbsolute (const juce::StringArray& paths, const juce::File& folder)
{
    juce::StringArray result;

    // A running instance has a working folder of its own: relative names are resolved here.
    for (const auto& path : paths)
        result.add (path.isEmpty() || path.startsWithChar ('"') || juce::File::isAbsolutePath (path)
                        ? path
                        : folder.getChildFile (path).getFullPathName());

    return result;
}

bool LaunchArguments::exchangeFlagFileExists()
{
    return ExchangeSessionFiles (SxPaths::getExchangeFolder()).flag.existsAsFile();
}

void LaunchArguments::setForProcess (const LaunchArguments& launch) { processLaunch() = launch; }

const LaunchArguments& LaunchArguments::getForProcess() { return processLaunch(); }
