/*
 * Moves, scales and turns one current placement about its centre, by mouse or arrow keys. A press
 * picks the placement and the drag mode, each drag step changes the placement and redraws the
 * touched region, and the release reports the whole gesture once as final. Arrow presses gather
 * into a series that is committed a short delay after the key is let go. With several placements
 * selected, mouse gestures go to the base tool instead. The snapshots taken at the press and after
 * each step are shared by both paths and supply the previous state in the reports.
 */
#include "canvas/SxCenterResizePlacementTool.h"

#include "canvas/GenericAppDocument.h"

#include <algorithm>
#include <cmath>

namespace
{
float distance (const QuadPoint& a, const QuadPoint& b) { return std::hypot (a.x - b.x, a.y - b.y); }

bool listed (const std::vector<SxPlacement*>& list, const SxPlacement* placement)
{
    return placement != nullptr && std::find (list.begin(), list.end(), placement) != list.end();
}
} // namespace

SxCenterResizePlacementTool::SxCenterResizePlacementTool (const juce::String& name, const juce::Image& normalImage,
                                                          const juce::Image& overImage, const juce::Image& downImage)
    : SxPlacementTool (name, normalImage, overImage, downImage)
{
    resetPlacement (stepPrevious);
}

// A series still waiting for its delay is dropped here, not reported.
SxCenterResizePlacementTool::~SxCenterResizePlacementTool() { stopTimer (nudgeTimerId); }

// The stored pointer is only compared with the live list, never dereferenced, so a placement that
// has left the list yields null. Code that runs after a callback should ask again here instead of
// keeping an earlier result.
SxPlacement* SxCenterResizePlacementTool::getCurrentPlacement()
{
    if (currentPlacement == nullptr)
        return nullptr;
    return listed (getPlacements(), currentPlacement) ? currentPlacement : nullptr;
}

bool SxCenterResizePlacementTool::handsOverToBox() { return multiSelectEnabled && getSelectedPlacements().size() >= 2; }

//==============================================================================
void SxCenterResizePlacementTool::setActive (bool shouldBeActive)
{
    // The series belongs to the placement it started on: commit it before another becomes current.
    if (hasOpenSeries())
        commitCentreSeries();

    // Runs on switching off as well as on: the first placement becomes current and selected, or
    // none when the list is empty.
    const auto list = getPlacements();
    currentPlacement = nullptr;
    if (! list.empty())
    {
        currentPlacement = list.front();
        selectPlacement (currentPlacement, false);
    }
    SxPlacementTool::setActive (shouldBeActive);
}

void SxCenterResizePlacementTool::timerCallback (int timerID)
{
    // JUCE timers repeat, so stopping it first makes this a single shot.
    stopTimer (timerID);
    if (timerID == nudgeTimerId)
        commitCentreSeries();
}

// Two states count as open: keys still held or just pressed, and the wait between release and
// commit.
bool SxCenterResizePlacementTool::hasOpenSeries() { return centreNudging || isTimerRunning (nudgeTimerId); }

void SxCenterResizePlacementTool::commitCentreSeries()
{
    stopTimer (nudgeTimerId);

    // The previous state sent is that of the series' start, or of the last reported step when each
    // step is reported. The placement may be null if it has left the list.
    auto* current = getCurrentPlacement();
    if (callback != nullptr)
        callback->placementChanged (this, current, stepPrevious, true);
    // The callback may have changed the list, so the placement is looked up again before it is
    // copied.
    current = getCurrentPlacement();
    if (current != nullptr)
        stepPrevious = *current;
    centreNudging = false;
}

//==============================================================================
bool SxCenterResizePlacementTool::toolKeyPressed (const juce::KeyPress& key)
{
    const auto list = getPlacements();
    auto* current = getCurrentPlacement();
    if (list.empty() || current == nullptr)
        return false;

    // A held modifier leaves the key to others, so only plain keys nudge or delete.
    const int held =
        key.getModifiers().getRawFlags() & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier |
                                            juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    if (held != 0)
        return false;

    const int code = key.getKeyCode();
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        // The owner frees the placements now: an open series is reported while they exist.
        if (hasOpenSeries())
            commitCentreSeries();
        if (callback != nullptr)
            callback->deletePlacementsForTool (this);
        // Returns at once because the list and the current pointer taken above may now be stale.
        // The key counts as not consumed.
        return false;
    }

    if (code == juce::KeyPress::rightKey || code == juce::KeyPress::leftKey || code == juce::KeyPress::upKey ||
        code == juce::KeyPress::downKey)
    {
        nudgeCentre (*current, code);
        return true;
    }
    return false;
}

void SxCenterResizePlacementTool::nudgeCentre (SxPlacement& placement, int keyCode)
{
    // The count is read before it is raised: the first 20 presses of a held key move 1 unit each,
    // and from the 21st on each moves 5.
    const float step = centreNudgeRepeatCount >= 20 ? 5.0f : 1.0f;
    ++centreNudgeRepeatCount;

    // Only the first nudge takes the snapshot. Later ones in the same series keep it, so the
    // commit can report the change as a whole.
    if (! centreNudging)
        placementAtPress = stepPrevious = placement;

    // The redrawn region joins the bounds before and after the move, each widened by 25 view units
    // converted to image units, so the old position is repainted too.
    const float margin = viewToImageUnits (25.0f);
    auto region = placement.getBounds();
    growRect (region, margin);
    placement.center.x += keyCode == juce::KeyPress::rightKey  ? step
                          : keyCode == juce::KeyPress::leftKey ? -step
                                                               : 0.0f;
    placement.center.y += keyCode == juce::KeyPress::downKey ? step : keyCode == juce::KeyPress::upKey ? -step : 0.0f;
    placement.update();
    auto after = placement.getBounds();
    growRect (after, margin);
    unionRect (region, after);

    if (reportsEachStep && callback != nullptr)
    {
        // Copied before the call, so the next step's previous state is what was reported here,
        // even if the callback alters the placement.
        const SxPlacement now (placement);
        callback->placementChanged (this, &placement, stepPrevious, false);
        stepPrevious = now;
    }
    renderDragStep (region);

    // A further press within the delay cancels the pending commit and extends the series; the
    // timer is armed again only on key release.
    stopTimer (nudgeTimerId);
    centreNudging = true;
}

bool SxCenterResizePlacementTool::toolKeyStateChanged (bool isKeyDown)
{
    if (isKeyDown || ! centreNudging)
        return false;
    // Letting go returns the step to 1 unit, while the series itself stays open until the timer
    // fires.
    centreNudgeRepeatCount = 0;
    startTimer (nudgeTimerId, centreNudgeCommitDelayMs);
    return true;
}

//==============================================================================
void SxCenterResizePlacementTool::documentMouseDown (const SxPointerEvent& event)
{
    if (document == nullptr)
        return;

    if (routePointer (event, PointerPhase::down, centreGestureActive) != PointerRoute::tool)
        return;

    if (handsOverToBox())
        SxPlacementTool::documentMouseDown (event);
    else
        pressCentre (event);
}

void SxCenterResizePlacementTool::pressCentre (const SxPointerEvent& event)
{
    // Mode 0 means no drag, 1 moves the centre, 2 scales and turns from a corner.
    centreDragMode = 0;
    centreNudging = false;
    const auto list = getPlacements();
    if (list.empty())
        return;

    pressViewPoint = { event.position.x, event.position.y };
    const auto press = document->viewToImagePoint (pressViewPoint);
    centreGrab = press;

    for (auto* p : list)
    {
        p->update();
        if (! p->isSelected || ! isUsable (*p))
            continue;

        currentPlacement = p;
        placementAtPress = stepPrevious = *p;
        bool nearCorner = false;
        // Corners are tested before the inside, since the area around a corner overlaps it.
        // Distances are measured in view coordinates, so the grab radius looks the same at any
        // zoom.
        for (int i = 0; i < 4 && ! nearCorner; ++i)
            nearCorner = distance (document->imageToViewPoint (p->corners[i]), pressViewPoint) < hitRadius;

        if (nearCorner)
        {
            centreDragMode = 2;
            // With x as the first argument the angle counts from the positive y axis. The drag
            // uses the same order, and only the difference matters: from offset (10, 10) to (10,
            // -10) it goes from 45 to 135 degrees, a turn of 90.
            centreStartAngle = std::atan2 (press.x - p->center.x, press.y - p->center.y);
            centreStartDistance = distance (press, p->center);
            centreStartOrientation = (float) p->orientation;
            break;
        }
        if (p->containsPoint (press))
        {
            centreDragMode = 1;
            // Keeps the pointer's offset so the centre does not jump to it: pressed at (110, 60)
            // with the centre at (100, 50), a drag to (130, 70) puts the centre at (120, 60).
            centreGrab = { press.x - p->center.x, press.y - p->center.y };
            break;
        }
    }

    // Nothing selected was hit, so the press only changes the selection. The mode stays 0, and
    // moving the newly selected placement takes another press. The list is searched from its end,
    // so a later entry wins where placements overlap.
    if (centreDragMode == 0)
    {
        bool found = false;
        for (auto it = list.rbegin(); it != list.rend() && ! found; ++it)
        {
            auto* p = *it;
            p->update();
            if (isUsable (*p) && p->containsPoint (press))
            {
                selectPlacement (p, false);
                currentPlacement = p;
                repaintDocument();
                found = true;
            }
        }
        if (! found && clickEmptyTogglesSelection)
        {
            currentPlacement = nullptr;
            selectPlacement (nullptr, false);
            repaintDocument();
        }
    }

    // The current placement may have changed above, so both snapshots are taken afresh.
    if (auto* current = getCurrentPlacement())
    {
        current->update();
        placementAtPress = stepPrevious = *current;
    }
}

void SxCenterResizePlacementTool::documentMouseDrag (const SxPointerEvent& event)
{
    if (document == nullptr)
        return;

    if (routePointer (event, PointerPhase::drag, centreGestureActive) != PointerRoute::tool)
        return;

    if (handsOverToBox())
        SxPlacementTool::documentMouseDrag (event);
    else
        dragCentre (event);
}

void SxCenterResizePlacementTool::dragCentre (const SxPointerEvent& event)
{
    auto* current = getCurrentPlacement();
    if (centreDragMode == 0 || current == nullptr || ! isUsable (*current))
        return;

    const auto p = document->viewToImagePoint (QuadPoint (event.position.x, event.position.y));
    const auto oldBounds = current->getBounds();

    if (centreDragMode == 1)
    {
        const QuadPoint centre (p.x - centreGrab.x, p.y - centreGrab.y);
        const auto size = document->getImageSize();
        // A centre at 0 counts as outside, one exactly at the image's width or height as inside. A
        // refused step is dropped whole, not clamped, so the placement stays at its last accepted
        // centre.
        const bool outside = centre.x <= 0.0f || centre.x > size.x || centre.y <= 0.0f || centre.y > size.y;
        if (! (keepCentreInsideImage && outside))
            current->center = centre;
        current->update();
    }
    else
    {
        // The turn is measured from the press, so it does not build up errors, whereas the scale
        // is measured from the previous step.
        const float a = std::atan2 (p.x - current->center.x, p.y - current->center.y);
        const float d = distance (p, current->center);
        const float ratio = d / centreStartDistance;
        // A pointer on the centre has no distance to scale by: the step keeps the size and the distance.
        const bool scales = std::isfinite (ratio) && d >= 1.0e-6f && centreStartDistance >= 1.0e-6f && ratio >= 1.0e-6f;
        float scale = 1.0f;
        if (scales)
        {
            // Shrinking stops at a minimum that depends on zoom, and growing is never refused. At
            // zoom 1 the limit is 45: a larger scale of 60 with ratio 0.7 would give 42, so the
            // size is kept. At zoom 2, 7.5 is cut to 7 and the limit is 21.
            const float larger = std::max (std::abs (current->scale.x), std::abs (current->scale.y));
            scale =
                (ratio < 1.0f && larger * ratio < 3.0f * (float) (int) (15.0f / document->getZoom())) ? 1.0f : ratio;
        }
        current->scale = { current->scale.x * scale, current->scale.y * scale };
        // Shift keeps the turn: the step only scales.
        if (! event.mods.isShiftDown())
            current->orientation = centreStartOrientation + (a - centreStartAngle);
        // Makes the next ratio relative to this step: distances 50, 60, 90 give 1.2 and 1.5,
        // together 1.8. It also moves on when the minimum held the size, so pulling outwards grows
        // it again at once.
        if (scales)
            centreStartDistance = d;
        current->update();
    }

    auto region = current->getBounds();
    unionRect (region, oldBounds);
    growRect (region, viewToImageUnits (25.0f));

    if (reportsEachStep && callback != nullptr)
    {
        const SxPlacement now (*current);
        callback->placementChanged (this, current, stepPrevious, false);
        stepPrevious = now;
    }
    renderDragStep (region);
}

void SxCenterResizePlacementTool::documentMouseUp (const SxPointerEvent& event)
{
    if (document == nullptr)
        return;

    if (routePointer (event, PointerPhase::up, centreGestureActive) != PointerRoute::tool)
        return;

    if (handsOverToBox())
        SxPlacementTool::documentMouseUp (event);
    else
        releaseCentre();
}

void SxCenterResizePlacementTool::releaseCentre()
{
    // The final report spans the whole gesture, from the state at the press, and is sent even if
    // the pointer never moved. The full image is then rendered, as the drag steps redrew only
    // their own regions.
    if (centreDragMode == 1 || centreDragMode == 2)
    {
        if (callback != nullptr)
            callback->placementChanged (this, getCurrentPlacement(), placementAtPress, true);
        renderRegion (document->getImageBounds(), false);
        repaintDocument();
    }
    centreDragMode = 0;
}
