// The settings container: the input as a stored project or preset file, read through both container
// forms, the thumbnail reader and the legacy project form.

#include "FuzzSupport.h"

#include "app/SettingsContainer.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    SxPropertySet body;
    SettingsContainer::Form form;
    SettingsContainer::readContainer (data, size, body, form);
    SettingsContainer::readThumbnail (juce::MemoryBlock (data, size));

    SxPropertySet legacy;
    SxImageRef<SxImageRgbaBytes> original;
    SettingsContainer::readLegacyProject (data, size, legacy, original);
    return 0;
}
