/*
 * Carries a jigsaw piece's own values through update, copy, save and load, each of which also runs
 * the tile's version of the step. One field table drives both writing and reading, so the two
 * agree on names and order. The mask is an image and travels separately, under its own key beside
 * those values. Saving also records the image size, which loading needs to place the piece in an
 * image of another size.
 */
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxStoredFields.h"
#include "layers/PuzzlePieces/PuzzleMaskStorage.h"

using namespace PuzzleMaskStorage;

namespace
{
/** The piece's mask, stored beside its values. */
const char* const maskImageKey = "maskImage";
} // namespace

const SxStoredFields<PuzzlePiecesPlacement>& PuzzlePiecesPlacement::storedFields()
{
    using Piece = PuzzlePiecesPlacement;
    // Built on the first call and shared by all pieces. The strings are the stored names, so
    // changing one means values saved under the old name are no longer found.
    static const SxStoredFields<Piece> fields {
        { "originalCenter", &Piece::originalCenter },
        { "originalScale", &Piece::originalScale },
        { "originalOrientation", &Piece::originalOrientation },
        { "puzzlePieceFileName", &Piece::puzzlePieceFileName },
        { "hasTileBeenMoved", &Piece::tileMoved },
    };
    return fields;
}

PuzzlePiecesPlacement::~PuzzlePiecesPlacement() = default;

void PuzzlePiecesPlacement::update()
{
    PhotoJoinerPlacement::update();
    // Set after the base update so that this value stands. A curl of 0.5 gives 2.625, and
    // getShadowMargin uses the depth to judge how high a piece rises.
    curlDepth = curl * 0.75f * 7.0f;
}

void PuzzlePiecesPlacement::copyFrom (const PhotoJoinerPlacement& other)
{
    PhotoJoinerPlacement::copyFrom (other);

    // A source that is a plain tile leaves the piece's own values and mask as they were.
    if (auto* piece = dynamic_cast<const PuzzlePiecesPlacement*> (&other))
    {
        originalCenter = piece->originalCenter;
        originalScale = piece->originalScale;
        originalOrientation = piece->originalOrientation;
        tileMoved = piece->tileMoved;
        pieceMask = piece->pieceMask;
        puzzlePieceFileName = piece->puzzlePieceFileName;
    }
}

void PuzzlePiecesPlacement::setPieceMask (SxImageAlphaByte* mask)
{
    // The new reference is taken before the old one is dropped, so handing in the mask already
    // held does not free it.
    pieceMask = SxImageRef<SxImageAlphaByte>::retain (mask);
}

void PuzzlePiecesPlacement::saveProperties (const LayerSaveOptions& options, SxPropertySet& parent,
                                            const juce::String& key, float imageWidth, float imageHeight)
{
    PhotoJoinerPlacement::saveProperties (options, parent, key, imageWidth, imageHeight);

    // The image size once for every piece, the piece's values under its key.
    const auto size = SxStoredPlacement::of (*this, imageWidth, imageHeight);
    writeStoredFields (parent, size, SxStoredPlacement::sizeFields());
    writeStoredFields (parent, *this, storedFields(), key);
    if (pieceMask != nullptr)
        saveMask (parent, key + maskImageKey, *pieceMask, options);
}

void PuzzlePiecesPlacement::loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent,
                                            const juce::String& key, float currentWidth, float currentHeight,
                                            LayerLoadReport* report)
{
    SxStoredPlacement size;
    readStoredFields (parent, size, SxStoredPlacement::sizeFields());
    QuadPoint stored ((float) size.imageWidth, (float) size.imageHeight);
    // A stored width or height of 0 makes the current size stand in for both, so the shift below
    // is zero.
    if (stored.x == 0.0f || stored.y == 0.0f)
        stored = QuadPoint (currentWidth, currentHeight);

    // Must come before the shift, which adjusts the centre read here. For a width stored as 1000
    // and now 1200, a centre at x 300 moves to 400 and stays 200 left of the middle.
    readStoredFields (parent, *this, storedFields(), key);
    // The generated centre moves by half the change of image size.
    originalCenter.x += (currentWidth - stored.x) * 0.5f;
    originalCenter.y += (currentHeight - stored.y) * 0.5f;

    // Assigned whatever the result, so a mask held from before does not outlive a load.
    pieceMask = loadMask (parent, key + maskImageKey, options, report);

    PhotoJoinerPlacement::loadProperties (options, parent, key, currentWidth, currentHeight, report);
}
