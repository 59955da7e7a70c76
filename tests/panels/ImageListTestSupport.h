#pragma once

// What the image list tests share: packs (the product pack and small ones written with the pack
// writer), a settings file on disk, an owner that records picks, and a panel in the host's column.

#include "imaging/ResourcePack.h"
#include "panels/GenericImageList.h"
#include "panels/ImageListSource.h"
#include "panels/ImageListThumbnailCache.h"
#include "resources/pack/ResourcePackWriter.h"
#include "toolkit/SxScroller.h"
#include "toolkit_support/RecordingHost.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaly::test
{
/** Points TESSALY_RESOURCE_PACK at a pack file for one scope; the index is read afresh on both ends. */
class ScopedPack
{
public:
    explicit ScopedPack (const juce::File& pack)
    {
        if (const char* before = std::getenv ("TESSALY_RESOURCE_PACK"))
            previous = juce::String::fromUTF8 (before);
        ::setenv ("TESSALY_RESOURCE_PACK", pack.getFullPathName().toRawUTF8(), 1);
        resetResourceIndex();
        ImageListThumbnailCache::clear();
    }

    ~ScopedPack()
    {
        if (previous)
            ::setenv ("TESSALY_RESOURCE_PACK", previous->toRawUTF8(), 1);
        else
            ::unsetenv ("TESSALY_RESOURCE_PACK");
        resetResourceIndex();
        ImageListThumbnailCache::clear();
    }

    static juce::File productPack() { return juce::File (TESSALY_PRODUCT_PACK_FILE); }

private:
    std::optional<juce::String> previous;
};

/** A PNG of one colour (the index picks it, so items tell apart). */
inline juce::MemoryBlock thumbnailPng (int index, int size = 40)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    image.clear (image.getBounds(), juce::Colour::fromHSV ((float) (index % 12) / 12.0f, 0.7f, 0.9f, 1.0f));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

/** A pack written with the pack writer to a temporary file, deleted with it. */
struct MadePack
{
    /** groups: name and item names; an item named "Broken" holds bytes that decode as nothing. */
    explicit MadePack (const std::vector<std::pair<juce::String, juce::StringArray>>& groups, int size = 40)
        : file (juce::File::createTempFile (".bin"))
    {
        ResourcePackWriter writer;
        for (auto& [group, names] : groups)
        {
            writer.addGroup (group);
            for (int i = 0; i < names.size(); ++i)
                writer.addItem (group, names[i] + ".png",
                                names[i] == "Broken" ? juce::MemoryBlock ("not a picture", 13)
                                                     : thumbnailPng (i, size));
        }
        EXPECT_TRUE (writer.writeToFile (file));
    }

    ~MadePack() { file.deleteFile(); }

    static juce::StringArray numbered (const juce::String& prefix, int count)
    {
        juce::StringArray names;
        for (int i = 0; i < count; ++i)
            names.add (prefix + juce::String (i + 1).paddedLeft ('0', 2));
        return names;
    }

    juce::File file;
};

/** The user settings file in the test's config folder, saved only when the list saves it. */
struct SettingsOnDisk
{
    SettingsOnDisk()
        : file (configHome()
                    .getChildFile ("Tessaly Pro")
                    .getChildFile ("ImageList-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)) +
                                   ".plist"))
    {
        file.getParentDirectory().createDirectory();
        settings = reread();
    }

    static juce::File configHome()
    {
        const char* config = std::getenv ("XDG_CONFIG_HOME");
        return config != nullptr ? juce::File (juce::String::fromUTF8 (config)) : getTemporaryHome();
    }

    ~SettingsOnDisk()
    {
        settings.reset();
        file.deleteFile();
    }

    std::unique_ptr<juce::PropertiesFile> reread() const
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1;
        return std::make_unique<juce::PropertiesFile> (file, options);
    }

    juce::File file;
    std::unique_ptr<juce::PropertiesFile> settings;
};

/** An owner that records every pick, and may act on it. */
struct PickRecorder : public GenericImageListCallback
{
    void imageListSelectionChanged (GenericImageList* list, int index) override
    {
        picks.push_back (index);
        lists.push_back (list);
        if (onPick)
            onPick (list, index);
    }

    std::vector<int> picks;
    std::vector<GenericImageList*> lists;
    std::function<void (GenericImageList*, int)> onPick;
};

/** A panel in the host's settings column, as an owner's settings panel sits there. */
struct OwnerPanel : public juce::Component
{
    explicit OwnerPanel (RecordingHost& host) : juce::Component ("ownerPanel")
    {
        host.getEffectControlComponent()->addAndMakeVisible (this);
        setBounds (0, 40, 256, 600);
    }

    ~OwnerPanel() override
    {
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
    }
};

/** Runs the message loop until the list's panel stops moving. */
inline bool settleSlide (GenericImageList& list)
{
    return pumpUntil ([&list] { return ! list.getAnimator().isAnimating(); }, 3000);
}

/** Opens the list and lets the opening slide end (its timer step included). */
inline void openAndSettle (GenericImageList& list)
{
    list.clickMainButton();
    settleSlide (list);
    list.timerCallback (GenericImageList::openingSlideEndedTimer);
}

/** Lets a closing slide end and runs its two timer steps. */
inline void finishClosing (GenericImageList& list)
{
    settleSlide (list);
    list.timerCallback (GenericImageList::closingSlideEndedTimer);
    list.timerCallback (GenericImageList::endModalTimer);
}

/** A child of parent (searched deeply) by component name. */
inline juce::Component* findNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            return child;
        if (auto* found = findNamed (*child, name))
            return found;
    }
    return nullptr;
}
} // namespace tessaly::test
