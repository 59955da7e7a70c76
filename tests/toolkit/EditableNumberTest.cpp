/*
 * Exercises a small number field and the slider row that contains one, first by direct calls and
 * then, in the EditableNumberXvfb cases, with simulated mouse and keyboard input on a desktop
 * host. Typed text is read by getNumber, which clamps it to the limits, and reaches an
 * EditableNumberCallback as an "entered" report followed by a "finished" one. The row turns the
 * first into a write through a float pointer and the second into a notification of its slider
 * listener. The desktop cases return early when startedUp is false, because their row was then not
 * created.
 */
#include "toolkit/EditableNumber.h"

#include "toolkit/SxColorComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using tessaly::test::RecordingHost;

namespace
{
// Puts both callbacks into one list, so the order between them is kept as well as their arguments.
struct NumberEvents : public EditableNumberCallback
{
    void numberEntered (const juce::String& text, int number) override
    {
        events.add ("entered " + text + " " + juce::String (number));
    }
    void numberEditingFinished (const juce::String& text, int number) override
    {
        events.add ("finished " + text + " " + juce::String (number));
    }
    juce::StringArray events;
};

struct OwnerListener : public juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { ++changes; }
    int changes = 0;
};
} // namespace

TEST (EditableNumber, TypedTextReadsAsAtoiWithinTheLimits)
{
    NumberEvents events;
    EditableNumber field ("+0", &events);
    EXPECT_EQ (field.minimum, -100);
    EXPECT_EQ (field.maximum, 100);

    struct Case
    {
        const char* text;
        int number;
    };

    // Reading stops at the first character that cannot continue the number, so "1-2" gives 1, and
    // text without leading digits gives 0. Clamping comes afterwards: "250" is read as 250 and
    // then cut to the default maximum of 100.
    for (const auto& c : { Case { "250", 100 }, Case { "-7", -7 }, Case { "1-2", 1 }, Case { "--", 0 }, Case { "+", 0 },
                           Case { "-250", -100 }, Case { "", 0 } })
    {
        field.editor->setText (c.text, false);
        EXPECT_EQ (field.getNumber(), c.number) << c.text;
    }

    // Fractional limits are truncated, not rounded: 0.9 becomes 0 and 255.7 becomes 255. Rounding
    // would give 1 and 256, and both checks below would fail.
    field.setRange (0.9, 255.7);
    field.editor->setText ("-5", false);
    EXPECT_EQ (field.getNumber(), 0);
    field.editor->setText ("999", false);
    EXPECT_EQ (field.getNumber(), 255);
}

TEST (EditableNumber, TheEditorKeepsFourCharactersFromDigitsAndSigns)
{
    EditableNumber field ("+0", nullptr);
    auto* editor = field.editor;
    // Emptied first so that existing characters do not use up part of the four allowed. Of the
    // inserted text, "a", "." and "b" are dropped, which leaves "12+3-45", and the first four
    // characters of that are kept.
    editor->setText ({}, false);
    editor->insertTextAtCaret ("1a2.b+3-45");
    EXPECT_EQ (editor->getText(), "12+3");
    EXPECT_EQ (editor->getName(), "EditableNumberTextEditor");
    EXPECT_FALSE (editor->isVisible());
    EXPECT_TRUE (field.hoverBox->isVisible());
    EXPECT_FALSE (field.editBox->isVisible());
    EXPECT_EQ (field.hoverBox->getColorValue(), 0x414141ffu);
}

class SxLabelSliderProTest : public testing::Test
{
protected:
    // A fixture member, so the host exists before a test body builds its row and is destroyed
    // after it.
    RecordingHost host;
};

TEST_F (SxLabelSliderProTest, ShowsPlusZeroUntilRefreshedThenRoundsItsOwnWay)
{
    juce::Component column;
    column.setSize (250, 100);
    SxLabelSliderPro row ("exposure", nullptr, "Exposure");
    column.addAndMakeVisible (row);

    EXPECT_EQ (row.numberField->numberLabel->getText(), "+0");
    // The test never sizes the row, so these bounds come from the row itself. Inside it the slider
    // spans x 80 to 209, and the field follows after a 4 pixel gap, ending at 249, one pixel short
    // of the right edge.
    EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 250, 34));
    EXPECT_EQ (row.numberField->getBounds(), juce::Rectangle<int> (213, 2, 36, 18));
    EXPECT_EQ (row.slider->getBounds(), juce::Rectangle<int> (80, -4, 129, 34));
    EXPECT_FALSE (row.numberField->hoverBox->isVisible());

    struct Case
    {
        double minimum, maximum, step, value;
        const char* text;
    };

    // Ranges up to 1 are shown as percent and rounded with halves going away from zero: 0.125 is
    // 12.5 and shows "13", -0.125 shows "-13". The 0 to 255 range truncates instead, so 12.9 shows
    // "12". Positive values carry no plus sign, unlike the initial "+0".
    for (const auto& c : { Case { 0, 1, 0.01, 0.125, "13" }, Case { 0, 255, 1, 12.9, "12" },
                           Case { -1, 1, 0.01, -0.125, "-13" }, Case { 0, 1, 0.01, 0.5, "50" } })
    {
        row.setRange (c.minimum, c.maximum, c.step);
        // The label has to follow the value even though no listener is notified.
        row.setValue (c.value, juce::dontSendNotification);
        EXPECT_EQ (row.numberField->numberLabel->getText(), c.text) << c.value;
    }

    column.removeChildComponent (&row);
}

TEST_F (SxLabelSliderProTest, SetRangeGivesAContinuousSliderAndTheFieldsLimits)
{
    SxLabelSliderPro row ("r", nullptr, "R");

    struct Case
    {
        double minimum, maximum;
        bool percent;
        int low, high;
    };

    // A maximum of 1 gives percent mode, where the field's limits are the range times 100: -1 to 1
    // becomes -100 to 100. The 0 to 255 range is passed on unchanged.
    for (const auto& c :
         { Case { 0, 1, true, 0, 100 }, Case { -1, 1, true, -100, 100 }, Case { 0, 255, false, 0, 255 } })
    {
        row.setRange (c.minimum, c.maximum, c.maximum > 1 ? 1.0 : 0.01);
        // Steps of 0.01 and 1.0 both leave the interval at 0, so the slider can rest between steps
        // and the rounding is left to the label.
        EXPECT_EQ (row.slider->getInterval(), 0.0);
        EXPECT_EQ (row.percentMode, c.percent);
        EXPECT_EQ (row.numberField->minimum, c.low);
        EXPECT_EQ (row.numberField->maximum, c.high);
    }
}

TEST_F (SxLabelSliderProTest, ATypedNumberIsWrittenAndTheOwnerHearsOnceWhenEditingFinishes)
{
    SxLabelSliderPro row ("r", nullptr, "R");
    row.setRange (0.0, 1.0, 0.01);
    float model = 0.0f;
    // The row writes straight through this pointer, which is why model can be checked below
    // without asking the row for its value.
    row.setValuePointer (&model);
    OwnerListener owner, ignored;
    row.addSliderListener (&ignored);
    row.addSliderListener (&owner);

    // In percent mode 45 is stored as 45 / 100. The write happens here, but the owner is not told
    // until editing finishes.
    row.numberEntered ("45", 45);
    EXPECT_NEAR (model, 0.45f, 1e-6f);
    EXPECT_EQ (owner.changes, 0);
    row.numberEditingFinished ("45", 45);
    EXPECT_EQ (owner.changes, 1);
    EXPECT_EQ (ignored.changes, 0) << "only the last listener is kept";
    EXPECT_EQ (row.numberField->numberLabel->getText(), "45");

    row.sliderDragEnded (row.slider);
    EXPECT_EQ (owner.changes, 2) << "the end of a drag tells the owner even without a change";
}

//==============================================================================
class EditableNumberXvfb : public tessaly::test::DesktopHostTest
{
protected:
    // The base class has to start first because it provides main. If startup fails, row stays
    // null, and the test bodies check startedUp before they use it.
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        main->addAndMakeVisible (column);
        column.setBounds (744, 100, 256, 200);
        row = new SxLabelSliderPro ("strength", nullptr, "Strength");
        column.addAndMakeVisible (row);
        row->setRange (0.0, 1.0, 0.01);
        row->setValuePointer (&model);
        // Reads 0.2 through the pointer, so the range and the pointer are set before it. The
        // listener is attached last, which keeps the set-up calls out of its count.
        row->updateFromModel();
        row->addSliderListener (&owner);
        tessaly::test::pumpFor (30);
    }

    void TearDown() override
    {
        // The row goes before the base class takes the desktop down. Deleting a null row after a
        // failed startup does nothing.
        delete row;
        DesktopHostTest::TearDown();
    }

    juce::Component column;
    SxLabelSliderPro* row = nullptr;
    float model = 0.2f;
    OwnerListener owner;
};

TEST_F (EditableNumberXvfb, TypingReturnAndLeavingTheFieldCommitInOrder)
{
    if (! startedUp())
        return;

    struct Recorder : public EditableNumberCallback
    {
        void numberEntered (const juce::String& text, int) override
        {
            // Adds what the label shows at the moment of the report. "entered 250 250" therefore
            // proves that the label is updated before the callback runs.
            log.add ("entered " + text + " " + label->getText());
        }
        void numberEditingFinished (const juce::String& text, int) override { log.add ("finished " + text); }
        juce::Label* label = nullptr;
        juce::StringArray log;
    } recorder;

    auto* field = new EditableNumber ("+0", &recorder);
    recorder.label = field->numberLabel;
    column.addAndMakeVisible (field);
    field->setBounds (10, 100, 36, 16);

    ui.click (*field->numberLabel, { 10, 8 });
    ASSERT_TRUE (field->editor->hasKeyboardFocus (true));
    EXPECT_TRUE (field->editBox->isVisible());
    // The typed digits replace the old "+0" instead of being added to it. 250 is above the default
    // maximum of 100, yet the log and the label show it, because the limits apply to the number,
    // which this recorder ignores, and not to the text.
    ui.type (*field, "250");
    ui.key (*field, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (field->isEditing()) << "Escape leaves the editor open";

    ui.key (*field, juce::KeyPress (juce::KeyPress::returnKey));
    // Waits for both reports, since comparing the log too early could find it incomplete.
    ASSERT_TRUE (tessaly::test::pumpUntil ([&] { return recorder.log.size() >= 2; }, 1000));
    EXPECT_EQ (recorder.log, juce::StringArray ({ "entered 250 250", "finished 250" }));
    EXPECT_EQ (field->numberLabel->getText(), "250");
    EXPECT_FALSE (field->isEditing());
    // A parent component does not own its children, so the test deletes the field, while the
    // recorder it reports to still exists.
    delete field;
}

TEST_F (EditableNumberXvfb, ARowTakesATypedPercentAndTellsTheOwnerOnceWhenTheFocusLeaves)
{
    if (! startedUp())
        return;

    auto* field = row->numberField;
    ui.click (*field->numberLabel, { 10, 8 });
    ASSERT_TRUE (field->isEditing());
    ui.type (*field, "45");
    // Clicking elsewhere on the canvas takes the focus away, which has to commit the text just as
    // Return does.
    ui.click (*host->getCanvasComponent(), { 100, 100 });
    tessaly::test::pumpFor (30);

    EXPECT_NEAR (model, 0.45f, 1e-6f);
    EXPECT_EQ (owner.changes, 1);
    EXPECT_EQ (field->numberLabel->getText(), "45");
}

TEST_F (EditableNumberXvfb, ADragWritesEveryStepAndTellsTheOwnerOnceAtTheEnd)
{
    if (! startedUp())
        return;

    auto& s = *row->slider;
    // Converts a value to a pixel on the slider, so the drag targets do not depend on the width of
    // its track.
    const auto at = [&] (double v) { return juce::Point<int> (juce::roundToInt (s.getPositionOfValue (v)), 19); };
    ui.press (s, at (0.2));
    ui.drag (s, at (0.3));
    // Taken between the two drag steps. The model starts at 0.2, so a value above 0.25 here shows
    // that it was written before the button was released.
    const float afterFirstStep = model;
    ui.drag (s, at (0.6));
    EXPECT_GT (afterFirstStep, 0.25f);
    EXPECT_GT (model, 0.55f) << "written on every step";
    EXPECT_EQ (row->numberField->numberLabel->getText(), juce::String ((int) std::round (s.getValue() * 100.0)));
    EXPECT_EQ (owner.changes, 0);
    ui.release (s, at (0.6));
    EXPECT_EQ (owner.changes, 1);

    // Pressing where the thumb already stands leaves the value alone, so the second notification
    // can come from the release alone.
    ui.press (s, at (s.getValue()));
    ui.release (s, at (s.getValue()));
    EXPECT_EQ (owner.changes, 2) << "also when nothing changed";
}

TEST_F (EditableNumberXvfb, HoverColoursTheCaptionAndShowsTheHoverBox)
{
    if (! startedUp())
        return;

    ui.move (*row->slider, { 20, 19 });
    EXPECT_EQ (row->captionLabel->findColour (juce::Label::textColourId), juce::Colour (87, 195, 211));
    EXPECT_TRUE (row->numberField->hoverBox->isVisible());
    tessaly::test::writeSnapshot (*row, "number-slider-hover.png");

    ui.click (*row->numberField->numberLabel, { 10, 8 });
    tessaly::test::writeSnapshot (*row, "number-slider-editing.png");

    // Only the pointer moves, without a click to end the editing, and the hover look still has to
    // go away.
    ui.move (*host->getCanvasComponent(), { 100, 100 });
    EXPECT_EQ (row->captionLabel->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
    EXPECT_FALSE (row->numberField->hoverBox->isVisible());
}
