// The controller's preset operations in the product's controller with its real bar, list, layers panel
// and stack: choosing presets, saving through the naming dialog and the replace question, randomizing,
// styles and their preview timers, categories and the default layer settings.

#include "PresetOperationsTestSupport.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxSettingsKeys.h"
#include "presets/PresetFileWriter.h"
#include "toolkit/SxActivityContainer.h"

namespace tessaly::test
{
namespace
{
    namespace keys = SxSettingsKeys;

    // Counts calls to documentViewChanged, so a test can read the count before an action and
    // compare it afterwards.
    struct CountingTool : public SxTool
    {
        CountingTool() : SxTool ("countingTool", {}, {}, {}) {}
        void documentViewChanged() override { ++viewChanges; }
        int viewChanges = 0;
    };

    // True only when the overlay exists, is visible, sits in a parent and its status label reads
    // exactly this text. The null checks come first in the chain, so a controller without an
    // overlay or label gives false.
    bool overlayShows (GenericAppComponent& controller, const juce::String& text)
    {
        auto* overlay = controller.getActivityOverlay();
        return overlay != nullptr && overlay->isVisible() && overlay->getParentComponent() != nullptr &&
               overlay->getStatusLabel() != nullptr && overlay->getStatusLabel()->getText() == text;
    }

    /** The files of the folder whose names start with "autumn" in any letter case, sorted. */
    juce::StringArray autumnFiles (const juce::File& folder)
    {
        // The prefix compared below includes the dot, so "Autumn.pre" and "AUTUMN.PREL" are listed
        // but "Autumn2.pre" is not.
        juce::StringArray names;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
            if (file.getFileName().startsWithIgnoreCase ("autumn."))
                names.add (file.getFileName());
        // The order in which a folder lists its files is not fixed, so the names are sorted,
        // case-sensitively, to compare equal to an expected list.
        names.sort (false);
        return names;
    }
} // namespace

using PresetOperations = PresetOperationsFixture;

//==============================================================================
// Choosing a preset
struct PresetChoice : public PresetOperationsFixture
{
    /** A, the stack as opened; B with one puzzle more; the stack then gets a third puzzle. */
    void makeTwoPresets()
    {
        // The three states differ in layer count so that a test can tell what was loaded. The
        // opened stack has 3 layers and A keeps them, B is written with 4, and the stack is left
        // at 5. A count of 5 after a choice therefore means that nothing was loaded.
        openAndSettle();
        a = home.getChildFile ("A.pre");
        b = home.getChildFile ("B.pre");
        ASSERT_TRUE (PresetFileWriter::writePresetFile (stack(), a, false, true, false).wasOk());
        aLayers = stack().layers.size();
        // Each selectStyle (0, false) adds one puzzle layer; the preset written next has to come
        // after it.
        controller->selectStyle (0, false);
        ASSERT_TRUE (PresetFileWriter::writePresetFile (stack(), b, false, true, false).wasOk());
        bLayers = stack().layers.size();
        controller->selectStyle (0, false);
        settle();
        ASSERT_EQ (stack().layers.size(), bLayers + 1);
        // Building the presets goes through the same controller, so the counters start from zero
        // only here.
        controller->undoPushes = controller->presetLoads = 0;
    }

    // Set by makeTwoPresets, which needs a started controller: call start() first.
    juce::File a, b;
    size_t aLayers = 0, bLayers = 0;
};

TEST_F (PresetChoice, TwoChoicesApartLoadOnlyTheLaterOne)
{
    start();
    makeTwoPresets();

    // 60 ms apart, with no turn of the message loop between that could run a slow paint first.
    controller->presetChosen (a.getFullPathName());
    // Sleeping blocks the message thread, so timer 300 cannot fire in between. 60 ms is also less
    // than its 100 ms interval, so the first choice is still pending when the second arrives.
    juce::Thread::sleep (60);
    controller->presetChosen (b.getFullPathName());
    EXPECT_EQ (controller->getTimerInterval (300), 100);
    settle();

    // One load and one undo step for two choices: the earlier one leaves no trace. The layer count
    // then tells which was loaded, B with 4 layers rather than A with 3.
    EXPECT_EQ (controller->presetLoads, 1);
    EXPECT_EQ (controller->undoPushes, 1);
    EXPECT_EQ (stack().layers.size(), bLayers);
}

TEST_F (PresetChoice, ChoicesDuringARenderWaitAndOnlyTheLastLoadsOnceAfterIt)
{
    start();
    makeTwoPresets();
    // The render is only pretended. Because the flag is set by hand, the test must also report the
    // end of the render itself, with renderComplete below.
    controller->busy = true;

    controller->presetChosen (a.getFullPathName());
    controller->presetChosen (b.getFullPathName());
    // The timer does run out during the render. What is held back is the load itself, so the test
    // waits for the timer to stop and then checks that the choice is marked as waiting.
    EXPECT_TRUE (pumpUntil ([&] { return ! controller->isTimerRunning (300); }, 2000));
    pumpFor (50);
    EXPECT_EQ (controller->presetLoads, 0);
    EXPECT_TRUE (controller->presetWaitsForRender);

    // The flag is cleared before renderComplete, so that the controller is no longer busy when the
    // waiting choice is taken up.
    controller->busy = false;
    controller->renderComplete();
    settle();

    EXPECT_EQ (controller->presetLoads, 1);
    EXPECT_EQ (controller->undoPushes, 1);
    EXPECT_EQ (stack().layers.size(), bLayers);
}

TEST_F (PresetChoice, WithoutAPhotoNothingChangesAndNoTimerStarts)
{
    start();
    const auto file = home.getChildFile ("A.pre");
    // The text is no preset, so an attempt to load it should end in a failure alert. The empty
    // alert list at the end thus also shows that the file was left alone.
    ASSERT_TRUE (file.replaceWithText ("not read"));
    const auto layers = stack().layers.size();

    controller->presetChosen (file.getFullPathName());

    EXPECT_FALSE (controller->isTimerRunning (300));
    EXPECT_FALSE (overlayShows (*controller, "Loading Preset"));
    // Twice the 100 ms of timer 300, so a load started by mistake would have shown itself by now.
    pumpFor (200);
    EXPECT_EQ (stack().layers.size(), layers);
    EXPECT_EQ (controller->presetLoads, 0);
    EXPECT_TRUE (alerts().isEmpty());
}

TEST_F (PresetChoice, TheLoadingOverlayShowsOnlyWhenTheControllerWantsIt)
{
    start();
    makeTwoPresets();

    for (const bool wanted : { true, false })
    {
        SCOPED_TRACE (wanted);
        // An overlay left from an earlier step would make the check for the unwanted case fail, so
        // each pass starts without one.
        controller->hideActivityOverlay();
        controller->busyOverlay = wanted;
        controller->presetChosen (a.getFullPathName());
        // Checked before the message loop turns: the overlay has to be up as soon as the choice is
        // made, while the load still waits for its timer.
        EXPECT_EQ (overlayShows (*controller, "Loading Preset"), wanted);
        EXPECT_TRUE (controller->isTimerRunning (300));
        settle();
        // The preset loads in both passes; the flag governs the overlay alone.
        EXPECT_EQ (stack().layers.size(), aLayers);
    }
}

TEST_F (PresetChoice, WithoutLayersSmallFilesLoadAtOnceAndLargeOnesThroughTheTimer)
{
    // A photo without effect layers: the choice needs only the working image.
    start ([] (OperationsController& c) { c.layerBased = false; });
    openPhoto (*controller);

    // Files of the last size that loads at once and of the first that does not. They hold no preset,
    // so the loader's step shows when it ran: its alert names the file.
    struct Case
    {
        juce::int64 size;
        bool atOnce;
    };
    // The two sizes are one byte apart: 4999 * 1024 + 1023 is 5,119,999 bytes and 5000 * 1024 is
    // 5,120,000. In whole kilobytes that is 4999 against 5000, so the limit is tested on both
    // sides.
    for (const auto& c : { Case { 4999 * 1024 + 1023, true }, Case { 5000 * 1024, false } })
    {
        SCOPED_TRACE (c.size);
        const auto file = home.getChildFile ("large.pre");
        juce::MemoryBlock bytes ((size_t) c.size, true);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        // Alerts stay until they are deleted, so the second pass would otherwise still see the
        // alert of the first.
        deleteUnansweredAlerts (*controller);
        controller->hideActivityOverlay();
        const auto before = storedStack();

        controller->presetChosen (file.getFullPathName());

        // No message has been dispatched since the choice, so an alert here can only come from a
        // load made inside presetChosen. The large file has raised none yet and shows the overlay
        // and the running timer instead.
        EXPECT_EQ (alerts(), c.atOnce ? juce::StringArray ("PresetLoadFailedAlert") : juce::StringArray());
        EXPECT_EQ (controller->isTimerRunning (300), ! c.atOnce);
        EXPECT_EQ (overlayShows (*controller, "Loading Preset"), ! c.atOnce);
        settle();
        // After settling, both sizes have arrived at the same single alert, and the failed load
        // has left the stack as it was.
        EXPECT_EQ (alerts(), juce::StringArray ("PresetLoadFailedAlert"));
        EXPECT_TRUE (controller->lastProjectError.contains ("large.pre"));
        EXPECT_EQ (storedStack(), before);
    }
}

TEST_F (PresetChoice, ALayerPresetPastSixLayersFromTheBarShowsTooManyLayers)
{
    start();
    openAndSettle();
    SxPropertySet twoLayers;
    // Brings the stack to 4 layers, so that indices 2 and 3 exist for the selection below.
    controller->selectStyle (0, false);
    stack().selectLayer (stack().layers[2], true);
    // The first call starts a new selection with true; false here adds to it. With true twice only
    // one layer would be selected, and the LayerCount check below would fail.
    stack().selectLayer (stack().layers[3], false);
    stack().saveLayerPreset (twoLayers, true);
    ASSERT_EQ (twoLayers.getIntValue ("LayerCount"), 2);
    const auto file = home.getChildFile ("two.prel");
    juce::MemoryOutputStream out;
    ASSERT_TRUE (SettingsContainer::writeFullContainer (out, twoLayers, false, {}));
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));

    // Five effect layers (background and four puzzles): two more would pass six.
    controller->selectStyle (0, false);
    controller->selectStyle (0, false);
    settle();
    ASSERT_EQ (stack().layers.size(), 6u);
    // The stack has 6 layers, of which 5 are effect layers. Adding the preset's 2 would make 7
    // effect layers, one more than the limit of 6, so the whole preset is refused rather than
    // loaded in part.
    const auto before = storedStack();
    controller->undoPushes = 0;

    // This goes through the bar, not directly to the controller, so the path from the bar to the
    // controller is tested too.
    bar().presetChosen (file.getFullPathName());
    settle();

    EXPECT_EQ (storedStack(), before);
    // A refused preset must not leave an undo step that undoes nothing.
    EXPECT_EQ (controller->undoPushes, 0);
    EXPECT_EQ (alerts(), juce::StringArray ("ExceededLayers"));
    EXPECT_EQ (alertText ("ExceededLayers"), "Cannot add this as it will exceed the maximum number of layers.");
    EXPECT_FALSE (overlayShows (*controller, "Loading Preset"));
}

//==============================================================================
// Saving through the naming dialog
TEST_F (PresetOperations, ReplaceQuestionByExistingFilesAndKind)
{
    start();
    openAndSettle();
    const auto folder = effectFolder();
    ASSERT_TRUE (folder.createDirectory());

    // One row: the files already in the folder, the kind being saved, whether the question is
    // expected, and the files left after the save, once any question has been answered with OK.
    struct Case
    {
        juce::StringArray existing;
        bool layersOnly, asks;
        juce::StringArray afterOk;
    };
    // A name is taken if either kind has it, in any letter case, and OK leaves only the newly
    // written file. For example, saving an effect preset over "Autumn.pre" and "Autumn.prel" asks
    // once and leaves "Autumn.pre" alone; saving a layer preset over "Autumn.pre" leaves only
    // "Autumn.prel".
    const Case cases[] = {
        { {}, false, false, { "Autumn.pre" } },
        { { "Autumn.pre" }, false, true, { "Autumn.pre" } },
        { { "Autumn.prel" }, false, true, { "Autumn.pre" } },
        { { "Autumn.pre", "Autumn.prel" }, false, true, { "Autumn.pre" } },
        { {}, true, false, { "Autumn.prel" } },
        { { "Autumn.pre" }, true, true, { "Autumn.prel" } },
        { { "Autumn.prel" }, true, true, { "Autumn.prel" } },
        { { "Autumn.pre", "Autumn.prel" }, true, true, { "Autumn.prel" } },
        { { "autumn.pre" }, false, true, { "Autumn.pre" } },
        { { "AUTUMN.PREL" }, true, true, { "Autumn.prel" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((c.layersOnly ? "layer preset over {" : "effect preset over {") +
                      c.existing.joinIntoString (", ") + "}");
        // Clears what the previous row left, in any letter case, or it would count as an existing
        // file in this row.
        for (const auto& name : autumnFiles (folder))
            folder.getChildFile (name).deleteFile();

        // Each file holds its own name as text, so the check after Cancel can tell an untouched
        // file from one that was rewritten or swapped.
        for (const auto& name : c.existing)
            ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("old " + name));

        saveThroughDialog ("Autumn", c.layersOnly);
        ASSERT_EQ (boxes->boxes.size(), c.asks ? 1u : 0u);

        if (c.asks)
        {
            // Cancel: every file as it was, nothing new.
            boxes->answer (1);
            pumpFor (20);
            auto sorted = c.existing;
            sorted.sort (false);
            EXPECT_EQ (autumnFiles (folder), sorted);
            for (const auto& name : c.existing)
                EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "old " + name);

            // Cancel ended the first attempt, so the name has to be entered again. The count of
            // one belongs to this second question; the answered one is no longer in the list.
            saveThroughDialog ("Autumn", c.layersOnly);
            ASSERT_EQ (boxes->boxes.size(), 1u);
            boxes->answer (0);
            pumpFor (20);
        }

        EXPECT_EQ (autumnFiles (folder), c.afterOk);
        const auto written = folder.getChildFile (c.afterOk[0]);
        // The old files began with "old", so the "VER3" header proves that the content was
        // replaced and not just the file renamed.
        EXPECT_TRUE (written.loadFileAsString().startsWith ("VER3"));
        EXPECT_TRUE (alerts().isEmpty()) << alerts().joinIntoString (", ");
    }
}

TEST_F (PresetOperations, TheQuestionNamesThePresetAndTheToolHearsTheAnswer)
{
    start();
    openAndSettle();
    ASSERT_TRUE (effectFolder().getChildFile ("Autumn.pre").replaceWithText ("old"));
    CountingTool tool;
    // The controller holds a plain pointer to this local tool. It is set back to null at the end
    // because the controller outlives the test body and the tool does not.
    controller->tool = &tool;

    // Cancel (1) comes before OK (0). Either way "Autumn.pre" still exists when the second pass
    // saves, so the question appears both times.
    for (const int answer : { 1, 0 })
    {
        saveThroughDialog ("Autumn", false);
        ASSERT_EQ (boxes->boxes.size(), 1u);
        const auto& box = boxes->boxes[0].options;
        EXPECT_EQ (box.getTitle(), "Replace Preset?");
        EXPECT_EQ (box.getMessage(), "You already have a preset named \"Autumn\". Would you like to replace it?");
        EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::InfoIcon);
        ASSERT_EQ (box.getNumButtons(), 2);
        EXPECT_EQ (box.getButtonText (0), "OK");
        EXPECT_EQ (box.getButtonText (1), "Cancel");
        EXPECT_EQ (box.getAssociatedComponent(), controller.get());
        // Read after the dialog has been answered, so that only calls caused by the answer to the
        // question are counted. Cancel has to notify the tool once, just like OK.
        const int before = tool.viewChanges;
        boxes->answer (answer);
        EXPECT_EQ (tool.viewChanges, before + 1);
    }
    controller->tool = nullptr;
}

TEST_F (PresetOperations, OnlyTheCurrentDialogsAnswerCountsAndItsKindIsKept)
{
    start();
    openAndSettle();
    controller->showSavePresetDialog();
    // A safe pointer becomes null if its component is deleted, so the test would not keep a
    // dangling pointer should opening the second dialog remove the first.
    juce::Component::SafePointer<SxNamingDialog> first (controller->currentNamingDialog.getComponent());
    controller->showSaveLayerPresetDialog();
    auto* second = controller->currentNamingDialog.getComponent();
    ASSERT_NE (first.getComponent(), second);
    EXPECT_EQ (first->getName(), "PresetSaveDialog");
    EXPECT_EQ (second->getName(), "PresetLayersSaveDialog");

    // The first dialog is no longer the current one, so its answer must write nothing, under the
    // old kind or the new one.
    answerDialog (first.getComponent(), "Stale");
    EXPECT_TRUE (autumnFiles (effectFolder()).isEmpty());
    EXPECT_FALSE (effectFolder().getChildFile ("Stale.pre").exists());

    // The extension shows the kind: ".prel" means that the layer dialog's kind was used, although
    // an effect dialog was opened and answered before it.
    answerDialog (second, "Autumn");
    EXPECT_EQ (autumnFiles (effectFolder()), juce::StringArray ("Autumn.prel"));

    // The layer kind stays pending until the question about it is answered.
    saveThroughDialog ("Autumn", true);
    ASSERT_EQ (boxes->boxes.size(), 1u);
    // If the kind were lost while the question was open, OK would write "Autumn.pre" and replace
    // the ".prel" file.
    boxes->answer (0);
    EXPECT_EQ (autumnFiles (effectFolder()), juce::StringArray ("Autumn.prel"));
}

TEST_F (PresetOperations, AnEmptyNameSavesNothingAndSaysWhy)
{
    start();
    openAndSettle();
    const auto before = filesBelow (effectFolder());

    // A name of spaces only counts as empty, just like no text at all.
    for (const auto* name : { "", "   " })
    {
        SCOPED_TRACE ("\"" + juce::String (name) + "\"");
        // Removes the alert of the previous pass, so the comparison with exactly one alert holds
        // for each name.
        deleteUnansweredAlerts (*controller);
        saveThroughDialog (name, false);
        EXPECT_TRUE (boxes->boxes.empty());
        EXPECT_EQ (filesBelow (effectFolder()), before);
        EXPECT_EQ (alerts(), juce::StringArray ("PresetSaveFailedAlert"));
        EXPECT_TRUE (alertText ("PresetSaveFailedAlert").contains ("the name is empty"))
            << alertText ("PresetSaveFailedAlert");
    }
}

TEST_F (PresetOperations, AFolderThatIsAFileFailsTheSaveWithTheAlertAfterTheJob)
{
    start();
    openAndSettle();
    // A plain file takes the folder's place, so nothing can be created below it and the save has
    // to fail.
    ASSERT_TRUE (effectFolder().deleteRecursively());
    ASSERT_TRUE (effectFolder().replaceWithText ("a file"));
    const auto layersBefore = stack().layers.size();

    saveThroughDialog ("Autumn", false);

    // A failed job must clear the running flag as well. The obstructing file keeps its text, and
    // the alert names the preset that was not saved.
    EXPECT_FALSE (controller->presetSaveRunning);
    EXPECT_EQ (effectFolder().loadFileAsString(), "a file");
    EXPECT_EQ (alerts(), juce::StringArray ("PresetSaveFailedAlert"));
    EXPECT_TRUE (alertText ("PresetSaveFailedAlert").contains ("\"Autumn\""));
    EXPECT_EQ (stack().layers.size(), layersBefore);
}

//==============================================================================
// Randomizing
TEST_F (PresetOperations, RandomizeSettingsChangesTheOneSelectedLayerWithOneSnapshot)
{
    start();
    openAndSettle();
    controller->selectStyle (0, false);
    settle();
    ASSERT_EQ (stack().layers.size(), 4u);
    // Selects index 2 of 4, so there is a neighbour on each side.
    stack().selectLayer (stack().layers[2], true);

    // The settings of one layer as text, so that two states can be compared as strings.
    const auto layerXml = [this] (size_t i)
    {
        SxPropertySet set;
        stack().layers[i]->saveProperties (set, {});
        return set.createPlistXml()->toString();
    };
    // The layer above renders again from the changed one; the one below keeps its settings.
    const juce::String before[] = { layerXml (1), layerXml (2) };
    controller->undoPushes = 0;

    controller->randomizeSettings();
    settle();

    EXPECT_EQ (controller->undoPushes, 1);
    EXPECT_EQ (layerXml (1), before[0]);
    EXPECT_NE (layerXml (2), before[1]);
}

TEST_F (PresetOperations, RandomPresetChangesNothingWithoutRandomGroups)
{
    start();
    openAndSettle();
    const auto before = storedStack();

    // No groups were configured, so there is nothing to pick from. The call must end without an
    // undo step and without starting the load timer (300) or the preview timer (3005).
    controller->randomizePreset();
    pumpFor (100);

    EXPECT_EQ (storedStack(), before);
    EXPECT_EQ (controller->undoPushes, 0);
    EXPECT_FALSE (controller->isTimerRunning (300));
    EXPECT_FALSE (controller->isTimerRunning (3005));
}

TEST_F (PresetOperations, RandomPresetFromTheFactoryGroupLoadsOneOfItsPresets)
{
    start ([] (OperationsController& c) { c.randomGroups = { "Layer_Presets" }; });
    openAndSettle();
    juce::StringArray items;
    // The test is for ".pre" anywhere in the name, so it accepts ".prel" items too.
    for (const auto& item : getResourceItemNames ("Layer_Presets", true))
        if (item.contains (".pre"))
            items.add (item);
    ASSERT_FALSE (items.isEmpty());
    // A marker that is no item of the group: if randomizePreset chose nothing, the path would
    // still be "none" and the check below would fail.
    controller->pendingPresetPath = "none";

    controller->randomizePreset();

    EXPECT_TRUE (items.contains (controller->pendingPresetPath)) << controller->pendingPresetPath;
    EXPECT_EQ (controller->undoPushes, 1);

    // The stack is the chosen item's, as the loader reads it.
    SxPropertySet preset;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (loadResourceData ("Layer_Presets", controller->pendingPresetPath, bytes));
    SettingsContainer::Form form;
    ASSERT_TRUE (SettingsContainer::readContainer (bytes.getData(), bytes.getSize(), preset, form).wasOk());
    // LayerCount leaves out the stack's base layer, hence the minus one. The default of -1 makes a
    // preset without that key fail. Nothing has been pumped since the call, so the load has to
    // happen inside randomizePreset.
    EXPECT_EQ ((int) stack().layers.size() - 1, preset.getIntValue ("LayerCount", -1));
    settle();
}

//==============================================================================
// Styles, preview timers and categories
TEST_F (PresetOperations, StyleChosenAndThePreviewHooksStartTheirPreviewTimer)
{
    start ([] (OperationsController& c) { c.secondCategory = true; });
    openAndSettle();
    controller->selectCategory (1, 0, true);
    settle();
    // Choosing the category has already recorded a style and may have pushed undo steps, so both
    // records are emptied before the call under test.
    controller->selectedStyles.clear();
    controller->undoPushes = 0;

    controller->styleChosen (1);
    EXPECT_EQ (controller->selectedStyles, (std::vector<std::pair<int, bool>> { { 1, true } }));
    EXPECT_EQ (controller->undoPushes, 1);
    EXPECT_EQ (controller->getTimerInterval (3005), 2000);

    // All three calls use timer 3005, and the latest one sets its interval: 2000 ms after a style,
    // then 1000 ms, then 500 ms.
    controller->presetsChanged();
    EXPECT_EQ (controller->getTimerInterval (3005), 1000);
    controller->refreshPresetPreviews();
    EXPECT_EQ (controller->getTimerInterval (3005), 500);
    // Stopped by hand so that no preview run begins while the test is being torn down.
    controller->stopTimer (3005);
}

TEST_F (PresetOperations, SelectCategoryByIndex)
{
    struct Case
    {
        int current, index;
        bool changes;
        int afterwards;
    };
    // There are two categories, so index 7 is past the end and lands on the last one, 1. Choosing
    // the current category again, 0 to 0 or 1 to 1, must do nothing at all.
    for (const auto& c : { Case { 0, 0, false, 0 }, Case { 0, 1, true, 1 }, Case { 0, 7, true, 1 },
                           Case { 1, 0, true, 0 }, Case { 1, 1, false, 1 } })
    {
        SCOPED_TRACE (juce::String (c.current) + " -> " + juce::String (c.index));
        start ([] (OperationsController& t) { t.secondCategory = true; });
        openAndSettle();
        // Set directly and not through selectCategory, so the starting point itself saves no
        // setting and rebuilds no styles.
        controller->currentCategoryIndex = c.current;
        // 77 is no valid category here. If it is still stored afterwards, the setting was not
        // written, which a real index could not show.
        keys::lastCategory.write (*controller->getAppSettingsFile(), 77);
        controller->selectedStyles.clear();
        library().titles.clear();
        library().styleRebuilds = 0;

        controller->selectCategory (c.index, 2, true);

        EXPECT_EQ (controller->getCurrentCategoryIndex(), c.afterwards);
        EXPECT_EQ (keys::lastCategory.read (*controller->getAppSettingsFile()), c.changes ? c.afterwards : 77);
        EXPECT_EQ (library().titles, c.changes
                                         ? juce::StringArray (controller->getCategoryNames()[(size_t) c.afterwards])
                                         : juce::StringArray());
        EXPECT_EQ (library().styleRebuilds, c.changes ? 1 : 0);
        using Styles = std::vector<std::pair<int, bool>>;
        // A change passes the style index on, here 2, together with the flag; without a change no
        // style is selected.
        EXPECT_EQ (controller->selectedStyles, c.changes ? Styles ({ { 2, true } }) : Styles());
        if (c.changes && c.afterwards == 1)
        {
            ASSERT_NE (bar().getStyleSegments(), nullptr);
            EXPECT_EQ (bar().getStyleSegments()->getSegmentCount(), 3);
        }
        settle();
        deleteUnansweredAlerts (*controller);
        // Each case starts a controller of its own, so the old one is settled, cleared of alerts
        // and destroyed first.
        controller.reset();
    }
}

TEST_F (PresetOperations, SelectCategoryByName)
{
    start ([] (OperationsController& c) { c.secondCategory = true; });
    openAndSettle();
    const auto names = controller->getCategoryNames();
    ASSERT_EQ (names.size(), 2u);
    EXPECT_EQ (names[1], "Collage");
    EXPECT_EQ (controller->getCategoryIcons().size(), 2u);

    // The name matches in any letter case: "cOLLAGE" finds "Collage" at index 1.
    controller->selectCategoryByName ("cOLLAGE", 0, true);
    EXPECT_EQ (controller->getCurrentCategoryIndex(), 1);
    // An unknown name falls back to the first category. The current one is 1 at this point, so the
    // result 0 is a real change, and it is stored as well.
    controller->selectCategoryByName ("unknown", 0, true);
    EXPECT_EQ (controller->getCurrentCategoryIndex(), 0);
    EXPECT_EQ (keys::lastCategory.read (*controller->getAppSettingsFile()), 0);
}

//==============================================================================
TEST_F (PresetOperations, DefaultSettingsHoldTheStackAndTheNoticeFollows)
{
    start ([] (OperationsController& c) { c.defaults = true; });
    openAndSettle();
    // Plants an entry under the same key in the app settings. The save has to remove it, so that
    // the defaults are held only in their own file.
    keys::startupLayerSettings.write (*controller->getAppSettingsFile(), juce::XmlElement ("plist"));

    controller->saveCurrentSettingsAsDefaults();

    SxPropertySet expected;
    // The expected value is made from the live stack in the same way, so the test does not depend
    // on what the layers hold.
    stack().saveLayers (expected, {});
    const auto stored = keys::startupLayerSettings.read (*controller->getDefaultLayerSettingsFile());
    ASSERT_NE (stored, nullptr);
    // With false, the order of attributes has to match too, not just their values.
    EXPECT_TRUE (stored->isEquivalentTo (expected.createPlistXml().get(), false));
    EXPECT_FALSE (controller->getAppSettingsFile()->containsKey ("startupLayerSettings"));
    EXPECT_TRUE (
        controller->getDefaultLayerSettingsFile()->getFile().loadFileAsString().contains ("startupLayerSettings"));
    // The notice is only scheduled at this point, 200 ms ahead; stopping the timer keeps it from
    // appearing during teardown.
    EXPECT_EQ (controller->getTimerInterval (4001), 200);
    controller->stopTimer (4001);
}
} // namespace tessaly::test
