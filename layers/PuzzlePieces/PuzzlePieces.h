#pragma once

#include "layers/PhotoJoiner.h"
#include "layers/PuzzlePieces/LayoutPuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PieceOverlapCache.h"
#include "layers/PuzzlePieces/PuzzleAutoTileData.h"
#include "layers/PuzzlePieces/PuzzlePieceDrawMap.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzleRenderCaches.h"
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"
#include "layers/PuzzlePieces/PuzzlePiecesWizardDelegate.h"

#include <functional>
#include <map>
#include <memory>

class SxImageAlphaByte;
struct FloatMap;
struct KeptPiecePass;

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
    /** The collage's main panel, then the puzzle's multi-selection, selection and whole-puzzle panels. */
    void createPanels() override;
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

    /** Decodes and scales the style's tile for the next sheet now, so that it can be done beside other
        start-up work (a photo's decoding); the sheet is the same either way. Safe on any thread. */
    void prepareStyleTile();

    /** Makes the pieces that the layer's next render would make first (nothing when it has pieces or is
        not waiting for them), without drawing: a full-size render then gives the bytes it gives after a
        working-size render, so a caller that wants only the full-size image can skip that one. */
    void makePendingPieces();

    /** Makes the piece of sheet region index at centre and size (sheet pixels), with its look drawn from
        its own seed, and appends it to tiles. Runs on the render thread. */
    PuzzlePiecesPlacement* createPiecesFromRegions (int32_t index, QuadPoint centre, QuadPoint size);

    /** Replaces the pieces by one per light region of the shape sheet, with the cut-outs made pieces of
        their own and the conform shape trimming the rest; placed on workImage and shuffled. Runs inside
        the render; touches no widget. */
    virtual void createPuzzleMasks();

    //==============================================================================
    // Rendering (pieces, output, wizard preview and overlay): PuzzlePiecesRender.cpp.
    /** The pieces over the layers below; while the wizard's preview is on, the pale photo and the sheet. */
    void render (LayerRenderContext& context) override;
    /** The running image with workImage over it inside the region, and the drag preview. */
    SxImageRgbaBytes* renderIfDirty (LayerRenderContext& context) override;
    /** The wizard's preview: the style's pieces over black, weighted by the conform shape, cut-outs in red. */
    SxImageRgbaBytes* renderOverlay (LayerRenderContext& context) override;
    /** True when some pixel is at least 200 in both the piece's mask and the mask of a piece before it. */
    bool overlapsLowerPieces (const PhotoJoinerPlacement& piece);
    /** The pair answers of overlapsLowerPieces, kept from render to render. */
    PieceOverlapCache overlapCache;

    /** What the last render did with each piece it drew, in drawing order (read by tests). */
    struct PieceRenderTrace
    {
        const PhotoJoinerPlacement* piece = nullptr;
        /** 1: drawn with the pieces that lie on no lower piece; 2: one by one, over them. */
        int pass = 1;
        /** The look's four draws (TileLook::Draw), then the two of its texture offset (second pass only). */
        float draws[6] { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f };
        /** Paper-fade draws: one per piece pixel inside its photo. */
        int fadeDraws = 0;
        int grainChoice = 0;
        float gamma = 1.0f;
        PixelRect shadowBounds;
    };
    std::vector<PieceRenderTrace> lastPieceTrace;
    /** Called with the height field as the first pass leaves it (no piece) and as each second-pass piece
        leaves it before its shadow (tests look at it). */
    std::function<void (int pass, const PhotoJoinerPlacement* piece, const FloatMap& heights)> heightProbe;

    /** The layer's three grain masks (the first serves every piece at full size), kept between renders. */
    PuzzleGrainCache grainCache;
    void releaseGrainCache();

    using BevelField = PuzzleBevelField;
    std::map<const PhotoJoinerPlacement*, std::unique_ptr<BevelField>> bevelFields;
    /** Each piece's pixel flags from earlier working-size renders. */
    std::map<const PhotoJoinerPlacement*, std::unique_ptr<PuzzlePieceDrawMap>> drawMaps;
    /** Each first-pass piece's whole pixel pass from the last full working-size render, with its inputs. */
    std::map<const PhotoJoinerPlacement*, std::unique_ptr<KeptPiecePass>> keptPasses;
    /** How many pieces the last render laid from keptPasses (read by tests). */
    int keptPassesLaid = 0;
    /** Whether each piece showed its background in the last working-size render that drew it: a partial
        render draws only the pieces near its region, and the others still show what they showed. */
    std::map<const PhotoJoinerPlacement*, bool> piecesLeavingImage;

private:
    void drawPieces (LayerRenderContext& context);
    /** The item of the cut-out or conform list at index, after any render of the stack has ended. */
    void pickShape (const juce::String& listName, int index);
    /** A prepared custom mask as a cut-out or the conform shape, after any render of the stack has ended. */
    void placeCustomShape (SxImageRef<SxImageAlphaByte> shape, bool cutout);
    void renderWizardPreview (LayerRenderContext& context);
    /** Drops the wizard's preview mask. */
    void releaseWizardPreviewImage();
    void updateGrainCache (const LayerRenderContext& context);
    /** The full-image buffers of the previews (a full-size render has its own). */
    PuzzleRenderScratch renderScratch;
    /** The pieces' paper texture, decoded from the resource pack once. */
    SxImageRef<SxImageAlphaByte> paperTextureMask;
    /** The style tile of the last sheet, kept for the next one. */
    PuzzleTileCache styleTiles;
    /** Forgets the fields and draw maps of pieces no longer in tiles. */
    void pruneBevelFields();
    /** The tiles as the last prune saw them: while they stay, no entry can have lost its piece (entries
        are made only for pieces in tiles), and a drag renders many times a second. */
    std::vector<PhotoJoinerPlacement*> prunedTiles;
    /** How far beyond a point the shading's cast shadows can reach at the heights pieces get. */
    PixelRect getShadowMargin (const LayerRenderContext& context) const;
    /** The piece's bounds grown as its pixel pass is, then by the shadow margin. */
    static PixelRect getPieceReach (const PhotoJoinerPlacement& piece, const PixelRect& margin);

public:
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

    /** The puzzle's own stored keys that follow the tile part's, in the order they are written. */
    static const std::vector<SxStoredField<PuzzlePieces>>& storedFields();

    float paperTexture = 0.25f;
    float paperTextureScale = 0.5f;
    float bevelSize = 0.5f;
    /** The wizard is open and its preview is shown. */
    bool wizardPreviewActive = false;
    /** The preview mask of the preview render, owned; released by every render. */
    SxImageRef<SxImageAlphaByte> wizardPreviewImage;
    /** The cut-out shapes in the order they were added. */
    juce::OwnedArray<LayoutPuzzlePiecesPlacement> layoutTiles;
    /** Kept only for the stored form. */
    int32_t puzzleStyle = 0;
    /** The tool that moves the cut-outs and the conform shape; made the first time the wizard opens. */
    std::unique_ptr<SxPlacementTool> layoutPlacementTool;
    /** The open wizard, owned by its slide-in; none once the slide-in has deleted it. */
    juce::Component::SafePointer<juce::Component> puzzleWizard;

private:
    bool isLayoutTool (const SxPlacementTool* tool) const;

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
