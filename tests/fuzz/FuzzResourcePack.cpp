// The packed resource file fed through the application services' stream: the index, then every item
// of every group read as bytes and as an image.

#include "FuzzSupport.h"

#include "imaging/GenericAppServices.h"
#include "imaging/ResourcePack.h"

namespace
{
// Serves the current fuzz input as the resource pack. The pointer and size are replaced on each
// run, before the index is loaded.
struct FuzzServices : GenericAppServices
{
    const uint8_t* data = nullptr;
    size_t size = 0;

    juce::String getProductName() override { return "Tessaly Pro"; }
    juce::String getResourcePackName() override { return "Tessaly"; }
    std::unique_ptr<juce::InputStream> getResourcePackStream() override
    {
        // The false argument makes the stream read the input in place, so a stream is usable only
        // while that run's bytes exist.
        return std::make_unique<juce::MemoryInputStream> (data, size, false);
    }
};

// A global, because the services are installed by pointer once and used by all later runs.
FuzzServices services;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    setGenericAppServices (&services);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    services.data = data;
    services.size = size;
    // Drops the index of the previous input; the new data must already be set, as loading the
    // index opens the stream.
    resetResourceIndex();
    loadResourceIndex();

    for (const auto& group : getResourceGroups())
    {
        for (const auto& item : getResourceItemNames (group.name, true))
        {
            juce::MemoryBlock bytes;
            loadResourceData (group.name, item, bytes);
            juce::ignoreUnused (loadResourceImage (group.name, item));
            SxImageRef<SxImageAlphaByte>::adopt (loadResourceMask (group.name, item)).reset();
        }
    }
    // Leaves no index behind that was built from bytes the fuzzer reclaims after this call.
    resetResourceIndex();
    return 0;
}
