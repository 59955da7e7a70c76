/*
 * Runs the puzzle layer's editing side: its settings record, the wizard that previews and
 * generates a layout, changes to pieces, and saving and loading. Named controls arrive in
 * controlChanged, which opens the wizard, inverts masks or resets pieces. The wizard's preview and
 * apply steps come through generateFromWizard, and wizardPreviewActive ties these to the overlay
 * pass. The layer works with two placement tools, the base class's for pieces and its own layout
 * tool for cut-outs and the conform shape, so the tool callbacks first ask which one is calling.
 * Work that changes what a render reads goes through retryAfterRender and may run later.
 */
#include "layers/PuzzlePieces/PuzzlePieces.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxStoredFields.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerCallback.h"
#include "layers/LayerLoadReport.h"
#include "layers/PuzzlePieces/PuzzlePiecePixels.h"
#include "layers/LayerMessageRetry.h"
#include "layers/PhotoJoinerWizardFactory.h"
#include "layers/PuzzlePieces/PuzzleMaskStorage.h"
#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxMainTabComponent.h"

#include <algorithm>

using namespace PuzzleMaskStorage;

namespace
{
// Searches depth first and returns the first match; the root's own name is not tested. A null root
// gives null, so callers can pass a wizard pointer that has already cleared itself.
juce::Component* findNamedDescendant (juce::Component* root, const juce::String& name)
{
    if (root == nullptr)
        return nullptr;
    for (auto* child : root->getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findNamedDescendant (child, name))
            return found;
    }
    return nullptr;
}

// Each byte v becomes 255 - v, so 0 turns into 255 and 200 into 55. A second call restores the
// mask. The bytes change in place, so a mask that others may hold goes through ownMask first.
void invertBytes (SxImageAlphaByte& mask)
{
    // Both sides are widened before the multiplication, so the product is not limited to the range
    // of int.
    const size_t count = (size_t) mask.getWidth() * (size_t) mask.getHeight();
    for (size_t i = 0; i < count; ++i)
        mask.pixels[i] = (juce::uint8) (255 - mask.pixels[i]);
}

/** The mask a holder may change in place: a shared one (undo snapshots, copies) is copied first. */
SxImageAlphaByte& ownMask (SxImageRef<SxImageAlphaByte>& mask)
{
    // A count above 1 means that someone else still refers to these bytes. Pointing this holder at
    // a clone leaves the other holders with the mask as it was.
    if (mask->getReferenceCount() > 1)
        mask = SxImageRef<SxImageAlphaByte>::adopt (mask->clone());
    return *mask;
}
} // namespace

//==============================================================================
PuzzlePieces::PuzzlePieces() : weakSelf (this) { initDefaults(); }

PuzzlePieces::~PuzzlePieces()
{
    // While this part still exists: an open wizard's pending load or generation never reaches it.
    if (puzzleWizard != nullptr)
        if (auto* factory = getPhotoJoinerWizardFactory())
            factory->releaseTileWizard (*puzzleWizard);
    releaseImage (workImage);

    // The application is told to drop the layout tool only if it is the current one; another
    // layer's tool stays active. This must happen in the destructor body, while the member still
    // exists to compare with.
    if (layoutPlacementTool != nullptr)
        if (auto* services = getLayerAppServices())
            if (services->getCurrentTool() == layoutPlacementTool.get())
                services->setCurrentTool (nullptr);
}

PuzzleAutoTileData& PuzzlePieces::getPuzzleSettings()
{
    // initDefaults replaces the tile layer's record before anything reads it here.
    jassert (dynamic_cast<PuzzleAutoTileData*> (settings.get()) != nullptr);
    // The unchecked cast relies on initDefaults, which the constructor calls, having put a
    // PuzzleAutoTileData in settings. The assertion above tests that in debug builds only, so any
    // code that replaces settings must keep to this type.
    return static_cast<PuzzleAutoTileData&> (*settings);
}

bool PuzzlePieces::isLayoutTool (const SxPlacementTool* tool) const
{
    // The null test matters before the layout tool is first created: without it a null tool would
    // equal the empty member and count as the layout tool.
    return tool != nullptr && tool == layoutPlacementTool.get();
}

//==============================================================================
Layer* PuzzlePieces::createNewInstance() { return new PuzzlePiecesPro(); }

void PuzzlePieces::initDefaults()
{
    // Replacing the record releases the previous one with its conform shape.
    settings = std::make_unique<PuzzleAutoTileData>();
    // The base class's defaults run second, so they find the puzzle's own record already in place.
    PhotoJoiner::initDefaults();
}

void PuzzlePieces::randomize()
{
    PhotoJoiner::randomize();

    // These values are set after the base class's randomize, so they win over whatever it chose. A
    // draw of 0.5 for r2 gives 3; the clamp keeps a draw of exactly 1, which would give 6, at
    // style 5.
    const float r1 = systemRandomFloat();
    const float r2 = systemRandomFloat();
    settings->grain = r1 * 0.15f;
    settings->imageShift = 0.0f;
    settings->tileRatio = clampTo (truncToInt (r2 * 6.0f), 0, 5);
    refreshPanels();
}

juce::String PuzzlePieces::getDefaultName() { return "Puzzle Pieces"; }

bool PuzzlePieces::usesAlternatePanelLayout() { return true; }

int PuzzlePieces::getPanelTabCount() { return 0; }

void PuzzlePieces::rebuildDefaultPresets() {}

void PuzzlePieces::resetForNewSourceImage (SxImageRgbaBytes* newSourceImage, bool flag)
{
    PhotoJoiner::resetForNewSourceImage (newSourceImage, flag);
    deleteAllCutouts();
    // The cut-outs and the conform shape belong to the layout of the previous picture, so neither
    // is carried over to the new one.
    getPuzzleSettings().setConformShape (nullptr);
}

bool PuzzlePieces::needsOverlayPass() { return wizardPreviewActive; }

bool PuzzlePieces::hasAddTileTool() { return false; }

// Pieces are created as PuzzlePiecesPlacement, the type that the dynamic casts in this class look
// for before they touch tileMoved or the original position.
PhotoJoinerPlacement* PuzzlePieces::createPlacement() { return new PuzzlePiecesPlacement(); }

// The array owns the cut-outs, so clearing it deletes them. Pointers handed out earlier by
// getPlacementsForTool are invalid from here on.
void PuzzlePieces::deleteAllCutouts() { layoutTiles.clear(); }

void PuzzlePieces::deselectAllShapes()
{
    for (auto* cutout : layoutTiles)
        cutout->isSelected = false;
    getPuzzleSettings().conformPlacement.isSelected = false;
}

void PuzzlePieces::setInvertShapeControlsVisible (bool shouldBeVisible)
{
    // With the wizard closed getComponent gives null, the search finds nothing and the call does
    // nothing.
    for (auto* name : { "inverseButton", "inverseLabel" })
        if (auto* control = findNamedDescendant (puzzleWizard.getComponent(), name))
            control->setVisible (shouldBeVisible);
}

void PuzzlePieces::showMoveImageChecked()
{
    if (moveImageCheckbox != nullptr)
        presentCheckboxState (*moveImageCheckbox, moveImageChecked);
}

//==============================================================================
void PuzzlePieces::controlChanged (juce::Component* control)
{
    if (control == nullptr)
        return;

    const juce::String name = control->getName();
    auto& puzzle = getPuzzleSettings();

    if (name == "autoGenerateButton")
    {
        auto* factory = getPhotoJoinerWizardFactory();
        if (factory == nullptr)
            return;

        // The tool is made on the first opening and reused afterwards.
        if (layoutPlacementTool == nullptr)
            layoutPlacementTool = factory->createLayoutPlacementTool (*this);

        // The wizard opens with a definite selection: the first cut-out alone if there are any,
        // otherwise the conform shape if one is set.
        if (layoutTiles.isEmpty())
        {
            puzzle.conformPlacement.isSelected = puzzle.conformShape != nullptr;
        }
        else
        {
            deselectAllShapes();
            layoutTiles.getFirst()->isSelected = true;
        }

        // Without a wizard there is nothing to close the preview again.
        puzzleWizard = factory->openPuzzleWizard (*this, puzzle);
        if (puzzleWizard == nullptr)
            return;
        // Kept where releaseUI and the destructor make the factory forget this layer in it.
        tileWizard = puzzleWizard.getComponent();

        setInvertShapeControlsVisible (! layoutTiles.isEmpty() || puzzle.conformShape != nullptr);
        setActiveTool (layoutPlacementTool.get());
        wizardPreviewActive = true;
        requestRender();
        return;
    }

    if (name == "inverseButton")
    {
        // The masks are inverted in place: not under a render of the stack.
        const juce::WeakReference<Layer> self (this);
        // The retry may run after the layer or the button is gone, so both are held weakly and
        // checked. It enters controlChanged again from the top, so the selection is read as it is
        // at that time.
        const juce::Component::SafePointer<juce::Component> sender (control);
        if (retryAfterRender (*this,
                              [self, sender]
                              {
                                  if (auto* layer = dynamic_cast<PuzzlePieces*> (self.get()); layer && sender)
                                      layer->controlChanged (sender.getComponent());
                              }))
            return;

        for (auto* cutout : layoutTiles)
        {
            const auto* mask = cutout->shapeMask.get();
            if (! cutout->isSelected || mask == nullptr || mask->getWidth() < 1 || mask->getHeight() < 1)
                continue;
            invertBytes (ownMask (cutout->shapeMask));
        }

        if (puzzle.conformShape != nullptr && puzzle.conformPlacement.isSelected)
            invertBytes (ownMask (puzzle.conformShape));

        renderWholeImageNow (false);
        if (layerCallback != nullptr)
            layerCallback->repaintDocument();
        // The inversion is finished here; the base class is not told of this button.
        return;
    }

    // Turning or shifting pieces through these controls marks them as moved, just as a finished
    // drag does in finishSelectedPiecesMove. The call then goes on to the base class.
    if (name == "tileRotationSliderButton" || name == "tileLocationSliderButton")
    {
        for (auto* tile : getSelectedTiles())
            if (auto* piece = dynamic_cast<PuzzlePiecesPlacement*> (tile))
                piece->tileMoved = true;
    }
    else if (name == "gridButton")
    {
        const auto selection = getSelectedTiles();
        for (auto* tile : selection)
        {
            if (auto* piece = dynamic_cast<PuzzlePiecesPlacement*> (tile))
            {
                // The piece returns to its stored original place, size and angle. update must
                // follow the three assignments, because the box below is measured from the bounds,
                // and clearing tileMoved makes the piece count as unmoved again.
                piece->center = piece->originalCenter;
                piece->scale = piece->originalScale;
                piece->orientation = piece->originalOrientation;
                piece->update();
                piece->tileMoved = false;
            }
        }

        // The box spans all pieces, not just the selected ones, and is taken after the selected
        // ones are back in place. That gives the reset photos one common area to cover.
        PixelRect box;
        for (auto* tile : tiles)
        {
            const PixelRect r = tile->getBounds();
            box = PixelRect (std::min (box.left, r.left), std::min (box.top, r.top), std::max (box.right, r.right),
                             std::max (box.bottom, r.bottom));
        }

        const QuadPoint workingSize = workImage != nullptr
                                          ? QuadPoint ((float) workImage->getWidth(), (float) workImage->getHeight())
                                          : getWorkingSize();
        for (auto* tile : selection)
        {
            const QuadPoint photo = tile->customImage != nullptr ? QuadPoint ((float) tile->customImage->getWidth(),
                                                                              (float) tile->customImage->getHeight())
                                                                 : workingSize;
            // The photo covers the pieces' box, centred on it.
            PixelRect r = PixelRect::wholeImage ((int32_t) photo.x, (int32_t) photo.y);
            coverRect (r, box);
            auto& image = tile->imagePlacement;
            image.center = QuadPoint ((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
            // The edges are inclusive, hence the added 1: left 0 and right 99 give a width of 100
            // and a centre of 49.5.
            image.scale =
                QuadPoint ((float) truncToInt (r.right - r.left + 1.0f), (float) truncToInt (r.bottom - r.top + 1.0f));
            image.orientation = 0.0;
            image.update();
        }

        // The frame follows the moved pieces; the tool renders the whole picture with it.
        if (placementTool != nullptr)
            placementTool->refreshSelectionBox();
    }

    // The branches that did not return end here, as do names not handled above, so the base class
    // sees those controls after the puzzle's own changes.
    PhotoJoiner::controlChanged (control);
}

//==============================================================================
void PuzzlePieces::generateFromWizard (bool apply)
{
    // The preview changes what a render reads and the final layout deletes the pieces: both wait for a
    // render of the stack on another thread instead of being dropped.
    const juce::WeakReference<Layer> self (this);
    if (retryAfterRender (*this,
                          [self, apply]
                          {
                              if (auto* layer = dynamic_cast<PuzzlePieces*> (self.get()))
                                  layer->generateFromWizard (apply);
                          }))
        return;

    if (! apply)
    {
        // A preview request that was put off can arrive after the wizard closed or the layout was
        // applied. The flag is false by then and the request is dropped.
        if (! wizardPreviewActive)
            return;

        if (auto* factory = getPhotoJoinerWizardFactory())
        {
            if (puzzleWizard != nullptr)
            {
                const int index = factory->getSelectedListIndex (*puzzleWizard, "conformShapeImageList");
                const auto names = getResourceItemNames ("Puzzle_Conform", false);
                // With nothing selected the list names no item; the shape already chosen stays.
                if (juce::isPositiveAndBelow (index, names.size()))
                    settings->tileShape = names[index];
            }
        }
        requestRender();
        refreshPanels();
        return;
    }

    // The flag goes down first, so the renders that follow have no overlay pass and a late preview
    // request is ignored. The old pieces are deleted and the pending flags set before the undo
    // state is pushed and the render requested.
    wizardPreviewActive = false;
    deleteAllTiles();
    generateTilesPending = true;
    selectFirstTilePending = true;
    setActiveTool (placementTool);
    if (auto* services = getLayerAppServices())
        services->endWizard (panelTabs.empty() ? nullptr : panelTabs.front());
    pushUndoState();
    requestRender();
    refreshPanels();
}

void PuzzlePieces::puzzleWizardClosed()
{
    // Cleared before the render request, so that needsOverlayPass already answers false for it and
    // the preview disappears.
    wizardPreviewActive = false;
    puzzleWizard = nullptr;
    setActiveTool (placementTool);
    requestRender();
}

std::vector<SxPlacement*> PuzzlePieces::getPlacementsForTool (SxPlacementTool* tool)
{
    // Any tool but the layout tool gets the base class's answer. The layout tool gets pointers to
    // this layer's own objects, the conform placement first and only while a shape exists.
    if (! isLayoutTool (tool))
        return PhotoJoiner::getPlacementsForTool (tool);

    std::vector<SxPlacement*> result;
    auto& puzzle = getPuzzleSettings();
    if (puzzle.conformShape != nullptr)
        result.push_back (&puzzle.conformPlacement);
    for (auto* cutout : layoutTiles)
        result.push_back (cutout);
    return result;
}

void PuzzlePieces::tileSelectionChanged (SxPlacementTool* tool, SxPlacement* placement)
{
    PhotoJoiner::tileSelectionChanged (tool, placement);

    if (! isLayoutTool (tool) || puzzleWizard == nullptr)
        return;

    // The invert controls show as long as something that they could act on is selected, be it the
    // conform shape or at least one cut-out.
    bool anySelected = getPuzzleSettings().conformPlacement.isSelected;
    for (auto* cutout : layoutTiles)
        anySelected = anySelected || cutout->isSelected;
    setInvertShapeControlsVisible (anySelected);
}

void PuzzlePieces::placementChanged (SxPlacementTool* tool, SxPlacement* placement, const SxPlacement& before,
                                     bool finished)
{
    // Changes made with the layout tool concern cut-outs and the conform shape, not pieces, so
    // they stop here and do not reach the base class.
    if (isLayoutTool (tool))
        return;

    // Waiting for the finished change keeps the order of the pieces steady during a drag. The null
    // test stops a missing tool from matching an unset placementTool.
    if (finished && tool != nullptr && tool == placementTool)
        finishSelectedPiecesMove();

    PhotoJoiner::placementChanged (tool, placement, before, finished);
}

void PuzzlePieces::finishSelectedPiecesMove()
{
    const auto selection = getSelectedTiles();
    for (auto* tile : selection)
        if (auto* piece = dynamic_cast<PuzzlePiecesPlacement*> (tile))
            piece->tileMoved = true;

    // Moved pieces go to the end of the list and keep the selection's order. With A, B, C, D and a
    // selection of B, D, the list becomes A, C, D, B and then A, C, B, D. Walking the separate
    // selection list keeps the loop valid while tiles changes; each selected piece must be in
    // tiles, since erasing the end position is undefined.
    for (auto* tile : selection)
    {
        tiles.erase (std::find (tiles.begin(), tiles.end(), tile));
        tiles.push_back (tile);
    }
}

//==============================================================================
namespace
{
const SxStoredFields<PuzzlePieces>& styleFields()
{
    static const SxStoredFields<PuzzlePieces> fields { { "puzzleStyle", &PuzzlePieces::puzzleStyle } };
    return fields;
}

// The records between the two runs of fields, then the counted list of cut-outs.
const char* const conformShapeKey = "conformShape";
const char* const conformPlacementKey = "conformPlacement";
const char* const cutoutCountKey = "numLayoutTiles";
// The index is appended, giving layoutTile0, layoutTile1 and so on up to the stored count. Saving
// and loading share these keys, and changing one would make existing records unreadable under it.
const char* const cutoutKeyPrefix = "layoutTile";
} // namespace

const SxStoredFields<PuzzlePieces>& PuzzlePieces::storedFields()
{
    constexpr auto finite = SxStoredRead::finite;
    static const SxStoredFields<PuzzlePieces> fields {
        { "paperTexture", &PuzzlePieces::paperTexture, 0.25 },
        { "paperTextureScale", &PuzzlePieces::paperTextureScale, 0.5 },
        { "bevelSize", &PuzzlePieces::bevelSize, 1.0, finite, 0.5 },
    };
    return fields;
}

void PuzzlePieces::saveProperties (SxPropertySet& set, const LayerSaveOptions& options)
{
    PhotoJoiner::saveProperties (set, options);

    writeStoredFields (set, *this, storedFields());

    const auto& puzzle = getPuzzleSettings();
    if (puzzle.conformShape != nullptr)
        saveMask (set, conformShapeKey, *puzzle.conformShape, options);

    // Placements are written against the working size and with one rescale mode; loadProperties
    // passes the same pair, so the two must be changed together.
    const QuadPoint size = getWorkingSize();
    puzzle.conformPlacement.saveProperties (set, conformPlacementKey, size.x, size.y, rescaleUniformSmaller);

    writeStoredFields (set, *this, styleFields());
    set.setIntValue (cutoutCountKey, layoutTiles.size());
    for (int i = 0; i < layoutTiles.size(); ++i)
        layoutTiles[i]->saveProperties (options, set, cutoutKeyPrefix + juce::String (i), size.x, size.y);
}

void PuzzlePieces::loadProperties (SxPropertySet& set, const LayerSaveOptions& options, LayerLoadReport* report)
{
    // A missing count reads as 0 and a negative one is raised to 0, so such a record has no
    // cut-outs. The upper limit is checked before anything is allocated or changed.
    const int storedCutouts = std::max (0, set.getIntValue (cutoutCountKey, 0));
    if (storedCutouts > maxStoredCutouts)
    {
        if (report != nullptr)
            report->refuse ("the puzzle stores " + juce::String (storedCutouts) + " cut-outs, more than " +
                            juce::String (maxStoredCutouts));
        return;
    }

    // Everything of the puzzle's own is read first (its fields once the tile part has loaded) and taken
    // over only when the tile part loads too, so a refused record leaves the layer as it was.
    const auto loadedConform = loadMask (set, conformShapeKey, options, report);
    const QuadPoint size = getWorkingSize();
    SxPlacement loadedPlacement;
    loadedPlacement.loadProperties (set, conformPlacementKey, size.x, size.y, rescaleUniformSmaller);

    juce::OwnedArray<LayoutPuzzlePiecesPlacement> loadedCutouts;
    for (int i = 0; i < storedCutouts; ++i)
    {
        auto* cutout = loadedCutouts.add (new LayoutPuzzlePiecesPlacement());
        cutout->loadProperties (options, set, cutoutKeyPrefix + juce::String (i), size.x, size.y, report);
    }

    // Without a report from the caller a local one takes its place, so a refusal by the tile part
    // is still noticed. The earlier state is remembered because the same report has already been
    // through the mask loading: only a refusal that is new here stops the load.
    LayerLoadReport localReport;
    auto& tileReport = report != nullptr ? *report : localReport;
    const bool refusedBefore = tileReport.wasRefused();
    PhotoJoiner::loadProperties (set, options, &tileReport);
    if (tileReport.wasRefused() && ! refusedBefore)
        return;

    readStoredFields (set, *this, storedFields());
    readStoredFields (set, *this, styleFields());
    auto& puzzle = getPuzzleSettings();
    puzzle.setConformShape (loadedConform.get());
    puzzle.conformPlacement = loadedPlacement;
    // The swap hands over the loaded cut-outs, and the previous ones are deleted when the local
    // array goes out of scope.
    layoutTiles.swapWith (loadedCutouts);

    // The warning is built before the clamp so that it names the stored value: 7 is reported and
    // then becomes 5, and -1 becomes 0.
    if (! juce::isPositiveAndNotGreaterThan (settings->tileRatio, 5))
    {
        tileReport.addWarning ("the puzzle style " + juce::String (settings->tileRatio) +
                               " is not one of 0 to 5 and was held into that range");
        settings->tileRatio = clampTo (settings->tileRatio, 0, 5);
    }

    // A record that brought no pieces asks for a fresh layout; one with pieces keeps them as
    // loaded.
    generateTilesPending = tiles.empty();
}
