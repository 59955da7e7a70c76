// Both binary property-set forms, nested compressed layers included, then the set written back.

#include "FuzzSupport.h"

#include "imaging/SxPropertySet.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto input = tessaly::fuzz::inputStream (data, size);
    SxPropertySet set;
    set.readFromStream (input);

    juce::MemoryOutputStream output;
    set.writeToStream (output);
    return 0;
}
