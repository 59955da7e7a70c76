// Building a three-column image list of 100 thumbnails (130 x 130, from a pack written with the pack
// writer) with the thumbnail cache warm and cold. The targets, measured within one run (counters): a
// warm build takes under a quarter of a cold one ("warm_over_cold"), and a cold build stays within
// 1.5x of decoding the same 100 thumbnails alone ("cold_over_decode").

#include "imaging/ResourcePack.h"
#include "panels/GenericImageList.h"
#include "panels/ImageListSource.h"
#include "panels/ImageListThumbnailCache.h"
#include "resources/pack/ResourcePackWriter.h"
#include "toolkit_support/RecordingHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
constexpr int itemCount = 100;
constexpr int thumbnailSize = 130;
const char* const group = "Thumbnail_Bench";

/** A pack of 100 distinct thumbnails, served through TESSALY_RESOURCE_PACK while it lives. */
struct BenchPack
{
    BenchPack() : file (juce::File::createTempFile (".bin"))
    {
        ResourcePackWriter writer;
        juce::Random random (7);
        for (int i = 0; i < itemCount; ++i)
        {
            juce::Image image (juce::Image::ARGB, thumbnailSize, thumbnailSize, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
            for (int s = 0; s < 12; ++s)
            {
                g.setColour (juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
                g.fillEllipse (random.nextFloat() * 110.0f, random.nextFloat() * 110.0f, 20.0f, 20.0f);
            }
            juce::MemoryOutputStream png;
            juce::PNGImageFormat().writeImageToStream (image, png);
            names.add ("Item" + juce::String (i));
            writer.addItem (group, names[i] + ".png", png.getMemoryBlock());
        }
        writer.writeToFile (file);
        ::setenv ("TESSALY_RESOURCE_PACK", file.getFullPathName().toRawUTF8(), 1);
        resetResourceIndex();
    }

    ~BenchPack()
    {
        ::unsetenv ("TESSALY_RESOURCE_PACK");
        resetResourceIndex();
        file.deleteFile();
    }

    juce::File file;
    juce::StringArray names;
};

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Builds one list as its owner does, then takes it down; returns the build's time. */
double buildOnce (juce::Component& panel)
{
    const auto start = std::chrono::steady_clock::now();
    GenericImageList list (false, false, {}, false);
    auto source = *ImageListSource::find ("backgroundPaperImageList");
    source.thumbnailGroup = group;
    source.setUpClosedButtonList (list, panel, nullptr);
    const double seconds = secondsSince (start);
    benchmark::DoNotOptimize (list.getItemButtons().data());
    panel.removeChildComponent (&list);
    return seconds;
}
} // namespace

static void BM_ImageListBuildWarmAndCold (benchmark::State& state)
{
    BenchPack pack;
    tessaly::test::RecordingHost host;
    juce::Component panel;
    host.getEffectControlComponent()->addAndMakeVisible (panel);
    panel.setBounds (0, 40, 256, 600);

    double cold = 0.0, warm = 0.0, decode = 0.0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (auto& name : pack.names)
            benchmark::DoNotOptimize (loadResourceImage (group, name));
        decode += secondsSince (start);

        ImageListThumbnailCache::clear();
        cold += buildOnce (panel);
        warm += buildOnce (panel);
    }

    host.getEffectControlComponent()->removeChildComponent (&panel);
    ImageListThumbnailCache::clear();
    const auto n = (double) state.iterations();
    state.counters["decode_ms"] = 1000.0 * decode / n;
    state.counters["cold_ms"] = 1000.0 * cold / n;
    state.counters["warm_ms"] = 1000.0 * warm / n;
    state.counters["warm_over_cold"] = warm / cold;
    state.counters["cold_over_decode"] = cold / decode;
}
BENCHMARK (BM_ImageListBuildWarmAndCold)->Unit (benchmark::kMillisecond)->MinTime (2.0);
