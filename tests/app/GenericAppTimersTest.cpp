// The controller's one-shot timer steps and the pending-preset loader behind timer 300.

#include "ControllerTestSupport.h"

#include "app/SettingsContainer.h"
#include "canvas/GenericAppDocument.h"
#include "layers/LayerRegistry.h"
#include "toolkit/SxActivityContainer.h"
#include "toolkit/SxAlert.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessaly::test;

namespace
{
/** The product's controller with the steps that belong to other parts of the program recorded. */
struct RecordingController : public TessalyAppComponent
{
    // These overrides record their name and skip the real work, so `calls` is an ordered trace of
    // what a timer step asked for.
    void reloadHostImage() override { calls.add ("reloadHostImage"); }
    void showRandomizeHintGlow() override { calls.add ("showRandomizeHintGlow"); }
    void showSavePresetDialog() override { calls.add ("showSavePresetDialog"); }
    void showSaveLayerPresetDialog() override { calls.add ("showSaveLayerPresetDialog"); }
    void savePhoto() override { calls.add ("savePhoto"); }
    void presetChosen (const juce::String& path) override { calls.add ("presetChosen " + path); }
    void refreshPresetPreviews() override { calls.add ("refreshPresetPreviews"); }
    void startPresetPreviewThread() override { calls.add ("startPresetPreviewThread"); }
    // Unlike the other recorded steps, this one also runs the real method, because the tests need
    // the style's layer to reach the stack.
    void selectStyle (int index, bool render) override
    {
        calls.add ("selectStyle " + juce::String (index) + (render ? " render" : ""));
        TessalyAppComponent::selectStyle (index, render);
    }
    // A fixed index keeps the expected "selectStyle 0" entries predictable.
    int pickRandomStyleIndex() override { return 0; }
    void pushUndoState() override { calls.add ("pushUndoState"); }
    void renderNow() override { calls.add ("renderNow"); }
    void presetLoaded() override { calls.add ("presetLoaded"); }
    bool previewsEnabled() override { return previews; }
    // Stands in for the render state, so a test can pretend that a render is running without
    // starting one.
    bool isRendering() override { return busy; }

    juce::StringArray calls;
    bool previews = false;
    bool busy = false;
};

/** A preset bar that only counts its rebuilds. */
struct CountingPresetBar : public PresetOperations
{
    // The counter belongs to the test, so it can still be read although the controller owns the
    // bar.
    explicit CountingPresetBar (int& counter) : builds (counter) {}
    juce::Component* getPanelComponent() override { return nullptr; }
    void makeBar (GenericAppComponent&, bool, bool, bool) override {}
    void buildPanel() override { ++builds; }
    void openPanel() override {}
    void setCategoryTitle (const juce::String&) override {}
    void showCategory (int) override {}
    void sendExpandTabToBack() override {}
    void buttonClicked (juce::Button*) override {}
    int& builds;
};

// Gives each test a recording controller and a preset folder below the test's home, plus helpers
// to fire a timer step, build a stack and write preset files.
struct TimersFixture : public ControllerTest
{
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller = std::make_unique<RecordingController>();
        controller->initialise();
        stack = controller->getLayerManager();
        folder = home.getChildFile ("presets");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // Open alerts are removed while the controller that hosts them still exists.
        deleteUnansweredAlerts (*controller);
        controller.reset();
        ControllerTest::TearDown();
    }

    /** Runs the step as the timer would, after starting the id, and answers whether it still runs. */
    bool fire (int id)
    {
        // Ten minutes is far longer than a test runs, so the timer never fires by itself and the
        // direct call below is the only one. Because the id is running beforehand, the answer
        // shows whether the step stopped it. The id is stopped at the end in either case, but
        // other timers that the step started keep running.
        controller->startTimer (id, 600000);
        controller->timerCallback (id);
        const bool running = controller->isTimerRunning (id);
        controller->stopTimer (id);
        return running;
    }

    juce::StringArray alerts() const
    {
        juce::StringArray names;
        // Alerts are child components of the controller, so the list holds the name of each one
        // that is still open, in child order.
        for (auto* child : controller->getChildren())
            if (dynamic_cast<SxAlertComponent*> (child) != nullptr)
                names.add (child->getName());
        return names;
    }

    // Gives the whole stack as text, so "nothing changed" can be checked by comparing two strings.
    juce::String storedStack() const
    {
        SxPropertySet set;
        stack->saveLayers (set, {});
        return set.createPlistXml()->toString();
    }

    /** A photo, a background and n puzzle layers. */
    void makeStack (int puzzles)
    {
        // The resulting order is the photo at index 0, the background at 1 and the puzzles from 2
        // on, so `makeStack (2)` leaves four layers. The trace is cleared at the end because
        // choosing the styles has already written to it.
        openPhoto (*controller);
        controller->addLayer (getLayerPrototypes()[0], false);
        for (int i = 0; i < puzzles; ++i)
            controller->selectStyle (0, false);
        controller->calls.clear();
    }

    juce::File writeFile (const juce::String& relativePath, const juce::MemoryBlock& bytes)
    {
        auto file = folder.getChildFile (relativePath);
        // Creates the folder in a relative path such as "Layer_Presets/x.pre", without which the
        // write would fail.
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        return file;
    }

    void choosePreset (const juce::File& file)
    {
        // The loader takes its file from this field, so the path has to be in place before the
        // step is fired.
        controller->pendingPresetPath = file.getFullPathName();
        fire (300);
    }

    std::unique_ptr<RecordingController> controller;
    LayerManager* stack = nullptr;
    juce::File folder;
};

juce::MemoryBlock container (const SxPropertySet& set, bool full)
{
    juce::MemoryOutputStream out;
    // Writes the same settings in one of the two container forms, so that the tests can show both
    // load alike.
    full ? SettingsContainer::writeFullContainer (out, set, true, {})
         : SettingsContainer::writeShortContainer (out, set, false);
    return out.getMemoryBlock();
}
} // namespace

using GenericAppTimers = TimersFixture;

//==============================================================================
TEST_F (GenericAppTimers, EachStepRunsOnceAndItsIdStops)
{
    openPhoto (*controller);
    controller->photosSettingsPath = "/photos/session.photosData";

    struct Case
    {
        int id;
        juce::StringArray calls;
        // Zero means that the step starts no other timer.
        int startsAlso = 0; // an id the step starts
    };

    // 301 and 302 both place the default style but render differently: 301 selects without
    // rendering and then asks for a render, while 302 lets the selection render. Both record one
    // undo state and start 3005. An empty list means that none of the recorded steps ran, which
    // also covers 500 while there is no preset bar, and 3005 while previews are off.
    const std::vector<Case> cases {
        { 304, { "presetChosen /photos/session.photosData" } },
        { 301, { "selectStyle 0", "renderNow", "pushUndoState" }, 3005 },
        { 302, { "selectStyle 0 render", "pushUndoState" }, 3005 },
        { 512, { "showSavePresetDialog" } },
        { 513, { "showSaveLayerPresetDialog" } },
        { 3000, { "savePhoto" } },
        { 3005, {} },
        { 8300, { "reloadHostImage" } },
        { 8400, { "showRandomizeHintGlow" } },
        { 500, {} },
        { 400, {} },
        { 601, {} },
        { 7777, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        controller->calls.clear();
        // Stopped before each case, so finding 3005 running afterwards proves that this very step
        // started it.
        controller->stopTimer (3005);
        EXPECT_FALSE (fire (c.id));
        EXPECT_EQ (controller->calls, c.calls);

        if (c.startsAlso != 0)
            EXPECT_TRUE (controller->isTimerRunning (c.startsAlso));
    }

    // The default-style cases may have left this timer running, so it is stopped before the bar is
    // tested.
    controller->stopTimer (3005);

    // 500 asks the preset bar, when there is one, to rebuild.
    int builds = 0;
    controller->presetOperations = std::make_unique<CountingPresetBar> (builds);
    EXPECT_FALSE (fire (500));
    EXPECT_EQ (builds, 1);
}

TEST_F (GenericAppTimers, PreviewRefreshOnlyWhenEnabledAndWaitsForAQuietMoment)
{
    // This product: nothing, and the id stops.
    EXPECT_FALSE (fire (3005));
    EXPECT_TRUE (controller->calls.isEmpty());

    // Enabled without a photo: the step comes back by itself instead of refreshing.
    controller->previews = true;
    // Here true means that the id is still running after its step, so the refresh is put off and
    // not lost.
    EXPECT_TRUE (fire (3005));
    EXPECT_TRUE (controller->calls.isEmpty());

    openPhoto (*controller);
    // With a photo open and the controls enabled the refresh goes ahead, and the id stops because
    // there is nothing left to wait for.
    controller->controlsEnabled = true;
    EXPECT_FALSE (fire (3005));
    EXPECT_EQ (controller->calls, juce::StringArray ("startPresetPreviewThread"));
}

TEST_F (GenericAppTimers, DefaultStyleStepWaitsOutARender)
{
    openPhoto (*controller);
    controller->busy = true;
    // Started only to be cancelled: 302 must stop it even though the busy controller keeps 302
    // from placing its style.
    controller->startTimer (300, 600000);
    EXPECT_FALSE (fire (302));
    EXPECT_FALSE (controller->isTimerRunning (300)) << "302 stops a pending preset";
    EXPECT_TRUE (controller->calls.isEmpty());
    // A skipped style has no previews to bring up to date, so the refresh that normally follows
    // must not be scheduled.
    EXPECT_FALSE (controller->isTimerRunning (3005));
}

TEST_F (GenericAppTimers, WindowSteps)
{
    openPhoto (*controller);
    controller->setSize (1200, 800);
    controller->canvas->setImage (controller->workingImage);
    controller->canvas->setSize (600, 400);
    // Actual size gives the canvas a known view that differs from a fitted one, so the step has
    // something to change.
    controller->canvas->showActualSize();
    const auto before = controller->canvas->imageToViewPoint ({ 0.0f, 0.0f });
    EXPECT_FALSE (fire (8200));
    const auto after = controller->canvas->imageToViewPoint ({ 0.0f, 0.0f });
    // Fitting may move the picture's corner along one axis only, so a change in either coordinate
    // is enough.
    EXPECT_TRUE (before.x != after.x || before.y != after.y) << "the canvas fits the picture to its view";

    // The preferences sheet waiting for 601 goes, and the modal state with it.
    auto* sheet = new juce::Component();
    sheet->addAndMakeVisible (new juce::Component());
    controller->addAndMakeVisible (sheet);
    controller->beginModalPanel (sheet, 0);
    controller->pendingPreferencesPanel = sheet;
    // A safe pointer turns null when its component is deleted, so the check after the step proves
    // that the sheet was destroyed and not merely hidden.
    const juce::Component::SafePointer<juce::Component> watch (sheet);
    EXPECT_FALSE (fire (601));
    EXPECT_EQ (watch.getComponent(), nullptr);
    EXPECT_EQ (controller->pendingPreferencesPanel.getComponent(), nullptr);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (GenericAppTimers, DefaultSettingsNoticeHasTheProductsText)
{
    // Keeps the options of each box and shows nothing, so no dialog waits for an answer. The
    // callback is never invoked.
    struct Recorder : public MessageBoxPresenter
    {
        void show (const juce::MessageBoxOptions& options, std::function<void (int)>) override
        {
            shown.push_back (options);
        }
        std::vector<juce::MessageBoxOptions> shown;
    };

    auto* recorder = new Recorder();
    // The controller takes ownership here, and the raw pointer is kept only to read what was
    // recorded.
    controller->messageBoxes.reset (recorder);
    EXPECT_FALSE (fire (4001));
    ASSERT_EQ (recorder->shown.size(), 1u);
    const auto& box = recorder->shown[0];
    EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::InfoIcon);
    EXPECT_EQ (box.getTitle(), "Default Settings");
    EXPECT_EQ (box.getMessage(), "Your current layers and effects have been saved as a default setting. The next time "
                                 "you open an image these settings will be applied automatically");
}

//==============================================================================
TEST_F (GenericAppTimers, PendingPresetsByKindAndForm)
{
    // The stored stack of two puzzles over a background is the full preset; one puzzle the layer preset.
    makeStack (2);
    SxPropertySet full;
    stack->saveLayers (full, {});
    const auto fullText = storedStack();
    // A layer preset is written from the selection, so selecting one puzzle gives a count of 1
    // although the stack holds two.
    stack->selectLayer (stack->layers[2], true);
    SxPropertySet layerPreset;
    stack->saveLayerPreset (layerPreset, true);
    ASSERT_EQ (layerPreset.getIntValue ("LayerCount"), 1);

    // Plain XML without a container is the third form that the loader accepts.
    const auto xml = full.createPlistXml()->toString();
    const juce::MemoryBlock xmlBytes (xml.toRawUTF8(), xml.getNumBytesAsUTF8());

    struct Case
    {
        juce::File file;
        bool layerKind;
    };

    // The kind follows from the name and not from the content. The extension matches in any case,
    // so "x.PREL" is a layer preset. The folder name is case-sensitive: a .pre file below
    // "Layer_Presets" is a layer preset, but one below "layer_presets" is a full preset.
    const std::vector<Case> cases {
        { writeFile ("a.pre", container (full, false)), false },
        { writeFile ("b.pre", container (full, true)), false },
        { writeFile ("c.pre", xmlBytes), false },
        { writeFile ("layer_presets/d.pre", container (full, false)), false },
        { writeFile ("x.PREL", container (layerPreset, false)), true },
        { writeFile ("Layer_Presets/x.pre", container (layerPreset, true)), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file.getFullPathName());
        // Start from a photo with a background only.
        stack->clearLayers (false, true);
        // Every case starts with two layers. A layer preset adds one and gives three, while a full
        // preset leaves its own four: photo, background and two puzzles.
        controller->addLayer (getLayerPrototypes()[0], false);
        controller->calls.clear();

        choosePreset (c.file);

        // The order is part of the check: the controller is told of the load first, then the undo
        // state is stored and only then is the render requested.
        EXPECT_EQ (controller->calls, juce::StringArray ("presetLoaded", "pushUndoState", "renderNow"));
        EXPECT_TRUE (alerts().isEmpty());

        if (c.layerKind)
        {
            ASSERT_EQ (stack->layers.size(), 3u) << "the layer is added to the background";
            EXPECT_EQ (stack->layers[2]->getClassName(), "PuzzlePiecesPro");
            // The added layer becomes the selected one.
            EXPECT_EQ (stack->getSelectedLayer(), stack->layers[2]);
        }
        else
        {
            ASSERT_EQ (stack->layers.size(), 4u) << "the stack is replaced";
            EXPECT_EQ (stack->layers[1]->getClassName(), "BackgroundLayer");
        }
    }
}

TEST_F (GenericAppTimers, ALayerPresetPastTheLimitShowsTooManyLayers)
{
    makeStack (1);
    stack->selectLayer (stack->layers[2], true);
    controller->selectStyle (0, false);
    stack->selectLayer (stack->layers[2], true);
    // Passing false adds to the selection instead of replacing it, so both puzzles go into the
    // preset.
    stack->selectLayer (stack->layers[3], false);
    SxPropertySet twoLayers;
    stack->saveLayerPreset (twoLayers, true);
    ASSERT_EQ (twoLayers.getIntValue ("LayerCount"), 2);
    const auto file = writeFile ("two.prel", container (twoLayers, false));

    // Five effect layers: two more would pass six.
    controller->selectStyle (0, false);
    controller->selectStyle (0, false);
    // `makeStack` gave three layers, and three more styles were chosen since. The photo does not
    // count towards the limit, which leaves five, and two more would make seven.
    ASSERT_EQ (stack->layers.size(), 6u);
    const auto before = storedStack();
    // The overlay is put up first to show that a refused preset takes it down again, since it
    // would otherwise cover the alert.
    controller->showActivityOverlay ("Working", true, true);
    controller->calls.clear();

    choosePreset (file);

    EXPECT_EQ (storedStack(), before);
    EXPECT_TRUE (controller->calls.isEmpty());
    EXPECT_EQ (alerts(), juce::StringArray ("ExceededLayers"));
    // The overlay may be either gone or merely hidden, and both are accepted.
    EXPECT_TRUE (controller->getActivityOverlay() == nullptr || ! controller->getActivityOverlay()->isVisible());

    for (auto* child : controller->getChildren())
        if (auto* sheet = dynamic_cast<SxAlertComponent*> (child))
        {
            ASSERT_NE (sheet->getMessageComponent(), nullptr);
            EXPECT_TRUE (sheet->getMessageComponent()->text.contains ("Cannot add this as it will exceed"));
        }
}

TEST_F (GenericAppTimers, ABrokenPresetLoadsNothingAndNamesTheFile)
{
    makeStack (1);
    const auto before = storedStack();
    SxPropertySet full;
    stack->saveLayers (full, {});
    auto truncated = container (full, false);
    // Half a container begins like a real one but ends early, so it gets further into the loader
    // than the foreign file does.
    truncated.setSize (truncated.getSize() / 2);
    const auto fifo = folder.getChildFile ("pipe.pre");
    // Opening a named pipe for reading normally blocks until something opens it for writing.
    // Nothing does so here, so a loader that simply opened the path would hang the test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // A folder whose name ends like a preset exists on disk, so checking that the path exists is
    // not enough to accept it.
    const auto folderPreset = folder.getChildFile ("folder.pre");
    folderPreset.createDirectory();

    for (const auto& file :
         { writeFile ("cut.pre", truncated), writeFile ("foreign.pre", juce::MemoryBlock ("GIF89a", 6)),
           writeFile ("cut.prel", truncated), fifo, folderPreset })
    {
        SCOPED_TRACE (file.getFileName());
        for (auto* child : controller->getChildren())
            if (auto* sheet = dynamic_cast<SxAlertComponent*> (child))
                delete sheet;

        choosePreset (file);

        EXPECT_EQ (storedStack(), before);
        EXPECT_TRUE (controller->calls.isEmpty());
        // Each failure must raise one alert, neither none nor a second for the same file.
        ASSERT_EQ (alerts().size(), 1);
        EXPECT_TRUE (controller->lastProjectError.contains (file.getFileName()));
    }
}

TEST_F (GenericAppTimers, APresetChosenDuringARenderLoadsOnceAfterIt)
{
    makeStack (1);
    SxPropertySet full;
    stack->saveLayers (full, {});
    const auto first = writeFile ("first.pre", container (full, false));
    // The preset is built in place by selecting the single puzzle and saving it, so the second
    // file is of the layer kind while the first holds the full stack.
    const auto second = writeFile ("second.prel", container (
                                                      [this]
                                                      {
                                                          SxPropertySet p;
                                                          stack->selectLayer (stack->layers[2], true);
                                                          stack->saveLayerPreset (p, true);
                                                          return p;
                                                      }(),
                                                      false));

    controller->busy = true;
    choosePreset (first);
    EXPECT_TRUE (controller->calls.isEmpty());
    // The step has run and its id is stopped, so this flag is what remembers that a preset is
    // still to be loaded.
    EXPECT_TRUE (controller->presetWaitsForRender);

    // A later choice replaces the waiting one.
    choosePreset (second);
    EXPECT_TRUE (controller->calls.isEmpty());

    controller->busy = false;
    controller->renderComplete();
    // The end of the render does not load the preset directly but starts the timer again. The test
    // then calls the step by hand instead of waiting for it.
    ASSERT_TRUE (controller->isTimerRunning (300));
    controller->timerCallback (300);
    EXPECT_EQ (controller->calls, juce::StringArray ("presetLoaded", "pushUndoState", "renderNow"));
    // The stack had three layers. Adding the one from the second preset gives four, whereas the
    // full preset would have left three.
    EXPECT_EQ (stack->layers.size(), 4u) << "the layer preset was added, the full one never loaded";

    // Only once.
    controller->calls.clear();
    // A second completed render finds nothing waiting, so it must not start the loader again.
    controller->renderComplete();
    EXPECT_FALSE (controller->isTimerRunning (300));
}
