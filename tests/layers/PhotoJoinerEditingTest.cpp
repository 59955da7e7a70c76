// Tile editing by the tools and the collage's controls.

#include "PhotoJoinerTestSupport.h"
#include "harness/TestHarness.h"
#include "TestLayers.h"

#include "canvas/SxCenterResizePlacementTool.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxShading.h"
#include "imaging/SxTransform.h"
#include "layers/LayerColorValueTarget.h"
#include "layers/LayerImageListNames.h"
#include "layers/PhotoJoinerWizardFactory.h"
#include "toolkit/SxCheckbox.h"

#include "imaging/SxSharedRandom.h"
#include "resources/pack/TestResourcePack.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

namespace
{
/** The collage layer with its render requests, panel refreshes and immediate renders recorded. */
struct RecordingJoiner : public PhotoJoiner
{
    // Stores a copy of the rectangle, so a test can read it after the call has returned. A request
    // without a region is kept as nullopt.
    void requestRender (const PixelRect* region) override
    {
        renders.push_back (region != nullptr ? std::optional<PixelRect> (*region) : std::nullopt);
    }
    // Counts the call and still runs the real refresh, unlike the two render overrides, which only
    // record.
    void refreshPanels() override
    {
        ++refreshes;
        PhotoJoiner::refreshPanels();
    }
    // Nothing is rendered here. The count keeps these immediate renders apart from the ordinary
    // requests in renders.
    void renderWholeImageNow (bool interactive) override
    {
        EXPECT_FALSE (interactive);
        ++immediateRenders;
    }

    std::vector<std::optional<PixelRect>> renders;
    int refreshes = 0;
    int immediateRenders = 0;
};

/** A 300 x 200 working image and a collage with placement, move-image and add tools. */
struct Editing
{
    // Hands the layer plain pointers to the host and the tools. The layer tells its tools apart by
    // these pointers, so tests must pass exactly these objects. The image covers pixels 0 to 299
    // and 0 to 199, which is where the clipped rectangles below end.
    Editing() : photo (makeSxImage<SxImageRgbaBytes> (300, 200))
    {
        host.photo = photo.get();
        layer.layerCallback = &host;
        layer.placementTool = &placement;
        layer.moveImageTool = &moveImage;
        layer.addPlacementTool = &add;
    }


    /** An upright tile whose picture is the working image laid over it; value tells tiles apart. */
    PhotoJoinerPlacement* addTile (float x, float y, float w, float h, bool selected, float value = 0.0f)
    {
        // The layer makes the placement and gets it back through its tile list. Each tile has a
        // seed of its own, 100 plus its index, so copies can be traced to their source.
        auto* tile = layer.createPlacement();
        tile->center = QuadPoint (x, y);
        tile->scale = QuadPoint (w, h);
        tile->seed = 100 + (int) layer.tiles.size();
        tile->contrastVariation = value;
        tile->isSelected = selected;
        tile->update();
        // The picture is deliberately off the tile's centre by (+20, +10). Moves and turns of the
        // picture can then be told apart from those of the tile.
        tile->imagePlacement.center = QuadPoint (x + 20.0f, y + 10.0f);
        tile->imagePlacement.scale = QuadPoint (200.0f, 200.0f);
        tile->imagePlacement.update();
        layer.tiles.push_back (tile);
        return tile;
    }

    /** Four tiles A, B, C, D (contrastVariation 0..3) with the named ones selected. */
    void addFour (const char* selected)
    {
        // Centres lie at x = 60, 110, 160 and 210 with a width of 80, so neighbours overlap by 30
        // and their order in the list matters.
        for (int i = 0; i < 4; ++i)
            addTile (60.0f + 50.0f * (float) i, 100.0f, 80.0f, 60.0f,
                     juce::String (selected).containsChar ((juce::juce_wchar) ('A' + i)), (float) i);
    }

    // Spells the tile list from back to front. The letter comes from contrastVariation, which
    // clones copy, so a clone of B reads as B again. It is of no use after a test has changed that
    // value.
    juce::String order() const
    {
        juce::String result;
        for (auto* tile : layer.tiles)
            result << (juce::juce_wchar) ('A' + (int) tile->contrastVariation);
        return result;
    }

    int undos() const { return host.pushUndoStateCount; }
    int renders() const { return (int) layer.renders.size(); }

    SxPlacementTool* placementTool() { return &placement; }
    SxPlacementTool* moveImageTool() { return &moveImage; }
    SxClickTool* addTool() { return &add; }

    TestLayerHost host;
    SxImageRef<SxImageRgbaBytes> photo;
    RecordingJoiner layer;
    SxPlacementTool placement { "placementTool", {}, {}, {} };
    SxCenterResizePlacementTool moveImage { "moveImageTool", {}, {}, {} };
    SxClickTool add { "addPlacementTool", {}, {}, {}, layer };
};

void expectRect (const PixelRect& r, float l, float t, float rr, float b)
{
    // Exact up to float rounding; expectPoint allows a thousandth of a pixel because its values
    // come out of rotations and scalings.
    EXPECT_FLOAT_EQ (r.left, l);
    EXPECT_FLOAT_EQ (r.top, t);
    EXPECT_FLOAT_EQ (r.right, rr);
    EXPECT_FLOAT_EQ (r.bottom, b);
}

void expectPoint (QuadPoint p, float x, float y)
{
    EXPECT_NEAR (p.x, x, 1.0e-3f);
    EXPECT_NEAR (p.y, y, 1.0e-3f);
}

/** A named control that reports to the layer. */
std::unique_ptr<juce::Slider> slider (const char* name, double value)
{
    auto s = std::make_unique<juce::Slider> (name);
    // The range must come first, since a Slider clamps its value to the range it has. No
    // notification is sent: tests call controlChanged themselves, so the layer sees exactly one
    // change.
    s->setRange (-10.0, 10.0);
    s->setValue (value, juce::dontSendNotification);
    return s;
}

// Is a component, so it has a name to be recognised by, and also a colour target, from which the
// layer reads the value.
struct ColourPicker : public juce::Component, public LayerColorValueTarget
{
    void setColorValue (SxColourBytes c) override { colour = c; }
    SxColourBytes getColorValue() const override { return colour; }
    SxColourBytes colour;
};

struct FakeWizards : public PhotoJoinerWizardFactory
{
    // Installs itself as the factory for its own lifetime and puts the earlier one back, so the
    // fake cannot leak into other tests.
    FakeWizards() : previous (setPhotoJoinerWizardFactory (this)) {}
    ~FakeWizards() override { setPhotoJoinerWizardFactory (previous); }

    juce::Component* openTileWizard (PhotoJoinerGenerateTilesDelegate& delegate, AutoTileData& settings,
                                     SxSlideInComponentCallback& callback) override
    {
        // Recorded before the handle is chosen, so the first call returns handles[1] and the
        // second handles[0]. Two openings in a row therefore give different components.
        delegates.push_back (&delegate);
        edited.push_back (&settings);
        callbacks.push_back (&callback);
        // Stand-ins: the wizards themselves are made by the panels.
        return &handles[delegates.size() % 2];
    }

    std::vector<PhotoJoinerGenerateTilesDelegate*> delegates;
    std::vector<AutoTileData*> edited;
    std::vector<SxSlideInComponentCallback*> callbacks;
    juce::Component handles[2];
    PhotoJoinerWizardFactory* previous;
};

struct AnsweringChooser : public ImageFileChooser
{
    explicit AnsweringChooser (juce::File f) : answer (std::move (f)), previous (setImageFileChooser (this)) {}
    ~AnsweringChooser() override { setImageFileChooser (previous); }
    // Ignores the start folder and the title. The answer can be changed while the chooser is
    // installed, which lets one test try both a picture and a cancelled dialog.
    juce::File chooseFile (const juce::File&, const juce::String&) override { return answer; }
    juce::File answer;
    ImageFileChooser* previous;
};
} // namespace

//==============================================================================
TEST (PhotoJoinerEditing, PlacementChangedRegions)
{
    struct Case
    {
        const char* what;
        bool hasPlacement;
        QuadPoint afterCentre, afterSize;
        PixelRect expected;
    };
    // Rectangles name their first and last pixel: the tile starts out as 50 to 149 on both axes.
    // Moved by 10 it ends at 159, the margin is 0.15 x 110 = 16.5, and so the left edge is 50 -
    // 16.5 = 33.5 and the right one 159 + 16.5 = 175.5. Off the edge, the union is first cut to 50
    // to 299, 250 wide, which makes the margin 37.5; the right side is then cut to 299 again.
    const Case cases[] = {
        // 110 x 100 union grown by 0.15 x 110 on every side.
        { "moved 10 px", true, { 110.0f, 100.0f }, { 100.0f, 100.0f }, { 33.5f, 33.5f, 175.5f, 165.5f } },
        { "no placement", false, {}, {}, { 0.0f, 0.0f, 299.0f, 199.0f } },
        // Empty after the edit: the bounds before, grown by 15.
        { "empty after", true, { 100.0f, 100.0f }, { 0.0f, 0.0f }, { 35.0f, 35.0f, 164.0f, 164.0f } },
        // Partly outside: the union is clipped before and after growing.
        { "off the edge", true, { 280.0f, 100.0f }, { 100.0f, 100.0f }, { 12.5f, 12.5f, 299.0f, 186.5f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Editing e;
        auto* tile = e.addTile (100.0f, 100.0f, 100.0f, 100.0f, true);
        // Copies only the placement part of the tile, which is all that placementChanged needs to
        // know of the state before the edit.
        const SxPlacement before (*tile);
        tile->center = c.afterCentre;
        tile->scale = c.afterSize;
        // The qualified call runs the update of the base class and not the tile's own.
        tile->SxPlacement::update();

        e.layer.placementChanged (e.placementTool(), c.hasPlacement ? tile : nullptr, before, true);
        ASSERT_EQ (e.renders(), 1);
        // Even without a placement the request carries a rectangle, the full image, and not a
        // missing region.
        ASSERT_TRUE (e.layer.renders[0].has_value());
        const auto& r = *e.layer.renders[0];
        expectRect (r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
        EXPECT_EQ (e.undos(), 1);
        EXPECT_EQ (e.layer.refreshes, 1);
    }
}

TEST (PhotoJoinerEditing, NudgesRecordNothingUntilFinished)
{
    Editing e;
    auto* tile = e.addTile (100.0f, 100.0f, 100.0f, 100.0f, true);
    // With the box checked the picture would follow a finished edit, so its staying put below is
    // due to the false passed as the last argument.
    e.layer.moveImageChecked = true;
    const SxPlacement before (*tile);
    tile->center.x += 1.0f;
    tile->update();

    e.layer.placementChanged (e.placementTool(), tile, before, false);
    EXPECT_EQ (e.undos(), 0);
    EXPECT_EQ (e.renders(), 0);
    EXPECT_EQ (e.layer.refreshes, 0);
    // The photo follows only when the edit is finished.
    expectPoint (tile->imagePlacement.center, 120.0f, 110.0f);
}

TEST (PhotoJoinerEditing, PictureFollowsTheEditedTile)
{
    struct Case
    {
        const char* what;
        QuadPoint centre, size;
        double turn;
        QuadPoint imageCentre, imageSize;
        double imageTurn;
    };
    constexpr double quarter = 1.5707963267948966;
    // The picture starts at (120, 110) with size 200 x 200. In the corner case the width grows by
    // 1.5 and the height by 1.2, and the larger ratio scales both sides of the picture, to 300. In
    // the edge case only the width changes, and the picture keeps both its place and its size.
    const Case cases[] = {
        { "move", { 110.0f, 100.0f }, { 100.0f, 100.0f }, 0.0, { 130.0f, 110.0f }, { 200.0f, 200.0f }, 0.0 },
        // A quarter turn counter-clockwise on the screen carries (+20, +10) from the centre to (+10, -20).
        { "rotate", { 100.0f, 100.0f }, { 100.0f, 100.0f }, quarter, { 110.0f, 80.0f }, { 200.0f, 200.0f }, quarter },
        // Corner drag keeping the top-left corner: unit (0.7, 0.6) lands in the new quad, scaled by 1.5.
        { "corner", { 125.0f, 110.0f }, { 150.0f, 120.0f }, 0.0, { 155.0f, 122.0f }, { 300.0f, 300.0f }, 0.0 },
        { "edge", { 125.0f, 100.0f }, { 150.0f, 100.0f }, 0.0, { 120.0f, 110.0f }, { 200.0f, 200.0f }, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Editing e;
        e.layer.moveImageChecked = true;
        auto* tile = e.addTile (100.0f, 100.0f, 100.0f, 100.0f, true);
        auto* other = e.addTile (200.0f, 100.0f, 50.0f, 50.0f, false);
        const SxPlacement before (*tile);
        tile->center = c.centre;
        tile->scale = c.size;
        // Position, size and turn are set together, then update() runs once before the layer is
        // told, the order that the other tests follow too.
        tile->orientation = c.turn;
        tile->update();

        e.layer.placementChanged (e.placementTool(), tile, before, true);
        expectPoint (tile->imagePlacement.center, c.imageCentre.x, c.imageCentre.y);
        expectPoint (tile->imagePlacement.scale, c.imageSize.x, c.imageSize.y);
        EXPECT_NEAR (tile->imagePlacement.orientation, c.imageTurn, 1.0e-6);
        // The unselected tile's picture stays.
        expectPoint (other->imagePlacement.center, 220.0f, 110.0f);
    }
}

TEST (PhotoJoinerEditing, OneMappingCarriesEverySelectedTile)
{
    Editing e;
    auto* tile = e.addTile (100.0f, 100.0f, 100.0f, 100.0f, true);
    auto* second = e.addTile (200.0f, 150.0f, 40.0f, 40.0f, true);

    // Not the placement tool, or the box unchecked: the pictures stay.
    for (bool checked : { false, true })
    {
        // The two rounds each miss one condition: the placement tool with the box unchecked, then
        // the box checked but the wrong tool. The tile moves from 100 to 120 meanwhile.
        e.layer.moveImageChecked = checked;
        const SxPlacement before (*tile);
        tile->center.x += 10.0f;
        tile->update();
        e.layer.placementChanged (checked ? e.moveImageTool() : e.placementTool(), tile, before, true);
        expectPoint (second->imagePlacement.center, 220.0f, 160.0f);
    }

    e.layer.moveImageChecked = true;
    const SxPlacement before (*tile);
    tile->center.x += 10.0f;
    tile->update();
    e.layer.placementChanged (e.placementTool(), tile, before, true);
    // The picture moves by this edit's 10 pixels only, from 120 to 130. It does not catch up on
    // the 20 pixels that the tile moved before.
    expectPoint (tile->imagePlacement.center, 130.0f, 110.0f);
    // The second tile itself hasn't moved. Its picture still shifts by 10, since the change of the
    // edited tile is applied to the pictures of all selected tiles.
    expectPoint (second->imagePlacement.center, 230.0f, 160.0f);
    expectPoint (second->imagePlacement.scale, 200.0f, 200.0f);

    // A tile of no width has no width ratio: the height ratio (1) scales the picture.
    auto* flat = e.addTile (50.0f, 50.0f, 0.0f, 100.0f, false);
    // Leaves only the flat tile selected, so the pictures of the others stay out of this edit.
    for (auto* t : e.layer.tiles)
        t->isSelected = t == flat;
    const SxPlacement flatBefore (*flat);
    flat->center.y += 5.0f;
    flat->update();
    e.layer.placementChanged (e.placementTool(), flat, flatBefore, true);
    expectPoint (flat->imagePlacement.scale, 200.0f, 200.0f);
}

TEST (PhotoJoinerEditing, MoveImageToolEditsTheSelectedPictures)
{
    Editing e;
    auto* a = e.addTile (100.0f, 100.0f, 50.0f, 50.0f, false);
    auto* b = e.addTile (150.0f, 100.0f, 50.0f, 50.0f, true);
    // A stale flag on an unselected tile. Asking for the move-image placements must clear it and
    // set the flag on b, so that the flags follow the tile selection.
    a->imagePlacement.isSelected = true;

    // The placement tool gets all tiles, selected or not; the move-image tool gets only the
    // pictures of the selected ones.
    EXPECT_EQ (e.layer.getPlacementsForTool (e.placementTool()), (std::vector<SxPlacement*> { a, b }));
    EXPECT_EQ (e.layer.getPlacementsForTool (e.moveImageTool()), std::vector<SxPlacement*> { &b->imagePlacement });
    EXPECT_FALSE (a->imagePlacement.isSelected);
    EXPECT_TRUE (b->imagePlacement.isSelected);

    // No selection: nothing, and the flags stay.
    b->isSelected = false;
    EXPECT_TRUE (e.layer.getPlacementsForTool (e.moveImageTool()).empty());
    EXPECT_TRUE (b->imagePlacement.isSelected);
}

//==============================================================================
TEST (PhotoJoinerEditing, AddTileAtClick)
{
    auto picture = makeSxImage<SxImageRgbaBytes> (10, 10);
    struct Case
    {
        const char* selected;
        int candidates; // drawn among all tiles (3) or the two selected (A, C)
    };
    // With only B selected the draw is still made among all three tiles: one selected tile does
    // not narrow the choice, two do.
    for (const Case c : { Case { "B", 3 }, Case { "AC", 2 }, Case { "", 3 } })
    {
        SCOPED_TRACE (c.selected);
        Editing e;
        for (int i = 0; i < 3; ++i)
        {
            // The widths 40, 41 and 42 and the differing seeds and angles identify the tile that
            // was copied.
            auto* tile = e.addTile (50.0f + 60.0f * (float) i, 80.0f, 40.0f + (float) i, 30.0f,
                                    juce::String (c.selected).containsChar ((juce::juce_wchar) ('A' + i)), (float) i);
            tile->imagePlacement.orientation = 0.1 * i;
            tile->setCustomImage (picture.get());
            tile->imageLocation = "/pictures/p.png";
        }

        // A second generator with the same seed foretells the layer's draw. The final comparison
        // of this round fails if the layer drew more or fewer than one number.
        seedSystemRandom (9101);
        juce::Random replay (9101);
        // Scales a number from 0 up to but not including 1 to an index: with 3 candidates, 0.5
        // gives 1. With A and C selected, pick 0 or 1 stands for tile 0 or 2, hence the doubling
        // below.
        const int pick = (int) (replay.nextFloat() * (float) c.candidates);
        const int expected = c.candidates == 2 ? pick * 2 : pick;

        e.layer.addTileAtClick (e.addTool(), QuadPoint (222.0f, 111.0f), false);
        ASSERT_EQ (e.layer.tiles.size(), 4u);
        auto* made = e.layer.tiles.back();
        const auto* from = e.layer.tiles[(size_t) expected];
        EXPECT_EQ (made->contrastVariation, (float) expected);
        EXPECT_EQ (made->seed, from->seed);
        EXPECT_EQ (made->scale.x, from->scale.x);
        // The new tile takes over shape and values but not the custom picture. Its own picture is
        // laid over the full 300 x 200 working image, keeping only the source's angle.
        EXPECT_EQ (made->customImage, nullptr);
        EXPECT_TRUE (made->imageLocation.isEmpty());
        expectPoint (made->center, 222.0f, 111.0f);
        expectPoint (made->imagePlacement.center, 150.0f, 100.0f);
        expectPoint (made->imagePlacement.scale, 300.0f, 200.0f);
        EXPECT_DOUBLE_EQ (made->imagePlacement.orientation, from->imagePlacement.orientation);
        EXPECT_EQ (e.layer.getSelectedTiles(), std::vector<PhotoJoinerPlacement*> { made });
        EXPECT_TRUE (e.layer.selectFirstTilePending);
        EXPECT_EQ (e.undos(), 1);
        EXPECT_EQ (e.renders(), 1);
        EXPECT_FALSE (e.layer.renders[0].has_value());
        // Exactly one system draw.
        EXPECT_EQ (systemRandomFloat(), replay.nextFloat());
    }
    // Back to the test's own reference: the tiles of the three rounds have released theirs.
    EXPECT_EQ (picture->getReferenceCount(), 1);
    picture.reset();

    // No tiles, or another tool: nothing added, still recorded and rendered.
    Editing e;
    e.layer.addTileAtClick (e.addTool(), QuadPoint (1.0f, 1.0f), false);
    e.addTile (50.0f, 50.0f, 10.0f, 10.0f, false);
    SxClickTool otherClickTool ("otherClickTool", {}, {}, {}, e.layer);
    e.layer.addTileAtClick (&otherClickTool, QuadPoint(), false);
    EXPECT_EQ (e.layer.tiles.size(), 1u);
    EXPECT_FALSE (e.layer.selectFirstTilePending);
    EXPECT_EQ (e.undos(), 2);
    EXPECT_EQ (e.renders(), 2);
    EXPECT_EQ (e.layer.refreshes, 2);
}

TEST (PhotoJoinerEditing, DeleteSelectedTiles)
{
    struct Case
    {
        const char* selected;
        const char* left;
        int undos;
    };
    for (const Case c : { Case { "BD", "AC", 1 }, Case { "ABCD", "", 1 }, Case { "", "ABCD", 0 } })
    {
        SCOPED_TRACE (c.selected);
        Editing e;
        e.addFour (c.selected);
        // A delete with nothing selected records no undo step and asks for no render, unlike the
        // control buttons tested further down, which record in any case.
        e.layer.deletePlacementsForTool (e.placementTool());
        EXPECT_EQ (e.order(), c.left);
        EXPECT_EQ (e.undos(), c.undos);
        EXPECT_EQ (e.renders(), c.undos);
        if (c.undos == 1 && ! e.layer.tiles.empty())
        {
            // The first remaining tile becomes selected, so the tools have something to work on
            // after a deletion.
            EXPECT_EQ (e.layer.getSelectedTiles(), std::vector<PhotoJoinerPlacement*> { e.layer.tiles[0] });
        }
    }

    // Only the placement tool deletes.
    Editing e;
    e.addFour ("A");
    e.layer.deletePlacementsForTool (e.moveImageTool());
    EXPECT_EQ (e.order(), "ABCD");
}

//==============================================================================
TEST (PhotoJoinerControls, OrderAndClone)
{
    struct Case
    {
        const char* name;
        const char* selected;
        const char* order;
    };
    // The list runs from back to front. Sending B and D back moves them one at a time to the
    // start, so the later one, D, ends up first: DBAC. Bringing them to the front keeps their
    // order, and clones are added at the end in the order of their sources.
    const Case cases[] = {
        { "sendToBackButton", "BD", "DBAC" }, { "bringToFrontButton", "BD", "ACBD" },
        { "cloneImageButton", "B", "ABCDB" }, { "cloneImageButton", "AC", "ABCDAC" },
        { "sendToBackButton", "", "ABCD" },   { "cloneImageButton", "", "ABCD" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + " " + c.selected);
        Editing e;
        e.addFour (c.selected);
        juce::Component button (c.name);
        // The layer recognises a control by its component name, so a bare Component is enough to
        // press a button.
        e.layer.controlChanged (&button);
        EXPECT_EQ (e.order(), c.order);
        EXPECT_EQ (e.undos(), 1);
        EXPECT_EQ (e.renders(), 1);
        EXPECT_EQ (e.layer.refreshes, 1);

        if (juce::String (c.name) == "cloneImageButton")
        {
            const size_t clones = strlen (c.selected);
            for (size_t i = 0; i < clones; ++i)
            {
                // Letter to index works because cloning only appends: A to D keep positions 0 to 3
                // and the clones start at 4.
                const auto* source = e.layer.tiles[(size_t) (c.selected[i] - 'A')];
                const auto* clone = e.layer.tiles[4 + i];
                EXPECT_FALSE (source->isSelected);
                EXPECT_TRUE (clone->isSelected);
                // The clone is shifted by 20 pixels both ways to be visible beside its source,
                // while its picture stays where it was.
                expectPoint (clone->center, source->center.x + 20.0f, source->center.y + 20.0f);
                EXPECT_EQ (clone->seed, source->seed);
                EXPECT_EQ (clone->curlPower, source->curlPower);
                expectPoint (clone->imagePlacement.center, source->imagePlacement.center.x,
                             source->imagePlacement.center.y);
            }
        }
    }
}

TEST (PhotoJoinerControls, ShufflesDrawForEveryTile)
{
    struct Case
    {
        const char* name;
        int drawsPerTile;
    };
    for (const Case c : { Case { "tileSizeSliderButton", 1 }, Case { "tileRotationSliderButton", 1 },
                          Case { "tileLocationSliderButton", 1 }, Case { "imageShiftSliderButton", 2 } })
    {
        SCOPED_TRACE (c.name);
        Editing e;
        e.addFour ("BD");
        // Full copies are needed because the shuffle changes the tiles in place and the expected
        // values start from the old ones.
        std::vector<std::unique_ptr<PhotoJoinerPlacement>> before;
        for (auto* tile : e.layer.tiles)
        {
            before.push_back (std::make_unique<PhotoJoinerPlacement>());
            before.back()->copyFrom (*tile);
        }

        seedSystemRandom (9102);
        juce::Random replay (9102);
        std::vector<double> r;
        // Numbers are drawn for all four tiles although only B and D are selected. What a tile
        // gets thus depends on its position in the list and not on which others are selected.
        for (int i = 0; i < 4 * c.drawsPerTile; ++i)
            r.push_back (replay.nextFloat());

        juce::Component button (c.name);
        e.layer.controlChanged (&button);
        // Both generators must stand at the same point now, which proves the number of draws.
        EXPECT_EQ (systemRandomFloat(), replay.nextFloat());
        EXPECT_EQ (e.undos(), 1);
        EXPECT_EQ (e.renders(), 1);

        // The strength that scales all expected values. The test sets no slider, so this is what
        // the layer works with when it has none.
        const double a = 0.1;
        for (int i = 0; i < 4; ++i)
        {
            const auto* tile = e.layer.tiles[(size_t) i];
            const auto& old = *before[(size_t) i];
            const bool selected = i == 1 || i == 3;
            // Tile i starts at draw i times drawsPerTile. For the picture shift, D (index 3) uses
            // draws 6 and 7.
            const double r1 = r[(size_t) (i * c.drawsPerTile)];
            const auto& name = juce::String (c.name);
            if (! selected)
            {
                EXPECT_EQ (tile->scale.x, old.scale.x);
                EXPECT_EQ (tile->center.x, old.center.x);
                EXPECT_EQ (tile->orientation, old.orientation);
                EXPECT_EQ (tile->imagePlacement.center.x, old.imagePlacement.center.x);
                continue;
            }
            if (name == "tileSizeSliderButton")
            {
                // Centred on 1: a draw of 0 gives 0.9875 and a draw near 1 gives 1.0125. Width and
                // height share the factor, so the proportions stay.
                const auto f = (float) (r1 * a * 0.25 + 1.0 - a * 0.125);
                EXPECT_TRUE (f >= 0.9875f && f <= 1.0125f);
                EXPECT_EQ (tile->scale.x, old.scale.x * f);
                EXPECT_EQ (tile->scale.y, old.scale.y * f);
            }
            else if (name == "tileRotationSliderButton")
            {
                // Centred on 0, from -0.025 to 0.025 radians, and added to the angles of both the
                // tile and its picture.
                const auto d = (float) (r1 * a * 0.5 - a * 0.25);
                EXPECT_NEAR (tile->orientation, old.orientation + d, 1.0e-6);
                EXPECT_NEAR (tile->imagePlacement.orientation, old.imagePlacement.orientation + d, 1.0e-6);
                // The photo turns about the tile's centre: (+20, +10) keeps its distance.
                const float dx = tile->imagePlacement.center.x - tile->center.x;
                const float dy = tile->imagePlacement.center.y - tile->center.y;
                EXPECT_NEAR (std::hypot (dx, dy), std::hypot (20.0f, 10.0f), 1.0e-3f);
                // With y pointing down, a counter-clockwise turn adds the sine of the vertical
                // offset to the horizontal one.
                EXPECT_NEAR (dx, 20.0f * std::cos (d) + 10.0f * std::sin (d), 1.0e-3f);
            }
            else if (name == "tileLocationSliderButton")
            {
                // At most 0.015 of the tile's size: 1.2 pixels for a width of 80. The picture
                // moves by the same amount, so it keeps its place within the tile.
                const auto k = (float) (r1 * a * 0.3 - a * 0.15);
                expectPoint (tile->center, old.center.x + old.scale.x * k, old.center.y + old.scale.y * k);
                expectPoint (tile->imagePlacement.center, old.imagePlacement.center.x + old.scale.x * k,
                             old.imagePlacement.center.y + old.scale.y * k);
            }
            else
            {
                const double r2 = r[(size_t) (i * 2 + 1)];
                // At most 0.001 of the picture's size of 200, so up to 0.2 pixels and equal on
                // both axes. The second draw turns the picture; the tile itself doesn't move.
                const auto s = (float) (r1 * a * 0.02 - a * 0.01);
                expectPoint (tile->imagePlacement.center, old.imagePlacement.center.x + 200.0f * s,
                             old.imagePlacement.center.y + 200.0f * s);
                EXPECT_NEAR (tile->imagePlacement.orientation, r2 * a * 0.1 - a * 0.05, 1.0e-6);
                EXPECT_EQ (tile->center.x, old.center.x);
            }
            EXPECT_EQ (tile->seed, old.seed);
        }
    }
}

// These sliders only set the strength for the button beside them. Dragging one must leave no undo
// step, no render and no random draw behind.
TEST (PhotoJoinerControls, SlidersAloneDoNothing)
{
    for (const char* name : { "tileSizeSlider", "tileRotationSlider", "tileLocationSlider", "imageShiftSlider",
                              "saturateShiftSlider", "addTilesSlider" })
    {
        SCOPED_TRACE (name);
        Editing e;
        e.addFour ("ABCD");
        seedSystemRandom (9103);
        juce::Random replay (9103);
        auto s = slider (name, 0.5);
        e.layer.controlChanged (s.get());
        EXPECT_EQ (e.undos(), 0);
        EXPECT_EQ (e.renders(), 0);
        EXPECT_EQ (systemRandomFloat(), replay.nextFloat());
    }
}

TEST (PhotoJoinerControls, PerTileValuesGoIntoTheSelection)
{
    struct Case
    {
        const char* name;
        // A pointer to member lets one loop check the same behaviour for each slider and the field
        // it writes.
        float PhotoJoinerPlacement::*field;
    };
    const Case cases[] = {
        { "paperFadeSlider", &PhotoJoinerPlacement::paperFade },
        { "contrastSliderPro", &PhotoJoinerPlacement::contrastVariation },
        { "colorSliderPro", &PhotoJoinerPlacement::colorVariation },
        { "saturationSlider", &PhotoJoinerPlacement::saturation },
        { "paperTextureSlider", &PhotoJoinerPlacement::paperTexture },
        { "paperTextureScaleSlider", &PhotoJoinerPlacement::paperTextureScale },
        { "grainSlider", &PhotoJoinerPlacement::grain },
        { "curlSlider", &PhotoJoinerPlacement::curl },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Editing e;
        auto* a = e.addTile (50.0f, 50.0f, 20.0f, 20.0f, true);
        auto* b = e.addTile (90.0f, 50.0f, 20.0f, 20.0f, false);
        // A value that no slider here produces, so an accidental write to the unselected tile
        // shows.
        b->*c.field = 7.0f;
        auto s = slider (c.name, 0.3);
        e.layer.controlChanged (s.get());
        EXPECT_EQ (a->*c.field, 0.3f);
        EXPECT_EQ (b->*c.field, 7.0f);
        EXPECT_EQ (e.undos(), 1);
        EXPECT_EQ (e.renders(), 1);
        EXPECT_EQ (e.layer.refreshes, 1);
    }

    Editing e;
    auto* a = e.addTile (50.0f, 50.0f, 20.0f, 20.0f, true);
    auto* b = e.addTile (90.0f, 50.0f, 20.0f, 20.0f, false);
    ColourPicker picker;
    picker.setName ("paperFadeColorPicker");
    // The colour takes the same route as the sliders, but is read through the colour target
    // interface.
    picker.colour = { 200, 10, 20, 30 };
    e.layer.controlChanged (&picker);
    EXPECT_EQ (a->paperFadeColor, (SxColourBytes { 200, 10, 20, 30 }));
    EXPECT_EQ (b->paperFadeColor, (SxColourBytes { 255, 255, 255, 255 }));
}

TEST (PhotoJoinerControls, CurlFixesTheDepthOfSmallGroups)
{
    for (int selected : { 1, 2, 3 })
    {
        SCOPED_TRACE (selected);
        Editing e;
        for (int i = 0; i < 4; ++i)
        {
            auto* tile = e.addTile (50.0f * (float) (i + 1), 50.0f, 20.0f, 20.0f, i < selected);
            // Each tile starts with the opposite of what the slider should leave: with one or two
            // selected the flag must become true, with three it must become false.
            tile->fixedCurlDepth = selected > 2;
        }
        // The last tile is never selected, so its flag must stay true in all three rounds.
        e.layer.tiles.back()->fixedCurlDepth = true;
        auto s = slider ("curlSlider", 0.25);
        e.layer.controlChanged (s.get());
        for (int i = 0; i < selected; ++i)
        {
            EXPECT_EQ (e.layer.tiles[(size_t) i]->fixedCurlDepth, selected <= 2);
            EXPECT_EQ (e.layer.tiles[(size_t) i]->curl, 0.25f);
        }
        EXPECT_TRUE (e.layer.tiles.back()->fixedCurlDepth);
    }
}

TEST (PhotoJoinerControls, ResetLight)
{
    Editing e;
    e.layer.shading->lights.clear();
    // Starts with two lights and an unusual ambient colour, so the reset has to remove, replace
    // and recolour and can't pass by leaving things alone.
    e.layer.shading->addLight (new SxLight (0xff0000ffu, 0.1f, 0.2f));
    e.layer.shading->addLight (new SxLight());
    e.layer.shading->ambientLight = { 1, 2, 3, 4 };

    juce::Component button ("resetLightButton");
    e.layer.controlChanged (&button);
    const auto& shading = *e.layer.shading;
    ASSERT_EQ (shading.lights.size(), 1);
    const auto& light = *shading.lights[0];
    EXPECT_TRUE (light.selected);
    EXPECT_EQ (light.lightColor, (SxColourBytes { 127, 255, 255, 255 }));
    EXPECT_EQ (light.lightDirection.azimuth, -0.375f);
    EXPECT_EQ (light.lightDirection.elevation, 0.5f);
    EXPECT_EQ (light.shadowStrength, 0.5f);
    EXPECT_EQ (light.shadowHeight, 5.0f);
    EXPECT_EQ (light.shadowRadius, 4.0f);
    EXPECT_EQ (shading.ambientLight, (SxColourBytes { 191, 255, 255, 255 }));
    EXPECT_EQ (e.undos(), 1);
    EXPECT_EQ (e.renders(), 1);
}

TEST (PhotoJoinerControls, PictureRemovalAndPlacementReset)
{
    auto picture = makeSxImage<SxImageRgbaBytes> (200, 100);
    struct Case
    {
        const char* name;
        bool custom;
        QuadPoint centre, size;
        bool keepsPicture;
    };
    // Working image centres are (0 + 299) / 2 = 149.5 and 99.5. The tile's picture starts at (70,
    // 60) with size 200 x 200, which is what the second case expects to find unchanged.
    const Case cases[] = {
        { "deleteImageButton", true, { 149.5f, 99.5f }, { 300.0f, 200.0f }, false },
        // Without a picture there is nothing to remove: the placement stays.
        { "deleteImageButton", false, { 70.0f, 60.0f }, { 200.0f, 200.0f }, false },
        // A 200 x 100 picture covering 300 x 200: (-50, 0, 349, 199).
        { "imagePlacementResetToolButton", true, { 149.5f, 99.5f }, { 400.0f, 200.0f }, true },
        { "imagePlacementResetToolButton", false, { 149.5f, 99.5f }, { 300.0f, 200.0f }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + (c.custom ? " with picture" : " without"));
        Editing e;
        auto* tile = e.addTile (50.0f, 50.0f, 40.0f, 40.0f, true);
        auto* unselected = e.addTile (90.0f, 50.0f, 40.0f, 40.0f, false);
        // A turned picture shows whether the placement was really reset: the angle goes to 0 in
        // all cases but the removal without a picture.
        tile->imagePlacement.orientation = 0.3;
        if (c.custom)
        {
            tile->setCustomImage (picture.get());
            unselected->setCustomImage (picture.get());
        }

        juce::Component button (c.name);
        e.layer.controlChanged (&button);
        expectPoint (tile->imagePlacement.center, c.centre.x, c.centre.y);
        expectPoint (tile->imagePlacement.scale, c.size.x, c.size.y);
        EXPECT_EQ (tile->imagePlacement.orientation,
                   c.custom || juce::String (c.name) != "deleteImageButton" ? 0.0 : 0.3);
        EXPECT_EQ (tile->customImage.get(), c.keepsPicture ? picture.get() : nullptr);
        EXPECT_EQ (unselected->customImage.get(), c.custom ? picture.get() : nullptr);
        expectPoint (unselected->imagePlacement.center, 110.0f, 60.0f);
        // Only the placement reset renders at once and repaints the document. It also makes the
        // ordinary render request, so renders() is 1 for both buttons.
        EXPECT_EQ (e.layer.immediateRenders, juce::String (c.name) == "imagePlacementResetToolButton" ? 1 : 0);
        EXPECT_EQ (e.host.repaintDocumentCount, e.layer.immediateRenders);
        EXPECT_EQ (e.undos(), 1);
        EXPECT_EQ (e.renders(), 1);
    }
    // Checks that the tiles, whether their picture was removed or they were destroyed with it,
    // have given back their references.
    EXPECT_EQ (picture->getReferenceCount(), 1);
}

TEST (PhotoJoinerControls, NothingSelectedChangesNothingButRecords)
{
    for (const char* name :
         { "bringToFrontButton", "cloneImageButton", "tileSizeSliderButton", "tileRotationSliderButton",
           "tileLocationSliderButton", "imageShiftSliderButton", "grainSlider", "curlSlider", "deleteImageButton",
           "imagePlacementResetToolButton", "addTilesSliderButton" })
    {
        SCOPED_TRACE (name);
        Editing e;
        e.addFour ("");
        SxPropertySet before, after;
        e.layer.saveProperties (before, {});
        // A slider serves for buttons as well, since the layer goes by the name; the slider
        // entries in the list also need a value to read.
        auto s = slider (name, 0.9);
        e.layer.controlChanged (s.get());
        e.layer.saveProperties (after, {});
        // Comparing all saved properties shows that no stored value changed, even though the press
        // is recorded, rendered and shown in the panels.
        EXPECT_EQ (before.getAllProperties(), after.getAllProperties());
        EXPECT_EQ (e.undos(), 1);
        EXPECT_EQ (e.renders(), 1);
        EXPECT_EQ (e.layer.refreshes, 1);
    }
}

TEST (PhotoJoinerControls, MoveImageCheckboxAndWizard)
{
    Editing e;
    SxCheckbox box ("moveImageCheckbox", "Move Image", &e.layer);
    // The layer recognises its checkbox by this pointer. Toggling it changes how later edits
    // behave but not the picture, so nothing is recorded.
    e.layer.moveImageCheckbox = &box;
    for (bool state : { true, false })
    {
        box.setChecked (state);
        e.layer.controlChanged (&box);
        EXPECT_EQ (e.layer.moveImageChecked, state);
    }
    EXPECT_EQ (e.undos(), 0);
    EXPECT_EQ (e.renders(), 0);

    // Another checkbox of that caption is not the layer's.
    SxCheckbox stranger ("moveImageCheckbox", "Move Image", &e.layer);
    stranger.setChecked (true);
    e.layer.controlChanged (&stranger);
    EXPECT_FALSE (e.layer.moveImageChecked);
    // The unknown checkbox is handled like an ordinary control and so leaves an undo step, but
    // does not touch moveImageChecked.
    EXPECT_EQ (e.undos(), 1);

    juce::Component open ("autoGenerateButton");
    e.layer.controlChanged (&open); // no factory: nothing opens
    EXPECT_EQ (e.layer.tileWizard, nullptr);

    FakeWizards wizards;
    e.layer.controlChanged (&open);
    auto* first = e.layer.tileWizard.getComponent();
    e.layer.controlChanged (&open);
    ASSERT_EQ (wizards.delegates.size(), 2u);
    // Opening again replaces the remembered wizard with the new one. Opening is not an edit, so
    // the undo and render counts stay at 1.
    EXPECT_NE (e.layer.tileWizard, first);
    EXPECT_NE (e.layer.tileWizard, nullptr);
    // The cast matters: a base class part can lie at another address than the layer itself, so the
    // pointers must be compared as the same type.
    EXPECT_EQ (wizards.delegates[1], static_cast<PhotoJoinerGenerateTilesDelegate*> (&e.layer));
    EXPECT_EQ (wizards.callbacks[1], static_cast<SxSlideInComponentCallback*> (&e.layer));
    EXPECT_EQ (wizards.edited[1], e.layer.settings.get());
    EXPECT_EQ (e.undos(), 1);
    EXPECT_EQ (e.renders(), 1);

    e.layer.slideInClosed (nullptr);
    EXPECT_EQ (e.layer.tileWizard, nullptr);
}

//==============================================================================
TEST (PhotoJoinerControls, CoverRect)
{
    struct Case
    {
        PixelRect rect, bounds, expected;
    };
    // Sides name the last pixel, so 0 to 199 is 200 wide. In the first case 200 x 100 already
    // covers 100 x 100 at its own size, and the extra 100 pixels are split evenly: -50 to 149.
    const Case cases[] = {
        { { 0, 0, 199, 99 }, { 0, 0, 99, 99 }, { -50, 0, 149, 99 } },
        { { 0, 0, 99, 199 }, { 0, 0, 99, 99 }, { 0, -50, 99, 149 } },
        { { 0, 0, 99, 99 }, { 10, 20, 109, 119 }, { 10, 20, 109, 119 } },
        { { 5, 5, 4, 40 }, { 0, 0, 99, 99 }, { 5, 5, 4, 40 } },       // no width: stays
        { { 5, 5, 40, 4.5f }, { 0, 0, 99, 99 }, { 5, 5, 40, 4.5f } }, // height under 1: stays
    };
    for (const auto& c : cases)
    {
        PixelRect r = c.rect;
        coverRect (r, c.bounds);
        expectRect (r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    }
}

TEST (PhotoJoinerControls, CustomPictureIsSharedBySelectedTiles)
{
    Editing e;
    e.addFour ("BD");
    e.layer.tiles[3]->imagePlacement.orientation = 0.4;
    const auto path = tessaly::test::getPhoto ("chelsea.png").getFullPathName();

    e.layer.applyCustomImage (path);
    auto* b = e.layer.tiles[1];
    auto* d = e.layer.tiles[3];
    ASSERT_NE (b->customImage, nullptr);
    EXPECT_EQ (b->customImage.get(), d->customImage.get());
    // One reference for each of the two selected tiles: the file is loaded into one image that
    // both share.
    EXPECT_EQ (b->customImage->getReferenceCount(), 2);
    EXPECT_EQ (e.layer.tiles[0]->customImage, nullptr);
    EXPECT_EQ (b->imageLocation, path);

    // 451 x 300 covering 300 x 200 is 300.67 x 200, centred.
    PixelRect r (0, 0, 450, 299);
    coverRect (r, PixelRect (0, 0, 299, 199));
    EXPECT_EQ (b->customImage->getWidth(), 300);
    EXPECT_EQ (b->customImage->getHeight(), 200);
    expectPoint (d->imagePlacement.center, (r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
    expectPoint (d->imagePlacement.scale, 300.0f, 200.0f);
    // Choosing a picture keeps the angle of the placement, whereas the reset button sets it to 0.
    EXPECT_DOUBLE_EQ (d->imagePlacement.orientation, 0.4);
    EXPECT_EQ (e.undos(), 1);
    EXPECT_EQ (e.renders(), 1);
    EXPECT_EQ (e.layer.refreshes, 1);

    // Cancelled, undecodable or missing: nothing changes.
    const auto truncated = tessaly::test::getPhoto ("truncated.jpg").getFullPathName();
    // The checks after the loop matter as much as the path: a failed load must not leave an undo
    // step.
    for (const juce::String& bad : { juce::String(), truncated, juce::String ("/no/such/picture.png") })
    {
        e.layer.applyCustomImage (bad);
        EXPECT_EQ (b->imageLocation, path);
    }
    EXPECT_EQ (e.undos(), 1);

    // Through the tool bar button and the chooser.
    {
        AnsweringChooser chooser (tessaly::test::getPhoto ("coffee.png"));
        // Selects only A, so that the button's picture goes to a tile that had none.
        for (auto* t : e.layer.tiles)
            t->isSelected = t == e.layer.tiles[0];
        juce::Component button ("editImageToolButton");
        e.layer.controlChanged (&button);
        EXPECT_EQ (e.layer.tiles[0]->imageLocation, tessaly::test::getPhoto ("coffee.png").getFullPathName());
        EXPECT_EQ (e.undos(), 2);

        // A path that does not exist takes the place of a cancelled dialog; the undo count must
        // stay at 2.
        chooser.answer = juce::File ("/no/such/answer.png"); // cancelled
        e.layer.controlChanged (&button);
        EXPECT_EQ (e.undos(), 2);
    }
}

TEST (PhotoJoinerControls, ImageLists)
{
    juce::Image paper (juce::Image::ARGB, 4, 4, true);
    ShapePack papers ({ { "Paper_A", paper }, { "Paper_B", paper } }, "ScrapbookPapers");
    // Only the addresses of these bytes are used, as identities for two lists. They must never be
    // followed as lists; the lookup below turns them into names.
    char paperList = 0, wizardList = 0;
    auto* paperHandle = reinterpret_cast<GenericImageList*> (&paperList);
    auto* wizardHandle = reinterpret_cast<GenericImageList*> (&wizardList);
    setImageListNameLookup (
        [&] (GenericImageList* list)
        { return list == paperHandle ? juce::String ("backgroundPaperImageList") : juce::String ("shapeImageList"); });

    Editing e;
    e.layer.imageListSelectionChanged (paperHandle, 1);
    EXPECT_EQ (e.layer.backgroundPaper, "Paper_B");
    EXPECT_EQ (e.undos(), 1);
    EXPECT_EQ (e.renders(), 1);

    // With two papers the valid indices are 0 and 1, so these lie just outside on either side and
    // must be ignored without an undo step.
    for (int index : { -1, 2 })
        e.layer.imageListSelectionChanged (paperHandle, index);
    EXPECT_EQ (e.layer.backgroundPaper, "Paper_B");
    EXPECT_EQ (e.undos(), 1);

    // A wizard list without the wizard open, and with it.
    e.layer.imageListSelectionChanged (wizardHandle, 0);
    EXPECT_EQ (e.undos(), 1);
    EXPECT_TRUE (e.layer.tiles.empty());

    juce::Component wizard;
    // Any component will do: what counts is that a wizard is open. The same selection that was
    // ignored before now generates tiles and is recorded once.
    e.layer.tileWizard = &wizard;
    e.layer.settings->tileShape = {};
    e.layer.imageListSelectionChanged (wizardHandle, 0);
    EXPECT_FALSE (e.layer.tiles.empty());
    EXPECT_EQ (e.undos(), 2);
    EXPECT_EQ (e.renders(), 2);

    // The lookup refers to local variables of this test, so it has to be removed before they go
    // out of scope.
    setImageListNameLookup ({});
    e.layer.tileWizard = nullptr;
}

namespace
{
/** The tile whose centre lies nearest the point, among those for which use is true. */
PhotoJoinerPlacement* nearestTile (PhotoJoiner& layer, QuadPoint point,
                                   const std::function<bool (PhotoJoinerPlacement*)>& use)
{
    // Stays null when no tile passes the test, so callers must check the result if that can
    // happen.
    PhotoJoinerPlacement* best = nullptr;
    float bestDistance = 0.0f;
    for (auto* tile : layer.tiles)
    {
        const float dx = tile->center.x - point.x, dy = tile->center.y - point.y;
        const float d = dx * dx + dy * dy;
        // Squared distances are enough for finding the smallest. On a tie the tile found first,
        // the one further back, is kept.
        if (use (tile) && (best == nullptr || d < bestDistance))
            best = tile, bestDistance = d;
    }
    return best;
}
} // namespace

/** The pinned collage before and after a clone, a bring to front and a picture of its own on two tiles,
    written for a person to look at; every pixel that changed lies in the shadow rectangle of an edited tile. */
TEST (PhotoJoinerControls, RenderedCollageBeforeAndAfterEditing)
{
    const auto file = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("coffee.png"));
    ASSERT_TRUE (file.isValid());
    auto photo = makeSxImage<SxImageRgbaBytes> (file);
    ASSERT_TRUE (photo->resizeImage (1200, 800, 1));
    ServedPack pack (TestResourcePack::create());
    {
        PinnedCollage collage (photo.get());
        auto& layer = collage.layer;
        // Confirms that the starting picture is the pinned one before anything is edited;
        // otherwise the comparison would rest on the wrong base.
        EXPECT_EQ (collage.render (false), PinnedCollage::previewHash);
        // A deep copy is needed, as the later render changes workImage.
        const SxImageRgbaBytes before (*layer.workImage);
        tessaly::test::writeImageForReview (before.createJuceImage(), "photojoiner-editing-before.png");
        const size_t tileCount = layer.tiles.size();
        ASSERT_GT (tileCount, 4u);
        // Kept by tile and not by index, because cloning and reordering shift the positions. The
        // trace has its entries in the order of the tiles at the time of the render.
        std::map<const PhotoJoinerPlacement*, PixelRect> shadowsBefore;
        for (size_t i = 0; i < tileCount; ++i)
            shadowsBefore[layer.tiles[i]] = layer.lastRenderTrace[i].shadowBounds;

        // Clone the tile nearest the middle; bring the clone and a tile on the left to the front; give
        // both a picture of their own.
        auto* cloned = nearestTile (layer, QuadPoint (600.0f, 400.0f), [] (auto*) { return true; });
        for (auto* tile : layer.tiles)
            tile->isSelected = tile == cloned;
        juce::Component clone ("cloneImageButton");
        layer.controlChanged (&clone);
        ASSERT_EQ (layer.tiles.size(), tileCount + 1);
        auto* copy = layer.tiles.back();
        // Leaves out the clone and its source, so that the second edited tile is a different one.
        auto* left =
            nearestTile (layer, QuadPoint (300.0f, 400.0f), [&] (auto* t) { return t != copy && t != cloned; });
        ASSERT_NE (left, nullptr);
        for (auto* tile : layer.tiles)
            tile->isSelected = tile == copy || tile == left;
        juce::Component front ("bringToFrontButton");
        layer.controlChanged (&front);
        // The tile on the left was further back than the clone. Since the button keeps the order
        // of the selected tiles, it lands just below the clone.
        EXPECT_EQ (layer.tiles.back(), copy);
        EXPECT_EQ (layer.tiles[layer.tiles.size() - 2], left);
        layer.applyCustomImage (tessaly::test::getPhoto ("chelsea.png").getFullPathName());
        ASSERT_NE (copy->customImage, nullptr);
        EXPECT_EQ (copy->customImage.get(), left->customImage.get());

        collage.render (false);
        tessaly::test::pumpFor (20);
        const auto& after = *layer.workImage;
        tessaly::test::writeImageForReview (after.createJuceImage(), "photojoiner-editing-after.png");

        // Tiles draw from their own seeds into cleaned buffers, so only the edited tiles' areas change.
        const PixelRect edited[] { layer.lastRenderTrace.back().shadowBounds,
                                   layer.lastRenderTrace[layer.tiles.size() - 2].shadowBounds, shadowsBefore[left] };
        int changedInside = 0, changedOutside = 0;
        for (int y = 0; y < after.getHeight(); ++y)
            for (int x = 0; x < after.getWidth(); ++x)
            {
                // Compares the four bytes of one pixel, so a change of any channel counts.
                if (std::memcmp (before.getRow (y) + x * 4, after.getRow (y) + x * 4, 4) == 0)
                    continue;
                bool inside = false;
                for (const auto& r : edited)
                    inside = inside || ((float) x >= r.left && (float) x <= r.right + 1.0f && (float) y >= r.top &&
                                        (float) y <= r.bottom + 1.0f);
                ++(inside ? changedInside : changedOutside);
            }
        // The lower limit makes sure that the edits really show; without it an unchanged image
        // would pass the check below.
        EXPECT_GT (changedInside, 10000);
        EXPECT_EQ (changedOutside, 0);
    }
}
