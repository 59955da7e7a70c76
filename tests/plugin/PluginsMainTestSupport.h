#pragma once

#include "LauncherTestSupport.h"

#include "app/exchange/ExchangeSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <string>

namespace tessaly::plugintest
{

//==============================================================================
/** One run of tessaly-filter-host over the real TessalyProPlugin bundle, as a child process. */
struct PluginRun
{
    int status = -1;
    juce::String errors;
    juce::var record;
    juce::File out, raw, records;

    /** A run of the record; void when there is none. */
    juce::var run (int index = 0) const;
    /** The result of the named call ("start", "continue", ...) of a run; -99999 when it was not made. */
    int result (const char* call, int runIndex = 0) const;
    /** The names of the files left in the exchange folder after a run. */
    juce::StringArray leftInExchangeFolder (int runIndex = 0) const;
    /** A copy the fake editor kept ("request", "flag", "action"), oldest first. */
    juce::Array<juce::File> kept (const char* suffix) const;
    /** The request the plug-in wrote, parsed with the program's codec. */
    ExchangeRequest::Parsed keptRequest (int index = 0) const;
    /** The host's final document, as raw samples. */
    juce::MemoryBlock rawDocument() const;
};

//==============================================================================
/**
    A staged install tree with the real bundle beside the fake editor as bin/tessaly-pro, and a work
    folder per test. Each run starts with an empty exchange folder.
*/
class PluginStage
{
public:
    PluginStage();

    /** Writes a PNG into the work folder; its path. */
    juce::File writeImage (const juce::String& name, const juce::Image& image) const;

    /** Runs the host with these arguments (after --plugin, --image, --out, --record and --raw-out) and
        environment changes (an empty value unsets); scenario is the fake editor's. */
    PluginRun run (const juce::File& image, const juce::StringArray& arguments, const juce::String& scenario = "apply",
                   const std::map<std::string, std::string>& environment = {}) const;

    StagedPrefix prefix;
    juce::File work;
    /** A run that has not ended by then is stopped, its program first, and fails the test. */
    int timeoutSeconds = 300;
};

/** An RGB picture whose every pixel differs from its neighbours (a gradient with a pattern). */
juce::Image makeTestPicture (int width, int height, bool withAlpha = false);

/** The document's rows as the request carries them: each tight row followed by its padding. */
bool requestRowsMatch (const ExchangeRequest& request, const juce::MemoryBlock& tightRows, int bytesPerRow);

/** The exchange folder of the tests' environment. */
juce::File exchangeFolder();

} // namespace tessaly::plugintest
