/*
 * Selects, outlines, hovers and nudges the placements an owner supplies, converting between image
 * coordinates (where placements live) and view coordinates (where handles, badges and hit radii
 * are measured). The placement list is asked for again in each operation, because the owner may
 * free entries in between; the pointers held across calls, for the hover and a nudge series, are
 * compared with a current list before use. Two or more selected placements are handled through
 * groupPlacement, an unrotated box rebuilt from their bounds. Arrow keys open a nudge series, a
 * key release arms a timer, and the timer, a delete key or deactivation commits the series as one
 * change.
 */
#include "canvas/SxPlacementTool.h"

#include "canvas/GenericAppDocument.h"
#include "layers/LayerAppServices.h"
#include "toolkit/SxUiImages.h"

#include <algorithm>
#include <cmath>

namespace
{
bool finite (const QuadPoint& p) { return std::isfinite (p.x) && std::isfinite (p.y); }

// Compares addresses without reading through the pointer, so a placement that the owner has
// already freed can still be asked about.
bool listed (const std::vector<SxPlacement*>& list, const SxPlacement* placement)
{
    return placement != nullptr && std::find (list.begin(), list.end(), placement) != list.end();
}

// The direction between two points with length 1: from (0, 0) to (3, 4) the length is 5 and the
// result (0.6, 0.8). Coinciding or non-finite points give (0, 0), so an offset along the result
// then moves nothing.
QuadPoint unitVector (const QuadPoint& from, const QuadPoint& to)
{
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt (dx * dx + dy * dy);
    // Written as a negated comparison so that a NaN length is caught too; length <= 0 would let it
    // through.
    if (! (length > 0.0f) || ! std::isfinite (length))
        return { 0.0f, 0.0f };
    return { dx / length, dy / length };
}

float viewDistance (const QuadPoint& a, const QuadPoint& b) { return std::hypot (a.x - b.x, a.y - b.y); }

// A grey disc 12 wide under a white one 10 wide leaves a 1 px grey rim, which keeps the dot
// visible on a white picture.
void fillDot (juce::Graphics& g, const QuadPoint& p)
{
    g.setColour (juce::Colour ((juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 128, (juce::uint8) 255));
    g.fillEllipse (p.x - 6.0f, p.y - 6.0f, 12.0f, 12.0f);
    g.setColour (juce::Colour ((juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255, (juce::uint8) 255));
    g.fillEllipse (p.x - 5.0f, p.y - 5.0f, 10.0f, 10.0f);
}

/** Lines corner 0 - 2 - 3 - 1 - 0, the outline order of every quad the tool draws. */
void strokeQuad (juce::Graphics& g, const QuadPoint (&view)[4], juce::Colour colour, float width)
{
    // Corners 0 and 3 lie diagonally opposite each other, as do 1 and 2; joining them in index
    // order would draw a crossed bow tie instead of an outline.
    juce::Path path;
    path.startNewSubPath (view[0].x, view[0].y);
    path.lineTo (view[2].x, view[2].y);
    path.lineTo (view[3].x, view[3].y);
    path.lineTo (view[1].x, view[1].y);
    path.closeSubPath();
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (width));
}

juce::Colour rgba (int r, int gr, int b, int a)
{
    return juce::Colour ((juce::uint8) r, (juce::uint8) gr, (juce::uint8) b, (juce::uint8) a);
}

void outlineRect (juce::Graphics& g, const PixelRect& r, juce::Colour colour)
{
    // Rectangle edges are inclusive, hence the + 1: left 10 and right 19 make a width of 10. The
    // cast drops any fraction.
    const auto w = (float) (int) (r.right - r.left + 1.0f);
    const auto h = (float) (int) (r.bottom - r.top + 1.0f);
    g.setColour (colour);
    g.drawRect (juce::Rectangle<float> (r.left, r.top, w, h), 1.0f);
}
/** Keeps the entries of held (and their start states) that are still in list, in their order. The held
    placements normally follow the list's order, so one merged walk finds them; a reordered list falls
    back on a sorted search. */
void keepListed (const std::vector<SxPlacement*>& list, std::vector<SxPlacement*>& held,
                 std::vector<SxPlacement>& states)
{
    std::vector<const SxPlacement*> sorted;
    size_t j = 0, kept = 0;
    for (size_t i = 0; i < held.size(); ++i)
    {
        // Remembers where the search began. With list A B C D and held B X D, B is found at index
        // 1, X runs to the end and misses, and j returns to 2 so that D is still found at 3.
        const size_t from = j;
        while (j < list.size() && list[j] != held[i])
            ++j;
        bool found = j < list.size();
        if (found)
            ++j;
        else
        {
            j = from;
            // Sorted at the first miss and then kept for the rest of the call, so a list in its
            // usual order never pays for it.
            if (sorted.empty())
            {
                sorted.assign (list.begin(), list.end());
                std::sort (sorted.begin(), sorted.end());
            }
            found = std::binary_search (sorted.begin(), sorted.end(), held[i]);
        }
        if (! found)
            continue;
        // Compacts both vectors in place. kept never passes i, so no unread entry is overwritten,
        // and moving each state along with its placement keeps the two vectors parallel.
        held[kept] = held[i];
        if (kept != i)
            states[kept] = states[i];
        ++kept;
    }
    held.resize (kept);
    states.resize (kept);
}
} // namespace

// Moves every edge outwards by m, in whatever units the rectangle uses. An empty rectangle stays
// empty, so that a margin cannot turn "nothing to draw" into a real area.
void growRect (PixelRect& rect, float m)
{
    if (isEmptyRect (rect))
        return;
    rect.left -= m;
    rect.top -= m;
    rect.right += m;
    rect.bottom += m;
}

//==============================================================================
SxPlacementTool::SxPlacementTool (const juce::String& name, const juce::Image& normalImage,
                                  const juce::Image& overImage, const juce::Image& downImage)
    : SxTool (name, normalImage, overImage, downImage)
{
    for (auto* p : { &groupPlacement, &groupPrevious, &groupAtPress, &placementAtPress, &placementPrevious })
        resetPlacement (*p);
}

// Stops the timer without committing: a series still open here gets no final placementChanged.
// Deactivate the tool first if that report matters.
SxPlacementTool::~SxPlacementTool() { stopTimer (nudgeTimerId); }

// scale holds width and height, so a reset placement is an unrotated 1 x 1 box at the origin.
// update() comes last because the corners must follow the fields just set.
void SxPlacementTool::resetPlacement (SxPlacement& placement)
{
    placement.center = { 0.0f, 0.0f };
    placement.scale = { 1.0f, 1.0f };
    placement.orientation = 0.0;
    placement.isSelected = false;
    placement.update();
}

// The gate in front of geometry and drawing: a single NaN or infinity in the centre, scale or
// angle would spread into unions, paths and hit tests.
bool SxPlacementTool::isUsable (const SxPlacement& placement)
{
    return finite (placement.center) && finite (placement.scale) && std::isfinite (placement.orientation);
}

// Asks the owner each time and keeps nothing. Don't store the result beyond the current operation,
// since the pointers last only as long as the owner keeps the placements.
std::vector<SxPlacement*> SxPlacementTool::getPlacements()
{
    if (callback == nullptr)
        return {};
    return callback->getPlacementsForTool (this);
}

//==============================================================================
void SxPlacementTool::setActive (bool shouldBeActive)
{
    // A series left open would let the timer commit after the owner may have freed its placements.
    if (! shouldBeActive)
        commitNudgeSeries();

    // The box is rebuilt after activation because placements may have changed while another tool
    // was current.
    SxTool::setActive (shouldBeActive);
    if (shouldBeActive)
        rebuildSelectionBox (false);
}

void SxPlacementTool::timerCallback (int timerID)
{
    // Stopped first because the framework's timers repeat; each arming is meant to fire once.
    stopTimer (timerID);
    if (timerID != nudgeTimerId)
        return;

    // The framework's timer thread may wake a few milliseconds early; a series never commits before its
    // full delay after the last release.
    const double now = millisecondClock ? millisecondClock() : juce::Time::getMillisecondCounterHiRes();
    // Rounded up when the timer is restarted: with 2.4 ms left it waits 3, so the next wake does
    // not fall short by a fraction.
    const double remaining = (double) nudgeCommitDelayMs - (now - nudgeArmedAt);
    if (nudging && remaining > 0.0)
    {
        startTimer (nudgeTimerId, juce::jmax (1, (int) std::ceil (remaining)));
        return;
    }
    commitNudgeSeries();
}

//==============================================================================
void SxPlacementTool::rebuildSelectionBox (bool selectAllCentre)
{
    // Joins the bounds of the usable selected placements into the group box. Bounds with left 10
    // and right 19 give a width of 10 and a centre of 14.5, or 14 with selectAllCentre. The angle
    // is set to 0 even when the members are rotated.
    PixelRect u;
    for (auto* placement : getSelectedPlacements())
        if (isUsable (*placement))
            unionRect (u, placement->getBounds());

    groupPlacement.scale = { (float) (int) (u.right - u.left + 1.0f), (float) (int) (u.bottom - u.top + 1.0f) };
    const float shift = selectAllCentre ? 1.0f : 0.0f;
    groupPlacement.center = u == PixelRect::empty()
                                ? QuadPoint (0.0f, 0.0f)
                                : QuadPoint ((u.left + u.right - shift) / 2.0f, (u.top + u.bottom - shift) / 2.0f);
    groupPlacement.orientation = 0.0;
    groupPlacement.update();
}

// Renders the whole picture again at full quality, not just the selection's area, since it cannot
// know what changed before the call. Without a document or picture only the box is rebuilt.
void SxPlacementTool::refreshSelectionBox()
{
    rebuildSelectionBox (false);
    if (document != nullptr && document->getImage() != nullptr)
        renderRegion (document->getImageBounds(), false);
}

// Keeps the owner's order. Placements with non-finite values are included, so callers that do
// geometry filter with isUsable themselves.
std::vector<SxPlacement*> SxPlacementTool::getSelectedPlacements()
{
    std::vector<SxPlacement*> selected;
    for (auto* placement : getPlacements())
        if (placement != nullptr && placement->isSelected)
            selected.push_back (placement);
    return selected;
}

PixelRect SxPlacementTool::getPlacementsBounds (const std::vector<SxPlacement*>& list)
{
    PixelRect bounds;
    for (auto* placement : list)
        if (placement != nullptr && isUsable (*placement))
            unionRect (bounds, placement->getBounds());

    // With nothing usable the result is the all-zero rectangle, not the empty marker, so callers
    // cannot detect this case by comparing with PixelRect::empty().
    if (bounds == PixelRect::empty())
        return { 0.0f, 0.0f, 0.0f, 0.0f };
    return bounds;
}

// Selects one placement alone, flips it with toggle, or clears the selection for null. The owner
// is told about the placement even when the toggle has just deselected it, so a listener must read
// isSelected rather than take the argument as selected.
void SxPlacementTool::selectPlacement (SxPlacement* placement, bool toggle)
{
    const auto list = getPlacements();
    // Reset before the branches so that clearing the selection leaves no old group box behind; the
    // other path rebuilds it below.
    resetPlacement (groupPlacement);

    if (placement == nullptr)
    {
        for (auto* p : list)
            p->isSelected = false;
        if (callback != nullptr)
            callback->tileSelectionChanged (this, nullptr);
        return;
    }

    if (! toggle)
    {
        for (auto* p : list)
        {
            p->update();
            p->isSelected = false;
        }
    }

    placement->isSelected = toggle ? ! placement->isSelected : true;
    // The index follows the last placement touched, selected or not. A placement outside the list
    // leaves it as it was.
    const auto found = std::find (list.begin(), list.end(), placement);
    if (found != list.end())
        selectedIndex = (int) (found - list.begin());

    rebuildSelectionBox (false);
    if (callback != nullptr)
        callback->tileSelectionChanged (this, placement);
}

//==============================================================================
QuadPoint SxPlacementTool::getBadgePosition (SxPlacement* placement, int kind)
{
    // (0, 0) stands for "no badge" but is also a real view position, so callers check the
    // placement and document before relying on the result.
    if (placement == nullptr || document == nullptr || ! isUsable (*placement))
        return { 0.0f, 0.0f };

    QuadPoint p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = document->imageToViewPoint (placement->corners[i]);

    // m is the middle of the edge between corners 0 and 2, u runs along that edge and v from it
    // towards the opposite one. Working in view coordinates keeps the badges equally far apart at
    // every zoom. With view corners 0 at (0, 0), 2 at (100, 0) and 3 at (100, 50), m is (50, 0), u
    // is (1, 0) and v is (0, 1).
    const auto m = midPoint (p[0], p[2]);
    const auto u = unitVector (p[0], p[2]);
    const auto v = unitVector (p[2], p[3]);
    // Counts the options switched on, not the badges drawn: a group shows only the delete badge,
    // yet the other two options still influence where it sits.
    const int optionsOn = (int) showDeleteBadge + (int) showEditBadge + (int) showDuplicateBadge;

    switch (kind)
    {
        // A delete badge on its own sits outside the quad, centred on the edge; with others it
        // moves along the edge to leave room for the edit badge on the other side of the middle.
        case 0:
            if (optionsOn == 1)
                return { m.x - badgeOffset * v.x, m.y - badgeOffset * v.y };
            return { m.x + badgeOffset * u.x, m.y + badgeOffset * u.y };
        case 1:
            return { m.x - badgeOffset * u.x, m.y - badgeOffset * u.y };
        case 2:
            return { m.x + badgeOffset * v.x, m.y + badgeOffset * v.y };
        default:
            return { m.x, m.y };
    }
}

bool SxPlacementTool::hitTestPlacements (const QuadPoint& imagePoint)
{
    if (callback == nullptr || document == nullptr || ! finite (imagePoint))
        return false;

    // Bodies come first and count whether or not the placement is selected; handles and badges
    // matter only for points outside every body.
    const auto list = getPlacements();
    for (auto* placement : list)
        if (isUsable (*placement) && placement->containsPoint (imagePoint))
            return true;

    // At the press the pointer is pressViewPoint; converting the image point keeps the test usable on
    // its own as well.
    const auto viewPoint = document->imageToViewPoint (imagePoint);
    // Distances are measured in the view, so a handle is equally easy to hit at any zoom.
    const auto near = [&] (const QuadPoint& imageHandle)
    { return viewDistance (document->imageToViewPoint (imageHandle), viewPoint) <= hitRadius; };
    const auto nearView = [&] (const QuadPoint& viewHandle)
    { return viewDistance (viewHandle, viewPoint) <= hitRadius; };

    std::vector<SxPlacement*> selected;
    for (auto* placement : list)
        if (placement->isSelected && isUsable (*placement))
            selected.push_back (placement);

    // With several selected, only the group box's handles and badge are tested, not those of its
    // members. Its inside counts as well, which makes the gaps between members hits.
    if (selected.size() >= 2)
    {
        if (! isUsable (groupPlacement))
            return false;
        for (int i = 0; i < 4; ++i)
            if (near (groupPlacement.getHandlePoint (i)))
                return true;
        if (nearView (getBadgePosition (&groupPlacement, 0)))
            return true;
        if (groupPlacement.containsPoint (imagePoint))
            return true;
        if (groupHandlesEnabled)
            for (int i = 4; i < 8; ++i)
                if (near (groupPlacement.getHandlePoint (i)))
                    return true;
        return false;
    }

    if (selected.size() == 1)
    {
        auto* placement = selected.front();
        // Refreshes the derived points before the handles are read, in case the owner changed the
        // fields directly.
        placement->update();
        for (int i = 0; i < 4; ++i)
            if (near (placement->getHandlePoint (i)))
                return true;
        if (sideHandlesEnabled)
            for (int i = 4; i < 8; ++i)
                if (near (placement->getHandlePoint (i)))
                    return true;
        if ((showDeleteBadge && nearView (getBadgePosition (placement, 0))) ||
            (showEditBadge && nearView (getBadgePosition (placement, 1))) ||
            (showDuplicateBadge && nearView (getBadgePosition (placement, 2))))
            return true;
        return placement->containsPoint (imagePoint);
    }

    return false;
}

// Registration order matters: a nudge asks the objects in turn and stops at the first that returns
// true. Adding one twice makes it be asked twice.
void SxPlacementTool::addLinkedObject (SxPlacementToolLinkedObject* object)
{
    if (object == nullptr)
        return;
    linkedObjects.push_back (object);
    object->placementTool = this;
}

//==============================================================================
void SxPlacementTool::paintOverDocument (juce::Graphics& g, const PixelRect& imageViewBounds)
{
    if (callback == nullptr || document == nullptr)
        return;

    // Without placements nothing is painted at all, including the rubber band and the owner's own
    // overlay at the end.
    const auto list = getPlacements();
    if (list.empty())
        return;

    std::vector<SxPlacement*> selected;
    for (auto* placement : list)
        if (placement->isSelected && isUsable (*placement))
            selected.push_back (placement);

    if (selected.size() <= 1)
    {
        for (auto* placement : selected)
        {
            drawPlacementOutline (g, imageViewBounds, placement, true, 1.0f);
            drawBadges (g, imageViewBounds, placement);
        }
    }
    else if (isUsable (groupPlacement))
    {
        if (memberOutlinesEnabled)
            for (auto* placement : selected)
                drawPlacementOutline (g, imageViewBounds, placement, false, 0.65f);

        if (groupHandlesEnabled)
        {
            // drawPlacementOutline skips unselected placements, and a reset clears the flag on the
            // group box.
            groupPlacement.isSelected = true;
            drawPlacementOutline (g, imageViewBounds, &groupPlacement, true, 1.0f);
        }
        else
        {
            QuadPoint view[4];
            for (int i = 0; i < 4; ++i)
                view[i] = document->imageToViewPoint (groupPlacement.corners[i]);
            strokeQuad (g, view, rgba (40, 40, 40, 100), 3.0f);
            strokeQuad (g, view, rgba (255, 255, 255, 225), 1.0f);
            for (const auto& corner : view)
                fillDot (g, corner);
            fillDot (g, document->imageToViewPoint (groupPlacement.center));
        }
        drawBadges (g, imageViewBounds, &groupPlacement);
    }

    if (hoverOutlineEnabled)
    {
        for (auto* placement : list)
        {
            placement->update();
            // The hover pointer is only compared with current list entries, so one that has since
            // been freed is never read here.
            if (placement == hoverPlacement && ! placement->isSelected && isUsable (*placement))
            {
                QuadPoint view[4];
                for (int i = 0; i < 4; ++i)
                    view[i] = document->imageToViewPoint (placement->corners[i]);
                strokeQuad (g, view, rgba (255, 255, 255, 150), 1.1f);
            }
        }
    }

    if (dragMode == PlacementDragMode::rubberBand && finite (pressImagePoint) && finite (rubberBandEnd))
    {
        // The drag may run in any direction, so the corners are sorted first: a press at (50, 80)
        // and an end at (20, 100) give left 20, top 80, right 50, bottom 100.
        auto r = document->imageToViewRect (
            { std::min (pressImagePoint.x, rubberBandEnd.x), std::min (pressImagePoint.y, rubberBandEnd.y),
              std::max (pressImagePoint.x, rubberBandEnd.x), std::max (pressImagePoint.y, rubberBandEnd.y) });
        g.setColour (rgba (255, 255, 255, 85));
        g.fillRect (juce::Rectangle<float> (r.left, r.top, (float) (int) (r.right - r.left + 1.0f),
                                            (float) (int) (r.bottom - r.top + 1.0f)));
        // Three nested 1 px outlines, dark, white and dark, each 1 px further out, so the frame
        // shows on light and dark pictures alike.
        outlineRect (g, r, rgba (0, 0, 0, 55));
        growRect (r, 1.0f);
        outlineRect (g, r, rgba (255, 255, 255, 255));
        growRect (r, 1.0f);
        outlineRect (g, r, rgba (0, 0, 0, 55));
    }

    callback->paintOverPlacements (this, g, document);
}

void SxPlacementTool::drawPlacementOutline (juce::Graphics& g, const PixelRect& area, SxPlacement* placement,
                                            bool withHandles, float opacity)
{
    if (placement == nullptr || ! placement->isSelected || document == nullptr || ! isUsable (*placement))
        return;

    placement->update();
    QuadPoint view[4];
    for (int i = 0; i < 4; ++i)
        view[i] = document->imageToViewPoint (placement->corners[i]);

    // The opacity must stay within 0 to 1, because rgba casts to a byte and larger values would
    // wrap. At 0.65 the white line's alpha is 165. The wider dark line goes first so that it shows
    // as a rim on both sides of the white one.
    strokeQuad (g, view, rgba (0, 0, 0, (int) (100.0f * opacity)), 3.0f);
    strokeQuad (g, view, rgba (255, 255, 255, (int) (255.0f * opacity)), 2.0f);

    if (withHandles)
    {
        for (const auto& corner : view)
            fillDot (g, corner);
        fillDot (g, document->imageToViewPoint (placement->center));
        drawResizeHandles (g, area, placement);
    }
}

void SxPlacementTool::drawResizeHandles (juce::Graphics& g, const PixelRect&, SxPlacement* placement)
{
    if (! sideHandlesEnabled || placement == nullptr || document == nullptr || ! isUsable (*placement))
        return;
    for (int i = 4; i < 8; ++i)
        fillDot (g, document->imageToViewPoint (placement->getHandlePoint (i)));
}

void SxPlacementTool::drawRotationHandle (juce::Graphics& g, const PixelRect&, SxPlacement* placement)
{
    if (placement == nullptr || document == nullptr || ! isUsable (*placement))
        return;

    placement->update();
    const auto c = document->imageToViewPoint (placement->center);
    const float a = (float) placement->orientation;
    // Half the height in view pixels plus a fixed 25. At zoom 2, height 100 and angle 0 the reach
    // is 125, and the handle lies straight below the centre because y grows downwards.
    const float reach = document->getZoom() * placement->scale.y / 2.0f + 25.0f;
    const QuadPoint handle (c.x + std::sin (a) * reach, c.y + std::cos (a) * reach);

    g.setColour (rgba (255, 255, 255, 255));
    g.drawLine (c.x, c.y, handle.x, handle.y, 2.0f);
    fillDot (g, handle);
}

void SxPlacementTool::drawBadges (juce::Graphics& g, const PixelRect&, SxPlacement* placement)
{
    if (placement == nullptr || document == nullptr || ! isUsable (*placement))
        return;

    // SxUiImages decodes each role once and keeps it.
    const auto draw = [&] (const char* role, int kind)
    {
        // The 23 px picture starts 11 px before the point, which puts its middle pixel there: x 50
        // covers 39 to 61. Whole-pixel corners keep it from being smeared between pixels.
        const auto at = getBadgePosition (placement, kind);
        g.drawImage (SxUiImages::get (role),
                     juce::Rectangle<float> ((float) (int) (at.x - 11.0f), (float) (int) (at.y - 11.0f), 23.0f, 23.0f));
    };

    // Edit and duplicate act on one placement, so a group gets only the delete badge.
    const bool single = getSelectedPlacements().size() == 1;
    if (showDeleteBadge)
        draw ("badge.delete", 0);
    if (showEditBadge && single)
        draw ("badge.edit", 1);
    if (showDuplicateBadge && single)
        draw ("badge.duplicate", 2);
}

//==============================================================================
void SxPlacementTool::documentMouseMove (const SxPointerEvent& event)
{
    if (document == nullptr)
        return;
    const auto list = getPlacements();
    if (list.empty())
        return;

    const auto imagePoint = document->viewToImagePoint (QuadPoint (event.position.x, event.position.y));
    const bool oldListed = listed (list, hoverPlacement);
    SxPlacement* newHover = nullptr;
    // Walks the list from its end, so where placements overlap the last one listed becomes the
    // hover.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        auto* placement = *it;
        if (! isUsable (*placement))
            continue;
        placement->update();
        if (placement->containsPoint (imagePoint))
        {
            newHover = placement;
            break;
        }
    }

    // A hover deleted behind the tool's back counts as changed even when a new one sits at its address.
    if (newHover == hoverPlacement && oldListed)
        return;
    // Needed besides the test above because listed() is false for null: without it, every move
    // over empty canvas would go on to the repaint work.
    if (newHover == nullptr && hoverPlacement == nullptr)
        return;

    // Uses the bounds saved when the hover began, since the old placement may be gone and must not
    // be read to erase its outline.
    PixelRect region = hoverPlacement != nullptr ? hoverBounds : PixelRect();
    hoverPlacement = newHover;
    hoverBounds = newHover != nullptr ? newHover->getBounds() : PixelRect();
    unionRect (region, hoverBounds);
    if (region == PixelRect::empty())
        return;
    growRect (region, 5.0f * document->getZoom());
    repaintImageRect (region);
}

// Repaints the canvas area without rendering the picture, which is enough for overlays such as the
// hover outline.
void SxPlacementTool::repaintImageRect (const PixelRect& imageRect)
{
    if (document == nullptr)
        return;
    const auto v = document->imageToViewRect (imageRect);
    document->repaintView (
        { (int) v.left, (int) v.top, (int) (v.right - v.left + 1.0f), (int) (v.bottom - v.top + 1.0f) });
}

//==============================================================================
bool SxPlacementTool::toolKeyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    // Keeps only the keyboard modifiers, so a held mouse button does not stop a shortcut from
    // matching. The comparisons below are exact: Shift added to the select-all shortcut makes it
    // fail.
    const int held = mods.getRawFlags() & (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier |
                                           juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);
    const int code = key.getKeyCode();

    if (held == 0 && (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey))
    {
        // The owner frees the placements now: an open series must not outlive them.
        commitNudgeSeries();
        if (callback != nullptr)
            callback->deletePlacementsForTool (this);
        // False although the key was acted on; of the keys handled here, only the arrows return
        // true.
        return false;
    }

    if ((code == 'a' || code == 'A') && held == juce::ModifierKeys::commandModifier)
    {
        if (! multiSelectEnabled || callback == nullptr)
            return false;
        const auto list = getPlacements();
        if (list.empty())
            return false;
        for (auto* placement : list)
            placement->isSelected = true;
        // The first placement becomes the hover, with its bounds saved as documentMouseMove would,
        // so that the next move can erase it. Null in the report below means the whole set
        // changed, as it does for a cleared selection.
        hoverPlacement = list.front();
        hoverBounds = isUsable (*list.front()) ? list.front()->getBounds() : PixelRect();
        rebuildSelectionBox (true);
        callback->tileSelectionChanged (this, nullptr);
        repaintDocument();
        return false;
    }

    if (held == 0 && (code == juce::KeyPress::rightKey || code == juce::KeyPress::leftKey ||
                      code == juce::KeyPress::upKey || code == juce::KeyPress::downKey))
    {
        nudge (code);
        return true;
    }

    return false;
}

void SxPlacementTool::nudge (int keyCode)
{
    if (callback == nullptr)
        return;
    const auto list = getPlacements();
    if (list.empty())
        return;

    // The first step fixes which placements the series moves and copies their start states. Later
    // steps keep that set even if the selection changes, so the commit can report the state from
    // before the first step.
    if (! nudging)
    {
        std::vector<SxPlacement*> selection;
        for (auto* placement : list)
            if (placement->isSelected && isUsable (*placement))
                selection.push_back (placement);
        if (selection.empty())
            return;
        nudgedPlacements = selection;
        nudgeStartStates.clear();
        for (auto* placement : nudgedPlacements)
            nudgeStartStates.push_back (*placement);
    }
    else
    {
        // Drop whatever the owner deleted since the last step, with its start state.
        keepListed (list, nudgedPlacements, nudgeStartStates);
        if (nudgedPlacements.empty())
        {
            nudging = false;
            stopTimer (nudgeTimerId);
            return;
        }
    }

    // Steps 1 to 20 move 1 image pixel and later ones 5, so 25 repeats without a release move 20 +
    // 25 = 45. A release resets the count but not the series.
    const float step = nudgeRepeatCount >= 20 ? 5.0f : 1.0f;
    ++nudgeRepeatCount;

    const QuadPoint delta (keyCode == juce::KeyPress::rightKey  ? step
                           : keyCode == juce::KeyPress::leftKey ? -step
                                                                : 0.0f,
                           keyCode == juce::KeyPress::downKey ? step
                           : keyCode == juce::KeyPress::upKey ? -step
                                                              : 0.0f);
    // Collects the bounds before and after each move, so the area left behind is redrawn along
    // with the new one.
    PixelRect region;
    for (auto* placement : nudgedPlacements)
    {
        unionRect (region, placement->getBounds());
        if (linkedObjects.empty())
        {
            placement->center.x += delta.x;
            placement->center.y += delta.y;
            placement->update();
        }
        else
        {
            // Copied before the move because linked objects are told both the new and the previous
            // state.
            const SxPlacement previous (*placement);
            placement->center.x += delta.x;
            placement->center.y += delta.y;
            placement->update();
            for (auto* object : linkedObjects)
                if (object->placementMoved (placement, previous))
                    break;
        }
        unionRect (region, placement->getBounds());
    }

    // The margin is 95 view pixels converted to image units (47.5 at zoom 2), leaving room for
    // handles and badges drawn outside the bounds.
    growRect (region, 95.0f / (document != nullptr ? document->getZoom() : 1.0f));

    // Only the first placement and its start state are passed, with false for a step that is not
    // final; the owner has to work out the others from the selection.
    callback->placementChanged (this, nudgedPlacements.front(), nudgeStartStates.front(), false);
    renderOrRepaint (region, true);

    // Cancels the commit armed by an earlier release, so quick taps join into one series that ends
    // after the last of them.
    stopTimer (nudgeTimerId);
    nudging = true;
}

bool SxPlacementTool::toolKeyStateChanged (bool isKeyDown)
{
    if (isKeyDown || ! nudging)
        return false;
    // Any key release during a series lands here and restarts the full delay. The time must come
    // from the same clock that timerCallback reads, or the remaining time would be meaningless.
    nudgeRepeatCount = 0;
    nudgeArmedAt = millisecondClock ? millisecondClock() : juce::Time::getMillisecondCounterHiRes();
    startTimer (nudgeTimerId, nudgeCommitDelayMs);
    return true;
}

void SxPlacementTool::commitNudgeSeries()
{
    if (! nudging)
        return;
    stopTimer (nudgeTimerId);
    // Cleared before the owner is called, so a commit triggered from within the callback finds no
    // open series and returns.
    nudging = false;
    nudgeRepeatCount = 0;

    const auto list = getPlacements();
    std::vector<SxPlacement*> still;
    std::vector<SxPlacement> stillStart;
    // Swapping empties the members at once, so no pointers remain held after the commit, whichever
    // way it returns.
    still.swap (nudgedPlacements);
    stillStart.swap (nudgeStartStates);
    // Placements the owner deleted since the last step drop out; if none is left, nothing is
    // reported or rendered.
    keepListed (list, still, stillStart);

    if (still.empty() || callback == nullptr)
        return;
    callback->placementChanged (this, still.front(), stillStart.front(), true);
    // A final render that is not marked interactive follows the interactive ones made during the
    // steps.
    renderRegion (getPlacementsBounds (still), false);
}

//==============================================================================
void SxPlacementTool::renderRegion (const PixelRect& region, bool interactive)
{
    if (auto* services = getLayerAppServices())
        services->renderRegion (region, interactive);
}

// Owners that don't render while dragging get a plain repaint of the overlay for each step and the
// real render at the commit. Without a callback it renders.
void SxPlacementTool::renderOrRepaint (const PixelRect& region, bool interactive)
{
    if (callback == nullptr || callback->rendersWhileDragging (this))
        renderRegion (region, interactive);
    else
        repaintDocument();
}
