// Painting a widget tree into an image: the cost every snapshot-based render test pays.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Builds a row of twelve buttons once, untimed, then times one new snapshot of it per iteration.
static void BM_PaintButtonRow (benchmark::State& state)
{
    juce::Component row;
    juce::OwnedArray<juce::TextButton> buttons;
    for (int i = 0; i < 12; ++i)
    {
        auto* button = buttons.add (new juce::TextButton ("Button " + juce::String (i)));
        // The last button, i = 11, spans 880 to 958, so the 960-wide snapshot cuts none off.
        button->setBounds (i * 80, 0, 78, 30);
        row.addAndMakeVisible (button);
    }
    row.setBounds (0, 0, 960, 30);

    for (auto _ : state)
    {
        auto image = row.createComponentSnapshot (row.getLocalBounds(), true, 1.0f);
        // Pixel (10, 10) lies inside the first button.
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}
BENCHMARK (BM_PaintButtonRow)->Unit (benchmark::kMicrosecond);
