// Rebuilding the preset thumbnail list over 10, 100 and 500 full-form presets, each with its embedded
// 400 x 400 JPEG. The targets, measured within one run (counters): the time per preset stays flat as the
// count grows ("us_per_preset"), and at 100 presets a rebuild stays within 1.5x of decoding the same
// 100 JPEGs alone ("rebuild_over_decode").

#include "app/SettingsContainer.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPropertySet.h"
#include "presets/PresetFolderLayout.h"
#include "presets/PresetImageList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace
{
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** A data folder of its own (XDG_DATA_HOME) holding count presets, and their JPEGs kept in memory. */
struct BenchPresets
{
    explicit BenchPresets (int count) : home (juce::File::createTempFile ("presetbench"))
    {
        // createTempFile() only picks an unused name, so the folder itself has to be made here.
        home.createDirectory();
        ::setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
        // Asked for after XDG_DATA_HOME is set, so the presets land in this benchmark's own
        // folder.
        const juce::File folder (PresetFolderLayout::getEffectPresetsFolder());
        folder.createDirectory();

        // The fixed seed draws the same pictures in each run, which keeps JPEG sizes and decode
        // times comparable.
        juce::Random random (11);
        SxPropertySet body;
        body.setIntValue ("version", 3);

        for (int i = 0; i < count; ++i)
        {
            // The pixels may start uncleared because fillAll() below covers them all.
            juce::Image thumbnail (juce::Image::RGB, SettingsContainer::thumbnailSide, SettingsContainer::thumbnailSide,
                                   false);
            {
                // The inner scope ends the drawing context before the picture is encoded.
                juce::Graphics g (thumbnail);
                // The OR forces full opacity: 0x00123456 becomes 0xff123456.
                g.fillAll (juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
                for (int s = 0; s < 40; ++s)
                {
                    g.setColour (juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
                    // nextFloat() stays below 1, so a 40 pixel circle ends within 360 + 40 = 400
                    // pixels.
                    g.fillEllipse (random.nextFloat() * 360.0f, random.nextFloat() * 360.0f, 40.0f, 40.0f);
                }
            }

            juce::MemoryOutputStream file;
            SettingsContainer::writeFullContainer (file, body, false, thumbnail);
            folder.getChildFile ("Preset " + juce::String (i) + ".pre")
                .replaceWithData (file.getData(), file.getDataSize());

            // The same picture is encoded again on its own, so the decode baseline works on the
            // same images as the list.
            juce::MemoryOutputStream jpeg;
            SettingsContainer::writeThumbnailJpeg (jpeg, thumbnail);
            jpegs.push_back (jpeg.getMemoryBlock());
        }
    }

    ~BenchPresets()
    {
        ::unsetenv ("XDG_DATA_HOME");
        home.deleteRecursively();
    }

    juce::File home;
    std::vector<juce::MemoryBlock> jpegs;
};
} // namespace

static void BM_PresetListRebuild (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    // Declared before the list, so the files exist when the list is built and are deleted only
    // after it is destroyed.
    BenchPresets presets (count);
    PresetImageList list ("", false);
    list.setSize (600, 128);

    double rebuild = 0.0, decode = 0.0;
    for (auto _ : state)
    {
        // Decoding and rebuilding alternate within each iteration, so a slow spell of the machine
        // tends to affect both sides of the ratio.
        auto start = std::chrono::steady_clock::now();
        for (const auto& jpeg : presets.jpegs)
            benchmark::DoNotOptimize (SxImageFormatRegistry::loadFrom (jpeg.getData(), jpeg.getSize()));
        decode += secondsSince (start);

        start = std::chrono::steady_clock::now();
        list.rebuild();
        rebuild += secondsSince (start);
        benchmark::DoNotOptimize (list.getThumbnailButtons().data());
    }

    // A list that missed presets would look fast, so a wrong count turns the result into an error.
    if (list.getThumbnailButtons().size() != (size_t) count)
        state.SkipWithError ("the list does not show every preset");

    const auto n = (double) state.iterations();
    state.counters["rebuild_ms"] = 1000.0 * rebuild / n;
    state.counters["decode_ms"] = 1000.0 * decode / n;
    // For example, 0.5 s of rebuilding over 10 iterations with 100 presets gives 500 microseconds
    // per preset.
    state.counters["us_per_preset"] = 1.0e6 * rebuild / n / count;
    state.counters["rebuild_over_decode"] = rebuild / decode;
}
// Each of the three sizes runs for at least one second.
BENCHMARK (BM_PresetListRebuild)->Arg (10)->Arg (100)->Arg (500)->Unit (benchmark::kMillisecond)->MinTime (1.0);
