#pragma once

#include "imaging/SxImageRgbaBytes.h"
#include "layers/LayerSaveOptions.h"

#include <juce_core/juce_core.h>

class LayerLoadReport;
class SxImageAlphaByte;
class SxPropertySet;

/** How the puzzle records store their masks: attached objects for undo snapshots and copies, the
    compressed stored image otherwise. */
namespace PuzzleMaskStorage
{
bool attachesMasks (const LayerSaveOptions& options);

void saveMask (SxPropertySet& set, const juce::String& name, const SxImageAlphaByte& mask,
               const LayerSaveOptions& options);

/** The mask stored under the name, or none when it is absent. A stored mask that does not read is
    reported and gives none. */
SxImageRef<SxImageAlphaByte> loadMask (const SxPropertySet& set, const juce::String& name,
                                       const LayerSaveOptions& options, LayerLoadReport* report);
} // namespace PuzzleMaskStorage
