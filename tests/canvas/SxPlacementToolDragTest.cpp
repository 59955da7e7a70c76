// The placement tool's gesture: press decisions, single and box drags, the rubber band and the reports
// and renders of each step and release, driven with pointer records through the canvas's routing.

#include "SxPlacementToolTestSupport.h"
#include "toolkit_support/Snapshot.h"

#include "layers/PhotoJoiner.h"
#include "layers/PuzzlePieces/PuzzlePiecesPlacement.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"

#include <cmath>

using namespace tessaly::test;

namespace
{
// JUCE maps this modifier to the Command key on macOS and to Ctrl on Windows and Linux, so the
// command-click rows mean the platform's own multi-select key.
const juce::ModifierKeys commandKey (juce::ModifierKeys::commandModifier);

// Turns a rectangle whose right and bottom edges are inclusive into x, y, width and height, hence
// the + 1: the point band (5, 90, 5, 90) becomes 1 x 1 rather than empty. The size comes from the
// float edges and is cut afterwards, so left 0.6 and right 10.5 give width 10 (from 10.9), not the
// 11 that already truncated edges would give. Repaint checks compare for equality, so this
// rounding has to match the tool's.
juce::Rectangle<int> truncated (const PixelRect& v)
{
    return { (int) v.left, (int) v.top, (int) (v.right - v.left + 1.0f), (int) (v.bottom - v.top + 1.0f) };
}

// Looks for an exact match at any position in the record. Other repaints before or after it don't
// matter, which suits steps that repaint more than one area.
bool containsRepaint (const RecordingCanvas& canvas, juce::Rectangle<int> area)
{
    return std::find (canvas.repaints.begin(), canvas.repaints.end(), area) != canvas.repaints.end();
}

// One NaN or infinity in the centre, size or angle is enough to fail. The angle is checked too,
// because a corner drag changes it in the same step as the size.
bool isFinite (const SxPlacement& p)
{
    return std::isfinite (p.center.x) && std::isfinite (p.center.y) && std::isfinite (p.scale.x) &&
           std::isfinite (p.scale.y) && std::isfinite (p.orientation);
}

// The point is taken by value and converted in place, so the caller keeps its image coordinates.
// Two results compare equal when a placement sits at the same relative spot in two differently
// turned or sized boxes.
QuadPoint unitOf (const SxTransform& box, QuadPoint p)
{
    box.mapToUnit (p.x, p.y);
    return p;
}

/** Frees a placement for real, so that ASan sees any later use of it. */
void freePlacement (RecordingPlacements& placements, SxPlacement* placement)
{
    // The placement must be in the list, since erasing the end iterator is undefined. The list
    // entry goes first, so that the tool can't reach the object through the callback once it is
    // gone.
    placements.list.erase (std::find (placements.list.begin(), placements.list.end(), placement));
    for (auto it = placements.storage.begin(); it != placements.storage.end(); ++it)
        if (&*it == placement)
        {
            // Destroys the object, so the caller's pointer dangles from here on. The return
            // matters as well: the erased iterator must not be advanced by the loop.
            placements.storage.erase (it);
            return;
        }
}
} // namespace

//==============================================================================
TEST (SxPlacementToolDrag, PressDecisionTable)
{
    // One press on one selected placement: its centre and size, the handles and badges switched
    // on, the pressed image point and the drag mode that must come out.
    struct Row
    {
        const char* what;
        float cx, cy, w, h;
        bool sides, deleteBadge, editBadge, duplicateBadge;
        QuadPoint press;
        PlacementDragMode expected;
    };
    using M = PlacementDragMode;
    // The rows pin the order of the hit checks, not just the distances. In the first, (108, 108)
    // is under 3 px from the corner (110, 110) and about 11 px from the centre, yet the centre
    // wins. In the second, the press is 4 px from the corner (220, 140), yet the badge wins. In
    // the second thin row, (216, 152) is nearer the bottom-right corner (212, 152) than the
    // top-right one (212, 148), and the top one still wins.
    const Row rows[] = {
        { "small: centre beats a corner", 100, 100, 20, 20, true, false, false, false, { 108, 108 }, M::move },
        { "delete badge within 7.5 beats a corner",
          200,
          150,
          40,
          20,
          true,
          true,
          true,
          false,
          { 224, 140 },
          M::deleteBadge },
        { "the same press without the badge is a corner",
          200,
          150,
          40,
          20,
          true,
          false,
          false,
          false,
          { 224, 140 },
          M::topRightCorner },
        { "thin: TL before BL", 200, 150, 24, 4, true, false, false, false, { 184, 150 }, M::topLeftCorner },
        { "thin: TR before BR", 200, 150, 24, 4, true, false, false, false, { 216, 152 }, M::topRightCorner },
        { "top side", 200, 200, 200, 100, true, false, false, false, { 200, 140 }, M::topSide },
        { "bottom side", 200, 200, 200, 100, true, false, false, false, { 200, 255 }, M::bottomSide },
        { "left side", 200, 200, 200, 100, true, false, false, false, { 95, 200 }, M::leftSide },
        { "right side", 200, 200, 200, 100, true, false, false, false, { 305, 200 }, M::rightSide },
        { "no side handles: outside is nothing",
          200,
          200,
          200,
          100,
          false,
          false,
          false,
          false,
          { 200, 140 },
          M::none },
        { "no side handles: inside moves", 200, 200, 200, 100, false, false, false, false, { 200, 155 }, M::move },
        { "edit badge at 15", 200, 200, 200, 100, true, false, true, false, { 176, 140 }, M::editBadge },
        { "duplicate badge at 15 inside",
          200,
          200,
          200,
          100,
          true,
          false,
          false,
          true,
          { 200, 174 },
          M::duplicateBadge },
        { "inside without badges moves", 200, 200, 200, 100, true, false, false, false, { 200, 174 }, M::move },
        { "far outside", 200, 200, 200, 100, true, false, false, false, { 380, 380 }, M::none },
        { "a flipped placement is hit as its mirror image",
          200,
          200,
          -200,
          100,
          true,
          false,
          false,
          false,
          { 298, 249 },
          M::bottomLeftCorner },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        PlacementFixture f;
        f.tool.sideHandlesEnabled = row.sides;
        f.tool.showDeleteBadge = row.deleteBadge;
        f.tool.showEditBadge = row.editBadge;
        f.tool.showDuplicateBadge = row.duplicateBadge;
        // An unselected decoy takes index 0, so the placement under test is at index 1. With
        // selectedIndex deliberately left at 0, the check for 1 below passes only if the press
        // itself updates the index.
        f.placements.add (10, 10, 4, 4, false);
        auto* p = f.placements.add (row.cx, row.cy, row.w, row.h, true);
        f.tool.selectedIndex = 0;

        f.press (row.press.x, row.press.y);
        EXPECT_EQ (f.tool.dragMode, row.expected);
        // A press alone is not a change: it neither reports nor renders, whichever handle it lands
        // on.
        EXPECT_TRUE (f.placements.changes.empty());
        EXPECT_TRUE (f.host.renderRegionCalls.empty());
        if (row.expected == M::none)
            continue;
        EXPECT_EQ (f.tool.selectedIndex, 1);
        // The offset runs from the press to the centre, so adding it to a later pointer position
        // gives the new centre without a jump. A press at (108, 108) on a centre of (100, 100)
        // stores (-8, -8) and a distance of about 11.3.
        expectPoint (f.tool.grabOffset, row.cx - row.press.x, row.cy - row.press.y);
        EXPECT_FLOAT_EQ (f.tool.lastDistance, std::hypot (row.cx - row.press.x, row.cy - row.press.y));
        // x first: atan2 (dx, dy).
        EXPECT_FLOAT_EQ (f.tool.startAngle, std::atan2 (row.press.x - row.cx, row.press.y - row.cy));
        EXPECT_EQ (f.tool.placementAtPress.center.x, p->center.x);
        // The press also takes a copy of each selected placement. The size is copied with its
        // sign, so the flipped row must read back -200 and not 200.
        ASSERT_EQ (f.tool.selectionAtPress.size(), 1u);
        EXPECT_EQ (f.tool.selectionAtPress[0].scale.x, row.w);
    }
}

// A press on an unselected placement spends the whole gesture on selecting it. Only a second
// press, on what is by then the selected placement, starts a move.
TEST (SxPlacementToolDrag, SelectingPressMovesNothingUntilTheNextPress)
{
    PlacementFixture f;
    f.addAB (true, false);

    f.press (80, 60);
    EXPECT_FALSE (f.a->isSelected);
    EXPECT_TRUE (f.b->isSelected);
    EXPECT_EQ (f.tool.dragMode, PlacementDragMode::none);
    ASSERT_EQ (f.placements.selections.size(), 1u);
    EXPECT_EQ (f.placements.selections[0], f.b);
    EXPECT_FALSE (f.canvas.repaints.empty());

    // The pointer travels (40, 30) while the mode is none. B must stay at (80, 60), with no change
    // report and no render, even though the press landed on it.
    f.drag (120, 90);
    f.release (120, 90);
    expectPoint (f.b->center, 80, 60);
    EXPECT_TRUE (f.placements.changes.empty());
    EXPECT_TRUE (f.host.renderRegionCalls.empty());

    f.press (80, 60);
    EXPECT_EQ (f.tool.dragMode, PlacementDragMode::move);
    // The second press hit B's centre exactly, so the grab offset is zero and the centre lands on
    // the pointer.
    f.drag (90, 65);
    expectPoint (f.b->center, 90, 65);
}

TEST (SxPlacementToolDrag, CommandClickTable)
{
    // A and B's selection before the click, the pressed point, their selection after it and the
    // number of selection reports. A click that changes nothing must report nothing.
    struct Row
    {
        const char* what;
        bool selectA, selectB;
        QuadPoint press;
        bool expectA, expectB;
        int selectionReports;
    };
    const Row rows[] = {
        { "on a selected one toggles it off", true, false, { 30, 20 }, false, false, 1 },
        { "on an unselected one adds it", true, false, { 80, 60 }, true, true, 1 },
        { "on one of two selected removes it", true, true, { 80, 60 }, true, false, 1 },
        { "on nothing does nothing", true, false, { 150, 150 }, true, false, 0 },
        { "on nothing with two selected does nothing", true, true, { 150, 150 }, true, true, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        PlacementFixture f;
        f.tool.clickEmptyTogglesSelection = true; // even then, command on nothing keeps the selection
        f.addAB (row.selectA, row.selectB);
        // The selection flags were set directly, so the box is rebuilt by hand first. Clearing the
        // records afterwards leaves only the gesture's own reports to be counted.
        f.tool.refreshSelectionBox();
        f.clearRecords();

        f.press (row.press.x, row.press.y, commandKey);
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::none);
        // Dragging on by 30 px in both directions checks that a command press, which leaves the
        // mode at none, can't turn into a move of the placement it has just selected.
        f.drag (row.press.x + 30, row.press.y + 30, commandKey);
        f.release (row.press.x + 30, row.press.y + 30, commandKey);
        EXPECT_EQ (f.a->isSelected, row.expectA);
        EXPECT_EQ (f.b->isSelected, row.expectB);
        EXPECT_EQ ((int) f.placements.selections.size(), row.selectionReports);
        expectPoint (f.a->center, 30, 20);
        expectPoint (f.b->center, 80, 60);
    }
}

// A click on empty canvas clears the selection and remembers the index of a placement that was
// selected alone; the next such click selects that index again. The steps here depend on each
// other, because each click starts from the selection the previous one left.
TEST (SxPlacementToolDrag, EmptyClickToggleRemembersOneSelectionPerTool)
{
    PlacementFixture f;
    f.tool.clickEmptyTogglesSelection = true;
    f.addAB (false, false);
    f.tool.selectPlacement (f.b, false);
    EXPECT_EQ (f.tool.selectedIndex, 1);

    const auto clickNothing = [&f]
    {
        f.press (150, 150);
        f.release (150, 150);
    };
    // The first click clears the selection and reports a null placement. The second restores B
    // from index 1, which was remembered although selectedIndex itself went to -1.
    clickNothing();
    EXPECT_FALSE (f.a->isSelected || f.b->isSelected);
    EXPECT_EQ (f.tool.selectedIndex, -1);
    EXPECT_EQ (f.placements.selections.back(), nullptr);
    clickNothing();
    EXPECT_TRUE (f.b->isSelected);
    EXPECT_FALSE (f.a->isSelected);
    EXPECT_EQ (f.tool.selectedIndex, 1);

    // Two selected: the click clears both and leaves the remembered index alone.
    f.tool.selectPlacement (f.a, true);
    clickNothing();
    EXPECT_FALSE (f.a->isSelected || f.b->isSelected);
    clickNothing();
    EXPECT_TRUE (f.b->isSelected) << "index 1 is still the remembered one";
    EXPECT_FALSE (f.a->isSelected);

    // Another tool over the same placements remembers its own.
    PlacementFixture other;
    other.tool.clickEmptyTogglesSelection = true;
    // Only the pointers are copied, so both tools look at the same objects, which the first
    // fixture still owns. That fixture is declared earlier and so outlives this one.
    other.placements.list = f.placements.list;
    // Nothing may be selected when the second tool is pressed, or its click would clear instead of
    // restore. B's flag is therefore reset by hand, and A is already off.
    other.tool.selectedIndex = -1;
    f.b->isSelected = false;
    // There is no release here: the checks that follow hold as soon as the button goes down.
    other.press (150, 150);
    EXPECT_TRUE (f.a->isSelected) << "nothing remembered: the first placement";
    EXPECT_FALSE (f.b->isSelected);

    // The remembered index no longer exists: the first placement.
    PlacementFixture g;
    g.tool.clickEmptyTogglesSelection = true;
    g.addAB (false, false);
    g.tool.selectPlacement (g.b, false);
    g.press (150, 150);
    g.release (150, 150);
    // Index 1 is still remembered, but the list now holds A alone, so the index is out of range.
    // The tool has to check it against the current list before using it, and falls back to index
    // 0.
    freePlacement (g.placements, g.b);
    g.press (150, 150);
    g.release (150, 150);
    EXPECT_TRUE (g.a->isSelected);
    EXPECT_EQ (g.tool.selectedIndex, 0);
}

//==============================================================================
TEST (SxPlacementToolDrag, RubberBandRepaintsTheGrownBandsAndSelectsWhatItTouches)
{
    // The band's end point, the command key, the selection before and after, and what the one
    // report names. The report carries a placement only if exactly one is selected at the end,
    // whether or not the band touched it.
    struct Row
    {
        const char* what;
        bool command;
        QuadPoint end;
        bool selectedBefore[3];
        bool expected[3];
        int reported; ///< index of the single placement reported, -1 for none
    };
    // A (10, 10, 49, 29), B (60, 40, 99, 79), C turned (around (150, 150)); the band starts at (5, 90).
    const Row rows[] = {
        { "touches A only: exactly A", false, { 20, 25 }, { false, true, true }, { true, false, false }, 0 },
        { "touches A and B", false, { 65, 28 }, { false, false, false }, { true, true, false }, -1 },
        { "touches nothing: clears", false, { 8, 60 }, { true, true, false }, { false, false, false }, -1 },
        { "command adds what it touches", true, { 20, 25 }, { false, true, false }, { true, true, false }, -1 },
        { "command over nothing keeps all", true, { 8, 60 }, { false, true, false }, { false, true, false }, 1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        PlacementFixture f (2.0f, { 10.0f, 10.0f });
        f.tool.rubberBandEnabled = true;
        f.addAB (row.selectedBefore[0], row.selectedBefore[1]);
        auto* c = f.placements.add (150, 150, 40, 30, row.selectedBefore[2]);
        c->orientation = 0.4;
        c->update();
        f.tool.refreshSelectionBox();
        f.clearRecords();

        // The modifier is held through press, drag and release alike, so these rows don't test a
        // key that changes during the gesture.
        const juce::ModifierKeys mods = row.command ? commandKey : juce::ModifierKeys();
        f.press (5, 90, mods);
        ASSERT_EQ (f.tool.dragMode, PlacementDragMode::rubberBand);
        f.drag (row.end.x, row.end.y, mods);
        // Old band (a point) and new band, each grown by 50 view px = 25 image units at zoom 2.
        const auto band = united (grown (PixelRect (5, 90, 5, 90), 25.0f),
                                  grown (PixelRect (std::min (5.0f, row.end.x), std::min (90.0f, row.end.y),
                                                    std::max (5.0f, row.end.x), std::max (90.0f, row.end.y)),
                                         25.0f));
        // One step makes exactly one repaint. The band is drawn by the canvas and changes no image
        // content, so no region is rendered, and the selection is not reported before the release.
        ASSERT_EQ (f.canvas.repaints.size(), 1u);
        EXPECT_EQ (f.canvas.repaints[0], truncated (f.canvas.imageToViewRect (band)));
        EXPECT_TRUE (f.host.renderRegionCalls.empty());
        EXPECT_TRUE (f.placements.selections.empty());

        f.release (row.end.x, row.end.y, mods);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (f.placements.list[(size_t) i]->isSelected, row.expected[i]) << i;
        // However many placements change state, the release sends a single report. Null stands
        // both for nothing selected and for several selected.
        ASSERT_EQ (f.placements.selections.size(), 1u);
        EXPECT_EQ (f.placements.selections[0], row.reported < 0 ? nullptr : f.placements.list[(size_t) row.reported]);
        EXPECT_TRUE (f.placements.changes.empty());
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::none);
        // The box around A and B runs from (9.5, 9.5) to (99.5, 79.5), which is 90 x 70. Finding
        // that size shows that the release rebuilt it for the new selection.
        if (row.expected[0] && row.expected[1])
            expectPoint (f.tool.groupPlacement.scale, 90, 70); // rebuilt around A and B
    }
}

TEST (SxPlacementToolDrag, BoxPressSmallBoxCentreAndDeleteBadge)
{
    // Two 10 x 10 placements: the box (95, 95)-(116, 104) is 22 x 10, its diagonal 24 px.
    {
        PlacementFixture f;
        f.placements.add (100, 100, 10, 10, true);
        f.placements.add (112, 100, 10, 10, true);
        f.tool.refreshSelectionBox();
        const auto c = f.tool.groupPlacement.center;
        f.press (c.x + 1, c.y);
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::move) << "nearer the centre than a corner";
        f.release (c.x + 1, c.y);
        // The box's corner lies 11 px left of and 5 px above its centre. This press is therefore
        // about 2.2 px from the corner and 9.8 px from the centre, so both are within reach and
        // the nearer one decides.
        f.press (c.x - 9, c.y - 4);
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::topLeftCorner) << "nearer the corner";
    }
    {
        // A bigger box: the same offset from the centre is a corner only within 15 px of it.
        PlacementFixture f;
        f.addAB (true, true);
        f.tool.refreshSelectionBox();
        // The press is about 3.5 px from the box's corner (9.5, 9.5). The stored distance is
        // measured from the box's centre (54.5, 44.5), not from that of either member, and comes
        // to 53.5.
        f.press (12, 12);
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::topLeftCorner);
        EXPECT_FLOAT_EQ (f.tool.lastDistance, std::hypot (54.5f - 12.0f, 44.5f - 12.0f));
        f.release (12, 12);

        // The box's delete badge sits 24 px right of its top middle: (78.5, 9.5).
        f.clearRecords();
        f.press (80, 12);
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::deleteBadge);
        f.drag (90, 30);
        f.release (90, 30);
        EXPECT_EQ (f.placements.log.joinIntoString (","), "delete box");
        // Interactive renders are tolerated here; what must not appear is a final, non-interactive
        // one. The 10 x 18 px drag before the release must not move the members either.
        for (const auto& call : f.host.renderRegionCalls)
            EXPECT_TRUE (call.interactive) << "a badge release renders nothing";
        expectPoint (f.a->center, 30, 20);
        expectPoint (f.tool.groupPlacement.scale, 90, 70);
    }
}

//==============================================================================
namespace
{
/** The 100 x 50 placement at (200, 200) of the single-drag rows, selected alone, at a zoom; the view
    keeps image (200, 200) at view (200, 200). */
struct SingleDrag : public PlacementFixture
{
    // A view position is the image position times the zoom plus the pan, so a pan of 200 - 200 *
    // zoom keeps the centre in place: at zoom 2 it is -200, and 200 * 2 - 200 = 200. The zoom can
    // thus vary without moving the placement on screen.
    explicit SingleDrag (float zoom = 1.0f, float w = 100.0f, float h = 50.0f)
        : PlacementFixture (zoom, { 200.0f - 200.0f * zoom, 200.0f - 200.0f * zoom })
    {
        q = placements.add (200, 200, w, h, true);
        // The placement is the only one in the list, so index 0 agrees with its selected flag.
        tool.selectedIndex = 0;
    }
    // Points into the fixture's own storage and is not owned here. It dangles once a test frees
    // the placement.
    SxPlacement* q;
};
} // namespace

TEST (SxPlacementToolDrag, CornerDragRotatesAndScalesAboutTheCentre)
{
    // The bottom-right corner (250, 225) is grabbed; the pointer goes to twice its distance, a quarter
    // turn on.
    const float startAngle = std::atan2 (50.0f, 25.0f);
    // Angles are taken as atan2 (dx, dy), x first. The corner's offset (50, 25) gives 1.107 and
    // the pointer's offset (-50, 100) gives -0.464, a turn of -1.571 or a quarter. The distance
    // grows from 55.9 to 111.8, which doubles 100 x 50 to 200 x 100.
    const float a = std::atan2 (-50.0f, 100.0f);
    for (const bool shift : { false, true })
    {
        SCOPED_TRACE (shift ? "shift: only turns" : "turns and scales");
        SingleDrag f;
        f.press (250, 225, shift ? shiftKey : juce::ModifierKeys());
        ASSERT_EQ (f.tool.dragMode, PlacementDragMode::bottomRightCorner);
        f.drag (150, 300, shift ? shiftKey : juce::ModifierKeys());
        expectPoint (f.q->center, 200, 200);
        // Shift drops the scaling and keeps the turn, so the size must stay as it was while the
        // angle check below is the same for both cases.
        expectPoint (f.q->scale, shift ? 100 : 200, shift ? 50 : 100);
        EXPECT_NEAR (f.q->orientation, 0.0 + (a - startAngle), 1.0e-6);
    }

    // Whichever corner is grabbed, the same pointer path gives the same result.
    SingleDrag tl;
    // The offset goes from (-50, -25) to (-100, -50): twice as far on the same ray, so the size
    // doubles and the angle stays at 0. Both are measured from the centre, so the grabbed corner
    // plays no part.
    tl.press (150, 175);
    ASSERT_EQ (tl.tool.dragMode, PlacementDragMode::topLeftCorner);
    tl.drag (100, 150);
    expectPoint (tl.q->scale, 200, 100);
    EXPECT_NEAR (tl.q->orientation, 0.0, 1.0e-6);
}

TEST (SxPlacementToolDrag, CornerShrinkStopsAtThreeTimesTheTruncatedHitRadius)
{
    struct Row
    {
        float zoom, w, h, ratio;
        bool scales;
    };
    // The smallest larger side: 45 at zoom 1, 21 at zoom 2 (3 x trunc (7.5)), 180 at zoom 0.25.
    const Row rows[] = {
        { 1.0f, 100, 50, 0.44f, false }, { 1.0f, 100, 50, 0.46f, true },    { 2.0f, 100, 50, 0.2f, false },
        { 2.0f, 100, 50, 0.22f, true },  { 0.25f, 400, 200, 0.44f, false }, { 0.25f, 400, 200, 0.46f, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE ("zoom " + juce::String (row.zoom) + " ratio " + juce::String (row.ratio));
        SingleDrag f (row.zoom, row.w, row.h);
        const QuadPoint corner (200 + row.w / 2, 200 + row.h / 2);
        f.press (corner.x, corner.y);
        ASSERT_EQ (f.tool.dragMode, PlacementDragMode::bottomRightCorner);
        // Shrink towards the centre and turn a little: the turn applies either way.
        const float turn = 0.1f;
        const float dx = (corner.x - 200) * row.ratio, dy = (corner.y - 200) * row.ratio;
        // Turns the shortened offset by the given angle in the atan2 (dx, dy) sense, so the
        // placement's orientation must grow by exactly that angle while the distance is the ratio
        // times the starting one.
        f.drag (200 + dx * std::cos (turn) + dy * std::sin (turn), 200 - dx * std::sin (turn) + dy * std::cos (turn));
        // A step below the limit is left out as a whole rather than clamped: the size stays at its
        // full starting value, not at the smallest one allowed.
        const float s = row.scales ? row.ratio : 1.0f;
        EXPECT_NEAR (f.q->scale.x, row.w * s, 1.0e-2f);
        EXPECT_NEAR (f.q->scale.y, row.h * s, 1.0e-2f);
        EXPECT_NEAR (f.q->orientation, turn, 1.0e-4);
    }
}

TEST (SxPlacementToolDrag, MoveAndSideDragTable)
{
    // The press and target points, whether shift is held, the smallest size the callback allows,
    // and the centre and size that must result.
    struct Row
    {
        const char* what;
        QuadPoint press, to;
        bool shift;
        QuadPoint minimum;
        QuadPoint centre, size;
    };
    // A side drag holds the opposite edge. The right side pulled to 280 with the left at 150 gives
    // width 130 and centre 215. Pulled back to 180 it would be 30 wide, so the minimum of 50
    // applies and the centre is 175, which still keeps the left edge at 150. With shift both sides
    // move: 20 px outwards adds 40 to the width. The pointer's movement along the side is ignored.
    const Row rows[] = {
        { "move: centre at p + grabOffset", { 210, 205 }, { 260, 240 }, false, { 50, 50 }, { 250, 235 }, { 100, 50 } },
        { "right side follows", { 250, 200 }, { 280, 210 }, false, { 50, 50 }, { 215, 200 }, { 130, 50 } },
        { "right side stops at 50", { 250, 200 }, { 180, 200 }, false, { 50, 50 }, { 175, 200 }, { 50, 50 } },
        { "callback minimum (80, 30)", { 250, 200 }, { 180, 200 }, false, { 80, 30 }, { 190, 200 }, { 80, 50 } },
        { "bottom side, minimum height 30", { 200, 225 }, { 200, 150 }, false, { 80, 30 }, { 200, 190 }, { 100, 30 } },
        { "shift: both sides move, centre stays",
          { 250, 200 },
          { 270, 200 },
          true,
          { 50, 50 },
          { 200, 200 },
          { 140, 50 } },
        { "shift shrinking stays at the minimum",
          { 250, 200 },
          { 160, 200 },
          true,
          { 50, 50 },
          { 200, 200 },
          { 50, 50 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        SingleDrag f;
        f.placements.minimum = row.minimum;
        const juce::ModifierKeys mods = row.shift ? shiftKey : juce::ModifierKeys();
        f.press (row.press.x, row.press.y, mods);
        f.drag (row.to.x, row.to.y, mods);
        expectPoint (f.q->center, row.centre.x, row.centre.y);
        expectPoint (f.q->scale, row.size.x, row.size.y);
        // The pointer may pass the opposite edge, as in the last row, where both edges have
        // crossed. The width must stop at the minimum instead of turning negative.
        EXPECT_GT (f.q->scale.x, 0.0f);
    }
}

TEST (SxPlacementToolDrag, SingleStepsReportAndRenderTheGrownUnionTheReleaseRendersOnce)
{
    for (const float zoom : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        SingleDrag f (zoom);
        // Bounds are captured after each step because they are read from the live placement. Each
        // expected region joins the bounds before and after one step.
        const auto atPress = f.q->getBounds();
        f.press (210, 205);
        f.drag (220, 205);
        const auto afterOne = f.q->getBounds();
        f.drag (230, 215);
        const auto afterTwo = f.q->getBounds();

        ASSERT_EQ (f.placements.changes.size(), 2u);
        EXPECT_FALSE (f.placements.changes[0].finished);
        // A step report carries the state just before that step, so its earlier centres run 200,
        // then 210. The release report below goes back to 200, the state at the press, and so
        // covers the whole gesture in one change.
        EXPECT_FLOAT_EQ (f.placements.changes[0].before.center.x, 200.0f) << "the state at the press";
        EXPECT_FLOAT_EQ (f.placements.changes[1].before.center.x, 210.0f) << "the state after step one";
        ASSERT_EQ (f.host.renderRegionCalls.size(), 2u);
        // The margin is 50 view px, so it is 50 image units at zoom 1 and 25 at zoom 2.
        const float m = 50.0f / zoom;
        const auto first = grown (united (afterOne, atPress), m), second = grown (united (afterTwo, afterOne), m);
        expectRect (f.host.renderRegionCalls[0].region, first.left, first.top, first.right, first.bottom);
        expectRect (f.host.renderRegionCalls[1].region, second.left, second.top, second.right, second.bottom);
        EXPECT_TRUE (f.host.renderRegionCalls[0].interactive && f.host.renderRegionCalls[1].interactive);
        EXPECT_TRUE (containsRepaint (f.canvas, truncated (f.canvas.imageToViewRect (second))));

        f.release (230, 215);
        ASSERT_EQ (f.placements.changes.size(), 3u);
        EXPECT_TRUE (f.placements.changes[2].finished);
        EXPECT_FLOAT_EQ (f.placements.changes[2].before.center.x, 200.0f);
        EXPECT_EQ (f.placements.changes[2].placement, f.q);
        ASSERT_EQ (f.host.renderRegionCalls.size(), 3u);
        // The final render covers just the placement's last bounds, without the margin and without
        // the area it came from.
        expectRect (f.host.renderRegionCalls[2].region, afterTwo.left, afterTwo.top, afterTwo.right, afterTwo.bottom);
        EXPECT_FALSE (f.host.renderRegionCalls[2].interactive);
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::none);
    }

    // Back where it started: no finished report, but the final render still comes.
    SingleDrag f;
    f.press (210, 205);
    f.drag (240, 205);
    f.drag (210, 205);
    f.release (210, 205);
    EXPECT_EQ (f.placements.changes.size(), 2u);
    ASSERT_EQ (f.host.renderRegionCalls.size(), 3u);
    EXPECT_FALSE (f.host.renderRegionCalls[2].interactive);

    // Only repaints while dragging when the callback says so.
    SingleDrag quiet;
    // With rendering turned down by the callback, a step is still reported and the canvas still
    // repainted. The release ignores the answer and does the one full render.
    quiet.placements.renders = false;
    quiet.press (210, 205);
    quiet.drag (240, 205);
    EXPECT_TRUE (quiet.host.renderRegionCalls.empty());
    EXPECT_EQ (quiet.placements.changes.size(), 1u);
    EXPECT_FALSE (quiet.canvas.repaints.empty());
    quiet.release (240, 205);
    ASSERT_EQ (quiet.host.renderRegionCalls.size(), 1u);
    EXPECT_FALSE (quiet.host.renderRegionCalls[0].interactive);
}

TEST (SxPlacementToolDrag, BadgeReleasesCallOnlyTheirCallback)
{
    struct Row
    {
        bool deleteBadge, editBadge, duplicateBadge;
        QuadPoint press;
        const char* expected;
    };
    const Row rows[] = {
        { true, false, false, { 200, 126 }, "delete placement" },    // 24 px above the top edge
        { false, true, false, { 176, 150 }, "edit placement" },      // 24 px left along it
        { false, false, true, { 200, 174 }, "duplicate placement" }, // 24 px inside
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.expected);
        SingleDrag f (1.0f, 200, 100);
        // The side handles are off here, and the delete badge is then expected above the top edge,
        // at y 126 for an edge at 150. With the handles on, the press table finds it beside the
        // top middle instead.
        f.tool.sideHandlesEnabled = false;
        f.tool.showDeleteBadge = row.deleteBadge;
        f.tool.showEditBadge = row.editBadge;
        f.tool.showDuplicateBadge = row.duplicateBadge;
        f.press (row.press.x, row.press.y);
        // The pointer leaves the badge by 20 px each way before the release. The press alone
        // decides: the callback still runs, and the placement doesn't move.
        f.drag (row.press.x + 20, row.press.y + 20);
        f.release (row.press.x + 20, row.press.y + 20);
        // The whole log is compared, so a second callback of any recorded kind would fail the row.
        EXPECT_EQ (f.placements.log.joinIntoString (","), row.expected);
        ASSERT_EQ (f.placements.badgePlacements.size(), 1u);
        EXPECT_EQ (f.placements.badgePlacements[0], f.q);
        EXPECT_TRUE (f.host.renderRegionCalls.empty());
        expectPoint (f.q->center, 200, 200);
    }
}

//==============================================================================
// The selection-box rules, against both placement tools: the centre-resize tool hands two or more
// selected placements over to them unchanged.
class BoxDrag : public testing::TestWithParam<ToolKind>
{
protected:
    /** A and B selected, the box (9.5, 9.5)-(99.5, 79.5) around them, at zoom 1 with a pan of (100, 100). */
    std::unique_ptr<PlacementFixture> make()
    {
        // The kind of tool comes from the test parameter, so each test below runs once per tool.
        // The box is rebuilt because the members' flags were set directly, and the records are
        // cleared last so that a test sees only its own gesture.
        auto f = std::make_unique<PlacementFixture> (1.0f, juce::Point<float> (100.0f, 100.0f), GetParam());
        f->addAB (true, true);
        f->tool.refreshSelectionBox();
        f->clearRecords();
        return f;
    }
};

TEST_P (BoxDrag, CornerTurnsAndScalesBothAboutTheBoxCentre)
{
    auto f = make();
    const auto box = f->tool.groupPlacement;
    ASSERT_FLOAT_EQ (box.center.x, 54.5f);
    // Each member's position inside the box is noted before the drag. A turn and scale about the
    // box's centre moves the members in the image but must leave these relative positions
    // unchanged.
    const QuadPoint unitA = unitOf (box, f->a->center), unitB = unitOf (box, f->b->center);

    // Grab corner 3 (99.5, 79.5) and go to twice its distance from the centre, a sixth of a turn on.
    f->press (99.5f, 79.5f);
    ASSERT_EQ (f->tool.dragMode, PlacementDragMode::bottomRightCorner);
    const float turn = 1.0471976f;
    const float dx = 2 * 45.0f, dy = 2 * 35.0f;
    const QuadPoint to (54.5f + dx * std::cos (turn) + dy * std::sin (turn),
                        44.5f - dx * std::sin (turn) + dy * std::cos (turn));
    // The midpoint between the centre and the target is as far from the centre as the corner was,
    // because the target is at twice that distance. This step therefore turns by 60 degrees at
    // ratio 1, and the next one scales by 2 with no further turn, so the test also covers steps
    // that build on each other.
    f->drag ((54.5f + to.x) / 2, (44.5f + to.y) / 2); // halfway along the same ray: the turn, no scale
    f->drag (to.x, to.y);

    const auto& g = f->tool.groupPlacement;
    expectPoint (g.scale, 180, 140);
    EXPECT_NEAR (g.orientation, turn, 1.0e-4);
    for (auto [p, unit, w, h] : { std::tuple { f->a, unitA, 40.0f, 20.0f }, std::tuple { f->b, unitB, 40.0f, 40.0f } })
    {
        EXPECT_NEAR (p->orientation, turn, 1.0e-4);
        EXPECT_NEAR (p->scale.x, 2 * w, 1.0e-2f);
        EXPECT_NEAR (p->scale.y, 2 * h, 1.0e-2f);
        const auto now = unitOf (g, p->center);
        EXPECT_NEAR (now.x, unit.x, 1.0e-4f);
        EXPECT_NEAR (now.y, unit.y, 1.0e-4f);
    }
    EXPECT_TRUE (f->placements.changes.empty()) << "nothing is reported during a box drag";

    // The box stays turned over the release and a further press, until the selection changes.
    f->release (to.x, to.y);
    EXPECT_NEAR (f->tool.groupPlacement.orientation, turn, 1.0e-4);
    f->press (54.5f, 44.5f);
    f->release (54.5f, 44.5f);
    EXPECT_NEAR (f->tool.groupPlacement.orientation, turn, 1.0e-4);
    // The first call takes A out of the selection and the second puts it back. The same two are
    // selected at the end, but the changed selection has rebuilt the box upright.
    f->tool.selectPlacement (f->a, true);
    f->tool.selectPlacement (f->a, true);
    EXPECT_EQ (f->tool.groupPlacement.orientation, 0.0);
}

TEST_P (BoxDrag, SideDragRebuildsMembersFromTheirPressStates)
{
    auto f = make();
    f->tool.groupHandlesEnabled = true;
    const auto atPress = f->tool.groupPlacement;
    // Real copies, because the drag changes the originals and the expected result is worked out
    // from these starting states.
    const SxPlacement pressA (*f->a), pressB (*f->b);

    f->press (99.5f, 44.5f); // the right side's middle
    ASSERT_EQ (f->tool.dragMode, PlacementDragMode::rightSide);
    // An extra step on the way. If members were refitted from their previous step instead of from
    // the press, rounding could build up and the exact comparisons below could fail.
    f->drag (130, 44.5f);
    f->drag (150, 50);
    expectPoint (f->tool.groupPlacement.scale, 140.5f, 70);

    for (auto [p, start] : { std::pair { f->a, pressA }, std::pair { f->b, pressB } })
    {
        SxTransform expected (start);
        // Moves the starting state from the box at the press to the box now, in one go. The box's
        // left edge stays at 9.5 while its right goes to 150, so its width is 140.5 and A's width
        // grows from 40 to about 62.4.
        expected.refitToReference (f->tool.groupPlacement, atPress);
        EXPECT_EQ (p->center.x, expected.center.x);
        EXPECT_EQ (p->scale.x, expected.scale.x);
        EXPECT_EQ (p->orientation, expected.orientation);
    }
    EXPECT_NEAR (f->a->scale.x, 40.0f * 140.5f / 90.0f, 1.0e-3f);
}

TEST_P (BoxDrag, MoveShiftsMembersAndBoxReportsOnceAtTheRelease)
{
    auto f = make();
    // Reads the live box and members at the moment of the call, so each snapshot has to be taken
    // before the next step moves them.
    const auto touched = [&f]
    { return united (f->tool.groupPlacement.getBounds(), united (f->a->getBounds(), f->b->getBounds())); };
    const auto atPress = touched();
    f->press (50, 50);
    ASSERT_EQ (f->tool.dragMode, PlacementDragMode::move);
    f->drag (55, 48);
    // The region of step one must be computed before the second drag, while the members are still
    // where that step left them.
    const auto stepOne = united (touched(), atPress);
    f->drag (60, 53);

    expectPoint (f->a->center, 40, 23);
    expectPoint (f->b->center, 90, 63);
    expectPoint (f->tool.groupPlacement.center, 64.5f, 47.5f);
    EXPECT_TRUE (f->placements.changes.empty());

    ASSERT_EQ (f->host.renderRegionCalls.size(), 2u);
    // A box step is rendered with a margin of 95 here, not the 50 of a single placement at the
    // same zoom, so the two regions can't share one constant.
    const auto first = grown (stepOne, 95.0f);
    expectRect (f->host.renderRegionCalls[0].region, first.left, first.top, first.right, first.bottom);
    EXPECT_TRUE (f->host.renderRegionCalls[0].interactive);

    f->release (60, 53);
    ASSERT_EQ (f->placements.changes.size(), 1u);
    // The one report names the tool's own box, not a member, and its earlier state is the box at
    // the press. A callback that needs the members has to find them through the selection.
    EXPECT_EQ (f->placements.changes[0].placement, &f->tool.groupPlacement);
    EXPECT_FLOAT_EQ (f->placements.changes[0].before.center.x, 54.5f);
    EXPECT_TRUE (f->placements.changes[0].finished);
    ASSERT_EQ (f->host.renderRegionCalls.size(), 3u);
    const auto final = f->tool.groupPlacement.getBounds();
    expectRect (f->host.renderRegionCalls[2].region, final.left, final.top, final.right, final.bottom);
    EXPECT_FALSE (f->host.renderRegionCalls[2].interactive);

    // Back to the press point: no report, still the final render.
    f->clearRecords();
    f->press (60, 53);
    f->drag (70, 60);
    f->drag (60, 53);
    f->release (60, 53);
    EXPECT_TRUE (f->placements.changes.empty());
    ASSERT_EQ (f->host.renderRegionCalls.size(), 3u);
    EXPECT_FALSE (f->host.renderRegionCalls[2].interactive);

    // Repaint only, at the callback's wish: the step region in view pixels.
    f->clearRecords();
    f->placements.renders = false;
    // Taken before the press, as the earlier drags have already moved the box. The region expected
    // below joins this state with the one after the single step.
    const auto before = touched();
    f->press (60, 53);
    f->drag (61, 53);
    EXPECT_TRUE (f->host.renderRegionCalls.empty());
    const auto after = touched();
    EXPECT_TRUE (
        containsRepaint (f->canvas, truncated (f->canvas.imageToViewRect (grown (united (after, before), 95)))));
    f->release (61, 53);
}

TEST_P (BoxDrag, TwoPointersNeverMoveAndThreeDoNothing)
{
    auto f = make();
    f->press (50, 50);
    // The second finger ends the move before any step has been made, so there is nothing to report
    // or render. Lifting it again doesn't revive the drag: the first pointer's later movement to
    // (100, 100) is ignored too.
    f->press (70, 60, {}, 1); // a second finger
    f->drag (90, 90, {}, 1);
    f->drag (80, 80);
    f->release (90, 90, {}, 1); // one pointer left
    f->drag (100, 100);
    f->release (100, 100);
    expectPoint (f->a->center, 30, 20);
    expectPoint (f->b->center, 80, 60);
    EXPECT_TRUE (f->placements.changes.empty());
    EXPECT_TRUE (f->host.renderRegionCalls.empty());

    // The gesture is over: the next press drags again.
    f->press (50, 50);
    // Once all pointers are up, a new press starts afresh. A moves by 5 from its untouched
    // position, which shows that nothing was carried over from the two-finger part.
    f->drag (55, 50);
    expectPoint (f->a->center, 35, 20);
    f->release (55, 50);

    f->clearRecords();
    f->press (55, 50);
    f->press (60, 60, {}, 1);
    f->press (65, 70, {}, 2);
    // The first and the third pointer both move by a long way. Neither moves the selection, so A
    // stays at the 35 it reached in the drag before.
    f->drag (120, 120);
    f->drag (120, 120, {}, 2);
    expectPoint (f->a->center, 35, 20);
    EXPECT_TRUE (f->host.renderRegionCalls.empty());
}

// The lambda's text becomes part of each test's name, which GoogleTest requires to be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P (BothPlacementTools, BoxDrag, testing::Values (ToolKind::placement, ToolKind::centreResize),
                          [] (const testing::TestParamInfo<ToolKind>& kind)
                          { return kind.param == ToolKind::placement ? "placement" : "centreResize"; });

//==============================================================================
TEST (SxPlacementToolDrag, ListChangesUnderTheGestureEndItWithoutTouchingFreedPlacements)
{
    // Freed between two steps (an undo by keyboard): the drag and the release do nothing more.
    {
        SingleDrag f;
        f.press (210, 205);
        f.drag (220, 205);
        freePlacement (f.placements, f.q);
        // The list is one long again, so its length and index 0 look just as they did before. The
        // tool has to notice that its own placement has gone, rather than go on with whatever is
        // now at that index.
        f.placements.add (300, 300, 20, 20, false);
        f.clearRecords();
        f.drag (230, 205);
        f.release (230, 205);
        EXPECT_TRUE (f.placements.changes.empty());
        EXPECT_TRUE (f.host.renderRegionCalls.empty());
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::none);
    }
    // Freed by the callback while it hears of a step: the tool reads only its own copies afterwards.
    {
        struct FreeingPlacements : public RecordingPlacements
        {
            void placementChanged (SxPlacementTool* t, SxPlacement* p, const SxPlacement& before,
                                   bool finished) override
            {
                // Recorded first, while the placement still exists; after the next call the
                // pointer is dead.
                RecordingPlacements::placementChanged (t, p, before, finished);
                freePlacement (*this, p);
            }
        } freeing;
        // Declared after the callback object and therefore destroyed before it, so the tool
        // doesn't outlive the callback it points to.
        SingleDrag f;
        freeing.add (200, 200, 100, 50, true);
        f.tool.setCallback (&freeing);
        f.press (210, 205);
        f.drag (220, 205);
        f.drag (230, 205);
        f.release (230, 205);
        // One change and one render: the first step finishes from the tool's own copies, including
        // the centre at 210, and the later drag and the release find no placement to work on.
        ASSERT_EQ (freeing.changes.size(), 1u);
        EXPECT_FLOAT_EQ (f.tool.placementPrevious.center.x, 210.0f);
        EXPECT_EQ (f.host.renderRegionCalls.size(), 1u);
    }
    // A box member freed mid-drag: the box keeps dragging the rest.
    {
        PlacementFixture f;
        f.addAB (true, true);
        f.placements.add (150, 150, 30, 30, true);
        f.tool.refreshSelectionBox();
        f.press (80, 60);
        f.drag (85, 60);
        // B is the member under the pointer, yet the move belongs to the box. A gets both 5 px
        // steps, from 30 to 40, and the release still reports the box once.
        freePlacement (f.placements, f.b);
        f.drag (90, 60);
        f.release (90, 60);
        expectPoint (f.a->center, 40, 20);
        EXPECT_EQ (f.placements.changes.size(), 1u);
    }
}

TEST (SxPlacementToolDrag, NoNonFiniteValueReachesAPlacement)
{
    // The pointer crossing the centre of a corner drag: the step turns but keeps the size and the
    // distance, and the next step scales from that distance.
    {
        SingleDrag f;
        f.press (250, 225);
        // At the centre the distance is 0. Storing it would make the next step divide by zero, so
        // the old 55.9 is kept. The step to (300, 250) is 111.8 away, and the ratio of 2 gives 200
        // x 100.
        f.drag (200, 200);
        EXPECT_TRUE (isFinite (*f.q));
        expectPoint (f.q->scale, 100, 50);
        f.drag (300, 250);
        EXPECT_TRUE (isFinite (*f.q));
        expectPoint (f.q->scale, 200, 100);
    }
    // The same through the box.
    {
        PlacementFixture f;
        f.addAB (true, true);
        f.tool.refreshSelectionBox();
        f.press (99.5f, 79.5f);
        f.drag (54.5f, 44.5f);
        f.drag (144.5f, 114.5f);
        EXPECT_TRUE (isFinite (*f.a) && isFinite (*f.b) && isFinite (f.tool.groupPlacement));
        expectPoint (f.tool.groupPlacement.scale, 180, 140);
    }
    // A zero-size placement is moved, and its corners never scale it to infinity.
    {
        PlacementFixture f;
        // All four corners and the centre fall on one point. The centre has to win, since a corner
        // drag would start from a distance of 0.
        auto* p = f.placements.add (100, 100, 0, 0, true);
        f.press (100, 100);
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::move);
        f.drag (120, 110);
        f.release (120, 110);
        EXPECT_TRUE (isFinite (*p));
        expectPoint (p->center, 120, 110);
    }
    // A flipped placement dragged by a side comes out the right way round, never negative.
    {
        SingleDrag f (1.0f, -100.0f, 50.0f);
        f.press (250, 200);
        // The width is negative, so the edge at x 250 may count as either side. The test accepts
        // both names and checks only that the resulting width is positive and finite.
        ASSERT_TRUE (f.tool.dragMode == PlacementDragMode::leftSide || f.tool.dragMode == PlacementDragMode::rightSide);
        f.drag (270, 200);
        EXPECT_GT (f.q->scale.x, 0.0f);
        EXPECT_TRUE (isFinite (*f.q));
    }
}

TEST (SxPlacementToolDrag, LinkedObjectsHearEachStepByKind)
{
    struct Row
    {
        const char* what;
        bool box;
        QuadPoint press, to;
        const char* expected;
    };
    // Corner and side drags share one kind of message and moves have another, each with its own
    // form for the box. One press, one step and one release must leave exactly one entry, so the
    // release sends nothing further.
    const Row rows[] = {
        { "single corner", false, { 250, 225 }, { 260, 230 }, "l reshaped" },
        { "single side", false, { 250, 200 }, { 260, 200 }, "l reshaped" },
        { "single move", false, { 200, 200 }, { 210, 200 }, "l moved" },
        { "box corner", true, { 99.5f, 79.5f }, { 110, 90 }, "l groupReshaped" },
        { "box move", true, { 50, 50 }, { 60, 50 }, "l groupMoved" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        PlacementFixture f;
        if (row.box)
            f.addAB (true, true);
        else
            f.placements.add (200, 200, 100, 50, true);
        f.tool.refreshSelectionBox();
        juce::StringArray log;
        RecordingLinked linked ("l", log, false);
        f.tool.addLinkedObject (&linked);
        f.press (row.press.x, row.press.y);
        f.drag (row.to.x, row.to.y);
        f.release (row.to.x, row.to.y);
        EXPECT_EQ (log.joinIntoString (","), row.expected);
    }
}

//==============================================================================
TEST (SxPlacementToolDrag, AFinishedDragOnAPuzzleMovesThePiecesToTheTopWithOneUndoStep)
{
    LayerPlacementFixture<PuzzlePiecesPro> f;
    auto* first = f.addTile (50, 50, 40, 40, true);
    auto* second = f.addTile (120, 60, 40, 40, false);
    // Taken after the tiles were added, so undo states pushed while setting up don't count.
    const int undos = f.host.pushUndoStateCount;

    f.press (50, 50);
    f.drag (60, 55);
    f.drag (70, 60);
    EXPECT_EQ (f.host.pushUndoStateCount, undos) << "steps push no undo state";
    f.release (70, 60);

    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    ASSERT_EQ (f.layer.tiles.size(), 2u);
    // The dragged tile was first in the list and must now be last, while the other keeps its place
    // in front of it. Code that holds tile indices can't rely on them across the release.
    EXPECT_EQ (f.layer.tiles.back(), first) << "drawn last";
    EXPECT_EQ (f.layer.tiles.front(), second);
    EXPECT_TRUE (dynamic_cast<PuzzlePiecesPlacement*> (first)->hasTileBeenMoved());
    EXPECT_FALSE (dynamic_cast<PuzzlePiecesPlacement*> (second)->hasTileBeenMoved());
    expectPoint (first->center, 70, 60);
}

TEST (SxPlacementToolDrag, WithMoveImageCheckedTheCollagePhotoFollowsTheTileAtTheRelease)
{
    LayerPlacementFixture<PhotoJoiner> f;
    f.layer.moveImageChecked = true;
    auto* tile = f.addTile (50, 50, 40, 40, true);
    f.press (50, 50);
    f.drag (80, 70);
    // The photo's own placement must stay at (50, 50) through the steps and catch up in one move
    // of (30, 20) at the release.
    expectPoint (tile->imagePlacement.center, 50, 50); // not during the drag
    f.release (80, 70);
    expectPoint (tile->center, 80, 70);
    expectPoint (tile->imagePlacement.center, 80, 70);
}

//==============================================================================
TEST (SxPlacementToolDrag, Snapshots)
{
    {
        // Mid-drag: a corner turned and scaled.
        PlacementFixture f (1.5f, { 40.0f, 40.0f });
        f.placements.add (60, 60, 50, 40, false);
        auto* p = f.placements.add (110, 100, 80, 50, true);
        // The press is exactly on the corner. The offset goes from (40, 25) to (60, 60), a turn of
        // about -0.23 and a ratio of about 1.8, so the width reaches roughly 144. The loose limits
        // below just make sure that the picture shows both effects.
        f.press (150, 125);
        f.drag (170, 160);
        EXPECT_GT (std::abs (p->orientation), 0.2);
        EXPECT_GT (p->scale.x, 80.0f);
        EXPECT_TRUE (writeSnapshot (f.canvas, "placement-corner-drag.png", "canvas").existsAsFile());
    }
    {
        PlacementFixture f (1.5f, { 40.0f, 40.0f });
        f.tool.rubberBandEnabled = true;
        f.addAB (false, false);
        f.placements.add (140, 130, 60, 50, false);
        f.press (6, 100);
        f.drag (120, 5);
        // Rendered before the release, while the band is still up.
        const auto shot = renderWithSoftwareRenderer (f.canvas);
        EXPECT_TRUE (writeSnapshot (f.canvas, "rubber-band.png", "canvas").existsAsFile());
        // The band's white edge one pixel outside its left side.
        const auto edge = f.canvas.imageToViewPoint ({ 6.0f, 60.0f });
        // The band's left side, image x 6, is at view x 6 * 1.5 + 40 = 49, so the edge is sampled
        // in column 48. Image y 60 is well between the band's ends at 5 and 100, away from its
        // corners.
        EXPECT_GT (shot.getPixelAt ((int) edge.x - 1, (int) edge.y).getBrightness(), 0.9f);
        f.release (120, 5);
        EXPECT_TRUE (f.a->isSelected && f.b->isSelected);
    }
    {
        PlacementFixture f (1.5f, { 40.0f, 40.0f });
        f.addAB (true, true);
        f.placements.add (140, 130, 60, 50, false);
        f.tool.refreshSelectionBox();
        f.press (99.5f, 79.5f);
        f.drag (110, 60);
        // The picture is taken after the release because the box keeps its angle then. The pointer
        // went from offset (45, 35) to (55.5, 15.5), a turn of about 0.39.
        f.release (110, 60);
        EXPECT_NE (f.tool.groupPlacement.orientation, 0.0);
        EXPECT_TRUE (writeSnapshot (f.canvas, "group-rotated.png", "canvas").existsAsFile());
    }
}
