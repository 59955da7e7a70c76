/*
 * Saves presets through the controller, then checks the result byte by byte on disk and by reading
 * it back. The expected bytes come from the live layer stack, saved with the same options and
 * streamed to memory, so no reference files are needed. A preset file is a 12-byte head with the
 * body and a JPEG thumbnail behind it, and several tests take it apart by the offset and length in
 * that head. Others cover which files a save replaces, which names it refuses, what a failed write
 * leaves behind and what a worker thread hands over to the message thread. The last two feed
 * damaged or foreign files to the readers.
 */
#include "PresetTestSupport.h"

#include "imaging/SxPaths.h"
#include "imaging/SxPlistReader.h"
#include "layers/LayerLoadReport.h"
#include "layers/LayerSaveOptions.h"

#include <thread>

namespace tessaly::test
{
namespace
{
    // Expected bodies have to be built with the same option the save uses, otherwise the byte
    // comparisons would differ for reasons that have nothing to do with the file.
    LayerSaveOptions presetOptions()
    {
        LayerSaveOptions options;
        options.layerPreset = 1;
        return options;
    }

    // Two sets are compared through their stored form, so a difference in the order of the values
    // counts as well as one in the values.
    Bytes streamBytes (const SxPropertySet& set)
    {
        juce::MemoryOutputStream out;
        set.writeToStream (out);
        const auto* data = static_cast<const juce::uint8*> (out.getData());
        return Bytes (data, data + out.getDataSize());
    }

    /** The file's body bytes, between the 12-byte head and the thumbnail offset. */
    Bytes bodyOf (const Bytes& file)
    {
        // An offset of 512 gives bytes 12 to 511, and an offset of 12 gives an empty body. An
        // offset inside the head or past the end also gives an empty result, so a damaged head
        // makes a comparison fail instead of reading outside the vector.
        const auto offset = (size_t) int32At (file, 4);
        return offset >= 12 && offset <= file.size() ? Bytes (file.begin() + 12, file.begin() + (std::ptrdiff_t) offset)
                                                     : Bytes();
    }

    /** The layer name stored in a layer-preset record's settings. */
    juce::String storedLayerName (const SxPropertySet& preset, int k)
    {
        // Each layer's settings are a nested plist under a numbered key, so they need a second set
        // to be read. The two fallback texts tell a missing record from a record without a name.
        const auto xml = preset.getXmlValue ("EffectDictionary" + juce::String (k));
        if (xml == nullptr)
            return "(none)";
        SxPropertySet settings;
        settings.restoreFromPlistXml (*xml);
        return settings.getValue ("layerName", "(unnamed)");
    }
} // namespace

//==============================================================================
TEST_F (PresetTest, AnEffectPresetIsTheStackAndA400SquareJpegAtTheOffsetItsHeadGives)
{
    start();
    openAndSettle ("building.jpg");

    controller->savePreset ("Autumn", false);
    ASSERT_TRUE (controller->lastPresetSave.wasOk()) << controller->lastPresetSave.getErrorMessage();

    const auto file = effectFolder().getChildFile ("Autumn.pre");
    const auto bytes = readBytes (file);
    ASSERT_GT (bytes.size(), 12u);
    EXPECT_EQ (Bytes (bytes.begin(), bytes.begin() + 4), (Bytes { 0x56, 0x45, 0x52, 0x33 }));

    // The body is the stack's own stored form with the layer-preset option, nothing else.
    SxPropertySet expected;
    stack().saveLayers (expected, presetOptions());
    const auto body = streamBytes (expected);
    // The offset counts from the start of the file: a body of 5000 bytes puts the thumbnail at
    // 5012. Checking it before the body also shows that bodyOf cuts at the right place.
    EXPECT_EQ (int32At (bytes, 4), 12u + body.size());
    EXPECT_EQ (bodyOf (bytes), body);

    const auto thumbnailOffset = (size_t) int32At (bytes, 4);
    const auto thumbnailLength = (size_t) int32At (bytes, 8);
    // Head, body and thumbnail must add up to the whole file, so no padding or trailing bytes can
    // hide behind the JPEG.
    EXPECT_EQ (bytes.size(), 12u + body.size() + thumbnailLength);

    // A JFIF head with the density in dots per inch, 72 by 72.
    ASSERT_GE (thumbnailLength, 20u);
    // The highest index read below is 17, which the length check above covers.
    const auto* jpeg = bytes.data() + thumbnailOffset;
    EXPECT_EQ (jpeg[0], 0xff);
    EXPECT_EQ (jpeg[1], 0xd8);
    EXPECT_EQ (jpeg[2], 0xff);
    EXPECT_EQ (jpeg[3], 0xe0);
    // Five bytes are compared because the identifier includes its terminating zero.
    EXPECT_EQ (std::memcmp (jpeg + 6, "JFIF", 5), 0);
    EXPECT_EQ (jpeg[13], 1) << "density unit";
    // JPEG stores its numbers high byte first, so 72 is the pair 0x00, 0x48.
    EXPECT_EQ ((jpeg[14] << 8) | jpeg[15], 72);
    EXPECT_EQ ((jpeg[16] << 8) | jpeg[17], 72);

    const auto thumbnail = SettingsContainer::readThumbnail (file);
    ASSERT_TRUE (thumbnail.isValid());
    EXPECT_EQ (thumbnail.getWidth(), 400);
    EXPECT_EQ (thumbnail.getHeight(), 400);

    // For a person to look at: the embedded JPEG as it stands in the file.
    const auto review = getOutputFolder().getChildFile ("presets/saved-preset-thumbnail.jpg");
    ASSERT_TRUE (review.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (review.replaceWithData (jpeg, thumbnailLength));
    writeImageForReview (thumbnail, "presets/saved-preset-thumbnail.png");
}

TEST_F (PresetTest, WithTheCompressionHookTheBodyIsTheCompressedStream)
{
    start ([] (PresetTestController& c) { c.compress = true; });
    openAndSettle ("coffee.png");

    controller->savePreset ("Packed", false);
    ASSERT_TRUE (controller->lastPresetSave.wasOk());
    const auto bytes = readBytes (effectFolder().getChildFile ("Packed.pre"));
    ASSERT_GT (bytes.size(), 16u);
    // The tag sits right behind the head, at bytes 12 to 15, which is why the size has to exceed
    // 16 first.
    EXPECT_EQ (std::memcmp (bytes.data() + 12, "CPRP", 4), 0);

    SxPropertySet read;
    // The flag is true for effect presets and false where a test reads a layer preset. The reader
    // has to unpack the body by itself; the comparison is made on the properties, since the packed
    // bytes cannot match the plain stream.
    ASSERT_TRUE (SettingsContainer::readPresetFile (effectFolder().getChildFile ("Packed.pre"), read, true).wasOk());
    SxPropertySet expected;
    stack().saveLayers (expected, presetOptions());
    EXPECT_EQ (streamBytes (read), streamBytes (expected));
}

TEST_F (PresetTest, AnEffectPresetLoadsBackIntoTheSameBody)
{
    start();
    openAndSettle ("building.jpg");
    const auto file = effectFolder().getChildFile ("Round Trip.pre");

    // An ASSERT inside a lambda returns from the lambda alone, so after a failed load the test
    // goes on and the final comparison fails too. Skipped items and warnings are checked as well,
    // because a load can succeed and still leave something out.
    const auto load = [&]
    {
        SxPropertySet body;
        ASSERT_TRUE (SettingsContainer::readPresetFile (file, body, true).wasOk());
        const auto report = stack().loadLayers (body, controller.get(), presetOptions(), false);
        ASSERT_TRUE (report.isOk()) << report.getRefusalReason();
        EXPECT_TRUE (report.getSkippedItems().empty());
        EXPECT_TRUE (report.getWarnings().isEmpty()) << report.getWarnings().joinIntoString ("\n");
    };

    // A stored document's first light is lifted once on load (the layers' rule), so the stack is
    // brought into its loaded state first; from there a save and a load change nothing.
    controller->savePreset ("Round Trip", false);
    ASSERT_TRUE (controller->lastPresetSave.wasOk());
    load();
    controller->savePreset ("Round Trip", false);
    // The reference is taken from the second save, after the first load. The first file's body may
    // differ from it by the lifted light.
    const auto stored = bodyOf (readBytes (file));

    // Another layout, so that the load has something to replace.
    stack().randomizeLayers();
    settle();
    load();

    // The stack is streamed straight to memory here, so the comparison shows what the load did to
    // the layers without a further file in between.
    SxPropertySet again;
    stack().saveLayers (again, presetOptions());
    EXPECT_EQ (streamBytes (again), stored);
}

TEST_F (PresetTest, ALayerPresetHoldsTheSelectedLayersThatTakePartNumberedFromZero)
{
    start();
    openAndSettle ("coffee.png");

    // Six effect layers, named by their place.
    const auto prototypes = getLayerPrototypes();
    // The index wraps round the prototypes, so fewer than six kinds are enough. The loop ends by
    // the layer count, and the ASSERT stops it if an addition fails, which would otherwise keep it
    // running for ever.
    for (size_t i = 0; stack().layers.size() < 7; ++i)
        ASSERT_NE (controller->addLayer (prototypes[i % prototypes.size()], false), nullptr);
    settle();
    ASSERT_EQ (stack().layers.size(), 7u);

    // Place 0 is left out, so a name such as "L3" gives the index of its layer in the stack, and
    // the checks below turn it back into that index.
    for (size_t i = 1; i < stack().layers.size(); ++i)
    {
        stack().layers[i]->name = "L" + juce::String ((int) i);
        stack().layers[i]->setSelected (i == 1 || i == 3 || i == 5);
    }

    struct Case
    {
        // Place of the layer to exclude; 0 means none, as the layers that are picked start at 1.
        int leftOut;
        juce::StringArray names;
    };

    // The order matters, because the exclusion is not undone between the rounds. In the second one
    // layer 3 is still selected but does not take part, so L5 moves up from number 2 to number 1
    // and the numbering stays without a gap.
    for (const auto& [leftOut, names] : { Case { 0, { "L1", "L3", "L5" } }, Case { 3, { "L1", "L5" } } })
    {
        SCOPED_TRACE ("left out: " + juce::String (leftOut));
        if (leftOut > 0)
            stack().layers[(size_t) leftOut]->includeInLayerPresets = false;

        controller->savePreset ("Picked", true);
        ASSERT_TRUE (controller->lastPresetSave.wasOk());

        SxPropertySet preset;
        const auto file = effectFolder().getChildFile ("Picked.prel");
        ASSERT_TRUE (SettingsContainer::readPresetFile (file, preset, false).wasOk());
        EXPECT_EQ (preset.getIntValue ("LayerCount", -1), names.size());

        for (int k = 0; k < names.size(); ++k)
        {
            EXPECT_EQ (storedLayerName (preset, k), names[k]);
            // "L5" without its first letter gives 5, so the class name is compared with the layer
            // at that place in the stack.
            EXPECT_EQ (preset.getValue ("ClassName" + juce::String (k)),
                       stack().layers[(size_t) names[k].substring (1).getIntValue()]->getClassName());
        }

        // Both rounds write the same file. With two names left, ClassName2 must be absent although
        // the first round stored it, so nothing of the older preset may survive.
        EXPECT_FALSE (preset.containsKey ("ClassName" + juce::String (names.size())));
    }
}

//==============================================================================
TEST_F (PresetTest, ANameHoldsOnePresetWhateverWasThereBefore)
{
    start();
    openAndSettle ("coffee.png");

    // Files placed beforehand, the save to make, and the files that may then remain under that
    // name in any spelling or with any extension.
    struct Case
    {
        juce::StringArray before;
        bool layersOnly;
        juce::String name;
        juce::StringArray after;
    };

    const Case cases[] = {
        { { "Autumn.prel", "Autumn.jpg" }, false, "Autumn", { "Autumn.pre" } },
        { { "Autumn.pre" }, true, "Autumn", { "Autumn.prel" } },
        { { "Autumn.pre" }, false, "Autumn", { "Autumn.pre" } },
        // Another spelling of the name is the same preset.
        { { "autumn.pre", "AUTUMN.PREL", "autumn.JPG" }, false, "Autumn", { "Autumn.pre" } },
        { {}, false, "A long name with spaces_and-30", { "A long name with spaces_and-30.pre" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.before.joinIntoString (", ") + " + " + c.name + (c.layersOnly ? " layer" : " effect"));

        // The extension is cut off and case ignored, so "autumn.JPG" counts as belonging to
        // "Autumn". The listing is read afresh at each call, which lets the same lambda serve
        // before and after the save.
        const auto ours = [&]
        {
            juce::StringArray names;
            for (const auto& name : filesBelow (effectFolder()))
                if (name.upToLastOccurrenceOf (".", false, false).equalsIgnoreCase (c.name))
                    names.add (name);
            return names;
        };

        // Earlier rounds leave their own result under the same name, and it would otherwise mix
        // with the files this round expects to find.
        for (const auto& name : ours())
            ASSERT_TRUE (effectFolder().getChildFile (name).deleteFile());
        for (const auto& name : c.before)
            ASSERT_TRUE (effectFolder().getChildFile (name).replaceWithText ("old"));
        // Taken after the old files are placed, so their names are in this list and have to be
        // removed again before the final comparison.
        const auto others = filesBelow (effectFolder());

        controller->savePreset (c.name, c.layersOnly);
        ASSERT_TRUE (controller->lastPresetSave.wasOk()) << controller->lastPresetSave.getErrorMessage();
        EXPECT_EQ (ours(), c.after);

        // The placed files contain just the text "old". Where the name is the same before and
        // after, as in the third case, this check is what proves that the file was really
        // rewritten.
        const auto written = readBytes (effectFolder().getChildFile (c.after[0]));
        EXPECT_EQ (SettingsContainer::formOf (written.data(), written.size()), SettingsContainer::Form::fullForm);

        // Nothing else in the folder changed (the factory presets are there too), and no temporary is left.
        auto rest = filesBelow (effectFolder());
        rest.removeString (c.after[0]);
        auto othersLeft = others;
        for (const auto& name : c.before)
            othersLeft.removeString (name);
        EXPECT_EQ (rest, othersLeft);
    }
}

TEST_F (PresetTest, NamesTheNamingDialogCannotGiveAreRefusedBeforeAnyFileIsTouched)
{
    start();
    openAndSettle ("coffee.png");
    // The whole data folder is watched, not just the preset folder: "../Escape" taken from the
    // preset folder would land one level up, which the listing still covers. Taken from the data
    // folder it would land outside, hence the separate check on the parent.
    const auto data = SxPaths::getProductDataFolder();
    const auto before = filesBelow (data);

    // The last plain name has 31 characters and is refused, while the test above saves one with
    // 30, so the pair pins the length limit. The others cover an empty name, path parts, a dot, a
    // letter outside ASCII and pure white space.
    for (const auto& name : { juce::String(), juce::String ("../Escape"), juce::String ("Sub/Name"),
                              juce::String ("Dotted.name"), juce::String ("A name of thirty-one characters"),
                              juce::String::fromUTF8 ("Na\xc3\xafve"), juce::String (" \t") })
    {
        SCOPED_TRACE (name);
        controller->savePreset (name, false);
        EXPECT_TRUE (controller->lastPresetSave.failed());
        EXPECT_EQ (filesBelow (data), before);
        EXPECT_FALSE (data.getParentDirectory().getChildFile ("Escape.pre").exists());
    }
}

TEST_F (PresetTest, AFailedWriteKeepsTheOldPresetAndSaysWhyAndTheBarStillRebuilds)
{
    start();
    openAndSettle ("coffee.png");
    const auto old = effectFolder().getChildFile ("Autumn.pre");
    // A successful save under this name would remove the twin with the other extension. It is here
    // to show that the removal waits until the new file has been written.
    const auto twin = effectFolder().getChildFile ("Autumn.prel");
    ASSERT_TRUE (old.replaceWithText ("old effect preset"));
    ASSERT_TRUE (twin.replaceWithText ("old layer preset"));
    const auto before = filesBelow (effectFolder());
    // Read before the save, so that a rebuild set off at any point from here on counts.
    const int builds = library().getPanelBuildCount();

    {
        // The block limits the lock to the save itself; the checks and the rebuild afterwards run
        // without it.
        ScopedReadOnlyFolder locked (effectFolder());
        if (! locked.isReadOnly())
            GTEST_SKIP() << "this machine writes into read-only folders";

        controller->savePreset ("Autumn", false);
    }

    ASSERT_TRUE (controller->lastPresetSave.failed());
    EXPECT_EQ (old.loadFileAsString(), "old effect preset");
    EXPECT_EQ (twin.loadFileAsString(), "old layer preset");
    // The contents were compared above; the listing adds that the failed write left no temporary
    // file.
    EXPECT_EQ (filesBelow (effectFolder()), before);

    // The test asks for the alert itself, then looks for it among the controller's children by
    // name. A child with that name but another type leaves the pointer null and fails as well.
    EXPECT_TRUE (controller->showPresetSaveFailure ("Autumn"));
    SxAlertComponent* alert = nullptr;
    for (auto* child : controller->getChildren())
        if (child->getName() == "PresetSaveFailedAlert")
            alert = dynamic_cast<SxAlertComponent*> (child);
    EXPECT_NE (alert, nullptr);

    // The rebuild comes through the message loop, so it has to be pumped for, here for up to five
    // seconds.
    EXPECT_TRUE (pumpUntil ([&] { return library().getPanelBuildCount() > builds; }, 5000));
}

//==============================================================================
TEST_F (PresetTest, ThePresetFolderIsTheEffectFolderOrWithoutLayersTheFirstLayersOwn)
{
    start();
    openAndSettle ("coffee.png");
    // The layout functions return strings that end in a slash, and the comparisons include it.
    // File names can therefore be appended directly, as is done for "Single.pre" below.
    const auto data = SxPaths::getProductDataFolder().getFullPathName();
    EXPECT_EQ (PresetFolderLayout::getPresetFolder (*controller), data + "/EffectPresets/");
    EXPECT_EQ (PresetFolderLayout::getLayerPresetsFolder(), data + "/Layer_Presets/");

    // This switch changes both the folder and the content of a preset: the folder gains a level
    // named by the first effect layer, and the body no longer holds the stack.
    controller->layerBased = false;
    auto* first = stack().getFirstEffectLayer();
    ASSERT_NE (first, nullptr);
    const auto folder = data + "/EffectPresets/" + first->getPresetFolderName() + "/";
    EXPECT_EQ (PresetFolderLayout::getPresetFolder (*controller), folder);

    // Without layers the body is the first effect layer alone.
    controller->savePreset ("Single", false);
    ASSERT_TRUE (controller->lastPresetSave.wasOk()) << controller->lastPresetSave.getErrorMessage();
    SxPropertySet expected;
    // Called on the layer and not on the stack, so the expected bytes lack whatever the stack
    // would add around its layers.
    first->saveProperties (expected, presetOptions());
    EXPECT_EQ (bodyOf (readBytes (juce::File (folder + "Single.pre"))), streamBytes (expected));
}

//==============================================================================
TEST_F (PresetTest, ASaveOnAWorkerThreadLeavesTheTimersAndTheListToTheMessageThreadThreads)
{
    // A document built without a preview render, so that the worker's render is the only one.
    start();
    openPhoto (*controller, 320, 240);
    // One layer is there already, so two additions make three. If either class name were missing
    // from the prototypes, the count below would stop at two and end the test.
    for (auto* prototype : getLayerPrototypes())
        if (prototype->getClassName() == "BackgroundLayer" || prototype->getClassName() == "PuzzlePiecesPro")
        {
            ASSERT_NE (controller->addLayer (prototype, false), nullptr);
        }
    ASSERT_EQ (stack().layers.size(), 3u);
    // A render still under way would overlap with the worker's, and the test would no longer show
    // a save with a single render.
    ASSERT_FALSE (controller->isAnyRenderRunning());
    auto& presets = library();
    const auto forgottenBefore = presets.getForgottenPreviews().size();

    // Joining blocks this thread without running its message loop, so whatever the worker posts
    // stays queued until the pump below. The join also makes the worker's result visible here,
    // which is why lastPresetSave can be read without a lock.
    std::thread worker ([this] { controller->savePreset ("Worker", false); });
    worker.join();

    ASSERT_TRUE (controller->lastPresetSave.wasOk()) << controller->lastPresetSave.getErrorMessage();
    // Posted, not done: nothing has run on the message thread yet.
    EXPECT_FALSE (controller->isTimerRunning (500));
    EXPECT_FALSE (controller->isTimerRunning (3005));
    EXPECT_EQ (presets.getForgottenPreviews().size(), forgottenBefore);

    const auto path = effectFolder().getChildFile ("Worker.pre").getFullPathName();
    // The forgotten preview is the sign that the posted work has run. The timers are checked right
    // after it without another wait, so they must have been started by then.
    EXPECT_TRUE (pumpUntil ([&] { return presets.getForgottenPreviews().contains (path); }, 5000));
    EXPECT_TRUE (controller->isTimerRunning (500));
    // The first number is the timer's identifier and the second its interval in milliseconds.
    EXPECT_EQ (controller->getTimerInterval (500), 400);
    EXPECT_TRUE (controller->isTimerRunning (3005));
    EXPECT_EQ (controller->getTimerInterval (3005), 2000);
}
} // namespace tessaly::test

namespace tessaly::test
{
TEST_F (PresetTest, OnlyAFullFormFileWithItsThumbnailInsideGivesAThumbnail)
{
    start();
    openAndSettle ("coffee.png");
    controller->savePreset ("Shown", false);
    ASSERT_TRUE (controller->lastPresetSave.wasOk());
    const auto saved = readBytes (effectFolder().getChildFile ("Shown.pre"));
    const auto offset = int32At (saved, 4), length = int32At (saved, 8);

    // Works on a copy, so each case differs from the saved file in its head fields alone. memcpy
    // stores the values in the machine's own byte order.
    const auto withFields = [&] (juce::uint32 newOffset, juce::uint32 newLength)
    {
        auto bytes = saved;
        std::memcpy (bytes.data() + 4, &newOffset, 4);
        std::memcpy (bytes.data() + 8, &newLength, 4);
        return bytes;
    };
    const std::string xml = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>LayerCount</key>"
                            "<string>0</string></dict></plist>";
    const auto size = (juce::uint32) saved.size();

    struct Case
    {
        const char* what;
        Bytes bytes;
        bool shows;
    };
    // The limits are missed by one each time: 11 lies just inside the 12-byte head, and size + 1
    // just past the end. In the saved file offset and length add up to the size, say 5000 + 15000
    // = 20000, so one more byte of length reaches 20001. The reversed file has the right size but
    // no valid head.
    const Case cases[] = {
        { "as saved", saved, true },
        { "the short form", Bytes { 'V', 'E', 'R', '2', 0, 0, 0, 0 }, false },
        { "plist XML", Bytes (xml.begin(), xml.end()), false },
        { "garbage", Bytes (saved.rbegin(), saved.rend()), false },
        { "offset inside the head", withFields (11, length), false },
        { "offset past the end", withFields (size + 1, length), false },
        { "offset and length past the end", withFields (offset, length + 1), false },
    };

    for (const auto& [what, bytes, shows] : cases)
    {
        SCOPED_TRACE (what);
        const auto file = effectFolder().getChildFile ("Case.pre");
        ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
        const auto thumbnail = SettingsContainer::readThumbnail (file);
        EXPECT_EQ (thumbnail.isValid(), shows);
        if (shows)
        {
            EXPECT_EQ (thumbnail.getBounds(), juce::Rectangle<int> (0, 0, 400, 400));
        }
    }
}
} // namespace tessaly::test

namespace tessaly::test
{
TEST_F (PresetTest, AHostsRecordedSettingsAreReadOnlyFromThePlistText)
{
    // The length comes from strlen, so the block carries no terminating zero and the text must not
    // contain one.
    const auto textBlock = [] (const char* text) { return juce::MemoryBlock (text, std::strlen (text)); };
    start();
    const auto plist = juce::String ("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>LayerCount</key>"
                                     "<string>2</string><key>Style</key><string>Puzzle</string></dict></plist>");
    SxPropertySet sample;
    // The container holds the same LayerCount of 2 as the plist text. The -1 expected for it below
    // therefore means that its format was refused, not that the value was missing.
    sample.setIntValue ("LayerCount", 2);
    juce::MemoryOutputStream container;
    ASSERT_TRUE (SettingsContainer::writeShortContainer (container, sample, false));

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        int layerCount;
    };
    // A layer count of -1 marks input that must give nothing; it is also the default handed to
    // getIntValue. The DOCTYPE case is turned away even though it declares a plist and is
    // otherwise XML.
    const Case cases[] = {
        { "plist text", juce::MemoryBlock (plist.toRawUTF8(), plist.getNumBytesAsUTF8()), 2 },
        { "a settings container", container.getMemoryBlock(), -1 },
        { "a DOCTYPE", textBlock ("<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"2\">]><plist/>"), -1 },
        { "garbage", textBlock ("\x01\x02\x03 not xml"), -1 },
    };

    for (const auto& [what, bytes, layerCount] : cases)
    {
        SCOPED_TRACE (what);
        const auto file = home.getChildFile ("recorded.xml");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        auto set = controller->loadPropertySetFromXmlFile (file);
        EXPECT_EQ (set.getIntValue ("LayerCount", -1), layerCount);
        // Refused input must leave the set completely empty, not filled up to the point where
        // reading stopped.
        if (layerCount < 0)
        {
            EXPECT_EQ (set.getAllProperties().size(), 0);
        }
    }

    // A file that does not exist gives the same empty set as a refused one, so callers cannot tell
    // the two apart from the result.
    EXPECT_EQ (controller->loadPropertySetFromXmlFile (home.getChildFile ("missing.xml")).getAllProperties().size(), 0);
}
} // namespace tessaly::test
