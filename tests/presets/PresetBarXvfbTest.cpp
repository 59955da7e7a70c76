// The preset bar inside the product's controller in a real 1280 x 800 window: the build for both looks,
// sliding, segment clicks and their delayed choices, the arrows, the buttons, enabling and the
// snapshots under snapshots/presets/.

#include "presets/PresetManager.h"

#include "PresetBarTestSupport.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/LayerRegistry.h"
#include "presets/PresetImageList.h"
#include "presets/PresetLibrary.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxScroller.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

namespace tessaly::test
{
namespace
{
    using ProductController = Recording<TessalyAppComponent>;

    /** Not layer based, so the style strip shows, with a second category of three styles. */
    struct CategoriesController : public Recording<TessalyAppComponent>
    {
        bool isLayerBased() override { return false; }

        void registerLayerTypes() override
        {
            // The base registers its own styles first, so "Collage" becomes the last category.
            // addStyle() takes no category, so the three calls below must follow
            // addStyleCategory() to land in the new one.
            TessalyAppComponent::registerLayerTypes();
            addStyleCategory ("Collage", {});
            std::vector<Layer*> effects;
            for (auto* prototype : getLayerPrototypes())
                if (prototype->getClassName() != "BackgroundLayer")
                    effects.push_back (prototype);
            // The index below is taken modulo the list's size, which would divide by zero on an
            // empty list. The assertion leaves the function before that.
            ASSERT_FALSE (effects.empty());
            for (size_t i = 0; i < 3; ++i)
                addStyle (effects[i % effects.size()]);
        }
    };

    /** One category with many styles, so the style strip overflows its view. */
    struct ManyStylesController : public Recording<TessalyAppComponent>
    {
        bool isLayerBased() override { return false; }

        void registerLayerTypes() override
        {
            TessalyAppComponent::registerLayerTypes();
            auto* category = getCurrentCategory();
            ASSERT_NE (category, nullptr);
            // Taken by value, because push_back() may reallocate the list and would leave a
            // reference to its front dangling. The list needs at least one style at this point,
            // and the entries added are all copies of that one.
            const auto first = category->styles.front();
            while (category->styles.size() < 12)
                category->styles.push_back (first);
        }
    };

    /** Two categories with a stored index past the last one. */
    struct StaleCategoryController : public CategoriesController
    {
        void registerLayerTypes() override
        {
            CategoriesController::registerLayerTypes();
            // Set after the registration, so nothing done there can overwrite it. With two
            // categories the valid indices are 0 and 1, which puts 7 well past the end.
            currentCategoryIndex = 7;
        }
    };

} // namespace

using PresetBarXvfb = PresetBarXvfbBase<ProductController>;
using PresetBarCategoriesXvfb = PresetBarXvfbBase<CategoriesController>;
using PresetBarStylesXvfb = PresetBarXvfbBase<ManyStylesController>;
using PresetBarStaleCategoryXvfb = PresetBarXvfbBase<StaleCategoryController>;

//==============================================================================
TEST_F (PresetBarXvfb, ProductBarIsTheListUnderATitleWithHiddenStyleStrip)
{
    auto& b = bar();
    ASSERT_TRUE (b.isBuilt());
    EXPECT_EQ (b.getHeight(), 155);
    EXPECT_EQ (b.getParentComponent(), controller.get());

    // These are the expression texts themselves, not resolved rectangles, so even a changed space
    // fails. At a parent width of 1280, for instance, scrollerParent starts at 60 and is 1280 - 60
    // - 110 = 1110 wide.
    const std::pair<const char*, const char*> golden[] = {
        { "mainInsideComponent", "0, 0, left + parent.width, top + parent.height" },
        { "scrollerParent", "60, 0, left + parent.width-60-110, top + 28" },
        { "PresetScrollerComponent", "(parent.width - 107) / 2, 0, left + 107, top + 28" },
        { "presetTabBarBackground", "0, 0, left + parent.width, top + 28" },
        { "leftArrowButton", "scrollerParent.left - 30, 0, left + 30, top + 28" },
        { "rightArrowButton", "scrollerParent.right, 0, left + 30, top + 28" },
        { "presetImageList", "0, 28, left + parent.width, top + 128" },
        { "presetArrowDownButton", "0, -1, left + 41, top + 30" },
        { "addPresetButton", "parent.width - 103, -8, left + 44, top + 44" },
        { "removePresetButton", "parent.width - 55, -8, left + 44, top + 44" },
        { "randomizeEffectButton", "parent.width - 150, -8, left + 44, top + 44" },
    };
    for (const auto& [id, expression] : golden)
        EXPECT_EQ (expressionOf (b, id), expression) << id;

    EXPECT_EQ (find (b, "appSelectionScrollerParent"), nullptr);
    EXPECT_EQ (b.getCategorySegments(), nullptr);
    // The product's controller is layer based, so the style strip is built but kept hidden. find()
    // also returns hidden components, which is why visibility is checked separately.
    EXPECT_FALSE (find (b, "scrollerParent")->isVisible());

    // The title sits where the style strip would be.
    juce::Label* title = nullptr;
    // The title is recognised by its text among the direct children of the inner component. Should
    // several labels carry the same text, the last one is taken.
    for (auto* child : find (b, "mainInsideComponent")->getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "PRESETS")
            title = label;
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (sx::getBoundsExpression (*title), "parent.width / 2 - 40, 0, left + 80, 30");
    EXPECT_EQ (title->findColour (juce::Label::textColourId), juce::Colour (67, 67, 67));
    EXPECT_FLOAT_EQ (title->getFont().getHeight(), 15.0f);
    EXPECT_TRUE (title->isVisible());

    // Show and hide exist but never show; randomize is hidden at the end of the build.
    ASSERT_NE (b.getShowButton(), nullptr);
    // The show button belongs to the controller rather than the bar, so it does not travel with
    // the bar when that slides out of the window. Its expression counts from the window's bottom:
    // 800 - 33 = 767.
    EXPECT_EQ (b.getShowButton()->getParentComponent(), controller.get());
    EXPECT_EQ (sx::getBoundsExpression (*b.getShowButton()), "0, parent.height - 33, left + 41, top + 30");
    EXPECT_FALSE (b.getShowButton()->isVisible());
    EXPECT_FALSE (find (b, "presetArrowDownButton")->isVisible());
    EXPECT_FALSE (find (b, "randomizeEffectButton")->isVisible());
    EXPECT_TRUE (find (b, "addPresetButton")->isVisible());

    const std::pair<const char*, const char*> tooltips[] = {
        { "addPresetButton", "Save Preset. This saves the current settings to a file located in the 'Style Browser' "
                             "and allows you to apply the settings to future projects." },
        { "removePresetButton",
          "Blue delete icons will appear on the preset thumbnails in the 'Style Browser'- use them to delete. If you "
          "delete a default preset (one that came with the app), go to the File menu in Preferences and choose "
          "'Rebuild Default Presets'." },
        { "randomizeEffectButton",
          "Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings." },
        { "presetArrowDownButton", "Click to hide the Style Browser." },
    };
    for (const auto& [name, tip] : tooltips)
        EXPECT_EQ (dynamic_cast<juce::Button*> (find (b, name))->getTooltip(), juce::String (tip)) << name;
    EXPECT_EQ (b.getShowButton()->getTooltip(), "Click to show the Style Browser.");
}

TEST_F (PresetBarXvfb, BackgroundWordsDecodeAsOpaqueGreys)
{
    struct Case
    {
        juce::uint32 packed;
        juce::uint8 grey;
    };
    // The packed word holds red in its top byte and alpha in its lowest, so 0x4d4d4dff is an
    // opaque grey of 0x4d. Read in JUCE's own ARGB order, the same word would be a partly
    // transparent colour with full blue.
    for (const auto& c : { Case { 0x4d4d4dffu, 0x4d }, Case { 0x343434ffu, 0x34 }, Case { 0x414141ffu, 0x41 } })
        EXPECT_EQ (SxColorComponent::colourFromPacked (c.packed), juce::Colour (c.grey, c.grey, c.grey))
            << std::hex << c.packed;

    // Child 0 is the rearmost component, so the background is painted before everything else in
    // the bar.
    auto* background = dynamic_cast<SxColorComponent*> (bar().getChildComponent (0));
    ASSERT_NE (background, nullptr);
    EXPECT_EQ (background->getColorValue(), 0x4d4d4dffu);
    EXPECT_EQ (background->getNumChildComponents(), 0) << "no category band with one category";
}

TEST_F (PresetBarXvfb, OpensOnceStartedStoresItAndDropsASecondSlide)
{
    auto& b = bar();
    // A closed bar keeps its full height and rests with its top edge exactly on the controller's
    // bottom edge.
    EXPECT_EQ (b.getY(), controller->getHeight()) << "closed before start-up";

    controller->appHasStarted();
    // Has to hold for the next steps to mean anything: the calls below are only dropped while a
    // slide is running.
    ASSERT_TRUE (b.getAnimator().isAnimating (&b));
    const auto heading = b.getAnimator().getComponentDestination (&b);
    b.openPanel(); // dropped while sliding
    b.closePanel();
    EXPECT_EQ (b.getAnimator().getComponentDestination (&b), heading);

    // Both conditions are needed. The animator only moves the component; the final expression and
    // the stored setting come from the timer that runs after the slide.
    ASSERT_TRUE (pumpUntil ([&] { return ! b.getAnimator().isAnimating (&b) && ! b.isTimerRunning (201); }, 3000));
    EXPECT_EQ (sx::getBoundsExpression (b), "0, parent.height - 155, left + parent.width, top + 155");
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 800 - 155, 1280, 155));
    EXPECT_EQ (controller->getAppSettingsFile()->getValue ("PresetManagerOpened"), "1");

    // A resize keeps it pinned by its expression.
    controller->setSize (1100, 700);
    // The top edge moves from 800 - 155 = 645 to 700 - 155 = 545 without another slide, since the
    // stored expression is evaluated against the new parent size.
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 700 - 155, 1100, 155));
    EXPECT_EQ (find (b, "presetImageList")->getBounds(), juce::Rectangle<int> (0, 28, 1100, 128));
    EXPECT_EQ (find (b, "addPresetButton")->getBounds(), juce::Rectangle<int> (1100 - 103, -8, 44, 44));

    b.closePanel();
    // Jumps to the end of the slide and calls the timer by hand, so the closed state can be
    // checked at once instead of being waited for.
    finishSlide (b, PresetManager::closedTimer);
    EXPECT_EQ (sx::getBoundsExpression (b), "0, parent.height, left + parent.width, top + 155");
    EXPECT_EQ (b.getY(), 700);
    EXPECT_EQ (controller->getAppSettingsFile()->getValue ("PresetManagerOpened"), "0");
}

TEST_F (PresetBarXvfb, ButtonsReachTheControllerAndTheList)
{
    auto& b = bar();
    controller->appHasStarted();
    // The mouse clicks further down aim at positions inside the bar, so the opening slide has to
    // be over first.
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (201); }, 3000));
    pumpFor (50);

    // Without a working image a chosen preset is lost.
    b.presetChosen ("/a.pre");
    EXPECT_TRUE (controller->chosen.isEmpty());

    // The controller enables the bar's buttons once a photo is open.
    openPhoto (*controller);
    controller->enableControls();
    b.presetChosen ("/a.pre");
    EXPECT_EQ (controller->chosen, juce::StringArray ("/a.pre"));

    UiDriver driver;
    auto* save = find (b, "addPresetButton");
    // The button starts 8 pixels above its parent, so its top 8 rows are clipped and cannot be
    // hit. Local y 30 is y 22 in the parent, well inside the visible part.
    driver.click (*save, { 22, 30 });
    EXPECT_EQ (controller->saveDialogs, 1);

    auto& list = *b.getPresetList();
    // The starting state is asserted so that the check after the click proves a change.
    ASSERT_FALSE (list.isDeleteModeActive());
    driver.click (*find (b, "removePresetButton"), { 22, 30 });
    EXPECT_TRUE (list.deleteOnlyMode);
    EXPECT_TRUE (list.isDeleteModeActive());

    // Randomize is hidden after the build and cannot be hit with the mouse, so the handler is
    // called directly.
    b.buttonClicked (dynamic_cast<juce::Button*> (find (b, "randomizeEffectButton")));
    EXPECT_EQ (controller->randomized, 1);

    b.presetDeleted ("/gone.pre");
    EXPECT_EQ (controller->changed, 1);
}

TEST_F (PresetBarXvfb, DisablingTouchesOnlyTheSegmentsAndButtons)
{
    auto& b = bar();
    b.setEnabled (false);
    EXPECT_FALSE (b.isBarEnabled());
    for (auto* name : { "addPresetButton", "removePresetButton", "randomizeEffectButton" })
        EXPECT_FALSE (find (b, name)->isEnabled()) << name;
    EXPECT_FALSE (b.getStyleSegments()->isStripEnabled());
    // The bar keeps its own enabled state as a component. JUCE reports a child as disabled when
    // its parent is, so switching off the bar itself would also switch off the preset list.
    EXPECT_TRUE (b.isEnabled());
    EXPECT_TRUE (b.getPresetList()->isEnabled());

    // A segment click while disabled delivers nothing.
    b.presetSegmentChosen (0, b.getStyleSegments(), b.getStyleSegments()->getSegmentButton (0));
    // Longer than the 400 ms a choice may wait for scrolling, so a choice that was only delayed
    // would have arrived by now.
    pumpFor (450);
    EXPECT_TRUE (controller->styles.empty());

    b.setEnabled (true);
    EXPECT_TRUE (find (b, "addPresetButton")->isEnabled());
    EXPECT_TRUE (b.getStyleSegments()->isStripEnabled());
}

TEST_F (PresetBarXvfb, SnapshotInTheWindowWithAPhoto)
{
    auto& b = bar();
    controller->installFactoryPresets (true);
    ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
    settle();
    controller->appHasStarted();
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (201); }, 3000));
    // Builds the panel a second time, now with the factory presets installed and a photo open. The
    // list is then expected to have content, which the child count below confirms before the
    // picture is taken.
    b.buildPanel();
    settle();
    pumpFor (200);
    EXPECT_GT (b.getPresetList()->getScroller()->getViewedComponent()->getNumChildComponents(), 0);

    EXPECT_TRUE (writeSnapshot (*window, "preset-bar.png", "presets").existsAsFile());
}

//==============================================================================
TEST_F (PresetBarCategoriesXvfb, TwoCategoriesBuildTheStripAndTheBand)
{
    auto& b = bar();
    ASSERT_TRUE (b.isBuilt());
    // The plain bar's 155 plus 30 for the category strip.
    EXPECT_EQ (b.getHeight(), 185);
    ASSERT_NE (b.getCategorySegments(), nullptr);
    EXPECT_EQ (b.getCategorySegments()->getSegmentCount(), 2);
    EXPECT_EQ (b.getStyleSegments()->getSegmentCount(), 3);

    // With categories the inner component moves down by 30, and the side margins of 60 and 110
    // pass from the style strip to the category strip. At a width of 1280 the category frame is
    // 1110 wide, which places its 202-pixel scroller at (1110 - 202) / 2 = 454.
    const std::pair<const char*, const char*> golden[] = {
        { "mainInsideComponent", "0, 30, left + parent.width, top + parent.height" },
        { "scrollerParent", "0, 0, left + parent.width, top + 28" },
        { "appSelectionScrollerParent", "60, 0, left + parent.width-60-110, top + 30" },
        { "appSelectionScroller", "(parent.width - 202) / 2, 0, left + 202, top + 30" },
        { "presetImageList", "0, 28, left + parent.width, top + 128" },
        { "presetArrowDownButton", "0, 0, left + 41, top + 30" },
    };
    for (const auto& [id, expression] : golden)
        EXPECT_EQ (expressionOf (b, id), expression) << id;

    auto* background = dynamic_cast<SxColorComponent*> (b.getChildComponent (0));
    ASSERT_NE (background, nullptr);
    // The band is a child of the background, not of the bar, so it stays behind all the bar's
    // other pieces.
    auto* band = dynamic_cast<SxColorComponent*> (background->getChildComponent (0));
    ASSERT_NE (band, nullptr);
    EXPECT_EQ (band->getColorValue(), 0x414141ffu);
    EXPECT_EQ (sx::getBoundsExpression (*band), "0, 0, left + parent.width, top + 30");

    // Category captions: black when selected, white otherwise; the controller's current is the last one.
    auto& strip = *b.getCategorySegments();
    EXPECT_EQ (strip.getSelectedButton(), strip.getSegmentButton (1));
    // Red is neither of the expected colours, so a missing caption fails the comparison instead of
    // dereferencing null. Note that the expected colours are the reverse of the style strip's,
    // where the selected caption is white.
    auto captionColour = [] (juce::Component* button)
    {
        auto* label = dynamic_cast<juce::Label*> (button->findChildWithID (PresetSegmentController::captionName));
        return label != nullptr ? label->findColour (juce::Label::textColourId) : juce::Colours::red;
    };
    EXPECT_EQ (captionColour (strip.getSegmentButton (1)), juce::Colours::black);
    EXPECT_EQ (captionColour (strip.getSegmentButton (0)), juce::Colours::white);
    EXPECT_TRUE (find (b, "scrollerParent")->isVisible());
}

TEST_F (PresetBarCategoriesXvfb, CategoryClickGoesToSelectCategory)
{
    auto& b = bar();
    auto& strip = *b.getCategorySegments();
    ASSERT_NE (b.getCategoryScroller(), nullptr);
    // The controller enables the bar once a photo is open.
    openPhoto (*controller);
    controller->enableControls();
    // A disabled bar drops segment clicks, so without this the click below would fail for a reason
    // that has nothing to do with categories.
    ASSERT_TRUE (b.isBarEnabled());
    controller->appHasStarted();
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (PresetManager::openedTimer); }, 3000));
    pumpFor (50);

    // Both segments fit, so the strip never scrolls and the choice lands at once.
    UiDriver driver;
    driver.click (*strip.getSegmentButton (0), strip.getSegmentButton (0)->getLocalBounds().getCentre());
    // The recording controller only notes the index and does not switch, so its current category
    // stays at 1. The selected button therefore shows what the strip did by itself.
    EXPECT_EQ (controller->categories, std::vector<int> { 0 });
    EXPECT_EQ (strip.getSelectedButton(), strip.getSegmentButton (0));

    // The selected segment no longer listens.
    driver.click (*strip.getSegmentButton (0), strip.getSegmentButton (0)->getLocalBounds().getCentre());
    EXPECT_EQ (controller->categories.size(), 1u);

    // A delayed choice through timer 351.
    PresetManager::pendingCategoryIndex = 1;
    b.timerCallback (PresetManager::pendingCategoryTimer);
    EXPECT_EQ (controller->categories, (std::vector<int> { 0, 1 }));
}

TEST_F (PresetBarCategoriesXvfb, SnapshotWithCategoriesAndStyles)
{
    auto& b = bar();
    controller->installFactoryPresets (true);
    openPhoto (*controller);
    controller->enableControls();
    // Selects a style explicitly, so the picture does not depend on which one the build chose.
    b.selectStyle (0);
    controller->appHasStarted();
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (201); }, 3000));
    pumpFor (100);
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, 800 - 185, 1280, 185));
    // Takes the bar alone, unlike the other snapshot, which takes the whole window.
    EXPECT_TRUE (writeSnapshot (b, "preset-bar-categories.png", "presets").existsAsFile());
}

//==============================================================================
TEST_F (PresetBarStylesXvfb, StyleClicksAndArrowsScrollTheStrip)
{
    auto& b = bar();
    auto& strip = *b.getStyleSegments();
    auto* scroller = b.getStyleScroller();
    ASSERT_EQ (strip.getSegmentCount(), 12);
    openPhoto (*controller);
    controller->enableControls();
    // Everything below depends on the overflow: a strip that fits would not scroll, and each
    // choice would be delivered at once.
    ASSERT_GT (b.getStyleStripHolder()->getWidth(), scroller->getViewWidth()) << "the strip overflows";
    // An overflowing strip gets a scroller as wide as its frame. A narrower one is centred at its
    // own width instead.
    EXPECT_EQ (sx::getBoundsExpression (*scroller), "0, 0, left + parent.width, top + 28");
    EXPECT_FALSE (find (b, "leftArrowButton")->isVisible());
    EXPECT_TRUE (find (b, "rightArrowButton")->isVisible());

    // A far segment must scroll: its choice waits 400 ms, and a second click replaces it.
    b.presetSegmentChosen (10, &strip, strip.getSegmentButton (10));
    EXPECT_TRUE (controller->styles.empty());
    EXPECT_TRUE (b.isTimerRunning (PresetManager::pendingStyleTimer));
    b.presetSegmentChosen (9, &strip, strip.getSegmentButton (9));
    ASSERT_TRUE (pumpUntil ([&] { return ! controller->styles.empty(); }, 2000));
    // The first click's choice was due 400 ms after it was made. Waiting this much longer shows
    // that 10 was replaced by 9 and does not arrive late.
    pumpFor (450);
    EXPECT_EQ (controller->styles, std::vector<int> { 9 });

    // Once the view rests centred on it, the same segment is delivered at once.
    ASSERT_TRUE (pumpUntil ([&] { return ! scroller->isTimerRunning (SxScroller::scrollToTimer); }, 2000));
    b.presetSegmentChosen (9, &strip, strip.getSegmentButton (9));
    EXPECT_EQ (controller->styles, (std::vector<int> { 9, 9 }));
    EXPECT_TRUE (find (b, "leftArrowButton")->isVisible());

    // The arrows step by four fifths of the view and stop at the ends.
    scroller->setViewPosition (0, 0);
    const int view = scroller->getViewWidth();
    b.buttonClicked (dynamic_cast<juce::Button*> (find (b, "rightArrowButton")));
    ASSERT_TRUE (pumpUntil ([&] { return ! scroller->isTimerRunning (SxScroller::scrollToTimer); }, 2000));
    // The furthest position is the strip's width minus the view's, so a step that would go beyond
    // it ends there. The order of magnitude of the strip depends on the captions, hence the jmin.
    EXPECT_EQ (scroller->getViewPositionX(),
               juce::jmin (PresetManager::arrowStep (view), b.getStyleStripHolder()->getWidth() - view));
}

TEST_F (PresetBarStylesXvfb, ArrowRuleOverAShortView)
{
    auto& b = bar();
    auto* scroller = b.getStyleScroller();
    auto* holder = b.getStyleStripHolder();

    // A 300-pixel view over a strip 100 pixels wider: one step of 240 ends at 100 and hides the right arrow.
    holder->setSize (400, 28);
    // The positioner is what applies the scroller's expression. It is removed before the size is
    // set, so that a later layout does not stretch the scroller back to its frame.
    scroller->setPositioner (nullptr);
    scroller->setSize (300, 28);
    scroller->setViewPosition (0, 0);
    // Called by hand so the arrows are judged by the sizes just set.
    b.scrollerVisibleAreaChanged (scroller);
    EXPECT_TRUE (find (b, "rightArrowButton")->isVisible());
    EXPECT_EQ (PresetManager::arrowStep (300), 240);
    b.buttonClicked (dynamic_cast<juce::Button*> (find (b, "rightArrowButton")));
    ASSERT_TRUE (pumpUntil ([&] { return ! scroller->isTimerRunning (SxScroller::scrollToTimer); }, 2000));
    // The step asks for 300 * 4 / 5 = 240, but the strip leaves only 400 - 300 = 100 to scroll. At
    // that end the right arrow has nothing more to reveal, while the left one can now go back.
    EXPECT_EQ (scroller->getViewPositionX(), 100);
    EXPECT_FALSE (find (b, "rightArrowButton")->isVisible());
    EXPECT_TRUE (find (b, "leftArrowButton")->isVisible());
    // Four fifths of 50 would be 40, yet 60 is expected: very short views do not follow the
    // fraction.
    EXPECT_EQ (PresetManager::arrowStep (50), 60);
}
} // namespace tessaly::test

namespace tessaly::test
{
TEST_F (PresetBarCategoriesXvfb, SelectStyleRepointsTheList)
{
    auto& b = bar();
    auto* category = controller->getCurrentCategory();
    ASSERT_NE (category, nullptr);
    ASSERT_EQ (category->styles.size(), 3u);

    // Going to 2 and then 1 makes the second round replace an existing choice, so a list still
    // pointing at the earlier style's folder is noticed.
    for (int index : { 2, 1 })
    {
        b.selectStyle (index);
        EXPECT_EQ (b.getStyleSegments()->getSelectedButton(), b.getStyleSegments()->getSegmentButton (index));
        EXPECT_EQ (b.getPresetList()->folderName, category->styles[(size_t) index]->getPresetFolderName());
    }
}
} // namespace tessaly::test

namespace tessaly::test
{
TEST_F (PresetBarStaleCategoryXvfb, StoredCategoryPastTheLastShowsTheLast)
{
    auto& b = bar();
    ASSERT_NE (b.getCategorySegments(), nullptr);
    // The stored 7 is brought back to 1, the last valid index of two categories, and the strip and
    // the styles must both agree with it.
    EXPECT_EQ (controller->getCurrentCategoryIndex(), 1);
    EXPECT_EQ (b.getCategorySegments()->getSelectedButton(), b.getCategorySegments()->getSegmentButton (1));
    EXPECT_EQ (b.getStyleSegments()->getSegmentCount(), 3) << "the last category's styles";
}

/** Every child the build placed by an expression follows a window resize. */
void checkResizeFollowsExpressions (GenericAppComponent& controller, PresetManager& b, int barHeight, bool categories)
{
    controller.appHasStarted();
    // The bar has to be at rest before the first resize, or the slide would still be moving it
    // while its bounds are compared. A failed assertion leaves only this helper, not the test that
    // called it.
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (PresetManager::openedTimer); }, 3000));

    // One size is smaller than the 1280 x 800 start in both directions and one is larger, so each
    // piece has to follow a shrinking and a growing window.
    for (const auto& size : { juce::Point<int> (1100, 700), juce::Point<int> (1500, 900) })
    {
        controller.setSize (size.x, size.y);
        const int w = size.x, top = categories ? 30 : 0;
        EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (0, size.y - barHeight, w, barHeight));
        // The frame is the visible window of the style strip. Without categories at a width of
        // 1100 it starts at 60 and is 930 wide, so the arrows belong at 30 and 990.
        const int frameX = categories ? 0 : 60, frameW = categories ? w : w - 60 - 110;

        struct Case
        {
            const char* id;
            juce::Rectangle<int> expected;
        };
        // The rectangles are worked out independently of the expression texts, so this checks how
        // those are evaluated. Each is relative to the piece's own parent: the list stays at y 28
        // even when the inner component has moved down by 30.
        const Case cases[] = {
            { "mainInsideComponent", { 0, top, w, barHeight } },
            { "scrollerParent", { frameX, 0, frameW, 28 } },
            { "presetTabBarBackground", { 0, 0, w, 28 } },
            { "leftArrowButton", { frameX - 30, 0, 30, 28 } },
            { "rightArrowButton", { frameX + frameW, 0, 30, 28 } },
            { "presetImageList", { 0, 28, w, 128 } },
            { "addPresetButton", { w - 103, -8, 44, 44 } },
            { "removePresetButton", { w - 55, -8, 44, 44 } },
            { "randomizeEffectButton", { w - 150, -8, 44, 44 } },
            { "presetArrowDownButton", { 0, categories ? 0 : -1, 41, 30 } },
        };
        for (const auto& c : cases)
        {
            auto* child = find (b, c.id);
            ASSERT_NE (child, nullptr) << c.id;
            EXPECT_EQ (child->getBounds(), c.expected) << c.id << " at " << w << " x " << size.y;
        }

        // The strip stays centred in its frame when it is narrower.
        auto* scroller = b.getStyleScroller();
        const int holder = b.getStyleStripHolder()->getWidth();
        // A 107-pixel strip in a 930-pixel frame starts at (930 - 107) / 2 = 411, rounded down. A
        // strip that does not fit is not checked here.
        if (holder < frameW)
        {
            EXPECT_EQ (scroller->getBounds(), juce::Rectangle<int> ((frameW - holder) / 2, 0, holder, 28));
        }
        // Measured in the controller's coordinates, because the button is its child and not the
        // bar's.
        EXPECT_EQ (b.getShowButton()->getBounds(), juce::Rectangle<int> (0, size.y - 33, 41, 30));

        if (categories)
        {
            EXPECT_EQ (find (b, "appSelectionScrollerParent")->getBounds(),
                       juce::Rectangle<int> (60, 0, w - 60 - 110, 30));
            const int strip = b.getCategorySegments()->getWidth();
            // The 170 is the sum of the two margins, 60 and 110. At a width of 1100, a strip of
            // 202 pixels starts at (930 - 202) / 2 = 364 inside its frame.
            EXPECT_EQ (b.getCategoryScroller()->getBounds(),
                       juce::Rectangle<int> ((w - 170 - strip) / 2, 0, strip, 30));
        }
        else
        {
            for (auto* child : find (b, "mainInsideComponent")->getChildren())
            {
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == "PRESETS")
                {
                    // The title is centred on the full width, not on the frame: at 1100 it starts
                    // at 550 - 40 = 510.
                    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (w / 2 - 40, 0, 80, 30));
                }
            }
        }
    }
}

TEST_F (PresetBarXvfb, ResizeMovesEveryPieceByItsExpression)
{
    // The height and the flag belong together: 155 goes with one category, and 185 with the
    // additional strip of 30.
    checkResizeFollowsExpressions (*controller, bar(), 155, false);
}

TEST_F (PresetBarCategoriesXvfb, ResizeMovesEveryPieceByItsExpression)
{
    checkResizeFollowsExpressions (*controller, bar(), 185, true);
}
} // namespace tessaly::test
