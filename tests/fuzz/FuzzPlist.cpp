// The plist reader of our own on arbitrary text: parse, restore a set from it, and the stored XML value.

#include "FuzzSupport.h"

#include "imaging/SxPlistReader.h"
#include "imaging/SxPropertySet.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    if (auto xml = SxPlistReader::parse (text))
    {
        SxPropertySet restored;
        restored.restoreFromPlistXml (*xml);
        juce::ignoreUnused (restored.createPlistXml());
    }

    SxPropertySet holder;
    holder.setValue ("value", text);
    juce::ignoreUnused (holder.getXmlValue ("value"));
    return 0;
}
