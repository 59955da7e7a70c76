// The toolkit combo box: its selection rule through code calls and the user's own paths, its font and colours.

#include "toolkit/SxComboBox.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxUiImages.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
// Stands in for client code and keeps only the number of change messages, so a test can tell one
// message from two or from none.
struct Counter : public ComboBox::Listener
{
    int count = 0;
    void comboBoxChanged (ComboBox*) override { ++count; }
};

// Each test starts with nothing selected (id 0) and five items. The tests drive the box by code
// calls or by key presses and read the result from the selected id, the text label and the message
// count.
struct SxComboBoxTest : public ::testing::Test
{
    SxComboBoxTest()
    {
        // Ids count up from the offset 1: Normal is 1, Multiply 2, Screen 3, DejaVu Sans 4 and
        // NoSuchFont 5. Id 0 has to stay free, since JUCE uses it for no selection.
        box.addItemList ({ "Normal", "Multiply", "Screen", "DejaVu Sans", "NoSuchFont" }, 1);
        // Gives the arrow key test an item to step over between 1 and 3.
        box.setItemEnabled (2, false);
        box.setBounds (0, 0, 160, 26);
        box.addListener (&counter);
    }
    // The members die in reverse order, counter before box, so the listener is taken off here
    // while both still exist.
    ~SxComboBoxTest() override { box.removeListener (&counter); }

    Label& label() { return *box.getTextLabel(); }

    // Returns how many change messages one action causes, sent at once or later. The first pump
    // lets messages left from earlier steps arrive before the count is cleared. The second gives
    // an asynchronous message time to be delivered, so both notification kinds are counted the
    // same way.
    int messagesAfter (const std::function<void()>& action)
    {
        tessaly::test::pumpFor (5);
        counter.count = 0;
        action();
        tessaly::test::pumpFor (20);
        return counter.count;
    }

    // The box is declared before the counter that listens to it, so the destructor body has to
    // break that link first.
    SxComboBox box { "blend" };
    Counter counter;
};
} // namespace

// The steps form one chain: each starts from the selection the one before it left, so reordering
// or removing a step changes what the later ones should expect.
TEST_F (SxComboBoxTest, CodeCallsFollowTheSelectionRule)
{
    struct Step
    {
        // The id passed in, which is not always the id read back: 99 is not in the list and reads
        // back as 0.
        int id;
        NotificationType notification;
        int expectedMessages;
        const char* expectedText;
    };
    // 0 -> 3 is silent; the same id again does nothing; 3 -> 4 tells; an unknown id shows empty text.
    for (auto step :
         { Step { 3, sendNotificationSync, 0, "Screen" }, Step { 3, sendNotificationSync, 0, "Screen" },
           Step { 4, sendNotificationSync, 1, "DejaVu Sans" }, Step { 4, sendNotificationAsync, 0, "DejaVu Sans" },
           Step { 1, dontSendNotification, 0, "Normal" }, Step { 3, sendNotificationAsync, 1, "Screen" },
           Step { 99, sendNotificationSync, 1, "" } })
    {
        // The call runs inside messagesAfter, so the message of an asynchronous step such as 1 to
        // 3 arrives before the count is compared.
        EXPECT_EQ (messagesAfter ([&] { box.setSelectedId (step.id, step.notification); }), step.expectedMessages)
            << step.id;
        EXPECT_EQ (box.getSelectedId(), step.id == 99 ? 0 : step.id); // the framework reports an unknown id as none
        EXPECT_EQ (label().getText(), step.expectedText);
    }
}

TEST_F (SxComboBoxTest, TheSameIdAndTextLeavesTheLabelAlone)
{
    box.setSelectedId (4, dontSendNotification);
    // Height 9 is a marker. Selecting an item sets the font to 17, so a 9 that survives the second
    // call shows that the label was not touched.
    label().setFont (Font (9.0f));
    box.setSelectedId (4, sendNotificationSync);
    EXPECT_EQ (label().getFont().getHeight(), 9.0f);
}

// The item text doubles as the typeface name. Id 4 gives "DejaVu Sans", while id 5 names no such
// face and is expected to give the default typeface name, with the height at 17 in both cases.
TEST_F (SxComboBoxTest, TheLabelFontIsTheItemTextAt17)
{
    box.setSelectedId (4, dontSendNotification);
    EXPECT_EQ (label().getFont().getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ (label().getFont().getHeight(), 17.0f);

    box.setSelectedId (5, dontSendNotification);
    EXPECT_EQ (label().getFont().getTypefaceName(), Font().getTypefaceName());
    EXPECT_EQ (label().getFont().getHeight(), 17.0f);
}

// The keys go straight to keyPressed, so no keyboard focus or window is needed. The path is 0 to 1
// by down, 1 to 3 by right, 3 to 1 by up, then left at 1 stays put and sends nothing.
TEST_F (SxComboBoxTest, ArrowKeysAreUserPicksThatAlwaysTellAndSkipDisabledItems)
{
    // The first pick from nothing is reported, unlike a code call.
    EXPECT_EQ (messagesAfter ([&] { box.keyPressed (KeyPress (KeyPress::downKey)); }), 1);
    EXPECT_EQ (box.getSelectedId(), 1);
    // A user pick must set the label font just as a code call does.
    EXPECT_EQ (label().getFont().getHeight(), 17.0f);

    EXPECT_EQ (messagesAfter ([&] { box.keyPressed (KeyPress (KeyPress::rightKey)); }), 1);
    EXPECT_EQ (box.getSelectedId(), 3); // 2 is disabled

    EXPECT_EQ (messagesAfter ([&] { box.keyPressed (KeyPress (KeyPress::upKey)); }), 1);
    EXPECT_EQ (box.getSelectedId(), 1);

    // At the first item there is nowhere to go.
    EXPECT_EQ (messagesAfter ([&] { box.keyPressed (KeyPress (KeyPress::leftKey)); }), 0);
    EXPECT_EQ (box.getSelectedId(), 1);
}

TEST_F (SxComboBoxTest, ColoursAndTheLabelColourFollowTheBox)
{
    EXPECT_EQ (box.findColour (ComboBox::backgroundColourId), Colour (65, 65, 65));
    EXPECT_EQ (box.getComboLookAndFeel().findColour (PopupMenu::highlightedBackgroundColourId), Colour (119, 119, 119));
    EXPECT_EQ (box.getComboLookAndFeel().findColour (ComboBox::arrowColourId), Colour (180, 180, 180));
    // Compares addresses, so the box must use this very look object and not another one with equal
    // colours.
    EXPECT_EQ (&box.getLookAndFeel(), &box.getComboLookAndFeel());

    box.setColour (ComboBox::textColourId, Colours::yellow);
    // The label colour is read only after the look change has been sent, as that is the point at
    // which the label must match the box.
    box.sendLookAndFeelChange();
    EXPECT_EQ (label().findColour (Label::textColourId), Colours::yellow);
    EXPECT_EQ (label().findColour (Label::textColourId), box.findColour (ComboBox::textColourId));
}

// The second constructor argument is the flag and defaults to false, which the plain box relies
// on.
TEST (SxComboBoxFontPreview, TheFlagReachesItsLook)
{
    SxComboBox preview ("fonts", true), plain ("plain");
    EXPECT_TRUE (preview.getComboLookAndFeel().fontPreview);
    EXPECT_FALSE (plain.getComboLookAndFeel().fontPreview);
}

namespace
{
// Notes the watched int at the moment of the call rather than afterwards. That is what lets a test
// prove that the row wrote the value first.
struct RowOwner : public SxControlChangedCallback
{
    // Not owned, and must outlive the callbacks. When it is null each call is recorded as -1.
    int* watched = nullptr;
    std::vector<int> valuesSeen;
    Component* sender = nullptr;
    void controlChanged (Component* c) override
    {
        sender = c;
        valuesSeen.push_back (watched != nullptr ? *watched : -1);
    }
};

// The index is passed on with no check here, so buildSegments must have run and the segment must
// exist.
SxSegmentButton* segmentAt (SxLabelSegmentController& row, int index)
{
    return row.segmentController->segments[(size_t) index];
}
} // namespace

TEST (SxLabelSegmentController, AChoiceWritesTheBoundIntBeforeTellingTheOwner)
{
    // Starts at 1 so that both showing the model (index 1) and the later choice (index 2) differ
    // from index 0.
    int model = 1;
    RowOwner owner;
    owner.watched = &model;
    SxLabelSegmentController row ("blendRow", "Blend", &model, false, false);
    row.changeCallback = &owner;
    row.setSize (300, 50);
    row.addSegment ("", 3);
    row.buildSegments();

    row.updateFromModel();
    EXPECT_EQ (row.selectedIndex, 1);
    EXPECT_EQ (row.segmentController->getSelectedIndex(), 1);
    EXPECT_TRUE (owner.valuesSeen.empty()); // showing the model tells nobody

    // triggerClick only posts the click, so the message loop has to run before the model and the
    // owner can be checked.
    segmentAt (row, 2)->triggerClick();
    tessaly::test::pumpFor (20);
    EXPECT_EQ (model, 2);
    EXPECT_EQ (row.selectedIndex, 2);
    // An assertion, since the next line reads element 0 and must not run on an empty list.
    ASSERT_EQ (owner.valuesSeen.size(), 1u);
    EXPECT_EQ (owner.valuesSeen[0], 2);
    EXPECT_EQ (owner.sender, &row);

    // Unbound, a choice still tells the owner; there is nothing to write.
    row.setValuePointer (nullptr);
    // Calls the row's handler directly, with no click. The owner is told a second time, and the
    // model keeps 2 although index 0 was chosen.
    row.segmentChanged (0, row.segmentController);
    EXPECT_EQ (model, 2);
    EXPECT_EQ (owner.valuesSeen.size(), 2u);
}

TEST (SxLabelSegmentController, UnboundUpdateLeavesIndexZeroAndSelectsNothingNew)
{
    SxLabelSegmentController row ("row", "Mode", nullptr, false, false);
    row.setSize (300, 50);
    row.addSegment ("A", 1);
    row.addSegment ("B", 1);
    row.buildSegments();
    // Taken after building, so the test need not assume which segment, if any, is selected at
    // first.
    const auto before = row.segmentController->getSelectedIndex();

    // A value other than 0, so that the reset done by updateFromModel can be seen.
    row.selectedIndex = 1;
    row.updateFromModel();
    EXPECT_EQ (row.selectedIndex, 0);
    EXPECT_EQ (row.segmentController->getSelectedIndex(), before);
}

#if ! JUCE_DEBUG // debug builds assert on an out-of-range model value
TEST (SxLabelSegmentController, AnIndexOutOfRangeShowsAndKeepsTheClampedIndexWithoutWriting)
{
    // One value past the end and one before the start. With three segments, 7 is shown as 2 and -2
    // as 0, while the model keeps 7 or -2.
    for (auto stored : { 7, -2 })
    {
        int model = stored;
        SxLabelSegmentController row ("row", "Mode", &model, false, false);
        row.setSize (300, 50);
        row.addSegment ("", 3);
        row.buildSegments();
        row.updateFromModel();
        const auto expected = stored < 0 ? 0 : 2;
        EXPECT_EQ (row.selectedIndex, expected) << stored;
        EXPECT_EQ (row.segmentController->getSelectedIndex(), expected) << stored;
        EXPECT_EQ (model, stored);
    }
}
#endif

// The two flags act separately: inlineCaption decides where the segments start, and compact only
// changes their height from 27 to 22.
TEST (SxLabelSegmentController, CaptionAboveOrInline)
{
    struct Case
    {
        bool inlineCaption, compact;
    };
    // "left + x" right edges give a width of x.
    for (auto c : { Case { false, false }, Case { false, true }, Case { true, false }, Case { true, true } })
    {
        SxLabelSegmentController row ("row", "Edges", nullptr, c.inlineCaption, c.compact);
        row.setSize (300, 50);
        const auto height = c.compact ? 22 : 27;
        auto* caption = row.captionLabel;
        EXPECT_EQ (caption->getName(), "SxLabelSegmentControllerLabel");
        EXPECT_EQ (row.segmentController->getName(), "presetSegmentController");

        if (c.inlineCaption)
        {
            // Measured, since the width depends on the font. With a width of 40 the segments would
            // start at 45 and be 300 - 40 - 5 = 255 wide, ending at the row's right edge.
            const auto w = caption->getTextWidth();
            EXPECT_EQ (caption->getPosition(), Point<int> (0, 3));
            EXPECT_EQ (row.segmentController->getBounds(), Rectangle<int> (w + 5, 0, 300 - w - 5, height));
        }
        else
        {
            EXPECT_EQ (caption->getBounds(), Rectangle<int> (0, 0, 190, 20));
            // Below the caption, which ends at 20, and indented by 8: 8 + 292 = 300, so the right
            // edge is again the row's.
            EXPECT_EQ (row.segmentController->getBounds(), Rectangle<int> (8, 20, 292, height));
        }
    }
}

TEST (SxPopoverArtwork, RowHighlightAndSeparatorHaveTheirSizesAndColours)
{
    const auto highlight = SxUiImages::get ("popover.row.highlight");
    ASSERT_EQ (highlight.getBounds(), Rectangle<int> (0, 0, 516, 72));
    // Two opposite corners and the centre, as a sample that the fill is even and reaches the
    // edges.
    for (auto p : { Point<int> (0, 0), Point<int> (258, 36), Point<int> (515, 71) })
        EXPECT_EQ (highlight.getPixelAt (p.x, p.y), Colour (129, 129, 129));

    const auto separator = SxUiImages::get ("popover.separator");
    ASSERT_EQ (separator.getBounds(), Rectangle<int> (0, 0, 294, 2));
    // The separator is two lines of one pixel each, the darker above the lighter, so each row is
    // read by itself.
    EXPECT_EQ (separator.getPixelAt (100, 0), Colour (60, 59, 64));
    EXPECT_EQ (separator.getPixelAt (100, 1), Colour (96, 97, 100));

    EXPECT_EQ (SxUiImages::get ("imagewell.drop.placeholder").getBounds(), Rectangle<int> (0, 0, 116, 116));
    EXPECT_EQ (SxUiImages::get ("imagewell.close").getBounds(), Rectangle<int> (0, 0, 46, 46));
}
