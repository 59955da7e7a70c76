/*
 * Keeps one cut-out of a layout: its default placement, its mask reference, and its way into a
 * property record and back. Saving writes the placement's numbers beside the image size they
 * belong to, then the mask. Loading reads them, rescales centre and size from the stored image
 * size to the current one, then loads the mask and updates. Both directions need options that
 * agree on attaching masks, because that choice decides how the nested record and the mask are
 * stored and looked up.
 */
#include "layers/PuzzlePieces/LayoutPuzzlePiecesPlacement.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxStoredFields.h"
#include "layers/LayerLoadReport.h"
#include "layers/PuzzlePieces/PuzzleMaskStorage.h"

#include <cmath>

using namespace PuzzleMaskStorage;

namespace
{
/** The cut-out's mask, inside its record. */
const char* const shapeMaskKey = "shapeMask";
} // namespace

const SxStoredFields<LayoutPuzzlePiecesPlacement>& LayoutPuzzlePiecesPlacement::storedFields()
{
    // The record keeps the name its constructor gave it.
    static const SxStoredFields<LayoutPuzzlePiecesPlacement> fields {
        { "shapeMaskFileName", &LayoutPuzzlePiecesPlacement::shapeMaskFileName, 0.0, SxStoredRead::notRead },
    };
    return fields;
}

LayoutPuzzlePiecesPlacement::LayoutPuzzlePiecesPlacement()
{
    center = QuadPoint (0.0f, 0.0f);
    scale = QuadPoint (1.0f, 1.0f);
    orientation = 0.0;
    isSelected = false;
    update();
    // A draw of 0.4567 gives "shapeMask456". The numbers are drawn and not checked against other
    // cut-outs, so the name alone does not identify one.
    shapeMaskFileName = "shapeMask" + juce::String (truncToInt (systemRandomFloat() * 1000.0f));
}

LayoutPuzzlePiecesPlacement::~LayoutPuzzlePiecesPlacement() = default;

void LayoutPuzzlePiecesPlacement::setShapeMask (SxImageAlphaByte* mask)
{
    shapeMask = SxImageRef<SxImageAlphaByte>::retain (mask);
}

void LayoutPuzzlePiecesPlacement::saveProperties (const LayerSaveOptions& options, SxPropertySet& parent,
                                                  const juce::String& key, float imageWidth, float imageHeight)
{
    // The quad before the image size, as cut-outs have always been written.
    const auto stored = SxStoredPlacement::of (*this, imageWidth, imageHeight);
    SxPropertySet record;
    writeStoredFields (record, stored, SxStoredPlacement::quadFields());
    writeStoredFields (record, stored, SxStoredPlacement::sizeFields());
    writeStoredFields (record, stored, SxStoredPlacement::selectionFields());
    writeStoredFields (record, *this, storedFields());
    if (shapeMask != nullptr)
        saveMask (record, shapeMaskKey, *shapeMask, options);

    storeNestedRecord (parent, key, record, attachesMasks (options));
}

void LayoutPuzzlePiecesPlacement::loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent,
                                                  const juce::String& key, float currentWidth, float currentHeight,
                                                  LayerLoadReport* report)
{
    shapeMask = nullptr;

    // A missing record is read as an empty one, so loading still runs to its end with whatever the
    // reads leave for absent keys.
    const auto record = fetchNestedRecord (parent, key, attachesMasks (options)).value_or (SxPropertySet());

    SxStoredPlacement storedPlacement;
    storedPlacement.read (record);
    readStoredFields (record, *this, storedFields());

    // Cut-outs take their numbers as floats.
    QuadPoint c ((float) storedPlacement.centerX, (float) storedPlacement.centerY);
    QuadPoint z ((float) storedPlacement.scaleX, (float) storedPlacement.scaleY);
    orientation = (float) storedPlacement.orientation;
    isSelected = storedPlacement.isSelected;

    const QuadPoint current (currentWidth, currentHeight);
    QuadPoint stored ((float) storedPlacement.imageWidth, (float) storedPlacement.imageHeight);
    // Written as a negated comparison so that NaN is caught as well as zero and negative sizes; a
    // plain <= 0 would let NaN through.
    if (! (stored.x > 0.0f) || ! (stored.y > 0.0f))
    {
        // Without a stored size there is no ratio to fit by: the cut-out counts as made for this image.
        if (report != nullptr)
            report->addWarning (key + ": no usable \"origImageSize\", taken as stored at the current size");
        stored = current;
    }

    // From a stored 1000 x 500 to a current 500 x 500 the ratios are 0.5 and 1, so the size is
    // halved on both axes and the shape keeps its proportions.
    rescaleVector (z, current, stored, rescaleUniformSmaller);
    rescaleVector (c, current, stored, rescaleFitAndCentre);
    center = c;
    scale = z;

    shapeMask = loadMask (record, shapeMaskKey, options, report);
    // Comes after centre, scale and orientation are set, as in the constructor, so that what it
    // derives belongs to the loaded placement.
    update();
}
