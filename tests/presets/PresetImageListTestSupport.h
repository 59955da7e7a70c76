#pragma once

#include "PresetTestSupport.h"

#include "app/SettingsContainer.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxSettingsKeys.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetImageList.h"
#include "presets/PresetImageListButton.h"

#include <memory>

namespace tessaly::test
{
/** Records what the list tells its owner. */
struct ListRecorder : public PresetImageListCallback
{
    void presetChosen (const juce::String& path) override { chosen.add (path); }
    void presetDeleted (const juce::String& path) override { deleted.add (path); }
    juce::StringArray chosen, deleted;
};

/** A started product controller (no window) with its preset folders, and one list over them. Preset
    files are real: the first is written by the preset writer from a small document, the others are
    copies of its bytes under other names. */
class PresetListTest : public PresetTest
{
protected:
    void SetUp() override
    {
        PresetTest::SetUp();
        if (presetBytes().getSize() == 0)
            writePresetBytes();
        start();
        // The start-up installs the factory presets: each test lists only its own files.
        for (const auto& folder : { effectFolder(), layerFolder() })
        {
            folder.deleteRecursively();
            ASSERT_TRUE (folder.createDirectory().wasOk());
        }
    }

    void TearDown() override
    {
        if (list != nullptr && list->isCurrentlyModal (false))
            list->exitModalState (0);
        list.reset();
        PresetTest::TearDown();
    }

    juce::File layerFolder() const { return juce::File (PresetFolderLayout::getLayerPresetsFolder()); }

    /** The writer's bytes of a document with a background and a puzzle over a 320 x 240 photo, kept
        for the whole run. Written by a controller of its own, so the test's controller starts without
        a photo. */
    static juce::MemoryBlock& presetBytes()
    {
        static juce::MemoryBlock bytes;
        return bytes;
    }

    void writePresetBytes()
    {
        auto writer = std::make_unique<PresetTestController>();
        writer->initialise();
        writer->setSize (1280, 800);
        openPhoto (*writer, 320, 240);

        for (auto* prototype : getLayerPrototypes())
            if (prototype->getClassName() == "BackgroundLayer" || prototype->getClassName() == "PuzzlePiecesPro")
            {
                EXPECT_NE (writer->addLayer (prototype, false), nullptr);
            }

        const auto target = home.getChildFile ("written.pre");
        const auto result = PresetFileWriter::writePresetFile (*writer->getLayerManager(), target, false, true, false);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        EXPECT_TRUE (target.loadFileAsData (presetBytes()));
        target.deleteFile();
        pumpFor (50);
        deleteUnansweredAlerts (*writer);
    }

    const juce::MemoryBlock& writtenPreset() const { return presetBytes(); }

    /** A full-form preset file of that name in the folder. */
    juce::File writePreset (const juce::File& folder, const juce::String& fileName)
    {
        const auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithData (writtenPreset().getData(), writtenPreset().getSize()));
        return file;
    }

    /** A short-form ("VER2") preset of the same body: it holds no thumbnail. */
    juce::File writeShortPreset (const juce::File& folder, const juce::String& fileName)
    {
        SxPropertySet body;
        SettingsContainer::Form form;
        EXPECT_TRUE (SettingsContainer::readContainer (writtenPreset().getData(), writtenPreset().getSize(), body, form)
                         .wasOk());
        juce::MemoryOutputStream out;
        EXPECT_TRUE (SettingsContainer::writeShortContainer (out, body, false));
        const auto file = folder.getChildFile (fileName);
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    }

    /** A legacy thumbnail: a JPEG of one colour. */
    static juce::File writeJpeg (const juce::File& file, juce::Colour colour)
    {
        juce::Image image (juce::Image::RGB, 64, 64, false);
        image.clear (image.getBounds(), colour);
        juce::MemoryOutputStream out;
        EXPECT_TRUE (SxImageFormatRegistry::writeImage (image, out, "JPEG", 0.95f));
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    }

    void writeFavourites (const juce::String& stored)
    {
        SxSettingsKeys::presetFavString.write (*controller->getAppSettingsFile(), stored);
    }

    juce::String storedFavourites() { return SxSettingsKeys::presetFavString.read (*controller->getAppSettingsFile()); }

    /** A fresh list of the product's kind, sized and rebuilt. */
    PresetImageList& makeList (int width = 600, int height = 128, bool expanded = false, int tileSize = 128)
    {
        if (list != nullptr && list->isCurrentlyModal (false))
            list->exitModalState (0);
        list = std::make_unique<PresetImageList> ("", false);
        list->callback = &recorder;
        list->expanded = expanded;
        list->expandedTileSize = tileSize;
        list->setSize (width, height);
        list->rebuild();
        return *list;
    }

    /** The base names of the thumbnails, in strip order. */
    juce::StringArray shownNames() const
    {
        juce::StringArray names;
        for (auto* button : list->getThumbnailButtons())
            names.add (juce::File (button->presetPath).getFileName());
        return names;
    }

    PresetImageListButton* buttonOf (const juce::String& fileName) const
    {
        for (auto* button : list->getThumbnailButtons())
            if (juce::File (button->presetPath).getFileName() == fileName)
                return button;
        return nullptr;
    }

    /** The controls of a preset, found by the index its name carries. */
    template <typename Control>
    static Control* controlOf (const juce::Array<Control*>& controls, const juce::Component& button)
    {
        for (auto* control : controls)
            if (control->getName() == button.getName())
                return control;
        return nullptr;
    }

    /** Runs the list's fades to their end. */
    void settleFades()
    {
        EXPECT_TRUE (pumpUntil ([this] { return ! list->getAnimator().isAnimating(); }, 3000));
    }

    ListRecorder recorder;
    std::unique_ptr<PresetImageList> list;
};
} // namespace tessaly::test
