#pragma once

#include "app/ControllerTestSupport.h"

#include "app/PresetSlot.h"
#include "app/SettingsContainer.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxPaths.h"
#include "imaging/SxSharedRandom.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/LayerRegistry.h"
#include "presets/PresetFolderLayout.h"
#include "presets/PresetLibrary.h"

#include <vector>

namespace juce
{
// Lists show as their entries in failure messages.
inline void PrintTo (const StringArray& names, std::ostream* out)
{
    *out << "{ \"" << names.joinIntoString ("\", \"") << "\" }";
}
} // namespace juce

namespace tessaly::test
{
using Bytes = std::vector<juce::uint8>;

inline Bytes readBytes (const juce::File& file)
{
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    const auto* data = static_cast<const juce::uint8*> (block.getData());
    return Bytes (data, data + block.getSize());
}

inline juce::uint32 int32At (const Bytes& bytes, size_t offset)
{
    return offset + 4 <= bytes.size() ? juce::ByteOrder::littleEndianInt (bytes.data() + offset) : 0u;
}

/** The names of the files below a folder, relative to it, sorted. */
inline juce::StringArray filesBelow (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true, "*"))
        names.add (file.getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

//==============================================================================
/** Points the program's resource pack at a file for one scope. */
struct ScopedPack
{
    explicit ScopedPack (const juce::String& path) : environment ("TESSALY_RESOURCE_PACK", path)
    {
        resetResourceIndex();
    }
    ~ScopedPack() { resetResourceIndex(); }
    ScopedEnvironment environment;
};

/** Fills the preset slot for one scope, as the program's start-up does. */
struct ScopedPresetSlot
{
    explicit ScopedPresetSlot (PresetSlotFactory factory = [] { return std::make_unique<PresetLibrary>(); })
        : previous (setPresetSlot (std::move (factory)))
    {
    }
    ~ScopedPresetSlot() { setPresetSlot (std::move (previous)); }
    PresetSlotFactory previous;
};

/** The product's controller with the preset hooks a test switches. */
struct PresetTestController : public TessalyAppComponent
{
    bool compress = false, layerBased = true;
    bool compressesPresets() override { return compress; }
    bool isLayerBased() override { return layerBased; }
};

//==============================================================================
/** A started controller in its own home, with the preset slot filled and the product pack. */
class PresetTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
    }

    void TearDown() override
    {
        if (controller != nullptr)
        {
            settle();
            deleteUnansweredAlerts (*controller);
        }
        controller.reset();
        pack.reset();
        ControllerTest::TearDown();
    }

    PresetTestController& start (const std::function<void (PresetTestController&)>& configure = {})
    {
        controller = std::make_unique<PresetTestController>();
        if (configure)
            configure (*controller);
        controller->initialise();
        controller->setSize (1280, 800);
        return *controller;
    }

    /** Opens the photo (the document gets its default background and puzzle) and waits for its render. */
    void openAndSettle (const juce::String& photo)
    {
        seedSystemRandom (20261227);
        ASSERT_TRUE (controller->openImage (getPhoto (photo), false));
        settle();
    }

    void settle()
    {
        const auto idle = [this] { return ! controller->isRendering() && ! stack().isRendering(); };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    }

    LayerManager& stack() { return *controller->getLayerManager(); }
    PresetLibrary& library() { return dynamic_cast<PresetLibrary&> (*controller->getPresetOperations()); }
    juce::File effectFolder() const { return juce::File (PresetFolderLayout::getEffectPresetsFolder()); }

    ScopedPresetSlot slot;
    std::unique_ptr<ScopedPack> pack;
    std::unique_ptr<PresetTestController> controller;
};
} // namespace tessaly::test
