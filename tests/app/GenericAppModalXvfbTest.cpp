// A click that a modal panel blocks, through the real window: it beeps for a mode-1 panel only.

#include "ControllerTestSupport.h"

#include "canvas/GenericAppDocument.h"
#include "toolkit/SxBeep.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

using GenericAppModalXvfb = ControllerTest;

TEST_F (GenericAppModalXvfb, ABlockedClickBeepsOnlyForAnAlertingPanel)
{
    TESSALY_REQUIRE_DISPLAY();

    TessalyAppComponent controller;
    controller.initialise();
    controller.setSize (800, 600);
    DesktopWindow window (controller);
    ASSERT_TRUE (pumpUntil ([&] { return window.getPeer() != nullptr && controller.isShowing(); }, 5000));

    juce::Component panel ("panel");
    controller.addAndMakeVisible (panel);
    panel.setBounds (300, 200, 200, 150);
    UiDriver ui;

    for (const int mode : { 1, 0 })
    {
        SCOPED_TRACE (mode);
        controller.beginModalPanel (&panel, mode);
        pumpFor (50);
        // The count is cleared on each pass, so the beep from mode 1 can't be taken for one in the
        // mode 0 pass.
        SxBeep::resetCount();

        // The panel covers x 300 to 500 and y 200 to 350, so this click near the canvas's corner
        // lands outside it, on a component the modal panel blocks.
        ui.click (*controller.getCanvas(), { 40, 40 }); // beside the panel
        pumpFor (100);
        EXPECT_EQ (SxBeep::getCount(), mode == 1 ? 1 : 0);

        controller.endModalPanel (&panel);
    }

    // The panel and the controller are taken out of their parents before the locals are destroyed.
    controller.removeChildComponent (&panel);
    window.clearContentComponent();
}
