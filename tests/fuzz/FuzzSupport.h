#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstddef>
#include <cstdint>

namespace tessaly::fuzz
{
/** Starts JUCE once for the whole fuzzing process (images need the graphics classes). */
void initialise();

/** A private folder for files a reader needs on disk (the product data folder). */
juce::File scratchFolder();

/** The input as a stream that does not copy it. */
juce::MemoryInputStream inputStream (const uint8_t* data, size_t size);
} // namespace tessaly::fuzz
