// Saving and applying presets in the program's real window with coffee.png open: the bar's save button
// and naming dialog, the new thumbnail, clicking it, the replace question through Ctrl+Shift+S, the
// layers panel's "Save Layer Preset" and the bar's randomize button. Snapshots under snapshots/presets/.

#include "PresetOperationsTestSupport.h"

#include "imaging/ResourcePack.h"
#include "presets/PresetImageList.h"
#include "presets/PresetImageListButton.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

namespace tessaly::test
{
namespace
{
    /** The framework's own asynchronous box, with what was shown and answered kept for the test. */
    struct WatchedNativeBoxes : public MessageBoxPresenter
    {
        void show (const juce::MessageBoxOptions& options, std::function<void (int)> answered) override
        {
            shown.push_back (options);
            native.show (options,
                         [this, answered] (int button)
                         {
                             answers.push_back (button);
                             if (answered)
                                 answered (button);
                         });
        }

        NativeMessageBoxPresenter native;
        std::vector<juce::MessageBoxOptions> shown;
        std::vector<int> answers;
    };

    juce::AlertWindow* findAlertWindow()
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i));
                alert != nullptr && alert->isShowing())
                return alert;
        return nullptr;
    }

    juce::Component* findNamed (juce::Component& root, const juce::String& name)
    {
        if (root.getName() == name || root.getComponentID() == name)
            return &root;
        for (auto* child : root.getChildren())
            if (auto* found = findNamed (*child, name))
                return found;
        return nullptr;
    }

    juce::Button* findButtonWithText (juce::Component& root, const juce::String& text)
    {
        if (auto* button = dynamic_cast<juce::Button*> (&root); button != nullptr && button->getButtonText() == text)
            return button;
        for (auto* child : root.getChildren())
            if (auto* found = findButtonWithText (*child, text))
                return found;
        return nullptr;
    }
} // namespace

/** Random presets from the pack's factory group, and the top bar's randomize button that reaches them. */
struct RandomPresetsController : public OperationsController
{
    RandomPresetsController() { randomGroups = { "Layer_Presets" }; }
    bool keepsRandomizeButtonWithLayers() override { return true; }
};

class PresetOperationsXvfb : public WindowControllerTest<RandomPresetsController>
{
protected:
    void SetUp() override
    {
        pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
        WindowControllerTest::SetUp();
        if (controller == nullptr)
            return;
        boxes = new WatchedNativeBoxes();
        controller->messageBoxes.reset (boxes);
    }

    /** Opens the photo and lets the window come up as the program's start does: bar and effect panel in. */
    void openCoffee()
    {
        ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
        controller->appHasStarted();
        settle();
        pumpFor (1500);
        settle();
    }

    void TearDown() override
    {
        if (auto* alert = findAlertWindow())
            alert->exitModalState (0);
        pumpFor (50);
        WindowControllerTest::TearDown();
        pack.reset();
    }

    void click (juce::Component& target)
    {
        ASSERT_TRUE (target.isShowing()) << target.getName();
        ui.click (target, target.getLocalBounds().getCentre());
        pumpFor (30);
    }

    /** The dialog that just opened, once it has slid in: types the name and clicks "Ok". */
    void nameInDialog (const juce::String& expectedDialog, const juce::String& name)
    {
        juce::Component::SafePointer<SxNamingDialog> dialog (controller->currentNamingDialog.getComponent());
        ASSERT_NE (dialog.getComponent(), nullptr);
        EXPECT_EQ (dialog->getName(), expectedDialog);
        ASSERT_TRUE (pumpUntil ([&] { return ! dialog->animator.isAnimating (dialog.getComponent()); }, 5000));
        dialog->getNameBox()->grabKeyboardFocus();
        pumpFor (30);
        ui.type (*dialog->getNameBox(), name);
        EXPECT_EQ (dialog->getNameBox()->getText(), name);
        click (*dialog->getDoneButton());
        EXPECT_TRUE (pumpUntil ([&] { return dialog == nullptr && ! controller->presetSaveRunning; }, 20000));
    }

    PresetManager& bar()
    {
        auto* found = dynamic_cast<PresetManager*> (controller->findChildWithID ("presetControlComponent"));
        EXPECT_NE (found, nullptr);
        return *found;
    }

    juce::String storedStack()
    {
        SxPropertySet set;
        controller->getLayerManager()->saveLayers (set, {});
        return set.createPlistXml()->toString();
    }

    juce::StringArray layerClasses()
    {
        juce::StringArray names;
        for (auto* layer : controller->getLayerManager()->layers)
            names.add (layer->getClassName());
        return names;
    }

    std::unique_ptr<ScopedPack> pack;
    WatchedNativeBoxes* boxes = nullptr;
    UiDriver ui;
};

TEST_F (PresetOperationsXvfb, SaveAPresetSeeItInTheBarApplyItAndKeepItOnCancel)
{
    openCoffee();
    auto& stack = *controller->getLayerManager();
    const juce::File folder (PresetFolderLayout::getEffectPresetsFolder());
    const auto autumn = folder.getChildFile ("Autumn.pre");

    // Save through the bar's button and the naming dialog.
    auto* addButton = findNamed (bar(), "addPresetButton");
    ASSERT_NE (addButton, nullptr);
    click (*addButton);
    nameInDialog ("PresetSaveDialog", "Autumn");
    ASSERT_TRUE (autumn.existsAsFile());
    const auto savedClasses = layerClasses();
    const auto savedLayers = stack.layers.size();

    // 400 ms later the bar lists it.
    pumpFor (450);
    const auto findThumbnail = [&]() -> PresetImageListButton*
    {
        if (auto* list = bar().getPresetList())
            for (auto* button : list->getThumbnailButtons())
                if (juce::File (button->presetPath) == autumn)
                    return button;
        return nullptr;
    };
    ASSERT_NE (findThumbnail(), nullptr);
    writeSnapshot (bar(), "after-save.png", "presets");

    // Another stack, then the thumbnail brings the saved one back with one undo snapshot.
    controller->selectStyle (0, false);
    settle();
    ASSERT_EQ (stack.layers.size(), savedLayers + 1);
    const auto changedStack = storedStack();
    controller->undoPushes = 0;
    pumpFor (100);
    auto* thumbnail = findThumbnail();
    ASSERT_NE (thumbnail, nullptr);
    click (*thumbnail);
    EXPECT_TRUE (pumpUntil ([&] { return controller->presetLoads == 1; }, 5000));
    settle();
    EXPECT_EQ (stack.layers.size(), savedLayers);
    // The same layers in the same order (a stored document's first light comes back lifted, as the
    // layer's loader does for every file).
    EXPECT_EQ (layerClasses(), savedClasses);
    EXPECT_NE (storedStack(), changedStack);
    EXPECT_EQ (controller->undoPushes, 1);
    ASSERT_NE (controller->layerController, nullptr);
    EXPECT_EQ (controller->layerController->getRows().size(), savedLayers - 1) << "one row per layer above the photo";

    // Ctrl+Shift+S and the same name: the question over the window; Cancel keeps the file.
    const auto bytesBefore = readBytes (autumn);
    controller->getCanvas()->grabKeyboardFocus();
    pumpFor (50);
    ASSERT_NE (window->getPeer(), nullptr);
    window->getPeer()->handleKeyPress (
        juce::KeyPress ('s', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0));
    pumpFor (30);
    ASSERT_NE (controller->currentNamingDialog.getComponent(), nullptr);
    nameInDialog ("PresetSaveDialog", "Autumn");
    ASSERT_TRUE (pumpUntil ([] { return findAlertWindow() != nullptr; }, 5000));
    auto* alert = findAlertWindow();
    ASSERT_EQ (boxes->shown.size(), 1u);
    EXPECT_EQ (boxes->shown[0].getTitle(), "Replace Preset?");
    pumpFor (200);

    auto picture = renderWithSoftwareRenderer (*controller);
    {
        juce::Graphics g (picture);
        const auto at = alert->getScreenPosition() - controller->getScreenPosition();
        g.drawImageAt (renderWithSoftwareRenderer (*alert), at.x, at.y);
    }
    writeImageSnapshot (picture, "replace-preset.png", "presets");

    auto* cancel = findButtonWithText (*alert, "Cancel");
    ASSERT_NE (cancel, nullptr);
    click (*cancel);
    EXPECT_TRUE (pumpUntil ([&] { return ! boxes->answers.empty(); }, 5000));
    EXPECT_EQ (boxes->answers, std::vector<int> ({ 1 }));
    pumpFor (100);
    EXPECT_EQ (readBytes (autumn), bytesBefore);
    EXPECT_EQ (layerClasses(), savedClasses);
}

TEST_F (PresetOperationsXvfb, TheLayersPanelSavesALayerPresetAndTheTopBarLoadsARandomPreset)
{
    openCoffee();
    auto& stack = *controller->getLayerManager();
    ASSERT_NE (controller->layerController, nullptr);
    stack.selectLayer (stack.layers.back(), true);
    controller->layerController->updateFromModel();
    pumpFor (50);

    auto* duplicate = findNamed (*controller->layerController, "duplicateLayerButton");
    ASSERT_NE (duplicate, nullptr);
    click (*duplicate);
    ASSERT_FALSE (controller->layerController->openPopovers.empty());
    auto* popover = controller->layerController->openPopovers.back();
    ASSERT_EQ (popover->getItemText (2), "Save Layer Preset");
    click (*popover->getRowButton (2));
    EXPECT_TRUE (pumpUntil ([&] { return controller->currentNamingDialog != nullptr; }, 3000));
    nameInDialog ("PresetLayersSaveDialog", "Leaves");
    EXPECT_TRUE (juce::File (PresetFolderLayout::getEffectPresetsFolder()).getChildFile ("Leaves.prel").existsAsFile());

    // The top bar's randomize button with the pack's factory group as random presets: one of them
    // replaces the stack, with one undo snapshot.
    const auto before = storedStack();
    controller->undoPushes = 0;
    auto* randomize = findNamed (*controller, "randomizeButton");
    ASSERT_NE (randomize, nullptr);
    click (*randomize);
    settle();
    EXPECT_NE (storedStack(), before);
    EXPECT_TRUE (getResourceItemNames ("Layer_Presets", true).contains (controller->pendingPresetPath));
    EXPECT_EQ (controller->undoPushes, 1);
    EXPECT_EQ (controller->layerController->getRows().size(), stack.layers.size() - 1);
}
} // namespace tessaly::test
