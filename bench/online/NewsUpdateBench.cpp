// The news update step on the message thread for ten new items with 2-megapixel pictures, beside
// JPEG-encoding those ten pictures measured in the same run ("vs_reference"; the target is below 0.25).
// The items come from a loopback server through the real worker; only the update step is timed.

#include "bench/BenchTiming.h"

#include "online/OnlineEndpoints.h"
#include "online/SxNewsController.h"
#include "online/SxNewsControllerCallback.h"

#include "harness/TestHarness.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPaths.h"
#include "support/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{
// Serves ten generated pictures from a loopback server and has a news controller fetch them afresh
// in each iteration. The served list names ten item documents, and each document names its
// picture. A controller subclass adds up the time spent in its update step, while a callback
// counts reports so that the benchmark knows when to stop pumping messages. The mean update time
// is then divided by the time taken to encode the same pictures.
constexpr int itemCount = 10;
constexpr int pictureWidth = 1732, pictureHeight = 1155; // 2.0 megapixels

// Red rises with x and green with y, so x = 866 gives 866 * 255 / 1732 = 127. Blue is noise from
// 128 to 151, and it alone tells one seed's picture from another's; a fixed seed repeats the same
// picture in every run.
juce::Image benchPicture (int seed)
{
    juce::Image picture (juce::Image::RGB, pictureWidth, pictureHeight, false);
    juce::Random random (seed);
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x)
            pixels.setPixelColour (x, y,
                                   juce::Colour ((juce::uint8) (x * 255 / pictureWidth),
                                                 (juce::uint8) (y * 255 / pictureHeight),
                                                 (juce::uint8) (128 + random.nextInt (24))));
    return picture;
}

std::string encodeJpeg (const juce::Image& picture, float quality)
{
    SxJPEGImageFormat jpeg;
    jpeg.setQuality (quality);
    juce::MemoryOutputStream out;
    jpeg.writeImageToStream (picture, out);
    // The length is passed explicitly because JPEG data contains zero bytes, which would cut short
    // a string built from the pointer alone.
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

struct Counter : public SxNewsControllerCallback
{
    void newsCountChanged (int, int) override { ++reports; }
    int reports = 0;
};

/** Times the update step and nothing else. */
struct TimedController : public SxNewsController
{
    using SxNewsController::SxNewsController;

    // Runs while the benchmark pumps messages. The time is added rather than assigned, so several
    // updates before the pump stops are all counted.
    void handleAsyncUpdate() override
    {
        const auto start = std::chrono::steady_clock::now();
        SxNewsController::handleAsyncUpdate();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    double seconds = 0;
};

void NewsUpdateStepTenNewItems (benchmark::State& state)
{
    const auto home = juce::File::createTempFile ("news-bench");
    // The call above only picks an unused name, so the directory has to be made here.
    home.createDirectory();
    ::setenv ("XDG_DATA_HOME", home.getFullPathName().toRawUTF8(), 1);
    // Proxy settings inherited from the shell could send the loopback requests elsewhere, so they
    // are cleared before any download starts.
    for (auto* proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
        ::unsetenv (proxy);
    ::setenv ("no_proxy", "127.0.0.1", 1);

    tessaly::test::LoopbackHttpServer server;
    const auto origin = "http://127.0.0.1:" + juce::String (server.getPort());
    std::vector<juce::Image> pictures;
    std::string list;

    // Item 3, for example, gets the id 103: the list names /n/103.nw, and that document points to
    // /p/103.jpg.
    for (int i = 0; i < itemCount; ++i)
    {
        pictures.push_back (benchPicture (i));
        const auto id = std::to_string (100 + i);

        SxPropertySet set;
        set.setIntValue ("newsID", 100 + i);
        set.setStringValue ("imageURL", origin + "/p/" + id + ".jpg");
        set.setStringValue ("navigateToURL", "https://example.org/" + id);
        tessaly::test::LoopbackHttpServer::Route document, image;
        document.body = set.createPlistXml()->toString().toStdString();
        image.body = encodeJpeg (pictures.back(), 0.85f);
        server.setRoute ("/n/" + id + ".nw", document);
        server.setRoute ("/p/" + id + ".jpg", image);
        list += (origin + "/n/" + id + ".nw\n").toStdString();
    }

    tessaly::test::LoopbackHttpServer::Route listRoute;
    listRoute.body = list;
    server.setRoute (OnlineEndpoints::newsListPath, listRoute);

    // The reference: the cache's JPEG of the ten pictures.
    const double encodeSeconds = bestSecondsOf (
        [&]
        {
            for (const auto& picture : pictures)
                benchmark::DoNotOptimize (encodeJpeg (picture, 0.8f));
        },
        3);

    const auto endpoints = OnlineEndpoints::forServer (origin);
    double updateSeconds = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        // Clears what the previous iteration stored, so the ten items count as new each time.
        SxPaths::getProductDataFolder().getChildFile ("News").deleteRecursively();
        // Declared before the controller, which holds a pointer to it, so it is destroyed after
        // the controller.
        Counter counter;
        TimedController controller (SxNewsProduct { "Tessaly Pro", "com.korvalab.tessalypro" }, endpoints);
        // Set before the download starts, so that no report can be missed.
        controller.callback = &counter;
        controller.startNewsDownload();
        tessaly::test::pumpUntil ([&] { return counter.reports > 0; }, 60000);
        state.ResumeTiming();

        // Also catches a wait that ran out with fewer than ten items shown, whose time would not
        // be comparable.
        if (controller.getShownItems().size() != (size_t) itemCount)
            state.SkipWithError ("the items did not arrive");
        updateSeconds += controller.seconds;
        // Only the update's own seconds are reported as the iteration time; the download and the
        // pumping stay out of it.
        state.SetIterationTime (controller.seconds);
    }

    // The lower bound of 1 avoids a division by zero when no iteration ran.
    const double perUpdate = updateSeconds / (double) std::max<int64_t> (1, state.iterations());
    state.counters["update_ms"] = perUpdate * 1000.0;
    state.counters["jpeg_encode_ms"] = encodeSeconds * 1000.0;
    state.counters["vs_reference"] = perUpdate / encodeSeconds;
    home.deleteRecursively();
}
} // namespace

// The count is fixed because the manual time covers only a small part of each iteration; left to
// reach a minimum time, the library could repeat the whole download many times.
BENCHMARK (NewsUpdateStepTenNewItems)->UseManualTime()->Unit (benchmark::kMillisecond)->Iterations (5);
