#pragma once

#include <juce_core/juce_core.h>

class SxImageRgbaBytes;

/** The headless render: a photo through the layer stack the way opening a photo and saving the
    full-size result build and drive it, written to a file. */
class RenderCommand
{
public:
    enum ExitCode
    {
        exitOk = 0,
        exitUsage = 2,
        exitInput = 3,
        exitWrite = 4
    };

    struct Options
    {
        juce::String photoPath;
        juce::String outPath;
        bool hasSeed = false;
        juce::int64 seed = 0;
        int style = -1;
        float pieces = -1.0f;
        float bevel = -1.0f;
        /** 0 photo, 1 colour, 2 paper (the background layer's styles). */
        int backgroundStyle = -1;
        juce::String paperName;
        int scatter = 0;
        bool preview = false;
        bool collage = false;
    };

    /** The options, or false with the reason in error (exit code 2). */
    static bool parseArguments (const juce::StringArray& arguments, Options& options, juce::String& error);

    static juce::String getUsage();

    /** Runs the whole command; what it prints goes to out, failures (one line) to errors. */
    static int run (const juce::StringArray& arguments, juce::OutputStream& out, juce::OutputStream& errors);

    /** Writes the image as PNG or JPEG by the file's extension through a temporary file in the same
        folder, renamed over the target only when complete. */
    static bool writeImageFile (const SxImageRgbaBytes& image, const juce::File& target);
};
