// Draws every embedded user-interface image of the manifest into a folder, for the build to embed.
//   tessaly_uiart <manifest> <output folder>

#include "resources/uiart/UiArtGenerator.h"

#include <iostream>

namespace
{
int run (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: tessaly_uiart <manifest> <output folder>\n";
        return 2;
    }

    std::vector<UiArtGenerator::Entry> entries;
    auto result = UiArtGenerator::readManifest (
        juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1])), entries);

    if (result.wasOk())
        result = UiArtGenerator::writeAll (
            entries, juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[2])));

    if (result.failed())
    {
        std::cerr << "tessaly_uiart: " << result.getErrorMessage() << "\n";
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const int status = run (argc, argv);
    // The text drawings fill the framework's font and glyph caches; emptied here, they are not reported as leaks.
    juce::DeletedAtShutdown::deleteAll();
    return status;
}
