// The grouped preset bar in a real window: the group list opened from its button (row height, width and
// colours), a row clicked for real, the "Change App" button and its menu, and the snapshots of the
// grouped bar with its list open and of the projects group under snapshots/presets/.

#include "PresetGroupsTestSupport.h"

#include "presets/FactoryPresets.h"
#include "presets/PresetImageList.h"
#include "presets/PresetGroupButton.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit_support/Snapshot.h"

namespace tessaly::test
{
// Builds on the group fixture for tests that need a visible window. A test hands its folder names
// to start(), may add preset files, calls showInWindow() and then works through bar(), which the
// helpers below also use.
class PresetGroupsXvfb : public PresetGroupsFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes before the display check because googletest still runs TearDown
        // after a skip here, though it leaves out the test body.
        PresetGroupsFixture::SetUp();
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";
    }

    /** The colour of the label of row i of the open group list. */
    juce::Colour rowColour (int i)
    {
        // The list must be open, as its pointer is used unchecked. A missing row or label ends in
        // the default colour, transparent black, which matches none of the opaque colours
        // expected, so the test fails without crashing.
        auto* row = bar().getGroupList()->getRowButton (i);
        if (row != nullptr)
            for (auto* child : row->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label->findColour (juce::Label::textColourId);
        return {};
    }

    /** A photo open and the bar slid up, as after start-up. */
    void openPhotoAndBar()
    {
        // A failed ASSERT in this helper returns from the helper alone; the calling test goes on.
        ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
        // Idle means that neither the controller nor its layer manager is rendering. It is awaited
        // once for the opened photo and again after buildPanel(), so a snapshot is not taken
        // halfway.
        const auto idle = [this]
        { return ! controller->isRendering() && ! controller->getLayerManager()->isRendering(); };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        controller->appHasStarted();
        EXPECT_TRUE (pumpUntil ([&] { return ! bar().isTimerRunning (PresetManager::openedTimer); }, 3000));
        bar().buildPanel();
        EXPECT_TRUE (pumpUntil (idle, 120000));
        pumpFor (200);
    }

    // The folder is relative to the presets folder and may be nested, as in "Puzzles/Classic". An
    // install that wrote no file counts as a failure, since the group would then have nothing to
    // show.
    void factoryPresetsInto (const juce::String& folder)
    {
        EXPECT_FALSE (FactoryPresets::installInto (presets().getChildFile (folder)).written.isEmpty());
    }
};

TEST_F (PresetGroupsXvfb, GroupListBelowAButtonNearTheTopOfTheWindow)
{
    start ({ "Alpha/x", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta" });
    showInWindow();
    window->setSize (window->getWidth(), 600);
    pumpFor (50);
    auto& grouped = bar();
    // The button 100 pixels from the window's top.
    grouped.setPositioner (nullptr);
    // The controller's origin in window coordinates is taken off the target: with an origin 26
    // pixels down, y becomes 74 and the button still lands at 100. The positioner has to be gone
    // first, or it could put the bar back.
    grouped.setTopLeftPosition (0, 100 - window->getLocalPoint (controller.get(), juce::Point<int>()).y);
    pumpFor (50);
    auto* button = grouped.getGroupButton();
    ASSERT_TRUE (button->isShowing());
    ASSERT_EQ (window->getLocalPoint (button, juce::Point<int>()).y, 100);
    // The window manager may keep a pixel of the 600 asked for.
    ASSERT_NEAR (window->getHeight(), 600, 2);

    grouped.buttonClicked (button);
    auto* list = grouped.getGroupList();
    ASSERT_NE (list, nullptr);
    ASSERT_NE (list->callOut, nullptr);
    // The call-out pointer is read afresh on each poll, so a call-out that closes early ends in a
    // failed wait and not in a null access.
    EXPECT_TRUE (pumpUntil ([&] { return list->callOut != nullptr && list->callOut->isShowing(); }, 3000));
    EXPECT_EQ (list->rowHeight, 26);
    // The limit is 232 pixels for eight groups, 29 for each, while eight rows of 26 pixels take up
    // 208.
    EXPECT_EQ (list->maxListHeight, 8 * 29);
    EXPECT_EQ (list->listWidth, 110);
    ASSERT_EQ (list->getNumItems(), 8);
    EXPECT_EQ (list->getItemText (0), "Alpha");
    EXPECT_EQ (list->getItemText (7), "Zeta");

    // The selected group in turquoise, the others near white.
    EXPECT_EQ (rowColour (0), juce::Colour (0x00, 0xba, 0xca));
    for (int i = 1; i < 8; ++i)
        EXPECT_EQ (rowColour (i), juce::Colour (250, 250, 250)) << i;

    // A real click on "Delta" (the natural order puts it second).
    ASSERT_EQ (list->getItemText (1), "Beta");
    // Indices count from zero: Alpha 0, Beta 1, Delta 2. triggerClick() posts a message and
    // returns, so the selection changes only while the loop below is pumped.
    list->getRowButton (2)->triggerClick();
    EXPECT_TRUE (pumpUntil ([&] { return grouped.getSelectedGroup() == 2; }, 3000));
    EXPECT_EQ (grouped.getPresetList()->folderName, "Delta");
    EXPECT_EQ (button->getButtonText(), "Delta");
    // Choosing a row must also end the list's modal state, or the rest of the window would stay
    // blocked.
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (PresetGroupsXvfb, ChangeAppButtonWaitsForTheControllerAndOpensTheCategoryMenu)
{
    start (
        { "A/x", "B" }, [] (GroupsController& g) { g.twoCategories = true; }, {}, false);
    showInWindow();
    auto& grouped = bar();
    auto* change = dynamic_cast<SxRoundRectangleButton*> (grouped.getChangeAppButton());
    ASSERT_NE (change, nullptr);
    EXPECT_EQ (change->getName(), "changeAppButton");
    EXPECT_EQ (change->caption, "Change App");
    EXPECT_EQ (change->getTooltip(), "Choose which application you would like to use.");
    EXPECT_EQ (sx::getBoundsExpression (*change), "50, 3, left + 120, top + 22");
    EXPECT_FALSE (change->isEnabled());
    // With the category strip the text is light.
    EXPECT_EQ (grouped.getGroupButton()->textColour, juce::Colour (230, 230, 230));

    // Packed words keep alpha in the low byte; the list's colour is a plain ARGB word.
    const std::pair<juce::uint32, juce::Colour> colours[] = {
        { change->normalOutlineColour, juce::Colour (0x4f, 0xc3, 0xd4) },
        { change->downOutlineColour, juce::Colour (0x81, 0x81, 0x81) },
        { change->normalFillColour, juce::Colour (0x31, 0x31, 0x31) },
        { change->downFillColour, juce::Colour (0x3b, 0x3b, 0x3b) },
    };
    for (const auto& [packed, colour] : colours)
        EXPECT_EQ (SxColorComponent::colourFromPacked (packed), colour) << juce::String::toHexString ((int) packed);
    EXPECT_EQ (juce::Colour (0xff00baca), juce::Colour (0x00, 0xba, 0xca));

    // Row 2 of the middle column lies inside the outline and above the caption, so the pixel shows
    // the normal fill. The button is still disabled at this point, and its fill is the same.
    const auto face = renderWithSoftwareRenderer (*change);
    EXPECT_EQ (face.getPixelAt (face.getWidth() / 2, 2), juce::Colour (0x31, 0x31, 0x31));

    // Enabling the bar is passed on to both of its buttons; the click below needs that, because a
    // disabled button ignores it.
    grouped.setEnabled (true);
    EXPECT_TRUE (change->isEnabled());
    EXPECT_TRUE (grouped.getGroupButton()->isEnabled());
    change->triggerClick();
    // dismissAllActiveMenus() returns true once there was a menu to close. Polling it therefore
    // waits for the menu to open and also removes it before the test ends.
    EXPECT_TRUE (pumpUntil ([] { return juce::PopupMenu::dismissAllActiveMenus(); }, 3000));
}

TEST_F (PresetGroupsXvfb, SnapshotOfTheGroupedBarWithItsListOpen)
{
    start ({ "Everyday", "Holiday cards/Winter", "Holiday cards/Summer", "Kids", "Portraits" });
    factoryPresetsInto ("Puzzles/Classic");
    factoryPresetsInto ("Puzzles/Bold pieces");
    factoryPresetsInto ("Puzzles/Soft edges");
    showInWindow();
    openPhotoAndBar();
    auto& grouped = bar();
    // Groups are the top-level folders: the two "Holiday cards" subfolders make one entry, and
    // "Puzzles" comes from the factory presets installed after start().
    ASSERT_EQ (fileNames (grouped.getShownGroups()),
               (juce::StringArray { "Everyday", "Holiday cards", "Kids", "Portraits", "Puzzles" }));
    grouped.openGroupList();
    ASSERT_NE (grouped.getGroupList(), nullptr);
    grouped.getGroupList()->getRowButton (4)->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return grouped.getSelectedGroup() == 4; }, 3000));
    // A group made of subfolders opens on the first of them by name, here "Bold pieces" before
    // "Classic" and "Soft edges".
    ASSERT_EQ (grouped.getPresetList()->folderName, "Puzzles/Bold pieces");
    // The choice closed the list, so it is opened a second time for the picture, now with row 4 as
    // the selected one.
    grouped.openGroupList();
    ASSERT_NE (grouped.getGroupList(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return grouped.getGroupList()->callOut != nullptr; }, 3000));
    pumpFor (300);
    EXPECT_EQ (grouped.getSelectedGroup(), 4);
    EXPECT_EQ (rowColour (4), juce::Colour (0x00, 0xba, 0xca));
    EXPECT_EQ (rowColour (0), juce::Colour (250, 250, 250));
    EXPECT_TRUE (writeSnapshot (*window, "groups-bar.png", "presets").existsAsFile());
}

TEST_F (PresetGroupsXvfb, SnapshotOfTheProjectsGroup)
{
    start ({ "Everyday", "Puzzles/Classic" }, [] (GroupsController& g) { g.projects = true; });
    factoryPresetsInto ("Projects");
    // The content is plain text and no real project; the check below needs just the file name to
    // be listed.
    EXPECT_TRUE (presets().getChildFile ("Projects/Trip to the coast.jhp").replaceWithText ("project"));
    showInWindow();
    openPhotoAndBar();
    auto& grouped = bar();
    // No group was clicked: the projects group is the one shown at the start, although "Everyday"
    // comes before it by name.
    ASSERT_EQ (grouped.getPresetList()->folderName, "Projects");
    EXPECT_TRUE (fileNames (grouped.getPresetList()->getPresetFiles()).contains ("Trip to the coast.jhp"));
    pumpFor (300);
    EXPECT_TRUE (writeSnapshot (grouped, "projects-group.png", "presets").existsAsFile());
}
} // namespace tessaly::test
