// The toolkit combo box: its selection rule through code calls and the user's own paths, its font and colours.

#include "toolkit/SxPopover.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using namespace juce;

namespace
{
struct Counter : public ComboBox::Listener
{
    int count = 0;
    void comboBoxChanged (ComboBox*) override { ++count; }
};

struct SxComboBoxTest : public ::testing::Test
{
    SxComboBoxTest()
    {
        box.addItemList ({ "Normal", "Multiply", "Screen", "DejaVu Sans", "NoSuchFont" }, 1);
        box.setItemEnabled (2, false);
        box.setBounds (0, 0, 160, 26);
        box.addListener (&counter);
    }
    ~SxComboBoxTest() override { box.removeListener (&counter); }

    Label& label() { return *box.getTextLabel(); }

    int messagesAfter (const std::function<void()>& action)
    {
        tessaly::test::pumpFor (5);
        counter.count = 0;
        action();
        tessaly::test::pumpFor (20);
        return counter.count;
    }

    SxComboBox box { "blend" };
    Counter counter;
};
} // namespace

TEST_F (SxComboBoxTest, CodeCallsFollowTheSelectionRule)
{
    struct Step
    {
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
        EXPECT_EQ (messagesAfter ([&] { box.setSelectedId (step.id, step.notification); }), step.expectedMessages)
            << step.id;
        EXPECT_EQ (box.getSelectedId(), step.id == 99 ? 0 : step.id); // the framework reports an unknown id as none
        EXPECT_EQ (label().getText(), step.expectedText);
    }
}

TEST_F (SxComboBoxTest, TheSameIdAndTextLeavesTheLabelAlone)
{
    box.setSelectedId (4, dontSendNotification);
    label().setFont (Font (9.0f));
    box.setSelectedId (4, sendNotificationSync);
    EXPECT_EQ (label().getFont().getHeight(), 9.0f);
}

TEST_F (SxComboBoxTest, TheLabelFontIsTheItemTextAt17)
{
    box.setSelectedId (4, dontSendNotification);
    EXPECT_EQ (label().getFont().getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ (label().getFont().getHeight(), 17.0f);

    box.setSelectedId (5, dontSendNotification);
    EXPECT_EQ (label().getFont().getTypefaceName(), Font().getTypefaceName());
    EXPECT_EQ (label().getFont().getHeight(), 17.0f);
}

TEST_F (SxComboBoxTest, ArrowKeysAreUserPicksThatAlwaysTellAndSkipDisabledItems)
{
    // The first pick from nothing is reported, unlike a code call.
    EXPECT_EQ (messagesAfter ([&] { box.keyPressed (KeyPress (KeyPress::downKey)); }), 1);
    EXPECT_EQ (box.getSelectedId(), 1);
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
    EXPECT_EQ (&box.getLookAndFeel(), &box.getComboLookAndFeel());

    box.setColour (ComboBox::textColourId, Colours::yellow);
    box.sendLookAndFeelChange();
    EXPECT_EQ (label().findColour (Label::textColourId), Colours::yellow);
    EXPECT_EQ (label().findColour (Label::textColourId), box.findColour (ComboBox::textColourId));
}

TEST (SxComboBoxFontPreview, TheFlagReachesItsLook)
{
    SxComboBox preview ("fonts", true), plain ("plain");
    EXPECT_TRUE (preview.getComboLookAndFeel().fontPreview);
    EXPECT_FALSE (plain.getComboLookAndFeel().fontPreview);
}
