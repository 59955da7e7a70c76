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

SxImageAlphaByte* loadMask (const SxPropertySet& set, const juce::String& name, const LayerSaveOptions& options,
                            LayerLoadReport* report)
{
    if (attachesMasks (options))
    {
        auto* mask = set.getAlphaImage (name);
        if (mask != nullptr)
            mask->incRef();
        return mask;
    }

    const juce::String dataKey = name + "_data";
    if (! set.containsKey (dataKey))
        return nullptr;

    auto* mask = SxImageAlphaByte::createFromPropertySet (set, name, false);
    if (mask == nullptr && report != nullptr)
        report->addWarning ("the mask \"" + name + "\" could not be read and is left out");
    return mask;
}
} // namespace PuzzleMaskStorage
