// tessaly-pack: builds and lists packed resource files (see ResourcePackTool).

#include "resources/pack/ResourcePackTool.h"

#include <juce_events/juce_events.h>

#include <cstdio>

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::MemoryOutputStream out, errors;
    int status = 0;
    {
        // Drawing fills the framework's typeface cache and starts its threads; shutting the framework
        // down releases them before the leak detectors look.
        juce::ScopedJuceInitialiser_GUI framework;
        status = ResourcePackTool::run (arguments, out, errors);
    }
    std::fwrite (out.getData(), 1, out.getDataSize(), stdout);
    std::fwrite (errors.getData(), 1, errors.getDataSize(), stderr);
    return status;
}
