#pragma once

#include "layers/PuzzlePieces/PuzzlePieces.h"

/** The puzzle layer documents hold: it leaves the background to the layers below it, so its work image
    stays transparent outside the pieces. */
class PuzzlePiecesPro : public PuzzlePieces
{
public:
    PuzzlePiecesPro() = default;
    ~PuzzlePiecesPro() override = default;

    juce::String getClassName() const override { return "PuzzlePiecesPro"; }

    Layer* createNewInstance() override;
    bool usesOwnBackground() override;
    /** Clears workImage to transparent, unless it is the render buffer of a full-size render. */
    void updateBackgroundImage (LayerRenderContext& context) override;

private:
    JUCE_DECLARE_NON_COPYABLE (PuzzlePiecesPro)
};
