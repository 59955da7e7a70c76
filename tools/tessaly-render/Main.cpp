// tessaly-render: renders a photo through the layer stack without the application (see RenderCommand).

#include "RenderCommand.h"

#include <cstdio>

int main (int argc, char* argv[])
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::MemoryOutputStream out, errors;
    const int status = RenderCommand::run (arguments, out, errors);
    std::fwrite (out.getData(), 1, out.getDataSize(), stdout);
    std::fwrite (errors.getData(), 1, errors.getDataSize(), stderr);
    return status;
}
