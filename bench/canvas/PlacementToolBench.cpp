// The placement tool's per-event overhead over a generated tile layout: hover tracking walks every
// placement, an arrow nudge moves every selected one. Each benchmark measures its reference (N calls of
// SxPlacement::update plus containsPoint) in the same run and reports "vs_reference".

#include "canvas/GenericAppDocument.h"
#include "canvas/SxPlacementTool.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/LayerAppServices.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <deque>

namespace
{
using Clock = std::chrono::steady_clock;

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

/** Stands in for the controller: the render only counts. */
struct CountingServices : public LayerAppServices
{
    void setCurrentTool (SxTool*) override {}
    SxTool* getCurrentTool() override { return nullptr; }
    void renderRegion (const PixelRect& region, bool) override { benchmark::DoNotOptimize (region.left); }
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

    /** Best time of N updates and hit tests at a point no tile covers. */
    double referenceSeconds()
    {
        double best = 1e30;
        for (int r = 0; r < 20; ++r)
        {
            const auto start = Clock::now();
            int hits = 0;
            for (auto* p : layout.list)
            {
                p->update();
                hits += p->containsPoint ({ 1400.5f, 1400.5f }) ? 1 : 0;
            }
            benchmark::DoNotOptimize (hits);
            best = std::min (best, std::chrono::duration<double> (Clock::now() - start).count());
        }
        return best;
    }

    Layout layout;
    CountingServices services;
    LayerAppServices* previous = nullptr;
    SxImageRef<SxImageRgbaBytes> image;
    GenericAppDocument canvas { false };
    SxPlacementTool tool { "placementTool", {}, {}, {} };
};

template <typename F>
void runAgainst (benchmark::State& state, double referenceSeconds, F&& body)
{
    const auto start = Clock::now();
    for (auto _ : state)
        body();
    const double perIteration = std::chrono::duration<double> (Clock::now() - start).count() /
                                (double) std::max<int64_t> (1, state.iterations());
    state.counters["vs_reference"] = perIteration / referenceSeconds;
}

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
} // namespace

BENCHMARK (BM_HoverHitTest)
    ->Arg (100)
    ->Arg (1000)
    ->Arg (5000)
    ->Unit (benchmark::kMicrosecond)
    ->Complexity (benchmark::oN);
BENCHMARK (BM_NudgeStep)->Arg (100)->Arg (1000)->Arg (5000)->Unit (benchmark::kMicrosecond)->Complexity (benchmark::oN);
