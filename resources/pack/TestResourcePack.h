#pragma once

#include "resources/pack/ResourcePackWriter.h"

//==============================================================================
/**
    A small pack for tests: every group the program asks for, each holding procedurally drawn
    images (PNG or JPEG), a "JRA" swatch and a small layer preset. Drawn by our own code with fixed
    seeds, so it is the same bytes on every build.
*/
struct TestResourcePack
{
    /** Adds the test content to a writer. */
    static void addContent (ResourcePackWriter& writer);

    /** The test pack's bytes, unscrambled with a plain index. */
    static juce::MemoryBlock create();
};
