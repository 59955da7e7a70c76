// The light tool on a real canvas with pointer records: bulb positions and their inverse, the button
// rectangles, what a press starts, the bulb drag, duplicate and delete, the edit call-out, bad input,
// and the overlay painted with the software renderer.

#include "SxToolTestSupport.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "canvas/SxLightTool.h"
#include "canvas/SxLightToolCallback.h"
#include "imaging/SxShading.h"
#include "layers/LayerManager.h"
#include "layers/PhotoJoiner.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorChipSelectionSlider.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxLabelSlider.h"
#include "toolkit/SxLayoutComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessaly::test;

namespace
{
/** Records every report as "changed N" / "selection N" (N the light's index, -1 for none) and the
    canvas repaints asked for before it. */
struct RecordingLights : public SxLightToolCallback
{
    // The index is worked out when the report arrives, so the log shows the light's place in the
    // list at that moment, even if the list changes later. The pointer is kept separately.
    void lightToolLightChanged (SxLight* light) override
    {
        log.add ("changed " + juce::String (indexOf (light)));
        changed.push_back (light);
    }
    void lightSelectionChanged (SxLight* light) override
    {
        log.add ("selection " + juce::String (indexOf (light)));
        selections.push_back (light);
    }
    void refreshPanels() override { log.add ("refreshPanels"); }

    // Gives -2 when no shading was set, which keeps a recorder that was not wired up apart from
    // the -1 for a light missing from the list.
    int indexOf (SxLight* light) const { return shading != nullptr ? shading->lights.indexOf (light) : -2; }
    void clear()
    {
        log.clear();
        changed.clear();
        selections.clear();
    }

    SxShading* shading = nullptr;
    juce::StringArray log;
    std::vector<SxLight*> changed, selections;
};

/** A 400 x 300 picture at zoom 1 in an 800 x 600 canvas, panned by (100, 150): its view rectangle is
    (100, 150, 499, 449), its centre (299.5, 299.5), half sizes 200 and 150. The canvas sits at (30, 34)
    in the toolkit host's main component; the tool is current over a shading of `count` lights on the
    ellipse, the first selected. */
struct LightFixture
{
    explicit LightFixture (int count = 3, int imageW = 400, int imageH = 300)
        : image (makeGradientImage (imageW, imageH))
    {
        shading.lights.clear();
        // Azimuth counts in turns, so lights 0, 1 and 2 sit at the right, the bottom and the left
        // of the ellipse. Elevation 0 puts them on its rim, far enough apart that a press near one
        // does not reach another.
        for (int i = 0; i < count; ++i)
            shading.addLight (new SxLight (0xFFFFFFFFu, (float) i * 0.25f, 0.0f));
        if (count > 0)
            shading.lights[0]->selected = true;

        lights.shading = &shading;
        canvasHost.canvas = &canvas;
        toolkit.getMainComponent()->addAndMakeVisible (canvas);
        canvas.setBounds (30, 34, 800, 600);
        canvas.setImage (image.get());
        canvas.setView (1.0f, { 100.0f, 150.0f });
        canvasHost.setCurrentTool (&tool);
        // Making the tool current reports the selected light, and setting up the canvas can ask
        // for repaints. Both records are emptied last, so a test sees just what it caused itself.
        lights.clear();
        canvas.repaints.clear();
    }

    // The host and the main component both hold pointers to members of this fixture. The tool is
    // the last member and so the first destroyed, which is why the links are undone here, before
    // any member goes.
    ~LightFixture()
    {
        canvasHost.setCurrentTool (nullptr);
        toolkit.getMainComponent()->removeChildComponent (&canvas);
    }

    // Computed from the light's present direction, so a position taken earlier is out of date once
    // the light has been moved, for instance by a released drag.
    QuadPoint handle (int i) { return tool.computeHandlePosition (shading.lights[i]); }

    void press (QuadPoint p, int source = 0) { canvas.pointerDown (at (source, p.x, p.y, p.x, p.y)); }
    void drag (QuadPoint p, QuadPoint from, int source = 0)
    {
        canvas.pointerDrag (at (source, p.x, p.y, from.x, from.y));
    }
    void release (QuadPoint p, QuadPoint from, int source = 0)
    {
        canvas.pointerUp (at (source, p.x, p.y, from.x, from.y));
    }
    void click (QuadPoint p)
    {
        press (p);
        release (p, p);
    }

    // Calls the tool's overlay painting alone on a transparent image. Neither the picture nor the
    // canvas background is in the result, so a pixel with alpha above 0 was painted by the tool.
    juce::Image paintOverlay()
    {
        juce::Image out (juce::Image::ARGB, 800, 600, true, juce::SoftwareImageType());
        juce::Graphics g (out);
        tool.paintOverDocument (g, canvas.getImageViewBounds());
        return out;
    }

    RecordingHost toolkit;
    CanvasTestHost canvasHost;
    SxImageRef<SxImageRgbaBytes> image;
    RecordingCanvas canvas;
    SxShading shading;
    RecordingLights lights;
    SxLightTool tool { "lightTool", {}, {}, {}, &lights, &shading };
};

QuadPoint offset (QuadPoint p, float dx, float dy) { return { p.x + dx, p.y + dy }; }

bool paintedAnything (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;
    return false;
}

/** elevation comes back no lower than this: the inverse caps the ellipse's radius at 0.99999 so that a
    bulb on or outside the ellipse keeps the light a little above the horizon. */
const float elevationFloor = std::acos (0.99999f) / (juce::MathConstants<float>::pi / 2.0f);
} // namespace

//==============================================================================
TEST (SxLightTool, HandlePositionAndItsInverseRoundTrip)
{
    LightFixture f (1);
    auto* light = f.shading.lights[0];

    // Elevation stops at 0.99 because at 1 the bulb sits on the exact centre, whatever the
    // azimuth, and the azimuth could not be found again from the position.
    for (float azimuth : { 0.0f, 0.25f, 0.5f, -0.25f })
        for (float elevation : { 0.0f, 0.5f, 0.99f })
        {
            light->lightDirection = { azimuth, elevation };
            const auto p = f.tool.computeHandlePosition (light);
            // Another direction is written in between, so the values checked below must come from
            // the inverse and cannot be left over from the line that set them.
            light->lightDirection = { 0.1f, 0.3f };
            ASSERT_TRUE (f.tool.setLightDirectionFromViewPoint (light, p)) << azimuth << " " << elevation;

            // The inverse may give an azimuth that differs by whole turns and means the same
            // direction: 0.75 for -0.25 leaves a difference of 1, and taking off its rounded value
            // gives 0.
            const float turns = light->lightDirection.azimuth - azimuth;
            EXPECT_NEAR (turns - std::round (turns), 0.0f, 1e-4f) << azimuth << " " << elevation;
            // For elevation 0 the floor applies: acos (0.99999) is about 0.00447 radians, which is
            // about 0.0028 of a quarter turn. That is well over the tolerance of 0.0001, so
            // comparing with plain 0 would fail.
            EXPECT_NEAR (light->lightDirection.elevation, juce::jmax (elevation, elevationFloor), 1e-4f)
                << azimuth << " " << elevation;
        }
}

TEST (SxLightTool, HandlePositionsOnThePicture)
{
    LightFixture f (1);
    auto* light = f.shading.lights[0];
    const float cx = 299.5f, cy = 299.5f;

    struct Row
    {
        float azimuth, elevation, x, y;
    };
    // The rim lies at about 1.414 times the half sizes: 282.84 to the side, so x = 582.34, and
    // 212.13 down, so y = 511.63. View y grows downwards, hence a quarter turn is below. At
    // elevation 0.5 the distance shrinks by cos 45 degrees, 282.84 * 0.7071 = 200, giving x =
    // 499.5.
    for (auto row :
         { Row { 0.0f, 0.0f, cx + 1.4142133f * 200.0f, cy },                             // the ellipse's right end
           Row { 0.25f, 0.0f, cx, cy + 1.4142133f * 150.0f },                            // below
           Row { 0.5f, 0.0f, cx - 1.4142133f * 200.0f, cy }, Row { 0.3f, 1.0f, cx, cy }, // straight above: the centre
           Row { 0.0f, 0.5f, cx + 1.4142133f * 200.0f * std::cos (juce::MathConstants<float>::pi / 4.0f), cy } })
    {
        light->lightDirection = { row.azimuth, row.elevation };
        const auto p = f.tool.computeHandlePosition (light);
        EXPECT_NEAR (p.x, row.x, 1e-3f) << row.azimuth << " " << row.elevation;
        EXPECT_NEAR (p.y, row.y, 1e-3f) << row.azimuth << " " << row.elevation;
        EXPECT_FLOAT_EQ (p.weight, 1.0f);
    }
}

TEST (SxLightTool, UndefinedDirectionsLeaveTheLightAsItWas)
{
    // The exact centre, a picture one pixel wide (no half width to divide by), a point that is no number.
    struct Row
    {
        const char* what;
        int imageW, imageH;
        QuadPoint point;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto row :
         { Row { "centre", 400, 300, { 299.5f, 299.5f } }, Row { "one pixel wide", 1, 300, { 350.0f, 200.0f } },
           Row { "one pixel high", 400, 1, { 350.0f, 200.0f } }, Row { "NaN", 400, 300, { nan, 200.0f } } })
    {
        LightFixture f (1, row.imageW, row.imageH);
        auto* light = f.shading.lights[0];
        // Known values that the failing call must not touch. The checks below compare exactly,
        // because even a recomputed direction close to these would mean that the light had been
        // written.
        light->lightDirection = { 0.1f, 0.3f };
        EXPECT_FALSE (f.tool.setLightDirectionFromViewPoint (light, row.point)) << row.what;
        EXPECT_EQ (light->lightDirection.azimuth, 0.1f) << row.what;
        EXPECT_EQ (light->lightDirection.elevation, 0.3f) << row.what;
    }
}

TEST (SxLightTool, ButtonRectanglesSurroundTheirAnchors)
{
    LightFixture f (1);
    const QuadPoint p (300.0f, 200.0f);

    struct Row
    {
        bool editOption;
        int type;
        float anchorX, anchorY;
    };
    // The offsets from the bulb are (0, -28) for delete and (25, -12) or (-25, -12) for the side
    // places. Without the edit option, delete moves to the edit button's place. The unknown type 7
    // falls back to the bulb's own position.
    for (auto row :
         { Row { true, SxLightTool::deleteButton, 300, 172 }, Row { false, SxLightTool::deleteButton, 275, 188 },
           Row { true, SxLightTool::editButton, 275, 188 }, Row { true, SxLightTool::duplicateButton, 325, 188 },
           Row { false, SxLightTool::duplicateButton, 325, 188 }, Row { true, 7, 300, 200 } })
    {
        f.tool.options.editButton = row.editOption;
        const auto r = f.tool.getHandleButtonBounds (p, row.type);
        // The edges are inclusive, so -11 to +10 spans 22 pixels. Delete at (300, 172) covers 289
        // to 310 across and 161 to 182 down.
        EXPECT_EQ (r, PixelRect (row.anchorX - 11, row.anchorY - 11, row.anchorX + 10, row.anchorY + 10))
            << row.type << " " << row.editOption;
    }
}

//==============================================================================
TEST (SxLightTool, WhatAPressStarts)
{
    struct Row
    {
        const char* what;
        int lights;
        bool hideButtons;
        float dx, dy; // from the selected bulb
        int mode;
        bool selectsSecond;
    };
    // Buttons are tried before bulbs: (9, -19) is only about 21 px from the bulb, inside its 25 px
    // reach, yet it starts a delete. With the buttons off, (-14, -12) is about 18 px away and
    // grabs the bulb, while (25, -12) is about 28 px away and starts nothing.
    for (auto row : {
             Row { "delete button", 2, false, 0, -28, SxLightTool::pressDelete, false },
             Row { "inside the delete button's corner", 2, false, 9, -19, SxLightTool::pressDelete, false },
             Row { "delete place, one light", 1, false, 0, -28, SxLightTool::pressNone, false },
             Row { "duplicate button", 2, false, 25, -12, SxLightTool::pressDuplicate, false },
             Row { "edit button", 2, false, -25, -12, SxLightTool::pressEdit, false },
             Row { "duplicate place, buttons off", 2, true, 25, -12, SxLightTool::pressNone, false },
             Row { "edit button's edge, buttons off (within 25 px)", 2, true, -14, -12, SxLightTool::pressBulbDrag,
                   false },
             Row { "on the bulb", 2, false, 10, 10, SxLightTool::pressBulbDrag, false },
             Row { "24 px from the bulb", 3, false, 0, 24, SxLightTool::pressBulbDrag, false },
             Row { "26 px from the bulb", 3, false, 0, 26, SxLightTool::pressNone, false },
         })
    {
        LightFixture f (row.lights);
        f.tool.options.hideButtons = row.hideButtons;
        const auto p = offset (f.handle (0), row.dx, row.dy);
        // Rounding moves the point slightly. The bulb's y is 299.5, so the row with 24 px lands at
        // 324, about 24.5 px away, and the one with 26 px lands at 326, about 26.5 px away. Both
        // stay on their side of the 25 px limit.
        f.press ({ std::round (p.x), std::round (p.y) });

        EXPECT_EQ (f.tool.getPressMode(), row.mode) << row.what;
        EXPECT_TRUE (f.shading.lights[0]->selected) << row.what;
        // The first light was selected already, so a press on its bulb or buttons has nothing to
        // report; the button actions wait for the release.
        EXPECT_TRUE (f.lights.log.isEmpty()) << row.what;
    }
}

TEST (SxLightTool, TheSelectedBulbCarriesTheButtonsItMayUse)
{
    // A button shows as an opaque grey disc; without it the lit bulb (or its halo) shows there.
    struct Row
    {
        int lights;
        bool hideButtons, editOption;
        bool deleteShown, duplicateShown, editShown;
    };
    // With a single light the delete button is missing even though buttons are on, since the last
    // light cannot be deleted. Hiding the buttons removes all three, whatever the edit option
    // says.
    for (auto row : { Row { 2, false, true, true, true, true }, Row { 1, false, true, false, true, true },
                      Row { 2, true, true, false, false, false }, Row { 2, false, false, true, true, false } })
    {
        LightFixture f (row.lights);
        f.shading.lights[0]->lightDirection = { 0.1f, 0.6f };
        f.tool.options.hideButtons = row.hideButtons;
        f.tool.options.editButton = row.editOption;
        const auto overlay = f.paintOverlay();
        const auto h = f.handle (0);

        // Samples 7 px right of the button's middle, which is still inside its rectangle. A pixel
        // counts as grey when it is opaque and its channels lie close together; the yellow or blue
        // of a bulb fails that test.
        auto greyDiscAt = [&] (int type)
        {
            const auto r = f.tool.getHandleButtonBounds (h, type);
            const auto c = overlay.getPixelAt ((int) (r.left + r.right) / 2 + 7, (int) (r.top + r.bottom) / 2);
            return c.getAlpha() == 255 && std::abs (c.getRed() - c.getBlue()) < 30 &&
                   std::abs (c.getRed() - c.getGreen()) < 30;
        };
        const juce::String what = juce::String (row.lights) + " lights, hide " + juce::String ((int) row.hideButtons) +
                                  ", edit option " + juce::String ((int) row.editOption);
        // Without the edit option the delete button takes the edit button's place.
        EXPECT_EQ (greyDiscAt (SxLightTool::deleteButton), row.deleteShown) << what;
        EXPECT_EQ (greyDiscAt (SxLightTool::duplicateButton), row.duplicateShown) << what;
        // Without the edit option both types share one rectangle, so a look at the edit place
        // would find the delete button's disc and say nothing about the edit button.
        if (row.editOption)
            EXPECT_EQ (greyDiscAt (SxLightTool::editButton), row.editShown) << what;
    }
}

TEST (SxLightTool, APressOnAnotherBulbSelectsItAtOnce)
{
    LightFixture f (3);
    // Off the bulb's middle by about 6.7 px, well inside the 25 px reach, so the grab does not
    // depend on an exact hit.
    const auto p = offset (f.handle (2), 6, -3);
    f.press (p);

    EXPECT_EQ (f.tool.getPressMode(), SxLightTool::pressBulbDrag);
    EXPECT_EQ (f.lights.log, juce::StringArray ({ "selection 2" })) << "reported before any release";
    // Both flags are checked because a change of selection must clear the old light as well as set
    // the new one; the tool's actions work on one selected light.
    EXPECT_FALSE (f.shading.lights[0]->selected);
    EXPECT_TRUE (f.shading.lights[2]->selected);
    EXPECT_FALSE (f.canvas.repaints.empty());

    f.release (p, p);
    EXPECT_EQ (f.lights.log, juce::StringArray ({ "selection 2" })) << "a release in place changes nothing";
}

TEST (SxLightTool, EmptyCanvasClicksToggleTheBulbsAndActivationShowsThem)
{
    LightFixture f (2);
    // Far more than 25 px from both bulbs, which sit near (582, 300) and (300, 512), so a press
    // here starts nothing and its release counts as a click on empty canvas.
    const QuadPoint empty (700.0f, 560.0f);

    f.click (empty);
    EXPECT_TRUE (f.tool.areHandlesHidden());
    EXPECT_FALSE (paintedAnything (f.paintOverlay()));

    f.click (empty);
    EXPECT_FALSE (f.tool.areHandlesHidden());
    EXPECT_TRUE (paintedAnything (f.paintOverlay()));

    // The release of the click that closed a call-out comes without its press: it toggles nothing.
    f.release (empty, empty);
    EXPECT_FALSE (f.tool.areHandlesHidden());

    f.click (empty);
    ASSERT_TRUE (f.tool.areHandlesHidden());
    // Taking the tool off the host and putting it back is what activates it again. The hidden
    // state does not survive this, so a user who returns to the tool sees the bulbs.
    f.canvasHost.setCurrentTool (nullptr);
    f.canvasHost.setCurrentTool (&f.tool);
    EXPECT_FALSE (f.tool.areHandlesHidden());
    EXPECT_EQ (f.lights.log, juce::StringArray ({ "selection 0" })) << "activation reports the selected light";
}

TEST (SxLightTool, TwoPointersSetThePinchFlagUntilTheLastOneGoes)
{
    LightFixture f (2);
    const auto bulb = f.handle (0);
    const QuadPoint other (700.0f, 500.0f);
    const auto before = f.shading.lights[0]->lightDirection;

    // The first press grabs the bulb and the second turns the gesture into a pinch. The grab has
    // to be given up then, or the later drag and release of pointer 0 would move the light.
    f.press (bulb, 0);
    f.press (other, 1);
    EXPECT_TRUE (f.tool.isPinching());

    f.release (other, other, 1);
    EXPECT_TRUE (f.tool.isPinching()) << "one pointer is still down";

    // A one-pointer press while the flag is set does nothing: no grab, no selection.
    f.canvas.repaints.clear();
    // Given to the tool directly, since the canvas still has pointer 0 down from the first press.
    // The point is on the second bulb, which would otherwise be selected at once.
    f.tool.documentMouseDown (at (0, f.handle (1).x, f.handle (1).y, f.handle (1).x, f.handle (1).y));
    EXPECT_TRUE (f.shading.lights[0]->selected);
    EXPECT_TRUE (f.canvas.repaints.empty());

    // About 89 px, far beyond the 5 px that make a drag count, so an unchanged light shows that
    // the pinch cancelled the grab and not that the movement was too short.
    f.drag (offset (bulb, 80, 40), bulb, 0);
    f.release (offset (bulb, 80, 40), bulb, 0);
    EXPECT_FALSE (f.tool.isPinching());
    EXPECT_FALSE (f.tool.areHandlesHidden()) << "the end of a pinch is no empty-canvas click";
    EXPECT_EQ (f.shading.lights[0]->lightDirection.azimuth, before.azimuth);
    EXPECT_EQ (f.shading.lights[0]->lightDirection.elevation, before.elevation);
    EXPECT_TRUE (f.lights.log.isEmpty());
}

//==============================================================================
TEST (SxLightTool, ABulbDragRepaintsOnlyTheBulbsAndChangesTheLightOnRelease)
{
    LightFixture f (2);
    auto* light = f.shading.lights[0];
    light->lightDirection = { 0.1f, 0.4f };
    const auto handle = f.handle (0);
    const QuadPoint press (std::round (handle.x) + 7.0f, std::round (handle.y) - 4.0f);
    // The distance from pointer to bulb is kept for the whole drag, so the bulb does not jump to
    // the pointer. With the handle at (450.3, 380.2) the press is at (457, 376) and the grab is
    // (-6.7, 4.2).
    const QuadPoint grab (handle.x - press.x, handle.y - press.y);
    f.press (press);
    ASSERT_EQ (f.tool.getPressMode(), SxLightTool::pressBulbDrag);

    QuadPoint bulb = handle;
    for (auto step : { QuadPoint (30, 10), QuadPoint (75, 20), QuadPoint (120, -40) })
    {
        f.canvas.repaints.clear();
        const auto to = offset (press, step.x, step.y);
        f.drag (to, press);

        // The old bulb area grown by 10 px, joined with the new bulb area.
        const QuadPoint moved (to.x + grab.x, to.y + grab.y);
        // A bulb's area reaches 55 px sideways and 58 px up and down from its position; growing it
        // by 10 px gives 65 and 68. In the first step, (30, 10), the union runs from -65 to 85
        // across and from -68 to 68 down, so it measures 150 x 136.
        const juce::Rectangle<float> old (bulb.x - 65, bulb.y - 68, 130, 136);
        const juce::Rectangle<float> now (moved.x - 55, moved.y - 58, 110, 116);
        const auto both = old.getUnion (now);
        ASSERT_EQ (f.canvas.repaints.size(), 1u);
        // The corner is cut to whole pixels and the size gets one more pixel before it is cut, so
        // that fractions do not leave a strip unpainted: a width of 160.3 becomes 161.
        EXPECT_EQ (f.canvas.repaints[0],
                   juce::Rectangle<int> ((int) both.getX(), (int) both.getY(), (int) (both.getWidth() + 1.0f),
                                         (int) (both.getHeight() + 1.0f)));
        EXPECT_EQ (light->lightDirection.azimuth, 0.1f) << "the light waits for the release";
        EXPECT_EQ (light->lightDirection.elevation, 0.4f);
        // The next step's old area begins where this one left the bulb on screen, not at the
        // light's direction, which has not changed yet.
        bulb = moved;
    }
    EXPECT_TRUE (f.lights.log.isEmpty());

    // While dragging, the bulb is drawn under the pointer, not at the light's direction.
    const auto overlay = f.paintOverlay();
    EXPECT_GT (overlay.getPixelAt ((int) bulb.x, (int) bulb.y).getAlpha(), 0);
    EXPECT_EQ (overlay.getPixelAt ((int) handle.x, (int) handle.y).getAlpha(), 0);

    const auto end = offset (press, 120, -40);
    f.release (end, press);
    // A scratch copy goes through the same inverse with the release point plus the grab. As the
    // calculation and its input are the same, the results can be compared exactly.
    SxLight expected (*light);
    expected.lightDirection = { 0.1f, 0.4f };
    ASSERT_TRUE (f.tool.setLightDirectionFromViewPoint (&expected, { end.x + grab.x, end.y + grab.y }));
    EXPECT_EQ (light->lightDirection.azimuth, expected.lightDirection.azimuth);
    EXPECT_EQ (light->lightDirection.elevation, expected.lightDirection.elevation);
    EXPECT_EQ (f.lights.log, juce::StringArray ({ "changed 0" }));
    EXPECT_EQ (f.tool.getPressMode(), SxLightTool::pressNone);
}

TEST (SxLightTool, AReleaseCloserThanFivePixelsChangesNothing)
{
    struct Row
    {
        float dx, dy;
        bool changes;
    };
    // The limit is on the straight distance and includes 5 itself: (3, 3) is about 4.24 px and
    // changes nothing, while (5, 0) and (0, -5) are 5 px and do.
    for (auto row : { Row { 4, 0, false }, Row { 3, 3, false }, Row { 5, 0, true }, Row { 0, -5, true } })
    {
        LightFixture f (1);
        f.shading.lights[0]->lightDirection = { 0.2f, 0.5f };
        const auto p = f.handle (0);
        const QuadPoint press (std::round (p.x), std::round (p.y));
        const auto to = offset (press, row.dx, row.dy);
        f.press (press);
        // The drag is sent for the short distances too, so it is the release that must decide
        // whether the light changes.
        f.drag (to, press);
        f.release (to, press);

        EXPECT_EQ (f.lights.changed.size(), row.changes ? 1u : 0u) << row.dx << "," << row.dy;
        EXPECT_EQ (f.shading.lights[0]->lightDirection.azimuth != 0.2f, row.changes) << row.dx << "," << row.dy;
    }
}

TEST (SxLightTool, ABulbDragOverARealCollageGivesOneUndoStateAndOneRender)
{
    // No lights of its own: the fixture lends its canvas and host, while the second tool below
    // works on the collage's shading and reports to the collage.
    LightFixture f (0);
    LayerManager layers;
    layers.callback = &f.canvasHost;
    auto* collage = new PhotoJoiner();
    ASSERT_TRUE (layers.appendLayer (collage));
    collage->layerCallback = &f.canvasHost;

    SxLightTool tool ("lightTool", {}, {}, {}, collage, collage->shading.get());
    f.canvasHost.setCurrentTool (&tool);
    ASSERT_NE (tool.getSelectedLight(), nullptr) << "the collage's lighting has a selected light";
    auto* light = tool.getSelectedLight();
    const auto before = light->lightDirection;
    const auto undos = f.canvasHost.pushUndoStateCount;
    // A render may be asked for by either route, so the two counts are added. The sum must grow by
    // exactly one, whichever route the collage takes.
    const auto renders = f.canvasHost.startRenderCalls.size() + (size_t) f.canvasHost.requestRenderCount;

    const auto p = tool.computeHandlePosition (light);
    const QuadPoint press (std::round (p.x), std::round (p.y));
    const auto to = offset (press, -60, 35);
    f.press (press);
    f.drag (offset (press, -30, 15), press);
    f.drag (to, press);
    EXPECT_EQ (f.canvasHost.pushUndoStateCount, undos) << "nothing while dragging";
    f.release (to, press);

    EXPECT_EQ (f.canvasHost.pushUndoStateCount - undos, 1);
    EXPECT_EQ (f.canvasHost.startRenderCalls.size() + (size_t) f.canvasHost.requestRenderCount - renders, 1u);
    EXPECT_NE (light->lightDirection.azimuth, before.azimuth);
    // This tool is a local and goes before the fixture does, so the host has to let go of it here;
    // the fixture's destructor would be too late.
    f.canvasHost.setCurrentTool (nullptr);
}

//==============================================================================
TEST (SxLightTool, DuplicateAppendsANudgedSelectedCopy)
{
    for (juce::int64 seed : { 1, 7, 2024, 99991 })
    {
        LightFixture f (2);
        auto* original = f.shading.lights[0];
        // Distinct values in the fields compared below, so that a field left out of the copy would
        // show up as a difference.
        original->lightDirection = { 0.3f, 0.6f };
        original->lightColor = { 200, 10, 20, 30 };
        original->shadowColor = { 180, 40, 50, 60 };
        original->lightStrength = 0.7f;
        original->shadowHeight = 12.0f;
        original->featherDistance = 0.2f;
        original->lightElevationLowerModifier = 0.1f;
        // The nudge draws from JUCE's shared random generator. A fixed seed makes each round
        // repeatable, and several seeds try the range at different points.
        juce::Random::getSystemRandom().setSeed (seed);

        size_t repaintsAtFirstReport = 0;
        f.canvas.repaints.clear();
        struct Spy : public RecordingLights
        {
            // Notes how many repaints had been asked for when the report came in, then records it
            // as usual. The order of repaint and report could not be told from the final counts.
            void lightToolLightChanged (SxLight* l) override
            {
                if (repaintsSeen == nullptr || canvas == nullptr)
                    return;
                *repaintsSeen = canvas->repaints.size();
                RecordingLights::lightToolLightChanged (l);
            }
            size_t* repaintsSeen = nullptr;
            RecordingCanvas* canvas = nullptr;
        } spy;
        // The spy has its own shading pointer, and without it the log would read -2 in place of
        // the lights' indices.
        spy.shading = &f.shading;
        spy.repaintsSeen = &repaintsAtFirstReport;
        spy.canvas = &f.canvas;
        SxLightTool tool ("lightTool", {}, {}, {}, &spy, &f.shading);
        // Links the tool to the canvas without making it current on the host, so no activation
        // report is added to the log.
        tool.setDocument (&f.canvas);
        tool.duplicateSelectedLight();

        ASSERT_EQ (f.shading.lights.size(), 3) << seed;
        auto* copy = f.shading.lights[2];
        EXPECT_EQ (tool.getSelectedLight(), copy);
        EXPECT_FALSE (original->selected);
        EXPECT_EQ (spy.log, juce::StringArray ({ "changed 2", "selection 2" }));
        EXPECT_GT (repaintsAtFirstReport, 0u) << "the canvas is repainted before the reports";

        // The allowed nudge is a range 0.05 wide that starts at -0.0025: an azimuth of 0.3 may
        // become anything from 0.2975 up to, but not including, 0.3475. The lower check has a
        // little slack for float rounding.
        for (auto [got, from] :
             { std::pair { copy->lightDirection.azimuth, 0.3f }, std::pair { copy->lightDirection.elevation, 0.6f } })
        {
            EXPECT_GE (got - from, -0.0025f - 1e-6f) << seed;
            EXPECT_LT (got - from, 0.0475f) << seed;
        }
        EXPECT_NE (copy->lightDirection.azimuth - 0.3f, copy->lightDirection.elevation - 0.6f)
            << "a draw for each value";
        EXPECT_EQ (copy->lightColor, original->lightColor);
        EXPECT_EQ (copy->shadowColor, original->shadowColor);
        EXPECT_EQ (copy->lightStrength, 0.7f);
        EXPECT_EQ (copy->shadowHeight, 12.0f);
        EXPECT_EQ (copy->featherDistance, 0.2f);
        EXPECT_EQ (copy->lightElevationLowerModifier, 0.1f);
    }
}

TEST (SxLightTool, DeleteSelectsTheFirstLeftAndKeepsTheLastLight)
{
    LightFixture f (3);
    f.shading.lights[0]->selected = false;
    f.shading.lights[1]->selected = true;
    auto* first = f.shading.lights[0];

    // The middle light goes, leaving the first and the former third. Both reports name the newly
    // selected light at its place in the shortened list, since the deleted one is gone by then.
    f.tool.deleteSelectedLight();
    ASSERT_EQ (f.shading.lights.size(), 2);
    EXPECT_EQ (f.tool.getSelectedLight(), first);
    EXPECT_FALSE (f.shading.lights[1]->selected);
    EXPECT_EQ (f.lights.log, juce::StringArray ({ "changed 0", "selection 0" }));

    // Brings the count from two to one. The log is emptied afterwards, so that the third call,
    // which must be refused, can be seen to report nothing.
    f.tool.deleteSelectedLight();
    f.lights.clear();
    f.tool.deleteSelectedLight();
    EXPECT_EQ (f.shading.lights.size(), 1) << "the last light stays";
    EXPECT_TRUE (f.lights.log.isEmpty());
}

TEST (SxLightTool, TheButtonsActOnRelease)
{
    LightFixture f (2);
    const auto h = f.handle (0);

    f.click (offset (h, 25, -12)); // duplicate
    ASSERT_EQ (f.shading.lights.size(), 3);
    EXPECT_TRUE (f.shading.lights[2]->selected);

    // The copy is now the selected light and the buttons have moved to it, so the delete place
    // must be worked out from its handle and not from the first one.
    const auto h2 = f.handle (2);
    f.press (offset (h2, 0, -28)); // delete
    EXPECT_EQ (f.shading.lights.size(), 3) << "nothing before the release";
    f.release (offset (h2, 0, -28), offset (h2, 0, -28));
    EXPECT_EQ (f.shading.lights.size(), 2);
    EXPECT_TRUE (f.shading.lights[0]->selected);
}

//==============================================================================
TEST (SxLightTool, WithoutLightsNothingHappensAndNothingIsPainted)
{
    for (bool nullShading : { true, false })
    {
        LightFixture f (0);
        if (nullShading)
            f.tool.setShading (nullptr);

        // The fixture's own activation was cleared from the log and came before the shading was
        // taken away. Activating again shows what the tool reports in the state under test.
        f.canvasHost.setCurrentTool (nullptr);
        f.canvasHost.setCurrentTool (&f.tool);
        f.click ({ 300.0f, 300.0f });
        EXPECT_FALSE (f.tool.areHandlesHidden()) << "no toggle without lights";
        f.press ({ 500.0f, 300.0f });
        f.drag ({ 560.0f, 320.0f }, { 500.0f, 300.0f });
        f.release ({ 560.0f, 320.0f }, { 500.0f, 300.0f });
        f.tool.duplicateSelectedLight();
        f.tool.deleteSelectedLight();
        // The selected light is null here, so this also checks that the call-out function takes a
        // null light and opens nothing.
        f.tool.showLightEditCallout (f.tool.getSelectedLight());

        EXPECT_EQ (f.tool.getSelectedLight(), nullptr);
        EXPECT_EQ (f.tool.getCallOut(), nullptr);
        EXPECT_FALSE (paintedAnything (f.paintOverlay()));
        // The recorder keeps its own pointer to the empty shading even in the null round, so a
        // stray report would appear as -1 and not go unnoticed.
        EXPECT_EQ (f.lights.log, nullShading ? juce::StringArray() : juce::StringArray ({ "selection -1" }))
            << "activation reports none for a shading without lights";
    }
}

TEST (SxLightTool, ADamagedDirectionPutsTheBulbOnTheCentre)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    for (auto direction :
         { SxLight::Direction { nan, 0.5f }, SxLight::Direction { 0.2f, inf }, SxLight::Direction { -inf, nan } })
    {
        LightFixture f (2);
        f.shading.lights[0]->lightDirection = direction;
        // One bad component is enough to send the bulb to the centre, even when the other is a
        // usable number, as in (nan, 0.5). The bulb can thus still be seen and grabbed.
        const auto p = f.handle (0);
        EXPECT_EQ (p.x, 299.5f);
        EXPECT_EQ (p.y, 299.5f);

        // A drag of the damaged bulb repaints finite areas and gives it a real direction.
        f.press ({ 300.0f, 300.0f });
        ASSERT_EQ (f.tool.getPressMode(), SxLightTool::pressBulbDrag);
        f.drag ({ 420.0f, 340.0f }, { 300.0f, 300.0f });
        // The drag covers 120 by 40 px, so a sound area measures a few hundred pixels at most. The
        // limit of 5000 leaves ample room while catching a nan or infinity that was turned into an
        // integer.
        for (auto& r : f.canvas.repaints)
            EXPECT_LT (std::abs (r.getX()) + std::abs (r.getWidth()), 5000);
        f.release ({ 420.0f, 340.0f }, { 300.0f, 300.0f });
        EXPECT_TRUE (std::isfinite (f.shading.lights[0]->lightDirection.azimuth));
        EXPECT_TRUE (std::isfinite (f.shading.lights[0]->lightDirection.elevation));
        EXPECT_TRUE (paintedAnything (f.paintOverlay()));
    }
}

//==============================================================================
namespace
{
// Compares names in the order of the tool's rows and gives null when no row matches, for instance
// when an option left it out.
SxComponent* findControl (SxLightTool& tool, const juce::String& name)
{
    for (auto* c : tool.getControls())
        if (c->getName() == name)
            return c;
    return nullptr;
}

/** The edit button of the selected bulb, clicked. */
void clickEdit (LightFixture& f) { f.click (offset (f.handle (0), -25, -12)); }
} // namespace

TEST (SxLightTool, TheEditButtonOpensTheCallOutAsAModalPanel)
{
    LightFixture f (2);
    clickEdit (f);

    auto* box = f.tool.getCallOut();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "LightEditCalloutBox");
    EXPECT_EQ (box->backgroundOpacity, 0.75f);
    // The box tells the tool through this pointer when it closes, which is how the tool comes to
    // drop its own references to the box and its rows.
    EXPECT_EQ (box->closeCallback, &f.tool);
    EXPECT_EQ (box->getParentComponent(), f.toolkit.getMainComponent());
    EXPECT_EQ (f.toolkit.countCalls ("beginModalPanel"), 1);
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_EQ (f.tool.getCallOutContent()->getWidth(), 250);
    EXPECT_EQ (f.tool.getCallOutContent()->getHeight(), 165);

    // Below the bulb moved 25 px down, in the main component (the canvas sits at (30, 34)).
    const auto h = f.handle (0);
    // For this bulb at about (582.3, 299.5) the target starts at (612, 368): 582.3 + 30 across,
    // and 299.5 + 25 + 34 + 10 = 368.5 down, cut to whole pixels.
    EXPECT_EQ (f.tool.getCallOutTarget(),
               juce::Rectangle<int> ((int) (h.x + 30.0f), (int) (h.y + 25.0f + 34.0f + 10.0f), 5, 5));
    EXPECT_GT (box->getBounds().getCentreY(), f.tool.getCallOutTarget().getBottom()) << "placed below its target";
}

TEST (SxLightTool, NearTheBottomTheCallOutPointsFromAbove)
{
    LightFixture f (1);
    // Below: the bulb straight down on the ellipse, near the bottom of the 700-px main component.
    f.shading.lights[0]->lightDirection = { 0.25f, 0.0f };
    const auto h = f.handle (0);
    const float p = h.y + 25.0f + 34.0f;
    // Checks that the set-up really is the tight case: the bulb is at y = 511.6, so p is 570.6,
    // and 10 px of gap plus 165 px of content end at 745.6, below the bottom edge.
    ASSERT_GE (p + 10.0f + 165.0f, 700.0f);

    f.tool.showLightEditCallout (f.shading.lights[0]);
    ASSERT_NE (f.tool.getCallOut(), nullptr);
    // The target is 60 px above the shifted position, here at 510, in place of 10 px below it.
    EXPECT_EQ (f.tool.getCallOutTarget().getY(), (int) (p - 60.0f));
    EXPECT_LT (f.tool.getCallOut()->getBounds().getCentreY(), f.tool.getCallOutTarget().getY()) << "placed above";
}

TEST (SxLightTool, TheCallOutHeightFollowsTheRowOptions)
{
    struct Row
    {
        bool lightRow, shadowRows, softnessRow;
        int height;
        juce::StringArray names;
    };
    const juce::StringArray all { "lightColorSlider", "shadowColorStrengthSlider", "shadowHeightSlider",
                                  "shadowRadiusSlider" };
    // Dropping the light row saves 30 px and dropping softness alone saves 40. Turning the shadow
    // rows off takes the softness row with them, although its own option is still on, and saves
    // 100.
    for (const auto& row :
         { Row { true, true, true, 165, all },
           Row { false, true, true, 135, { "shadowColorStrengthSlider", "shadowHeightSlider", "shadowRadiusSlider" } },
           Row { true, false, true, 65, { "lightColorSlider" } },
           Row { true, true, false, 125, { "lightColorSlider", "shadowColorStrengthSlider", "shadowHeightSlider" } } })
    {
        LightFixture f (1);
        // The options are set before the call-out is shown, because its rows and height are made
        // at that moment.
        f.tool.options.lightRow = row.lightRow;
        f.tool.options.shadowRows = row.shadowRows;
        f.tool.options.softnessRow = row.softnessRow;
        f.tool.showLightEditCallout (f.shading.lights[0]);

        ASSERT_NE (f.tool.getCallOutContent(), nullptr);
        EXPECT_EQ (f.tool.getCallOutContent()->getHeight(), row.height);
        juce::StringArray names;
        for (auto* c : f.tool.getControls())
            names.add (c->getName());
        // The comparison covers order as well as content, so the rows must be listed from top to
        // bottom as expected.
        EXPECT_EQ (names, row.names) << row.height;
    }
}

TEST (SxLightTool, TheCallOutRowsAreTheLightsControls)
{
    LightFixture f (1);
    auto* light = f.shading.lights[0];
    // Set before the call-out opens, as the sliders take their positions from the light when they
    // are built. The values lie within the sliders' ranges, so clamping cannot alter them.
    light->lightStrength = 0.42f;
    light->shadowStrength = 0.3f;
    light->shadowHeight = 7.0f;
    light->shadowRadius = 12.0f;
    light->lightColor = { 255, 10, 200, 30 };
    f.tool.showLightEditCallout (light);

    struct Row
    {
        const char* name;
        const char* caption;
        double maximum, step;
        float shown;
        const char* sliderTip;
        const char* chipTip;
    };
    // A null chip tip marks a row without a colour chip. The branches below use it to check that
    // the control is of the right kind, and not merely that it has the right name.
    for (auto row : {
             Row { "lightColorSlider", "Light Strength", 1, 0.01, 0.42f,
                   "The overall strength of the light. Moving the slider right will show more details and left will "
                   "show less details.",
                   "Change light color." },
             Row { "shadowColorStrengthSlider", "Shadow Strength", 1, 0.01, 0.3f,
                   "Controls the overall strength of the shadow.", "Change shadow color." },
             Row { "shadowHeightSlider", "Shadow Height", 15, 1, 7.0f, "Change how high the shadow is.", nullptr },
             Row { "shadowRadiusSlider", "Shadow Softness", 25, 1, 12.0f, "Change the softness of the shadow.",
                   nullptr },
         })
    {
        auto* control = findControl (f.tool, row.name);
        ASSERT_NE (control, nullptr) << row.name;
        auto* slider = dynamic_cast<SxSlider*> (control)->slider;
        EXPECT_EQ (slider->getMinimum(), 0.0) << row.name;
        EXPECT_EQ (slider->getMaximum(), row.maximum) << row.name;
        EXPECT_EQ (slider->getInterval(), row.step) << row.name;
        // The light holds floats and the slider doubles, and 0.42f is not exactly 0.42 as a
        // double, so a small tolerance is used.
        EXPECT_NEAR (slider->getValue(), row.shown, 1e-6) << row.name;
        EXPECT_EQ (slider->getTooltip(), row.sliderTip) << row.name;

        if (auto* chip = dynamic_cast<SxColorChipSelectionSlider*> (control))
        {
            ASSERT_NE (row.chipTip, nullptr) << row.name;
            EXPECT_EQ (chip->captionLabel->getText(), row.caption);
            EXPECT_EQ (chip->picker->getTooltip(), row.chipTip);
        }
        else
        {
            auto* labelled = dynamic_cast<SxLabelSlider*> (control);
            ASSERT_NE (labelled, nullptr) << row.name;
            EXPECT_EQ (row.chipTip, nullptr) << row.name;
            EXPECT_EQ (labelled->captionLabel->getText(), row.caption);
            EXPECT_EQ (labelled->layoutStyle, 0) << "caption above";
        }
    }

    auto* chip = dynamic_cast<SxColorChipSelectionSlider*> (findControl (f.tool, "lightColorSlider"));
    EXPECT_EQ (chip->picker->getColorValue(), light->lightColor.toPixel()) << "the chip shows the light's colour";
}

TEST (SxLightTool, SlidersAndChipsWriteTheLightAndReport)
{
    LightFixture f (2);
    auto* light = f.shading.lights[0];
    clickEdit (f);
    ASSERT_NE (f.tool.getCallOut(), nullptr);
    // Opening the call-out is not under test here; from this point the log holds just what the
    // controls report.
    f.lights.clear();

    auto* height = dynamic_cast<SxSlider*> (findControl (f.tool, "shadowHeightSlider"));
    // The synchronous notification runs the slider's listeners before setValue returns, so the
    // light can be checked on the next line without running a message loop.
    height->slider->setValue (4.0, juce::sendNotificationSync);
    EXPECT_EQ (light->shadowHeight, 4.0f);
    EXPECT_EQ (f.lights.log, juce::StringArray ({ "changed 0" }));

    auto* shadow = dynamic_cast<SxColorChipSelectionSlider*> (findControl (f.tool, "shadowColorStrengthSlider"));
    // Calls the handler with the row's own picker as the source, as a chosen colour would, without
    // opening the picker.
    shadow->colorChanged (shadow->picker, 0x80402010u);
    EXPECT_EQ (light->shadowColor, SxColourBytes::fromPixel (0x80402010u));
    EXPECT_EQ (f.lights.log, juce::StringArray ({ "changed 0", "changed 0" }));

    // Another light selected while open: its rows replace the old ones.
    f.shading.lights[0]->selected = false;
    f.shading.lights[1]->selected = true;
    f.tool.buildLightEditControls (f.shading.lights[1]);
    EXPECT_EQ (f.tool.getLightUnderEdit(), f.shading.lights[1]);
    // Looked up afresh, because the rebuild replaced the rows and the pointers taken before it
    // must not be used again.
    auto* radius = dynamic_cast<SxSlider*> (findControl (f.tool, "shadowRadiusSlider"));
    radius->slider->setValue (20.0, juce::sendNotificationSync);
    EXPECT_EQ (f.shading.lights[1]->shadowRadius, 20.0f);
    EXPECT_NE (light->shadowRadius, 20.0f);
    // The third entry, after those of the height slider and the shadow chip. Its index shows that
    // the new rows are bound to the second light.
    EXPECT_EQ (f.lights.log[2], "changed 1");
}

TEST (SxLightTool, ClosingTheCallOutFreesItOnce)
{
    LightFixture f (2);
    clickEdit (f);
    ASSERT_NE (f.tool.getCallOut(), nullptr);

    // These pointers turn null when their component is deleted, so the checks below can prove that
    // box, content and row are gone without touching freed memory.
    juce::Component::SafePointer<juce::Component> box (f.tool.getCallOut());
    juce::Component::SafePointer<juce::Component> content (f.tool.getCallOutContent());
    juce::Component::SafePointer<juce::Component> row (f.tool.getControls().front());

    f.tool.getCallOut()->modalClickOutside(); // what an outside click or Escape does
    EXPECT_EQ (box, nullptr);
    EXPECT_EQ (content, nullptr);
    EXPECT_EQ (row, nullptr);
    EXPECT_EQ (f.tool.getCallOut(), nullptr);
    EXPECT_EQ (f.tool.getCallOutContent(), nullptr);
    EXPECT_TRUE (f.tool.getControls().empty());
    // Exactly one, so the modal panel opened by the box is ended, and not ended again when the
    // tool clears its references.
    EXPECT_EQ (f.toolkit.countCalls ("endModalPanel"), 1);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    // A second edit opens a fresh one.
    clickEdit (f);
    EXPECT_NE (f.tool.getCallOut(), nullptr);
}

TEST (SxLightTool, ACallOutNeverOutlivesItsLight)
{
    // Each way the bound light can go: a new shading, deleting the light, the tool itself going.
    for (int way = 0; way < 3; ++way)
    {
        LightFixture f (2);
        // Held by a smart pointer so that the last round can destroy the tool while its call-out
        // is still open.
        auto tool = std::make_unique<SxLightTool> ("lightTool", juce::Image(), juce::Image(), juce::Image(), &f.lights,
                                                   &f.shading);
        f.canvasHost.setCurrentTool (tool.get());
        tool->showLightEditCallout (f.shading.lights[0]);
        ASSERT_NE (tool->getCallOut(), nullptr);
        juce::Component::SafePointer<juce::Component> box (tool->getCallOut());

        SxShading replacement;
        if (way == 0)
            tool->setShading (&replacement);
        else if (way == 1)
            tool->deleteSelectedLight();
        else
        {
            // The host lets go of the tool before it is destroyed, so no dangling pointer is left
            // there. The open call-out must then be closed by the tool's own destruction.
            f.canvasHost.setCurrentTool (nullptr);
            tool.reset();
        }

        EXPECT_EQ (box, nullptr) << way;
        EXPECT_EQ (f.toolkit.countCalls ("endModalPanel"), 1) << way;
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0) << way;
        if (tool != nullptr)
        {
            EXPECT_TRUE (tool->getControls().empty()) << way;
            f.canvasHost.setCurrentTool (nullptr);
        }
    }
}

TEST (SxLightTool, AnEditReleaseForALightNoLongerSelectedDoesNothing)
{
    LightFixture f (2);
    const auto edit = offset (f.handle (0), -25, -12);
    // The press just notes that an edit was begun. The release has to check the selection again,
    // since it can change in between without the tool being told.
    f.press (edit);
    ASSERT_EQ (f.tool.getPressMode(), SxLightTool::pressEdit);

    // The layer selects another light between press and release.
    f.shading.lights[0]->selected = false;
    f.shading.lights[1]->selected = true;
    f.release (edit, edit);
    EXPECT_EQ (f.tool.getCallOut(), nullptr);
    EXPECT_EQ (f.toolkit.countCalls ("beginModalPanel"), 0);
}

TEST (SxLightTool, AnExternalHostTakesTheRowsInPlaceOfACallOut)
{
    LightFixture f (2);
    SxLayoutComponent panel (0, false);
    panel.setSize (250, 300);
    f.tool.buildToolUI (&panel);
    EXPECT_TRUE (f.tool.usesExternalHost());
    // The four rows are built at once for the selected light; with an external host they do not
    // wait for the edit button.
    EXPECT_EQ (f.tool.getControls().size(), 4u);
    EXPECT_EQ (panel.getController()->rowSpacing, 5);
    EXPECT_EQ (panel.getController()->topInset, 5);

    clickEdit (f);
    EXPECT_EQ (f.tool.getCallOut(), nullptr) << "no call-out with an external host";
    EXPECT_EQ (f.toolkit.countCalls ("beginModalPanel"), 0);

    // Found after the click on the edit button, which shows that the rows in the panel are still
    // there and still bound to the selected light.
    auto* height = dynamic_cast<SxSlider*> (findControl (f.tool, "shadowHeightSlider"));
    height->slider->setValue (3.0, juce::sendNotificationSync);
    EXPECT_EQ (f.shading.lights[0]->shadowHeight, 3.0f);
}

//==============================================================================
TEST (SxLightTool, SnapshotsOfTheHandlesAndTheCallOut)
{
    LightFixture f (3);
    f.shading.lights[0]->lightDirection = { -0.125f, 0.35f };
    f.shading.lights[1]->lightDirection = { 0.3f, 0.2f };
    f.shading.lights[2]->lightDirection = { 0.6f, 0.5f };
    // Selects the middle light, so the picture has unselected bulbs beside the selected one and
    // both colours can be compared in a single image.
    f.shading.lights[0]->selected = false;
    f.shading.lights[1]->selected = true;

    const auto file = writeSnapshot (f.canvas, "light-handles.png", "canvas");
    EXPECT_TRUE (file.existsAsFile());
    // Rendered once more into memory for the pixel checks; the PNG file is for looking at.
    const auto shot = renderWithSoftwareRenderer (f.canvas);

    // The selected bulb is lit yellow, the others blue; the selected one carries its three buttons.
    const auto lit = shot.getPixelAt ((int) f.handle (1).x, (int) f.handle (1).y - 8);
    const auto unlit = shot.getPixelAt ((int) f.handle (0).x, (int) f.handle (0).y - 8);
    EXPECT_GT (lit.getRed(), lit.getBlue() + 60) << "yellow";
    EXPECT_GT (unlit.getBlue(), unlit.getRed() + 60) << "blue";
    for (auto [dx, dy] : { std::pair { 0, -28 }, std::pair { 25, -12 }, std::pair { -25, -12 } })
    {
        // A point 8 px right of the button's middle, still inside its rectangle, which reaches 10
        // px to that side.
        const auto button = shot.getPixelAt ((int) f.handle (1).x + dx + 8, (int) f.handle (1).y + dy);
        EXPECT_LT (std::abs (button.getRed() - button.getBlue()), 30) << dx << "," << dy << ": a grey disc";
    }

    f.tool.showLightEditCallout (f.shading.lights[1]);
    ASSERT_NE (f.tool.getCallOut(), nullptr);
    // Takes the main component and not the canvas, because the call-out is a child of the former
    // and would be missing from a picture of the canvas alone.
    const auto calloutFile = writeSnapshot (*f.toolkit.getMainComponent(), "light-callout.png", "canvas");
    EXPECT_TRUE (calloutFile.existsAsFile());
}
