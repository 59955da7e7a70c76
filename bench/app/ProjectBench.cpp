// Saving and opening a project of a 24 MP original through the controller, beside the compressed
// image value's own store and read of the same picture in the same iterations ("x image value").
// The stack holds only the photo layer, so what is measured is the container around the image.

#include "app/TessalyAppComponent.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
double secondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void BM_ProjectSaveAndOpen24MP (benchmark::State& state)
{
    // A home of its own: the project operations write the user's settings and the crop copy.
    const auto home = juce::File::createTempFile ("project-bench");
    home.createDirectory();
    for (auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        setenv (variable, home.getChildFile (variable).getFullPathName().toRawUTF8(), 1);

    auto* photo = loadImageFile (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("building.jpg").getFullPathName());
    auto* original = new SxImageRgbaBytes (6000, 4000);
    original->resampleRect (*photo, PixelRect::wholeImage (photo->width, photo->height),
                            PixelRect::wholeImage (6000, 4000), 1);
    photo->decRef();

    {
        TessalyAppComponent controller;
        controller.initialise();
        controller.originalImage = original;
        controller.workingImage = new SxImageRgbaBytes (1401, 934);
        auto* layer = new StaticImageLayer();
        layer->sourceImage = controller.workingImage;
        Layer::setLayerManagerRecursive (layer, controller.getLayerManager());
        controller.getLayerManager()->insertLayerAt (layer, 0);
        const auto file = home.getChildFile ("bench.jhp");

        double project = 0.0, value = 0.0;

        for (auto _ : state)
        {
            project += secondsOf (
                [&]
                {
                    controller.saveProject (file);
                    controller.openProject (file);
                });
            value += secondsOf (
                [&]
                {
                    SxPropertySet set;
                    controller.originalImage->saveToPropertySet (set, "ORIG_IMAGE", false);
                    auto* back = SxImageRgbaBytes::createFromPropertySet (set, "ORIG_IMAGE", false);
                    benchmark::DoNotOptimize (back);
                    back->decRef();
                });
        }

        state.counters["x image value"] = project / value;
    }

    home.deleteRecursively();
}
BENCHMARK (BM_ProjectSaveAndOpen24MP)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
