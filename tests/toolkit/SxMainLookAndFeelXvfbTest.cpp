// The alert sound of blocked presses, through real dispatch: a press on a component that a modal
// panel blocks makes the framework ask the modal panel's look-and-feel for its alert sound.

#include "toolkit/SxBeep.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLookAndFeel.h"
#include "toolkit_support/DesktopHostTest.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

// Both panels are siblings under the main component, so either or both can be modal while the
// press goes to the canvas.
class SxMainLookAndFeelXvfb : public tessaly::test::DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        // The panels have no look-and-feel of their own and inherit this one from their parent, so
        // the sound request ends up at this object.
        main->setLookAndFeel (&lookAndFeel);

        for (auto* panel : { &first, &second })
        {
            main->addAndMakeVisible (*panel);
            panel->setBounds (300, 10, 100, 100);
        }

        tessaly::test::pumpFor (30);
        // Clearing the count after the pump makes each test start from zero, whatever happened
        // during start-up.
        SxBeep::resetCount();
    }

    void TearDown() override
    {
        // The host is null when start-up failed. Panels end in reverse order of nesting, and main
        // must let go of the look-and-feel before this fixture destroys it.
        if (host != nullptr)
        {
            host->endModalPanel (&second);
            host->endModalPanel (&first);
            main->setLookAndFeel (nullptr);
        }

        DesktopHostTest::TearDown();
    }

    void pressOnCanvas() { ui.click (*host->getCanvasComponent(), { 50, 400 }); }

    SxMainLookAndFeel lookAndFeel;
    SxComponent first { "first" }, second { "second" };
};

TEST_F (SxMainLookAndFeelXvfb, ABlockedPressBeepsOnceUnderAnAlertAndNotUnderASilentPanel)
{
    if (! startedUp())
        return;

    host->beginModalPanel (&first, 1);
    pressOnCanvas();
    EXPECT_EQ (SxBeep::getCount(), 1);

    host->endModalPanel (&first);
    host->beginModalPanel (&first, 0);
    pressOnCanvas();
    // The count was not reset after the first press, so staying at 1 means this press added
    // nothing.
    EXPECT_EQ (SxBeep::getCount(), 1) << "a mode-0 panel is silent";
}

TEST_F (SxMainLookAndFeelXvfb, AfterOneOfTwoNestedPanelsEndsAPressIsSilent)
{
    if (! startedUp())
        return;

    host->beginModalPanel (&first, 1);
    host->beginModalPanel (&second, 1);
    host->endModalPanel (&second);
    pressOnCanvas();
    // The first panel has not been ended here, yet the expected count is zero.
    EXPECT_EQ (SxBeep::getCount(), 0);
}

TEST (SxMainLookAndFeel, WithoutAHostItBeepsAndTheSinkCounts)
{
    // The host is global, so it is put back afterwards for tests that run later in the same
    // process.
    auto* previous = SxToolkitHost::getInstance();
    SxToolkitHost::setInstance (nullptr);
    SxBeep::resetCount();
    SxMainLookAndFeel lookAndFeel;
    lookAndFeel.playAlertSound();
    EXPECT_EQ (SxBeep::getCount(), 1);
    SxToolkitHost::setInstance (previous);
}
