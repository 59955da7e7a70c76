/*
 * Checks the geometry that interactive editing relies on: dragging handles, refitting a quad to a
 * changed reference, overlap and intersection of quads, and crossing and distance of segments. The
 * drag tests build a quad, note the anchor, call dragHandle() and then update() before they read
 * corners again. The overlap tests run tables of cases, and one of them watches a shared counter
 * of clipper runs to see when the cheap box test was enough. The last test feeds NaN, infinite,
 * empty and overflowing quads through the same calls and expects no coverage and no overlap.
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPlacement.h"
#include "PlacementTestUtil.h"
#include "imaging/SxPropertySet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using placement_test::makeQuad;
using placement_test::pi;

namespace
{
constexpr float notNumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A tolerance of 0 asks for the exact value, which the segment tests use. The text in what names
// the failing case, since the line number is the same for all of them.
void expectPoint (const QuadPoint& actual, float x, float y, float tolerance, const std::string& what)
{
    EXPECT_NEAR (actual.x, x, tolerance) << what;
    EXPECT_NEAR (actual.y, y, tolerance) << what;
}
} // namespace

TEST (SxPlacementHandles, SitAtTheCornersAndEdgeMiddles)
{
    const auto q = makeQuad (50, 50, 100, 60);
    // The quad spans x 0 to 100 and y 20 to 80. Corners 0 to 3 run through y first and then x, and
    // handles 4 to 7 are the middles of the low y, high y, low x and high x edges. The drag tests
    // below depend on this numbering.
    const float expected[8][2] = { { 0, 20 },  { 0, 80 },  { 100, 20 }, { 100, 80 },
                                   { 50, 20 }, { 50, 80 }, { 0, 50 },   { 100, 50 } };
    for (int h = 0; h < 8; ++h)
        expectPoint (q.getHandlePoint (h), expected[h][0], expected[h][1], 1e-4f, "handle " + std::to_string (h));
}

TEST (SxPlacementHandles, CornerDragKeepsTheAnchorAndPutsTheCornerUnderThePointer)
{
    for (double angle : { 0.0, pi / 6 })
        for (int handle = 0; handle < 4; ++handle)
        {
            auto q = makeQuad (200, 150, 100, 60, angle);
            // With this corner order the diagonal partner of corner h is 3 - h: 0 pairs with 3,
            // and 1 with 2.
            const QuadPoint anchor = q.corners[3 - handle];
            const QuadPoint grip = q.getHandlePoint (handle);
            // Outwards along both axes of the quad, so neither size reaches the minimum.
            const QuadPoint pointer { grip.x + 0.3f * (grip.x - anchor.x), grip.y + 0.2f * (grip.y - anchor.y) };

            // At angle 0 the pointer lies 130 by 72 from the anchor, against 100 by 60 before, so
            // the two axes must be resized independently. The last two arguments are the minimum
            // width and height, kept well below that.
            q.dragHandle (handle, pointer, false, false, 10, 10);
            // The corners are derived from centre, size and angle, so they are compared only after
            // update().
            q.update();
            const std::string what = "handle " + std::to_string (handle) + " at " + std::to_string (angle);
            expectPoint (q.corners[3 - handle], anchor.x, anchor.y, 1e-3f, what + " anchor");
            expectPoint (q.corners[handle], pointer.x, pointer.y, 1e-3f, what + " dragged corner");
        }
}

TEST (SxPlacementHandles, CornerDragStopsAtTheMinimumKeepsAspectOrCentre)
{
    // Onto the anchor: the size stops at the minimum and the anchor still stays.
    auto q = makeQuad (50, 50, 100, 60);
    // The pointer is on the anchor, so both projections are zero and the minimum of 12 by 8
    // decides the size. The anchor has to hold even though the corner can no longer follow the
    // pointer.
    q.dragHandle (3, q.corners[0], false, false, 12, 8);
    q.update();
    EXPECT_FLOAT_EQ (q.scale.x, 12);
    EXPECT_FLOAT_EQ (q.scale.y, 8);
    expectPoint (q.corners[0], 0, 20, 1e-4f, "anchor");

    // Constrain keeps width / height = 100 / 50 whichever projection is larger.
    for (const QuadPoint pointer : { QuadPoint (150, 40), QuadPoint (60, 120) })
    {
        // This quad has corner 0 at the origin, so the pointer's coordinates are themselves the
        // projected width and height.
        auto c = makeQuad (50, 25, 100, 50);
        c.dragHandle (3, pointer, true, false, 1, 1);
        EXPECT_FLOAT_EQ (c.scale.x / c.scale.y, 2.0f) << pointer.x << ", " << pointer.y;
        // The axis that asks for the larger quad wins. Pointer (150, 40) gives max (150, 80) =
        // 150, so 150 x 75. Pointer (60, 120) gives max (60, 240) = 240, so 240 x 120.
        EXPECT_FLOAT_EQ (std::max (c.scale.x, 2 * c.scale.y), std::max (pointer.x, 2 * pointer.y));
    }

    // sizeOnly resizes about a fixed centre.
    auto s = makeQuad (50, 50, 100, 60, 0.3);
    // The pointer is far off the quad's axes, yet the centre must not move at all, hence the exact
    // comparison.
    s.dragHandle (2, { 180, -40 }, false, true, 1, 1);
    EXPECT_EQ (s.center.x, 50.0f);
    EXPECT_EQ (s.center.y, 50.0f);
    EXPECT_NE (s.scale.x, 100.0f);
}

TEST (SxPlacementHandles, EdgeDragsMoveOneSide)
{
    // Without constrain the opposite edge stays and the dragged edge follows the pointer's projection.
    const int opposite[] = { 5, 4, 7, 6 };
    for (double angle : { 0.0, pi / 6 })
        for (int handle = 4; handle < 8; ++handle)
        {
            auto q = makeQuad (200, 150, 100, 60, angle);
            // Edges pair up as 4 with 5 and 6 with 7, and the table is indexed from handle 4.
            const QuadPoint anchor = q.getHandlePoint (opposite[handle - 4]);
            const QuadPoint grip = q.getHandlePoint (handle);
            // The pointer moves along the line from the anchor through the grip, so its projection
            // on the drag axis is the pointer itself and the edge middle must land exactly there.
            // At angle 0 the width goes from 100 to 125, or the height from 60 to 75.
            const QuadPoint pointer { grip.x + 0.25f * (grip.x - anchor.x), grip.y + 0.25f * (grip.y - anchor.y) };
            q.dragHandle (handle, pointer, false, false, 5, 5);
            q.update();
            const std::string what = "handle " + std::to_string (handle) + " at " + std::to_string (angle);
            expectPoint (q.getHandlePoint (opposite[handle - 4]), anchor.x, anchor.y, 1e-3f, what + " anchor");
            expectPoint (q.getHandlePoint (handle), pointer.x, pointer.y, 1e-3f, what + " edge");
        }

    // With constrain, edge 7 dragged 10 px out grows the width by 20 about the centre.
    auto c = makeQuad (50, 50, 100, 60);
    // For an edge handle, constrain means symmetric about the centre and not a fixed aspect: the
    // pointer is 60 from the centre, so the width is 120 while the height stays 60.
    c.dragHandle (7, { 110, 50 }, true, false, 5, 5);
    EXPECT_FLOAT_EQ (c.scale.x, 120);
    EXPECT_FLOAT_EQ (c.scale.y, 60);
    EXPECT_EQ (c.center.x, 50.0f);

    // Dragged far in, the constrained size is still no smaller than the minimum.
    auto shrunk = makeQuad (50, 50, 100, 60);
    // The pointer is 90 px past the centre on the far side. The size must stop at the minimum
    // instead of turning negative or growing again.
    shrunk.dragHandle (7, { -40, 50 }, true, false, 5, 7);
    EXPECT_FLOAT_EQ (shrunk.scale.x, 5);
    auto flat = makeQuad (50, 50, 100, 60);
    flat.dragHandle (5, { 50, 0 }, true, false, 5, 7);
    EXPECT_FLOAT_EQ (flat.scale.y, 7);

    auto untouched = makeQuad (50, 50, 100, 60);
    // Handles are numbered 0 to 7. Any drag with number 8 must leave the width as it was.
    untouched.dragHandle (8, { 500, 500 }, false, false, 5, 5);
    EXPECT_EQ (untouched.scale.x, 100.0f);
}

TEST (SxPlacementReference, RefitKeepsTheQuadsPlaceInItsReference)
{
    const auto oldRef = makeQuad (300, 200, 400, 300, 0.1);
    // Both sides grow by the same factor, 600 / 400 = 450 / 300 = 1.5, so a turned quad stays a
    // rectangle in the new reference and its corners can match exactly.
    const auto newRef = makeQuad (600, 500, 600, 450, 0.9); // moved, turned, grown by 1.5

    // One quad wider than tall and one taller than wide: the angle comes from the longer side.
    for (const auto& start : { makeQuad (350, 160, 80, 40, 0.5), makeQuad (250, 260, 30, 90, -0.4) })
    {
        auto q = start;
        q.refitToReference (newRef, oldRef);
        // Each corner is taken to unit coordinates, the old one through oldRef and the new one
        // through newRef, and the two must agree. mapToUnit() overwrites its arguments, so copies
        // are passed. The corners are read without a call to update(), so refitToReference() must
        // leave them current.
        for (int k = 0; k < 4; ++k)
        {
            float ou = start.corners[k].x, ov = start.corners[k].y;
            oldRef.mapToUnit (ou, ov);
            float nu = q.corners[k].x, nv = q.corners[k].y;
            newRef.mapToUnit (nu, nv);
            EXPECT_NEAR (nu, ou, 1e-4f) << "corner " << k << " of " << start.scale.x << "x" << start.scale.y;
            EXPECT_NEAR (nv, ov, 1e-4f) << "corner " << k << " of " << start.scale.x << "x" << start.scale.y;
        }
        EXPECT_NEAR (q.scale.x, start.scale.x * 1.5f, 1e-3f);
        EXPECT_NEAR (q.scale.y, start.scale.y * 1.5f, 1e-3f);
        // The quad turns by as much as the reference did: 0.9 - 0.1 = 0.8.
        EXPECT_NEAR (q.orientation, start.orientation + 0.8, 1e-5);
    }
}

//==============================================================================
TEST (SxPlacementOverlap, OverlapsOneTable)
{
    const auto base = makeQuad (50, 50, 100, 100);
    // The negative width stands for a mirrored quad. It covers x 90 to 150 and so reaches 10 px
    // into base.
    auto flipped = makeQuad (120, 50, -60, 40);
    auto zero = makeQuad (50, 50, 0, 0);
    auto notANumber = makeQuad (notNumber, 50, 20, 20);
    auto infinite = makeQuad (50, 50, infinity, 20);

    struct Case
    {
        const char* name;
        SxPlacement a, b;
        bool expected;
    };
    // Touching does not count as overlap, and neither does a quad without area. In the "eight
    // crossings" and "thin cross" rows neither quad has a corner inside the other, so a corner
    // test alone would miss them: the turned square's edges are 55 from the centre and its corners
    // about 77.8, while base's corners are about 70.7 and its edges 50.
    const Case cases[] = {
        { "disjoint", base, makeQuad (300, 50, 100, 100), false },
        { "touching along an edge", base, makeQuad (150, 50, 100, 100), false },
        { "touching at a corner", base, makeQuad (150, 150, 100, 100), false },
        { "other inside", base, makeQuad (50, 50, 20, 20), true },
        { "inside the other", makeQuad (50, 50, 20, 20), base, true },
        { "equal", base, base, true },
        { "rotated crossing", base, makeQuad (120, 50, 60, 60, pi / 4), true },
        { "eight crossings", base, makeQuad (50, 50, 110, 110, pi / 4), true },
        { "thin cross", makeQuad (50, 50, 200, 4), makeQuad (50, 50, 4, 200), true },
        { "flipped acts as its mirror", base, flipped, true },
        { "zero size inside", base, zero, false },
        { "zero size container", zero, base, false },
        { "NaN", base, notANumber, false },
        { "infinite", base, infinite, false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.a.overlaps (c.b), c.expected) << c.name;
        // Overlap is symmetric, so each row is also checked with the two quads swapped.
        EXPECT_EQ (c.b.overlaps (c.a), c.expected) << c.name << " (swapped)";
    }
}

TEST (SxPlacementOverlap, IntersectionBoundsComeFromTheClipperOnlyWhenTheBoxesMeet)
{
    const auto a = makeQuad (50, 50, 100, 100);
    const auto b = makeQuad (100, 100, 100, 100);
    // The counter is shared by all callers, so the test looks at the difference and not at the
    // absolute value.
    auto runs = SxTransformDiagnostics::getClipperRunCount();
    // a covers 0 to 100 and b covers 50 to 150 on both axes, which leaves 50 to 100.
    EXPECT_EQ (a.getIntersectionBounds (b), PixelRect (50, 50, 100, 100));
    EXPECT_EQ (SxTransformDiagnostics::getClipperRunCount(), runs + 1);

    runs = SxTransformDiagnostics::getClipperRunCount();
    EXPECT_EQ (a.getIntersectionBounds (makeQuad (400, 50, 100, 100)), PixelRect::empty());
    EXPECT_EQ (a.getIntersectionBounds (makeQuad (50, 400, 100, 100, 0.3)), PixelRect::empty());
    // Neither of the two distant quads may start the clipper, because their bounding boxes already
    // lie apart.
    EXPECT_EQ (SxTransformDiagnostics::getClipperRunCount(), runs);

    // Boxes that meet while the quads do not: the clipper decides.
    EXPECT_EQ (a.getIntersectionBounds (makeQuad (125, 125, 40, 40, pi / 4)), PixelRect::empty());

    // The bounds are those of the true polygon, not of the boxes: a diamond over a corner.
    const auto diamond = makeQuad (100, 100, 40, 40, pi / 4);
    // The diamond's half diagonal is 20 * sqrt (2), about 28.3. Its left tip at about 71.7 lies on
    // a's edge, while its right and far ends are cut off at 100.
    const auto r = a.getIntersectionBounds (diamond);
    EXPECT_NEAR (r.left, 100 - 20 * std::sqrt (2.0f), 1e-3f);
    EXPECT_NEAR (r.right, 100, 1e-3f);
    EXPECT_NEAR (r.bottom, 100, 1e-3f);

    // Flipped quads intersect as their mirror images.
    const auto mirror = makeQuad (100, 100, -100, 100);
    EXPECT_EQ (a.getIntersectionBounds (mirror), PixelRect (50, 50, 100, 100));
}

TEST (SxPlacementOverlap, IntersectionKeepsTinyAreasAndLargeCoordinates)
{
    // A turned 1 x 1 quad inside a larger one: its whole area survives the integer scaling.
    const auto tiny = makeQuad (10.25f, 20.75f, 1, 1, 0.5);
    const auto r = makeQuad (10, 20, 50, 50).getIntersectionBounds (tiny);
    // The larger quad spans -15 to 35 and -5 to 45 and holds all of tiny, so the expected bounds
    // are just the extent of tiny's own corners.
    float minX = tiny.corners[0].x, maxX = minX;
    for (const auto& p : tiny.corners)
    {
        minX = std::min (minX, p.x);
        maxX = std::max (maxX, p.x);
    }
    EXPECT_NEAR (r.left, minX, 1e-3f);
    EXPECT_NEAR (r.right, maxX, 1e-3f);
    EXPECT_TRUE (makeQuad (10, 20, 50, 50).overlaps (tiny));

    // Far from the origin the result must still be exact. For 100000, a ends at 100500 and b
    // starts at 100000, so the shared part is 100000 to 100500 on both axes.
    for (float at : { -100000.0f, 100000.0f })
    {
        const auto a = makeQuad (at, at, 1000, 1000);
        const auto b = makeQuad (at + 500, at + 500, 1000, 1000);
        EXPECT_EQ (a.getIntersectionBounds (b), PixelRect (at, at, at + 500, at + 500)) << at;
    }

    // Beyond the range the clipper is given, quads intersect in nothing rather than trap.
    EXPECT_EQ (makeQuad (1e9f, 0, 10, 10).getIntersectionBounds (makeQuad (1e9f, 0, 10, 10)), PixelRect::empty());
}

TEST (SxPlacementOverlap, IntersectsRectOneTable)
{
    // A parallelogram with one edge on x + y = 0, set by hand so the touching point is exact.
    SxPlacement touchingAtOrigin;
    // Corners 0 and 2 are the ends of the edge through the origin. The other two lie on x + y =
    // -40, so the quad is wholly on the far side of that edge from the rectangle tested.
    touchingAtOrigin.corners[0] = { -10, 10 };
    touchingAtOrigin.corners[2] = { 10, -10 };
    touchingAtOrigin.corners[1] = { -30, -10 };
    touchingAtOrigin.corners[3] = { -10, -30 };
    // Only the corners were written, so the map is refreshed on its own. Centre and size are not
    // set here.
    touchingAtOrigin.updateUnitMap();

    struct Case
    {
        const char* name;
        SxPlacement quad;
        PixelRect rect;
        bool expected;
    };
    // Unlike overlaps(), touching counts here, as the row at the origin shows. "Only edges cross"
    // is a bar from x -100 to 200 that passes through without a corner inside. In "apart
    // diagonally" the bounding boxes meet, since the diamond reaches 14.1, but its edge lies on x
    // + y = 14.1 and the rectangle's nearest corner has 24.
    const Case cases[] = {
        { "corner inside", makeQuad (50, 50, 100, 100), { 90, 90, 200, 200 }, true },
        { "rectangle inside the quad", makeQuad (50, 50, 100, 100, 0.2), { 40, 40, 60, 60 }, true },
        { "quad inside the rectangle", makeQuad (50, 50, 10, 10, 0.2), { 0, 0, 100, 100 }, true },
        { "only edges cross", makeQuad (50, 50, 300, 10), { 0, 0, 100, 100 }, true },
        { "45 degrees over a smaller square", makeQuad (50, 50, 110, 110, pi / 4), { 0, 0, 100, 100 }, true },
        { "touching only at the origin", touchingAtOrigin, { 0, 0, 10, 10 }, true },
        { "apart", makeQuad (50, 50, 100, 100), { 200, 200, 300, 300 }, false },
        { "apart diagonally", makeQuad (0, 0, 20, 20, pi / 4), { 12, 12, 30, 30 }, false },
        { "zero size inside", makeQuad (50, 50, 0, 0), { 0, 0, 100, 100 }, false },
        { "NaN", makeQuad (notNumber, notNumber, 10, 10), { 0, 0, 100, 100 }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (c.quad.intersectsRect (c.rect), c.expected) << c.name;
}

//==============================================================================
TEST (SxSegment, IntersectsOnTruncatedCoordinates)
{
    struct Case
    {
        const char* name;
        SxSegment a, b;
        bool expected;
        QuadPoint point;
    };
    // Coordinates lose their fractions before the test, and the crossing point is rounded to whole
    // numbers: (1.5, 0.5) becomes (2, 1). Shared end points count as crossing, while collinear
    // segments do not, even when they overlap. The rows with 1e9 need products far beyond 32 bits,
    // and the 1e12 row needs the conversion to clamp.
    const Case cases[] = {
        { "crossing", { { 0, 0 }, { 10, 10 } }, { { 0, 10 }, { 10, 0 } }, true, { 5, 5 } },
        { "crossing point rounded", { { 0, 0 }, { 3, 1 } }, { { 0, 1 }, { 3, 0 } }, true, { 2, 1 } },
        { "fractions truncated",
          { { 0.9f, 0.9f }, { 10.9f, 10.9f } },
          { { 0.5f, 10.2f }, { 10.7f, 0.1f } },
          true,
          { 5, 5 } },
        { "end point touching", { { 0, 0 }, { 10, 0 } }, { { 10, 0 }, { 10, 10 } }, true, { 10, 0 } },
        { "T junction", { { 0, 0 }, { 10, 0 } }, { { 5, 0 }, { 5, 10 } }, true, { 5, 0 } },
        { "parallel", { { 0, 0 }, { 10, 0 } }, { { 0, 5 }, { 10, 5 } }, false, {} },
        { "collinear overlapping", { { 0, 0 }, { 10, 0 } }, { { 5, 0 }, { 15, 0 } }, false, {} },
        { "apart", { { 0, 0 }, { 10, 10 } }, { { 20, 0 }, { 30, -10 } }, false, {} },
        { "would cross if longer", { { 0, 0 }, { 4, 4 } }, { { 0, 10 }, { 10, 0 } }, false, {} },
        { "huge coordinates",
          { { -1e9f, -1e9f }, { 1e9f, 1e9f } },
          { { -1e9f, 1e9f }, { 1e9f, -1e9f } },
          true,
          { 0, 0 } },
        { "beyond int32 saturates", { { -1e12f, 0 }, { 1e12f, 0 } }, { { 0, -5 }, { 0, 5 } }, true, { 0, 0 } },
        { "NaN reads as 0", { { notNumber, notNumber }, { 10, 10 } }, { { 0, 10 }, { 10, 0 } }, true, { 5, 5 } },
    };
    for (const auto& c : cases)
    {
        // The start value is no expected result, so a call that reports a crossing without writing
        // the point fails. For rows without a crossing the point is not checked.
        QuadPoint p { -1, -1 };
        EXPECT_EQ (c.a.intersects (c.b, p), c.expected) << c.name;
        if (c.expected)
            expectPoint (p, c.point.x, c.point.y, 0, c.name);
    }
}

TEST (SxSegment, DistanceIsZeroForCrossingElseFromTheNearestEndPoint)
{
    struct Case
    {
        const char* name;
        SxSegment a, b;
        float expected;
    };
    // "Beyond the end" is a 3-4-5 triangle from (10, 0) to (13, 4). "End point over the middle"
    // measures straight down to the line, and the next row swaps the segments to show that end
    // points of both are tried. In the last row the real gap is 999999, yet the result is 65535.
    const Case cases[] = {
        { "crossing", { { 0, 0 }, { 10, 10 } }, { { 0, 10 }, { 10, 0 } }, 0 },
        { "parallel", { { 0, 0 }, { 10, 0 } }, { { 0, 5 }, { 10, 5 } }, 5 },
        { "beyond the end", { { 0, 0 }, { 10, 0 } }, { { 13, 4 }, { 20, 4 } }, 5 },
        { "end point over the middle", { { 0, 0 }, { 10, 0 } }, { { 4, 3 }, { 4, 9 } }, 3 },
        { "other end point", { { 4, 3 }, { 4, 9 } }, { { 0, 0 }, { 10, 0 } }, 3 },
        { "points", { { 3, 4 }, { 3, 4 } }, { { 0, 0 }, { 0, 0 } }, 5 },
        { "far apart", { { 0, 0 }, { 1, 0 } }, { { 1e6f, 0 }, { 1e6f, 1 } }, 65535 },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (c.a.distanceTo (c.b), c.expected) << c.name;
}

TEST (SxSegment, StoredFormRoundTripsAndAbsentRecordsChangeNothing)
{
    SxSegment s ({ 1.5f, -2 }, { 1234.5678f, 7 });
    SxPropertySet parent;
    s.saveProperties (parent, "segment");
    // Numbers are written with six significant digits, so 1234.5678 is stored as 1234.57 and the
    // loaded segment holds the shortened value.
    EXPECT_TRUE (parent.getValue ("segment").contains ("<key>mPt2.x</key><string>1234.57</string>"));

    SxSegment back;
    back.loadProperties (parent, "segment");
    expectPoint (back.mPt1, 1.5f, -2, 0, "mPt1");
    expectPoint (back.mPt2, 1234.57f, 7, 0, "mPt2");

    // A missing record leaves the segment as it was. SxPlacement::loadProperties() differs: it
    // resets the placement.
    back.loadProperties (parent, "absent");
    expectPoint (back.mPt1, 1.5f, -2, 0, "kept");
}

//==============================================================================
TEST (SxPlacementBadInput, DegenerateQuadsCoverNothingAndNeverTrap)
{
    // The last quad has finite inputs, but its corners overflow: 3e38 plus half of 3e38 is more
    // than a float can hold. Checking the inputs alone would let it through.
    const SxPlacement quads[] = { makeQuad (notNumber, 50, 20, 20),
                                  makeQuad (50, 50, infinity, 20),
                                  makeQuad (50, 50, 20, 20, (double) infinity),
                                  makeQuad (50, 50, 0, 30),
                                  makeQuad (-infinity, infinity, 20, 20),
                                  makeQuad (3e38f, -3e38f, 3e38f, 3e38f) };
    for (const auto& constQuad : quads)
    {
        // A copy, because dragHandle() at the end of the loop changes the quad.
        auto q = constQuad;
        const auto bounds = q.getBounds();
        EXPECT_TRUE (std::isfinite (bounds.left) && std::isfinite (bounds.right));

        SxImageAlphaByte mask (40, 40), source (4, 4);
        // An opaque source makes any pixel that is wrongly sampled show up in the mask as
        // non-zero.
        std::fill (source.pixels, source.pixels + 16, 255);
        q.fillCoverageInto (mask, nullptr, true);
        q.warpMaskInto (mask, source, nullptr, true, true, 1.0f);
        // ASSERT stops at the first wrong pixel instead of reporting up to 1600 of them.
        for (int i = 0; i < 1600; ++i)
            ASSERT_EQ (mask.pixels[i], 0) << q.center.x << " " << q.scale.x;

        const auto other = makeQuad (20, 20, 40, 40);
        EXPECT_FALSE (q.overlaps (other));
        EXPECT_EQ (q.getIntersectionBounds (other), PixelRect::empty());
        EXPECT_FALSE (q.intersectsRect ({ 0, 0, 39, 39 }));

        // From here on nothing is compared. The calls only have to return when a degenerate quad
        // is the new reference or is itself being dragged.
        auto moved = makeQuad (10, 10, 5, 5);
        moved.moveWithReference (q, other);
        moved.refitToReference (q, other);
        q.dragHandle (3, { 30, 30 }, true, false, 1, 1);
    }
}
