// The placement tool without dragging: the selection box, selection, hit tests, badges, the overlay,
// hover, keys and the nudge series.


#include "SxPlacementToolTestSupport.h"
#include "toolkit_support/Snapshot.h"

#include "layers/PhotoJoiner.h"

#include <cmath>
#include <limits>

using namespace tessaly::test;

//==============================================================================
TEST (SxPlacementTool, SelectionBoxIsTheUnionAndCtrlAMovesItsCentreHalfAPixel)
{
    // Bounds name the last pixel covered, not the edge after it: A, 40 x 20 around (30, 20), runs
    // from 10 to 30 + 20 - 1 = 49 across and to 29 down. The expected regions and box centres
    // further down build on this.
    PlacementFixture f;
    f.addAB (true, true);
    expectRect (f.a->getBounds(), 10, 10, 49, 29);
    expectRect (f.b->getBounds(), 60, 40, 99, 79);

    f.tool.setActive (true);
    // The size counts both end pixels, 99 - 10 + 1 = 90 and 79 - 10 + 1 = 70, while the centre is
    // the plain mean of the bounds, (10 + 99) / 2 = 54.5.
    expectPoint (f.tool.groupPlacement.scale, 90, 70);
    expectPoint (f.tool.groupPlacement.center, 54.5f, 44.5f);
    EXPECT_EQ (f.tool.groupPlacement.orientation, 0.0);

    // Both flags are cleared so that Ctrl+A has to select the placements itself before it measures
    // them.
    f.a->isSelected = f.b->isSelected = false;
    EXPECT_FALSE (f.key (ctrlA));
    expectPoint (f.tool.groupPlacement.scale, 90, 70);
    // Ctrl+A takes one off before halving: (10 + 99 - 1) / 2 = 54 instead of 54.5. The size stays
    // the same, so only the centre tells which path built the box.
    expectPoint (f.tool.groupPlacement.center, 54, 44);

    f.a->isSelected = f.b->isSelected = false;
    f.tool.setActive (true);
    // Activating with nothing selected leaves a box of size -99999 at the origin. That differs
    // from selecting null, which gives the unit placement, so code that looks for an empty box has
    // to expect both.
    expectPoint (f.tool.groupPlacement.scale, -99999, -99999);
    expectPoint (f.tool.groupPlacement.center, 0, 0);
    expectRect (f.tool.getPlacementsBounds ({}), 0, 0, 0, 0);
    expectRect (f.tool.getPlacementsBounds ({ f.a, f.b }), 10, 10, 99, 79);
}

TEST (SxPlacementTool, SelectPlacementPlainToggleAndNone)
{
    PlacementFixture f;
    f.addAB (true, false);
    auto* c = f.placements.add (150, 150, 20, 20, true);

    // Plain: the others are cleared and brought up to date.
    f.b->center = { 90.0f, 60.0f }; // not updated yet
    f.tool.selectPlacement (f.b, false);
    EXPECT_FALSE (f.a->isSelected);
    EXPECT_TRUE (f.b->isSelected);
    EXPECT_FALSE (c->isSelected);
    // The corners follow the centre only after an update. The select call runs it, so corner 0
    // moves to (90 - 20, 60 - 20), and the box centre below comes from the new bounds 70..109 and
    // 40..79.
    expectPoint (f.b->corners[0], 70, 40);
    EXPECT_EQ (f.tool.selectedIndex, 1);
    EXPECT_EQ (f.placements.selections.back(), f.b);
    expectPoint (f.tool.groupPlacement.center, 89.5f, 59.5f);

    // Toggle: flips, passes the placement even when cleared.
    f.tool.selectPlacement (f.a, true);
    EXPECT_TRUE (f.a->isSelected);
    EXPECT_TRUE (f.b->isSelected);
    // The index follows the placement that was toggled, not the first or last one still selected.
    // It becomes 1 below although that toggle clears B.
    EXPECT_EQ (f.tool.selectedIndex, 0);
    f.tool.selectPlacement (f.b, true);
    EXPECT_FALSE (f.b->isSelected);
    EXPECT_EQ (f.placements.selections.back(), f.b);
    EXPECT_EQ (f.tool.selectedIndex, 1);

    // An unlisted placement leaves the index alone.
    SxPlacement outsider;
    f.tool.selectPlacement (&outsider, true);
    EXPECT_EQ (f.tool.selectedIndex, 1);

    // None: all cleared, null reported, index kept, box reset to the unit placement.
    const auto before = f.placements.selections.size();
    // With a null placement the toggle flag is false, so this is the plain path with nothing to
    // select afterwards. The callback still gets exactly one report.
    f.tool.selectPlacement (nullptr, false);
    EXPECT_FALSE (f.a->isSelected || f.b->isSelected || c->isSelected);
    ASSERT_EQ (f.placements.selections.size(), before + 1);
    EXPECT_EQ (f.placements.selections.back(), nullptr);
    EXPECT_EQ (f.tool.selectedIndex, 1);
    expectPoint (f.tool.groupPlacement.scale, 1, 1);
    expectPoint (f.tool.groupPlacement.center, 0, 0);
}

// Each row runs on a fresh fixture, so no selection or hover is carried from one row to the next.
// "two: inside the box" uses (30, 60), which lies below A and left of B, so the interior of the
// box must count by itself.
TEST (SxPlacementTool, HitTestTable)
{
    struct Row
    {
        const char* what;
        bool selectA, selectB;
        // In image coordinates. Handle and badge distances are written as plain offsets because
        // the table runs at zoom 1, where an image pixel and a view pixel have the same size.
        QuadPoint point;
        // These go into the tool's options unchanged. Rows that share a point and differ in one
        // flag show what that flag adds: the point 12 px right of the box is a hit only with group
        // handles.
        bool groupHandles, sideHandles, deleteBadge, editBadge, duplicateBadge;
        bool expected;
    };
    // A (10..50, 10..30), B (60..100, 40..80); the box of both (9.5..99.5, 9.5..79.5).
    const Row rows[] = {
        { "inside unselected B", false, false, { 80, 60 }, false, true, false, false, false, true },
        { "nothing selected, empty", false, false, { 150, 150 }, false, true, false, false, false, false },
        { "two: box corner", true, true, { 99.5f + 10.0f, 79.5f + 5.0f }, false, true, false, false, false, true },
        { "two: box delete badge", true, true, { 54.5f + 24.0f, 9.5f }, false, true, false, false, false, true },
        { "two: inside the box", true, true, { 30, 60 }, false, true, false, false, false, true },
        { "two: side mid, no group handles",
          true,
          true,
          { 99.5f + 12.0f, 44.5f },
          false,
          true,
          false,
          false,
          false,
          false },
        { "two: side mid, group handles", true, true, { 99.5f + 12.0f, 44.5f }, true, true, false, false, false, true },
        { "two: far off", true, true, { 150, 150 }, false, true, false, false, false, false },
        { "one: corner", true, false, { 50.0f + 10.0f, 30.0f + 10.0f }, false, true, false, false, false, true },
        { "one: side mid on", true, false, { 30.0f, 30.0f + 14.0f }, false, true, false, false, false, true },
        { "one: side mid off", true, false, { 30.0f, 30.0f + 14.0f }, false, false, false, false, false, false },
        { "one: delete badge off",
          true,
          false,
          { 30.0f, 10.0f - 24.0f + 40.0f },
          false,
          false,
          false,
          false,
          false,
          true }, // (30, 26) is inside A
        { "one: delete badge on", true, false, { 30.0f, 10.0f - 24.0f }, false, false, true, false, false, true },
        { "one: delete badge position, off",
          true,
          false,
          { 30.0f, 10.0f - 24.0f },
          false,
          false,
          false,
          false,
          false,
          false },
    };

    for (const auto& row : rows)
    {
        // The pan of 30 keeps image and view coordinates apart. Mixing them up inside the hit test
        // would shift a point by 30 px and turn rows over.
        PlacementFixture f (1.0f, { 30.0f, 30.0f });
        f.addAB (row.selectA, row.selectB);
        f.tool.groupHandlesEnabled = row.groupHandles;
        f.tool.sideHandlesEnabled = row.sideHandles;
        f.tool.showDeleteBadge = row.deleteBadge;
        f.tool.showEditBadge = row.editBadge;
        f.tool.showDuplicateBadge = row.duplicateBadge;
        // Activation builds the box from the flags set by addAB; without it the rows with two
        // selected placements would test against a box that was not measured.
        f.tool.setActive (true);
        EXPECT_EQ (f.tool.hitTestPlacements (row.point), row.expected) << row.what;
    }
}

TEST (SxPlacementTool, HitTestBadgesCountOnlyWithTheirOptions)
{
    // Zoom 2: the placement is 80 x 16 view px, top edge y 92, x 60..140; badges lie beyond the corners' reach.
    PlacementFixture f (2.0f, {});
    auto* p = f.placements.add (50, 50, 40, 8, true);
    // The side handles go off because the spot for the duplicate badge, (100, 118), is only 10
    // view px below the bottom edge at 108, where a side handle could answer in its place.
    f.tool.sideHandlesEnabled = false;
    // The tool takes image points, but badge distances are in view pixels. Converting here lets
    // the cases below state their positions as they appear on screen at zoom 2.
    const auto hitAtView = [&] (QuadPoint view) { return f.tool.hitTestPlacements (f.canvas.viewToImagePoint (view)); };

    EXPECT_FALSE (hitAtView ({ 100, 68 })) << "delete option off";
    f.tool.showDeleteBadge = true;
    // 24 view px above the top edge at 92 gives 68. In image units that is only 12, so an offset
    // that forgot the zoom would land elsewhere.
    expectPoint (f.tool.getBadgePosition (p, 0), 100, 92 - 24);
    EXPECT_TRUE (hitAtView ({ 100, 68 }));

    f.tool.showDeleteBadge = false;
    expectPoint (f.tool.getBadgePosition (p, 1), 76, 92);
    // Badge 1 sits on the top edge itself, where the placement would be hit anyway. The probe goes
    // 10 px higher, to y 82, so only the badge can answer; it is about 18.9 px from the corner at
    // (60, 92).
    EXPECT_FALSE (hitAtView ({ 76, 82 })) << "edit option off";
    f.tool.showEditBadge = true;
    EXPECT_TRUE (hitAtView ({ 76, 82 }));

    f.tool.showEditBadge = false;
    expectPoint (f.tool.getBadgePosition (p, 2), 100, 92 + 24);
    EXPECT_FALSE (hitAtView ({ 100, 118 })) << "duplicate option off (side handles off too)";
    f.tool.showDuplicateBadge = true;
    EXPECT_TRUE (hitAtView ({ 100, 118 }));
}

TEST (SxPlacementTool, BadgePositionsAtZeroAndQuarterTurn)
{
    // The quarter turn shows that badges follow the placement's own axes and not the screen's.
    for (const double orientation : { 0.0, juce::MathConstants<double>::halfPi })
    {
        PlacementFixture f;
        auto* p = f.placements.add (100, 100, 60, 40, true);
        p->orientation = orientation;
        p->update();
        // Corners 0 and 2 are the ends of the top edge, so m is its middle in view coordinates.
        const auto m = midPoint (f.canvas.imageToViewPoint (p->corners[0]), f.canvas.imageToViewPoint (p->corners[2]));
        // Corner differences divided by the side length give unit vectors: u runs along the top
        // edge, v below runs from the top edge towards the bottom. At orientation 0 they are (1,
        // 0) and (0, 1).
        const auto u =
            QuadPoint ((p->corners[2].x - p->corners[0].x) / 60.0f, (p->corners[2].y - p->corners[0].y) / 60.0f);
        const auto v =
            QuadPoint ((p->corners[3].x - p->corners[2].x) / 40.0f, (p->corners[3].y - p->corners[2].y) / 40.0f);
        SCOPED_TRACE (orientation);

        f.tool.showDeleteBadge = true;
        // Badge 0 alone sits outside the placement, against v. Once the edit badge is on as well,
        // it moves along the edge to +24 u and badge 1 takes -24 u, so its place depends on both
        // options.
        expectPoint (f.tool.getBadgePosition (p, 0), m.x - 24 * v.x, m.y - 24 * v.y);
        f.tool.showEditBadge = true;
        expectPoint (f.tool.getBadgePosition (p, 0), m.x + 24 * u.x, m.y + 24 * u.y);
        expectPoint (f.tool.getBadgePosition (p, 1), m.x - 24 * u.x, m.y - 24 * u.y);
        expectPoint (f.tool.getBadgePosition (p, 2), m.x + 24 * v.x, m.y + 24 * v.y);
        // An index without a place of its own falls back to the middle of the edge.
        expectPoint (f.tool.getBadgePosition (p, 7), m.x, m.y);
    }
    // At orientation 0 the top edge is up: "outside" is above it.
    PlacementFixture f;
    auto* p = f.placements.add (100, 100, 60, 40, true);
    f.tool.showDeleteBadge = true;
    // The top edge lies at 100 - 20 = 80, so the badge is expected at y 56. The number is written
    // out because the loop above derives its directions from the same corners the tool uses.
    expectPoint (f.tool.getBadgePosition (p, 0), 100, 80 - 24);
}

//==============================================================================
TEST (SxPlacementTool, OverlayOfOneSelectedPlacement)
{
    // At pan 0 the top edge lies on y 10: white covers rows 9 and 10, black alone half of row 8.
    PlacementFixture f;
    f.addAB (true, false);
    auto image = f.paintOverlay();

    // x 20 lies between the corner dot at 10 and the side dot near 30, so this column shows the
    // line alone.
    const auto onTop = px (image, 20, 10);
    EXPECT_TRUE (isWhite (onTop)) << onTop.toDisplayString (true);
    EXPECT_GE (onTop.getAlpha(), 250);
    const auto rim = px (image, 20, 8);
    EXPECT_LT (rim.getRed(), 30);
    EXPECT_NEAR (rim.getAlpha(), 50, 12);
    EXPECT_TRUE (isWhite (px (image, 10, 10))) << "corner dot";
    EXPECT_TRUE (isWhite (px (image, 30, 20))) << "centre dot";
    const auto grey = px (image, 30 - 6, 20); // grey rim of the centre dot, outside the white
    EXPECT_NEAR (grey.getRed(), 128, 30);
    // Row 13 is below the two rows the white line covers, so white here can only come from the
    // side dot. The same pixel must be empty once side handles are off.
    EXPECT_TRUE (isWhite (px (image, 30, 13))) << "top side dot, off the line";
    EXPECT_EQ (px (image, 80, 60).getAlpha(), 0) << "B is not selected";
    EXPECT_EQ (f.placements.paintOverCount, 1);

    f.tool.sideHandlesEnabled = false;
    image = f.paintOverlay();
    EXPECT_EQ (px (image, 30, 13).getAlpha(), 0) << "no side dots";
    EXPECT_TRUE (isWhite (px (image, 10, 10)));
}

TEST (SxPlacementTool, OverlayOfTwoSelectedMembersAndBox)
{
    PlacementFixture f (1.0f, { 0.5f, 0.5f });
    f.addAB (true, true);
    f.tool.setActive (true);
    auto image = f.paintOverlay();

    // A member at 65 %: white 165 over black 65.
    const auto member = px (image, 30, 30);
    // Black 65 shows through white 165 only by (255 - 165) / 255, which is where the 90 comes
    // from. In integers the expected alpha is 165 + 22 = 187 and the red is 255 * 165 / 187 = 225.
    EXPECT_NEAR (member.getRed(), 255 * 165 / (165 + 65 * 90 / 255), 6) << "white over black, un-premultiplied";
    EXPECT_NEAR (member.getAlpha(), 165 + 65 * 90 / 255, 10);
    EXPECT_EQ (px (image, 30, 20).getAlpha(), 0) << "members have no dots";

    // The box lies at 9.5..99.5 x 9.5..79.5 image, 10..100 x 10..80 view; its top line at view y 10 is 1 px
    // wide, centred between rows 9 and 10.
    const auto boxTop = px (image, 55, 9);
    // The line covers half of row 9 and half of row 10, so the pixel is bright but must stay
    // clearly below full alpha.
    EXPECT_GT (boxTop.getRed(), 150);
    EXPECT_LT (boxTop.getAlpha(), 230);
    EXPECT_TRUE (isWhite (px (image, 100, 80))) << "box corner dot";
    EXPECT_TRUE (isWhite (px (image, 55, 45))) << "box centre dot";
    // x 14 is 4 px inside the left edge at view x 10, clear of the line, so it tells whether a
    // side dot is drawn there.
    EXPECT_EQ (px (image, 14, 45).getAlpha(), 0) << "no side dots on the plain box";

    f.tool.groupHandlesEnabled = true;
    image = f.paintOverlay();
    EXPECT_TRUE (f.tool.groupPlacement.isSelected);
    EXPECT_TRUE (isWhite (px (image, 14, 45))) << "side dot of the handled box";
    // At width 2 the white covers rows 9 and 10 completely. The plain box, 1 px wide, could only
    // half cover row 10, so near full alpha tells the two styles apart.
    EXPECT_GE (px (image, 55, 10).getAlpha(), 250) << "selected outline, white width 2";

    f.tool.sideHandlesEnabled = false;
    image = f.paintOverlay();
    EXPECT_EQ (px (image, 14, 45).getAlpha(), 0);

    f.tool.groupHandlesEnabled = false;
    // Group handles are switched back off first, so the plain box is in use and the missing pixel
    // at A's bottom edge is due to the member option alone.
    f.tool.memberOutlinesEnabled = false;
    image = f.paintOverlay();
    EXPECT_EQ (px (image, 30, 30).getAlpha(), 0) << "no member outlines";
}

TEST (SxPlacementTool, HoverOutlineOnlyOnTheUnselectedHoverWithTheOption)
{
    PlacementFixture f (1.0f, { 0.5f, 0.5f });
    f.addAB (true, false);
    // The pointer position is in view pixels and carries the pan: (80.5, 60.5) is image (80, 60),
    // the centre of B.
    f.tool.documentMouseMove (pointer (0, { 80.5f, 60.5f }));
    // Tracking and drawing are separate: the option decides only what is painted, so turning it on
    // needs no further mouse move.
    ASSERT_EQ (f.tool.hoverPlacement, f.b) << "tracked without the option";

    auto image = f.paintOverlay();
    EXPECT_EQ (px (image, 80, 40).getAlpha(), 0);

    f.tool.hoverOutlineEnabled = true;
    image = f.paintOverlay();
    const auto hover = px (image, 80, 40);
    EXPECT_TRUE (isWhite (hover));
    EXPECT_NEAR (hover.getAlpha(), 150, 12);
    // At width 1.1 around view y 40.5 the line spans 39.95 to 41.05, so row 38 stays untouched. A
    // black rim like the one around a selected outline would show here.
    EXPECT_LT (px (image, 80, 38).getAlpha(), 10) << "width 1.1, no black under it";

    // A selected hover gets only its selection outline.
    f.tool.documentMouseMove (pointer (0, { 30.5f, 20.5f }));
    EXPECT_EQ (f.tool.hoverPlacement, f.a);
    image = f.paintOverlay();
    EXPECT_GE (px (image, 30, 10).getAlpha(), 250);
    EXPECT_EQ (px (image, 80, 40).getAlpha(), 0);
}

TEST (SxPlacementTool, RubberBandAndRotationHandle)
{
    PlacementFixture f;
    f.addAB (false, false);
    // The drag state is written directly, without mouse events, since the painter needs only the
    // mode and the two points. At zoom 1 and pan 0 these image points are also the pixel positions
    // checked below.
    f.tool.dragMode = PlacementDragMode::rubberBand;
    f.tool.pressImagePoint = { 120.0f, 120.0f };
    f.tool.rubberBandEnd = { 160.0f, 150.0f };
    auto image = f.paintOverlay();

    const auto fill = px (image, 140, 135);
    EXPECT_TRUE (isWhite (fill));
    EXPECT_NEAR (fill.getAlpha(), 85, 3);
    // Black 55 over white 85 gives about 140 for red: 85 * 200 / 255 is roughly 67 of a total
    // alpha near 122. Without the inner outline the pixel would read as pure white.
    EXPECT_LT (px (image, 120, 135).getRed(), 200) << "inner outline, black 55 over the fill";
    const auto white = px (image, 119, 135);
    EXPECT_TRUE (isWhite (white));
    EXPECT_EQ (white.getAlpha(), 255);
    const auto outer = px (image, 118, 135);
    EXPECT_LT (outer.getRed(), 20);
    EXPECT_NEAR (outer.getAlpha(), 55, 3);
    EXPECT_EQ (px (image, 117, 135).getAlpha(), 0);
    EXPECT_EQ (px (image, 161 + 2, 135).getAlpha(), 0);
    // The outer outline lies two columns outside both ends: 118 for the left end at 120 and 162
    // for the right end at 160. The column of the end point therefore belongs to the band.
    EXPECT_NEAR (px (image, 160 + 2, 135).getAlpha(), 55, 3);

    juce::Image handle (juce::Image::ARGB, 400, 400, true);
    {
        // The inner scope ends the Graphics object before any pixel of its image is read.
        juce::Graphics g (handle);
        // A is not selected here: called directly, the function draws the handle for whatever
        // placement it is given. A's bottom edge is at 30, so the dot's centre is at y 55.
        f.tool.drawRotationHandle (g, {}, f.a);
    }
    EXPECT_TRUE (isWhite (px (handle, 30, 55))) << "25 px below the bottom edge's middle";
    EXPECT_TRUE (isWhite (px (handle, 30, 42))) << "the line from the centre";
    EXPECT_EQ (px (handle, 30, 62).getAlpha(), 0);
}

TEST (SxPlacementTool, NothingIsPaintedForAnEmptyListNoCallbackOrOneCtrlASelection)
{
    PlacementFixture f;
    // The band is set up as if dragged, so a painter that failed to stop at the empty list would
    // leave marks for the coarse sampling below to find.
    f.tool.dragMode = PlacementDragMode::rubberBand;
    f.tool.rubberBandEnd = { 100.0f, 100.0f };
    auto image = f.paintOverlay();
    for (int y = 0; y < 200; y += 7)
        for (int x = 0; x < 200; x += 7)
            ASSERT_EQ (px (image, x, y).getAlpha(), 0);
    EXPECT_EQ (f.placements.paintOverCount, 0);

    f.tool.dragMode = PlacementDragMode::none;
    f.placements.add (100, 100, 40, 40);
    EXPECT_FALSE (f.key (ctrlA));
    image = f.paintOverlay();
    EXPECT_EQ (f.placements.paintOverCount, 1);
    f.tool.selectPlacement (f.placements.list[0], false);
    const auto single = f.paintOverlay();
    EXPECT_TRUE (isWhite (px (single, 100, 100)));
    // The range takes in the placement's 80..120 with 10 px to spare. A drawn box would show up as
    // a difference, because Ctrl+A centres it at 99 and a plain selection at 99.5.
    for (int y = 70; y < 130; ++y)
        for (int x = 70; x < 130; ++x)
            ASSERT_EQ (image.getPixelAt (x, y), single.getPixelAt (x, y)) << "no box over the one selection";

    // The tool gets its list through the callback, so without one it has no placements, even
    // though the fixture still holds a selected one.
    f.tool.setCallback (nullptr);
    image = f.paintOverlay();
    EXPECT_EQ (px (image, 100, 100).getAlpha(), 0);
    EXPECT_TRUE (f.tool.getSelectedPlacements().empty());
}

TEST (SxPlacementTool, DamagedPlacementsAreSkipped)
{
    PlacementFixture f;
    f.addAB (true, false);
    // Selected on purpose: a single NaN taken into the union could spoil the whole box. The
    // expected centre (29.5, 19.5) is that of A alone.
    auto* bad = f.placements.add (std::numeric_limits<float>::quiet_NaN(), 10, 20, 20, true);
    auto* inf = f.placements.add (50, 50, std::numeric_limits<float>::infinity(), 20, false);
    expectRect (f.tool.getPlacementsBounds ({ f.a, bad, inf }), 10, 10, 49, 29);
    f.tool.setActive (true);
    expectPoint (f.tool.groupPlacement.center, 29.5f, 19.5f);
    EXPECT_FALSE (f.tool.hitTestPlacements ({ 150, 150 }));
    // The point is near the centre of the placement with infinite width and outside A and B, so
    // only the damaged one could become the hover.
    f.tool.documentMouseMove (pointer (0, { 55.0f, 50.0f }));
    EXPECT_NE (f.tool.hoverPlacement, inf);
    const auto image = f.paintOverlay();
    EXPECT_TRUE (isWhite (px (image, 30, 20)));
    EXPECT_FALSE (f.tool.isUsable (*bad));
}

//==============================================================================
TEST (SxPlacementTool, HoverPicksTheTopmostAndRepaintsBothBoundsGrownWithZoom)
{
    for (const float zoom : { 1.0f, 4.0f })
    {
        SCOPED_TRACE (zoom);
        PlacementFixture f (zoom, {});
        auto* low = f.placements.add (40, 40, 40, 40);   // (20, 20, 59, 59)
        auto* top = f.placements.add (60, 60, 40, 40);   // (40, 40, 79, 79)
        auto* other = f.placements.add (20, 80, 20, 20); // (10, 70, 29, 89)

        // (50, 50) lies in both low and top. The one added later wins, so the list is searched
        // from its end, and the tool converts the view position by the zoom first.
        f.tool.documentMouseMove (pointer (0, { 50.0f * zoom, 50.0f * zoom }));
        EXPECT_EQ (f.tool.hoverPlacement, top);
        ASSERT_EQ (f.canvas.repaints.size(), 1u);
        // The margin grows with zoom in image units and is then scaled again, so on screen it is 5
        // * zoom * zoom: 5 px at zoom 1 and 80 px at zoom 4.
        const float m = 5.0f * zoom;
        auto expected = [&] (float l, float t, float r, float b)
        {
            // At zoom 4 the bounds 40..79 give a left edge of (40 - 20) * 4 = 80 and a width of
            // (39 + 40) * 4 + 1 = 317. The casts cut towards zero, as the tool must do too for the
            // rectangles to be equal.
            return juce::Rectangle<int> ((int) ((l - m) * zoom), (int) ((t - m) * zoom),
                                         (int) ((r - l + 2 * m) * zoom + 1), (int) ((b - t + 2 * m) * zoom + 1));
        };
        EXPECT_EQ (f.canvas.repaints[0], expected (40, 40, 79, 79));

        f.tool.documentMouseMove (pointer (0, { 51.0f * zoom, 50.0f * zoom }));
        EXPECT_EQ (f.canvas.repaints.size(), 1u) << "same hover, no repaint";

        f.tool.documentMouseMove (pointer (0, { 20.0f * zoom, 80.0f * zoom }));
        EXPECT_EQ (f.tool.hoverPlacement, other);
        ASSERT_EQ (f.canvas.repaints.size(), 2u);
        // One repaint covers the old and the new hover together: the union of (40, 40, 79, 79) and
        // (10, 70, 29, 89). Leaving a placement for empty ground, as in the last move, repaints
        // only the old bounds.
        EXPECT_EQ (f.canvas.repaints[1], expected (10, 40, 79, 89));

        f.tool.documentMouseMove (pointer (0, { 25.0f * zoom, 25.0f * zoom }));
        EXPECT_EQ (f.tool.hoverPlacement, low);
        f.tool.documentMouseMove (pointer (0, { 190.0f * zoom, 190.0f * zoom }));
        EXPECT_EQ (f.tool.hoverPlacement, nullptr);
        ASSERT_EQ (f.canvas.repaints.size(), 4u);
        EXPECT_EQ (f.canvas.repaints[3], expected (20, 20, 59, 59));
    }
}

TEST (SxPlacementTool, HoverDeletedBehindTheToolIsNeverRead)
{
    PlacementFixture f;
    f.addAB (false, false);
    f.tool.documentMouseMove (pointer (0, { 80.0f, 60.0f }));
    ASSERT_EQ (f.tool.hoverPlacement, f.b);
    // The list holds plain pointers and the storage owns the objects, so both entries have to go
    // to imitate a deletion the tool hears nothing about.
    f.placements.list.pop_back();
    f.placements.storage.pop_back(); // freed: ASan catches any read
    f.canvas.repaints.clear();
    f.tool.documentMouseMove (pointer (0, { 30.0f, 20.0f }));
    EXPECT_EQ (f.tool.hoverPlacement, f.a);
    ASSERT_EQ (f.canvas.repaints.size(), 1u);
    // A and B together span (10, 10) to (99, 79). A margin of 5 gives the corner (5, 5) and the
    // size 99 - 10 + 10 + 1 = 100 by 79 - 10 + 10 + 1 = 80.
    EXPECT_EQ (f.canvas.repaints[0], juce::Rectangle<int> (5, 5, 100, 80)) << "the stored bounds of B with A";
}

//==============================================================================
TEST (SxPlacementTool, DeleteAndBackspaceAskTheCallback)
{
    PlacementFixture f;
    f.addAB (true, false);
    // The key handler returns false even when it acts, so only the callback's counter shows that
    // the request went out. The tool itself removes nothing.
    EXPECT_FALSE (f.key (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (f.key (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (f.placements.deleteCount, 2);
    EXPECT_FALSE (f.key (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ (f.placements.deleteCount, 2) << "Ctrl+Delete does nothing";
}

TEST (SxPlacementTool, CtrlASelectsAllOnlyWithMultiSelect)
{
    // Both letter cases must work, since the key code may arrive as either.
    for (const int code : { (int) 'a', (int) 'A' })
    {
        PlacementFixture f;
        f.addAB (false, false);
        auto* c = f.placements.add (150, 150, 20, 20);
        EXPECT_FALSE (f.key (juce::KeyPress (code, juce::ModifierKeys::commandModifier, 0)));
        EXPECT_TRUE (f.a->isSelected && f.b->isSelected && c->isSelected);
        // Selecting everything also makes the first placement in the list the hover, with no mouse
        // move involved.
        EXPECT_EQ (f.tool.hoverPlacement, f.a);
        expectPoint (f.tool.groupPlacement.center, (10 + 159 - 1) / 2.0f, (10 + 159 - 1) / 2.0f);
        ASSERT_EQ (f.placements.selections.size(), 1u);
        // A change that concerns the whole list is reported once with null, not once for each
        // placement. Receivers must not take null to mean that the selection is empty.
        EXPECT_EQ (f.placements.selections[0], nullptr);
        EXPECT_FALSE (f.canvas.repaints.empty());
    }

    PlacementFixture f;
    f.addAB (false, false);
    f.tool.multiSelectEnabled = false;
    // The return value is false whether Ctrl+A is obeyed or not, so the flags and the empty
    // selection log are what show that it did nothing.
    EXPECT_FALSE (f.key (ctrlA));
    EXPECT_FALSE (f.a->isSelected);
    f.tool.multiSelectEnabled = true;
    EXPECT_FALSE (
        f.key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (f.key (juce::KeyPress ('a')));
    EXPECT_FALSE (f.a->isSelected) << "Ctrl+Shift+A and plain A do nothing";
    EXPECT_TRUE (f.placements.selections.empty());
}

TEST (SxPlacementTool, ArrowsAlwaysReturnTrueShiftArrowsDoNothing)
{
    PlacementFixture f;
    // Arrows return true with nothing to move as well, unlike Delete and Ctrl+A.
    EXPECT_TRUE (f.arrow (juce::KeyPress::rightKey)) << "empty list";
    f.addAB (false, false);
    for (const int code :
         { juce::KeyPress::rightKey, juce::KeyPress::leftKey, juce::KeyPress::upKey, juce::KeyPress::downKey })
        EXPECT_TRUE (f.arrow (code));
    EXPECT_TRUE (f.placements.changes.empty()) << "nothing selected, nothing moved";
    // A press that moves nothing must not open a series, or the next release would lead to a
    // commit without any change behind it.
    EXPECT_FALSE (f.tool.isNudging());

    f.a->isSelected = true;
    EXPECT_FALSE (f.key (juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0)));
    expectPoint (f.a->center, 30, 20);
    EXPECT_FALSE (f.key (juce::KeyPress ('x')));
}

TEST (SxPlacementTool, NudgeStepsReportsAndRenders)
{
    PlacementFixture f (2.0f, {});
    f.addAB (true, true);
    juce::StringArray linkedLog;
    RecordingLinked first ("first", linkedLog, false), second ("second", linkedLog, false);
    f.tool.addLinkedObject (&first);
    f.tool.addLinkedObject (&second);
    // Adding the object also sets its pointer back to the tool.
    EXPECT_EQ (first.placementTool, &f.tool);

    const auto start = *f.a;
    EXPECT_TRUE (f.arrow (juce::KeyPress::rightKey));
    expectPoint (f.a->center, 31, 20);
    expectPoint (f.b->center, 81, 60);
    // Two placements moved but only one change is reported, with the first of them. The linked
    // objects, in contrast, are called for each moved placement in turn, which gives the four log
    // entries below.
    ASSERT_EQ (f.placements.changes.size(), 1u);
    EXPECT_EQ (f.placements.changes[0].placement, f.a);
    EXPECT_FALSE (f.placements.changes[0].finished);
    expectPoint (f.placements.changes[0].before.center, start.center.x, start.center.y);
    ASSERT_EQ (f.host.renderRegionCalls.size(), 1u);
    EXPECT_TRUE (f.host.renderRegionCalls[0].interactive);
    // The margin is 95 view px, which is 47.5 image px at zoom 2. The region joins the bounds
    // before and after the step: from 10 on the left, the old place of A, to 100 on the right, the
    // new place of B.
    const float m = 95.0f / 2.0f;
    expectRect (f.host.renderRegionCalls[0].region, 10 - m, 10 - m, 100 + m, 79 + m);
    EXPECT_EQ (linkedLog.joinIntoString (","), "first moved,second moved,first moved,second moved");
    expectPoint (first.befores[0].center, 30, 20);

    // Presses 1..20 move 1 px, from the 21st on 5 px; the release resets.
    for (int i = 2; i <= 20; ++i)
        f.arrow (juce::KeyPress::downKey);
    expectPoint (f.a->center, 31, 39);
    f.arrow (juce::KeyPress::downKey);
    expectPoint (f.a->center, 31, 44);
    f.arrow (juce::KeyPress::upKey);
    expectPoint (f.a->center, 31, 39);
    // False means that no key is held any more. The release resets the step count and starts the
    // delay, but it leaves the series open.
    EXPECT_TRUE (f.tool.toolKeyStateChanged (false));
    EXPECT_TRUE (f.tool.isTimerRunning (SxPlacementTool::nudgeTimerId));
    EXPECT_EQ (f.tool.getTimerInterval (SxPlacementTool::nudgeTimerId), 1000);
    f.arrow (juce::KeyPress::leftKey);
    expectPoint (f.a->center, 30, 39);
    EXPECT_FALSE (f.tool.isTimerRunning (SxPlacementTool::nudgeTimerId)) << "a press stops the timer";
    // Every report carries the state from before the first press, also the one made after the
    // release. An undo step built from it goes back to the start of the series.
    for (const auto& change : f.placements.changes)
        expectPoint (change.before.center, 30, 20);
    EXPECT_FALSE (f.tool.toolKeyStateChanged (true));
}

TEST (SxPlacementTool, TwoQuickNudgesGiveOneCommitWithTheFirstState)
{
    PlacementFixture f;
    f.addAB (true, false);
    f.arrow (juce::KeyPress::rightKey);
    f.tool.toolKeyStateChanged (false);
    f.arrow (juce::KeyPress::rightKey);
    f.tool.toolKeyStateChanged (false);
    // Drops the interactive renders of the two presses, so that the commit's own render is the
    // only one left to check.
    f.host.renderRegionCalls.clear();

    f.fireNudgeTimer();
    ASSERT_EQ (f.placements.changes.size(), 3u);
    EXPECT_TRUE (f.placements.changes[2].finished);
    expectPoint (f.placements.changes[2].before.center, 30, 20);
    ASSERT_EQ (f.host.renderRegionCalls.size(), 1u);
    EXPECT_FALSE (f.host.renderRegionCalls[0].interactive);
    // The final render is not interactive and covers just the new bounds without a margin: A at
    // 10..49 moved by two steps is 12..51.
    expectRect (f.host.renderRegionCalls[0].region, 12, 10, 51, 29);
    EXPECT_FALSE (f.tool.isNudging());
    EXPECT_FALSE (f.tool.isTimerRunning (SxPlacementTool::nudgeTimerId));

    f.fireNudgeTimer();
    EXPECT_EQ (f.placements.changes.size(), 3u) << "nothing left to commit";
}

TEST (SxPlacementTool, AnEarlyTimerWakeWaitsOutTheRestOfTheDelay)
{
    PlacementFixture f;
    f.addAB (true, false);
    f.arrow (juce::KeyPress::rightKey);
    f.tool.toolKeyStateChanged (false);
    // 6.5 ms are still missing. The new interval is rounded up to 7, because 6 would wake the tool
    // too early once more; after 7 ms the clock stands at 1000.5.
    f.now += 993.5;
    f.tool.timerCallback (SxPlacementTool::nudgeTimerId);
    EXPECT_EQ (f.placements.changes.size(), 1u) << "not yet";
    EXPECT_TRUE (f.tool.isTimerRunning (SxPlacementTool::nudgeTimerId));
    EXPECT_EQ (f.tool.getTimerInterval (SxPlacementTool::nudgeTimerId), 7);
    f.now += 7.0;
    f.tool.timerCallback (SxPlacementTool::nudgeTimerId);
    ASSERT_EQ (f.placements.changes.size(), 2u);
    EXPECT_TRUE (f.placements.changes[1].finished);
}

TEST (SxPlacementTool, SelectionChangeDuringASeriesKeepsMovingTheOriginalSet)
{
    PlacementFixture f;
    f.addAB (true, false);
    // With rendering turned down by the callback, a step only repaints the canvas and asks the
    // host for nothing.
    f.placements.renders = false;
    f.arrow (juce::KeyPress::rightKey);
    EXPECT_TRUE (f.host.renderRegionCalls.empty()) << "repaint only";
    EXPECT_FALSE (f.canvas.repaints.empty());
    f.tool.selectPlacement (f.b, false);
    // The set to move is fixed at the first press. Following the new selection instead would move
    // B under a series whose starting state was taken from A.
    f.arrow (juce::KeyPress::rightKey);
    expectPoint (f.a->center, 32, 20);
    expectPoint (f.b->center, 80, 60);
}

TEST (SxPlacementTool, LinkedObjectReturningTrueStopsTheLaterOnes)
{
    PlacementFixture f;
    f.addAB (true, false);
    juce::StringArray log;
    RecordingLinked first ("first", log, true), second ("second", log, false);
    f.tool.addLinkedObject (&first);
    f.tool.addLinkedObject (&second);
    f.arrow (juce::KeyPress::upKey);
    f.arrow (juce::KeyPress::upKey);
    // One entry for each press: the first object's true ends the round before the second is
    // reached, and the next press starts again at the first.
    EXPECT_EQ (log.joinIntoString (","), "first moved,first moved");
}

TEST (SxPlacementTool, DeleteOrDeactivationCommitsAnOpenSeriesFirst)
{
    {
        PlacementFixture f;
        f.addAB (true, false);
        // Makes the fixture's callback really remove the selected placements, so a commit that
        // came after the deletion would be working on freed objects.
        f.placements.deleteSelected = true;
        f.arrow (juce::KeyPress::rightKey);
        f.tool.toolKeyStateChanged (false);
        f.key (juce::KeyPress (juce::KeyPress::deleteKey));
        ASSERT_EQ (f.placements.changes.size(), 2u);
        EXPECT_TRUE (f.placements.changes[1].finished);
        EXPECT_EQ (f.placements.log.joinIntoString (","), "changed 0,changed 1");
        EXPECT_EQ (f.placements.list.size(), 1u);
        EXPECT_FALSE (f.tool.isTimerRunning (SxPlacementTool::nudgeTimerId));
        f.fireNudgeTimer(); // freed placements: ASan watches
        EXPECT_EQ (f.placements.changes.size(), 2u);
    }
    {
        PlacementFixture f;
        f.addAB (true, false);
        f.arrow (juce::KeyPress::rightKey);
        f.tool.toolKeyStateChanged (false);
        // Leaving the tool must not lose the open series: it is committed at once and the timer
        // stopped, without waiting for the delay.
        f.host.setCurrentTool (nullptr);
        EXPECT_FALSE (f.tool.isActive());
        ASSERT_EQ (f.placements.changes.size(), 2u);
        EXPECT_TRUE (f.placements.changes[1].finished);
        EXPECT_FALSE (f.tool.isTimerRunning (SxPlacementTool::nudgeTimerId));
    }
    {
        // Deleted behind the tool's back (an undo): the timer commits only what is still listed.
        PlacementFixture f;
        f.addAB (true, true);
        f.arrow (juce::KeyPress::rightKey);
        f.tool.toolKeyStateChanged (false);
        f.placements.list.erase (f.placements.list.begin());
        f.placements.storage.pop_front();
        f.host.renderRegionCalls.clear();
        f.fireNudgeTimer();
        ASSERT_EQ (f.placements.changes.size(), 2u);
        // The presses were reported with A. Now that A is gone the commit names B, the first one
        // still listed, with B's own starting state, so a starting state has to be kept for each
        // moved placement.
        EXPECT_EQ (f.placements.changes[1].placement, f.b);
        expectPoint (f.placements.changes[1].before.center, 80, 60);
        ASSERT_EQ (f.host.renderRegionCalls.size(), 1u);
        expectRect (f.host.renderRegionCalls[0].region, 61, 40, 100, 79);
    }
}

TEST (SxPlacementTool, RefreshSelectionBoxRendersTheWholeImageSetActiveNothing)
{
    PlacementFixture f;
    f.addAB (true, true);
    f.tool.setActive (true);
    // Activation only measures the box. Callers that change a placement while the tool is active
    // have to ask for the refresh themselves.
    EXPECT_TRUE (f.host.renderRegionCalls.empty());
    EXPECT_TRUE (f.canvas.repaints.empty());
    f.b->center = { 120.0f, 60.0f };
    f.b->update();
    f.tool.refreshSelectionBox();
    // B now spans 100..139, so the box is 139 - 10 + 1 = 130 wide and keeps its height of 70.
    expectPoint (f.tool.groupPlacement.scale, 130, 70);
    ASSERT_EQ (f.host.renderRegionCalls.size(), 1u);
    expectRect (f.host.renderRegionCalls[0].region, 0, 0, 199, 199);
    EXPECT_FALSE (f.host.renderRegionCalls[0].interactive);
}

TEST (SxPlacementTool, DefaultsAndConstruction)
{
    SxPlacementTool tool ("placementTool", {}, {}, {});
    EXPECT_FALSE (tool.showEditBadge || tool.showDeleteBadge || tool.showDuplicateBadge || tool.rubberBandEnabled ||
                  tool.groupHandlesEnabled || tool.hoverOutlineEnabled || tool.clickEmptyTogglesSelection);
    EXPECT_TRUE (tool.multiSelectEnabled && tool.sideHandlesEnabled && tool.memberOutlinesEnabled);
    EXPECT_EQ (tool.selectedIndex, 0);
    EXPECT_EQ (tool.dragMode, PlacementDragMode::none);
    // The enumerators' numbers are fixed here, so inserting or reordering one shows up as a
    // failure.
    EXPECT_EQ ((int) PlacementDragMode::leftSide, 23);
    EXPECT_EQ ((int) PlacementDragMode::duplicateBadge, 102);
    for (const auto* p : { &tool.groupPlacement, &tool.groupPrevious, &tool.groupAtPress, &tool.placementAtPress,
                           &tool.placementPrevious })
    {
        expectPoint (p->scale, 1, 1);
        // Corner 3 of a unit placement around the origin is (0.5, 0.5), so the corners must
        // already be worked out on construction and not only at the first update.
        expectPoint (p->corners[3], 0.5f, 0.5f);
    }
    // No callback: nothing happens and nothing is selected.
    EXPECT_TRUE (tool.getSelectedPlacements().empty());
    EXPECT_TRUE (tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
    EXPECT_FALSE (tool.toolKeyPressed (ctrlA));
    EXPECT_FALSE (tool.toolKeyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (tool.hitTestPlacements ({ 0, 0 }));
}

//==============================================================================
namespace
{
using JoinerFixture = LayerPlacementFixture<PhotoJoiner>;
} // namespace

TEST (SxPlacementTool, WithTheCollageCtrlAThenDeleteRemovesEveryTile)
{
    JoinerFixture f;
    f.addTile (50, 50, 40, 40, false);
    // Only this tile starts out selected. If Ctrl+A failed, Delete would leave the other two
    // behind.
    f.addTile (120, 60, 40, 40, true);
    f.addTile (60, 140, 40, 40, false);
    EXPECT_FALSE (f.key (ctrlA));
    EXPECT_FALSE (f.key (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_TRUE (f.layer.tiles.empty());
}

TEST (SxPlacementTool, WithTheCollageANudgeSeriesIsOneUndoStep)
{
    JoinerFixture f;
    auto* tile = f.addTile (50, 50, 40, 40, true);
    f.addTile (120, 60, 40, 40, false);
    // Read after the tiles are added, so that only undo states pushed by the nudges count.
    const int undos = f.host.pushUndoStateCount;
    f.arrow (juce::KeyPress::rightKey);
    f.tool.toolKeyStateChanged (false);
    f.arrow (juce::KeyPress::rightKey);
    f.tool.toolKeyStateChanged (false);
    // The interim reports must not push an undo state; only the finished one does.
    EXPECT_EQ (f.host.pushUndoStateCount, undos);
    f.fireNudgeTimer();
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    expectPoint (tile->center, 52, 50);
}

//==============================================================================
TEST (SxPlacementTool, RealTimerCommitsAboutOneSecondAfterTheRelease)
{
    PlacementFixture f;
    // Without the fixture's clock the tool falls back to real time, so this test really waits for
    // about a second.
    f.tool.millisecondClock = nullptr;
    f.addAB (true, false);
    f.arrow (juce::KeyPress::rightKey);
    // Taken before the release is reported, so the measured wait can only come out longer than the
    // tool's own delay, and the strict lower bound of 1000 ms holds.
    const auto released = juce::Time::getMillisecondCounterHiRes();
    f.tool.toolKeyStateChanged (false);
    double committedAt = 0.0;
    // The dispatch loop has to run for timer callbacks to arrive on this thread. The limit of 2 s
    // ends the loop if no commit comes, and the assertion after it then fails.
    while (juce::Time::getMillisecondCounterHiRes() - released < 2000.0 && committedAt == 0.0)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // One change from the press and one from the commit.
        if (f.placements.changes.size() == 2u)
            committedAt = juce::Time::getMillisecondCounterHiRes();
    }
    ASSERT_GT (committedAt, 0.0);
    EXPECT_TRUE (f.placements.changes[1].finished);
    const double waited = committedAt - released;
    EXPECT_GE (waited, 1000.0);
    // One timer period of the framework's timer thread, the loop's own 5 ms slices and 30 ms of slack.
    EXPECT_LE (waited, 1000.0 + 16.0 + 5.0 + 30.0);
}

//==============================================================================
TEST (SxPlacementTool, SnapshotsOfSingleGroupAndHover)
{
    const auto shoot = [] (const char* name, bool selectA, bool selectB, bool hover)
    {
        // View positions are pan + image * zoom, so the third placement's centre is at (40 + 210,
        // 40 + 195), where the pointer is sent for the hover shot.
        PlacementFixture f (1.5f, { 40.0f, 40.0f });
        f.addAB (selectA, selectB);
        f.placements.add (140, 130, 60, 50, false);
        f.tool.hoverOutlineEnabled = true;
        f.tool.setActive (true);
        if (hover)
            f.tool.documentMouseMove (pointer (0, { 40.0f + 140.0f * 1.5f, 40.0f + 130.0f * 1.5f }));
        const auto file = writeSnapshot (f.canvas, name, "canvas");
        EXPECT_TRUE (file.existsAsFile()) << name;
        return renderWithSoftwareRenderer (f.canvas);
    };

    shoot ("placement-single.png", true, false, false);
    shoot ("placement-group.png", true, true, false);
    const auto hover = shoot ("placement-hover.png", true, false, true);
    // The third placement's top edge, outlined in translucent white over the picture.
    const auto edge = hover.getPixelAt (40 + 140 * 3 / 2, (int) (40 + 105 * 1.5f));
    EXPECT_GT (edge.getBrightness(), 0.3f);
}
