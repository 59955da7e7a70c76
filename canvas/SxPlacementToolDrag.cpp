// The placement tool's mouse gesture: what a press grabs, the steps of a single drag, of a selection-box
// drag and of the rubber band, and the reports of the release.

#include "canvas/GenericAppDocument.h"
#include "canvas/SxPlacementTool.h"

#include <algorithm>
#include <cmath>

namespace
{
/** Below this a distance or a ratio cannot scale a step: the size would become infinite or NaN. */
constexpr float smallestScaleTerm = 1.0e-6f;

QuadPoint toQuad (juce::Point<float> p) { return { p.x, p.y }; }

float distance (const QuadPoint& a, const QuadPoint& b) { return std::hypot (a.x - b.x, a.y - b.y); }

/** The rectangle two points span (inclusive, image coordinates). */
PixelRect spanned (const QuadPoint& a, const QuadPoint& b)
{
    // Sorting both axes lets the band be dragged in either direction: a press at (80, 20) with the
    // pointer at (30, 60) gives (30, 20, 80, 60).
    return { std::min (a.x, b.x), std::min (a.y, b.y), std::max (a.x, b.x), std::max (a.y, b.y) };
}

/** The corner step's scale: the distance ratio, or 1 when it would shrink the larger side below the
    smallest the zoom allows. False when the ratio cannot be used at all (the pointer crossed the centre). */
bool cornerScale (float d, float lastDistance, const SxTransform& quad, float zoom, float& scale)
{
    // Set before the checks, because both callers multiply by it even when the answer is false;
    // the size then stays as it is.
    scale = 1.0f;
    const float ratio = d / lastDistance;
    // On false the callers keep their old lastDistance, so the first usable step after the centre
    // is measured from the last usable distance and the size does not jump.
    if (! std::isfinite (d) || ! std::isfinite (lastDistance) || ! std::isfinite (ratio) || d < smallestScaleTerm ||
        lastDistance < smallestScaleTerm || ratio < smallestScaleTerm)
        return false;

    // The floor depends on the zoom: 3 * 15 = 45 at zoom 1, 3 * 7 = 21 at zoom 2, and 0 above zoom
    // 15, where the division truncates to nothing. At zoom 1 a larger side of 50 with ratio 0.8
    // would become 40, so the scale is held at 1; with ratio 0.95 it becomes 47.5 and passes.
    // Growing is not limited.
    const float larger = std::max (std::abs (quad.scale.x), std::abs (quad.scale.y));
    const float smallest = 3.0f * (float) (int) (15.0f / zoom);
    scale = (ratio < 1.0f && larger * ratio < smallest) ? 1.0f : ratio;
    // True even when the scale was held at 1: lastDistance then follows the pointer, and moving
    // outwards again enlarges the placement at once.
    return true;
}

bool sameQuad (const SxTransform& a, const SxTransform& b)
{
    // Compared exactly, without a tolerance. The releases use this to leave out the finished
    // report for a press that changed nothing, while the smallest real change is still reported.
    return a.center.x == b.center.x && a.center.y == b.center.y && a.scale.x == b.scale.x && a.scale.y == b.scale.y &&
           a.orientation == b.orientation;
}

bool isCorner (PlacementDragMode mode)
{
    return mode == PlacementDragMode::topLeftCorner || mode == PlacementDragMode::bottomLeftCorner ||
           mode == PlacementDragMode::topRightCorner || mode == PlacementDragMode::bottomRightCorner;
}

bool isBadge (PlacementDragMode mode)
{
    return mode == PlacementDragMode::editBadge || mode == PlacementDragMode::deleteBadge ||
           mode == PlacementDragMode::duplicateBadge;
}

/** The handle number SxTransform::dragHandle takes for a side mode, or -1. */
int sideHandle (PlacementDragMode mode)
{
    // These numbers are also the indices of the view arrays in the press methods. They cannot be
    // computed from the enum values, where right (22) comes before left (23) but here left is 6
    // and right is 7.
    switch (mode)
    {
        case PlacementDragMode::topSide:
            return 4;
        case PlacementDragMode::bottomSide:
            return 5;
        case PlacementDragMode::leftSide:
            return 6;
        case PlacementDragMode::rightSide:
            return 7;
        default:
            return -1;
    }
}

/** The last selected placement of the list and its index, or none and -1. */
SxPlacement* lastSelected (const std::vector<SxPlacement*>& list, int& index)
{
    // Searched from the back because the last listed placement is the topmost.
    for (int i = (int) list.size(); --i >= 0;)
        if (list[(size_t) i]->isSelected)
        {
            index = i;
            return list[(size_t) i];
        }
    index = -1;
    return nullptr;
}

/** The topmost usable placement of the list (the last listed) that contains the point, or none. Each one
    tried is brought up to date first. */
SxPlacement* topmostAt (const std::vector<SxPlacement*>& list, const QuadPoint& imagePoint)
{
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        auto* p = *it;
        // Tested ahead of update() and containsPoint(), so that non-finite numbers do not reach
        // the geometry.
        if (! SxPlacementTool::isUsable (*p))
            continue;
        p->update();
        if (p->containsPoint (imagePoint))
            return p;
    }
    return nullptr;
}

std::vector<SxPlacement*> selectedOf (const std::vector<SxPlacement*>& list)
{
    // Keeps the order of the list. dragSelectionBox pairs this result by index with
    // selectionAtPress, which recordPress fills in the same order.
    std::vector<SxPlacement*> selected;
    for (auto* placement : list)
        if (placement->isSelected)
            selected.push_back (placement);
    return selected;
}
} // namespace

//==============================================================================
float SxPlacementTool::viewToImageUnits (float viewPixels) const
{
    // At zoom 2 a margin of 50 view pixels is 25 image units, so the margin looks equally wide at
    // any zoom. Without a document the zoom counts as 1.
    return viewPixels / (document != nullptr ? document->getZoom() : 1.0f);
}

QuadPoint SxPlacementTool::getMinimumSize()
{
    auto minimum = callback != nullptr ? callback->getMinimumPlacementSize (this) : QuadPoint (50.0f, 50.0f);
    // A negative minimum would let a side drag turn a placement inside out.
    minimum.x = std::isfinite (minimum.x) ? std::max (minimum.x, 0.0f) : 0.0f;
    // A non-finite minimum becomes 0, as a negative one does: (-10, NaN) gives (0, 0).
    minimum.y = std::isfinite (minimum.y) ? std::max (minimum.y, 0.0f) : 0.0f;
    return minimum;
}

SxPlacementTool::PointerRoute SxPlacementTool::routePointer (const SxPointerEvent& event, PointerPhase phase,
                                                             bool& gestureFlag)
{
    // The meaning of the count depends on the phase. At a press it includes the new pointer, so 2
    // is the second finger; at a release it is what remains, so 1 means that one of two was lifted
    // and 0 that the last one was.
    const size_t pointers = document->getActiveMouseEvents().size();
    switch (phase)
    {
        case PointerPhase::down:
            if (pointers == 2)
            {
                gestureFlag = true;
                SxTool::documentMouseDown (event);
                return PointerRoute::gesture;
            }
            // A third pointer is swallowed without reaching SxTool, and so is a press that arrives
            // while the flag is still set.
            return pointers > 2 || gestureFlag ? PointerRoute::gesture : PointerRoute::tool;
        case PointerPhase::drag:
            if (pointers == 2)
            {
                SxTool::documentMouseDrag (event);
                return PointerRoute::gesture;
            }
            // After one of two fingers is lifted, the other one drags with a count of 1. The flag
            // keeps that drag away from the placements, which would otherwise jump to the
            // remaining finger.
            return pointers > 2 || gestureFlag ? PointerRoute::gesture : PointerRoute::tool;
        case PointerPhase::up:
            if (pointers == 1)
            {
                SxTool::documentMouseUp (event);
                return PointerRoute::gesture;
            }
            if (pointers > 1)
                return PointerRoute::gesture;
            // Reached with no pointer left. Clearing the flag here lets the next press start a
            // gesture of the tool's own.
            if (gestureFlag)
            {
                gestureFlag = false;
                return PointerRoute::gestureEnded;
            }
            return PointerRoute::tool;
    }
    return PointerRoute::tool;
}

void SxPlacementTool::renderDragStep (const PixelRect& region)
{
    if (callback != nullptr && ! callback->rendersWhileDragging (this))
        repaintImageRect (region);
    else
        renderRegion (region, true);
}

//==============================================================================
void SxPlacementTool::documentMouseDown (const SxPointerEvent& event)
{
    if (document == nullptr)
        return;

    const bool gesture = routePointer (event, PointerPhase::down, gestureActive) != PointerRoute::tool;
    // Cleared before the multi-pointer return as well, so a second finger that lands during a drag
    // ends that drag.
    dragMode = PlacementDragMode::none;
    const auto list = getPlacements();
    if (gesture)
    {
        // The press points keep their earlier values here; only the recorded selection states are
        // refreshed, with pressImagePoint set again from lastImagePoint.
        recordPress (list);
        return;
    }

    pressViewPoint = toQuad (event.position);
    // Must be set before the branches below: they hit test with it, recordPress copies it, and a
    // box move takes its first delta from it.
    lastImagePoint = document->viewToImagePoint (pressViewPoint);

    if (rubberBandEnabled && ! hitTestPlacements (lastImagePoint))
    {
        dragMode = PlacementDragMode::rubberBand;
        // Both ends start at the press, so a release without a drag leaves a band of a single
        // point. This path skips recordPress and therefore has to set pressImagePoint itself.
        pressImagePoint = rubberBandEnd = lastImagePoint;
        return;
    }

    const bool command = event.mods.isCommandDown();
    const auto selected = selectedOf (list);

    if (multiSelectEnabled && command && ! selected.empty())
    {
        // Selected placements are tried before unselected ones, in list order. Where placements
        // overlap, a command press thus takes a selected one out of the selection even if an
        // unselected one lies above it.
        for (auto* placement : selected)
        {
            placement->update();
            if (placement->containsPoint (lastImagePoint))
            {
                selectPlacement (placement, true);
                recordPress (getPlacements());
                return;
            }
        }
        pressPlainClick (list, command);
    }
    else if (multiSelectEnabled && selected.size() >= 2)
    {
        // The box has the first say; a press it does not take becomes a click that selects what
        // lies under the pointer.
        if (! pressSelectionBox())
            pressPlainClick (list, command);
    }
    else if (! pressSinglePlacement (list))
    {
        // A command press with nothing selected also ends here and selects like a plain press.
        pressUnselected (list);
    }

    // The list is fetched again because the branches above may have changed the selection, and the
    // recorded states must match the new one.
    recordPress (getPlacements());
}

bool SxPlacementTool::pressSinglePlacement (const std::vector<SxPlacement*>& list)
{
    const auto pressImage = document->viewToImagePoint (pressViewPoint);
    const auto d = [this] (const QuadPoint& viewPoint) { return distance (viewPoint, pressViewPoint); };

    // Runs from the topmost placement down, and the first selected one that yields a mode takes
    // the press. With multi-selection disabled several placements may still be selected, so the
    // loop does not stop at the first.
    for (int i = (int) list.size(); --i >= 0;)
    {
        auto* p = list[(size_t) i];
        if (! p->isSelected || ! isUsable (*p))
            continue;

        p->update();
        // The first copy is what the release compares with and reports; the second moves on with
        // the drag steps.
        placementAtPress = placementPrevious = *p;

        QuadPoint view[8];
        // Handles 0 to 3 are the corners top left, bottom left, top right and bottom right; 4 to 7
        // are the top, bottom, left and right sides. They are compared in view coordinates so that
        // the hit radius keeps its size on screen at any zoom.
        for (int h = 0; h < 8; ++h)
            view[h] = document->imageToViewPoint (p->getHandlePoint (h));
        const auto c = document->imageToViewPoint (p->center);

        auto mode = PlacementDragMode::none;
        // The order of the tests is their priority. The centre comes first so that a tiny
        // placement can still be moved: at 16 by 12 view pixels its corners are just 10 from the
        // centre, and a press on one moves it. The delete badge is tested twice: within 7.5 pixels
        // it beats the handles, and from there to 15 it yields to them.
        if (d (c) < hitRadius)
            mode = PlacementDragMode::move;
        else if (showDeleteBadge && d (getBadgePosition (p, 0)) < 7.5f)
            mode = PlacementDragMode::deleteBadge;
        else if (d (view[0]) < hitRadius)
            mode = PlacementDragMode::topLeftCorner;
        else if (d (view[2]) < hitRadius)
            mode = PlacementDragMode::topRightCorner;
        else if (d (view[3]) < hitRadius)
            mode = PlacementDragMode::bottomRightCorner;
        else if (d (view[1]) < hitRadius)
            mode = PlacementDragMode::bottomLeftCorner;
        else if (sideHandlesEnabled && d (view[4]) < hitRadius)
            mode = PlacementDragMode::topSide;
        else if (sideHandlesEnabled && d (view[5]) < hitRadius)
            mode = PlacementDragMode::bottomSide;
        else if (sideHandlesEnabled && d (view[6]) < hitRadius)
            mode = PlacementDragMode::leftSide;
        else if (sideHandlesEnabled && d (view[7]) < hitRadius)
            mode = PlacementDragMode::rightSide;
        else if (showDeleteBadge && d (getBadgePosition (p, 0)) < hitRadius)
            mode = PlacementDragMode::deleteBadge;
        else if (showEditBadge && d (getBadgePosition (p, 1)) < hitRadius)
            mode = PlacementDragMode::editBadge;
        else if (showDuplicateBadge && d (getBadgePosition (p, 2)) < hitRadius)
            mode = PlacementDragMode::duplicateBadge;
        else if (p->containsPoint (pressImage))
            mode = PlacementDragMode::move;

        startOrientation = (float) p->orientation;
        // The x difference comes first, and the drag step does the same, so the two angles can be
        // subtracted. The zoom drops out of an angle, which lets view points here be compared with
        // image points there.
        startAngle = std::atan2 (pressViewPoint.x - c.x, pressViewPoint.y - c.y);
        // Keeps the grabbed spot under the pointer during a move. With the centre at (100, 80) and
        // a press at (110, 85) the offset is (-10, -5); a pointer at (130, 90) then puts the
        // centre at (120, 85).
        grabOffset = { p->center.x - pressImage.x, p->center.y - pressImage.y };
        lastDistance = distance (pressImage, p->center);

        if (mode != PlacementDragMode::none)
        {
            dragMode = mode;
            selectedIndex = i;
            return true;
        }
    }
    return false;
}

void SxPlacementTool::pressUnselected (const std::vector<SxPlacement*>& list)
{
    if (auto* p = topmostAt (list, document->viewToImagePoint (pressViewPoint)))
    {
        // The press that selects a placement does not move it; the next press on it does.
        selectPlacement (p, false);
        // These are recorded although dragMode stays none, so the press state belongs to the newly
        // selected placement and not to one tried before.
        placementAtPress = placementPrevious = *p;
        repaintDocument();
        return;
    }

    if (! clickEmptyTogglesSelection)
        return;

    // The first empty click seeds the index. A seed of -1 is harmless, since the range check below
    // turns it into 0.
    if (! hasRememberedIndex)
    {
        rememberedIndex = selectedIndex;
        hasRememberedIndex = true;
    }

    // Empty clicks alternate between clearing the selection and bringing it back. With index 2
    // selected, the first click remembers 2 and deselects; the next one selects entry 2 again, or
    // entry 0 if the list has meanwhile shrunk to two entries.
    if (selectedIndex >= 0)
    {
        rememberedIndex = selectedIndex;
        selectedIndex = -1;
        selectPlacement (nullptr, false);
    }
    else if (! list.empty())
    {
        const int index = (rememberedIndex < 0 || rememberedIndex >= (int) list.size()) ? 0 : rememberedIndex;
        selectPlacement (list[(size_t) index], false);
        selectedIndex = index;
    }
    repaintDocument();
}

bool SxPlacementTool::pressSelectionBox()
{
    // groupAtPress stays fixed until the release, which compares with it, and side drags refit the
    // members against it. groupPrevious advances with the steps.
    groupAtPress = groupPrevious = groupPlacement;
    if (! isUsable (groupPlacement))
        return false;

    const auto pressImage = document->viewToImagePoint (pressViewPoint);
    const auto d = [this] (const QuadPoint& viewPoint) { return distance (viewPoint, pressViewPoint); };

    QuadPoint view[8];
    for (int h = 0; h < 8; ++h)
        view[h] = document->imageToViewPoint (groupPlacement.getHandlePoint (h));
    const auto c = document->imageToViewPoint (groupPlacement.center);
    const float badge = d (getBadgePosition (&groupPlacement, 0));

    // The upper bound is exclusive: (0, 4) covers the corners and (4, 8) the side dots.
    const auto within = [&] (int from, int to)
    {
        for (int h = from; h < to; ++h)
            if (d (view[h]) < hitRadius)
                return true;
        return false;
    };
    const bool nearCorner = within (0, 4);
    // Side dots count here even when they are disabled; such a press finds no side mode below and
    // either moves the box, if inside it, or is refused.
    if (! (badge < hitRadius || nearCorner || groupPlacement.containsPoint (pressImage) || within (4, 8)))
        return false;

    // A small box is nearer its centre than any corner over much of it: there the press moves it.
    float nearest = 5000.0f;
    for (int h = 0; h < 4; ++h)
        nearest = std::min (nearest, d (view[h]));
    // Handles 0 and 3 are opposite corners, so this is the diagonal on screen. A 30 by 30 box has
    // a diagonal of about 42. A press 7 left of and 7 above its centre is 9.9 from the centre and
    // 11.3 from the corner, so it does not start a corner drag although the corner is within the
    // hit radius.
    const bool centreCounts = distance (view[0], view[3]) < 50.0f;
    const bool cornerIsNearest = ! (centreCounts && d (c) < nearest);

    // Within 7 pixels the badge beats the handles; from 7 to 15 it is considered after the corners
    // and sides.
    if (badge < 7.0f)
        dragMode = PlacementDragMode::deleteBadge;
    else if (nearCorner && cornerIsNearest)
    {
        startAngle = std::atan2 (pressImage.x - groupPlacement.center.x, pressImage.y - groupPlacement.center.y);
        lastDistance = distance (pressImage, groupPlacement.center);
        startOrientation = (float) groupPlacement.orientation;
        // The last choice needs no test because nearCorner guarantees that one corner is in reach.
        // Where several are, the first match is enough: the drag treats all four corners alike.
        dragMode = d (view[0]) < hitRadius   ? PlacementDragMode::topLeftCorner
                   : d (view[2]) < hitRadius ? PlacementDragMode::topRightCorner
                   : d (view[3]) < hitRadius ? PlacementDragMode::bottomRightCorner
                                             : PlacementDragMode::bottomLeftCorner;
    }
    else if (sideHandlesEnabled && groupHandlesEnabled && within (4, 8))
    {
        dragMode = d (view[4]) < hitRadius   ? PlacementDragMode::topSide
                   : d (view[5]) < hitRadius ? PlacementDragMode::bottomSide
                   : d (view[6]) < hitRadius ? PlacementDragMode::leftSide
                                             : PlacementDragMode::rightSide;
    }
    else if (badge < hitRadius)
        dragMode = PlacementDragMode::deleteBadge;
    else if (groupPlacement.containsPoint (pressImage))
        dragMode = PlacementDragMode::move;
    else
        return false;

    return true;
}

void SxPlacementTool::pressPlainClick (const std::vector<SxPlacement*>& list, bool command)
{
    // With no mode set, the drag steps after a click leave the placements where they are.
    dragMode = PlacementDragMode::none;
    if (auto* p = topmostAt (list, document->viewToImagePoint (pressViewPoint)))
    {
        // With command the placement's flag is flipped and the others stay selected; without it
        // the placement is selected alone.
        selectPlacement (p, command);
        repaintDocument();
        return;
    }

    // A command click that misses keeps the selection, so a slip while collecting placements does
    // not lose it.
    if (! command && clickEmptyTogglesSelection)
    {
        selectedIndex = -1;
        selectPlacement (nullptr, false);
        repaintDocument();
    }
}

void SxPlacementTool::recordPress (const std::vector<SxPlacement*>& list)
{
    // Callers run this after their selection changes. The copies then match, entry by entry, the
    // selected placements that a side drag of the box walks through.
    pressImagePoint = lastImagePoint;
    selectionAtPress.clear();
    for (auto* placement : list)
        if (placement->isSelected)
            selectionAtPress.push_back (*placement);
}

//==============================================================================
void SxPlacementTool::documentMouseDrag (const SxPointerEvent& event)
{
    if (document == nullptr)
        return;

    if (routePointer (event, PointerPhase::drag, gestureActive) != PointerRoute::tool)
        return;

    const auto p = document->viewToImagePoint (toQuad (event.position));
    // Handled before the list is fetched, since the band changes no selection until the release.
    if (dragMode == PlacementDragMode::rubberBand)
    {
        dragRubberBand (p);
        return;
    }

    const auto list = getPlacements();
    const auto selected = selectedOf (list);
    // The path follows the number selected now, not at the press, while dragMode still comes from
    // the press.
    if (selected.size() == 1)
        dragSinglePlacement (list, p, event.mods.isShiftDown());
    else if (selected.size() >= 2)
        dragSelectionBox (selected, p, event.mods.isShiftDown());
}

void SxPlacementTool::dragRubberBand (const QuadPoint& p)
{
    const float margin = viewToImageUnits (singleDragMargin);
    // The old band is measured before rubberBandEnd is overwritten, so a shrinking band is erased
    // too. With a press at (10, 10) and the end going from (100, 100) to (60, 60) at zoom 1, the
    // region is (-40, -40, 150, 150).
    auto region = spanned (rubberBandEnd, pressImagePoint);
    growRect (region, margin);
    rubberBandEnd = p;
    auto now = spanned (p, pressImagePoint);
    growRect (now, margin);
    unionRect (region, now);
    repaintImageRect (region);
}

void SxPlacementTool::dragSinglePlacement (const std::vector<SxPlacement*>& list, const QuadPoint& p, bool shift)
{
    if (selectedIndex == -1)
        return;

    int index = -1;
    auto* q = lastSelected (list, index);
    if (q == nullptr || ! isUsable (*q))
    {
        // The owner changed its list under the gesture: nothing of it is left to drag.
        dragMode = PlacementDragMode::none;
        return;
    }
    selectedIndex = index;

    // The usual state after a press that merely selected the placement.
    if (dragMode == PlacementDragMode::none)
    {
        repaintDocument();
        return;
    }

    q->update();
    // Taken before the change, so that the area the placement leaves is drawn again as well.
    const auto oldBounds = q->getBounds();
    const SxPlacement before (*q);

    if (isCorner (dragMode))
    {
        // Rotate and scale about the centre, whichever corner was grabbed.
        const float a = std::atan2 (p.x - q->center.x, p.y - q->center.y);
        const float d = distance (p, q->center);
        float scale = 1.0f;
        const bool scales = cornerScale (d, lastDistance, *q, document->getZoom(), scale);
        // The angle is derived from the press, while the size is multiplied step by step. Pressed
        // at distance 100, steps to 110 and 121 each scale by 1.1, together 1.21. With shift the
        // placement only turns, but lastDistance still follows the pointer, so letting go of shift
        // causes no jump in size.
        q->orientation = startOrientation + (a - startAngle);
        if (! shift)
            q->scale = { q->scale.x * scale, q->scale.y * scale };
        // The linked objects are told before update(), so a change they make to the placement is
        // included in the bounds computed below.
        notifyLinked ([&] (SxPlacementToolLinkedObject& o) { return o.placementReshaped (q, before); });
        if (scales)
            lastDistance = d;
        q->update();
    }
    else if (dragMode == PlacementDragMode::move)
    {
        q->center = { p.x + grabOffset.x, p.y + grabOffset.y };
        notifyLinked ([&] (SxPlacementToolLinkedObject& o) { return o.placementMoved (q, before); });
    }
    else if (const int handle = sideHandle (dragMode); handle >= 0)
    {
        const auto minimum = getMinimumSize();
        q->dragHandle (handle, p, shift, false, minimum.x, minimum.y);
        notifyLinked ([&] (SxPlacementToolLinkedObject& o) { return o.placementReshaped (q, before); });
    }
    else
    {
        // A badge is only pressed and released.
        q->update();
        return;
    }

    q->update();
    auto region = q->getBounds();
    unionRect (region, oldBounds);
    growRect (region, viewToImageUnits (singleDragMargin));

    // The callback may change its list while it hears of the step: only this copy is read after it.
    const SxPlacement after (*q);
    if (callback != nullptr)
    {
        // The callback receives the state the previous step ended with. placementPrevious is then
        // set from the copy, so it holds the state before the callback made any changes of its
        // own.
        callback->placementChanged (this, q, placementPrevious, false);
        placementPrevious = after;
        if (callback->rendersWhileDragging (this))
            renderRegion (region, true);
    }
    else
    {
        placementPrevious = after;
        renderRegion (region, true);
    }
    // Needed even when no rendering took place, because the outline and handles drawn over the
    // image move with the placement.
    repaintImageRect (region);
}

void SxPlacementTool::dragSelectionBox (const std::vector<SxPlacement*>& selected, const QuadPoint& p, bool shift)
{
    PixelRect oldRegion = groupPlacement.getBounds();
    std::vector<SxPlacement> before;
    before.reserve (selected.size());
    // The copies share their index with selected, which is how the linked objects can pair them.
    for (auto* placement : selected)
    {
        unionRect (oldRegion, placement->getBounds());
        before.push_back (*placement);
    }
    const SxPlacement boxBefore (groupPlacement);

    if (isCorner (dragMode))
    {
        const auto& c = groupPlacement.center;
        const float a = std::atan2 (p.x - c.x, p.y - c.y);
        const float d = distance (p, c);
        float scale = 1.0f;
        // The smallest size is checked against the box, not its members. One common scale keeps
        // the arrangement intact, though single members may become smaller than the floor.
        const bool scales = cornerScale (d, lastDistance, groupPlacement, document->getZoom(), scale);
        groupPlacement.orientation = startOrientation + (a - startAngle);
        if (! shift)
            groupPlacement.scale = { groupPlacement.scale.x * scale, groupPlacement.scale.y * scale };
        if (scales)
            lastDistance = d;
        groupPlacement.update();

        // The members turn by this step's difference, not to the box's angle, and so keep their
        // own orientations: a box going from 0.10 to 0.15 adds 0.05 to each.
        const double turn = groupPlacement.orientation - groupPrevious.orientation;
        for (auto* placement : selected)
        {
            placement->orientation += turn;
            if (! shift)
                placement->scale = { placement->scale.x * scale, placement->scale.y * scale };
            // The centre keeps its place in the box.
            float x = placement->center.x, y = placement->center.y;
            // Both maps change x and y in place: out of the box as the last step left it, into the
            // box as it is now. If an unturned box grows by 1.5, a centre 40 to the right of the
            // box's centre ends up 60 to the right.
            groupPrevious.mapToUnit (x, y);
            groupPlacement.mapFromUnit (x, y);
            placement->center = { x, y };
            placement->update();
        }
        notifyLinked ([&] (SxPlacementToolLinkedObject& o)
                      { return o.groupReshaped (selected, before, groupPlacement, boxBefore); });
    }
    else if (dragMode == PlacementDragMode::move)
    {
        // The delta runs from the last step, not from the press: from (50, 50) to (53, 48) every
        // member and the box shift by (3, -2).
        const QuadPoint delta (p.x - lastImagePoint.x, p.y - lastImagePoint.y);
        for (auto* placement : selected)
        {
            placement->center = { placement->center.x + delta.x, placement->center.y + delta.y };
            placement->update();
        }
        groupPlacement.center = { groupPlacement.center.x + delta.x, groupPlacement.center.y + delta.y };
        notifyLinked ([&] (SxPlacementToolLinkedObject& o)
                      { return o.groupMoved (selected, before, groupPlacement, boxBefore); });
        groupPlacement.update();
        // Without this the next step would add the same movement again.
        lastImagePoint = p;
    }
    else if (const int handle = sideHandle (dragMode); handle >= 0)
    {
        const auto minimum = getMinimumSize();
        groupPlacement.dragHandle (handle, p, shift, false, minimum.x, minimum.y);
        groupPlacement.update();
        groupPrevious.update();
        // Rebuilt from the press states, so that rounding does not pile up over the steps.
        for (size_t i = 0; i < selected.size() && i < selectionAtPress.size(); ++i)
        {
            // Paired by index, so the selection has to stay the same from press to release.
            SxTransform carried (selectionAtPress[i]);
            carried.refitToReference (groupPlacement, groupAtPress);
            selected[i]->center = carried.center;
            selected[i]->scale = carried.scale;
            selected[i]->orientation = carried.orientation;
            selected[i]->update();
        }
        notifyLinked ([&] (SxPlacementToolLinkedObject& o)
                      { return o.groupReshaped (selected, before, groupPlacement, boxBefore); });
    }

    PixelRect region = groupPlacement.getBounds();
    for (auto* placement : selected)
        unionRect (region, placement->getBounds());
    unionRect (region, oldRegion);
    growRect (region, viewToImageUnits (boxDragMargin));

    // The callback gets no placementChanged for box steps; the linked objects follow them, and the
    // callback hears of the whole gesture at the release.
    renderDragStep (region);
    // Has to come last: the next corner step takes its turn and the members' places from this box.
    groupPrevious = groupPlacement;
}

//==============================================================================
void SxPlacementTool::documentMouseUp (const SxPointerEvent& event)
{
    if (document == nullptr)
        return;

    const auto route = routePointer (event, PointerPhase::up, gestureActive);
    // The tool's own gesture was given up when the second finger landed, so nothing is reported
    // for it.
    if (route == PointerRoute::gestureEnded)
        dragMode = PlacementDragMode::none;
    if (route != PointerRoute::tool)
        return;

    const auto list = getPlacements();
    if (dragMode == PlacementDragMode::none)
        repaintDocument();
    else if (dragMode == PlacementDragMode::rubberBand)
        releaseRubberBand (list, event.mods.isCommandDown());
    else if (selectedOf (list).size() >= 2)
        releaseSelectionBox();
    else
        releaseSinglePlacement (list);
    // Cleared after the release methods, which still read it to tell badges from drags.
    dragMode = PlacementDragMode::none;
}

void SxPlacementTool::releaseRubberBand (const std::vector<SxPlacement*>& list, bool command)
{
    const auto band = spanned (pressImagePoint, rubberBandEnd);
    SxPlacement* single = nullptr;
    int count = 0;
    for (auto* placement : list)
    {
        placement->update();
        const bool touched = isUsable (*placement) && placement->intersectsRect (band);
        // Without command the band replaces the selection; with it the band only adds. If A is
        // selected and the band touches B, a plain release leaves B alone selected, a command
        // release both.
        if (! command || touched)
            placement->isSelected = touched;
        if (placement->isSelected)
        {
            single = placement;
            ++count;
        }
    }

    // Done before the callback is told, so that it finds a box that fits the new selection.
    rebuildSelectionBox (false);
    if (callback != nullptr)
        callback->tileSelectionChanged (this, count == 1 ? single : nullptr);
    repaintDocument();
}

void SxPlacementTool::releaseSelectionBox()
{
    repaintDocument();
    // The null placement tells the callback that the whole selection is meant.
    if (dragMode == PlacementDragMode::deleteBadge)
    {
        if (callback != nullptr)
            callback->deleteBadgeClicked (this, nullptr);
        return;
    }
    if (isBadge (dragMode))
        return;

    if (callback != nullptr && ! sameQuad (groupPlacement, groupAtPress))
        callback->placementChanged (this, &groupPlacement, groupAtPress, true);
    // Runs even if nothing moved; this final render is not interactive, unlike those of the drag
    // steps.
    renderRegion (groupPlacement.getBounds(), false);
    pressViewPoint = { 0.0f, 0.0f };
}

void SxPlacementTool::releaseSinglePlacement (const std::vector<SxPlacement*>& list)
{
    int index = -1;
    auto* placement = lastSelected (list, index);
    if (placement == nullptr)
        return; // the owner dropped it during the gesture: no report and no render
    selectedIndex = index;

    // A badge acts on release wherever the pointer is by then. Nothing reads the placement after
    // these calls, since the callback may have deleted it.
    if (isBadge (dragMode))
    {
        if (callback == nullptr)
            return;
        if (dragMode == PlacementDragMode::editBadge)
            callback->editBadgeClicked (this, placement);
        else if (dragMode == PlacementDragMode::deleteBadge)
            callback->deleteBadgeClicked (this, placement);
        else
            callback->duplicateBadgeClicked (this, placement);
        return;
    }

    repaintDocument();
    placement->update();
    // Copied before the report, because the callback may remove the placement and the render below
    // still needs the area.
    const auto bounds = placement->getBounds();
    if (callback != nullptr && ! sameQuad (*placement, placementAtPress))
        callback->placementChanged (this, placement, placementAtPress, true);
    renderRegion (bounds, false);
    pressViewPoint = { 0.0f, 0.0f };
}
