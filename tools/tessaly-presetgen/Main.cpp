// tessaly-presetgen: writes the factory presets (see PresetGenerator).

#include "PresetGenerator.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Both streams gather in memory and are written out after the inner block ends, when the
    // framework has shut down; the block keeps it alive for the whole run.
    juce::MemoryOutputStream out, errors;
    int status = 0;
    {
        juce::ScopedJuceInitialiser_GUI framework;
        status = PresetGenerator::run (arguments, out, errors);
    }
    std::fwrite (out.getData(), 1, out.getDataSize(), stdout);
    std::fwrite (errors.getData(), 1, errors.getDataSize(), stderr);
    return status;
}
