// The shapes of the puzzle layer: cut-outs and the conform shape picked in the wizard or loaded from
// the user's pictures, their deletion with the layout tool, the shape sheet and the piece factory.

#include "layers/PuzzlePieces/PuzzlePieces.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxRegionLabelling.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerCallback.h"
#include "layers/LayerImageListNames.h"
#include "layers/LayerMessageRetry.h"
#include "layers/PuzzlePieces/PuzzleShapeSheet.h"
#include "layers/SxInfoWizardOpener.h"

#include <atomic>

namespace
{
/** Names the cut-outs "shapeMask0", "shapeMask1", ... for the life of the process. */
std::atomic<int32_t> shapeMaskCounter { 0 };

// The counter is read and raised in one atomic step, so two threads asking at once still get
// different names.
juce::String nextShapeMaskFileName() { return "shapeMask" + juce::String (shapeMaskCounter++); }

/** The item of a pack group at a list index, empty when the index names none. */
juce::String itemAt (const juce::String& group, int index)
{
    const auto names = getResourceItemNames (group, false);
    // The range check turns away -1 as well as an index equal to the number of names.
    return juce::isPositiveAndBelow (index, names.size()) ? names[index] : juce::String();
}

/** The page of the window that says why a custom shape could not be used. */
juce::Image drawCustomShapeFailedPage()
{
    const int w = 640, h = 400;
    juce::Image page (juce::Image::ARGB, w, h, true);
    juce::Graphics g (page);
    g.fillAll (juce::Colour (0xfff4f4f4));

    // A usable picture: one plain shape on a plain background.
    const juce::Rectangle<float> example (40.0f, 60.0f, 220.0f, 220.0f);
    g.setColour (juce::Colours::white);
    g.fillRect (example);
    g.setColour (juce::Colour (0xff303030));
    juce::Path shape;
    // The star's outer radius of 95 stays inside the 220 wide square, whose half side is 110, so a
    // light margin is left all round it.
    shape.addStar (example.getCentre(), 5, 40.0f, 95.0f, 0.0f);
    g.fillPath (shape);

    g.setColour (juce::Colour (0xff202020));
    g.setFont (juce::Font (22.0f, juce::Font::bold));
    g.drawText ("This picture cannot be used as a shape", 290, 70, 330, 60, juce::Justification::topLeft);
    g.setFont (juce::Font (16.0f));
    g.drawMultiLineText ("Use a picture of one dark shape on a light background, or one light shape on a dark "
                         "background. Pictures with many separate spots, or with no shape at all, cannot be "
                         "turned into a puzzle shape.",
                         290, 140, 320);
    return page;
}

void openCustomShapeFailedWindow()
{
    SxInfoWizardRequest request;
    request.name = "failedToLoadCustomShapeWizard";
    request.pages.add (drawCustomShapeFailedPage());
    request.forceOpen = true;
    request.width = 680;
    request.height = 477;
    request.showMoreInfoButton = true;
    openSxInfoWizard (request);
}
} // namespace

//==============================================================================
void PuzzlePieces::fitConformShape (SxImageAlphaByte* shape)
{
    auto& a = getPuzzleSettings();
    // A null shape is passed on too: that takes the conform shape away and leaves its placement as
    // it was.
    a.setConformShape (shape);
    if (shape == nullptr)
        return;

    const QuadPoint work = getWorkingSize();
    auto& p = a.conformPlacement;
    // Placements are in working-size coordinates: on a 2000 by 1000 area the shape is centred at
    // 1000, 500.
    p.center = { work.x * 0.5f, work.y * 0.5f };
    p.scale = PuzzleShapeSheet::fitConformSize (shape->getWidth(), shape->getHeight(), (int) work.x, (int) work.y);
    p.orientation = 0.0;
    p.isSelected = true;
    p.update();
}

// Appends one selected cut-out and leaves the selection of the others alone. Callers therefore
// deselect first, and call finishShapeChange afterwards to show the result.
void PuzzlePieces::addCutout (SxImageAlphaByte* mask, QuadPoint size)
{
    const QuadPoint work = getWorkingSize();
    auto* cutout = layoutTiles.add (new LayoutPuzzlePiecesPlacement());
    cutout->setShapeMask (mask);
    cutout->shapeMaskFileName = nextShapeMaskFileName();
    cutout->scale = size;
    const float r1 = systemRandomFloat();
    const float r2 = systemRandomFloat();
    // Draws of 0.25 and 0.5 on a 2000 by 1000 area put the centre at 500, 500. Only the centre is
    // placed this way, so part of a cut-out may reach over the edge.
    cutout->center = { r1 * work.x, r2 * work.y };
    cutout->orientation = 0.0;
    cutout->isSelected = true;
    cutout->update();
}

// The common last step of placing a shape, called once the cut-outs and the conform shape are in
// their final state, because the controls and the render both read them.
void PuzzlePieces::finishShapeChange()
{
    // One cut-out or a conform shape is enough to show the controls. They go away when the user
    // picks the empty conform item and no cut-out is left.
    setInvertShapeControlsVisible (! layoutTiles.isEmpty() || getPuzzleSettings().conformShape != nullptr);
    if (layoutPlacementTool != nullptr)
        setActiveTool (layoutPlacementTool.get());
    renderWholeImageNow (false);
    if (layerCallback != nullptr)
        layerCallback->repaintDocument();
}

//==============================================================================
void PuzzlePieces::imageListSelectionChanged (GenericImageList* list, int index)
{
    const juce::String listName = getImageListName (list);

    if (listName == "addShapeImageList" || listName == "conformShapeImageList")
        pickShape (listName, index);
    else
        PhotoJoiner::imageListSelectionChanged (list, index);
}

// May run twice for one pick: if a render is busy it queues itself and starts again from the top.
// The item is looked up only after that wait, so nothing is loaded for a call that is put off.
void PuzzlePieces::pickShape (const juce::String& listName, int index)
{
    // A built-in cut-out or conform shape changes the shapes a render of the stack reads: it waits.
    const juce::WeakReference<Layer> self (this);
    // True means the call was put off, so this one must end here or the shape would be added
    // twice. If the layer is deleted meanwhile, the weak reference gives null and the queued call
    // does nothing.
    if (retryAfterRender (*this,
                          [self, listName, index]
                          {
                              if (auto* layer = dynamic_cast<PuzzlePieces*> (self.get()))
                                  layer->pickShape (listName, index);
                          }))
        return;

    if (listName == "addShapeImageList")
    {
        // An item that is not there or does not load adds nothing and keeps the selection.
        const juce::String name = itemAt ("Puzzle_Cutout", index);
        if (name.isEmpty())
            return;
        // The reference takes ownership at once, so the early returns below release the image.
        const auto loaded = SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("Puzzle_Cutout", name));
        if (loaded == nullptr)
            return;
        const auto mask = SxImageRef<SxImageAlphaByte>::adopt (PuzzleShapeSheet::makeBuiltInCutoutMask (*loaded));
        if (mask == nullptr)
            return;

        // Has to come before addCutout, which selects the new cut-out: afterwards it would clear
        // that selection too.
        deselectAllShapes();
        addCutout (mask.get(), PuzzleShapeSheet::builtInCutoutSize (mask->getWidth(), mask->getHeight()));
        finishShapeChange();
    }
    else if (listName == "conformShapeImageList")
    {
        const juce::String name = itemAt ("Puzzle_Conform", index);
        if (name.isEmpty())
            return;

        // Stays null for "00_shape", the item that stands for no conform shape. The null then runs
        // through fitConformShape, which removes the current one.
        SxImageRef<SxImageAlphaByte> crop;
        if (name != "00_shape")
        {
            const auto loaded = SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask ("Puzzle_Conform", name));
            if (loaded == nullptr)
                return;
            crop = SxImageRef<SxImageAlphaByte>::adopt (PuzzleShapeSheet::cropToContent (*loaded));
            if (crop == nullptr)
            {
                // An item that does not load is dropped silently, but one that loads and gives no
                // crop is explained to the user. The current shape is still in place at this
                // point.
                openCustomShapeFailedWindow();
                return;
            }
        }

        getPuzzleSettings().setConformShape (nullptr);
        deselectAllShapes();
        fitConformShape (crop.get());
        finishShapeChange();
    }
}

void PuzzlePieces::customShapeLoaded (SxImageAlphaByte* loadedMask, juce::Component* button)
{
    // Ownership is taken before any check, so the mask is also released when the button is unknown
    // or the picture is refused.
    const auto mask = SxImageRef<SxImageAlphaByte>::adopt (loadedMask);
    if (mask == nullptr)
        return;

    const juce::String buttonName = button != nullptr ? button->getName() : juce::String();
    // The button's name alone decides the use: "addCustomShapeButton" makes a cut-out,
    // "addCustomShapeButton2" a conform shape, and any other name or no button ends the call.
    const bool cutout = buttonName == "addCustomShapeButton";
    if (! cutout && buttonName != "addCustomShapeButton2")
        return;

    // Works on the mask in place, so both branches below go on with the prepared pixels.
    if (! prepareShapeMask (*mask, 30))
    {
        openCustomShapeFailedWindow();
        return;
    }

    if (cutout)
    {
        if (! PuzzleShapeSheet::resizeLongSideTo (*mask, 3000.0f, 4))
        {
            openCustomShapeFailedWindow();
            return;
        }
        placeCustomShape (mask, true);
    }
    else
    {
        // Cropped before resizing, so the long side of 3000 is measured on the shape itself and
        // not on the empty margin around it. A cut-out keeps its margin.
        const auto crop = SxImageRef<SxImageAlphaByte>::adopt (PuzzleShapeSheet::cropToContent (*mask));
        if (crop == nullptr || ! PuzzleShapeSheet::resizeLongSideTo (*crop, 3000.0f, 4))
        {
            openCustomShapeFailedWindow();
            return;
        }
        placeCustomShape (crop, false);
    }
}

void PuzzlePieces::placeCustomShape (SxImageRef<SxImageAlphaByte> shape, bool cutout)
{
    // The new shape changes what a render of the stack reads: it waits for the render, keeping the mask.
    const juce::WeakReference<Layer> self (this);
    // All steps that can refuse the picture were done by the caller, so a repeat after the render
    // only has to place the shape.
    if (retryAfterRender (*this,
                          [self, shape, cutout]
                          {
                              if (auto* layer = dynamic_cast<PuzzlePieces*> (self.get()))
                                  layer->placeCustomShape (shape, cutout);
                          }))
        return;

    if (cutout)
    {
        deselectAllShapes();
        const float r = systemRandomFloat();
        addCutout (shape.get(), PuzzleShapeSheet::customCutoutSize (shape->getWidth(), shape->getHeight(), r));
    }
    else
    {
        // Only the cut-outs need clearing here, since fitConformShape selects the conform shape
        // itself.
        for (auto* c : layoutTiles)
            c->isSelected = false;
        fitConformShape (shape.get());
    }

    finishShapeChange();
}

void PuzzlePieces::deletePlacementsForTool (SxPlacementTool* tool)
{
    if (! isLayoutTool (tool))
    {
        PhotoJoiner::deletePlacementsForTool (tool);
        return;
    }

    bool removed = false;
    // Runs from the end so that a removal does not shift tiles still to be visited. With tiles 1
    // and 2 selected, 2 goes first and 1 keeps its index.
    for (int i = layoutTiles.size(); --i >= 0;)
        if (layoutTiles.getUnchecked (i)->isSelected)
        {
            layoutTiles.remove (i);
            removed = true;
        }

    auto& a = getPuzzleSettings();
    if (a.conformPlacement.isSelected)
    {
        a.conformPlacement.isSelected = false;
        // Must be read before the shape is cleared on the next line. A selected placement without
        // a shape does not count as a removal.
        removed = removed || a.conformShape != nullptr;
        a.setConformShape (nullptr);
    }

    // With nothing removed, the panels and the picture are still right and no render is spent.
    if (! removed)
        return;

    if (! layoutTiles.isEmpty())
    {
        // The selected tiles are gone, so the first one left is chosen to keep exactly one shape
        // selected for the next action.
        layoutTiles.getFirst()->isSelected = true;
        a.conformPlacement.isSelected = false;
    }
    else if (a.conformShape != nullptr)
    {
        // Reached when the last cut-outs were deleted while an unselected conform shape stayed
        // behind.
        a.conformPlacement.isSelected = true;
    }

    refreshPanels();
    renderWholeImageNow (false);
    if (layerCallback != nullptr)
        layerCallback->repaintDocument();
}

//==============================================================================
SxImageAlphaByte* PuzzlePieces::buildShapeSheet()
{
    const auto& a = getPuzzleSettings();
    const QuadPoint work = getWorkingSize();
    return PuzzleShapeSheet::build (a.tileRatio, a.tileSize, tileInset, (int) work.x, (int) work.y, &styleTiles);
}

PuzzlePiecesPlacement* PuzzlePieces::createPiecesFromRegions (int32_t index, QuadPoint centre, QuadPoint size)
{
    const auto& a = getPuzzleSettings();
    auto* piece = new PuzzlePiecesPlacement();

    // The seed comes from the settings seed, the exact centre and the index, so laying out the
    // same pieces again gives each the same random look.
    piece->seed = seedFromFloat (PuzzleShapeSheet::pieceSeedValue (a.seed, centre.x, centre.y, index));
    seedSharedRandom (piece->seed);

    // The fraction is dropped only for the placement, 120.8 becoming 120; the seed above used the
    // full value.
    piece->center = { (float) truncToInt (centre.x), (float) truncToInt (centre.y) };
    piece->scale = size;
    piece->orientation = 0.0;
    piece->update();

    const QuadPoint work = getWorkingSize();
    auto& image = piece->imagePlacement;
    image.center = { work.x * 0.5f, work.y * 0.5f };
    const float r1 = sharedRandomFloat();
    // With r1 at 0.5 and imageShift at 1 the picture grows by 5 percent. An imageShift of 0 leaves
    // it at the working size.
    const float grow = 1.0f + r1 * 0.1f * a.imageShift;
    image.scale = { work.x * grow, work.y * grow };
    // Drawn second, and even when imageShift is 0, so the shared sequence stands at the same point
    // afterwards whatever that setting is.
    const float r2 = sharedRandomFloat();
    // Moves the draw to either side of zero: 0.75 gives 0.025 and 0.25 gives -0.025, each times
    // imageShift.
    image.orientation = (r2 * 0.1f - 0.05f) * a.imageShift;
    image.update();

    applySettingsLook (*piece);

    piece->puzzlePieceFileName = "puzzlePieceFileName" + juce::String (index);
    tiles.push_back (piece);
    return piece;
}
