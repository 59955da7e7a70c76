#pragma once

#include "layers/PhotoJoiner.h"
#include "layers/PuzzlePieces/LayoutPuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzleAutoTileData.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzlePiecesWizardDelegate.h"

#include <memory>

class SxImageAlphaByte;

/** The jigsaw-puzzle layer: the photo cut into pieces whose shapes come from a puzzle style, from cut-out
    shapes placed on the picture and from an optional conform shape that limits the outline. Each piece
    is a collage tile with its own mask, so the collage's tools, selection and stored form carry over.

    Documents hold the derived PuzzlePiecesPro: every way of making a puzzle layer gives one. */
class PuzzlePieces : public PhotoJoiner, public PuzzlePiecesWizardDelegate
{
public:
    PuzzlePieces();
    ~PuzzlePieces() override;

    juce::String getClassName() const override { return "PuzzlePieces"; }

    //==============================================================================
    /** Lists the tile layer knows go to it; the wizard's cut-out and conform lists are picked here. */
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    /** A new PuzzlePiecesPro. */
    Layer* createNewInstance() override;
    void initDefaults() override;
    /** The tile layer's draws, then two more: grain and puzzle style. */
    void randomize() override;
    juce::String getDefaultName() override;
    bool usesAlternatePanelLayout() override;
    int getPanelTabCount() override;
    void controlChanged (juce::Component* control) override;
    void refreshPanels() override;
    void rebuildDefaultPresets() override;
    void saveProperties (SxPropertySet& set, const LayerSaveOptions& options) override;
    /** Refuses (report) more than maxStoredCutouts cut-outs; a style outside 0..5 is held into that range
        and reported. */
    void loadProperties (SxPropertySet& set, const LayerSaveOptions& options,
                         LayerLoadReport* report = nullptr) override;
    void resetForNewSourceImage (SxImageRgbaBytes* newSourceImage, bool flag) override;
    void setVisible (bool shouldBeVisible) override;
    bool needsOverlayPass() override;
    bool hasAddTileTool() override;
    PhotoJoinerPlacement* createPlacement() override;

    //==============================================================================
    void generateFromWizard (bool apply) override;
    void puzzleWizardClosed() override;
    std::vector<SxPlacement*> getPlacementsForTool (SxPlacementTool* tool) override;
    void placementChanged (SxPlacementTool* tool, SxPlacement* placement, const SxPlacement& before,
                           bool finished) override;
    void tileSelectionChanged (SxPlacementTool* tool, SxPlacement* placement = nullptr) override;

    //==============================================================================
    // Generation (cut-outs, conform shape, shape sheet, pieces): PuzzlePiecesShapes.cpp and
    // PuzzlePiecesGenerate.cpp.

    /** A custom shape (handed over) for "addCustomShapeButton" (a cut-out) or "addCustomShapeButton2" (the
        conform shape); a picture that makes no usable shape opens the failure window and changes nothing. */
    void customShapeLoaded (SxImageAlphaByte* mask, juce::Component* button) override;
    /** With the layout tool: removes the selected cut-outs and conform shape. */
    void deletePlacementsForTool (SxPlacementTool* tool) override;

    /** The shape sheet of the puzzle style at the working size (count 1, the caller's); none when the
        style's tile is not in the resource pack. Runs on the render thread. */
    SxImageAlphaByte* buildShapeSheet();

    /** Makes the piece of sheet region index at centre and size (sheet pixels), with its look drawn from
        its own seed, and appends it to tiles. Runs on the render thread. */
    PuzzlePiecesPlacement* createPiecesFromRegions (int32_t index, QuadPoint centre, QuadPoint size);

    /** Replaces the pieces by one per light region of the shape sheet, with the cut-outs made pieces of
        their own and the conform shape trimming the rest; placed on workImage and shuffled. Runs inside
        the render; touches no widget. */
    virtual void createPuzzleMasks();

    //==============================================================================
    // Rendering (pieces, output, wizard preview and overlay): PuzzlePiecesRender.cpp.

    //==============================================================================
    /** The end of a drag with the placement tool: the selected pieces are marked moved and drawn last,
        in their order. */
    void finishSelectedPiecesMove();

    /** Shows or hides the wizard's "Invert Shape" controls while the wizard is open. */
    void setInvertShapeControlsVisible (bool shouldBeVisible);

    /** Releases every cut-out. */
    void deleteAllCutouts();

    /** Clears isSelected of every cut-out and of the conform placement. */
    void deselectAllShapes();

    PuzzleAutoTileData& getPuzzleSettings();

    /** Shows moveImageChecked on the tool bar's checkbox without changing it (posted after generation). */
    void showMoveImageChecked();

    /** The layer as the checkbox message holds it, safe to copy from the render thread. */
    juce::WeakReference<Layer> getWeakReference() const { return weakSelf; }

    //==============================================================================
    static constexpr int maxStoredCutouts = 1000;

    float paperTexture = 0.25f;
    float paperTextureScale = 0.5f;
    float bevelSize = 0.5f;
    /** The wizard is open and its preview is shown. */
    bool wizardPreviewActive = false;
    /** The preview mask of the preview render, owned; released by every render. */
    SxImageAlphaByte* wizardPreviewImage = nullptr;
    /** The cut-out shapes in the order they were added. */
    juce::OwnedArray<LayoutPuzzlePiecesPlacement> layoutTiles;
    /** Kept only for the stored form. */
    int32_t puzzleStyle = 0;
    /** The tool that moves the cut-outs and the conform shape; made the first time the wizard opens. */
    std::unique_ptr<SxTool> layoutPlacementTool;
    /** The open wizard, owned by its slide-in; none once the slide-in has deleted it. */
    juce::Component::SafePointer<juce::Component> puzzleWizard;

private:
    bool isLayoutTool (const void* tool) const;

    /** Gives the settings the conform shape (one reference taken; none removes it) fitted whole into the
        picture, centred and selected. */
    void fitConformShape (SxImageAlphaByte* shape);
    /** Appends a selected cut-out of that mask (one reference taken) and size at a random place. */
    void addCutout (SxImageAlphaByte* mask, QuadPoint size);
    /** After a shape was added or replaced: wizard controls, layout tool, render and repaint. */
    void finishShapeChange();

    juce::WeakReference<Layer> weakSelf;

    JUCE_DECLARE_NON_COPYABLE (PuzzlePieces)
};
