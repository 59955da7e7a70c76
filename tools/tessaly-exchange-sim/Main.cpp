// tessaly-exchange-sim: one plug-in session against a program, from a PNG to a PNG.
#include "ExchangeHostSimulator.h"

#include <juce_graphics/juce_graphics.h>

#include <iostream>

namespace
{
constexpr const char* usage =
    "usage: tessaly-exchange-sim IN.png OUT.png --program PATH --home DIR [options]\n"
    "  --mode 1|3|10|11     host image mode: grey 8-bit, RGB 8-bit, grey 16-bit, RGB 16-bit (default 3)\n"
    "  --planes N           planes per pixel: 1-2 for grey, 3-5 for RGB (default 4)\n"
    "  --row-padding N      bytes added to every pixel row (default 0)\n"
    "  --mask L,T,R,B       selection rectangle sent as a mask block (default none)\n"
    "  --icc FILE           the document's ICC profile (default none)\n"
    "  --action TEXT        recorded action text, as when the host replays (default none)\n"
    "  --timeout SECONDS    SIGTERM after this long (default 60)\n"
    "Exit: 0 program ended 0 with a result, 1 no result, 2 usage, 3 unreadable input, 4 time-out.\n";

// Returns the usage exit code, so a caller can print and leave main in one statement.
int usageError (const juce::String& message)
{
    std::cerr << message << "\n" << usage;
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    // Must live as long as the JUCE objects used below, hence the first local in main.
    juce::ScopedJuceInitialiser_GUI framework;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Looked for before the options are parsed, so help is printed even when other arguments are
    // wrong.
    if (args.contains ("--help"))
    {
        std::cout << usage;
        return 0;
    }

    ExchangeHostSimulator::Layout layout;
    ExchangeHostSimulator::Options options;
    juce::StringArray positional;

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];

        // Positional arguments may stand before, between or after the options; their order alone
        // decides which is input and which is output.
        if (! arg.startsWith ("--"))
        {
            positional.add (arg);
            continue;
        }

        // Each option handled below takes exactly one value, so one check covers them, and a
        // trailing option is refused here.
        if (i + 1 >= args.size())
            return usageError (arg + " needs a value");

        // Advancing the index here keeps the value from being seen as an argument of its own, even
        // if it starts with two dashes.
        const auto value = args[++i];

        // A relative path is resolved against the current directory, while an absolute one is
        // taken as it is.
        if (arg == "--program")
            options.program = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--home")
            options.home = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (arg == "--mode")
            layout.imageMode = value.getIntValue();
        else if (arg == "--planes")
            layout.planes = value.getIntValue();
        else if (arg == "--row-padding")
            layout.rowPadding = juce::jmax (0, value.getIntValue());
        else if (arg == "--timeout")
            options.timeoutMs = juce::jmax (1, value.getIntValue()) * 1000;
        else if (arg == "--action")
            layout.actionText = value;
        else if (arg == "--icc")
        {
            // Read during parsing, so an unreadable profile ends with the usage code 2, not with
            // the 3 of an unreadable picture.
            if (! juce::File::getCurrentWorkingDirectory().getChildFile (value).loadFileAsData (layout.iccProfile))
                return usageError ("cannot read " + value);
        }
        else if (arg == "--mask")
        {
            auto parts = juce::StringArray::fromTokens (value, ",", "");

            if (parts.size() != 4)
                return usageError ("--mask needs L,T,R,B");

            // Takes edges, not a size: 10,20,110,70 becomes a rectangle 100 wide and 50 high at
            // (10, 20). Text that is not a number counts as 0.
            layout.maskRect = juce::Rectangle<int>::leftTopRightBottom (parts[0].getIntValue(), parts[1].getIntValue(),
                                                                        parts[2].getIntValue(), parts[3].getIntValue());
        }
        else
            return usageError ("unknown option " + arg);
    }

    if (positional.size() != 2 || options.program == juce::File() || options.home == juce::File())
        return usageError ("IN, OUT, --program and --home are needed");

    const juce::File input = juce::File::getCurrentWorkingDirectory().getChildFile (positional[0]);
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (positional[1]);
    const auto picture = juce::ImageFileFormat::loadFrom (input);

    if (! picture.isValid())
    {
        std::cerr << "cannot read " << input.getFullPathName() << "\n";
        return 3;
    }

    const auto image = makeSxImage<SxImageRgbaBytes> (picture);
    auto request = ExchangeHostSimulator::makeRequest (*image, layout);

    // Mode and planes were taken from the command line without a range check; the finished header
    // is checked here, before any file is written or program started.
    if (auto invalid = ExchangeRequest::validateHeader (request.header))
        return usageError ("that layout is no request: " + invalid->describe());

    const auto outcome = ExchangeHostSimulator::run (request, options);
    // Printed before the exit code is chosen, so failed and timed-out sessions are described too.
    std::cout << outcome.describe (request);

    if (outcome.image != nullptr)
    {
        // A JUCE file stream appends to an existing file, so an old picture has to go first.
        output.deleteFile();
        juce::FileOutputStream stream (output);
        juce::PNGImageFormat png;

        if (! stream.openedOk() || ! png.writeImageToStream (outcome.image->createJuceImage(), stream))
        {
            std::cerr << "cannot write " << output.getFullPathName() << "\n";
            return 1;
        }
    }

    // Tested ahead of the general result, so that a time-out is reported as 4 and not as 1.
    if (outcome.timedOut)
        return 4;

    // Success needs both a zero exit status and a decoded image; a program that ends normally
    // without answering gives 1.
    return outcome.exitStatus == 0 && outcome.image != nullptr ? 0 : 1;
}
