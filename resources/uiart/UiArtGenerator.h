#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** Draws the program's embedded user-interface images. Every picture is made here from paths,
    gradients and seeded noise, so a run always gives the same bytes.

    The list of images, with their pixel sizes, is the manifest (resources/uiart/manifest.txt); the
    build runs the generator over it and embeds the PNGs it writes.
*/
class UiArtGenerator
{
public:
    /** One line of the manifest. */
    struct Entry
    {
        juce::String role;
        int width = 0;
        int height = 0;
    };

    /** Reads a manifest; an unreadable file or a malformed line gives an error text. */
    static juce::Result readManifest (const juce::File& manifest, std::vector<Entry>& entries);

    /** The roles the generator can draw. */
    static juce::StringArray getDrawableRoles();

    /** The picture of a role at the given size; a null image for a role nobody draws. */
    static juce::Image draw (const juce::String& role, int width, int height);

    /** The PNG bytes of a picture; the same pixels always give the same bytes. */
    static juce::MemoryBlock encodePng (const juce::Image& image);

    /** Draws every entry into folder/<role>.png, each written under a temporary name and renamed. */
    static juce::Result writeAll (const std::vector<Entry>& entries, const juce::File& folder);
};
