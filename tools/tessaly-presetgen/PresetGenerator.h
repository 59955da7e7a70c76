#pragma once

#include <juce_graphics/juce_graphics.h>

class SxImageRgbaBytes;

//==============================================================================
/**
    The factory presets' generator:

        tessaly-presetgen LIST OUT-FOLDER MANIFEST [--contact-sheet SHEET.png]

    Reads the list (one line per preset: "name|style|piece size|bevel|background|seed", "#" starts a
    comment), builds each stack with the real layers over a picture drawn here, writes "name.pre"
    into OUT-FOLDER with the preset writer and lists the files in MANIFEST as the pack group
    "Layer_Presets" (for tessaly-pack make-pack --groups). The resource pack the puzzles cut their
    pieces from is the one TESSALY_RESOURCE_PACK names. Fixed seeds and no time stamps: every run
    writes the same bytes.
*/
struct PresetGenerator
{
    struct Entry
    {
        juce::String name;
        int style = 0;
        float pieces = 0.5f;
        float bevel = 0.5f;
        /** The background layer's style mode (0 photo, 1 colour, 2 paper) and paper name. */
        int backgroundStyle = 1;
        juce::String paperName;
        juce::int64 seed = 0;
    };

    /** The entries of the list's text; false with the line and reason in error. */
    static bool parseList (const juce::String& text, std::vector<Entry>& entries, juce::String& error);

    /** The picture every preset's thumbnail is rendered over: hills under a sky with a sun. */
    static juce::Image drawPicture();

    /** Runs the command; the exit status (0 on success). */
    static int run (const juce::StringArray& arguments, juce::OutputStream& out, juce::OutputStream& errors);

    /** A sheet of each preset file's embedded thumbnail with its name. */
    static juce::Image contactSheet (const juce::Array<juce::File>& presets);
};
