// The plug-in session's own costs on a 24 MP RGB 16-bit request with a colour profile, each beside
// the work it cannot avoid, measured in the same iterations (wall time, "x reference"):
//   readHostImage beside a plain read of the file, the codec's parse and decode and the profile
//   conversion; the write-back (writeHostPixels and the result file) beside the codec's encode and a
//   plain write of the same bytes.

#include "ExchangeHostSimulator.h"
#include "app/TessalyAppComponent.h"
#include "app/exchange/HostPixels.h"
#include "imaging/SxImageRgbaBytes.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdlib>

namespace
{
/** The controller without what follows the read (working image, layers): readHostImage alone. */
struct ReadOnlyController : public TessalyAppComponent
{
    void applyHostSessionSettings() override {}
};

juce::MemoryBlock wideProfile()
{
    cmsCIExyY white;
    cmsWhitePointFromTemp (&white, 6504);
    const cmsCIExyYTRIPLE primaries { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 }, { 0.15, 0.06, 1.0 } };
    cmsToneCurve* gamma = cmsBuildGamma (nullptr, 2.2);
    cmsToneCurve* curves[3] = { gamma, gamma, gamma };
    cmsHPROFILE profile = cmsCreateRGBProfile (&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem (profile, nullptr, &size);
    juce::MemoryBlock block (size);
    cmsSaveProfileToMem (profile, block.getData(), &size);
    cmsCloseProfile (profile);
    cmsFreeToneCurve (gamma);
    return block;
}

struct SessionFixture
{
    explicit SessionFixture (bool withProfile)
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("session-bench", "");
        root.createDirectory();
        for (auto* name : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            ::setenv (name, root.getChildFile (name).getFullPathName().toRawUTF8(), 1);

        SxImageRgbaBytes image (6000, 4000);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                auto* p = image.getRow (y) + x * 4;
                p[0] = 255, p[1] = (juce::uint8) x, p[2] = (juce::uint8) y, p[3] = (juce::uint8) (x ^ y);
            }

        ExchangeHostSimulator::Layout layout;
        layout.imageMode = HostImageHeader::rgb16;
        if (withProfile)
            layout.iccProfile = wideProfile();
        request = ExchangeHostSimulator::makeRequest (image, layout);
        juce::MemoryOutputStream out (bytes, false);
        request.write (out);
        out.flush();

        folder = root.getChildFile ("exchange");
        folder.createDirectory();
        files = std::make_unique<ExchangeSessionFiles> (folder);

        controller = std::make_unique<ReadOnlyController>();
        controller->initialise();
        controller->hostType = 2;
        controller->exchangeRequestFile = files->image.getFullPathName();
        controller->exchangeResultFlagFile = files->resultFlag.getFullPathName();
    }

    ~SessionFixture()
    {
        controller.reset();
        root.deleteRecursively();
    }

    void leaveRequest() const { files->image.replaceWithData (bytes.getData(), bytes.getSize()); }

    juce::File root, folder;
    ExchangeRequest request;
    juce::MemoryBlock bytes;
    std::unique_ptr<ExchangeSessionFiles> files;
    std::unique_ptr<ReadOnlyController> controller;
};

double seconds() { return juce::Time::getMillisecondCounterHiRes() * 1.0e-3; }

void report (benchmark::State& state, double own, double reference)
{
    const auto n = (double) state.iterations();
    state.counters["own ms"] = own / n * 1.0e3;
    state.counters["reference ms"] = reference / n * 1.0e3;
    state.counters["x reference"] = own / reference;
}
} // namespace

static void BM_SessionReadHostImage (benchmark::State& state)
{
    SessionFixture fixture (true);
    double own = 0, reference = 0;

    for (auto _ : state)
    {
        fixture.leaveRequest();
        auto start = seconds();
        {
            juce::MemoryBlock read;
            fixture.files->image.loadFileAsData (read);
            ExchangeMemoryInput input (read);
            auto parsed = ExchangeRequest::parse (input);
            auto decoded = HostPixels::decode (*parsed.request);
            HostPixels::convertHostProfileToSrgb (*decoded.image, parsed.request->iccProfile);
            benchmark::DoNotOptimize (decoded.image->pixels);
        }
        reference += seconds() - start;

        start = seconds();
        fixture.controller->readHostImage (fixture.files->image.getFullPathName(), false);
        own += seconds() - start;
        benchmark::DoNotOptimize (fixture.controller->originalImage);
    }

    report (state, own, reference);
}
BENCHMARK (BM_SessionReadHostImage)->Unit (benchmark::kMillisecond)->Iterations (3);

static void BM_SessionWriteBack (benchmark::State& state)
{
    // Without a profile: the conversion back is the codec's, measured in its own benchmark.
    SessionFixture fixture (false);
    fixture.leaveRequest();
    fixture.controller->readHostImage (fixture.files->image.getFullPathName(), false);
    auto& c = *fixture.controller;
    double own = 0, reference = 0;

    // Both write onto a free name, as in a session, where readHostImage deleted the request. A
    // rename over the other side's fresh 192 MB file would make ext4 start writing it back at once
    // (its guard for files replaced by rename), a cost the session never pays.
    for (auto _ : state)
    {
        fixture.files->image.deleteFile();
        auto start = seconds();
        {
            SxImageRgbaBytes result (*c.originalImage);
            auto pixels = HostPixels::encode (result, c.hostMask, *c.hostRequest);
            fixture.files->image.replaceWithData (pixels.getData(), pixels.getSize());
        }
        reference += seconds() - start;

        fixture.files->image.deleteFile();

        start = seconds();
        {
            SxImageRgbaBytes result (*c.originalImage);
            ExchangeResult answer;
            answer.name = c.getProductName();
            answer.pixels = HostPixels::writeHostPixels (result, *c.originalImage, *c.hostMask, *c.hostRequest);
            benchmark::DoNotOptimize (writeExchangeResult (*fixture.files, answer).wasOk());
        }
        own += seconds() - start;
    }

    report (state, own, reference);
}
BENCHMARK (BM_SessionWriteBack)->Unit (benchmark::kMillisecond)->Iterations (3);
