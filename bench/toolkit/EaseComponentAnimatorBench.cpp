// One frame of the eased animator: a relayout slides every row of a settings list, the animator
// steps all tasks, and the visible 256 x 600 area is repainted with the software renderer. The
// targets: a frame costs at most 1.5x the repaint of the same area with nothing moving, and a step
// of 100 tasks at most 2.2x a step of 50. Both ratios are measured within one run (counters).

#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxEasing.h"
#include "toolkit/SxLabel.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int rowHeight = 34;
constexpr int listWidth = 256;
const juce::Rectangle<int> visibleArea (0, 0, listWidth, 600);

struct RowList
{
    explicit RowList (int rowCount)
    {
        list.setBounds (0, 0, listWidth, rowHeight * (rowCount + 1));

        for (int i = 0; i < rowCount; ++i)
        {
            auto* row = rows.add (new SxColorComponent());
            row->setColorValue (i % 2 == 0 ? 0x4D4D4DFF : 0x414141FF);
            list.addAndMakeVisible (row);
            row->setBounds (0, i * rowHeight, listWidth, rowHeight);

            // The row owns its caption (an SxComponent deletes its children).
            auto* caption = new SxLabel ("caption", "Row " + juce::String (i));
            row->addAndMakeVisible (caption);
            caption->setBounds (10, 5, 200, 24);
        }
    }

    // A relayout: every row slides a whole list length up or down, and back when it arrives.
    void slide (EaseComponentAnimator& animator, bool down)
    {
        for (int i = 0; i < rows.size(); ++i)
        {
            const int y = down ? (i + 1) * rowHeight : i * rowHeight;
            animator.animateComponent (rows[i], { 0, y + (down ? 400 : 0), listWidth, rowHeight }, 1500, false,
                                       SxEaseType::quadInOut, 1.0f, 1.0, 1.0);
        }
    }

    void repaintVisibleArea (juce::Image& target)
    {
        juce::Graphics g (target);
        list.paintEntireComponent (g, false);
    }

    juce::Component list;
    juce::OwnedArray<SxColorComponent> rows;
};

double seconds (juce::int64 ticks) { return juce::Time::highResolutionTicksToSeconds (ticks); }

void keepRunning (EaseComponentAnimator& animator, RowList& rows, bool& down)
{
    if (animator.getNumTasks() < rows.rows.size())
    {
        animator.cancelAllAnimations (true);
        down = ! down;
        rows.slide (animator, down);
    }
}
} // namespace

static void BM_AnimatorFrameAgainstStillRepaint (benchmark::State& state)
{
    RowList rows (50);
    EaseComponentAnimator animator;
    bool down = true;
    rows.slide (animator, down);
    juce::Image target (juce::Image::ARGB, visibleArea.getWidth(), visibleArea.getHeight(), true,
                        juce::SoftwareImageType());
    RowList still (50);

    juce::int64 stillTicks = 0, frameTicks = 0;

    for (auto _ : state)
    {
        auto t0 = juce::Time::getHighResolutionTicks();
        still.repaintVisibleArea (target);
        auto t1 = juce::Time::getHighResolutionTicks();
        animator.timerCallback();
        rows.repaintVisibleArea (target);
        auto t2 = juce::Time::getHighResolutionTicks();

        stillTicks += t1 - t0;
        frameTicks += t2 - t1;
        benchmark::DoNotOptimize (target.getPixelAt (10, 10));

        state.PauseTiming();
        keepRunning (animator, rows, down);
        state.ResumeTiming();
    }

    state.counters["frame_ms"] = 1000.0 * seconds (frameTicks) / (double) state.iterations();
    state.counters["still_ms"] = 1000.0 * seconds (stillTicks) / (double) state.iterations();
    state.counters["frame_over_still"] = seconds (frameTicks) / seconds (stillTicks);
}
BENCHMARK (BM_AnimatorFrameAgainstStillRepaint)->Unit (benchmark::kMillisecond);

static void BM_AnimatorStepScaling (benchmark::State& state)
{
    RowList fifty (50), hundred (100);
    EaseComponentAnimator smallAnimator, largeAnimator;
    bool smallDown = true, largeDown = true;
    fifty.slide (smallAnimator, smallDown);
    hundred.slide (largeAnimator, largeDown);

    juce::int64 smallTicks = 0, largeTicks = 0;

    for (auto _ : state)
    {
        auto t0 = juce::Time::getHighResolutionTicks();
        smallAnimator.timerCallback();
        auto t1 = juce::Time::getHighResolutionTicks();
        largeAnimator.timerCallback();
        auto t2 = juce::Time::getHighResolutionTicks();

        smallTicks += t1 - t0;
        largeTicks += t2 - t1;

        state.PauseTiming();
        keepRunning (smallAnimator, fifty, smallDown);
        keepRunning (largeAnimator, hundred, largeDown);
        state.ResumeTiming();
    }

    state.counters["step50_us"] = 1.0e6 * seconds (smallTicks) / (double) state.iterations();
    state.counters["step100_us"] = 1.0e6 * seconds (largeTicks) / (double) state.iterations();
    state.counters["step100_over_step50"] = seconds (largeTicks) / seconds (smallTicks);
}
BENCHMARK (BM_AnimatorStepScaling)->Unit (benchmark::kMicrosecond);
