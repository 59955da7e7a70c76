/*
 * Follows a modal box from construction to its own deletion and checks the order in which the host
 * and the callback hear about it. The box enters the modal state through the host when it is
 * built; a click outside ends that state, reports to the callback and deletes the box. Host calls
 * and reports share one list, so a slice of that list proves their order. The same ending is tried
 * with the owner deleting the box, with no host, and with driven clicks on a display.
 */
#include "toolkit/SxInputCloseComponent.h"

#include "harness/TestHarness.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

namespace
{
// Records the report into the host's call list, so its order against the host's calls shows.
struct ReportRecorder : SxModelInputCallback
{
    explicit ReportRecorder (tessaly::test::RecordingHost& h) : host (h) {}

    void handleModelInput (SxComponent* sender) override
    {
        host.calls.add ("handleModelInput(" + sender->getName() + ")");
        // The state is copied during the callback, since a check made afterwards could not tell
        // whether controls were enabled before or after the report.
        controlsEnabledAtReport = host.areControlsEnabled();
    }

    tessaly::test::RecordingHost& host;
    bool controlsEnabledAtReport = false;
};

// Returns the calls from a size noted earlier, which keeps those made during set-up out of the
// comparison.
juce::StringArray callsSince (const tessaly::test::RecordingHost& host, int start)
{
    juce::StringArray later;
    for (int i = start; i < host.calls.size(); ++i)
        later.add (host.calls[i]);
    return later;
}
} // namespace

TEST (SxInputCloseComponent, IsModalFromConstructionAndClosesItselfOnTheHook)
{
    tessaly::test::RecordingHost host;
    ReportRecorder recorder (host);

    // A SafePointer turns null when its component is deleted, so the test can see the box delete
    // itself without touching freed memory.
    juce::Component::SafePointer<SxInputCloseComponent> box (new SxInputCloseComponent ("aboutBox"));
    EXPECT_EQ (host.calls.joinIntoString ("; "), "beginModalPanel(aboutBox, 0)");
    EXPECT_FALSE (host.areControlsEnabled());
    EXPECT_TRUE (box->isCurrentlyModal());

    host.getMainComponent()->addAndMakeVisible (box.getComponent());
    box->modelInputCallback = &recorder;
    const int before = host.calls.size();

    box->modalClickOutside();

    EXPECT_EQ (box.getComponent(), nullptr);
    EXPECT_EQ (callsSince (host, before).joinIntoString ("; "), "endModalPanel(aboutBox); handleModelInput(aboutBox)");
    EXPECT_TRUE (recorder.controlsEnabledAtReport);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

// Here the hook never runs, so it is the destructor that must end the modal state, and it must do
// so once.
TEST (SxInputCloseComponent, DeletedByItsOwnerWhileOpenItLeavesTheModalState)
{
    tessaly::test::RecordingHost host;
    {
        juce::Component parent;
        auto* box = new SxInputCloseComponent ("aboutBox");
        parent.addAndMakeVisible (box);
        delete box;
    }

    EXPECT_EQ (host.countCalls ("endModalPanel(aboutBox)"), 1);
    EXPECT_TRUE (host.areControlsEnabled());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST (SxInputCloseComponent, WithoutAHostItStillClosesCleanly)
{
    // A host left over from another test would make this case meaningless, so its absence is
    // asserted first.
    ASSERT_EQ (SxToolkitHost::getInstance(), nullptr);
    juce::Component parent;
    juce::Component::SafePointer<SxInputCloseComponent> box (new SxInputCloseComponent ("box"));
    parent.addAndMakeVisible (box.getComponent());
    box->modalClickOutside();
    EXPECT_EQ (box.getComponent(), nullptr);
    EXPECT_EQ (parent.getNumChildComponents(), 0);
}

TEST (SxInputCloseComponentXvfb, ClicksInsideKeepItAndTheFirstOutsideReleaseClosesIt)
{
    TESSALY_REQUIRE_DISPLAY();
    tessaly::test::RecordingHost host (true);
    ASSERT_TRUE (host.waitUntilShowing());
    ReportRecorder recorder (host);
    tessaly::test::UiDriver driver;

    auto* main = host.getMainComponent();
    juce::Component::SafePointer<SxInputCloseComponent> box (new SxInputCloseComponent ("aboutBox"));
    box->modelInputCallback = &recorder;
    main->addAndMakeVisible (box.getComponent());
    box->setBounds (100, 100, 400, 197);
    tessaly::test::pumpFor (50);

    // The point is relative to the box, well inside its 400 by 197 area, and the click must leave
    // it open.
    driver.click (*box, { 200, 100 });
    tessaly::test::pumpFor (50);
    ASSERT_NE (box.getComponent(), nullptr);
    EXPECT_TRUE (box->isCurrentlyModal());
    EXPECT_EQ (host.countCalls ("endModalPanel"), 0);

    const int before = host.calls.size();
    // The box spans x 100 to 500 and y 100 to 297 in the main component, so this point lies beyond
    // it both ways.
    driver.click (*host.getCanvasComponent(), { 650, 600 });
    tessaly::test::pumpFor (50);

    EXPECT_EQ (box.getComponent(), nullptr);
    EXPECT_EQ (callsSince (host, before).joinIntoString ("; "), "endModalPanel(aboutBox); handleModelInput(aboutBox)");
    EXPECT_TRUE (host.areControlsEnabled());

    driver.click (*host.getCanvasComponent(), { 650, 600 });
    tessaly::test::pumpFor (50);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ (host.countCalls ("endModalPanel"), 1) << "a second outside click finds nothing modal";
}
