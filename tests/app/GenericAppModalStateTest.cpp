// The controller's modal bookkeeping, wizard mode, its controls and the busy overlay, without a display.

#include "ControllerTestSupport.h"

#include "canvas/GenericAppDocument.h"
#include "toolkit/SxActivityContainer.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxToolTabController.h"
#include "toolkit_support/HostContractTests.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
/** A controller with a photo open, so that the end of the modal state can enable its controls. */
struct ControllerWithPhoto : public TessalyAppComponent
{
    ControllerWithPhoto() { workingImage = new SxImageRgbaBytes (16, 16); }
};
} // namespace

// The modal contract every toolkit host keeps; with its layout built, in a window, the window tree too.
INSTANTIATE_TEST_SUITE_P (GenericAppComponent, SxToolkitHostContract,
                          testing::Values (HostFactory { "controller", [] {
                                                            // This host is neither initialised nor given a
                                                            // layout, so the contract here covers the bare
                                                            // controller; each call makes a fresh one.
                                                            return std::unique_ptr<SxToolkitHost> (
                                                                new ControllerWithPhoto());
                                                        } }));
namespace
{
struct WindowedController : public TessalyAppComponent
{
    // The controller is placed in a component it owns itself. That parent is never put on the
    // desktop, which is why no display is needed, yet it gives the contract a component tree to
    // look at.
    WindowedController()
    {
        initialise();
        createUserInterface();
        window.setSize (1024, 768);
        window.addAndMakeVisible (this);
    }

    // Members are destroyed before base classes, so without this the parent would go while the
    // controller was still its child.
    ~WindowedController() override { window.removeChildComponent (this); }

    juce::Component window { "testWindow" };
};

const HostFactory windowedControllerFactory { "controller in its window", []
                                              {
                                                  auto c = std::make_unique<WindowedController>();
                                                  // Modal panels end with the controls on.
                                                  c->workingImage = new SxImageRgbaBytes (8, 8);
                                                  return std::unique_ptr<SxToolkitHost> (std::move (c));
                                              } };
} // namespace

// The prefix differs from GenericAppComponent above because one suite can't be instantiated twice
// under the same name.
INSTANTIATE_TEST_SUITE_P (GenericAppLayout, SxToolkitHostContract, testing::Values (windowedControllerFactory));
INSTANTIATE_TEST_SUITE_P (GenericAppLayout, SxToolkitHostWindowContract, testing::Values (windowedControllerFactory));


//==============================================================================
namespace
{
// Notes each availability change in order and does not call the base class, so the wizard tests
// can compare the whole sequence. Enablement as a component is separate and read with isEnabled().
struct RecordingToolStrip : public SxToolTabController
{
    RecordingToolStrip() : SxToolTabController (nullptr) {}
    void setToolsAvailable (bool available) override { calls.push_back (available); }
    std::vector<bool> calls;
};

// Shared by the controls, wizard and overlay tests under three aliases. Instead of building the
// real layout it gives an initialised controller three named buttons and a recording tool strip,
// and counts its menu notices. The controller holds raw pointers to these parts, which sets the
// order in TearDown().
struct ModalFixture : public ControllerTest
{
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller = std::make_unique<TessalyAppComponent>();
        controller->initialise();
        controller->setSize (1024, 768);
        controller->addListener (&menu);

        // The names matter: getPhotoButton stays enabled when the others go off. The order is also
        // that of the expected arrays, so { true, false, false } means Get Photo on, Save and Undo
        // off.
        for (auto* name : { "getPhotoButton", "savePhotoButton", "undoButton" })
        {
            auto& button = buttons.emplace_back (std::make_unique<juce::TextButton> (name));
            button->setName (name);
            controller->addAndMakeVisible (*button);
            controller->topBarButtons.push_back (button.get());
        }

        controller->addAndMakeVisible (strip);
        controller->toolTabController = &strip;
    }

    void TearDown() override
    {
        // A test that stopped early may leave the panel modal. The listener goes while the
        // controller still exists, and the controller goes before the buttons it points to.
        panel.exitModalState (0);
        controller->removeListener (&menu);
        controller.reset();
        buttons.clear();
        ControllerTest::TearDown();
    }

    /** The menu-bar notices since the last call. */
    int takeMenuChanges()
    {
        // Pumping first lets notices that travel through the message loop arrive; exchange then
        // zeroes the count. A caller can ignore the result to drop notices from its setup.
        pumpFor (20);
        return std::exchange (menu.changes, 0);
    }

    juce::Array<bool> buttonStates() const
    {
        juce::Array<bool> states;
        for (auto& b : buttons)
            states.add (b->isEnabled());
        return states;
    }

    std::unique_ptr<TessalyAppComponent> controller;
    std::vector<std::unique_ptr<juce::TextButton>> buttons;
    RecordingToolStrip strip;
    MenuChangeCounter menu;
    juce::Component panel { "panel" };
};
} // namespace

using GenericAppControls = ModalFixture;

TEST_F (GenericAppControls, EnableNeedsAPhotoAndNoWizard)
{
    controller->disableControls();
    EXPECT_GT (takeMenuChanges(), 0);
    EXPECT_EQ (buttonStates(), juce::Array<bool> ({ true, false, false })) << "Get Photo stays enabled";
    EXPECT_FALSE (strip.isEnabled());

    controller->enableControls();
    EXPECT_FALSE (controller->getControlsEnabled()) << "no photo yet";
    EXPECT_EQ (takeMenuChanges(), 0);
    EXPECT_EQ (buttonStates(), juce::Array<bool> ({ true, false, false }));

    openPhoto (*controller);
    controller->beginWizard (&panel);
    // Drops the notices from opening the photo and beginning the wizard, so the zero below speaks
    // for enableControls() alone.
    takeMenuChanges();
    controller->enableControls();
    EXPECT_FALSE (controller->getControlsEnabled()) << "a wizard holds the window";
    EXPECT_EQ (takeMenuChanges(), 0);

    // Ending the wizard turns the controls on by itself, since a photo is open; no further
    // enableControls() is called.
    controller->endWizard();
    EXPECT_TRUE (controller->getControlsEnabled());
    EXPECT_GT (takeMenuChanges(), 0);
    EXPECT_EQ (buttonStates(), juce::Array<bool> ({ true, true, true }));
    EXPECT_TRUE (strip.isEnabled());
}

TEST_F (GenericAppControls, ModalPanelsDisableUntilTheLastEnds)
{
    openPhoto (*controller);
    controller->enableControls();
    juce::Component second { "second" };
    controller->addChildComponent (panel);
    controller->addChildComponent (second);

    // Mode 1 turns the alert sound on and mode 0 turns it off.
    controller->beginModalPanel (&panel, 1);
    EXPECT_TRUE (panel.isCurrentlyModal());
    EXPECT_TRUE (controller->isAlertSoundEnabled());
    EXPECT_EQ (buttonStates(), juce::Array<bool> ({ true, false, false }));

    // The stack is now panel with mode 1 below second with mode 0. Removing the lower one leaves
    // second in charge: controls off, sound off.
    controller->beginModalPanel (&second, 0);
    controller->endModalPanel (&panel); // not the top one: the stack is read again
    EXPECT_FALSE (controller->getControlsEnabled());
    EXPECT_FALSE (controller->isAlertSoundEnabled());

    controller->endModalPanel (&panel); // no longer modal: only the stack is read
    EXPECT_TRUE (second.isCurrentlyModal());
    EXPECT_FALSE (controller->getControlsEnabled());

    // With the stack empty the controls come back, and the sound is on again although the last
    // panel had mode 0.
    controller->endModalPanel (&second);
    EXPECT_TRUE (controller->getControlsEnabled());
    EXPECT_TRUE (controller->isAlertSoundEnabled());
    EXPECT_EQ (buttonStates(), juce::Array<bool> ({ true, true, true }));
}

#if ! JUCE_DEBUG // a null panel trips a debug assertion by design
TEST_F (GenericAppControls, BeginningANullPanelChangesNothing)
{
    openPhoto (*controller);
    controller->enableControls();
    controller->beginModalPanel (nullptr, 1);
    EXPECT_TRUE (controller->getControlsEnabled());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}
#endif

//==============================================================================
using GenericAppWizard = ModalFixture;

TEST_F (GenericAppWizard, BeginAndEndSwitchControlsAndToolStrip)
{
    openPhoto (*controller);
    controller->enableControls();
    // One modal round first leaves the alert sound on, so that its being off later is the wizard's
    // doing. It adds nothing to strip.calls, which the single false below also shows.
    controller->beginModalPanel (&panel, 1);
    controller->endModalPanel (&panel);
    ASSERT_TRUE (controller->isAlertSoundEnabled());

    controller->beginWizard (&panel);
    EXPECT_TRUE (controller->isWizardActive());
    EXPECT_EQ (controller->getActiveWizard(), &panel);
    EXPECT_FALSE (controller->getControlsEnabled());
    EXPECT_FALSE (controller->isAlertSoundEnabled());
    EXPECT_FALSE (panel.isCurrentlyModal()) << "a wizard is not modal";
    EXPECT_EQ (strip.calls, std::vector<bool> { false });

    controller->endWizard();
    EXPECT_FALSE (controller->isWizardActive());
    EXPECT_EQ (controller->getActiveWizard(), nullptr);
    EXPECT_TRUE (controller->getControlsEnabled());
    // Unlike the end of the last modal panel, the end of a wizard leaves the sound off.
    EXPECT_FALSE (controller->isAlertSoundEnabled());
    EXPECT_EQ (strip.calls, (std::vector<bool> { false, true }));

    // A second end changes no state.
    controller->endWizard();
    EXPECT_FALSE (controller->isWizardActive());
    EXPECT_TRUE (controller->getControlsEnabled());
    EXPECT_EQ (buttonStates(), juce::Array<bool> ({ true, true, true }));
}

TEST_F (GenericAppWizard, TheLayersEndItThroughTheirServices)
{
    openPhoto (*controller);
    auto* services = getLayerAppServices();
    // The cast picks the controller's LayerAppServices part, whose address can differ from that of
    // the whole object.
    ASSERT_EQ (services, static_cast<LayerAppServices*> (controller.get()));

    juce::Component panelTab;
    services->beginWizard (&panel);
    ASSERT_TRUE (controller->isWizardActive());
    // The component passed here isn't the one that began the wizard, and the wizard ends all the
    // same.
    services->endWizard (&panelTab);
    EXPECT_FALSE (controller->isWizardActive());
    EXPECT_TRUE (controller->getControlsEnabled());
}

//==============================================================================
using GenericAppOverlay = ModalFixture;

TEST_F (GenericAppOverlay, ShowsCentredAndHides)
{
    auto* canvas = controller->getCanvas();

    // The last argument says whether to show: false makes the overlay but gives it no parent.
    controller->showActivityOverlay ("Rendering...", true, false);
    ASSERT_NE (controller->getActivityOverlay(), nullptr) << "made on first use";
    EXPECT_EQ (controller->getActivityOverlay()->getParentComponent(), nullptr) << "not shown: not added";

    controller->showActivityOverlay ("Rendering...", true, true);
    auto* overlay = controller->getActivityOverlay();
    ASSERT_EQ (overlay->getParentComponent(), canvas) << "an overlay made hidden shows when asked";
    EXPECT_TRUE (overlay->isVisible());
    EXPECT_EQ (overlay->getBounds().getCentre(), canvas->getLocalBounds().getCentre());
    EXPECT_EQ (overlay->getStatusLabel()->getText(), "Rendering...");
    EXPECT_TRUE (overlay->getIndicator()->isTimerRunning()) << "busy spins";

    controller->showActivityOverlay ("Done", false, true);
    EXPECT_EQ (controller->getActivityOverlay(), overlay) << "the same overlay";
    // One overlay plus the placeholder if the canvas has one, so 1 or 2; a second overlay would
    // raise the count.
    EXPECT_EQ (canvas->getNumChildComponents(), 1 + (canvas->getPlaceholder() != nullptr ? 1 : 0));
    EXPECT_EQ (overlay->getStatusLabel()->getText(), "Done");
    EXPECT_FALSE (overlay->getIndicator()->isTimerRunning()) << "not busy: the finished image";

    // A SafePointer turns null when its component is deleted; the plain overlay pointer would
    // dangle.
    juce::Component::SafePointer<SxActivityContainer> watch (overlay);
    controller->hideActivityOverlay();
    EXPECT_EQ (watch.getComponent(), nullptr) << "deleted";
    EXPECT_EQ (controller->getActivityOverlay(), nullptr);
    controller->hideActivityOverlay();
}

//==============================================================================
using GenericAppSnapshots = ControllerTest;

TEST_F (GenericAppSnapshots, QuitAlertAndActivityOverlay)
{
    ControllerWithPhoto controller;
    pinTestTypefaces (controller.getLookAndFeel());
    controller.initialise();
    controller.setSize (1024, 768);
    juce::Image photo (juce::Image::ARGB, 640, 480, true);
    {
        // The inner scope ends the Graphics object, and with it the drawing, before the image is
        // read below.
        juce::Graphics g (photo);
        g.setGradientFill (juce::ColourGradient (juce::Colours::teal, 0, 0, juce::Colours::orange, 640, 480, false));
        g.fillAll();
    }
    SxImageRgbaBytes shown (photo);
    controller.getCanvas()->setImage (&shown);
    controller.getCanvas()->fitToView (false);

    // The overlay, centred on the canvas.
    controller.showActivityOverlay ("Rendering...", true, true);
    const auto overlayFile = writeSnapshot (controller, "activity-overlay.png", "app");
    EXPECT_TRUE (overlayFile.existsAsFile());
    controller.hideActivityOverlay();

    // The quit question, slid in over the controller.
    controller.hostType = 2;
    // With host type 2 the question is put up and false comes back at once, before an answer.
    ASSERT_FALSE (controller.confirmQuit());
    auto* alert = controller.getPluginQuitAlert();
    ASSERT_NE (alert, nullptr);
    // The alert starts above the top edge, with a negative y, and slides down; the extra 400 ms
    // let it settle before the snapshot.
    pumpUntil ([&] { return alert->getY() >= 0; }, 2000);
    pumpFor (400);
    EXPECT_EQ (alert->getBounds().getCentreX(), 512) << "centred";
    const auto alertFile = writeSnapshot (controller, "quit-alert.png", "app");
    EXPECT_TRUE (alertFile.existsAsFile());

    // The image in shown lives on the stack and is destroyed before the controller, so the canvas
    // must let go of it first.
    controller.getCanvas()->setImage (nullptr);
    alert->exitModalState (0);
    delete alert;
}
