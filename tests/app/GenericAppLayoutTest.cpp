// The main window as createUserInterface builds it, without a display: geometry, the product's
// variants, the splitter, tooltips, the named pictures and the program's installed services.

#include "ControllerTestSupport.h"

#include "app/EmbeddedImages.h"
#include "app/GenericAppComponentStretchableLayoutResizerBar.h"
#include "app/ProgramServices.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "canvas/LayerItem.h"
#include "canvas/SxPanTool.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/LayerImageListNames.h"
#include "layers/LayerUIFactory.h"
#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "panels/GenericImageList.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxLookAndFeel.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxNotifyButton.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxTabSegmentController.h"
#include "toolkit/SxToolTabController.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
namespace keys = SxSettingsKeys;

namespace
{
using Rect = juce::Rectangle<int>;

/** The product's controller with hooks a test can turn; the defaults are this product's answers. */
struct VariantController : public TessalyAppComponent
{
    // Set these three in the step handed to build: it runs before initialise and
    // createUserInterface, so whatever those two ask through the overrides below gets the case's
    // answer.
    bool manualRedraw = false;
    bool layerBased = true;
    juce::String randomizeText;

    bool supportsManualRedraw() override { return manualRedraw; }
    bool isLayerBased() override { return layerBased; }
    // An empty text leaves the plain 50 x 30 button at x 956; a text such as "Surprise Me" gives a
    // captioned button of 170 x 24 and shifts its neighbours.
    juce::String getRandomizeButtonText() override { return randomizeText; }
};

// The test body owns the controller it builds through a unique_ptr, so the window is destroyed
// before the base fixture tears down.
struct LayoutTest : public ControllerTest
{
    /** Initialised, then set up by the caller's step, then laid out. */
    std::unique_ptr<VariantController> build (const std::function<void (VariantController&)>& setUp = {})
    {
        auto controller = std::make_unique<VariantController>();

        // The default step is an empty std::function, and calling one of those throws, so it is
        // tested first.
        if (setUp)
            setUp (*controller);

        // A session's exchange files are opened at initialise: a host the case wants comes after it.
        const int host = std::exchange (controller->hostType, 0);
        // Host 2, for example, is parked in the local and replaced by 0, so initialise sees no
        // host session; it is put back just before createUserInterface, which picks the buttons by
        // it.
        controller->initialise();
        controller->hostType = host;
        controller->createUserInterface();
        return controller;
    }

    // Gives nullptr for a widget this build did not create, which the host cases use to prove that
    // a button is absent and not merely hidden.
    static juce::Component* widget (GenericAppComponent& controller, const juce::String& nameOrID)
    {
        return controller.findLayoutWidget (nameOrID);
    }

    // A missing widget gives a rectangle of size -1 x -1. JUCE never gives a component a negative
    // size, so the comparison fails with the widget's name instead of crashing on a null pointer.
    static Rect boundsOf (GenericAppComponent& controller, const juce::String& nameOrID)
    {
        auto* found = widget (controller, nameOrID);
        return found != nullptr ? found->getBounds() : Rect (-1, -1, -1, -1);
    }
};
} // namespace

//==============================================================================
TEST_F (LayoutTest, EveryWidgetSitsWhereItsExpressionPutsIt)
{
    auto c = build();
    // The numbers below are derived from this size, so the test stops here if it differs.
    ASSERT_EQ (c->getBounds(), Rect (0, 0, 1024, 768));

    // Three kinds of position are mixed here. The first buttons count from the left edge; the
    // central six step by 60 (50 wide, 10 apart) from 1024 / 2 - 205 = 307; the right group counts
    // from the right edge, as infoButton at 1024 - 180 = 844. The effect panel starts at x 1024
    // and the preset bar at y 768, so both begin just outside the window.
    const std::pair<const char*, Rect> table[] = {
        { "topBar", { 0, 0, 1024, 33 } },
        { "topBarShadow", { 0, 33, 1024, 8 } },
        { "getPhotoButton", { 16, 1, 50, 30 } },
        { "savePhotoButton", { 82, 1, 50, 30 } },
        { "cropButton", { 307, 1, 50, 30 } },
        { "zoomInButton", { 367, 1, 50, 30 } },
        { "undoButton", { 427, 1, 50, 30 } },
        { "redoButton", { 487, 1, 50, 30 } },
        { "zoomOutButton", { 547, 1, 50, 30 } },
        { "originalButton", { 607, 1, 50, 30 } },
        { "infoButton", { 844, 1, 50, 30 } },
        { "productsButton", { 898, 1, 50, 30 } },
        { "newsButton", { 790, 1, 50, 30 } },
        { "randomizeButton", { 956, 1, 50, 30 } },
        { "effectControlComponent", { 1024, 33, 256, 735 } },
        { "presetControlComponent", { 0, 768, 1024, 155 } },
        { "subToolBarComp", { 0, 33, 1024, 30 } },
        { "subToolInsideControlComponent", { 50, 33, 974, 30 } },
        { "arrowRightButton", { 735, 33, 41, 30 } },
        { "leftArrowButton", { 989, 33, 41, 30 } },
    };

    for (const auto& [name, expected] : table)
        EXPECT_EQ (boundsOf (*c, name), expected) << name;

    // The canvas starts under the 33-pixel top bar and the 30-pixel tool strip, and reaches one
    // pixel past the window on the right and at the bottom: 63 + 706 = 769.
    EXPECT_EQ (c->getCanvas()->getBounds(), Rect (0, 63, 1025, 706));
    ASSERT_NE (c->toolTabController, nullptr);
    EXPECT_EQ (c->toolTabController->getParentComponent(), widget (*c, "subToolInsideControlComponent"));
    EXPECT_EQ (c->toolTabController->getBounds(), Rect (4, 0, 974, 30));

    // Hidden buttons are still laid out, so their bounds are checked above although nothing shows.
    for (auto* name : { "newsButton", "randomizeButton", "arrowRightButton", "leftArrowButton" })
        EXPECT_FALSE (widget (*c, name)->isVisible()) << name;

    for (auto* name : { "arrowRightButton", "leftArrowButton" })
        EXPECT_EQ (widget (*c, name)->getAlpha(), 0.0f) << name;

    // The shadow ends above every other child of the window.
    EXPECT_EQ (c->getChildren().getLast(), widget (*c, "topBarShadow"));
    EXPECT_FALSE (widget (*c, "topBarShadow")->isEnabled());

    // Resizing moves everything by its expression.
    c->setSize (1600, 900);
    // The window grows by 576 in width. Centred buttons move by half of that (307 + 288 = 595),
    // right-anchored ones by all of it (844 + 576 = 1420), and the panel's height follows as 900 -
    // 33 = 867.
    const std::pair<const char*, Rect> resized[] = {
        { "topBar", { 0, 0, 1600, 33 } },
        { "cropButton", { 595, 1, 50, 30 } },
        { "originalButton", { 895, 1, 50, 30 } },
        { "infoButton", { 1420, 1, 50, 30 } },
        { "newsButton", { 1366, 1, 50, 30 } },
        { "effectControlComponent", { 1600, 33, 256, 867 } },
        { "presetControlComponent", { 0, 900, 1600, 155 } },
        { "leftArrowButton", { 1565, 33, 41, 30 } },
    };

    for (const auto& [name, expected] : resized)
        EXPECT_EQ (boundsOf (*c, name), expected) << name;

    EXPECT_EQ (c->getCanvas()->getBounds(), Rect (0, 63, 1601, 838));
}

TEST_F (LayoutTest, ASizeOfNothingFirstEndsInTheSameLayout)
{
    auto c = build();
    // At height 0 the effect panel's "window height less 33" comes to -33, so this shows that such
    // results do not end up as negative sizes.
    c->setSize (0, 0);

    for (auto* child : c->getChildren())
        EXPECT_GE (child->getWidth(), 0) << child->getComponentID();

    // These three are stacked inside the effect panel and are not reached by the loop over the
    // window's own children. The casts give the braced list a single element type.
    for (auto* part : { (juce::Component*) c->layerController, (juce::Component*) c->splitterBar, c->lowerEffectArea })
        EXPECT_GE (part->getHeight(), 0);

    // Going back to the normal size must give the numbers of a fresh build, so nothing worked out
    // at size 0 may stick.
    c->setSize (1024, 768);
    EXPECT_EQ (boundsOf (*c, "effectControlComponent"), Rect (1024, 33, 256, 735));
    EXPECT_EQ (c->getCanvas()->getBounds(), Rect (0, 63, 1025, 706));
    EXPECT_EQ (boundsOf (*c, "undoButton"), Rect (427, 1, 50, 30));
}

TEST_F (LayoutTest, ThisProductStartsWithThePanToolInTheStripAndTheControlsOff)
{
    auto c = build();

    auto* pan = dynamic_cast<SxPanTool*> (c->getPanTool());
    ASSERT_NE (pan, nullptr);
    EXPECT_EQ (pan->getName(), "panTool");
    // The controller and the canvas each keep a current tool. Both must name the same object, or
    // the strip would show one tool while the canvas obeys another.
    EXPECT_EQ (c->getCurrentTool(), pan);
    EXPECT_TRUE (pan->isActive());
    EXPECT_EQ (c->getCanvas()->getCurrentTool(), pan);
    EXPECT_NE (pan->getParentComponent(), c.get()) << "not in the top bar";
    EXPECT_TRUE (c->toolTabController->isParentOf (pan)) << "shown by the tool strip";
    // One sample pixel stands for the whole picture: the hover image and the pressed image must
    // agree there.
    EXPECT_EQ (pan->getToolOverImage().getPixelAt (50, 30), pan->getToolDownImage().getPixelAt (50, 30));

    EXPECT_FALSE (c->randomizeEffectButton->isVisible()) << "one style";
    EXPECT_EQ (c->randomizeEffectButton->getName(), "randomizeEffectButton");
    EXPECT_TRUE (widget (*c, "layerContainer") != nullptr);

    // Before a photo only the photo button works, and the strip is covered.
    EXPECT_FALSE (c->getControlsEnabled());

    // Comparing the two booleans checks both directions at once: getPhotoButton must be enabled
    // and each other button in the list must not be.
    for (auto* button : c->topBarButtons)
        EXPECT_EQ (button->isEnabled(), button->getName() == "getPhotoButton") << button->getName();

    ASSERT_NE (c->toolTabController->getBlockingComponent(), nullptr);
    EXPECT_TRUE (c->toolTabController->getBlockingComponent()->isVisible());

    // The photo comes first and enableControls second; the checks below describe the state after
    // both steps.
    openPhoto (*c);
    c->enableControls();
    EXPECT_TRUE (c->getControlsEnabled());

    for (auto* name : { "getPhotoButton", "savePhotoButton", "cropButton", "undoButton", "redoButton", "zoomInButton",
                        "zoomOutButton", "originalButton", "infoButton", "productsButton" })
    {
        auto* control = widget (*c, name);
        ASSERT_NE (control, nullptr) << name;
        EXPECT_TRUE (control->isEnabled()) << name;
    }

    EXPECT_EQ (c->toolTabController->getBlockingComponent(), nullptr) << "the cover is gone";
    // The default passed here is false, so a missing key fails the check just as a stored false
    // does.
    EXPECT_TRUE (c->getAppSettingsFile()->getBoolValue ("freshProject", false));
}

TEST_F (LayoutTest, TheZoomButtonsTalkToTheCanvasAndTheOriginalButtonReportsItsHold)
{
    auto c = build();
    auto* zoomIn = dynamic_cast<juce::Button*> (widget (*c, "zoomInButton"));
    ASSERT_NE (zoomIn, nullptr);

    openPhoto (*c, 400, 300);
    // The canvas is given the image and fitted explicitly, so the zoom read next is a known
    // baseline for the comparison after the click.
    c->getCanvas()->setImage (c->workingImage);
    c->getCanvas()->fitToView (false);
    const float fitted = c->getCanvas()->getZoom();
    // A disabled JUCE button ignores a triggered click, so the controls have to be enabled before
    // it.
    c->enableControls();
    zoomIn->triggerClick();
    // triggerClick only posts a message, so the zoom changes once the message loop runs. The wait
    // also ends at its limit without failing; the expectation after it decides.
    pumpUntil ([&] { return c->getCanvas()->getZoom() > fitted; }, 2000);
    EXPECT_GT (c->getCanvas()->getZoom(), fitted);

    auto* original = dynamic_cast<SxMainMenuButton*> (widget (*c, "originalButton"));
    ASSERT_NE (original, nullptr);
    EXPECT_TRUE (original->momentaryMode);
}

TEST_F (LayoutTest, NewsCountShowsAndHidesTheNewsButton)
{
    auto c = build();
    auto* news = dynamic_cast<SxNotifyButton*> (widget (*c, "newsButton"));
    ASSERT_NE (news, nullptr);

    c->newsCountChanged (3, 1);
    EXPECT_TRUE (news->isVisible());
    // The badge shows the second argument, 1, and not the 3 passed before it.
    EXPECT_EQ (news->getCount(), 1);

    c->newsCountChanged (0, 0);
    EXPECT_FALSE (news->isVisible());
}

//==============================================================================
TEST_F (LayoutTest, HooksAndHostsChangeTheBuild)
{
    // One variant of the window: setUp runs on the bare controller before initialise, check runs
    // on the finished one, and what names the case in a failure message.
    struct Case
    {
        const char* what;
        std::function<void (VariantController&)> setUp;
        std::function<void (VariantController&)> check;
    };

    const Case cases[] = {
        { "manual redraw moves the central buttons by 200 and adds the render controls",
          [] (VariantController& v) { v.manualRedraw = true; },
          [] (VariantController& v)
          {
              EXPECT_EQ (boundsOf (v, "cropButton"), Rect (367, 1, 50, 30));
              EXPECT_EQ (boundsOf (v, "originalButton"), Rect (667, 1, 50, 30));
              auto* box = dynamic_cast<SxCheckbox*> (widget (v, "renderingModeCheckbox"));
              ASSERT_NE (box, nullptr);
              EXPECT_EQ (box->getBounds(), Rect (152, 4, 30, 24));
              // Nothing has been stored yet, so the box starts unticked and the render button is
              // built but stays hidden. The next case stores the setting and expects the opposite
              // of both.
              EXPECT_FALSE (box->isChecked());
              auto* render = dynamic_cast<SxRoundRectangleButton*> (widget (v, "renderButton"));
              ASSERT_NE (render, nullptr);
              EXPECT_EQ (render->getBounds(), Rect (187, 6, 75, 20));
              EXPECT_FALSE (render->isVisible());
              EXPECT_EQ (render->normalFillColour, 0xd4c34fffu);
          } },
        { "manual redraw stored on shows the render button",
          [] (VariantController& v)
          {
              v.manualRedraw = true;
              // The setting is written and saved here because this step runs before initialise;
              // the controller then finds it when it builds the checkbox.
              auto settings = SettingsFile::openAppSettings();
              keys::manualRedraw.write (*settings, true);
              settings->saveIfNeeded();
          },
          [] (VariantController& v)
          {
              EXPECT_TRUE (dynamic_cast<SxCheckbox*> (widget (v, "renderingModeCheckbox"))->isChecked());
              EXPECT_TRUE (widget (v, "renderButton")->isVisible());
          } },
        { "a Photoshop-type session applies instead of saving", [] (VariantController& v) { v.hostType = 2; },
          [] (VariantController& v)
          {
              EXPECT_EQ (widget (v, "getPhotoButton"), nullptr);
              EXPECT_EQ (widget (v, "cropButton"), nullptr);
              // The name savePhotoButton stays the same in a host session but the class differs,
              // so the cast is itself part of the check.
              auto* apply = dynamic_cast<SxRoundRectangleButton*> (widget (v, "savePhotoButton"));
              ASSERT_NE (apply, nullptr);
              EXPECT_EQ (apply->caption, "Apply to Photo");
              EXPECT_EQ (apply->getBounds(), Rect (15, 5, 130, 24));
              EXPECT_EQ (apply->cornerRadius, 0);
              EXPECT_EQ (apply->getTooltip(), "Apply your image back to Host.");
              EXPECT_EQ (apply->normalOutlineColour, 0xd4c34fffu);
              EXPECT_EQ (boundsOf (v, "presetControlComponent").getHeight(), 155);
          } },
        { "a Lightroom session rounds the apply button by 1", [] (VariantController& v) { v.hostType = 4; },
          [] (VariantController& v)
          {
              auto* apply = dynamic_cast<SxRoundRectangleButton*> (widget (v, "savePhotoButton"));
              ASSERT_NE (apply, nullptr);
              // Host 4 differs from host 2 above in the corner radius, 1 against 0, and in the
              // application named by the tooltip.
              EXPECT_EQ (apply->cornerRadius, 1);
              EXPECT_EQ (apply->getTooltip(), "Apply your image back to Lightroom.");
          } },
        { "a randomize caption makes a captioned button and moves info and products",
          [] (VariantController& v) { v.randomizeText = "Surprise Me"; },
          [] (VariantController& v)
          {
              auto* button = dynamic_cast<SxRoundRectangleButton*> (widget (v, "randomizeButton"));
              ASSERT_NE (button, nullptr);
              EXPECT_EQ (button->caption, "Surprise Me");
              // The captioned button runs from 714 to 884 and so needs more room than the plain
              // one. Info therefore moves to 898 and products to 956, while news ends at 658 + 50
              // = 708, six pixels before the caption starts.
              EXPECT_EQ (button->getBounds(), Rect (1024 - 310, 5, 170, 24));
              EXPECT_EQ (boundsOf (v, "infoButton").getX(), 1024 - 126);
              EXPECT_EQ (boundsOf (v, "productsButton").getX(), 1024 - 68);
              EXPECT_EQ (boundsOf (v, "newsButton").getX(), 1024 - 366);
          } },
        { "a product that is not layer-based puts the tabs in the title strip",
          [] (VariantController& v) { v.layerBased = false; },
          [] (VariantController& v)
          {
              // Without layers there is nothing to split, so neither the layer controller nor the
              // bar exists; code shared by both kinds of product has to allow for null here.
              EXPECT_EQ (v.layerController, nullptr);
              EXPECT_EQ (v.splitterBar, nullptr);
              auto* holder = v.tabPageHolder;
              ASSERT_NE (holder, nullptr);
              EXPECT_EQ (holder->getParentComponent(), v.effectControlComponent);
              // The pages start below a title strip of 30 pixels. The tab bar sits in that strip
              // and not in the holder, so it reaches its pages through pageController, which must
              // point back to the holder.
              EXPECT_EQ (holder->getY(), 30);
              ASSERT_NE (holder->tabBar, nullptr);
              EXPECT_EQ (holder->tabBar->getX(), 40);
              EXPECT_EQ (holder->tabBar->pageController, holder);
              auto* strip = holder->tabBar->getParentComponent();
              ASSERT_NE (strip, nullptr);
              EXPECT_NE (dynamic_cast<SxLabel*> (strip->getChildComponent (0)), nullptr) << "the title label";
          } },
    };

    // Each case gets its own controller, destroyed before the next is built. The loop resets no
    // stored settings, so the case expecting an unticked checkbox stands before the one that
    // stores it ticked.
    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.what);
        auto c = build (test.setUp);
        test.check (*c);
    }
}

TEST_F (LayoutTest, TheBarHeightFollowsTheCategoriesExceptInAPhotoshopSession)
{
    for (const int host : { 0, 2 })
    {
        SCOPED_TRACE (host);
        // build cannot be used here: the category has to be added after initialise and before
        // createUserInterface, because the bar's height is worked out from the categories when the
        // interface is built.
        auto c = std::make_unique<VariantController>();
        c->initialise();
        c->hostType = host;
        c->addStyleCategory ("Second", {});
        c->createUserInterface();
        // The added category makes the bar 30 pixels higher, 155 + 30 = 185, except in host
        // session 2, where it stays at 155. The effect panel ends at 768 in both.
        EXPECT_EQ (boundsOf (*c, "presetControlComponent").getHeight(), host == 2 ? 155 : 185);
        EXPECT_EQ (boundsOf (*c, "effectControlComponent").getBottom(), 768);
    }
}

//==============================================================================
TEST_F (LayoutTest, SplitterSizesComeFromTheSettingsWhenTheyAreUsable)
{
    // Text for the two stored sizes and the proportions expected from them. A null layerSize means
    // that neither key is stored, so controlSize is read only when layerSize is set.
    struct Case
    {
        const char* layerSize;
        const char* controlSize;
        double expectedLayer, expectedControl;
    };

    // In JUCE's stretchable layout a negative size is a share of the whole, so -0.3 and -0.7 split
    // the panel 30 to 70. Text that is no number, positive values, a huge share and non-finite
    // values are all unusable and fall back to a quarter and three quarters.
    const Case cases[] = {
        { nullptr, nullptr, -0.25, -0.75 }, { "-0.3", "-0.7", -0.3, -0.7 },   { "abc", "", -0.25, -0.75 },
        { "0.5", "12", -0.25, -0.75 },      { "-1e9", "-0.1", -0.25, -0.75 }, { "nan", "-inf", -0.25, -0.75 },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (juce::String (test.layerSize == nullptr ? "none" : test.layerSize));
        {
            auto settings = SettingsFile::openAppSettings();
            // The previous pass left its own sizes in the file, because resized stores them.
            // Without the removal the "none" case could read old values instead of the defaults.
            settings->removeValue (keys::layerSplitterBarSize.name);
            settings->removeValue (keys::controlSplitterBarSize.name);

            if (test.layerSize != nullptr)
            {
                settings->setValue (keys::layerSplitterBarSize.name, test.layerSize);
                settings->setValue (keys::controlSplitterBarSize.name, test.controlSize);
            }

            // The file is saved and this object released at the end of the block, before build
            // creates a controller that reads the same settings.
            settings->saveIfNeeded();
        }

        auto c = build();
        c->resized();

        // The proportions are of the 735-pixel panel; the effect controls take what the bar leaves.
        EXPECT_NEAR (c->layerController->getHeight(), 735.0 * -test.expectedLayer, 2.0);
        // The three parts must join without gap or overlap. With the default share of 735 the
        // layers take about 184, the bar 8, and the controls the remaining 543 or so, ending
        // exactly at 735.
        EXPECT_EQ (c->splitterBar->getY(), c->layerController->getBottom());
        EXPECT_EQ (c->splitterBar->getHeight(), 8);
        EXPECT_EQ (c->lowerEffectArea->getY(), c->splitterBar->getBottom());
        EXPECT_EQ (c->lowerEffectArea->getBottom(), 735);

        // resized stores both sizes, in single precision.
        const double stored = keys::layerSplitterBarSize.read (*c->getAppSettingsFile());
        // Going through float changes nothing if the value was already rounded to single
        // precision. A full double near -0.3 could move by about 1.5e-8, which is more than the
        // tolerance.
        EXPECT_NEAR (stored, (double) (float) stored, 1.0e-9);
        // Heights are whole pixels and one pixel of 735 is about 0.0014, so the tolerance allows
        // for a rounding of one pixel.
        EXPECT_NEAR (stored, -(double) c->layerController->getHeight() / 735.0, 0.002);
        // A larger share is a more negative number. For a layer share of 0.3 the controls keep
        // about 507 of 735 pixels, roughly -0.69.
        EXPECT_LT (keys::controlSplitterBarSize.read (*c->getAppSettingsFile()), -0.25);
    }
}

TEST_F (LayoutTest, AResizedEffectPanelIsLaidOutAgainWithoutStoring)
{
    auto c = build();
    c->resized();
    // This value works as a marker: it differs from the share in use, so the checks below can tell
    // whether it was read back or overwritten.
    c->getAppSettingsFile()->setValue (keys::layerSplitterBarSize.name, "-0.5");

    // As the slide does: free of its expression first.
    c->effectControlComponent->setPositioner (nullptr);
    c->effectControlComponent->setSize (256, 500);
    EXPECT_EQ (c->lowerEffectArea->getBottom(), 500);
    // The panel keeps the quarter it was built with, 500 / 4 = 125. Reading the stored -0.5 again
    // would give 250.
    EXPECT_NEAR (c->layerController->getHeight(), 500 / 4.0, 1.0);
    EXPECT_EQ (c->getAppSettingsFile()->getValue (keys::layerSplitterBarSize.name), "-0.5");
}

TEST_F (LayoutTest, TheSplitterBarDrawsItsBackgroundAndGrip)
{
    auto c = build();
    c->resized();
    auto* bar = c->splitterBar;
    // A fixed width puts the grip at a known place: its middle is at x 128, and x 20 lies well
    // outside it.
    bar->setSize (256, 8);
    const auto image = renderWithSoftwareRenderer (*bar);

    // The grip's ridges are light against the bar; beside the grip the background shows.
    const auto grip = image.getPixelAt (128, 2);
    const auto beside = image.getPixelAt (20, 2);
    EXPECT_GT (grip.getBrightness(), beside.getBrightness() + 0.2f);
    EXPECT_EQ (image.getPixelAt (20, 3).getAlpha(), 255) << "the background covers the bar";
    // The top and bottom rows of the same column differ, which a single fill colour could not
    // give.
    EXPECT_NE (image.getPixelAt (20, 0), image.getPixelAt (20, 7)) << "stretched, not a flat fill";
}

//==============================================================================
TEST_F (LayoutTest, TheTooltipWindowFollowsTheSetting)
{
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on);
        {
            // The setting must be in the file before build, because the controller decides from it
            // whether to create the window.
            auto settings = SettingsFile::openAppSettings();
            keys::showToolTips.write (*settings, on);
            settings->saveIfNeeded();
        }

        auto c = build();
        EXPECT_EQ (c->tooltipWindow != nullptr, on);

        if (on)
        {
            EXPECT_EQ (&c->tooltipWindow->getLookAndFeel(), c->mainLookAndFeel.get());
            // No parent means that the tooltip is a window of its own and not a child of the main
            // window.
            EXPECT_EQ (c->tooltipWindow->getParentComponent(), nullptr);
            auto* window = c->tooltipWindow.get();
            // A second call has to keep the existing window; the pointer comparison would show a
            // replacement.
            c->createTooltipWindow();
            EXPECT_EQ (c->tooltipWindow.get(), window) << "exactly one";
        }

        // In the first pass there is no window to remove, so this call also has to work when the
        // pointer is already null.
        c->removeTooltipWindow();
        EXPECT_EQ (c->tooltipWindow, nullptr);
    }
}

TEST_F (LayoutTest, TheWindowBackgroundIsGrey120)
{
    auto c = build();
    // The image starts fully transparent, so the grey found below can only come from paint.
    // Calling paint directly draws the window itself without its children.
    juce::Image image (juce::Image::ARGB, 20, 20, true);
    juce::Graphics g (image);
    c->paint (g);
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (120, 120, 120));
}

//==============================================================================
TEST (NamedPictures, EveryNameResolvesInAnyCaseAndEmptyEntriesGiveNothing)
{
    // The order matters: entry i of the registered table is compared with entry i here, so a new
    // picture needs its name at the matching place.
    const char* names[] = { "align_center",       "align_left",      "align_right",   "butn-text-color",
                            "butn-textured-down", "butn-textured",   "butn-top-down", "butn-top",
                            "butn_calender",      "butn_clear-text", "butn_keyboard", "FunStuff-close-over",
                            "FunStuff-close",     "funStuffrotate",  "text-bar",      "text-editor_bkgnd",
                            "text-editor_panel",  "tool_text",       "tool_text_wrap" };

    // The loop indexes both lists by the same i, so a difference in length must stop the test
    // before it reads past the end.
    ASSERT_EQ (embeddedImageTable().size(), std::size (names)) << "registered before main, once";

    for (size_t i = 0; i < std::size (names); ++i)
    {
        EXPECT_EQ (embeddedImageTable()[i].name, names[i]);

        for (const auto& asked : { juce::String (names[i]), juce::String (names[i]).toUpperCase() })
        {
            // The caller holds one reference to the returned image and gives it back with decRef,
            // so the smart pointer gets a deleter that does this instead of deleting the object.
            std::unique_ptr<SxImageRgbaBytes, void (*) (SxImageRgbaBytes*)> image (loadNamedImage (asked),
                                                                                   [] (SxImageRgbaBytes* p)
                                                                                   {
                                                                                       if (p != nullptr)
                                                                                           p->decRef();
                                                                                   });
            ASSERT_NE (image, nullptr) << asked;
            EXPECT_GT (image->width, 0) << asked;
        }
    }

    // A picture the build lacks: its name stays with size 0 and gives no image.
    EmbeddedImageTable table { { "gone", embeddedImageTable()[0].data, 0 } };
    EXPECT_EQ (findRegisteredImage (table, "GONE"), nullptr);
}

TEST (NamedPictures, TheIconIsAResourceAndUnknownNamesGiveNoData)
{
    // Starting from -1 shows that the call itself writes the size.
    int size = -1;
    const void* icon = findProgramResource ("icon_png", size);
    ASSERT_NE (icon, nullptr);
    EXPECT_GT (size, 1000);
    const auto decoded = juce::ImageFileFormat::loadFrom (icon, (size_t) size);
    EXPECT_EQ (decoded.getWidth(), 1024);

    // Resource names are matched exactly, so "icon_PNG" fails here, whereas the named pictures
    // above are found in upper case too.
    for (const char* unknown : { "icon_PNG", "", "nothing" })
    {
        size = -1;
        EXPECT_EQ (findProgramResource (unknown, size), nullptr) << unknown;
        // A failed lookup also sets the size to 0, so a caller never keeps the length of an
        // earlier resource.
        EXPECT_EQ (size, 0);
    }

    EXPECT_EQ (findProgramResource (nullptr, size), nullptr);
}

//==============================================================================
TEST (ProgramServices, InstallsTheCanvasRowsTheCheckboxPresenterAndTheIconThenTakesThemOut)
{
    // The factory is remembered because uninstalling has to restore exactly what was set before,
    // whether that was null or another factory.
    auto* before = getLayerUIFactory();
    installProgramServices();

    PuzzlePiecesPro puzzle;
    std::unique_ptr<LayerItem> row (puzzle.createLayerItem());
    EXPECT_NE (row, nullptr) << "rows come from the canvas";

    // Counts the reports a checkbox sends. It is declared before the checkbox that points to it,
    // so it outlives it.
    struct Recorder : SxControlChangedCallback
    {
        void controlChanged (juce::Component*) override { ++reports; }
        int reports = 0;
    } recorder;

    SxCheckbox checkbox ("moveImageCheckbox", "Move Image", &recorder);
    // Both directions are tried, so the state really changes at least once, and the count of 0
    // afterwards proves that presenting a state is not treated as a click.
    presentCheckboxState (checkbox, true);
    EXPECT_TRUE (checkbox.isChecked());
    presentCheckboxState (checkbox, false);
    EXPECT_FALSE (checkbox.isChecked());
    EXPECT_EQ (recorder.reports, 0) << "shown without a report";

    // The icon is a program resource and not one of the embedded pictures, so it is found under
    // this name only while the services are installed; the last check in this test shows the other
    // side.
    std::unique_ptr<SxImageRgbaBytes, void (*) (SxImageRgbaBytes*)> icon (loadNamedImage ("icon_png"),
                                                                          [] (SxImageRgbaBytes* p)
                                                                          {
                                                                              if (p != nullptr)
                                                                                  p->decRef();
                                                                          });
    ASSERT_NE (icon, nullptr);
    EXPECT_EQ (icon->width, 1024);

    uninstallProgramServices();
    EXPECT_EQ (getLayerUIFactory(), before);
    EXPECT_EQ (loadNamedImage ("icon_png"), nullptr);
}

TEST (ProgramServices, InstallsTheImageListNamesTheLayersTellTheirListsApartBy)
{
    GenericImageList list (false, false, {}, false);
    list.setName ("backgroundPaperImageList");
    installProgramServices();
    // The lookup goes from the list object to the name it was given, and works only between
    // install and uninstall: afterwards the same list, still named, gives an empty text.
    EXPECT_EQ (getImageListName (&list), "backgroundPaperImageList");
    uninstallProgramServices();
    EXPECT_EQ (getImageListName (&list), "");
}
