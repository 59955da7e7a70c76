/*
 * Drives a controller with its real window contents so that preset saving and loading can be
 * checked without a user. SetUp() installs a recording preset library and the pack, start() builds
 * the controller on top of them, and openAndSettle() opens a photo and zeroes the counters.
 * Overrides record a call and then pass it on to the product, while questions wait in a queue
 * until the test answers them. Work finishes only while messages are pumped, so the helpers pump
 * until nothing is pending. TearDown() dismantles everything in reverse order.
 */
#pragma once

// The product's controller with its whole user interface, the preset slot filled and the product pack,
// with the hooks the preset operations' tests switch and a message-box presenter the test answers.

#include "PresetTestSupport.h"

#include "app/MessageBoxPresenter.h"
#include "canvas/LayerController.h"
#include "layers/LayerMessageRetry.h"
#include "presets/PresetManager.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxNamingDialog.h"

#include <atomic>

namespace tessaly::test
{
/** Keeps every box the controller shows, with its answer, for the test to read and answer. */
struct AnsweredMessageBoxes : public MessageBoxPresenter
{
    struct Box
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> answer;
    };

    // Returns at once without calling the callback, so the controller's question stays open until
    // answer() runs.
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> answered) override
    {
        boxes.push_back ({ options, std::move (answered) });
    }

    /** Answers the oldest unanswered box with the button at that position. */
    void answer (int buttonIndex)
    {
        ASSERT_FALSE (boxes.empty());
        // Takes the box out of the queue before its callback runs: the callback may show another
        // box, and that push_back could move the vector's elements. The new box then waits for the
        // next answer().
        auto box = std::move (boxes.front());
        boxes.erase (boxes.begin());
        if (box.answer)
            box.answer (buttonIndex);
    }

    std::vector<Box> boxes;
};

/** The real preset library, recording what the controller asks of its bar before doing it. */
struct RecordingPresetLibrary : public PresetLibrary
{
    void setCategoryTitle (const juce::String& name) override
    {
        titles.add (name);
        PresetLibrary::setCategoryTitle (name);
    }

    void rebuildStyleSegments() override
    {
        ++styleRebuilds;
        PresetLibrary::rebuildStyleSegments();
    }

    juce::StringArray titles;
    int styleRebuilds = 0;
};

/** The product's controller with switchable hooks; every override ends in the product's own body. */
struct OperationsController : public TessalyAppComponent
{
    bool layerBased = true, busy = false, defaults = false, busyOverlay = true, secondCategory = false;
    juce::StringArray randomGroups;
    int undoPushes = 0, presetLoads = 0;
    std::vector<std::pair<int, bool>> selectedStyles;
    // Becomes null when the tool is deleted, and getCurrentTool() then falls back to the product's
    // own tool.
    juce::Component::SafePointer<SxTool> tool;

    bool isLayerBased() override { return layerBased; }
    // The switch can only add busyness: with busy false, a real render still reports true. Clear
    // it before settle() or TearDown(), which would otherwise wait out their full timeouts.
    bool isRendering() override { return busy || TessalyAppComponent::isRendering(); }
    bool supportsDefaultLayerSettings() override { return defaults; }
    bool shouldShowBusyOverlay() override { return busyOverlay; }
    juce::StringArray getRandomPresetGroups() override { return randomGroups; }
    SxTool* getCurrentTool() override
    {
        return tool != nullptr ? tool.getComponent() : TessalyAppComponent::getCurrentTool();
    }

    void pushUndoState() override
    {
        ++undoPushes;
        TessalyAppComponent::pushUndoState();
    }

    void presetLoaded() override
    {
        ++presetLoads;
        TessalyAppComponent::presetLoaded();
    }

    void selectStyle (int index, bool render) override
    {
        selectedStyles.emplace_back (index, render);
        TessalyAppComponent::selectStyle (index, render);
    }

    void registerLayerTypes() override
    {
        // Runs first because the second category is assembled from the prototypes registered here.
        TessalyAppComponent::registerLayerTypes();

        if (! secondCategory)
            return;

        // A second category of three styles, made of the product's own prototypes.
        std::vector<Layer*> effects;
        for (auto* prototype : getLayerPrototypes())
            if (prototype->getClassName() != "BackgroundLayer")
                effects.push_back (prototype);
        // Also keeps the modulo below from dividing by zero.
        ASSERT_FALSE (effects.empty());

        addStyleCategory ("Collage", {});
        // Wraps round when there are fewer than three effects: two effects A and B give A, B, A.
        for (size_t i = 0; i < 3; ++i)
            addStyle (effects[i % effects.size()]);
        currentCategoryIndex = 0;
    }
};

//==============================================================================
class PresetOperationsFixture : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // library() depends on this factory, since its cast expects the recording type.
        slot = std::make_unique<ScopedPresetSlot> ([] { return std::make_unique<RecordingPresetLibrary>(); });
        pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
    }

    void TearDown() override
    {
        // A test that never called start() has no controller, and settle() would dereference it.
        if (controller != nullptr)
        {
            settle();
            deleteUnansweredAlerts (*controller);
            pumpFor (50);
        }
        // The controller goes before the pack and the slot it was built on.
        controller.reset();
        pack.reset();
        slot.reset();
        ControllerTest::TearDown();
    }

    OperationsController& start (const std::function<void (OperationsController&)>& configure = {})
    {
        controller = std::make_unique<Packed<OperationsController>>();
        // Runs before initialise(), so switches such as secondCategory are already set when the
        // controller starts up.
        if (configure)
            configure (*controller);
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        boxes = new AnsweredMessageBoxes();
        // The controller owns the presenter from here on; boxes is just a view of it and dangles
        // once the controller is destroyed.
        controller->messageBoxes.reset (boxes);
        return *controller;
    }

    void openAndSettle (const juce::String& photo = "coffee.png")
    {
        // A fixed seed makes random choices repeat from run to run.
        seedSystemRandom (20261227);
        ASSERT_TRUE (controller->openImage (getPhoto (photo), false));
        settle();
        // Cleared after settling, so that later counts leave out what opening the photo caused.
        controller->undoPushes = controller->presetLoads = 0;
        controller->selectedStyles.clear();
    }

    void settle()
    {
        // A layer's message retried until the render ends (the puzzle's first-piece selection) counts too.
        const auto idle = [this]
        {
            return ! controller->isRendering() && ! stack().isRendering() && ! controller->isTimerRunning (300) &&
                   pendingRenderRetries() == 0;
        };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        // Pumping a little longer lets queued messages start new work, which the second wait then
        // covers.
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    }

    /** Types the name into the dialog and presses its "Ok", then waits until the dialog has gone. */
    void answerDialog (SxNamingDialog* dialog, const juce::String& name)
    {
        ASSERT_NE (dialog, nullptr);
        // The dialog is deleted while messages are pumped, so a raw pointer could not tell when it
        // has gone.
        juce::Component::SafePointer<SxNamingDialog> safe (dialog);
        EXPECT_TRUE (
            pumpUntil ([&] { return safe == nullptr || ! safe->animator.isAnimating (safe.getComponent()); }, 5000));
        // The wait above also ends if the dialog vanishes, so it must be checked again before use.
        ASSERT_NE (safe.getComponent(), nullptr);
        safe->getNameBox()->setText (name, false);
        safe->buttonClicked (safe->getDoneButton());
        EXPECT_TRUE (pumpUntil ([&] { return safe == nullptr; }, 5000));
    }

    /** Opens the save dialog of that kind and answers it with the name. */
    void saveThroughDialog (const juce::String& name, bool layersOnly)
    {
        layersOnly ? controller->showSaveLayerPresetDialog() : controller->showSavePresetDialog();
        // If no dialog opened, the pointer is null and answerDialog() fails the test.
        answerDialog (controller->currentNamingDialog.getComponent(), name);
        pumpFor (20);
    }

    juce::String storedStack()
    {
        // Serialises the layers to XML text, so two states of the stack can be compared as plain
        // strings.
        SxPropertySet set;
        stack().saveLayers (set, {});
        return set.createPlistXml()->toString();
    }

    juce::StringArray alerts() const
    {
        juce::StringArray names;
        // Looks at direct children only; two alerts of the same name are listed twice.
        for (auto* child : controller->getChildren())
            if (dynamic_cast<SxAlertComponent*> (child) != nullptr)
                names.add (child->getName());
        return names;
    }

    juce::String alertText (const juce::String& name) const
    {
        for (auto* child : controller->getChildren())
            if (auto* sheet = dynamic_cast<SxAlertComponent*> (child); sheet != nullptr && sheet->getName() == name)
                return sheet->getMessageComponent() != nullptr ? sheet->getMessageComponent()->text : juce::String();
        // An empty result can also mean an alert without a message component; alerts() tells the
        // two apart.
        return {};
    }

    PresetManager& bar()
    {
        auto* found = dynamic_cast<PresetManager*> (controller->findChildWithID ("presetControlComponent"));
        EXPECT_NE (found, nullptr);
        return *found;
    }

    RecordingPresetLibrary& library()
    {
        // A reference cast throws std::bad_cast if another kind of library is in place.
        return dynamic_cast<RecordingPresetLibrary&> (*controller->getPresetOperations());
    }

    LayerManager& stack() { return *controller->getLayerManager(); }
    // Full presets arrive here as .pre files and layers-only ones as .prel.
    juce::File effectFolder() const { return juce::File (PresetFolderLayout::getEffectPresetsFolder()); }

    // Members are destroyed in reverse order of declaration, so the controller still goes first if
    // TearDown() has not reset it.
    std::unique_ptr<ScopedPresetSlot> slot;
    std::unique_ptr<ScopedPack> pack;
    std::unique_ptr<OperationsController> controller;
    AnsweredMessageBoxes* boxes = nullptr;
};
} // namespace tessaly::test
