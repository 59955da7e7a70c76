#pragma once

#include <juce_core/juce_core.h>

/** Empties the product data folder for a settings reset: every file below it that is not hidden, then
    every sub-folder that is not hidden, with its content. Hidden top-level files and folders stay.
    Symbolic links are removed as links; what they point to is never entered or touched. Refuses
    (changing nothing) any folder other than the product data folder, and that folder while the product
    has no name (it would be the data home itself). A missing folder is already empty. */
juce::Result resetProductDataFolder (const juce::File& folder);
