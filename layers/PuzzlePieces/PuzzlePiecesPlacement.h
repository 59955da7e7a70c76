#pragma once

#include "layers/PhotoJoinerPlacement.h"

class SxImageAlphaByte;

/** One jigsaw piece: a collage tile with the shape it was cut to and the place the generator gave it. */
class PuzzlePiecesPlacement : public PhotoJoinerPlacement
{
public:
    PuzzlePiecesPlacement() = default;
    /** Releases the piece mask; the tile part releases its picture. */
    ~PuzzlePiecesPlacement() override;

    /** The tile update, then the piece's own curl depth (curl x 0.75 x 7 in floats). */
    void update() override;

    /** What the tile copies, then the original values, the moved flag, the mask (shared, one more
        reference) and the file name when the source is a piece; no update. */
    void copyFrom (const PhotoJoinerPlacement& other) override;

    /** The tile record under key, then into parent itself the image size ("origImageSize.x/y", shared by
        every piece) and the piece's own values under key-prefixed names, its mask as "maskImage". */
    void saveProperties (const LayerSaveOptions& options, SxPropertySet& parent, const juce::String& key,
                         float imageWidth, float imageHeight) override;

    /** The piece's own values, its generated centre moved by half the change of image size, then the tile
        record. A mask that does not read leaves the piece without one (reported). */
    void loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent, const juce::String& key,
                         float currentWidth, float currentHeight, LayerLoadReport* report = nullptr) override;

    using PhotoJoinerPlacement::loadProperties;
    using PhotoJoinerPlacement::saveProperties;

    virtual bool hasTileBeenMoved() const { return tileMoved; }

    /** Hands the piece a mask it takes one reference to (none releases it). */
    void setPieceMask (SxImageAlphaByte* mask);

    /** The piece's own stored keys, each under the tile's key as a prefix, in the order they are written. */
    static const std::vector<SxStoredField<PuzzlePiecesPlacement>>& storedFields();

    QuadPoint originalCenter;
    QuadPoint originalScale;
    float originalOrientation = 0.0f;
    bool tileMoved = false;
    SxImageRef<SxImageAlphaByte> pieceMask;
    juce::String puzzlePieceFileName;

private:
    JUCE_LEAK_DETECTOR (PuzzlePiecesPlacement)
};
