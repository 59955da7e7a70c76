// One glide frame of a settings page (timer 100 plus the software repaint of the visible area),
// against a bare viewport moved by the same step with the same repaint, at 50 and 500 rows.

#include "toolkit_support/SettingsPage.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int stepPixels = 28; // what a 1 px/ms glide moves in its first frame

struct Frame
{
    explicit Frame (int rows) : page (tessaly::test::makeSettingsPage (rows)), scroller (*page->getScroller())
    {
        maxY = page->getInnerComponent()->getHeight() - scroller.getViewHeight();
    }

    void repaint()
    {
        juce::Graphics g (canvas);
        page->paintEntireComponent (g, true);
    }

    void wrapIfAtTheEnd()
    {
        if (scroller.getViewPositionY() + stepPixels > maxY)
            scroller.juce::Viewport::setViewPosition (0, 0);
    }

    std::unique_ptr<SxLayoutComponent> page;
    SxScroller& scroller;
    int maxY = 0;
    juce::Image canvas { juce::Image::ARGB, 256, 600, true, juce::SoftwareImageType() };
};

void BM_GlideFrame (benchmark::State& state)
{
    Frame frame ((int) state.range (0));

    for (auto _ : state)
    {
        frame.wrapIfAtTheEnd();
        frame.scroller.speed = 1.0f;
        frame.scroller.direction = 1;
        frame.scroller.timerCallback (SxScroller::momentumTimer);
        frame.repaint();
        benchmark::DoNotOptimize (frame.canvas.getPixelAt (10, 10));
    }

    frame.scroller.stopTimer (SxScroller::momentumTimer);
}

void BM_BareViewportFrame (benchmark::State& state)
{
    Frame frame ((int) state.range (0));

    for (auto _ : state)
    {
        frame.wrapIfAtTheEnd();
        auto& viewport = static_cast<juce::Viewport&> (frame.scroller);
        viewport.setViewPosition (0, viewport.getViewPositionY() + stepPixels);
        frame.repaint();
        benchmark::DoNotOptimize (frame.canvas.getPixelAt (10, 10));
    }
}
} // namespace

BENCHMARK (BM_GlideFrame)->Arg (50)->Arg (500)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_BareViewportFrame)->Arg (50)->Arg (500)->Unit (benchmark::kMicrosecond);
