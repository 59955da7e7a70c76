/*
 * Tests build a fixture, add placements in image coordinates, then send presses, drags and
 * releases through the canvas, while key presses and timer ticks go straight to the tool. The tool
 * answers through its callback, which stores each change with its before state and appends to a
 * log whose order can be checked. A hand-set clock stands in for real time, so delays pass without
 * waiting. The layer variant swaps the recording callback for a real layer, and small helpers at
 * the end compare rectangles, points and pixels.
 */
#pragma once

// The placement tools' test fixture: a recording callback that owns its placements, recording linked
// objects, and a canvas at a chosen zoom with the tool current.

#include "SxToolTestSupport.h"

#include "canvas/SxCenterResizePlacementTool.h"
#include "canvas/SxPlacementTool.h"
#include "layers/PhotoJoiner.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>

namespace tessaly::test
{
/** Owns its placements (stable addresses) and records every call as a line. */
struct RecordingPlacements : public SxPlacementToolCallback
{
    SxPlacement* add (float cx, float cy, float w, float h, bool selected = false)
    {
        auto& p = storage.emplace_back();
        p.center = { cx, cy };
        // Centre, scale and selection are set before update() so that it sees the final values.
        p.scale = { w, h };
        p.isSelected = selected;
        p.update();
        list.push_back (&p);
        return &p;
    }

    void placementChanged (SxPlacementTool*, SxPlacement* placement, const SxPlacement& before, bool finished) override
    {
        // The before state arrives by reference and is copied here, so the record outlasts the
        // call. The placement is kept as a pointer and shows its current state, not the state at
        // the time of the report.
        changes.push_back ({ placement, before, finished });
        // The flag is logged as a number: a step reads "changed 0" and the finishing report
        // "changed 1".
        log.add ("changed " + juce::String ((int) finished));
    }
    std::vector<SxPlacement*> getPlacementsForTool (SxPlacementTool*) override
    {
        ++listCalls;
        return list;
    }
    void tileSelectionChanged (SxPlacementTool*, SxPlacement* placement) override
    {
        selections.push_back (placement);
        log.add ("selection");
    }
    bool rendersWhileDragging (SxPlacementTool*) override { return renders; }
    void paintOverPlacements (SxPlacementTool*, juce::Graphics&, GenericAppDocument*) override { ++paintOverCount; }
    void editBadgeClicked (SxPlacementTool*, SxPlacement* placement) override { badge ("edit", placement); }
    void deleteBadgeClicked (SxPlacementTool*, SxPlacement* placement) override { badge ("delete", placement); }
    void duplicateBadgeClicked (SxPlacementTool*, SxPlacement* placement) override { badge ("duplicate", placement); }
    QuadPoint getMinimumPlacementSize (SxPlacementTool*) override { return minimum; }
    void badge (const char* kind, SxPlacement* placement)
    {
        // A null placement is a valid argument and means the badge was not tied to a single
        // placement: "delete box" for null, "delete placement" otherwise.
        log.add (juce::String (kind) + (placement == nullptr ? " box" : " placement"));
        badgePlacements.push_back (placement);
    }
    void deletePlacementsForTool (SxPlacementTool*) override
    {
        // Counted even when deleteSelected is false, so a test can check that deletion was
        // requested while the placements stay in place.
        ++deleteCount;
        if (deleteSelected)
        {
            // The survivors are gathered before anything is freed, because isSelected can't be
            // read through a pointer once its placement is erased.
            std::vector<SxPlacement*> kept;
            for (auto* p : list)
                if (! p->isSelected)
                    kept.push_back (p);
            // Freed for real (not merely unlisted) so that ASan sees any later use.
            for (auto* p : list)
                if (p->isSelected)
                    for (auto it = storage.begin(); it != storage.end(); ++it)
                        if (&*it == p)
                        {
                            storage.erase (it);
                            // The erased iterator is no longer valid, so the search has to end
                            // here. The outer loop goes on with the next pointer.
                            break;
                        }
            // Until this assignment the list still holds pointers to freed placements. Pointers
            // kept in the change, selection and badge records, or in the fixture's a and b, are
            // not cleared and must not be followed after their placement is deleted.
            list = kept;
        }
    }

    struct Change
    {
        SxPlacement* placement;
        SxPlacement before;
        bool finished;
    };

    /** A list, so that freeing one placement moves none of the others. */
    std::list<SxPlacement> storage;
    std::vector<SxPlacement*> list;
    std::vector<Change> changes;
    std::vector<SxPlacement*> selections;
    std::vector<SxPlacement*> badgePlacements;
    juce::StringArray log;
    // Larger than the usual test placements: A at 40 x 20 is below it in both directions and B at
    // 40 x 40 as well. Resize tests that need another limit set it first.
    QuadPoint minimum { 50.0f, 50.0f };
    bool renders = true;
    bool deleteSelected = false;
    int paintOverCount = 0;
    int deleteCount = 0;
    int listCalls = 0;
};

/** Records the linked-object calls into a shared log; answers stop for a true return. */
struct RecordingLinked : public SxPlacementToolLinkedObject
{
    // The log is held by reference, so it must outlive this object. Several linked objects given
    // the same log show their relative call order, told apart by name.
    RecordingLinked (juce::String n, juce::StringArray& l, bool s) : name (std::move (n)), log (l), stop (s) {}
    bool placementReshaped (SxPlacement*, const SxPlacement&) override { return record ("reshaped"); }
    bool placementMoved (SxPlacement*, const SxPlacement& before) override
    {
        // Only moves keep a copy of the before state; the other calls leave just their log line.
        befores.push_back (before);
        return record ("moved");
    }
    bool groupReshaped (const std::vector<SxPlacement*>&, const std::vector<SxPlacement>&, SxPlacement&,
                        const SxPlacement&) override
    {
        return record ("groupReshaped");
    }
    bool groupMoved (const std::vector<SxPlacement*>&, const std::vector<SxPlacement>&, SxPlacement&,
                     const SxPlacement&) override
    {
        return record ("groupMoved");
    }
    bool record (const char* what)
    {
        // The line is written before the answer is returned, so a call that stops the chain is
        // still recorded.
        log.add (name + " " + what);
        return stop;
    }
    juce::String name;
    juce::StringArray& log;
    bool stop;
    std::vector<SxPlacement> befores;
};

enum class ToolKind
{
    placement,
    centreResize
};

inline std::unique_ptr<SxPlacementTool> makeTool (ToolKind kind)
{
    if (kind == ToolKind::centreResize)
        return std::make_unique<SxCenterResizePlacementTool> ("moveImageTool", juce::Image(), juce::Image(),
                                                              juce::Image());
    return std::make_unique<SxPlacementTool> ("placementTool", juce::Image(), juce::Image(), juce::Image());
}

/** A 200 x 200 picture (or the size given) in a 400 x 400 canvas at zoom 1, view = image x zoom + pan;
    the tool is current. Pointers go through the canvas's routing, so its list of pressed pointers is
    real. */
struct PlacementFixture
{
    explicit PlacementFixture (float zoom = 1.0f, juce::Point<float> pan = {}, ToolKind kind = ToolKind::placement,
                               int imageW = 200, int imageH = 200)
        : image (makeGradientImage (imageW, imageH)), toolPtr (makeTool (kind)), tool (*toolPtr)
    {
        host.canvas = &canvas;
        canvas.setSize (400, 400);
        canvas.setImage (image.get());
        canvas.setView (zoom, pan);
        tool.setCallback (&placements);
        tool.setDocument (&canvas);
        // The lambda captures this fixture's address, so the fixture must stay where it was built
        // while the tool can read its clock.
        tool.millisecondClock = [this] { return now; };
        host.setCurrentTool (&tool);
        // Last, so that repaints, renders and callback lines caused by the setup don't count
        // towards a test.
        clearRecords();
    }

    void clearRecords()
    {
        // Badge placements and the paint, delete and list call counters are not reset here; a test
        // that needs them from a certain point has to compare with an earlier value.
        canvas.repaints.clear();
        host.renderRegionCalls.clear();
        placements.changes.clear();
        placements.selections.clear();
        placements.log.clear();
    }

    /** A: centre (30, 20), 40 x 20, bounds (10, 10, 49, 29); B: centre (80, 60), 40 x 40, (60, 40, 99, 79). */
    void addAB (bool selectA, bool selectB)
    {
        a = placements.add (30.0f, 20.0f, 40.0f, 20.0f, selectA);
        b = placements.add (80.0f, 60.0f, 40.0f, 40.0f, selectB);
    }

    juce::Image paintOverlay()
    {
        // Starts fully transparent and matches the canvas size, so a pixel with any alpha was
        // painted by the tool.
        juce::Image out (juce::Image::ARGB, 400, 400, true);
        juce::Graphics g (out);
        tool.paintOverDocument (g, canvas.getImageViewBounds());
        return out;
    }

    bool key (const juce::KeyPress& k) { return tool.toolKeyPressed (k); }
    /** The nudge timer firing once its delay has passed on the hand clock. */
    void fireNudgeTimer()
    {
        // The clock moves before the callback runs, so the tool sees the delay as over: from 5000
        // the first call fires at 6000.
        now += 1000.0;
        tool.timerCallback (SxPlacementTool::nudgeTimerId);
    }
    bool arrow (int code) { return key (juce::KeyPress (code)); }

    //==============================================================================
    /** View point of an image point. */
    juce::Point<float> view (float x, float y) const
    {
        // With zoom 2 and pan (20, 20), image point (30, 20) becomes view point (80, 60).
        const auto v = canvas.imageToViewPoint (QuadPoint (x, y));
        return { v.x, v.y };
    }
    /** Pointer 0 at the view point of image (x, y), pressed where the last press was. */
    SxPointerEvent event (float x, float y, juce::ModifierKeys mods, int source = 0)
    {
        auto e = pointer (source, view (x, y), pressAt);
        e.mods = mods;
        return e;
    }
    void press (float x, float y, juce::ModifierKeys mods = {}, int source = 0)
    {
        // Must be set before event() is called, since that reads it as the press position. All
        // pointers share this one value, so pressing a second pointer also changes the press
        // position reported by later events of the first.
        pressAt = view (x, y);
        canvas.pointerDown (event (x, y, mods, source));
    }
    void drag (float x, float y, juce::ModifierKeys mods = {}, int source = 0)
    {
        canvas.pointerDrag (event (x, y, mods, source));
    }
    void release (float x, float y, juce::ModifierKeys mods = {}, int source = 0)
    {
        canvas.pointerUp (event (x, y, mods, source));
    }
    /** Press at `from`, one drag step to `to`, release there; image coordinates. */
    void pressDragRelease (QuadPoint from, QuadPoint to, juce::ModifierKeys mods = {})
    {
        press (from.x, from.y, mods);
        drag (to.x, to.y, mods);
        release (to.x, to.y, mods);
    }

    // Only for a fixture built with ToolKind::centreResize; with the plain tool the reference cast
    // throws std::bad_cast.
    SxCenterResizePlacementTool& centre() { return dynamic_cast<SxCenterResizePlacementTool&> (tool); }

    CanvasTestHost host;
    SxImageRef<SxImageRgbaBytes> image;
    RecordingCanvas canvas;
    RecordingPlacements placements;
    // Declared before the reference below, because members are initialised in declaration order
    // and the reference binds to what this pointer owns. Declared after the canvas and placements,
    // so the tool is destroyed before them.
    std::unique_ptr<SxPlacementTool> toolPtr;
    SxPlacementTool& tool;
    SxPlacement* a = nullptr;
    SxPlacement* b = nullptr;
    double now = 5000.0;
    juce::Point<float> pressAt;
};

/** A real collage (or puzzle) layer as the callback, with the tool as its placement tool. */
template <typename LayerType>
struct LayerPlacementFixture : public PlacementFixture
{
    LayerPlacementFixture()
    {
        layer.layerCallback = &host;
        layer.placementTool = &tool;
        // Replaces the recording callback set by the base, so placements gets no further reports
        // and tests look at the layer and the host instead.
        tool.setCallback (&layer);
    }

    PhotoJoinerPlacement* addTile (float x, float y, float w, float h, bool selected)
    {
        auto* tile = layer.createPlacement();
        tile->center = { x, y };
        tile->scale = { w, h };
        tile->isSelected = selected;
        tile->update();
        // The tile's picture shares its centre but is 200 x 200, the default image size, whatever
        // the size of the tile itself.
        tile->imagePlacement.center = tile->center;
        tile->imagePlacement.scale = { 200.0f, 200.0f };
        tile->imagePlacement.update();
        layer.tiles.push_back (tile);
        return tile;
    }

    LayerType layer;
};

inline const juce::ModifierKeys shiftKey (juce::ModifierKeys::shiftModifier);

inline PixelRect grown (PixelRect r, float m)
{
    // Works on the by-value copy, so the caller's rectangle is unchanged and the result can be
    // used inside an expression.
    growRect (r, m);
    return r;
}

inline PixelRect united (PixelRect a, const PixelRect& b)
{
    unionRect (a, b);
    return a;
}

inline void expectRect (const PixelRect& r, float l, float t, float rr, float b)
{
    EXPECT_FLOAT_EQ (r.left, l);
    EXPECT_FLOAT_EQ (r.top, t);
    EXPECT_FLOAT_EQ (r.right, rr);
    EXPECT_FLOAT_EQ (r.bottom, b);
}

inline void expectPoint (QuadPoint p, float x, float y)
{
    // An absolute tolerance of a thousandth of a unit, looser than the rectangle check, leaves
    // room for rounding in computed points.
    EXPECT_NEAR (p.x, x, 1.0e-3f);
    EXPECT_NEAR (p.y, y, 1.0e-3f);
}

// commandModifier is Ctrl on Linux and Windows and Command on macOS.
inline const juce::KeyPress ctrlA ('a', juce::ModifierKeys::commandModifier, 0);

/** Un-premultiplied pixel. */
inline juce::Colour px (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y); }

// Each channel may fall up to 15 short of 255, so slightly blended white still passes. Alpha is
// not checked.
inline bool isWhite (juce::Colour c) { return c.getRed() >= 240 && c.getGreen() >= 240 && c.getBlue() >= 240; }
} // namespace tessaly::test
