/*
 * Tests the preference panel by what it leaves behind: the settings that reach the disk, the calls
 * that reach the host, and the state of its own controls. The headless tests give a recording host
 * a settings file in a temporary folder, build the panel, click or call its handlers, and then
 * load the file again through a second reader. The host must have its settings file before the
 * panel is built, because the panel reads its starting values from there. A second fixture puts
 * the panel in a desktop window for what needs mouse clicks, repaints or pictures.
 */
#include "toolkit/SxPreferenceComponent.h"

#include "imaging/SxSettingsKeys.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxCheckboxImageButton.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxColorPicker.h"
#include "toolkit/SxLabelColorPicker.h"

#include "harness/TestHarness.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Rect = juce::Rectangle<int>;
namespace keys = SxSettingsKeys;

// Shared by the writer and the second reader, so that both agree on the storage format.
juce::PropertiesFile::Options fileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // only the panel's own saves reach the disk
    return options;
}

/** A settings file in a folder of its own, and a way to read what reached the disk. */
struct SettingsOnDisk
{
    // createTempFile only picks an unused name, so the folder is created in the body before the
    // settings object is made. The file itself does not exist until something is saved, which the
    // defaults test relies on.
    explicit SettingsOnDisk (const juce::String& name)
        : folder (juce::File::createTempFile ("prefs-" + name)), file (folder.getChildFile ("Tessaly.plist"))
    {
        folder.createDirectory();
        settings = std::make_unique<juce::PropertiesFile> (file, fileOptions());
    }
    ~SettingsOnDisk()
    {
        // A PropertiesFile saves pending changes when it is destroyed, so it has to go before the
        // folder is deleted.
        settings.reset();
        folder.deleteRecursively();
    }

    /** The file as another reader finds it now. */
    std::unique_ptr<juce::PropertiesFile> reread() const
    {
        // A new object loads the file from the start, so a change held only in the memory of
        // settings does not show up here.
        return std::make_unique<juce::PropertiesFile> (file, fileOptions());
    }

    // folder must stay declared before file, because members are initialised in this order and
    // file is built from folder.
    juce::File folder, file;
    std::unique_ptr<juce::PropertiesFile> settings;
};

void click (SxCheckbox& box)
{
    // The checkbox passes its clicks on from an inner button, so that button is the one triggered.
    box.getImageButton()->triggerClick();
    tessaly::test::pumpFor (20);
}

void click (juce::Button& button)
{
    button.triggerClick();
    // The click is only posted by triggerClick. Without this pump the caller would check the state
    // before the handler had run.
    tessaly::test::pumpFor (20);
}

class Preferences : public testing::Test
{
protected:
    // Done ahead of each test body, so every panel made by makePanel finds the file already in
    // place.
    void SetUp() override { host.appSettingsFile = disk.settings.get(); }

    // The panel gets no parent and no window. Its size is the one the layout test expects, 450 by
    // 235.
    std::unique_ptr<SxPreferenceComponent> makePanel()
    {
        auto panel = std::make_unique<SxPreferenceComponent>();
        panel->setSize (450, 235);
        return panel;
    }

    tessaly::test::RecordingHost host;
    SettingsOnDisk disk { "headless" };
};

TEST_F (Preferences, AnEmptySettingsFileGivesTheDefaults)
{
    auto panel = makePanel();
    EXPECT_TRUE (panel->useImageLocationCheckbox->isChecked());
    EXPECT_FALSE (panel->useSaveLocationCheckbox->isChecked());
    EXPECT_TRUE (panel->showTooltipsCheckbox->isChecked());
    // White with alpha 0, so the default background is fully transparent and not opaque white.
    EXPECT_EQ (panel->backgroundColour, sx::packColour (juce::Colour ((juce::uint8) 255, (juce::uint8) 255,
                                                                      (juce::uint8) 255, (juce::uint8) 0)));
    EXPECT_EQ (panel->getColourRow()->picker->getColorValue(), panel->backgroundColour);
    EXPECT_TRUE (panel->getColourRow()->picker->isAlphaAllowed());
    EXPECT_TRUE (host.calls.isEmpty()) << "building writes and tells nothing";
    // Reading defaults must not create the file; only a change by the user may.
    EXPECT_FALSE (disk.file.exists());
}

TEST_F (Preferences, LayoutIn450By235)
{
    auto panel = makePanel();

    // Children are painted in index order, so 0 is the backmost and the face at 1 is drawn over
    // it.
    auto* back = dynamic_cast<SxColorComponent*> (panel->getChildComponent (0));
    auto* face = dynamic_cast<SxColorComponent*> (panel->getChildComponent (1));
    ASSERT_NE (back, nullptr);
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (back->getBounds(), Rect (0, 0, 450, 235));
    EXPECT_EQ (back->getColorValue(), 0x2D2D2DFFu);
    // Leaves a border of 4 at the left, right and bottom and none at the top: 4 + 442 = 446 of
    // 450, and 231 of 235.
    EXPECT_EQ (face->getBounds(), Rect (4, 0, 442, 231));
    EXPECT_EQ (face->getColorValue(), 0x414141FFu);

    struct Place
    {
        const char* name;
        Rect bounds;
    };
    // The last two are centred with integer division: (450 - 193) / 2 gives 128 and (450 - 92) / 2
    // gives 179.
    const Place places[] = {
        { "SxPreferenceComponentLabel", { 5, 30, 190, 23 } },
        { "useImageLocationCheckbox", { 25, 55, 180, 15 } },
        { "useSaveLocationCheckbox", { 25, 73, 180, 15 } },
        { "showTooltips", { 25, 100, 180, 15 } },
        { "backgroundColorChip", { 170, 52, 120, 35 } },
        { "rebuildButton", { (450 - 193) / 2, 163, 193, 31 } },
        { "savePreferenceDoneButton", { (450 - 92) / 2, 202, 92, 23 } },
    };
    for (const auto& place : places)
    {
        // A child may be known by its component ID or only by its name, so the ID is tried first
        // and the names are searched only if that finds nothing.
        auto* child = panel->findChildWithID (place.name);
        if (child == nullptr)
            for (auto* c : panel->getChildren())
                if (c->getName() == place.name)
                    child = c;
        ASSERT_NE (child, nullptr) << place.name;
        EXPECT_EQ (child->getBounds(), place.bounds) << place.name;
    }

    // Index 2 comes straight after the two background layers, so a new child inserted before the
    // heading would break this lookup.
    auto* heading = dynamic_cast<juce::Label*> (panel->getChildComponent (2));
    ASSERT_NE (heading, nullptr);
    EXPECT_EQ (heading->getText(), "Save Info:");
    EXPECT_EQ (heading->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));

    auto* rebuild = panel->getRebuildButton();
    EXPECT_EQ (rebuild->getTooltip(), "Click to rebuild the default presets, will not overwrite custom ones.");
    ASSERT_EQ (rebuild->getNumChildComponents(), 1);
    auto* caption = dynamic_cast<juce::Label*> (rebuild->getChildComponent (0));
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getName(), "rebuildLabel");
    EXPECT_EQ (caption->getText(), "Rebuild Default Presets");
    // Both start as true, so a false can only have come from the query below.
    bool clicksSelf = true, clicksChildren = true;
    caption->getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf) << "the caption lets clicks through";
    EXPECT_NEAR (caption->getBounds().getCentreX(), rebuild->getWidth() / 2, 1);
    // Slightly above the middle: 31 * 45 / 100 gives 13, while half the height is 15. The
    // tolerance of 1 allows for integer rounding.
    EXPECT_NEAR (caption->getBounds().getCentreY(), rebuild->getHeight() * 45 / 100, 1);
}

// The tooltips start switched on, so the first click must store false and remove the window, and
// the second must store true and create it.
TEST_F (Preferences, ShowTooltipsStoresTheStateAndSwitchesTheTooltipWindow)
{
    auto panel = makePanel();

    click (*panel->showTooltipsCheckbox);
    EXPECT_FALSE (panel->showTooltipsCheckbox->isChecked());
    // Read from the disk and not from the panel's settings, which proves that the click itself
    // saved the change.
    EXPECT_FALSE (keys::showToolTips.read (*disk.reread()));
    EXPECT_EQ (host.calls.indexOf ("removeTooltipWindow()"), 0);

    click (*panel->showTooltipsCheckbox);
    EXPECT_TRUE (keys::showToolTips.read (*disk.reread()));
    EXPECT_EQ (host.countCalls ("createTooltipWindow()"), 1);
    // Still 1 after the second click, so switching on does not also remove.
    EXPECT_EQ (host.countCalls ("removeTooltipWindow()"), 1);
}

TEST_F (Preferences, ChoosingAColourWritesTheFourChannelsAsIntegers)
{
    auto panel = makePanel();
    auto* row = panel->getColourRow();

    // What the row's picker reports when the user picks a colour in its selector.
    row->colorChanged (row->picker, sx::packColour (juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30,
                                                                  (juce::uint8) 40)));

    const auto stored = disk.reread();
    // The stored text is compared, not a number, so each channel has to be written as a plain
    // decimal from 0 to 255.
    EXPECT_EQ (stored->getValue ("backgroundColor.red"), "10");
    EXPECT_EQ (stored->getValue ("backgroundColor.green"), "20");
    EXPECT_EQ (stored->getValue ("backgroundColor.blue"), "30");
    EXPECT_EQ (stored->getValue ("backgroundColor.alpha"), "40");
    EXPECT_EQ (row->picker->getColorValue(), panel->backgroundColour);
    // Confirms that the colour change above ran with no parent, so its handler has to cope when
    // there is no main component to repaint.
    EXPECT_EQ (panel->getParentComponent(), nullptr);
    // A save that succeeds reports nothing to the host.
    EXPECT_TRUE (host.calls.isEmpty()) << host.calls.joinIntoString (", ");
}

TEST_F (Preferences, OutOfRangeOrTextColourValuesAreClamped)
{
    struct Case
    {
        const char* red;
        const char* alpha;
        int expectedRed, expectedAlpha;
    };
    // Values below 0 become 0 and those above 255 become 255, in the first channel as well as the
    // last. "abc" counts as 0 because JUCE reads text without digits as 0.
    const Case cases[] = { { "-5", "300", 0, 255 }, { "300", "-5", 255, 0 }, { "abc", "12", 0, 12 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.red);
        // The values are set in memory only. That is enough because the panel reads this same
        // object, but it must happen before makePanel.
        disk.settings->setValue ("backgroundColor.red", c.red);
        disk.settings->setValue ("backgroundColor.green", "20");
        disk.settings->setValue ("backgroundColor.blue", "300");
        disk.settings->setValue ("backgroundColor.alpha", c.alpha);

        auto panel = makePanel();
        const auto colour = sx::unpackColour (panel->backgroundColour);
        EXPECT_EQ (colour.getRed(), c.expectedRed);
        EXPECT_EQ (colour.getGreen(), 20) << "no channel spills into its neighbour";
        EXPECT_EQ (colour.getBlue(), 255);
        EXPECT_EQ (colour.getAlpha(), c.expectedAlpha);
        // Draws the panel once with the clamped colour, so that the painting code runs too; no
        // pixel is compared.
        tessaly::test::renderWithSoftwareRenderer (*panel);
    }
}

TEST_F (Preferences, RebuildKeepsThePanelAndDoneGoesToTheHost)
{
    auto panel = makePanel();
    click (*panel->getRebuildButton());
    // The whole list is compared, so an extra call to the host would fail the test as well.
    EXPECT_EQ (host.calls, juce::StringArray ("rebuildDefaultPresets()"));

    click (*panel->getDoneButton());
    // The button still works after a rebuild, and the host is told by name which control was used.
    EXPECT_EQ (host.calls, juce::StringArray ("rebuildDefaultPresets()", "controlChanged(savePreferenceDoneButton)"));
}

TEST_F (Preferences, AnUnwritableFileIsReportedOnceAndTheChangeIsKept)
{
    // A plain file where the folder should be: no user, root included, can save below it.
    const auto blocker = disk.folder.getChildFile ("blocker");
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));
    juce::PropertiesFile unwritable (blocker.getChildFile ("Tessaly.plist"), fileOptions());
    // Replaces the fixture's writable file, and has to do so before the panel is built.
    host.appSettingsFile = &unwritable;

    auto panel = makePanel();
    // Each of the three clicks changes a setting and so tries to save. All three saves fail, yet
    // the host may hear of only one.
    click (*panel->useSaveLocationCheckbox);
    click (*panel->showTooltipsCheckbox);
    click (*panel->useImageLocationCheckbox);

    EXPECT_EQ (host.countCalls ("showSettingsSaveFailure("), 1) << host.calls.joinIntoString (", ");
    // Index 1, because the first click has already logged setUseImageLocation(false) at index 0.
    // The host learns of the choice first and of the failed save after it.
    EXPECT_EQ (host.calls.indexOf ("showSettingsSaveFailure(Tessaly.plist)"), 1);
    // Read from the object in memory. The location went from true to false and back to true, and
    // the tooltips from true to false, so the later changes were kept after the first failure.
    EXPECT_TRUE (keys::useImageLocation.read (unwritable));
    EXPECT_FALSE (keys::showToolTips.read (unwritable));
    EXPECT_TRUE (panel->useImageLocationCheckbox->isChecked());
}

TEST_F (Preferences, WithoutHostOrSettingsNothingBreaks)
{
    host.appSettingsFile = nullptr;
    auto panel = makePanel();
    EXPECT_TRUE (panel->useImageLocationCheckbox->isChecked());
    click (*panel->useSaveLocationCheckbox);
    // With no file to store to, the host is still told of the new location.
    EXPECT_EQ (host.calls, juce::StringArray ("setUseImageLocation(false)"));

    SxToolkitHost::setInstance (nullptr);
    click (*panel->showTooltipsCheckbox);
    click (*panel->getDoneButton());
    // Put back so that the fixture's host is the current instance again when the test ends.
    SxToolkitHost::setInstance (&host);
    // Only the call from before the host was taken away; the two clicks without it added nothing.
    EXPECT_EQ (host.calls.size(), 1);
}

//==============================================================================
class PreferencesXvfb : public tessaly::test::DesktopHostTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, as host and main come from it. If it did not start up, no
        // panel is made, so each test must ask startedUp before it touches panel.
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;
        host->appSettingsFile = disk.settings.get();
        panel = std::make_unique<SxPreferenceComponent>();
        main->addAndMakeVisible (*panel);
        panel->setBounds (275, 100, 450, 235);
        tessaly::test::pumpFor (50);
    }

    // The panel goes before the base class takes down the window and host that it was placed in.
    // With no panel made, the reset does nothing.
    void TearDown() override
    {
        panel.reset();
        DesktopHostTest::TearDown();
    }

    // Sends a click at a point near the left end of the box and half way down its height of 15, so
    // hit testing takes part, unlike with triggerClick.
    void clickBox (SxCheckbox& box)
    {
        ui.click (box, { 8, 7 });
        tessaly::test::pumpFor (30);
    }

    SettingsOnDisk disk { "xvfb" };
    std::unique_ptr<SxPreferenceComponent> panel;
};

TEST_F (PreferencesXvfb, TheLocationPairActsAsRadioButtons)
{
    if (! startedUp())
        return;

    struct Step
    {
        bool clickSaveLocation;
        bool expectImageChecked;
        const char* told;
    };
    // The pair starts with the image location checked, and each step goes on from the last.
    // Clicking a box that is already checked changes nothing on screen but tells the host again.
    const Step steps[] = {
        { true, false, "setUseImageLocation(false)" },
        { true, false, "setUseImageLocation(false)" }, // the checked box stays checked
        { false, true, "setUseImageLocation(true)" },
        { false, true, "setUseImageLocation(true)" },
    };

    for (const auto& step : steps)
    {
        // Emptied for each step, so the comparison below sees only this step's call.
        host->calls.clear();
        clickBox (step.clickSaveLocation ? *panel->useSaveLocationCheckbox : *panel->useImageLocationCheckbox);
        EXPECT_EQ (panel->useImageLocationCheckbox->isChecked(), step.expectImageChecked);
        EXPECT_EQ (panel->useSaveLocationCheckbox->isChecked(), ! step.expectImageChecked);
        EXPECT_EQ (host->calls, juce::StringArray (step.told));
        EXPECT_EQ (keys::useImageLocation.read (*disk.reread()), step.expectImageChecked) << "saved at once";
    }
}

TEST_F (PreferencesXvfb, AColourChangeRepaintsTheMainComponent)
{
    if (! startedUp())
        return;

    // Counts its own paints, to stand for any part of the main component that the panel does not
    // cover.
    struct PaintCounter : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    } counter;
    counter.setInterceptsMouseClicks (false, false);
    // Index 0 puts it behind everything else in main.
    main->addAndMakeVisible (counter, 0);
    // Ends at x = 200 while the panel starts at 275, so repainting the panel alone would not reach
    // it.
    counter.setBounds (0, 0, 200, 200);
    tessaly::test::pumpFor (100);
    // Taken after the pump above, so the paints caused by adding the counter are not mistaken for
    // the one under test.
    const int before = counter.paints;

    auto* row = panel->getColourRow();
    row->colorChanged (row->picker, sx::packColour (juce::Colour ((juce::uint8) 10, (juce::uint8) 20, (juce::uint8) 30,
                                                                  (juce::uint8) 40)));
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return counter.paints > before; }, 2000))
        << "a part of the main component outside the panel is painted again";
    // The counter is a local variable and main outlives it, so it is taken out before it goes out
    // of scope.
    main->removeChildComponent (&counter);
}

TEST_F (PreferencesXvfb, Snapshots)
{
    if (! startedUp())
        return;

    tessaly::test::writeSnapshot (*panel, "preferences.png");

    ui.click (*panel->getColourRow()->picker, { 10, 10 });
    tessaly::test::pumpFor (50);
    auto* callOut = panel->getColourRow()->picker->callOut;
    // Stops here if the click opened nothing, since the call-out's bounds are needed further down.
    ASSERT_NE (callOut, nullptr);
    EXPECT_TRUE (panel->getColourRow()->picker->getSelector() != nullptr);
    tessaly::test::pumpFor (50);

    // The panel and the call-out as the window shows them.
    auto* window = host->getMainWindow();
    // Both areas are turned from screen to window coordinates before they are joined. The margin
    // of 8 may reach past the window, so the result is cut back to what the window really has.
    const auto area = window->getLocalArea (nullptr, panel->getScreenBounds())
                          .getUnion (window->getLocalArea (nullptr, callOut->getScreenBounds()))
                          .expanded (8)
                          .getIntersection (window->getLocalBounds());
    const auto whole = tessaly::test::renderWithSoftwareRenderer (*window);
    const auto picture = whole.getClippedImage (area);
    juce::PNGImageFormat png;
    const auto file = tessaly::test::getSnapshotFolder().getChildFile ("preferences-colour.png");
    // A JUCE file stream appends to an existing file, so an old picture has to be deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (png.writeImageToStream (picture, out));

    // Closed while the panel still exists, with a pump so the call-out can finish before TearDown.
    panel->getColourRow()->picker->closeSelector();
    tessaly::test::pumpFor (50);
}
} // namespace
