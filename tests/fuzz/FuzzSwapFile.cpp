// The swap file read back into an image.

#include "FuzzSupport.h"

#include "imaging/SxImageRgbaBytes.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The reader below is given the bare name, so the input has to lie in the product data folder
    // under that same name.
    const auto file = tessaly::fuzz::scratchFolder().getChildFile ("fuzz.swap");
    if (! file.replaceWithData (data, size))
        return 0;

    makeSxImage<SxImageRgbaBytes>()->readTempFile ("fuzz.swap", false);
    return 0;
}
