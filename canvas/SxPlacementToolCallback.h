#pragma once

#include "imaging/QuadPoint.h"

#include <vector>

namespace juce
{
class Graphics;
}

class GenericAppDocument;
class SxPlacement;
class SxPlacementTool;

/** How a placement tool reaches the owner of the placements it edits. The tool never keeps the list it
    is handed; it asks again for nearly every step. */
class SxPlacementToolCallback
{
public:
    /** A placement (or the tool's group placement) changed; before is its state before the step
        (finished false) or before the whole gesture (finished true). */
    virtual void placementChanged (SxPlacementTool* tool, SxPlacement* placement, const SxPlacement& before,
                                   bool finished) = 0;

    /** The placements the tool edits; the last one is the topmost. */
    virtual std::vector<SxPlacement*> getPlacementsForTool (SxPlacementTool* tool) = 0;

    /** The selection changed; placement is the clicked or single selected one, else none. */
    virtual void tileSelectionChanged (SxPlacementTool* tool, SxPlacement* placement) = 0;

    /** True: each drag or nudge step renders the changed region; false: the canvas is only repainted. */
    virtual bool rendersWhileDragging (SxPlacementTool* tool) { return true; }

    virtual void paintOverPlacements (SxPlacementTool* tool, juce::Graphics& g, GenericAppDocument* document) {}

    /** Delete or Backspace was pressed. */
    virtual void deletePlacementsForTool (SxPlacementTool* tool) = 0;

    virtual void editBadgeClicked (SxPlacementTool* tool, SxPlacement* placement) {}
    /** placement is none for the badge of the selection box. */
    virtual void deleteBadgeClicked (SxPlacementTool* tool, SxPlacement* placement) {}
    virtual void duplicateBadgeClicked (SxPlacementTool* tool, SxPlacement* placement) {}

    /** Minimum width (x) and height (y) for side-handle resizing. */
    virtual QuadPoint getMinimumPlacementSize (SxPlacementTool* tool) { return QuadPoint (50.0f, 50.0f); }

protected:
    // Implementers are never deleted through this interface.
    ~SxPlacementToolCallback() = default;
};
