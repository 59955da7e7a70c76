// The controller's control dispatch without a display: the name table, manual redraw, the plug-in
// quit alert's answers, the crop flow, the effect panel's and the preferences sheet's timer steps, the
// original-photo comparison, the About box and the deferred photo chooser.

#include "DispatchTestSupport.h"

#include "app/ProcessEnd.h"
#include "canvas/CancelCropDialogMessage.h"
#include "imaging/SxSettingsKeys.h"
#include "imaging/WorkingImageFit.h"
#include "layers/LayerManager.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxPreferenceComponent.h"
#include "toolkit/SxRoundedComponent.h"

#include <cmath>
#include <limits>

using namespace tessaly::test;
namespace keys = SxSettingsKeys;

namespace
{
// Thrown by the exit policy a test installs, so a request to end the process unwinds back into the
// test with its status instead of killing the test run.
struct ExitCalled
{
    int status;
};

struct DispatchFixture : public ControllerTest
{
    void SetUp() override
    {
        ControllerTest::SetUp();
        start();
    }

    // The order matters: renders finish first, then alerts go while the controller they belong to
    // still exists, and the controller goes before the base fixture takes its own state down.
    void TearDown() override
    {
        settle();
        deleteUnansweredAlerts (*controller);
        // An alert that has already been destroyed reads as null through its SafePointer, and
        // deleting null does nothing, so answered and unanswered alerts can share this loop.
        for (auto& alert : pluginAlerts)
            delete alert.getComponent();
        controller.reset();
        ControllerTest::TearDown();
    }

    // Replaces the controller with a new one. The configure callback runs before initialise and
    // createUserInterface, so flags such as manualRedraw are in place when the widgets are built.
    // References into the previous controller dangle after this call.
    void start (const std::function<void (DispatchRecorder&)>& configure = {})
    {
        // Without this reset the new controller would be constructed while the old one still
        // lives, because the assignment evaluates make_unique before it releases the previous
        // object.
        controller.reset();
        controller = std::make_unique<DispatchRecorder>();
        if (configure)
            configure (*controller);
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
    }

    // Waits until neither the controller nor its layer manager renders. The idle state is awaited
    // twice with a short pump between, because a message handled in that gap can start another
    // render that the first wait would miss.
    void settle()
    {
        if (controller == nullptr)
            return;
        const auto idle = [this]
        { return ! controller->isRendering() && ! controller->getLayerManager()->isRendering(); };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    }

    /** A coordinate photo opened as the document, its render finished. */
    void openCoordinatePhoto (int width, int height)
    {
        const auto file = writeCoordinatePhoto (home.getChildFile ("photo.png"), width, height);
        ASSERT_TRUE (controller->openImage (file, false));
        settle();
        // Opening the photo may log operations of its own; clearing the log lets a test compare it
        // with exactly what its own action causes.
        controller->calls.clear();
    }

    juce::Component* widget (const juce::String& name) { return controller->findLayoutWidget (name); }

    juce::StringArray alertNames() const
    {
        juce::StringArray names;
        for (auto* child : controller->getChildren())
            if (dynamic_cast<SxAlertComponent*> (child) != nullptr)
                names.add (child->getName());
        return names;
    }

    /** Runs a controller step as its timer would. */
    void fire (int id)
    {
        // Calls the step directly and then stops the timer, so the real timer cannot run the same
        // step again later. The step runs even if the timer was not started.
        controller->timerCallback (id);
        controller->stopTimer (id);
    }

    std::unique_ptr<DispatchRecorder> controller;
    // Alerts raised by the plug-in quit test, for TearDown to delete. They are held weakly because
    // an alert may be gone by then.
    std::vector<juce::Component::SafePointer<SxPluginAlertComponent>> pluginAlerts;
};

using Dispatch = DispatchFixture;
} // namespace

//==============================================================================
TEST_F (Dispatch, EveryNameReachesItsOperation)
{
    auto& c = *controller;
    // Both recorders write to the controller's own log, so a row can compare one list whichever
    // object received the call.
    c.presetOperations = std::make_unique<RecordingPresetBar> (c.calls);
    c.onlineControllers = std::make_unique<RecordingOnline> (c.calls);

    // Names whose operation moves a widget rather than calling a hook: the state it leaves instead.
    const auto slides = [&] { return c.linkedAnimator.isAnimating (c.effectControlComponent); };
    // Closing the sheet only starts its slide, so the evidence is the running 601 timer together
    // with the panel waiting to be deleted.
    const auto sheetLeaves = [&] { return c.isTimerRunning (601) && c.pendingPreferencesPanel != nullptr; };
    // The slide-in is finished at once because the sheet's buttons are ignored while it is still
    // moving.
    const auto openSheet = [&]
    {
        c.showPreferences();
        c.animator.cancelAllAnimations (true);
    };

    // One row: the sender's name and the exact log it must produce. An empty effect is not checked
    // and an empty before is not run, so most rows need only the first two fields.
    struct Case
    {
        juce::String name;
        juce::StringArray calls;
        bool productTips = false;
        std::function<bool()> effect = {};
        std::function<void()> before = {};
    };

    // An empty call list is an expectation too: the log must stay empty for that name. infoButton
    // appears twice because hasProductTips decides between the two operations, and the
    // leftArrowButton row brings the panel in before the arrowRightButton row sends it out.
    const std::vector<Case> cases {
        { "randomizeEffectButton", { "presetBar randomizeEffectButton" } },
        { "savePhotoButton", { "savePhoto" } },
        { "renderButton", { "showRenderedImage" } },
        { "newRecipeButton", { "hideRandomizeHintGlows", "newRecipe" } },
        { "randomizeSpecialButton", { "hideRandomizeHintGlows", "randomizeSpecial" } },
        { "randomizeButton", { "hideRandomizeHintGlows", "randomizePreset" } },
        { "undoButton", { "undo" } },
        { "redoButton", { "redo" } },
        { "infoButton", { "showProductInfo" } },
        { "infoButton", { "showProductTips" }, true },
        { "newsButton", { "news newsButton" } },
        { "productsButton", { "showMakerProducts" } },
        { "leftArrowButton", {}, false, slides },
        { "arrowRightButton", {}, false, slides },
        { "savePreferenceDoneButton", {}, false, sheetLeaves, openSheet },
        { "cancelPreferenceButton", {}, false, sheetLeaves, openSheet },
        // The photo chooser opens after the click (see below); nothing runs inside it.
        { "getPhotoButton", {} },
        { "noSuchButton", {} },
        { "zoomInButton", {} },
        // The quit alert's answers outside a plug-in session.
        { "pluginQuitAlertApplyButton", {} },
        { "pluginQuitAlertQuitButton", {} },
    };

    // If a row did end the process, the exception would fail that row's EXPECT_NO_THROW instead of
    // stopping the whole run. This is what gives the two quit alert rows their meaning.
    setExitPolicyForTests ([] (int status) { throw ExitCalled { status }; });

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.name + (k.productTips ? " with tips" : ""));
        if (k.before)
            k.before();
        // Cleared after the row's preparation, so whatever openSheet logs does not count against
        // the click.
        c.calls.clear();
        c.productTips = k.productTips;
        // The sender is a bare button with no parent, so only its name can lead to the operation.
        juce::TextButton sender (k.name);
        EXPECT_NO_THROW (c.controlChanged (&sender));
        EXPECT_EQ (c.calls, k.calls);

        if (k.effect)
            EXPECT_TRUE (k.effect());

        // Each row starts from a still window.
        c.linkedAnimator.cancelAllAnimations (true);
        // Landing the animations and running the delayed steps keeps rows independent. Step 601,
        // for example, deletes the sheet left by the Done row, so the Cancel row opens a fresh
        // one.
        c.animator.cancelAllAnimations (true);
        for (const int id : { 100, 101, 601 })
            fire (id);
    }

    // The throwing policy must be removed before the message loop runs, since an exception from a
    // posted message would not meet an EXPECT_NO_THROW here.
    setExitPolicyForTests ({});
    // The chooser that "getPhotoButton" posted, once the loop runs.
    pumpFor (20);
}

TEST_F (Dispatch, ThePhotoChooserOpensOnceAfterTheClick)
{
    auto& c = *controller;
    auto* button = dynamic_cast<juce::Button*> (widget ("getPhotoButton"));
    ASSERT_NE (button, nullptr);

    // Nothing pumps messages between the click and the next check, so a logged call could only
    // have come from inside the click itself.
    c.buttonClicked (button);
    EXPECT_TRUE (c.calls.isEmpty()) << "the chooser must not open inside the click";

    pumpFor (50);
    // Comparing the whole list also proves that one click opens the chooser once and triggers
    // nothing else.
    EXPECT_EQ (c.calls, juce::StringArray ("chooseImageToOpen"));
}

TEST_F (Dispatch, ManualRedrawTogglesTheSettingAndTheRenderButton)
{
    // SetUp has already built a controller with manualRedraw false, so it is replaced by one that
    // supports the feature. The references below must be taken after this call.
    start ([] (DispatchRecorder& r) { r.manualRedraw = true; });
    auto& c = *controller;
    auto* checkbox = widget ("renderingModeCheckbox");
    auto* render = widget ("renderButton");
    ASSERT_NE (checkbox, nullptr);
    ASSERT_NE (render, nullptr);
    // The sequence of toggles depends on the setting starting out false: the first click then
    // turns it on.
    ASSERT_FALSE (keys::manualRedraw.read (*c.getAppSettingsFile()));

    // Expected after each toggle: the stored value, the render button, and whether the result is shown.
    const std::vector<std::tuple<bool, bool, juce::StringArray>> steps {
        { true, true, {} },
        { false, false, { "showRenderedImage" } },
        { true, true, {} },
    };

    // Turning manual redraw on only reveals the render button. Turning it off hides the button and
    // shows the result, which is why only the middle step expects a call. The third step proves
    // the toggle works again after a full cycle.
    for (const auto& [manual, visible, calls] : steps)
    {
        c.calls.clear();
        c.controlChanged (checkbox);
        EXPECT_EQ (keys::manualRedraw.read (*c.getAppSettingsFile()), manual);
        EXPECT_EQ (render->isVisible(), visible);
        EXPECT_EQ (c.calls, calls);
        // Saved at once: a fresh reader of the file sees it.
        juce::PropertiesFile onDisk (c.getAppSettingsFile()->getFile(), juce::PropertiesFile::Options());
        EXPECT_EQ (onDisk.getBoolValue ("manualRedraw"), manual);
    }
}

//==============================================================================
TEST_F (Dispatch, PluginQuitAlertAnswers)
{
    auto& c = *controller;
    // With hostType 2, confirmQuit refuses to quit straight away and raises the plug-in alert,
    // which the lambda below relies on.
    c.hostType = 2;
    openPhoto (c);

    // Requests a quit and returns the alert ready for an answer. It uses EXPECT because the ASSERT
    // macros cannot be used in a function that returns a value; callers therefore check the
    // pointer themselves.
    const auto ask = [&]
    {
        EXPECT_FALSE (c.confirmQuit());
        auto* alert = c.getPluginQuitAlert();
        EXPECT_NE (alert, nullptr);
        // Registered before anything else is done with it, so TearDown still deletes the alert if
        // the test stops early.
        pluginAlerts.emplace_back (alert);
        // Answers count once the sheet has slid in.
        if (alert != nullptr)
            alert->animator.cancelAllAnimations (true);
        return alert;
    };

    // Apply: reported at once, and the controller applies.
    auto* alert = ask();
    ASSERT_NE (alert, nullptr);
    c.calls.clear();
    alert->buttonClicked (alert->applyButton);
    EXPECT_EQ (c.calls, juce::StringArray ("savePhoto"));

    // Quit: 300 ms later the process ends with status 0.
    alert = ask();
    ASSERT_NE (alert, nullptr);
    alert->buttonClicked (alert->quitButton);
    EXPECT_TRUE (alert->isTimerRunning (20));
    // The real timer is stopped and its step called by hand, so the exit exception is thrown
    // inside the try block below and not from the message loop.
    alert->stopTimer (20);
    // Starts empty, which is unequal to 0, so the final check also fails when no exit was
    // requested at all.
    std::optional<int> status;
    setExitPolicyForTests ([] (int s) { throw ExitCalled { s }; });
    try
    {
        alert->timerCallback (20);
    }
    catch (const ExitCalled& exit)
    {
        status = exit.status;
    }
    setExitPolicyForTests ({});
    EXPECT_EQ (status, 0);

    // While the quit question is pending a call-out does not close; after Cancel it closes and reports.
    alert = ask();
    ASSERT_NE (alert, nullptr);
    ASSERT_TRUE (c.isQuitRequested());

    // Counts close notifications, so the test can tell a refused close (0) from a single completed
    // one (1).
    struct Closed : public SxControlChangedCallback
    {
        void controlChanged (juce::Component*) override { ++count; }
        int count = 0;
    } closed;
    juce::Component content;
    content.setSize (100, 60);
    // Declared after the content and the callback it uses, so it is destroyed before them.
    SxCallOutBox callOut (content, { 600, 10, 40, 30 }, &c, true);
    callOut.closeCallback = &closed;
    // Makes the call-out modal through the controller, so its outside clicks are subject to the
    // controller's pending quit request.
    c.beginModalPanel (&callOut, 0);

    callOut.modalClickOutside();
    EXPECT_EQ (closed.count, 0);

    // Cancel does not withdraw the quit request itself; the step of timer 2 does, so that step has
    // to run before the call-out can close.
    alert->buttonClicked (alert->cancelButton);
    ASSERT_TRUE (alert->isTimerRunning (2));
    alert->stopTimer (2);
    alert->timerCallback (2);
    EXPECT_FALSE (c.isQuitRequested());

    callOut.modalClickOutside();
    EXPECT_EQ (closed.count, 1);
    EXPECT_FALSE (callOut.isVisible());
}

//==============================================================================
TEST_F (Dispatch, CropAppliesTheRectangleToTheUneditedPhoto)
{
    auto& c = *controller;
    openCoordinatePhoto (1000, 800);
    auto* cropButton = widget ("cropButton");
    ASSERT_NE (cropButton, nullptr);

    // The call-out: a square panel of side min(1280 / 1.5, 800 / 1.5) = 533 under the crop button, silent modal.
    c.cropRectangleToReport = PixelRect (0.125f, 0.25f, 0.625f, 0.75f);
    // The reported rectangle must be set before this press, because makeCropPanel decides while
    // the call-out is being built whether to use the fixed panel.
    c.controlChanged (cropButton);
    auto* callOut = c.getCropCallOut();
    auto* panel = c.getCropPanel();
    ASSERT_NE (callOut, nullptr);
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds().getWidth(), 533);
    EXPECT_EQ (panel->getBounds().getHeight(), 533);
    EXPECT_EQ (callOut->getParentComponent(), &c);
    // The button's bounds are relative to its own parent, so they are converted to controller
    // coordinates before being compared with the call-out.
    const auto buttonArea = c.getLocalArea (cropButton->getParentComponent(), cropButton->getBounds());
    EXPECT_GT (callOut->getBounds().getCentreY(), buttonArea.getBottom()) << "the call-out opens below its button";
    EXPECT_TRUE (callOut->getBounds().getHorizontalRange().contains (buttonArea.getCentreX()));
    EXPECT_TRUE (callOut->isCurrentlyModal (false));
    EXPECT_FALSE (c.isAlertSoundEnabled());
    ASSERT_NE (c.getCropSourceImage(), nullptr);
    EXPECT_EQ (c.getCropSourceImage()->getWidth(), 1000);

    // A second press while it opens changes nothing.
    c.controlChanged (cropButton);
    EXPECT_EQ (c.getCropCallOut(), callOut);

    // Apply: a 500 x 400 original copied from (125, 200), and the document is rebuilt on it.
    const juce::Component::SafePointer<juce::Component> watchCallOut (callOut);
    // The rectangle holds fractions of the photo: 0.125 to 0.625 of 1000 is 125 to 625, giving 500
    // columns, and 0.25 to 0.75 of 800 is 200 to 600, giving 400 rows.
    panel->buttonClicked (panel->getApplyButton());
    ASSERT_NE (c.originalImage, nullptr);
    EXPECT_EQ (c.originalImage->getWidth(), 500);
    EXPECT_EQ (c.originalImage->getHeight(), 400);
    // The corners catch an offset or a scale error and the inner point a distortion. Pixel (499,
    // 399) must come from (624, 599), whose colour is red 112, green 87, blue 2.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>> { { 0, 0 }, { 499, 0 }, { 0, 399 }, { 499, 399 }, { 260, 130 } })
        EXPECT_EQ (pixelColour (*c.originalImage, x, y), coordinateColour (125 + x, 200 + y)) << x << ", " << y;
    // The 1 is the resetLayers argument: a new original rebuilds the document with its layers
    // reset.
    EXPECT_TRUE (c.calls.contains ("setupWorkingImage 1"));
    ASSERT_NE (c.workingImage, nullptr);
    EXPECT_EQ (juce::Point<int> (c.workingImage->getWidth(), c.workingImage->getHeight()),
               fitWorkingImageSize (500, 400, c.getWorkingImageBounds()))
        << "the working image is made anew from the cropped original";
    EXPECT_EQ (c.getCanvas()->getImage(), c.workingImage);
    // The full-size source is held only while the crop is open and is released by the apply,
    // before the call-out itself has gone.
    EXPECT_EQ (c.getCropSourceImage(), nullptr);

    // The call-out goes when its dismissal, posted by the apply, comes back.
    EXPECT_TRUE (pumpUntil ([&] { return watchCallOut == nullptr; }, 2000));
    EXPECT_EQ (c.getCropCallOut(), nullptr);
    // The rebuilt document renders again, so the test waits for that before it opens a second
    // crop.
    settle();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    // The second crop starts from the uncropped photo with the stored rectangle and mode.
    c.cropRectangleToReport.reset();
    // With no rectangle to report, makeCropPanel builds the real panel, so the values read below
    // are what the controller restored and not values fed in by the test.
    c.controlChanged (cropButton);
    ASSERT_NE (c.getCropPanel(), nullptr);
    // A width of 500 here would mean the second crop had started from the already cropped
    // original.
    EXPECT_EQ (c.getCropSourceImage()->getWidth(), 1000);
    EXPECT_EQ (c.getCropSourceImage()->getHeight(), 800);
    // Starts at a value the check does not accept, so the 0 must have been written by
    // getCropRectangle.
    int mode = -1;
    const auto restored = c.getCropPanel()->getCropRectangle (mode);
    EXPECT_EQ (mode, 0);
    // The frame need not survive exactly: 0.01 allows 10 pixels across the photo's width and 8
    // down its height.
    EXPECT_NEAR (restored.left, 0.125f, 0.01f);
    EXPECT_NEAR (restored.top, 0.25f, 0.01f);
    EXPECT_NEAR (restored.right, 0.625f, 0.01f);
    EXPECT_NEAR (restored.bottom, 0.75f, 0.01f);
    // An outside click removes the call-out within the call, whereas Apply posts the dismissal and
    // needs the message loop.
    c.getCropCallOut()->modalClickOutside();
    EXPECT_EQ (c.getCropCallOut(), nullptr);
}

TEST_F (Dispatch, CropRectanglesOutsideTheImageOrNotANumber)
{
    auto& c = *controller;
    openCoordinatePhoto (1000, 800);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // One row: the rectangle the panel reports, the size of the resulting original, the source
    // pixel that lands at its top left corner, and the rectangle the controller remembers.
    struct Case
    {
        PixelRect reported;
        int width, height, fromX, fromY;
        PixelRect stored;
    };

    // Finite edges are clamped to 0..1 one by one: in the second row 0.5 to 0.75 keeps columns 500
    // to 750, and -1 to 2 becomes the full height. One NaN or infinite edge discards the whole
    // rectangle: clamping the fourth row would have left a crop starting at 0.1, but the full
    // image is expected.
    const std::vector<Case> cases {
        { { -0.2f, 0.0f, 1.3f, 1.0f }, 1000, 800, 0, 0, { 0.0f, 0.0f, 1.0f, 1.0f } },
        { { 0.5f, -1.0f, 0.75f, 2.0f }, 250, 800, 500, 0, { 0.5f, 0.0f, 0.75f, 1.0f } },
        { { nan, 0.1f, 0.5f, 0.5f }, 1000, 800, 0, 0, { 0.0f, 0.0f, 1.0f, 1.0f } },
        { { 0.1f, 0.1f, inf, 0.5f }, 1000, 800, 0, 0, { 0.0f, 0.0f, 1.0f, 1.0f } },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.reported.left) + ", " + juce::String (k.reported.top) + ", " +
                      juce::String (k.reported.right) + ", " + juce::String (k.reported.bottom));
        // The rows run on one document. The third expects 1000 columns right after the second left
        // 250, which shows that each crop is taken from the unedited photo.
        c.cropRectangleToReport = k.reported;
        c.cropModeToReport = 1;
        c.controlChanged (widget ("cropButton"));
        auto* panel = c.getCropPanel();
        ASSERT_NE (panel, nullptr);
        panel->buttonClicked (panel->getApplyButton());

        ASSERT_NE (c.originalImage, nullptr);
        EXPECT_EQ (c.originalImage->getWidth(), k.width);
        EXPECT_EQ (c.originalImage->getHeight(), k.height);
        EXPECT_EQ (pixelColour (*c.originalImage, 0, 0), coordinateColour (k.fromX, k.fromY));
        EXPECT_EQ (PixelRect (c.cropRectangle[0], c.cropRectangle[1], c.cropRectangle[2], c.cropRectangle[3]),
                   k.stored);
        // The mode is remembered even in the rows whose rectangle was replaced by the full image.
        EXPECT_EQ (c.cropAspectMode, 1);
        // A press while the call-out is still open is ignored, so it must be gone before the next
        // row presses the button.
        EXPECT_TRUE (pumpUntil ([&] { return c.getCropCallOut() == nullptr; }, 2000));
        settle();
    }

    // A frame below one pixel applies nothing and says why.
    auto* before = c.originalImage;
    // The width is 0.0001 of 1000, a tenth of a pixel, while the height is a valid 320, so a
    // single side that is too small is enough to refuse the crop.
    c.cropRectangleToReport = PixelRect (0.5f, 0.5f, 0.5001f, 0.9f);
    c.controlChanged (widget ("cropButton"));
    c.getCropPanel()->buttonClicked (c.getCropPanel()->getApplyButton());
    // Comparing the pointers shows that the original was not even replaced by an equal copy.
    EXPECT_EQ (c.originalImage, before);
    EXPECT_EQ (alertNames(), juce::StringArray ("cropTooSmallAlert"));
    EXPECT_TRUE (pumpUntil ([&] { return c.getCropCallOut() == nullptr; }, 2000));
}

TEST_F (Dispatch, DismissingTheCropChangesNothing)
{
    auto& c = *controller;
    openCoordinatePhoto (400, 300);
    // Distinct values are planted in the remembered crop, so a dismissal that wrote or reset any
    // of the four edges or the mode would show.
    c.cropRectangle[0] = 0.1f;
    c.cropRectangle[1] = 0.2f;
    c.cropRectangle[2] = 0.6f;
    c.cropRectangle[3] = 0.7f;
    c.cropAspectMode = 1;
    // The image pointers are kept so the test can prove that both buffers stay the very same
    // objects.
    auto* original = c.originalImage;
    auto* working = c.workingImage;

    // An outside click, then Escape in the panel: both dismiss through the call-out.
    for (const bool escape : { false, true })
    {
        SCOPED_TRACE (escape ? "Escape" : "outside click");
        c.calls.clear();
        c.controlChanged (widget ("cropButton"));
        auto* panel = c.getCropPanel();
        ASSERT_NE (panel, nullptr);

        if (escape)
        {
            // Escape is handled by the panel, and the dismissal arrives through the message loop;
            // the outside click in the other branch takes effect immediately.
            EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
            EXPECT_TRUE (pumpUntil ([&] { return c.getCropCallOut() == nullptr; }, 2000));
        }
        else
        {
            c.getCropCallOut()->modalClickOutside();
        }

        EXPECT_EQ (c.getCropCallOut(), nullptr);
        EXPECT_EQ (c.getCropPanel(), nullptr);
        EXPECT_EQ (c.getCropSourceImage(), nullptr);
        EXPECT_EQ (c.originalImage, original);
        EXPECT_EQ (c.workingImage, working);
        // Exact float comparison is right here because the stored values must not have been
        // touched, let alone recomputed.
        EXPECT_EQ (PixelRect (c.cropRectangle[0], c.cropRectangle[1], c.cropRectangle[2], c.cropRectangle[3]),
                   PixelRect (0.1f, 0.2f, 0.6f, 0.7f));
        EXPECT_EQ (c.cropAspectMode, 1);
        EXPECT_FALSE (c.calls.contains ("setupWorkingImage 1"));
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_TRUE (c.getControlsEnabled());
    }
}

TEST_F (Dispatch, CropWithoutTheUneditedPhotoSaysWhyAndOpensNothing)
{
    auto& c = *controller;

    // Without a document a swap file of an earlier run is not cropped.
    SxImageRgbaBytes stale (40, 30);
    // Plants the swap file before any photo is opened. The press must then do nothing, not even
    // raise an alert.
    ASSERT_TRUE (stale.writeTempFile ("origBeforeEdit.tmp"));
    c.controlChanged (widget ("cropButton"));
    EXPECT_EQ (c.getCropCallOut(), nullptr);
    EXPECT_TRUE (alertNames().isEmpty());

    openCoordinatePhoto (200, 100);
    // Removes the unedited copy while the document stays open. The crop reads its source from this
    // file, so now there is a photo but nothing to crop from, and the user is told.
    SxImageRgbaBytes::deleteTempFile ("origBeforeEdit.tmp");

    c.controlChanged (widget ("cropButton"));
    EXPECT_EQ (c.getCropCallOut(), nullptr);
    EXPECT_EQ (c.getCropSourceImage(), nullptr);
    EXPECT_EQ (alertNames(), juce::StringArray ("cropUnavailableAlert"));
}

//==============================================================================
TEST_F (Dispatch, EffectPanelSlidesAndItsArrowsSwap)
{
    auto& c = *controller;
    openPhoto (c);
    auto* panel = c.effectControlComponent;
    auto* right = c.arrowRightButton;
    auto* left = c.leftArrowButton;
    ASSERT_NE (panel, nullptr);
    // Reads the setting through a new PropertiesFile, so a value held only in memory is not
    // mistaken for a saved one. The fallback "absent" keeps a missing key distinct from a stored
    // "0".
    const auto settingOnDisk = [&]
    {
        juce::PropertiesFile onDisk (c.getAppSettingsFile()->getFile(), juce::PropertiesFile::Options());
        return onDisk.getValue ("effectControlComponentOpened", "absent");
    };

    // Shown: over 150 ms with easing 1, the preset bar linked; a second click does not move it again.
    const auto hidden = panel->getBounds();
    // The hidden panel sits just past the right edge. In a window 1280 wide it starts at x = 1280,
    // and sliding in by its own width of 256 takes it to 1024.
    ASSERT_EQ (hidden.getX(), c.getWidth());
    c.controlChanged (left);
    auto* task = c.linkedAnimator.findTaskFor (panel);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->destination, hidden.withX (hidden.getX() - hidden.getWidth()));
    EXPECT_EQ (task->totalMs, 150);
    EXPECT_EQ (task->easingType, 1);
    // The linked task type carries the preset bar along with the panel, so one animation keeps the
    // two in step.
    auto* linkedTask = dynamic_cast<EaseComponentAnimatorLinkedBottomToTopComponentAnimationTask*> (task);
    ASSERT_NE (linkedTask, nullptr);
    EXPECT_EQ (linkedTask->linked.get(), c.presetBarComponent);
    c.controlChanged (left);
    // The task is looked up again instead of reusing the pointer. A second click that counted from
    // the target would aim another 256 pixels to the left.
    EXPECT_EQ (c.linkedAnimator.findTaskFor (panel)->destination, hidden.withX (hidden.getX() - hidden.getWidth()));
    // The choice is saved as the slide starts, not when it ends.
    EXPECT_EQ (settingOnDisk(), "1");
    EXPECT_TRUE (c.isTimerRunning (101));
    EXPECT_TRUE (right->isEnabled());
    EXPECT_FALSE (left->isEnabled());
    EXPECT_EQ (left->getAlpha(), 0.0f);

    // The panel has to land before step 101 runs, as it would in use; the step then fixes the
    // position as an expression.
    c.linkedAnimator.cancelAllAnimations (true);
    fire (101);
    // The layout expression ties the panel to the parent's right edge, so it stays in place when
    // the window is resized.
    EXPECT_EQ (sx::getBoundsExpression (*panel),
               "parent.width - 256, topBar.height, left + 256, presetControlComponent.top");
    EXPECT_EQ (panel->getX(), c.getWidth() - 256);
    EXPECT_TRUE (c.animator.isAnimating (right)) << "the hide arrow fades in after a show";

    // Hidden: easing 0, the arrow fades out and is disabled, timer 100 brings the other arrow.
    c.animator.cancelAllAnimations (true);
    // Hiding is the same move in reverse, from x = 1024 back to 1280.
    const auto shown = panel->getBounds();
    c.controlChanged (right);
    task = c.linkedAnimator.findTaskFor (panel);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->destination, shown.withX (shown.getX() + shown.getWidth()));
    EXPECT_EQ (task->easingType, 0);
    c.controlChanged (right);
    EXPECT_EQ (c.linkedAnimator.findTaskFor (panel)->destination, shown.withX (shown.getX() + shown.getWidth()));
    EXPECT_FALSE (right->isEnabled());
    // At a width of 1280 the hide arrow starts at x = 991, directly left of the shown panel.
    EXPECT_EQ (sx::getBoundsExpression (*right), "parent.width - 256 - 33, 33, left + 41, top + 30");
    EXPECT_TRUE (c.isTimerRunning (100));
    EXPECT_EQ (settingOnDisk(), "0");

    c.linkedAnimator.cancelAllAnimations (true);
    // Step 100 mirrors step 101: it stores the hidden position as an expression and enables the
    // arrow that brings the panel back, here at x = 1245.
    fire (100);
    EXPECT_EQ (sx::getBoundsExpression (*panel), "parent.width, topBar.height, left + 256, presetControlComponent.top");
    EXPECT_EQ (sx::getBoundsExpression (*left), "parent.width - 35, 33, left + 41, top + 30");
    EXPECT_TRUE (left->isEnabled());
    EXPECT_TRUE (c.animator.isAnimating (left));
    c.animator.cancelAllAnimations (true);
}

TEST_F (Dispatch, StartingTheProgramSlidesThePanelIn)
{
    auto& c = *controller;
    auto* panel = c.effectControlComponent;
    // Taken before the start, since the expected target is counted from the hidden position.
    const auto hidden = panel->getBounds();
    c.appHasStarted();
    auto* task = c.linkedAnimator.findTaskFor (panel);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->destination, hidden.withX (hidden.getX() - hidden.getWidth()));
    c.linkedAnimator.cancelAllAnimations (true);
}

//==============================================================================
TEST_F (Dispatch, PreferencesSheetSlidesDownAndBackUp)
{
    auto& c = *controller;
    openPhoto (c);
    // Gives round numbers for the sheet: at a width of 1000 a 450 wide sheet is centred at x =
    // (1000 - 450) / 2 = 275.
    c.setSize (1000, 700);

    c.showPreferences();
    auto* sheet = c.getPreferencesPanel();
    ASSERT_NE (sheet, nullptr);
    EXPECT_EQ (sheet->getName(), "preferenceDialog");
    EXPECT_NE (dynamic_cast<SxPreferenceComponent*> (sheet), nullptr);
    EXPECT_EQ (c.getIndexOfChildComponent (sheet), c.getNumChildComponents() - 1) << "on top of all others";
    // The sheet is 235 high and starts at -236, so it is wholly above the window. It stops at -26,
    // leaving its top 26 pixels out of view and 209 showing.
    EXPECT_EQ (sheet->getBounds(), juce::Rectangle<int> (275, -236, 450, 235));
    auto* task = c.animator.findTaskFor (sheet);
    ASSERT_NE (task, nullptr);
    EXPECT_EQ (task->destination, juce::Rectangle<int> (275, -26, 450, 235));
    EXPECT_EQ (task->totalMs, 300);
    EXPECT_EQ (task->easingType, 10);
    EXPECT_TRUE (sheet->isCurrentlyModal (false));
    EXPECT_TRUE (c.isAlertSoundEnabled());
    EXPECT_FALSE (c.getControlsEnabled());

    // A second command and "Done" during the slide change nothing.
    c.showPreferences();
    EXPECT_EQ (c.getPreferencesPanel(), sheet);
    juce::TextButton done ("savePreferenceDoneButton");
    c.controlChanged (&done);
    EXPECT_EQ (c.animator.findTaskFor (sheet)->destination, juce::Rectangle<int> (275, -26, 450, 235));
    // Timer 601 would delete the sheet, so its absence shows that "Done" was ignored during the
    // slide and not merely delayed.
    EXPECT_FALSE (c.isTimerRunning (601));

    c.animator.cancelAllAnimations (true);
    EXPECT_EQ (sheet->getBounds(), juce::Rectangle<int> (275, -26, 450, 235));

    // Each pass closes the open sheet with one of the two buttons and then opens another for the
    // next pass, so both must behave alike.
    for (const juce::String name : { "savePreferenceDoneButton", "cancelPreferenceButton" })
    {
        SCOPED_TRACE (name);
        juce::TextButton button (name);
        const juce::Component::SafePointer<juce::Component> watch (sheet);
        c.controlChanged (&button);
        task = c.animator.findTaskFor (sheet);
        ASSERT_NE (task, nullptr);
        // The target is y = -308, which puts the sheet's bottom edge at -73, well clear of the
        // window.
        EXPECT_EQ (task->destination, juce::Rectangle<int> (275, -26 - 235 - 47, 450, 235));
        EXPECT_EQ (task->totalMs, 300);
        EXPECT_EQ (task->easingType, 9);
        // The timer lasts as long as the slide, so the sheet is deleted once it has left the view.
        EXPECT_EQ (c.getTimerInterval (601), 300);

        // A second click while it leaves does nothing more.
        c.controlChanged (&button);
        EXPECT_EQ (c.animator.getNumTasks(), 1);

        c.animator.cancelAllAnimations (true);
        fire (601);
        // The weak pointer turning null proves that the sheet was deleted and not just hidden.
        EXPECT_EQ (watch.getComponent(), nullptr);
        EXPECT_EQ (c.pendingPreferencesPanel.getComponent(), nullptr);
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_TRUE (c.getControlsEnabled());

        c.showPreferences();
        sheet = c.getPreferencesPanel();
        ASSERT_NE (sheet, nullptr);
        c.animator.cancelAllAnimations (true);
    }

    // The sheet still open when the controller goes is deleted with it (the fixture checks for leaks).
}

//==============================================================================
TEST_F (Dispatch, HoldingOriginalShowsTheWorkingImage)
{
    auto& c = *controller;
    auto* original = dynamic_cast<juce::Button*> (widget ("originalButton"));
    ASSERT_NE (original, nullptr);

    // Without a photo nothing happens.
    original->setState (juce::Button::buttonDown);
    // The dispatch reads whether the button is down from the button itself, so the test sets the
    // state first and then reports the change.
    c.controlChanged (original);
    EXPECT_FALSE (c.showingOriginal);
    EXPECT_TRUE (c.calls.isEmpty());
    original->setState (juce::Button::buttonNormal);

    openCoordinatePhoto (300, 200);
    // Puts the render on the canvas first; otherwise the switch to the working image could not be
    // told from the starting state.
    c.showRenderedImage();
    ASSERT_NE (c.renderedImage, nullptr);
    ASSERT_EQ (c.getCanvas()->getImage(), c.renderedImage);
    c.calls.clear();

    original->setState (juce::Button::buttonDown);
    c.controlChanged (original);
    EXPECT_TRUE (c.showingOriginal);
    EXPECT_EQ (c.getCanvas()->getImage(), c.workingImage);

    original->setState (juce::Button::buttonNormal);
    // The release goes through showRenderedImage, which puts the render back on the canvas.
    c.controlChanged (original);
    EXPECT_FALSE (c.showingOriginal);
    EXPECT_EQ (c.calls, juce::StringArray ("showRenderedImage"));
    EXPECT_EQ (c.getCanvas()->getImage(), c.renderedImage);
}

//==============================================================================
TEST_F (Dispatch, AboutBoxIsCentredOverTheCanvasAndClosesOnAReleaseOutside)
{
    auto& c = *controller;
    openPhoto (c);
    // Controls are enabled beforehand so that finding them disabled later can only be the About
    // box's doing.
    c.enableControls();
    ASSERT_TRUE (c.getControlsEnabled());

    c.showAboutBox();
    auto* box = c.getAboutBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "aboutBox");
    const int panelLeft = c.effectControlComponent->getX();
    const int barTop = c.presetBarComponent->getY();
    // The box is centred in the area left of the effect panel and above the preset bar. With the
    // panel at x = 1280 the left edge is 640 - 200 = 440; 98 is half of 197 rounded down.
    EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (panelLeft / 2 - 200, barTop / 2 - 98, 400, 197));
    EXPECT_TRUE (box->isCurrentlyModal (false));
    EXPECT_FALSE (c.isAlertSoundEnabled());
    EXPECT_FALSE (c.getControlsEnabled());

    ASSERT_EQ (box->getNumChildComponents(), 2);
    auto* rounded = dynamic_cast<SxRoundedComponent*> (box->getChildComponent (0));
    ASSERT_NE (rounded, nullptr);
    EXPECT_EQ (rounded->getName(), "aboutBoxRounded");
    EXPECT_EQ (rounded->getBounds(), box->getLocalBounds());
    EXPECT_EQ (rounded->style, 1);
    ASSERT_EQ (rounded->getNumChildComponents(), 1);
    auto* icon = dynamic_cast<juce::ImageComponent*> (rounded->getChildComponent (0));
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->getBounds(), juce::Rectangle<int> (34, 33, 130, 130));
    EXPECT_TRUE (icon->getImage().isValid()) << "the icon_png resource";
    // Compares with the colour of the test's own icon resource, so an image that is valid but
    // comes from elsewhere fails.
    EXPECT_EQ (icon->getImage().getPixelAt (5, 5).getARGB(), ScopedIconResource::colour);

    auto* name = dynamic_cast<SxLabel*> (box->getChildComponent (1));
    ASSERT_NE (name, nullptr);
    EXPECT_EQ (name->getName(), "AboutBoxNameLabel");
    EXPECT_EQ (name->getText(), "Tessaly Pro Linux");
    EXPECT_EQ (name->getFont().getHeight(), 15.0f);
    EXPECT_EQ (name->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
    // Both flags start true, so the false checked below must have been written by the call.
    bool takesClicks = true, childrenTakeClicks = true;
    name->getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks);

    // A second command while it shows adds none.
    c.showAboutBox();
    EXPECT_EQ (c.getAboutBox(), box);

    // As with the crop, the outside click closes the box within the call, so no messages are
    // pumped before the checks.
    box->modalClickOutside();
    EXPECT_EQ (c.getAboutBox(), nullptr);
    EXPECT_TRUE (c.getControlsEnabled());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}
