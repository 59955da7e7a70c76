// loadLayers on an arbitrary stored layer stack in its XML text form, with the real layer classes
// registered, over a small photo layer.

#include "FuzzSupport.h"
#include "FuzzLayers.h"

#include "imaging/SxPlistReader.h"
#include "layers/LayerManager.h"
#include "layers/LayerSaveOptions.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    tessaly::fuzz::registerRealLayers();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);
    auto xml = SxPlistReader::parse (text);
    if (xml == nullptr)
        return 0;

    SxPropertySet stored;
    stored.restoreFromPlistXml (*xml);

    tessaly::fuzz::PhotoStack stack;
    stack.manager->loadLayers (stored, &stack.host, LayerSaveOptions(), false);

    // What was loaded must store again.
    SxPropertySet again;
    stack.manager->saveLayers (again, LayerSaveOptions());
    return 0;
}
