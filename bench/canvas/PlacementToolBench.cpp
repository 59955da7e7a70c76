// The placement tool's per-event overhead over a generated tile layout: hover tracking walks every
// placement, an arrow nudge moves every selected one, a drag step re-reads the list, a rubber-band
// release tests every placement. Each benchmark measures its reference (N calls of SxPlacement::update
// plus containsPoint or intersectsRect) in the same run and reports "vs_reference"; the drag frame is
// measured against the canvas's own refresh and paint of the same region.

#include "bench/BenchTiming.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/SxPlacementTool.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/LayerAppServices.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <functional>

namespace
{
/** A grid of slightly turned tiles over a 1401 x 1401 picture, as the collage generator lays them. */
struct Layout : public SxPlacementToolCallback
{
    explicit Layout (int count, bool selected)
    {
        const int perRow = (int) std::ceil (std::sqrt ((double) count));
        const float cell = 1401.0f / (float) perRow;
        for (int i = 0; i < count; ++i)
        {
            auto& p = storage.emplace_back();
            p.center = { cell * ((float) (i % perRow) + 0.5f), cell * ((float) (i / perRow) + 0.5f) };
            p.scale = { cell * 0.8f, cell * 0.7f };
            p.orientation = 0.05 * (double) ((i % 7) - 3);
            p.isSelected = selected;
            p.update();
            list.push_back (&p);
        }
    }

    void placementChanged (SxPlacementTool*, SxPlacement*, const SxPlacement&, bool) override {}
    std::vector<SxPlacement*> getPlacementsForTool (SxPlacementTool*) override { return list; }
    void tileSelectionChanged (SxPlacementTool*, SxPlacement*) override {}
    void deletePlacementsForTool (SxPlacementTool*) override {}

    std::deque<SxPlacement> storage;
    std::vector<SxPlacement*> list;
};

/** Stands in for the controller: the render only counts, or with a hook does the hook's work. */
struct CountingServices : public LayerAppServices
{
    void setCurrentTool (SxTool*) override {}
    SxTool* getCurrentTool() override { return nullptr; }
    void renderRegion (const PixelRect& region, bool) override
    {
        lastRegion = region;
        if (render)
            render (region);
        benchmark::DoNotOptimize (region.left);
    }
    std::function<void (const PixelRect&)> render;
    PixelRect lastRegion;
    SxTool* getPanTool() override { return nullptr; }
    bool usesToolTabBar() override { return false; }
    int getMaxLayerCount() override { return -1; }
    bool showsOverlayOnLayerLoad() override { return false; }
};

struct Setup
{
    Setup (int count, bool selected) : layout (count, selected), image (makeSxImage<SxImageRgbaBytes> (1401, 1401))
    {
        previous = setLayerAppServices (&services);
        canvas.setSize (1600, 1000);
        canvas.setImage (image.get());
        tool.setDocument (&canvas);
        tool.setCallback (&layout);
    }
    ~Setup()
    {
        canvas.setImage (nullptr);
        setLayerAppServices (previous);
    }

    /** Best time of N updates and rectangle tests against the band a rubber band drags. */
    double rectReferenceSeconds (const PixelRect& band)
    {
        return bestSecondsOf (
            [&]
            {
                int hits = 0;
                for (auto* p : layout.list)
                {
                    p->update();
                    hits += p->intersectsRect (band) ? 1 : 0;
                }
                benchmark::DoNotOptimize (hits);
            });
    }

    SxPointerEvent at (float imageX, float imageY, juce::ModifierKeys mods = {})
    {
        const auto view = canvas.imageToViewPoint ({ imageX, imageY });
        SxPointerEvent event;
        event.position = { view.x, view.y };
        event.mods = mods;
        return event;
    }

    /** Best time of N updates and hit tests at a point no tile covers. */
    double referenceSeconds()
    {
        return bestSecondsOf (
            [&]
            {
                int hits = 0;
                for (auto* p : layout.list)
                {
                    p->update();
                    hits += p->containsPoint ({ 1400.5f, 1400.5f }) ? 1 : 0;
                }
                benchmark::DoNotOptimize (hits);
            });
    }

    Layout layout;
    CountingServices services;
    LayerAppServices* previous = nullptr;
    SxImageRef<SxImageRgbaBytes> image;
    GenericAppDocument canvas { false };
    SxPlacementTool tool { "placementTool", {}, {}, {} };
};

// The pointer over the picture's last corner, where no tile lies: the walk visits every placement.
void BM_HoverHitTest (benchmark::State& state)
{
    Setup s ((int) state.range (0), false);
    const auto reference = s.referenceSeconds();
    const auto view = s.canvas.imageToViewPoint ({ 1400.5f, 1400.5f });
    SxPointerEvent event;
    event.position = { view.x, view.y };
    runAgainst (state, reference, [&] { s.tool.documentMouseMove (event); });
    state.SetComplexityN (state.range (0));
}

// Every tile selected, right and left in turn so that the layout stays put: one held arrow's presses
// (the key release, which only arms the commit timer, is not part of a step).
void BM_NudgeStep (benchmark::State& state)
{
    Setup s ((int) state.range (0), true);
    const auto reference = s.referenceSeconds();
    bool right = true;
    runAgainst (state, reference,
                [&]
                {
                    s.tool.toolKeyPressed (juce::KeyPress (right ? juce::KeyPress::rightKey : juce::KeyPress::leftKey));
                    right = ! right;
                });
    s.tool.stopTimer (SxPlacementTool::nudgeTimerId);
    state.SetComplexityN (state.range (0));
}

// One tile of N selected and grabbed inside; each step moves it a pixel and back. The pointer records go
// to the tool directly, as the canvas hands them on.
void BM_PlacementDragStep (benchmark::State& state)
{
    Setup s ((int) state.range (0), false);
    auto* grabbed = s.layout.list[s.layout.list.size() / 2];
    grabbed->isSelected = true;
    const auto reference = s.referenceSeconds();
    const auto c = grabbed->center;
    s.tool.documentMouseDown (s.at (c.x, c.y));
    bool out = true;
    runAgainst (state, reference,
                [&]
                {
                    s.tool.documentMouseDrag (s.at (c.x + (out ? 1.0f : 0.0f), c.y));
                    out = ! out;
                });
    s.tool.documentMouseUp (s.at (c.x, c.y));
    state.SetComplexityN (state.range (0));
}

// A band from outside the picture over its top-left quarter: the press, one step and the release that
// tests every placement and rebuilds the selection box.
void BM_RubberBandRelease (benchmark::State& state)
{
    Setup s ((int) state.range (0), false);
    s.tool.rubberBandEnabled = true;
    const PixelRect band { -40.0f, -40.0f, 700.0f, 700.0f };
    const auto reference = s.rectReferenceSeconds (band);
    runAgainst (state, reference,
                [&]
                {
                    s.tool.documentMouseDown (s.at (band.left, band.top));
                    s.tool.documentMouseDrag (s.at (band.right, band.bottom));
                    s.tool.documentMouseUp (s.at (band.right, band.bottom));
                });
    state.SetComplexityN (state.range (0));
}

// A whole drag frame with 200 tiles on the 1401 x 1401 working image: the tool's step, a stand-in
// render that copies the region into the working image and refreshes the canvas there, and the paint of
// the repainted area; against the canvas's refresh and paint of the same region alone.
void BM_PlacementDragFrame (benchmark::State& state)
{
    Setup s (200, false);
    s.canvas.setImage (nullptr);
    for (int y = 0; y < 1401; ++y)
    {
        auto* row = s.image->getRow (y);
        for (int x = 0; x < 1401; ++x)
        {
            row[4 * x] = 255;
            row[4 * x + 1] = (juce::uint8) x;
            row[4 * x + 2] = (juce::uint8) y;
            row[4 * x + 3] = (juce::uint8) (x + y);
        }
    }
    auto rendered = makeSxImage<SxImageRgbaBytes> (*s.image);
    s.canvas.setImage (s.image.get());
    s.canvas.setView (1.0f, { 100.0f, -200.0f });
    juce::Image frame (juce::Image::ARGB, 1600, 1000, true, juce::SoftwareImageType());

    const auto viewArea = [&s] (const PixelRect& r)
    {
        const auto v = s.canvas.imageToViewRect (r);
        return juce::Rectangle<int> ((int) v.left, (int) v.top, (int) (v.right - v.left + 1.0f),
                                     (int) (v.bottom - v.top + 1.0f));
    };
    const auto paint = [&] (juce::Rectangle<int> area)
    {
        juce::Graphics g (frame);
        g.reduceClipRegion (area);
        s.canvas.paintEntireComponent (g, true);
        benchmark::DoNotOptimize (frame.getPixelAt (area.getCentreX(), area.getCentreY()));
    };
    const auto refresh = [&] (const PixelRect& r)
    {
        const int x0 = std::max (0, (int) r.left), x1 = std::min (1400, (int) r.right);
        for (int y = std::max (0, (int) r.top); y <= std::min (1400, (int) r.bottom); ++y)
            std::memcpy (s.image->getRow (y) + 4 * x0, rendered->getRow (y) + 4 * x0, (size_t) (x1 - x0 + 1) * 4);
        s.canvas.refreshImageRegion (r);
    };
    s.services.render = refresh;

    // A tile in the middle of the view.
    auto* grabbed = s.layout.list[7 * 15 + 5];
    grabbed->isSelected = true;
    const auto c = grabbed->center;
    s.tool.documentMouseDown (s.at (c.x, c.y));
    s.tool.documentMouseDrag (s.at (c.x + 1.0f, c.y));
    const auto region = s.services.lastRegion;

    s.services.render = nullptr;
    const double reference = bestSecondsOf (
        [&]
        {
            s.canvas.refreshImageRegion (region);
            paint (viewArea (region));
        });
    s.services.render = refresh;

    bool out = false;
    runAgainst (state, reference,
                [&]
                {
                    s.tool.documentMouseDrag (s.at (c.x + (out ? 1.0f : 0.0f), c.y));
                    out = ! out;
                    paint (viewArea (s.services.lastRegion));
                });
    s.tool.documentMouseUp (s.at (c.x, c.y));
    s.canvas.setImage (nullptr);
}
} // namespace

BENCHMARK (BM_PlacementDragStep)
    ->Arg (100)
    ->Arg (1000)
    ->Arg (5000)
    ->Unit (benchmark::kMicrosecond)
    ->Complexity (benchmark::oN);
BENCHMARK (BM_RubberBandRelease)
    ->Arg (100)
    ->Arg (1000)
    ->Arg (5000)
    ->Unit (benchmark::kMicrosecond)
    ->Complexity (benchmark::oN);
BENCHMARK (BM_PlacementDragFrame)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_HoverHitTest)
    ->Arg (100)
    ->Arg (1000)
    ->Arg (5000)
    ->Unit (benchmark::kMicrosecond)
    ->Complexity (benchmark::oN);
BENCHMARK (BM_NudgeStep)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMicrosecond)->Complexity (benchmark::oN);
