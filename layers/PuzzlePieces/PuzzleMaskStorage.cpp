/*
 * Stores a mask either as an attached object or as image data, and reads it back by the same
 * choice. The options make that choice through attachesMasks, so a set has to be read with options
 * that give the same answer as when it was written.
 */
#include "layers/PuzzlePieces/PuzzleMaskStorage.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"
#include "layers/LayerLoadReport.h"

#include <cmath>

namespace PuzzleMaskStorage
{
bool attachesMasks (const LayerSaveOptions& options) { return options.inMemory != 0 || options.forCopy != 0; }

void saveMask (SxPropertySet& set, const juce::String& name, const SxImageAlphaByte& mask,
               const LayerSaveOptions& options)
{
    if (attachesMasks (options))
        set.addAlphaImage (const_cast<SxImageAlphaByte*> (&mask), name);
    else
        mask.saveToPropertySet (set, name, false);
}

SxImageRef<SxImageAlphaByte> loadMask (const SxPropertySet& set, const juce::String& name,
                                       const LayerSaveOptions& options, LayerLoadReport* report)
{
    if (attachesMasks (options))
        return SxImageRef<SxImageAlphaByte>::retain (set.getAlphaImage (name));

    const juce::String dataKey = name + "_data";
    if (! set.containsKey (dataKey))
        return nullptr;

    // Adopts the reference that creation hands over; retaining here would leave one too many. The
    // attached mask above is retained because the set keeps its own reference.
    auto mask = SxImageRef<SxImageAlphaByte>::adopt (SxImageAlphaByte::createFromPropertySet (set, name, false));
    if (mask == nullptr && report != nullptr)
        report->addWarning ("the mask \"" + name + "\" could not be read and is left out");
    return mask;
}
} // namespace PuzzleMaskStorage
