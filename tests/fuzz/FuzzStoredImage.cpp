// Stored image values: the input is a property-pair stream holding an image in the raw or the
// compressed form (first byte chooses), and then the same bytes as the oldest projects' image chunk.

#include "FuzzSupport.h"

#include "imaging/StoredImageValue.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;

    const bool raw = (data[0] & 1) != 0;
    {
        auto input = tessaly::fuzz::inputStream (data + 1, size - 1);
        SxPropertySet set;
        set.readFromStream (input);
        SxImageRef<SxImageRgbaBytes>::adopt (SxImageRgbaBytes::createFromPropertySet (set, "image", raw)).reset();

        juce::MemoryBlock block;
        StoredImageValue::decodeBlockText (set.getValue ("image_data"), block);
    }
    {
        auto input = tessaly::fuzz::inputStream (data + 1, size - 1);
        SxImageRef<SxImageRgbaBytes>::adopt (SxImageRgbaBytes::readProjectImageChunk (input)).reset();
    }
    return 0;
}
