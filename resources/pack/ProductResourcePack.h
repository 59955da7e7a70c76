#pragma once

#include "resources/pack/ResourcePackWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

//==============================================================================
/**
    The product's pack: shape masks, papers, the paper-relief texture, the puzzle tiles, cut-out and
    conform shapes and the thumbnails of every list, all drawn here with fixed seeds (the same bytes
    on every build).
*/
struct ProductResourcePack
{
    struct Item
    {
        juce::String group, name;
        juce::MemoryBlock data;
        juce::Image preview; // a small copy for the contact sheet
    };

    /** Draws and encodes every item, in parallel; the order (and so the pack) never varies. Any item
        failing its own checks (size, empty mask, periodicity, thumbnails out of step) leaves an error
        naming it. */
    static std::vector<Item> drawAll (juce::String& error);

    /** Adds the items to the writer in their order. */
    static void addTo (ResourcePackWriter& writer, const std::vector<Item>& items);

    /** Every item's preview on one sheet, labelled with group and name. */
    static juce::Image contactSheet (const std::vector<Item>& items);

    /** The tool's report: per puzzle style the native tile, period, pieces per period and region
        counts at puzzle size 0 and 1. */
    static juce::String describePuzzleStyles();

    // The drawing, shared with the tests.
    static juce::Image drawShape (const juce::String& name, int size);
    static juce::Image drawPaper (int index, int width, int height);
    static juce::Image drawReliefTexture (int size);
    static juce::Image thumbnail (const juce::Image& image, bool strengthenLines);

    /** Box-filtered downscale to exactly width × height. */
    static juce::Image downscale (const juce::Image& image, int width, int height);
};
