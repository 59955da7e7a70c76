#include "FuzzSupport.h"

#include "imaging/SxPaths.h"

#include <cstdlib>

namespace tessaly::fuzz
{
void initialise()
{
    // A private data home, so the swap file and temporary pictures never touch the user's folders.
    static const auto scratch = []
    {
        char pattern[] = "/tmp/tessaly-fuzz-XXXXXX";
        const char* made = ::mkdtemp (pattern);
        const juce::String folder (made != nullptr ? made : "/tmp");
        ::setenv ("XDG_DATA_HOME", folder.toRawUTF8(), 1);
        return juce::File (folder);
    }();
    SxPaths::getProductDataFolder().createDirectory();
    juce::ignoreUnused (scratch);

    // LibRaw demosaics on OpenMP threads, whose spin-waits cost a tiny raw input many times its
    // decode; one thread per fuzzer (before OpenMP starts), unless the caller asks otherwise.
    ::setenv ("OMP_NUM_THREADS", "1", 0);

    // Kept for the life of the process: libFuzzer exits without unwinding.
    static auto* juceRunning = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRunning);
}

juce::File scratchFolder() { return SxPaths::getProductDataFolder(); }

juce::MemoryInputStream inputStream (const uint8_t* data, size_t size)
{
    return juce::MemoryInputStream (data, size, false);
}
} // namespace tessaly::fuzz
