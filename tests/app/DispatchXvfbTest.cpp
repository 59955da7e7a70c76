// The dispatch in a real window: the crop call-out, the effect panel's slide, the preferences sheet and
// the About box, driven through the window's peer, with the pictures a person checks.

#include "DispatchTestSupport.h"

#include "app/ProgramServices.h"
#include "canvas/CropInsideComponent.h"
#include "toolkit/SxPreferenceComponent.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

using namespace tessaly::test;

namespace
{
// Drives a live window with synthetic clicks and keys and pumps the message loop until each slide,
// fade or dismissal has finished. The tests open a photo with openCoffee, and those that need the
// panel follow with showEffectPanel, because that helper waits on the running controller. Results
// are then read from the controller's own state: bounds, image pointers, visible panels and
// recorded calls. Waits have time limits, so a transition that never ends fails its expectation
// instead of hanging the run.
struct DispatchXvfb : public WindowControllerTest<DispatchRecorder>
{
    void openCoffee()
    {
        ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
        settle();
        ASSERT_TRUE (controller->getControlsEnabled());
    }

    /** Slides the effect panel in as the start does and waits until it has arrived. */
    void showEffectPanel()
    {
        controller->appHasStarted();
        auto* panel = controller->effectControlComponent;
        // Position alone would let a test go on while timer 101 still runs, so both conditions
        // must hold in the same check.
        ASSERT_TRUE (pumpUntil (
            [&] { return panel->getX() == controller->getWidth() - 256 && ! controller->isTimerRunning (101); }, 3000));
        // The animator runs apart from that timer, so a second wait covers whatever it is still
        // moving or fading.
        ASSERT_TRUE (pumpUntil ([&] { return ! controller->animator.isAnimating(); }, 3000));
    }

    // EXPECT is used because ASSERT cannot return from a function with a result. A missing widget
    // records a failure and yields the controller, so the reference stays valid.
    juce::Component& widget (const juce::String& name)
    {
        auto* found = controller->findLayoutWidget (name);
        EXPECT_NE (found, nullptr) << name;
        return found != nullptr ? *found : *controller;
    }

    // Local coordinates, since each click position is given relative to the component passed with
    // it.
    juce::Point<int> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre(); }

    UiDriver ui;
};
} // namespace

TEST_F (DispatchXvfb, CropCallOutAppliesAndDismisses)
{
    auto& c = *controller;
    openCoffee();
    showEffectPanel();
    auto& crop = widget ("cropButton");
    ASSERT_TRUE (crop.isEnabled());

    ui.click (crop, centreOf (crop));
    pumpFor (100);
    auto* callOut = c.getCropCallOut();
    ASSERT_NE (callOut, nullptr);
    ASSERT_TRUE (callOut->isShowing());
    auto* panel = c.getCropPanel();
    ASSERT_NE (panel, nullptr);
    // The main window around the controller: min(width / 1.5, height / 1.5), each truncated.
    const int side = std::min ((int) (window->getWidth() / 1.5), (int) (window->getHeight() / 1.5));
    // The panel's own position is put into the expected rectangle, so only the size is compared. A
    // 900 by 600 window gives min(600, 400), a square of 400.
    EXPECT_EQ (panel->getBounds(), juce::Rectangle<int> (side, side).withPosition (panel->getPosition()));
    pumpFor (200);
    writeSnapshot (c, "crop-callout.png", "app");

    // A click on the framed picture keeps it open; a click on the canvas beside it dismisses it.
    auto* picture = panel->getCropPicture();
    ASSERT_NE (picture, nullptr);
    ui.click (*picture, { 8, 8 });
    pumpFor (100);
    EXPECT_EQ (c.getCropCallOut(), callOut);

    // Kept to show by pointer identity that dismissing the call-out leaves the same image object
    // in place.
    auto* original = c.originalImage;
    ui.click (*c.getCanvas(), { 20, c.getCanvas()->getHeight() - 20 });
    EXPECT_TRUE (pumpUntil ([&] { return c.getCropCallOut() == nullptr; }, 2000));
    EXPECT_EQ (c.originalImage, original);
    EXPECT_EQ (c.originalImage->getWidth(), 600);
    EXPECT_TRUE (c.getControlsEnabled());

    // Escape dismisses it too.
    ui.click (crop, centreOf (crop));
    // Escape is sent only once the panel or a child of it holds the keyboard focus. The null check
    // comes first because the call-out may not exist yet.
    ASSERT_TRUE (
        pumpUntil ([&] { return c.getCropPanel() != nullptr && c.getCropPanel()->hasKeyboardFocus (true); }, 2000));
    ui.key (*c.getCropPanel(), juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([&] { return c.getCropCallOut() == nullptr; }, 2000));
    EXPECT_EQ (c.originalImage, original);

    // Apply through its button: the original becomes the framed part of the unedited photo.
    ui.click (crop, centreOf (crop));
    ASSERT_TRUE (pumpUntil ([&] { return c.getCropPanel() != nullptr; }, 2000));
    // The pointer taken earlier belonged to a call-out that has since closed, so it must be
    // fetched again.
    panel = c.getCropPanel();
    panel->setCropRectangle ({ 0.25f, 0.25f, 0.75f, 0.75f }, 0);
    int mode = 0;
    // The frame is read back so the expected size follows what the panel holds. An exact 0.25 to
    // 0.75 frame gives 600 * 0.5 = 300 by 400 * 0.5 = 200.
    const auto frame = panel->getCropRectangle (mode);
    const int expectedWidth = (int) (600.0f * (frame.right - frame.left));
    const int expectedHeight = (int) (400.0f * (frame.bottom - frame.top));
    auto* apply = panel->getApplyButton();
    ui.click (*apply, centreOf (*apply));
    EXPECT_TRUE (pumpUntil ([&] { return c.getCropCallOut() == nullptr; }, 3000));
    ASSERT_NE (c.originalImage, nullptr);
    EXPECT_EQ (c.originalImage->getWidth(), expectedWidth);
    EXPECT_EQ (c.originalImage->getHeight(), expectedHeight);
    // Stops the test from passing on a frame that was changed far from the one requested; two
    // pixels are allowed for adjustment and truncation.
    EXPECT_NEAR (expectedWidth, 300, 2);
    settle();
    EXPECT_TRUE (c.getControlsEnabled());
}

TEST_F (DispatchXvfb, EffectPanelSlidesOutAndBackOnItsArrows)
{
    auto& c = *controller;
    openCoffee();
    showEffectPanel();
    auto* panel = c.effectControlComponent;
    auto* right = c.arrowRightButton;
    auto* left = c.leftArrowButton;
    ASSERT_TRUE (pumpUntil ([&] { return right->isVisible() && right->getAlpha() == 1.0f; }, 2000))
        << "the hide arrow shows after the panel has come in";

    // Two clicks within the slide move it once.
    ui.click (*right, centreOf (*right));
    ui.click (*right, centreOf (*right));
    // Waits for full opacity and for timer 100 to stop, so the geometry below is that of the
    // finished slide.
    ASSERT_TRUE (
        pumpUntil ([&] { return left->isVisible() && left->getAlpha() == 1.0f && ! c.isTimerRunning (100); }, 3000));
    EXPECT_EQ (panel->getX(), c.getWidth());
    // The arrow starts 35 pixels before the right edge and is 41 wide, so 6 pixels of it lie
    // beyond the edge.
    EXPECT_EQ (left->getBounds(), juce::Rectangle<int> (c.getWidth() - 35, 33, 41, 30));
    EXPECT_FALSE (right->isVisible());
    pumpFor (100);
    writeSnapshot (c, "effect-panel-hidden.png", "app");

    ui.click (*left, centreOf (*left));
    ASSERT_TRUE (pumpUntil ([&] { return panel->getX() == c.getWidth() - 256 && right->getAlpha() == 1.0f; }, 3000));
    EXPECT_EQ (left->getAlpha(), 0.0f);
    EXPECT_TRUE (right->isEnabled());
}

TEST_F (DispatchXvfb, PreferencesSheetHangsFromTheTopAndLeavesOnDone)
{
    auto& c = *controller;
    openCoffee();
    showEffectPanel();

    c.showPreferences();
    auto* sheet = dynamic_cast<SxPreferenceComponent*> (c.getPreferencesPanel());
    ASSERT_NE (sheet, nullptr);
    // At rest the sheet's top 26 pixels are above the controller, leaving 209 of its 235 in view.
    ASSERT_TRUE (pumpUntil ([&] { return sheet->getY() == -26 && ! c.animator.isAnimating (sheet); }, 3000));
    EXPECT_EQ (sheet->getBounds(), juce::Rectangle<int> ((c.getWidth() - 450) / 2, -26, 450, 235));
    pumpFor (100);
    writeSnapshot (c, "preferences-sheet.png", "app");

    // Becomes null when the sheet is deleted, which the raw pointer could not show.
    const juce::Component::SafePointer<juce::Component> watch (sheet);
    auto* done = sheet->getDoneButton();
    ASSERT_NE (done, nullptr);
    ui.click (*done, centreOf (*done));
    // A repeated Done must still end with one departed sheet and no modal component left.
    ui.click (*done, centreOf (*done));
    EXPECT_TRUE (pumpUntil ([&] { return watch == nullptr; }, 3000));
    EXPECT_EQ (c.pendingPreferencesPanel.getComponent(), nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_TRUE (c.getControlsEnabled());
}

TEST_F (DispatchXvfb, AboutBoxStaysForClicksInsideAndClosesOnTheFirstOutside)
{
    auto& c = *controller;
    openCoffee();
    showEffectPanel();

    // Cleared here so that the final check sees only calls made from the opening of the box
    // onwards.
    c.calls.clear();
    c.showAboutBox();
    auto* box = c.getAboutBox();
    ASSERT_NE (box, nullptr);
    pumpFor (100);
    writeSnapshot (c, "about-box.png", "app");

    ui.click (*box, { 30, 30 });
    ui.click (*box, centreOf (*box));
    pumpFor (100);
    EXPECT_EQ (c.getAboutBox(), box);
    EXPECT_FALSE (c.getControlsEnabled());

    ui.click (*c.getCanvas(), { 15, 15 });
    EXPECT_TRUE (pumpUntil ([&] { return c.getAboutBox() == nullptr; }, 2000));
    EXPECT_TRUE (c.getControlsEnabled());
    EXPECT_TRUE (c.calls.isEmpty()) << "the release outside closes the box and does nothing else: "
                                    << c.calls.joinIntoString (", ");
}

TEST_F (DispatchXvfb, HoldingOriginalShowsTheUneditedPhotoUntilReleased)
{
    auto& c = *controller;
    openCoffee();
    // Puts the rendered image on the canvas first, so that the change to the working image and
    // back can be told apart.
    c.showRenderedImage();
    auto& original = widget ("originalButton");
    ASSERT_TRUE (original.isEnabled());
    ASSERT_EQ (c.getCanvas()->getImage(), c.renderedImage);

    // The button reports its state change through the message loop, which a loaded machine may delay.
    ui.press (original, centreOf (original));
    EXPECT_TRUE (pumpUntil ([&] { return c.showingOriginal; }, 3000));
    EXPECT_EQ (c.getCanvas()->getImage(), c.workingImage);

    ui.release (original, centreOf (original));
    EXPECT_TRUE (pumpUntil ([&] { return ! c.showingOriginal; }, 3000));
    EXPECT_EQ (c.getCanvas()->getImage(), c.renderedImage);
}
