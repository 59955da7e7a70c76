// Keys and menus of the controller in a real window: the canvas focus, the space-pan, keys for the
// selected layer and the tools, shortcuts through the real key mapping, and the menus as drawn.

#include "CommandsTestSupport.h"

#include "app/ProgramServices.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxImageLoading.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit/SxLookAndFeel.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <X11/keysym.h>

using namespace tessaly::test;
using Controller = GenericAppComponent;

namespace
{
constexpr int cmd = juce::ModifierKeys::commandModifier;

/** The product's recording controller with the product pack, as the program serves it. */
struct PackedCommandController : public CommandRecordingController
{
    std::unique_ptr<juce::InputStream> getResourcePackStream() override
    {
        return std::make_unique<juce::FileInputStream> (juce::File (TESSALY_PRODUCT_PACK_FILE));
    }
};

/** The window's content: the framework's menu bar above the controller, as the shell lays them out. */
struct MenuBarAndController : public juce::Component
{
    explicit MenuBarAndController (GenericAppComponent& c) : controller (c), bar (&c)
    {
        // The bar and its menus are drawn by the controller's look-and-feel.
        setLookAndFeel (c.mainLookAndFeel.get());
        addAndMakeVisible (bar);
        addAndMakeVisible (controller);
        setSize (1280, 824);
    }
    ~MenuBarAndController() override
    {
        bar.setModel (nullptr);
        setLookAndFeel (nullptr);
    }

    void resized() override
    {
        bar.setBounds (0, 0, getWidth(), 24);
        controller.setBounds (0, 24, getWidth(), getHeight() - 24);
    }

    GenericAppComponent& controller;
    juce::MenuBarComponent bar;
};

/** Counts the calls of the photo chooser and cancels each. */
struct CountingChooser : public ImageFileChooser
{
    juce::File chooseFile (const juce::File&, const juce::String&) override
    {
        ++calls;
        return {};
    }
    int calls = 0;
};

/** Passes its input through; on the worker thread, while holding, waits for `release`. */
struct HoldingKeyLayer : public KeyRecordingLayer
{
    void render (LayerRenderContext& context) override
    {
        if (holding.load() && ! juce::MessageManager::existsAndIsCurrentThread())
        {
            entered.signal();
            release.wait (10000);
        }

        Layer::render (context);
        renderBuffer->copyFrom (*context.image);
    }

    juce::WaitableEvent entered, release;
    std::atomic<bool> holding { false };
};

class CommandsKeyboardXvfb : public ControllerTest
{
public:
    void SetUp() override
    {
        ControllerTest::SetUp();
        TESSALY_REQUIRE_DISPLAY();
        installProgramServices();
        servicesInstalled = true;
        previousChooser = setImageFileChooser (&chooser);

        controller = std::make_unique<PackedCommandController>();
        controller->initialise();
        controller->createUserInterface();
        content = std::make_unique<MenuBarAndController> (*controller);
        window = std::make_unique<DesktopWindow> (*content);
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && controller->isShowing(); }, 5000));
        ASSERT_NE (controller->getPanTool(), nullptr);
        // The start-up focus step would move the focus to the canvas in the middle of a test.
        ASSERT_TRUE (pumpUntil ([&] { return ! controller->isTimerRunning (9000); }, 5000));
    }

    void TearDown() override
    {
        window.reset();
        content.reset();
        controller.reset();

        if (servicesInstalled)
        {
            setImageFileChooser (previousChooser);
            uninstallProgramServices();
        }

        ControllerTest::TearDown();
    }

    GenericAppDocument& canvas() { return *controller->getCanvas(); }

    /** A photo on the canvas, the controls on, and a recording layer selected above the photo. */
    template <typename LayerType = KeyRecordingLayer>
    LayerType* openPhotoWithLayer()
    {
        openPhoto (*controller, 400, 300);
        auto* layer = new LayerType();
        Layer::setLayerCallbackRecursive (layer, controller.get());
        controller->getLayerManager()->appendLayer (layer);
        controller->getLayerManager()->selectLayer (layer, true);
        controller->enableControls();
        EXPECT_TRUE (controller->getControlsEnabled());
        return layer;
    }

    /** The pointer over the canvas (X sends keys to the window under it) and the focus in the canvas. */
    void focusCanvas()
    {
        ui.realMove (canvas(), canvas().getLocalBounds().getCentre());
        canvas().grabKeyboardFocus();
        pumpFor (100);
        ASSERT_TRUE (canvas().hasKeyboardFocus (false));
    }

    /** A key press through the window's peer; true when something in the window took it. */
    bool press (const juce::KeyPress& key)
    {
        auto* peer = canvas().getPeer();
        EXPECT_NE (peer, nullptr);
        const bool used = peer != nullptr && peer->handleKeyPress (key);
        pumpFor (20);
        return used;
    }

    /** Space through the X server, so the framework's own key state says it is down. */
    void space (bool down)
    {
        ui.realKey (XK_space, down);
        pumpFor (150);
    }

    // Tools first: they outlive the controller that points at them.
    KeyRecordingTool otherTool, placementTool;
    std::unique_ptr<PackedCommandController> controller;
    std::unique_ptr<MenuBarAndController> content;
    std::unique_ptr<DesktopWindow> window;
    CountingChooser chooser;
    ImageFileChooser* previousChooser = nullptr;
    bool servicesInstalled = false;
    UiDriver ui;
};

/** Paints the window and, at their places, the pop-up menus open over it. */
juce::Image windowWithOpenMenus (juce::Component& window)
{
    auto image = renderWithSoftwareRenderer (window);
    juce::Graphics g (image);

    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
    {
        auto* c = juce::Desktop::getInstance().getComponent (i);

        if (c != nullptr && c != &window && c->isShowing() && c->getName() == "menu")
            g.drawImageAt (renderWithSoftwareRenderer (*c), c->getScreenX() - window.getScreenX(),
                           c->getScreenY() - window.getScreenY());
    }

    return image;
}

bool menuIsOpen()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal->getName() == "menu" && modal->isShowing();
}
} // namespace

TEST_F (CommandsKeyboardXvfb, TheCanvasHoldsTheKeyboardFocusAfterTheFocusTimer)
{
    controller->grabKeyboardFocus();
    pumpFor (50);
    ASSERT_FALSE (canvas().hasKeyboardFocus (false));

    controller->timerCallback (9000);
    pumpFor (50);
    EXPECT_TRUE (canvas().hasKeyboardFocus (false));
}

TEST_F (CommandsKeyboardXvfb, HoldingSpacePansAndReleasingRestoresTheToolBefore)
{
    struct Case
    {
        const char* name;
        bool withPlacementTool;
    };

    for (const auto& c : { Case { "no main placement tool", false }, Case { "a main placement tool", true } })
    {
        if (controller->getLayerManager()->layers.empty())
            openPhotoWithLayer();

        controller->mainPlacementTool = c.withPlacementTool ? &placementTool : nullptr;
        controller->setCurrentTool (&otherTool);
        ASSERT_EQ (controller->getCurrentTool(), &otherTool) << c.name;
        focusCanvas();

        space (true);
        EXPECT_TRUE (pumpUntil ([&] { return controller->getCurrentTool() == controller->getPanTool(); }, 2000))
            << c.name;
        EXPECT_TRUE (controller->getPanTool()->isActive()) << c.name;

        space (false);
        auto* expected = c.withPlacementTool ? static_cast<SxTool*> (&placementTool) : &otherTool;
        EXPECT_TRUE (pumpUntil ([&] { return controller->getCurrentTool() == expected; }, 2000)) << c.name;
        EXPECT_FALSE (controller->spacePanActive) << c.name;
    }

    controller->mainPlacementTool = nullptr;
}

TEST_F (CommandsKeyboardXvfb, SpaceTypedIntoATextEditorIsTyped)
{
    openPhotoWithLayer();
    controller->setCurrentTool (&otherTool);

    juce::TextEditor editor;
    controller->addAndMakeVisible (editor);
    editor.setBounds (canvas().getBounds().getCentreX() - 100, canvas().getBounds().getCentreY(), 200, 24);
    pumpFor (50);
    ui.realMove (editor, { 20, 12 });
    editor.grabKeyboardFocus();
    pumpFor (100);
    ASSERT_TRUE (editor.hasKeyboardFocus (false));

    ui.realKey (XK_a, true);
    ui.realKey (XK_a, false);
    ASSERT_TRUE (pumpUntil ([&] { return editor.getText() == "a"; }, 3000));
    space (true);
    space (false);
    ui.realKey (XK_b, true);
    ui.realKey (XK_b, false);

    EXPECT_TRUE (pumpUntil ([&] { return editor.getText() == "a b"; }, 3000)) << editor.getText();
    EXPECT_EQ (controller->getCurrentTool(), &otherTool) << "no space-pan";
    EXPECT_FALSE (controller->spacePanActive);
    controller->removeChildComponent (&editor);
}

TEST_F (CommandsKeyboardXvfb, KeysAreLeftAloneWithoutAPhotoOrUnderAModalPanel)
{
    auto* layer = new KeyRecordingLayer();
    controller->getLayerManager()->appendLayer (layer);
    controller->getLayerManager()->selectLayer (layer, true);
    juce::Component panel;

    // First without a photo, then with one under a modal panel that keeps events from the canvas.
    for (const bool modal : { false, true })
    {
        const juce::String name = modal ? "modal panel" : "no photo";

        if (modal)
        {
            openPhoto (*controller);
            controller->enableControls();
            controller->addAndMakeVisible (panel);
            panel.setBounds (100, 100, 200, 100);
            controller->beginModalPanel (&panel, 0);
        }

        controller->setCurrentTool (&otherTool);
        focusCanvas();
        const auto before = controller->calls;

        for (const auto& key : { juce::KeyPress ('q'), juce::KeyPress (juce::KeyPress::spaceKey, 0, ' '),
                                 juce::KeyPress ('z', cmd, 0), juce::KeyPress (juce::KeyPress::deleteKey) })
            EXPECT_FALSE (press (key)) << name << ": " << key.getTextDescription();

        space (true);
        space (false);

        EXPECT_TRUE (layer->keys.isEmpty()) << name;
        EXPECT_EQ (controller->calls, before) << name << ": no command ran";
        EXPECT_EQ (controller->getCurrentTool(), &otherTool) << name << ": no space-pan";
    }

    controller->endModalPanel (&panel);
    controller->removeChildComponent (&panel);
}

TEST_F (CommandsKeyboardXvfb, OtherKeysReachTheSelectedLayerFirstThenTheMainPlacementTool)
{
    auto* layer = openPhotoWithLayer();
    layer->consumes.add (juce::KeyPress ('q'));
    controller->mainPlacementTool = &placementTool;
    controller->setCurrentTool (&placementTool);
    ASSERT_TRUE (placementTool.isActive());
    focusCanvas();

    EXPECT_TRUE (press (juce::KeyPress ('q')));
    EXPECT_TRUE (press (juce::KeyPress ('w')));
    EXPECT_TRUE (press (juce::KeyPress (juce::KeyPress::spaceKey, 0, ' '))) << "Space is taken for the space-pan";

    EXPECT_EQ (layer->keys, juce::Array<juce::KeyPress> ({ juce::KeyPress ('q'), juce::KeyPress ('w') }));
    EXPECT_EQ (placementTool.keys, juce::Array<juce::KeyPress> ({ juce::KeyPress ('w') }))
        << "only what the layer left";

    // While a render runs the tool is left out.
    controller->rendering = true;
    EXPECT_FALSE (press (juce::KeyPress ('e')));
    controller->rendering = false;
    EXPECT_EQ (placementTool.keys.size(), 1);
    EXPECT_EQ (layer->keys.getLast(), juce::KeyPress ('e'));

    // Ctrl+A selects all through the main placement tool.
    EXPECT_TRUE (press (juce::KeyPress ('a', cmd, 0)));
    EXPECT_EQ (placementTool.keys.getLast(), juce::KeyPress ('a', cmd, 0));
    EXPECT_TRUE (controller->calls.contains ("selectAll"));

    controller->setCurrentTool (nullptr);
    controller->mainPlacementTool = nullptr;
}

TEST_F (CommandsKeyboardXvfb, CtrlZThroughTheKeyMappingUndoesTheLastEdit)
{
    auto& stack = *controller->getLayerManager();
    const auto idle = [&]
    { return ! controller->isRendering() && ! stack.isRendering() && ! controller->isAnyRenderRunning(); };
    const auto settle = [&]
    {
        EXPECT_TRUE (pumpUntil (idle, 120000));
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    };
    const auto stored = [&]
    {
        SxPropertySet set;
        stack.saveLayers (set, {});
        return set.createPlistXml()->toString();
    };

    ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
    settle();
    ASSERT_TRUE (controller->getControlsEnabled());
    const auto opened = stored();

    const auto findPuzzle = [&]
    {
        PuzzlePiecesPro* puzzle = nullptr;
        for (auto* layer : stack.layers)
            if (auto* p = dynamic_cast<PuzzlePiecesPro*> (layer))
                puzzle = p;
        return puzzle;
    };
    auto* puzzle = findPuzzle();
    ASSERT_NE (puzzle, nullptr);
    const auto seedBefore = puzzle->settings->seed;
    ASSERT_NE (seedBefore, 4321.0f);
    puzzle->settings->seed = 4321.0f;
    controller->pushUndoState();
    settle();
    const auto edited = stored();
    ASSERT_NE (edited, opened);

    focusCanvas();
    EXPECT_TRUE (press (juce::KeyPress ('z', cmd, 0)));
    settle();

    EXPECT_EQ (controller->calls, juce::StringArray { "undo" });
    EXPECT_NE (stored(), edited);

    // The puzzle is a new layer made from the snapshot: it has the seed it had before the edit.
    const auto* restored = findPuzzle();
    ASSERT_NE (restored, nullptr);
    // Snapshots hold settings as text, so the seed comes back to the text's precision.
    EXPECT_NEAR (restored->settings->seed, seedBefore, 1.0e-5f);
}

TEST_F (CommandsKeyboardXvfb, CtrlOOpensThePhotoChooser)
{
    focusCanvas();
    EXPECT_TRUE (press (juce::KeyPress ('o', cmd, 0)));
    EXPECT_EQ (chooser.calls, 1);
    EXPECT_EQ (controller->calls, juce::StringArray { "chooseImageToOpen" });

    // In a plug-in session the command is off: the key opens nothing.
    controller->hostType = 2;
    press (juce::KeyPress ('o', cmd, 0));
    EXPECT_EQ (chooser.calls, 1);
    controller->hostType = 0;
}

TEST_F (CommandsKeyboardXvfb, AKeyDuringAFullSizeRenderReachesNeitherLayerNorTool)
{
    auto* layer = openPhotoWithLayer<HoldingKeyLayer>();
    controller->originalImage = controller->workingImage->clone();
    controller->mainPlacementTool = &placementTool;
    controller->setCurrentTool (&placementTool);
    focusCanvas();

    bool sentDuringRender = false;
    layer->holding = true;
    juce::MessageManager::callAsync (
        [&]
        {
            EXPECT_TRUE (layer->entered.wait (10000));
            sentDuringRender = controller->isAnyRenderRunning();
            press (juce::KeyPress ('q'));
            press (juce::KeyPress ('a', cmd, 0));
            layer->release.signal();
        });

    controller->renderFullResolution();
    layer->holding = false;

    EXPECT_TRUE (sentDuringRender);
    EXPECT_TRUE (layer->keys.isEmpty());
    EXPECT_TRUE (placementTool.keys.isEmpty());

    controller->setCurrentTool (nullptr);
    controller->mainPlacementTool = nullptr;
}

TEST_F (CommandsKeyboardXvfb, TheFileAndHelpMenusOverTheWindow)
{
    // No photo yet: the commands that need one are greyed.
    pumpFor (100);

    struct Case
    {
        int index;
        const char* file;
    };

    for (const auto& c : { Case { 0, "menu-file.png" }, Case { 3, "menu-help.png" } })
    {
        content->bar.showMenu (c.index);
        ASSERT_TRUE (pumpUntil (menuIsOpen, 3000)) << c.file;
        pumpFor (300);

        const auto snapshot = writeImageSnapshot (windowWithOpenMenus (*window), c.file, "app");
        EXPECT_TRUE (snapshot.existsAsFile()) << c.file;

        // The open menu lists exactly the items the model gives, with the Ctrl shortcuts on them.
        auto* menuWindow = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE (menuWindow, nullptr);
        const auto model = controller->getMenuForIndex (c.index, controller->getMenuBarNames()[c.index]);
        int entries = 0;
        for (juce::PopupMenu::MenuItemIterator it (model); it.next();)
            ++entries;
        EXPECT_EQ (menuWindow->getNumChildComponents(), entries) << c.file;

        juce::PopupMenu::dismissAllActiveMenus();
        EXPECT_TRUE (pumpUntil ([] { return ! menuIsOpen(); }, 3000));
        pumpFor (100);
    }

    // The shortcut column is written from the key mappings, in this platform's Ctrl form.
    auto* mappings = controller->getCommandManager()->getKeyMappings();
    juce::StringArray shortcuts;
    for (const auto id : { Controller::commandGetPhoto, Controller::commandSavePhoto, Controller::commandSavePreset,
                           Controller::commandPrint })
        shortcuts.add (mappings->getKeyPressesAssignedToCommand (id)[0].getTextDescription());
    EXPECT_EQ (shortcuts.joinIntoString ("|"), "ctrl + O|ctrl + S|ctrl + shift + S|ctrl + P");
}
