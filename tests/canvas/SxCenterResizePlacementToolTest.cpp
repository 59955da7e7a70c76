// The centre-resize placement tool: activation, its own move and corner scale-and-turn of one
// placement, the release report, the nudge series and its commit, and the photo inside a real tile.
// Its hand-over of two or more selected placements runs the box tables of SxPlacementToolDragTest.

#include "SxPlacementToolTestSupport.h"
#include "toolkit_support/Snapshot.h"

#include "layers/PhotoJoiner.h"

#include <cmath>

using namespace tessaly::test;

namespace
{
/** The centre-resize tool over a 400 x 300 picture at a zoom; image (200, 150) stays at view (200, 150). */
struct CentreFixture : public PlacementFixture
{
    // The offset is c - c * zoom for the picture's centre c. At zoom 2 it is (-200, -150), and
    // image x 200 maps to 200 * 2 - 200 = 200, so tests can press at the same centre point at
    // either zoom.
    explicit CentreFixture (float zoom = 1.0f)
        : PlacementFixture (zoom, { 200.0f - 200.0f * zoom, 150.0f - 150.0f * zoom }, ToolKind::centreResize, 400, 300),
          tool (centre())
    {
    }

    /** One selected 100 x 50 photo placement at (200, 150), current after activation. */
    SxPlacement* addCurrent()
    {
        // The placement is added before activation, because activation is what makes the first
        // placement current. The records are cleared last, so a test counts just what it causes
        // itself.
        auto* p = placements.add (200, 150, 100, 50, true);
        tool.setActive (true);
        clearRecords();
        return p;
    }

    // Calls the timer handler directly, so the tests need not wait for the interval to pass.
    void fireCentreTimer() { tool.timerCallback (SxPlacementTool::nudgeTimerId); }

    // Hides the base fixture's member of the same name with a reference of the derived type. Code
    // that takes a PlacementFixture& still sees the base's member.
    SxCenterResizePlacementTool& tool;
};
} // namespace

//==============================================================================
TEST (SxCenterResizePlacementTool, ActivationAndDeactivationSelectTheFirstAlone)
{
    CentreFixture f;
    EXPECT_FALSE (f.tool.reportsEachStep);
    EXPECT_TRUE (f.tool.keepCentreInsideImage);
    expectPoint (f.tool.stepPrevious.scale, 1, 1);

    auto* first = f.placements.add (50, 50, 20, 20, false);
    auto* second = f.placements.add (100, 100, 20, 20, true);
    for (const bool active : { true, false })
    {
        // Each round starts with the second one selected, so activation and deactivation must each
        // move the selection to the first by themselves.
        second->isSelected = true;
        first->isSelected = false;
        f.tool.setActive (active);
        EXPECT_EQ (f.tool.currentPlacement, first);
        EXPECT_TRUE (first->isSelected);
        EXPECT_FALSE (second->isSelected);
        EXPECT_EQ (f.tool.isActive(), active);
    }

    f.placements.list.clear();
    f.tool.setActive (true);
    EXPECT_EQ (f.tool.currentPlacement, nullptr);
    EXPECT_FALSE (f.key (juce::KeyPress (juce::KeyPress::rightKey))) << "no current placement: keys are refused";
}

TEST (SxCenterResizePlacementTool, KeepCentreInsideImageRefusesCentresOutsideTheHalfOpenImage)
{
    struct Row
    {
        float x, y;
        bool accepted;
    };
    // The lower bounds are excluded and the upper ones included: x = 0 is refused but 400
    // accepted, y = 0 is refused but 300 accepted.
    const Row rows[] = { { 0, 150, false }, { 0.5f, 150, true }, { 400, 150, true }, { 400.5f, 150, false },
                         { 200, 0, false }, { 200, 0.5f, true }, { 200, 300, true }, { 200, 300.5f, false } };
    for (const bool keep : { true, false })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.x) + ", " + juce::String (row.y) + (keep ? " kept inside" : " free"));
            CentreFixture f;
            f.tool.keepCentreInsideImage = keep;
            auto* p = f.addCurrent();
            // Pressing exactly on the centre makes the pointer's position and the new centre the
            // same, so each row's point can be compared directly.
            f.press (200, 150);
            ASSERT_EQ (f.tool.centreDragMode, 1);
            f.drag (row.x, row.y);
            const bool accepted = p->center.x == row.x && p->center.y == row.y;
            EXPECT_EQ (accepted, row.accepted || ! keep);
            // A refused step leaves the centre where it was; it is not clamped to the nearest
            // allowed point.
            if (! accepted)
                expectPoint (p->center, 200, 150);
        }
}

TEST (SxCenterResizePlacementTool, CornerGrabScalesAboutTheCentreAndTurnsShiftOnlyScales)
{
    // The bottom-right corner (250, 175); the pointer goes to twice its distance, a quarter turn on.
    const float a0 = std::atan2 (50.0f, 25.0f), a1 = std::atan2 (-50.0f, 100.0f);
    for (const bool shift : { false, true })
    {
        SCOPED_TRACE (shift ? "shift" : "plain");
        CentreFixture f;
        auto* p = f.addCurrent();
        const juce::ModifierKeys mods = shift ? shiftKey : juce::ModifierKeys();
        f.press (262, 180, mods); // within 15 px of the corner, outside the placement
        ASSERT_EQ (f.tool.centreDragMode, 2);
        // The start angle comes from the pointer's own offset (62, 30), not from the corner it
        // grabbed, so the placement does not jump when the drag begins.
        EXPECT_FLOAT_EQ (f.tool.centreStartAngle, std::atan2 (62.0f, 30.0f));
        f.release (262, 180, mods);
        f.press (250, 175, mods);
        ASSERT_EQ (f.tool.centreDragMode, 2);
        EXPECT_FLOAT_EQ (f.tool.centreStartAngle, a0);
        f.drag (200 - 50, 150 + 100, mods);
        // 100 x 50 doubled. The centre stays put, since the scaling is about it.
        expectPoint (p->scale, 200, 100);
        expectPoint (p->center, 200, 150);
        EXPECT_NEAR (p->orientation, shift ? 0.0 : (double) (a1 - a0), 1.0e-6);
        EXPECT_EQ (f.tool.dragMode, PlacementDragMode::none) << "the base tool's gesture is not used";
    }

    // The pointer on the centre: the step keeps the size and the distance, nothing goes non-finite.
    CentreFixture f;
    auto* p = f.addCurrent();
    f.press (250, 175);
    // Here the distance to the centre is zero, which would collapse the size or lead to a division
    // by zero if it were used as a step.
    f.drag (200, 150);
    EXPECT_TRUE (std::isfinite (p->scale.x) && std::isfinite (p->scale.y));
    expectPoint (p->scale, 100, 50);
    // The offset (100, 50) is twice the one at the press, and the result is exactly twice the
    // first size, so the step on the centre did not replace the remembered distance.
    f.drag (300, 200);
    expectPoint (p->scale, 200, 100);
}

TEST (SxCenterResizePlacementTool, StepsRenderTheUnionGrownBy25OverZoomTheReleaseAlwaysReports)
{
    for (const bool eachStep : { false, true })
        for (const float zoom : { 1.0f, 2.0f })
        {
            SCOPED_TRACE (juce::String (zoom) + (eachStep ? " reporting each step" : ""));
            CentreFixture f (zoom);
            f.tool.reportsEachStep = eachStep;
            auto* p = f.addCurrent();
            // Taken after the activation and before the press, as the first step's render must
            // also cover the place the placement leaves.
            const auto atPress = p->getBounds();
            // The press is 10 px right of the centre. A move follows the pointer's travel and does
            // not pull the centre to the pointer.
            f.press (210, 150);
            f.drag (220, 155);
            const auto one = p->getBounds();
            f.drag (230, 160);

            ASSERT_EQ (f.host.renderRegionCalls.size(), 2u);
            // The margin is 25 view pixels turned into image pixels: 25 at zoom 1 and 12.5 at zoom
            // 2.
            const auto first = grown (united (one, atPress), 25.0f / zoom);
            expectRect (f.host.renderRegionCalls[0].region, first.left, first.top, first.right, first.bottom);
            EXPECT_TRUE (f.host.renderRegionCalls[0].interactive && f.host.renderRegionCalls[1].interactive);
            if (eachStep)
            {
                ASSERT_EQ (f.placements.changes.size(), 2u);
                // Each report carries the state before its own step: 200 for the first, and 210
                // for the second after the first had moved it by 10 at either zoom.
                EXPECT_FLOAT_EQ (f.placements.changes[0].before.center.x, 200.0f);
                EXPECT_FLOAT_EQ (f.placements.changes[1].before.center.x, 210.0f);
                EXPECT_FALSE (f.placements.changes[1].finished);
            }
            else
                EXPECT_TRUE (f.placements.changes.empty());

            // Separates the release from the steps, so the counts below belong to the release
            // alone.
            f.clearRecords();
            f.release (230, 160);
            ASSERT_EQ (f.placements.changes.size(), 1u);
            EXPECT_TRUE (f.placements.changes[0].finished);
            EXPECT_EQ (f.placements.changes[0].placement, p);
            // The final report goes back to the state at the press, also when the steps in between
            // were reported one by one.
            EXPECT_FLOAT_EQ (f.placements.changes[0].before.center.x, 200.0f);
            ASSERT_EQ (f.host.renderRegionCalls.size(), 1u);
            // The whole 400 x 300 picture; the region's right and bottom edges are the last
            // pixels, hence 399 and 299.
            expectRect (f.host.renderRegionCalls[0].region, 0, 0, 399, 299);
            EXPECT_FALSE (f.host.renderRegionCalls[0].interactive);
            EXPECT_FALSE (f.canvas.repaints.empty());
        }

    // A grab that changed nothing still reports at the release; only repaints with the callback's wish.
    CentreFixture f;
    // The callback now declines the render for each step, so the steps just repaint the canvas.
    // The release still renders once.
    f.placements.renders = false;
    auto* p = f.addCurrent();
    f.press (200, 150);
    f.drag (210, 150);
    EXPECT_TRUE (f.host.renderRegionCalls.empty());
    EXPECT_FALSE (f.canvas.repaints.empty());
    // Back to the starting point, so the gesture as a whole has changed nothing.
    f.drag (200, 150);
    f.release (200, 150);
    ASSERT_EQ (f.placements.changes.size(), 1u);
    EXPECT_TRUE (f.placements.changes[0].finished);
    EXPECT_EQ (f.placements.changes[0].placement, p);
    ASSERT_EQ (f.host.renderRegionCalls.size(), 1u);
    EXPECT_FALSE (f.host.renderRegionCalls[0].interactive);

    // A press that grabs nothing: no report at its release.
    f.clearRecords();
    f.press (380, 280);
    f.release (380, 280);
    EXPECT_TRUE (f.placements.changes.empty());
}

TEST (SxCenterResizePlacementTool, PressOnAnotherSelectsItAloneAndAnEmptyClickClears)
{
    CentreFixture f;
    f.tool.clickEmptyTogglesSelection = true;
    auto* p = f.addCurrent();
    auto* other = f.placements.add (330, 250, 40, 40, false);
    // This press selects the other placement without grabbing it: the drag mode stays 0, so the
    // drag that follows moves nothing. Moving it takes a second press.
    f.press (330, 250);
    EXPECT_EQ (f.tool.currentPlacement, other);
    EXPECT_TRUE (other->isSelected);
    EXPECT_FALSE (p->isSelected);
    EXPECT_EQ (f.tool.centreDragMode, 0);
    f.drag (340, 260);
    expectPoint (other->center, 330, 250);
    f.release (340, 260);

    f.press (20, 20);
    EXPECT_EQ (f.tool.currentPlacement, nullptr);
    EXPECT_FALSE (other->isSelected);
    // The empty click is reported to the callback as a selection of null.
    EXPECT_EQ (f.placements.selections.back(), nullptr);
}

//==============================================================================
TEST (SxCenterResizePlacementTool, NudgesMoveTheCurrentPlacementAloneAndCommitAfter1500ms)
{
    CentreFixture f;
    auto* p = f.addCurrent();
    auto* other = f.placements.add (50, 50, 20, 20, true); // selected, but not current

    const auto right = juce::KeyPress (juce::KeyPress::rightKey);
    // The first 20 nudges move 1 px each and the following ones 5 px, so 22 of them give 200 + 20
    // + 10 = 230.
    for (int i = 0; i < 22; ++i)
        EXPECT_TRUE (f.key (right));
    expectPoint (p->center, 200 + 20 + 2 * 5, 150);
    expectPoint (other->center, 50, 50);
    EXPECT_TRUE (f.placements.changes.empty());
    ASSERT_EQ (f.host.renderRegionCalls.size(), 22u);
    EXPECT_TRUE (f.host.renderRegionCalls[0].interactive);
    // The bounds before and after the first nudge, together 150 to 250 across and 125 to 174 down,
    // grown by 25 on each side to (125, 100) and (275, 199).
    const auto firstRegion = grown (united (PixelRect (150, 125, 249, 174), PixelRect (151, 125, 250, 174)), 25.0f);
    expectRect (f.host.renderRegionCalls[0].region, firstRegion.left, firstRegion.top, firstRegion.right,
                firstRegion.bottom);

    // The key presses do not start the commit timer; it starts when the key state changes with no
    // key held down.
    EXPECT_FALSE (f.tool.isTimerRunning (SxPlacementTool::nudgeTimerId));
    EXPECT_TRUE (f.tool.toolKeyStateChanged (false));
    EXPECT_TRUE (f.tool.isTimerRunning (SxPlacementTool::nudgeTimerId));
    EXPECT_EQ (f.tool.getTimerInterval (SxPlacementTool::nudgeTimerId), 1500);
    EXPECT_TRUE (f.key (right));
    // From 230 this is a step of 1 px; without the reset it would have been 5 and ended at 235.
    expectPoint (p->center, 231, 150); // the release reset the count

    f.clearRecords();
    f.tool.toolKeyStateChanged (false);
    f.fireCentreTimer();
    ASSERT_EQ (f.placements.changes.size(), 1u);
    EXPECT_TRUE (f.placements.changes[0].finished);
    EXPECT_EQ (f.placements.changes[0].placement, p);
    // The nudge after the release joined the same series because the timer had not fired, so one
    // commit covers the whole way from 200 to 231.
    EXPECT_FLOAT_EQ (f.placements.changes[0].before.center.x, 200.0f) << "the series start";
    EXPECT_TRUE (f.host.renderRegionCalls.empty()) << "the commit renders nothing";
    EXPECT_FALSE (f.tool.centreNudging);
    // With the series closed, a further key release has nothing to commit and is not taken.
    EXPECT_FALSE (f.tool.toolKeyStateChanged (false));
}

TEST (SxCenterResizePlacementTool, ReportingEachStepMakesEveryBeforeThePreviousState)
{
    CentreFixture f;
    f.tool.reportsEachStep = true;
    auto* p = f.addCurrent();
    f.key (juce::KeyPress (juce::KeyPress::downKey));
    f.key (juce::KeyPress (juce::KeyPress::leftKey));
    ASSERT_EQ (f.placements.changes.size(), 2u);
    expectPoint (f.placements.changes[0].before.center, 200, 150);
    expectPoint (f.placements.changes[1].before.center, 200, 151);
    EXPECT_FALSE (f.placements.changes[1].finished);
    f.tool.toolKeyStateChanged (false);
    f.fireCentreTimer();
    ASSERT_EQ (f.placements.changes.size(), 3u);
    EXPECT_TRUE (f.placements.changes[2].finished);
    // The steps have already reported their changes, so the closing report starts from the present
    // state and adds no movement of its own.
    expectPoint (f.placements.changes[2].before.center, 199, 151); // the current state
    expectPoint (p->center, 199, 151);
}

TEST (SxCenterResizePlacementTool, KeysMatchOnlyWithoutModifiersDeleteCommitsFirst)
{
    CentreFixture f;
    auto* p = f.addCurrent();
    // Arrows and delete with a modifier, the select-all shortcut and an unrelated letter must all
    // be refused, and must neither move nor delete anything.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0),
                             juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::commandModifier, 0),
                             juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::commandModifier, 0),
                             juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 0), juce::KeyPress ('x') })
        EXPECT_FALSE (f.key (key)) << key.getTextDescription();
    expectPoint (p->center, 200, 150);
    EXPECT_EQ (f.placements.deleteCount, 0);

    // Delete with a series open: the commit comes while the placement still exists.
    f.placements.deleteSelected = true;
    EXPECT_TRUE (f.key (juce::KeyPress (juce::KeyPress::upKey)));
    // The deletion is carried out although the key is reported as not taken.
    EXPECT_FALSE (f.key (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (f.placements.deleteCount, 1);
    ASSERT_EQ (f.placements.changes.size(), 1u);
    EXPECT_TRUE (f.placements.changes[0].finished);
    EXPECT_FALSE (f.tool.centreNudging);
    EXPECT_FALSE (f.key (juce::KeyPress (juce::KeyPress::upKey))) << "the current placement is gone";
}

TEST (SxCenterResizePlacementTool, ACurrentPlacementFreedBehindTheToolCountsAsNone)
{
    // A pending commit after the owner freed the placement reports none and reads nothing of it.
    CentreFixture f;
    auto* p = f.addCurrent();
    f.key (juce::KeyPress (juce::KeyPress::rightKey));
    f.tool.toolKeyStateChanged (false);
    // Clearing both containers frees the placement while the tool still holds its address. The
    // commit therefore has to find out that it is gone without reading through the pointer.
    f.placements.list.clear();
    f.placements.storage.clear();
    (void) p;
    f.fireCentreTimer();
    ASSERT_EQ (f.placements.changes.size(), 1u);
    EXPECT_EQ (f.placements.changes[0].placement, nullptr);

    // Freed mid-drag: later steps do nothing and the release reports none.
    CentreFixture g;
    g.addCurrent();
    g.press (210, 150);
    // One real step first, so that the placement disappears from a gesture that is already moving
    // it.
    g.drag (220, 150);
    g.placements.list.clear();
    g.placements.storage.clear();
    g.clearRecords();
    g.drag (230, 150);
    EXPECT_TRUE (g.host.renderRegionCalls.empty());
    g.release (230, 150);
    // The release still reports once, so the callback learns that the gesture ended, but with null
    // as the placement.
    ASSERT_EQ (g.placements.changes.size(), 1u);
    EXPECT_EQ (g.placements.changes[0].placement, nullptr);
}

TEST (SxCenterResizePlacementTool, TwoPointersMoveNothingAndNoSideDotsAreDrawn)
{
    CentreFixture f;
    auto* p = f.addCurrent();
    f.press (200, 150);
    // The last argument is the pointer's number. The second press lands inside the placement while
    // the first pointer is still down.
    f.press (220, 160, {}, 1);
    EXPECT_TRUE (f.tool.centreGestureActive);
    f.drag (260, 190, {}, 1);
    f.release (260, 190, {}, 1);
    // The first pointer is still down after the second is lifted, yet it must not take up the move
    // again. The gesture ends with its release.
    f.drag (300, 200);
    f.release (300, 200);
    EXPECT_FALSE (f.tool.centreGestureActive);
    expectPoint (p->center, 200, 150);
    EXPECT_TRUE (f.host.renderRegionCalls.empty());

    // Side dots would sit on the middles of the box's edges; the box outline crosses there in white
    // for the base tool, only with the dot's grey rim and white disc where a dot is drawn.
    const auto sideDotCentre = [] (PlacementFixture& fixture)
    {
        fixture.tool.groupHandlesEnabled = true;
        fixture.tool.sideHandlesEnabled = true;
        fixture.addAB (true, true);
        fixture.tool.refreshSelectionBox();
        // Handle 7 is the middle of the box's right edge, and its place is converted to view
        // coordinates to find the pixel to read.
        const auto box = fixture.tool.groupPlacement;
        const auto mid = fixture.canvas.imageToViewPoint (box.getHandlePoint (7));
        // 4 px inside the right edge along the middle: inside a dot, beside the outline.
        return fixture.paintOverlay().getPixelAt ((int) mid.x - 4, (int) mid.y);
    };
    PlacementFixture base;
    CentreFixture centre;
    // Nearly opaque means that a dot was drawn there; nearly transparent means that the overlay is
    // empty beside the outline.
    EXPECT_GT (sideDotCentre (base).getAlpha(), 200);
    EXPECT_LT (sideDotCentre (centre).getAlpha(), 50);
}

//==============================================================================
TEST (SxCenterResizePlacementTool, WithARealCollageADragMovesThePhotoInsideTheSelectedTile)
{
    CentreFixture f;
    PhotoJoiner layer;
    layer.layerCallback = &f.host;
    // The layer gets the fixture's tool by hand instead of building a tool bar, and the tool
    // reports back to the layer. The two flags below match what the factory sets for this tool.
    layer.moveImageTool = &f.tool;
    f.tool.setCallback (&layer);
    f.tool.keepCentreInsideImage = false;
    f.tool.reportsEachStep = true;

    auto* tile = layer.createPlacement();
    tile->center = { 200, 150 };
    tile->scale = { 120, 80 };
    tile->isSelected = true;
    tile->update();
    // The photo is 160 x 120 and centred on a 120 x 80 tile, so the press at the centre lies on
    // both and the test shows which of them moves.
    tile->imagePlacement.center = tile->center;
    tile->imagePlacement.scale = { 160, 120 };
    tile->imagePlacement.update();
    layer.tiles.push_back (tile);

    f.tool.setActive (true);
    // The layer offers the tool the photo's placement within the tile, not the tile itself, which
    // is why the tile stays put.
    EXPECT_EQ (f.tool.currentPlacement, &tile->imagePlacement);
    const int undos = f.host.pushUndoStateCount;
    f.press (200, 150);
    f.drag (230, 170);
    f.release (230, 170);

    expectPoint (tile->imagePlacement.center, 230, 170);
    expectPoint (tile->center, 200, 150);
    // A single undo state covers the whole drag, although the step and the release are both
    // reported.
    EXPECT_EQ (f.host.pushUndoStateCount, undos + 1);
    // The tool belongs to the fixture, so the layer lets go of it before the layer is destroyed at
    // the end of the test.
    layer.moveImageTool = nullptr;
}

TEST (SxCenterResizePlacementTool, SnapshotMidScale)
{
    CentreFixture f (1.0f);
    auto* p = f.addCurrent();
    f.placements.add (120, 100, 90, 70, false);
    f.press (250, 175);
    // The offset grows from (50, 25) to (62, 65), from about 55.9 to 89.8 px, so the width becomes
    // about 161 and the placement turns by roughly -20 degrees.
    f.drag (262, 215);
    EXPECT_GT (p->scale.x, 100.0f);
    EXPECT_NE (p->orientation, 0.0);
    // The picture is taken with no release before it, so it shows the tool in the middle of the
    // gesture.
    EXPECT_TRUE (writeSnapshot (f.canvas, "centre-resize.png", "canvas").existsAsFile());
}
