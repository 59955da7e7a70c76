// loadImageFile on arbitrary bytes: every decoder of the chain (JPEG, PNG, TIFF, PSD, BMP through the
// bytes; camera raw through a file of a raw extension, chosen by the first byte), and the reader of
// the same file's resolution and EXIF block.

#include "FuzzSupport.h"

#include "imaging/PhotoMetadata.h"
#include "imaging/SxImageLoading.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const auto file = tessaly::fuzz::scratchFolder().getChildFile ((data[0] & 1) != 0 ? "photo.nef" : "photo.img");
    if (! file.replaceWithData (data + 1, size - 1))
        return 0;

    juce::String reason;
    SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (file.getFullPathName(), &reason)).reset();
    PhotoMetadata::readFromFile (file);
    file.deleteFile();
    return 0;
}
