// The image-format registry on arbitrary bytes: detection, then our own PNG, JPEG, GIF and JRA decoders.

#include "FuzzSupport.h"

#include "imaging/SxImageFormatRegistry.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::ignoreUnused (SxImageFormatRegistry::loadFrom (data, size));

    // Each format on its own as well, so one that sniffs wrongly cannot hide the decoders after it.
    for (auto* format : SxImageFormatRegistry::getFormats())
    {
        auto input = tessaly::fuzz::inputStream (data, size);
        juce::ignoreUnused (format->decodeImage (input));
    }
    return 0;
}
