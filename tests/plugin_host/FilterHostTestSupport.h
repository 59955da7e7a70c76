#pragma once

#include "harness/TestHarness.h"

#include "HostDocument.h"

#include <string>
#include <vector>

namespace tessaly::test
{

/** One run of tessaly-filter-host as a child process. */
struct HostRun
{
    int exitCode = -1;
    juce::String output; // standard output and error
    juce::var record;    // the parsed run record, void when none was written
    juce::File out, rawOut;

    const juce::var& run (int index) const { return record["runs"][index]; }
    /** The results of the calls of a run, by selector name. */
    juce::var callResult (int runIndex, const char* name) const;
    /** The descriptor text a run wrote under a four-character key. */
    juce::String written (int runIndex, const char* key) const;
};

/** Runs the host over the sample filter (unless --plugin is given) with a record and a raw dump
    in a fresh folder test-output/plugin-host/<folder>. */
HostRun runSampleHost (const juce::String& folder, std::vector<std::string> arguments);

/** Runs any program and collects its output and exit code. */
HostRun runProgram (const juce::StringArray& command);

/** A fresh folder under test-output/plugin-host. */
juce::File hostWorkFolder (const juce::String& name);

/** The document the host builds from a PNG in a layout, as the reference for what a run returns. */
filterhost::HostDocument documentFor (const filterhost::PngPixels& image, const std::string& layout);

/** The raw samples of a run's final document. */
std::vector<uint8_t> readRaw (const juce::File& file);

} // namespace tessaly::test
