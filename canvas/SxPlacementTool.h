#pragma once

#include "canvas/SxPlacementToolCallback.h"
#include "canvas/SxTool.h"
#include "imaging/SxPlacement.h"

#include <functional>
#include <vector>

class SxPlacementTool;

/** What a placement tool grabbed at the press; the values are those stored in layouts of old. */
enum class PlacementDragMode : int
{
    topLeftCorner = 0,
    bottomLeftCorner = 1,
    topRightCorner = 2,
    bottomRightCorner = 3,
    move = 5,
    none = 10,
    topSide = 20,
    bottomSide = 21,
    rightSide = 22,
    leftSide = 23,
    rubberBand = 50,
    editBadge = 100,
    deleteBadge = 101,
    duplicateBadge = 102
};

/** An object that follows every change step of a placement tool. A true return stops the notification of
    the linked objects after it for that step. */
class SxPlacementToolLinkedObject
{
public:
    virtual ~SxPlacementToolLinkedObject() = default;

    virtual bool placementReshaped (SxPlacement* placement, const SxPlacement& before) = 0;
    virtual bool placementMoved (SxPlacement* placement, const SxPlacement& before) = 0;
    virtual bool groupReshaped (const std::vector<SxPlacement*>& selected, const std::vector<SxPlacement>& before,
                                SxPlacement& box, const SxPlacement& boxBefore) = 0;
    virtual bool groupMoved (const std::vector<SxPlacement*>& selected, const std::vector<SxPlacement>& before,
                             SxPlacement& box, const SxPlacement& boxBefore) = 0;

    /** Set by SxPlacementTool::addLinkedObject. */
    SxPlacementTool* placementTool = nullptr;
};

/** The canvas tool that selects, moves, turns and resizes the placements a callback hands it (tiles,
    puzzle pieces, a wizard's source image). The selection lives in each placement's own flag; with two
    or more selected the tool keeps an axis-aligned selection box, which drags may turn and which is
    therefore state, rebuilt only when the selection changes or the tool is activated.

    Placement pointers are never kept between operations without being checked against a fresh list
    from the callback: a layer may delete placements behind the tool's back (undo, regeneration). */
class SxPlacementTool : public SxTool
{
public:
    static constexpr int nudgeTimerId = 10081;
    static constexpr int nudgeCommitDelayMs = 1000;
    static constexpr float hitRadius = 15.0f;
    static constexpr float badgeOffset = 24.0f;
    /** Margins (view pixels) around what a single-placement step and a selection-box step touched. */
    static constexpr float singleDragMargin = 50.0f;
    static constexpr float boxDragMargin = 95.0f;

    SxPlacementTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
                     const juce::Image& downImage);
    ~SxPlacementTool() override;

    //==============================================================================
    // SxTool
    void setActive (bool shouldBeActive) override;
    void timerCallback (int timerID) override;
    void paintOverDocument (juce::Graphics& g, const PixelRect& imageViewBounds) override;
    bool toolKeyPressed (const juce::KeyPress& key) override;
    bool toolKeyStateChanged (bool isKeyDown) override;
    void documentMouseMove (const SxPointerEvent& event) override;
    /** Decides what the press grabs and changes the selection; records the press. */
    void documentMouseDown (const SxPointerEvent& event) override;
    /** One step of the gesture: a single placement, the selection box and its members, or the rubber band. */
    void documentMouseDrag (const SxPointerEvent& event) override;
    /** Ends the gesture and reports it against the press states; dragMode becomes none. */
    void documentMouseUp (const SxPointerEvent& event) override;
    void documentMouseEnter (const SxPointerEvent&) override {}
    void documentMouseExit (const SxPointerEvent&) override {}

    //==============================================================================
    /** Rebuilds the selection box and renders the whole working image (not interactive). For layers
        that changed their placements themselves. */
    virtual void refreshSelectionBox();
    virtual void drawPlacementOutline (juce::Graphics& g, const PixelRect& area, SxPlacement* placement,
                                       bool withHandles, float opacity);
    /** The four side dots, only with sideHandlesEnabled. */
    virtual void drawResizeHandles (juce::Graphics& g, const PixelRect& area, SxPlacement* placement);
    /** A handle below the placement along its own axis; the tool's own overlay does not draw it. */
    virtual void drawRotationHandle (juce::Graphics& g, const PixelRect& area, SxPlacement* placement);
    virtual void drawBadges (juce::Graphics& g, const PixelRect& area, SxPlacement* placement);
    /** View coordinates of a badge: kind 0 delete, 1 edit, 2 duplicate, else the middle of the top edge. */
    virtual QuadPoint getBadgePosition (SxPlacement* placement, int kind);
    /** Selects the placement alone (or flips it with toggle); none clears the selection. */
    virtual void selectPlacement (SxPlacement* placement, bool toggle);
    /** The callback's placements whose flag is set, in its order; empty without a callback. */
    virtual std::vector<SxPlacement*> getSelectedPlacements();
    /** Union of the placements' bounds; (0, 0, 0, 0) for none. Damaged (non-finite) placements count for
        nothing. */
    virtual PixelRect getPlacementsBounds (const std::vector<SxPlacement*>& list);
    /** Something the tool can act on lies under the point (handles and badges within 15 view pixels). */
    virtual bool hitTestPlacements (const QuadPoint& imagePoint);
    /** Appends the object (not owned) and sets its back pointer. */
    virtual void addLinkedObject (SxPlacementToolLinkedObject* object);

    void setCallback (SxPlacementToolCallback* newCallback) noexcept { callback = newCallback; }
    SxPlacementToolCallback* getCallback() const noexcept { return callback; }
    bool isNudging() const noexcept { return nudging; }

    /** A placement whose numbers are all finite (a damaged file may give others). */
    static bool isUsable (const SxPlacement& placement);

    //==============================================================================
    // Options, set by the creator after construction.
    bool showEditBadge = false;
    bool showDeleteBadge = false;
    bool showDuplicateBadge = false;
    bool rubberBandEnabled = false;
    bool multiSelectEnabled = true;
    bool groupHandlesEnabled = false;
    bool sideHandlesEnabled = true;
    bool hoverOutlineEnabled = false;
    bool memberOutlinesEnabled = true;
    bool clickEmptyTogglesSelection = false;

    //==============================================================================
    // State. Public so that the gesture code of the subclasses and the tests read it as it stands.
    QuadPoint rubberBandEnd;
    SxPlacement groupPlacement;
    SxPlacement groupPrevious;
    SxPlacement groupAtPress;
    /** Not owned and possibly deleted: compared with a fresh list before any use, never dereferenced. */
    SxPlacement* hoverPlacement = nullptr;
    int selectedIndex = 0;
    QuadPoint lastImagePoint;
    QuadPoint pressViewPoint;
    QuadPoint pressImagePoint;
    QuadPoint grabOffset;
    float lastDistance = 0.0f;
    float startOrientation = 0.0f;
    float startAngle = 0.0f;
    PlacementDragMode dragMode = PlacementDragMode::none;
    bool gestureActive = false;
    SxPlacement placementAtPress;
    SxPlacement placementPrevious;
    std::vector<SxTransform> selectionAtPress;
    /** The empty-click toggle's remembered index: per tool, so that one layer's index never re-selects a
        placement of another; -1 until first used. */
    int rememberedIndex = -1;
    bool hasRememberedIndex = false;

    /** Milliseconds for the nudge commit's delay; none means the system's high-resolution counter. */
    std::function<double()> millisecondClock;

protected:
    /** Sets the box around the selection; the Cmd+A rule puts its centre half a pixel up and left. */
    void rebuildSelectionBox (bool selectAllCentre);
    /** The callback's list, or none without a callback. */
    std::vector<SxPlacement*> getPlacements();
    /** Renders the region through the controller, or only repaints when the callback says so (and
        always renders when force is set). */
    void renderOrRepaint (const PixelRect& region, bool interactive);
    void renderRegion (const PixelRect& region, bool interactive);
    /** Repaints the view over an image rectangle with the tools' truncation rule. */
    void repaintImageRect (const PixelRect& imageRect);
    /** Commits an open nudge series: reports the placements still listed, renders, closes. */
    void commitNudgeSeries();
    void nudge (int keyCode);
    void resetPlacement (SxPlacement& placement);
    /** Image units of a margin given in view pixels. */
    float viewToImageUnits (float viewPixels) const;
    /** Renders a drag or nudge step's region, or only repaints the view over it when the callback says so. */
    void renderDragStep (const PixelRect& region);

    //==============================================================================
    enum class PointerPhase
    {
        down,
        drag,
        up
    };
    /** What a pointer event is to the tool once SxTool has seen its share of a multi-pointer gesture. */
    enum class PointerRoute
    {
        /** A single-pointer event: the tool's own gesture. */
        tool,
        /** Part of a multi-pointer gesture, or held off while one is open: nothing more to do. */
        gesture,
        /** The release that closed a multi-pointer gesture (gestureFlag is cleared). */
        gestureEnded
    };
    /** Passes the event to SxTool when it belongs to a two-pointer gesture; gestureFlag opens with a
        second pointer's press and keeps the tool's own gesture shut until the last pointer is up.
        Needs a document. */
    PointerRoute routePointer (const SxPointerEvent& event, PointerPhase phase, bool& gestureFlag);

    //==============================================================================
    // The gesture's steps, in the order a press takes them.
    /** The press of a single selected placement; false when no selected placement yields a mode. */
    bool pressSinglePlacement (const std::vector<SxPlacement*>& list);
    /** Selects what lies under a press that grabbed nothing, or runs the empty-click toggle. */
    void pressUnselected (const std::vector<SxPlacement*>& list);
    /** The press of the selection box; false when it grabbed nothing (a plain click follows). */
    bool pressSelectionBox();
    void pressPlainClick (const std::vector<SxPlacement*>& list, bool command);
    void recordPress (const std::vector<SxPlacement*>& list);

    void dragRubberBand (const QuadPoint& p);
    void dragSinglePlacement (const std::vector<SxPlacement*>& list, const QuadPoint& p, bool shift);
    void dragSelectionBox (const std::vector<SxPlacement*>& selected, const QuadPoint& p, bool shift);
    void releaseRubberBand (const std::vector<SxPlacement*>& list, bool command);
    void releaseSelectionBox();
    void releaseSinglePlacement (const std::vector<SxPlacement*>& list);
    /** Tells the linked objects in order until one answers true. */
    template <typename Call>
    void notifyLinked (Call&& call)
    {
        for (auto* object : linkedObjects)
            if (call (*object))
                break;
    }
    /** The callback's minimum size for side drags, (50, 50) without one; never below zero. */
    QuadPoint getMinimumSize();

    SxPlacementToolCallback* callback = nullptr;
    bool nudging = false;
    int nudgeRepeatCount = 0;
    std::vector<SxPlacement> nudgeStartStates;
    std::vector<SxPlacement*> nudgedPlacements;
    std::vector<SxPlacementToolLinkedObject*> linkedObjects;
    /** When the last key release armed the nudge timer. */
    double nudgeArmedAt = 0.0;
    /** Bounds of hoverPlacement when it became the hover, for the repaint once it is gone. */
    PixelRect hoverBounds;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPlacementTool)
};

/** Grows the rectangle by m on every side, unless it is the empty marker or all zero. */
void growRect (PixelRect& rect, float m);
