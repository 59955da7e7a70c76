#pragma once

#include <juce_core/juce_core.h>

class ResourcePackWriter;

//==============================================================================
/**
    The command-line pack tool:

        pack <folder | manifest> <output.bin> [--scramble] [--compressed-index]
        list <pack.bin>
        make-test-pack <output.bin>
        make-pack <output.bin> [--contact-sheet <sheet.png>] [--groups <manifest>]...

    make-pack draws the product's pack (scrambled) and adds the groups of any manifests after it.

    A folder packs each of its sub-folders as a group (sorted by name) with the files below it as
    items, named by their path inside the sub-folder. A manifest is a text file of lines
    "group|item name|file", files relative to the manifest; empty lines and lines starting with "#"
    are skipped.
*/
struct ResourcePackTool
{
    /** Runs one command; the exit status (0 on success). */
    static int run (const juce::StringArray& arguments, juce::OutputStream& out, juce::OutputStream& errors);

    /** Adds the items a manifest names; false (with the error naming the file and line) when a line
        is malformed or a file cannot be read. */
    static bool addManifest (ResourcePackWriter& writer, const juce::File& manifest, juce::String& error);

    /** The listing of a pack for a person to read: the scrambling version, then each group with its
        items' names, locations and sizes. */
    static juce::String describe (juce::InputStream& pack);
};
