#pragma once

#include "imaging/SxImageRef.h"
#include "imaging/SxPlacement.h"
#include "layers/LayerSaveOptions.h"

class LayerLoadReport;
class SxImageAlphaByte;

/** One cut-out shape of a puzzle layout: where it lies on the picture and its mask (one reference held). */
class LayoutPuzzlePiecesPlacement : public SxPlacement
{
public:
    /** At (0, 0), 1 x 1, orientation 0, not selected, updated, named "shapeMask" and a random number below
        1000 until the code that adds it names it. */
    LayoutPuzzlePiecesPlacement();
    ~LayoutPuzzlePiecesPlacement() override;

    /** Writes the cut-out as a record under key for an image of that size. */
    virtual void saveProperties (const LayerSaveOptions& options, SxPropertySet& parent, const juce::String& key,
                                 float imageWidth, float imageHeight);

    /** Reads the record under key and fits it to an image of the current size (size by the smaller ratio,
        centre fitted and centred); a record without a usable stored size counts as stored at the current
        size. The mask file name stays the one the record has. */
    virtual void loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent, const juce::String& key,
                                 float currentWidth, float currentHeight, LayerLoadReport* report = nullptr);

    using SxPlacement::loadProperties;
    using SxPlacement::saveProperties;

    /** Hands the cut-out a mask it takes one reference to (none releases it). */
    void setShapeMask (SxImageAlphaByte* mask);

    /** The cut-out's own stored keys, written after the placement's (SxStoredPlacement). */
    static const std::vector<SxStoredField<LayoutPuzzlePiecesPlacement>>& storedFields();

    SxImageRef<SxImageAlphaByte> shapeMask;
    juce::String shapeMaskFileName;

private:
    JUCE_DECLARE_NON_COPYABLE (LayoutPuzzlePiecesPlacement)
};
