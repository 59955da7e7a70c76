/*
 * Checks the naming dialog from its slide-in to its deletion, first against a recording host and
 * then in a real window. Opening makes the dialog modal and starts an animation, and input counts
 * only once that has ended. Confirming or cancelling ends the modal state at once and starts the
 * slide-out. After the slide the dialog empties itself, and a later message reports the name, if
 * confirmed, and deletes the dialog. Because it deletes itself, the tests hold it through a safe
 * pointer and pump messages until that turns null.
 */
#include "toolkit/SxNamingDialog.h"

#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <functional>

using juce::Component;
using juce::KeyPress;
using tessaly::test::RecordingHost;

namespace
{
// Owner that records what each report brought. It copies the dialog's name instead of keeping the
// pointer, since the dialog may be gone when the test looks.
struct Names : public SxNamingDialogCallback
{
    void namingDialogFinished (const juce::String& name, SxNamingDialog* dialog) override
    {
        names.add (name);
        dialogNames.add (dialog != nullptr ? dialog->getName() : juce::String ("null"));
        // Focus is sampled during the report because it may change later. Without a canvas the
        // entry is false.
        canvasHadFocus.add (canvas != nullptr && canvas->hasKeyboardFocus (false));

        if (onFinished)
            onFinished (dialog);
    }

    juce::Component* canvas = nullptr;
    juce::StringArray names, dialogNames;
    juce::Array<bool> canvasHadFocus;
    std::function<void (SxNamingDialog*)> onFinished;
};

// Jumps to the end of the running slide instead of waiting for it. The animator's change message
// still arrives through the message loop, so a test that needs the following steps has to pump
// afterwards.
void endSlide (SxNamingDialog& dialog) { dialog.animator.cancelAllAnimations (true); }
} // namespace

class SxNamingDialogTest : public testing::Test
{
protected:
    // Deletes a dialog the test left open. If it has deleted itself the pointer is null and
    // nothing happens.
    void TearDown() override { delete dialog.getComponent(); }

    SxNamingDialog* open()
    {
        auto* d = new SxNamingDialog ("PresetSaveDialog", &names, "Save Preset");
        dialog = d;
        return d;
    }

    // Declared first so that it exists before any dialog is made and is destroyed after the other
    // members.
    RecordingHost host;
    Names names;
    Component::SafePointer<SxNamingDialog> dialog;
};

TEST_F (SxNamingDialogTest, SheetSlidesDownWhileModalAndPressesDuringTheSlideAreIgnored)
{
    auto* d = open();
    EXPECT_EQ (d->getParentComponent(), host.getMainComponent());
    // The sheet is 150 high and starts at y -151, so its bottom edge is at -1, just out of sight.
    // It comes to rest at -25, with the lower 125 pixels showing.
    EXPECT_EQ (d->getBounds(), juce::Rectangle<int> (300, -151, 400, 150));
    EXPECT_EQ (d->animator.getComponentDestination (d), juce::Rectangle<int> (300, -25, 400, 150));
    EXPECT_EQ (d->animator.findTaskFor (d)->totalMs, 450);
    EXPECT_EQ (host.calls, juce::StringArray ("beginModalPanel(PresetSaveDialog, 1)"));

    EXPECT_EQ (d->getNameBox()->getName(), "presetNameBox");
    EXPECT_EQ (d->getNameBox()->getBounds(), juce::Rectangle<int> (90, 60, 220, 25));
    // The two buttons span 124 to 276 with a gap of 10, which centres the pair on x 200, the
    // middle of the 400-wide sheet. The name box, 90 to 310, has the same centre.
    EXPECT_EQ (d->getDoneButton()->getBounds(), juce::Rectangle<int> (205, 97, 71, 22));
    EXPECT_EQ (d->getCancelButton()->getBounds(), juce::Rectangle<int> (124, 97, 71, 22));

    // An accepted press would send the sheet back up and end the modal state, so an unchanged
    // destination and no such call show that it was ignored.
    d->buttonClicked (d->getDoneButton());
    EXPECT_EQ (d->animator.getComponentDestination (d).getY(), -25) << "still sliding in";
    EXPECT_EQ (host.countCalls ("endModalPanel"), 0);
}

TEST_F (SxNamingDialogTest, OkPassesTheNameOnALaterMessageThenDeletesTheDialog)
{
    auto* d = open();
    endSlide (*d);
    d->getNameBox()->setText ("My preset");
    d->buttonClicked (d->getDoneButton());

    // Entry 0 is the call that began the modal state. This one is recorded during the button
    // press, before the slide-out has run.
    EXPECT_EQ (host.calls[1], "endModalPanel(PresetSaveDialog)") << "the window is usable during the slide-out";
    EXPECT_EQ (d->animator.getComponentDestination (d).getY(), -25 - 197);

    // The animator's message about creating the slide-out task finishes nothing.
    tessaly::test::pumpFor (40);
    EXPECT_TRUE (names.names.isEmpty());
    // The box is still there, so the dialog has not yet begun to take itself apart.
    EXPECT_NE (d->getNameBox(), nullptr);

    endSlide (*d);
    tessaly::test::pumpFor (1);
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return dialog == nullptr; }, 1000));
    EXPECT_EQ (names.names, juce::StringArray ("My preset"));
    EXPECT_EQ (names.dialogNames, juce::StringArray ("PresetSaveDialog"));
}

TEST_F (SxNamingDialogTest, CancelReportsNothingAndTheDialogIsGoneAbout400msLater)
{
    auto* d = open();
    endSlide (*d);
    d->getNameBox()->setText ("unused");
    const double pressed = juce::Time::getMillisecondCounterHiRes();
    d->buttonClicked (d->getCancelButton());

    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return dialog == nullptr; }, 2000));
    const double after = juce::Time::getMillisecondCounterHiRes() - pressed;
    // The slide here runs in real time, so the limits leave room for timer jitter: from 370 to 460
    // ms after the press.
    EXPECT_GE (after, 400.0 - 30.0) << after;
    EXPECT_LE (after, 400.0 + 10.0 + 30.0 + 20.0);
    EXPECT_TRUE (names.names.isEmpty());
}

TEST_F (SxNamingDialogTest, ReturnAndEscapeActOnlyWithoutModifiers)
{
    struct Case
    {
        KeyPress key;
        bool consumed;
        bool closes;
    };

    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier), ctrl (juce::ModifierKeys::commandModifier);

    for (const auto& c :
         { Case { KeyPress (KeyPress::returnKey, shift, 0), false, false },
           Case { KeyPress (KeyPress::escapeKey, ctrl, 0), false, false }, Case { KeyPress ('a'), false, false },
           Case { KeyPress (KeyPress::returnKey), true, true }, Case { KeyPress (KeyPress::escapeKey), true, true } })
    {
        SCOPED_TRACE (c.key.getTextDescription());
        // Each case needs a fresh dialog at rest, since a closing one would spoil the next. On the
        // first pass the pointer is null and the delete does nothing.
        delete dialog.getComponent();
        auto* d = open();
        endSlide (*d);

        EXPECT_EQ (d->keyPressed (c.key), c.consumed);
        // The slide-in was finished above, so an animation running now can only be the slide-out.
        EXPECT_EQ (d->animator.isAnimating (d), c.closes);
    }
}

TEST_F (SxNamingDialogTest, OnlyAllowedCharactersUpToThirtyAreKept)
{
    auto* d = open();
    auto* box = d->getNameBox();

    // Refused characters are dropped one by one. The rest of the inserted text is kept.
    box->insertTextAtCaret ("ab/c.d");
    EXPECT_EQ (box->getText(), "abcd");

    box->setText ({});
    // The text has 34 allowed characters. The first 30 fit, so the box ends at "abcd" and "efgh"
    // is cut off.
    box->insertTextAtCaret ("Name_with-space 0123456789abcdefgh");
    EXPECT_EQ (box->getText(), "Name_with-space 0123456789abcd");
    EXPECT_EQ (box->getText().length(), 30);
    box->insertTextAtCaret ("x");
    EXPECT_EQ (box->getText().length(), 30) << "the 31st character is refused";
}

TEST_F (SxNamingDialogTest, AnEmptyNameStillReachesTheOwner)
{
    auto* d = open();
    endSlide (*d);
    d->keyPressed (KeyPress (KeyPress::returnKey));
    endSlide (*d);
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return dialog == nullptr; }, 1000));
    // One entry holding an empty string, which differs from the empty list that a cancelled dialog
    // leaves behind.
    EXPECT_EQ (names.names, juce::StringArray (juce::String()));
}

TEST_F (SxNamingDialogTest, AMessageForADeletedDialogCallsNobody)
{
    auto* d = open();
    endSlide (*d);
    d->getNameBox()->setText ("late");
    d->buttonClicked (d->getDoneButton());
    endSlide (*d);
    // Calling this directly fixes the moment: the children are already gone but the report is
    // still queued, so the delete below falls exactly between the two.
    d->changeListenerCallback (&d->animator); // as the animator's message would, posting the pass message
    EXPECT_EQ (d->getNumChildComponents(), 0);
    delete d; // before the pass message arrives
    tessaly::test::pumpFor (50);
    EXPECT_TRUE (names.names.isEmpty());
}

TEST_F (SxNamingDialogTest, AnOwnerThatDeletesTheDialogInTheReportIsSafe)
{
    // The owner deletes the dialog while the dialog is calling it. The dialog must not touch
    // itself or delete itself again after the report returns.
    names.onFinished = [] (SxNamingDialog* finished) { delete finished; };
    auto* d = open();
    endSlide (*d);
    d->getNameBox()->setText ("gone");
    d->buttonClicked (d->getDoneButton());
    endSlide (*d);

    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return ! names.names.isEmpty(); }, 1000));
    EXPECT_EQ (dialog.getComponent(), nullptr);
}

TEST_F (SxNamingDialogTest, SnapshotWithTextTyped)
{
    auto* d = open();
    endSlide (*d);
    d->getNameBox()->setText ("Summer collage");
    EXPECT_TRUE (tessaly::test::writeSnapshot (*d, "naming-dialog.png").existsAsFile());
}

//==============================================================================
class SxNamingDialogXvfb : public tessaly::test::DesktopHostTest
{
protected:
    // The dialog has to go while the window it sits in still exists.
    void TearDown() override
    {
        delete dialog.getComponent();
        DesktopHostTest::TearDown();
    }

    SxNamingDialog* openAtRest()
    {
        // Set before the dialog opens, so that the focus check in the report has a canvas to ask.
        names.canvas = host->getCanvasComponent();
        auto* d = new SxNamingDialog ("PresetSaveDialog", &names, "Save Preset");
        dialog = d;
        // Waits for the real slide-in, since a key or click sent earlier would be ignored.
        EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return ! d->animator.isAnimating (d); }, 2000));
        return d;
    }

    Names names;
    Component::SafePointer<SxNamingDialog> dialog;
};

TEST_F (SxNamingDialogXvfb, TypedNameAndReturnReachTheOwnerWithTheCanvasFocused)
{
    if (! startedUp())
        return;

    auto* d = openAtRest();
    EXPECT_TRUE (d->getNameBox()->hasKeyboardFocus (false));
    ui.type (*d, "Sea/side 1");
    // The slash is filtered from typed keys just as from inserted text.
    EXPECT_EQ (d->getNameBox()->getText(), "Seaside 1");

    ui.key (*d, KeyPress (KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_FALSE (d->animator.isAnimating (d)) << "Shift+Return does nothing";

    ui.key (*d, KeyPress (KeyPress::returnKey));
    EXPECT_TRUE (names.names.isEmpty()) << "never inside the key press";
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return dialog == nullptr; }, 2000));
    EXPECT_EQ (names.names, juce::StringArray ("Seaside 1"));
    EXPECT_EQ (names.dialogNames, juce::StringArray ("PresetSaveDialog"));
    // The keyboard focus was in the name box while typing and has to be back on the canvas before
    // the owner hears the name.
    EXPECT_EQ (names.canvasHadFocus, juce::Array<bool> (true));
}

TEST_F (SxNamingDialogXvfb, ClickOnCancelClosesSilently)
{
    if (! startedUp())
        return;

    auto* d = openAtRest();
    ui.click (*d->getCancelButton(), { 30, 10 });
    EXPECT_TRUE (d->animator.isAnimating (d));
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return dialog == nullptr; }, 2000));
    EXPECT_TRUE (names.names.isEmpty());
    EXPECT_TRUE (host->areControlsEnabled());
}
