/*
 * Builds and runs the preset bar: strips of styles and categories, a thumbnail list and a few
 * buttons. The first buildPanel creates the whole component tree, and later calls refresh the list
 * for the selected style. A segment click scrolls its strip and reaches the callback at once or,
 * if the strip moves, after a timer. A thumbnail click travels from the list through presetChosen
 * and loadPreset to the callback. Opening and closing slide the panel, and a timer then fixes its
 * final place and stores the state.
 */
#include "presets/PresetManager.h"

#include "presets/PresetImageList.h"

#include "app/GenericAppComponent.h"
#include "app/StyleCategory.h"
#include "imaging/SxPaths.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxUiImages.h"

// Written by presetSegmentChosen and read by timerCallback when the delay is over. A second click
// before that replaces the value and restarts the timer, so the latest choice is the one
// delivered.
int PresetManager::pendingStyleIndex = 0;
int PresetManager::pendingCategoryIndex = 0;

namespace
{
// The bounds strings repeat these heights as literals: the list starts at "0, 28" and the category
// band ends at "top + 30". A change here needs the same change there.
constexpr int stripHeight = 28;
constexpr int categoryBand = 30;

juce::String decimal (int value) { return juce::String (value); }

// Opacity 1 with a transparent overlay colour makes the button draw its artwork untinted in all
// three states. With resizeToImage the button takes the picture's size at once, until its bounds
// are set.
void noOverlay (juce::ImageButton& button, const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                bool resizeToImage, bool keepProportions)
{
    button.setImages (resizeToImage, true, keepProportions, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f,
                      juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack);
}

// The three looks of the strip artwork.
juce::String appearance (bool hostGroup, bool categories)
{
    return hostGroup ? "host" : (categories ? "categories" : "plain");
}

#if JUCE_DEBUG
// Counts the bars alive. It is lowered at the end of the destructor, so one bar must be gone
// before the next is made, or the assertion in the constructor fires.
int liveBars = 0;
#endif
} // namespace

PresetManager::PresetManager (GenericAppComponent* owner) : controller (owner)
{
#if JUCE_DEBUG
    // The delayed choices live in two process-wide integers.
    jassert (liveBars == 0);
    ++liveBars;
#endif
}

PresetManager::~PresetManager()
{
    // These three timers are served by dockTimerCallback, so they stop before destroyDock takes
    // the dock away.
    stopTimer (expandAnimationTimer);
    stopTimer (listRelayoutTimer);
    stopTimer (pendingPresetTimer);
    destroyDock();
    for (int id : { (int) closedTimer, (int) openedTimer, (int) pendingStyleTimer, (int) pendingCategoryTimer })
        stopTimer (id);

    // False leaves the moving components where they stand instead of sending them to their
    // destinations. The animator lets go of them before they are deleted below.
    animator.cancelAllAnimations (false);
    // This button is a child of the controller, or of nothing without one, so deleteAllChildren
    // does not reach it.
    delete showButton;
    // The strip holder is a plain component: its segments are not deleted with it.
    delete styleSegments;
    styleSegments = nullptr;
    deleteAllChildren();
    masterReference.clear();
#if JUCE_DEBUG
    --liveBars;
#endif
}

//==============================================================================
bool PresetManager::isHostGroup() { return controller != nullptr && controller->isHost (7); }

// Decides the layout of the whole bar: the band, the 30 pixel offset of the inside area and the
// artwork. One category or none leaves nothing to choose. A missing controller excludes nothing,
// so two names are enough then. remakeStyleSegments asks again, so the answer should not change
// once the bar is built.
bool PresetManager::showsCategoryStrip()
{
    if (callback == nullptr || isHostGroup() || callback->getCategoryNames().size() <= 1)
        return false;

    return controller == nullptr || ! (controller->isHost (2) || controller->isHost (9) || controller->isHost (10));
}

// The parent takes the button as a child, and the normal picture also serves while the pointer is
// over it. The name is what buttonClicked goes by, so renaming a button here cuts it off from its
// action.
juce::ImageButton* PresetManager::makeButton (juce::Component& parent, const juce::String& name,
                                              const juce::String& normal, const juce::String& pressed,
                                              bool keepProportions, bool resizeToImage)
{
    auto* button = new juce::ImageButton (name);
    const auto up = getArtwork (normal), down = getArtwork (pressed);
    noOverlay (*button, up, up, down, resizeToImage, keepProportions);
    button->addListener (this);
    parent.addAndMakeVisible (button);
    return button;
}

void PresetManager::buildPanel()
{
    // The list is created in buildFirstTime, so its presence tells whether the bar has been built.
    if (presetList == nullptr)
    {
        buildFirstTime();
        return;
    }

    // Later calls only re-point the list to the selected style.
    int index = 0;
    // The selected button's name is read as its index: "2" gives 2, and text without a leading
    // number gives 0. With no selection the first style is used.
    if (styleSegments != nullptr)
        if (auto* selected = styleSegments->getSelectedButton())
            index = selected->getName().getIntValue();

    // An index outside the category or an empty style slot leaves the folder name as it was; the
    // rebuild below then rereads the same folder.
    if (controller != nullptr)
        if (auto* category = controller->getCurrentCategory())
            if (juce::isPositiveAndBelow (index, (int) category->styles.size()) &&
                category->styles[(size_t) index] != nullptr)
                presetList->folderName = category->styles[(size_t) index]->getPresetFolderName();

    presetList->rebuild();
}

// Creates the components in an order that matters: the arrows are placed by the frame of step 3,
// step 10 measures the strip filled in step 9, and the closing resized needs the category strip of
// step 14.
void PresetManager::buildFirstTime()
{
    const bool hostGroup = isHostGroup();
    const bool categories = showsCategoryStrip();
    const auto look = appearance (hostGroup, categories);

    // 1: background, with the band behind the category strip
    background = new SxColorComponent();
    background->setColorValue (hostGroup ? 0x343434ffu : 0x4d4d4dffu);
    addAndMakeVisible (background);
    sx::setBounds (*background, "0, 0, left + parent.width, top + parent.height");

    if (! hostGroup && categories)
    {
        auto* band = new SxColorComponent();
        band->setColorValue (0x414141ffu);
        background->addAndMakeVisible (band);
        sx::setBounds (*band, "0, 0, left + parent.width, top + 30");
    }

    // 2: the inside area
    insideArea = new SxComponent (juce::String());
    insideArea->setComponentID ("mainInsideComponent");
    addAndMakeVisible (insideArea);
    sx::setBounds (*insideArea, categories && ! hostGroup ? "0, 30, left + parent.width, top + parent.height"
                                                          : "0, 0, left + parent.width, top + parent.height");

    // 3: the style strip's frame
    scrollerParent = new SxComponent (juce::String());
    scrollerParent->setComponentID ("scrollerParent");
    insideArea->addAndMakeVisible (scrollerParent);
    // Without categories the frame keeps 60 pixels free on the left and 110 on the right, where
    // the save button starts 103 pixels from the edge. In a parent 800 wide the frame is 800 - 60
    // - 110 = 630 wide and ends at 690.
    sx::setBounds (*scrollerParent, categories ? "0, 0, left + parent.width, top + " + decimal (stripHeight)
                                               : "60, 0, left + parent.width-60-110, top + " + decimal (stripHeight));

    // 4: the style scroller
    styleScroller = new SxScroller ("PresetScroller");
    styleScroller->setComponentID ("PresetScrollerComponent");
    scrollerParent->addAndMakeVisible (styleScroller);
    styleScroller->addMouseListener (this, true);
    styleScroller->setInterceptsMouseClicks (true, true);
    sx::setBounds (*styleScroller, "0, 0, left + parent.width, top + " + decimal (stripHeight));
    styleScroller->setScrollBarsShown (false, true);
    styleScroller->scrollsHorizontally = true;
    // Scroll movements now arrive in visibleAreaChanged, which keeps the arrows up to date.
    styleScroller->callback = this;
    styleScroller->wheelScrollsHorizontally = true;

    // 5: the holder of the style segments
    styleStripHolder = new juce::Component();
    // The width is provisional: addStyleSegments sets the real one once the number of styles is
    // known.
    styleStripHolder->setBounds (0, 0, 32, stripHeight);
    styleStripHolder->setVisible (true);

    // 6: the tab bar background
    auto* tabBar = new juce::ImageComponent();
    tabBar->setComponentID ("presetTabBarBackground");
    tabBar->setImage (getArtwork ("presetbar.tabbar." + look), juce::RectanglePlacement::stretchToFit);
    insideArea->addAndMakeVisible (tabBar);
    sx::setBounds (*tabBar, "0, 0, left + parent.width, top + " + decimal (stripHeight));

    // 7: the arrows
    auto arrow = [this] (const juce::String& name, const juce::String& role, const juce::String& bounds)
    {
        auto* button = new juce::ImageButton (name);
        const auto normal = getArtwork (role), pressed = getArtwork (role + ".pressed");
        noOverlay (*button, normal, normal, pressed, false, true);
        insideArea->addAndMakeVisible (button);
        sx::setBounds (*button, bounds);
        button->addListener (this);
        return button;
    };
    // The bounds strings refer to scrollerParent by its component ID, so the frame must keep that
    // ID and stay a sibling of the arrows inside insideArea.
    leftArrow = arrow ("leftArrowButton", "presetbar.arrow.left",
                       "scrollerParent.left - 30, 0, left + 30, top + " + decimal (stripHeight));
    rightArrow = arrow ("rightArrowButton", "presetbar.arrow.right",
                        "scrollerParent.right, 0, left + 30, top + " + decimal (stripHeight));
    // The strip starts at position 0, so there is nothing to the left to scroll to.
    leftArrow->setVisible (false);

    // 8: the thumbnails
    presetList = new PresetImageList (juce::String(), false);
    presetList->setName ("presetImageList");
    presetList->setComponentID ("presetImageList");
    insideArea->addAndMakeVisible (presetList);
    presetList->callback = this;
    presetList->setOpaque (true);
    sx::setBounds (*presetList, "0, 28, left + parent.width, top + 128");
    presetList->rebuild();

    // 9: the style segments
    addStyleSegments();

    // 10: a short strip is centred and needs no arrows
    if (styleStripHolder->getWidth() < scrollerParent->getWidth())
    {
        centreStrip (styleScroller, styleStripHolder, scrollerParent);
        leftArrow->setVisible (false);
        rightArrow->setVisible (false);
    }

    // 11: the scroller shows the strip and stays above the tab bar image
    styleScroller->setViewedComponent (styleStripHolder, true);
    styleScroller->setAlwaysOnTop (true);
    scrollerParent->setAlwaysOnTop (true);
    styleScroller->setScrollBarThickness (0);
    styleStripHolder->addMouseListener (styleScroller, true);
    // Runs after the scroller has its strip, because it compares the strip's width with the view.
    // Its answer replaces the arrow visibility set in steps 7 and 10.
    updateArrows();

    // 12: a layer-based controller shows a title in place of the style strip
    if (controller != nullptr && controller->isLayerBased())
    {
        // Hiding the frame also takes the arrows away: resized, at the end of this method, runs
        // updateArrows again, and that tests the frame's visibility.
        scrollerParent->setVisible (false);
        titleLabel = new SxLabel (juce::String(), juce::String());
        titleLabel->setFont (juce::Font (15.0f, juce::Font::plain));
        titleLabel->setJustificationType (juce::Justification::centred);
        titleLabel->setColour (juce::Label::textColourId, juce::Colour (67, 67, 67));
        titleLabel->setText ("PRESETS", juce::dontSendNotification);
        insideArea->addAndMakeVisible (titleLabel);
        sx::setBounds (*titleLabel, "parent.width / 2 - 40, 0, left + 80, 30");
    }

    // 13: the hide button, never made visible in this product
    {
        auto* hide = new juce::ImageButton ("presetArrowDownButton");
        const auto image = getArtwork (categories ? "presetbar.hide.categories" : "presetbar.hide.plain");
        noOverlay (*hide, image, image, image, true, true);
        addChildComponent (hide);
        hide->addListener (this);
        sx::setBounds (*hide, categories ? "0, 0, left + 41, top + 30" : "0, -1, left + 41, top + 30");
        hide->setTooltip ("Click to hide the Style Browser.");
    }

    // 14: the category strip
    if (categories)
    {
        categoryScrollerParent = new SxColorComponent();
        categoryScrollerParent->setColorValue (0x4d4d4dffu);
        categoryScrollerParent->setComponentID ("appSelectionScrollerParent");
        background->addAndMakeVisible (categoryScrollerParent);
        sx::setBounds (*categoryScrollerParent, "60, 0, left + parent.width-60-110, top + 30");

        categoryScroller = new SxScroller ("appSelectionScroller");
        categoryScroller->setComponentID ("appSelectionScroller");
        categoryScrollerParent->addAndMakeVisible (categoryScroller);
        categoryScroller->addMouseListener (this, true);
        categoryScroller->setInterceptsMouseClicks (true, true);
        sx::setBounds (*categoryScroller, "0, 0, left + parent.width, top + 30");
        categoryScroller->setScrollBarsShown (false, true);
        categoryScroller->scrollsHorizontally = true;
        categoryScroller->callback = this;

        const auto names = callback->getCategoryNames();
        const auto middle = getArtwork ("presetbar.category.middle.normal");
        const auto middleSelected = getArtwork ("presetbar.category.middle.selected");
        const auto last = getArtwork ("presetbar.category.last.normal");
        const auto lastSelected = getArtwork ("presetbar.category.last.selected");

        categorySegments = new PresetSegmentController (false);
        categorySegments->setName ("appSelectionSegmentController");
        const juce::uint8 colours[8] { 255, 0, 0, 0, 255, 255, 255, 255 };
        std::copy (std::begin (colours), std::end (colours), categorySegments->captionColours);
        // Each category gets half the width of the middle artwork. The division comes first and
        // drops the remainder: a picture 201 wide and 4 names give 100 * 4 = 400 pixels.
        categorySegments->setSize (middle.getWidth() / 2 * (int) names.size(), categoryBand);
        categorySegments->callback = this;
        for (size_t i = 0; i < names.size(); ++i)
        {
            // The last segment has end artwork of its own, while the others share the middle
            // pictures.
            const bool isLast = i + 1 == names.size();
            categorySegments->addSegment (isLast ? last : middle, isLast ? last : middle,
                                          isLast ? lastSelected : middleSelected, names[i]);
        }
        categorySegments->build();
        categorySegments->setAlwaysOnTop (true);

        categoryScroller->setViewedComponent (categorySegments, true);
        categoryScroller->setAlwaysOnTop (true);
        categoryScrollerParent->setAlwaysOnTop (true);
        categoryScroller->setScrollBarThickness (0);
        categorySegments->addMouseListener (categoryScroller, true);
    }

    // 15: the show button lives in the controller's component, never made visible here
    {
        showButton = new juce::ImageButton ("upArrowButton");
        const auto image = getArtwork ("presetbar.show");
        noOverlay (*showButton, image, image, image, true, true);
        showButton->setAlpha (1.0f);
        showButton->addListener (this);
        showButton->setTooltip ("Click to show the Style Browser.");
        if (controller != nullptr)
            controller->addChildComponent (showButton);
        // Set after the button has joined the controller, since parent.height refers to the
        // controller's height and not to the bar's.
        sx::setBounds (*showButton, "0, parent.height - 33, left + 41, top + 30");
    }

    // 16-18: save, delete, randomize; with the category strip the pressed look is the resting one
    auto pair = [categories] (const juce::String& role)
    {
        return categories ? std::pair<juce::String, juce::String> (role + ".pressed", role)
                          : std::pair<juce::String, juce::String> (role, role + ".pressed");
    };

    const auto save = pair ("presetbar.save");
    saveButton = makeButton (*this, "addPresetButton", save.first, save.second, false, false);
    // The button is taller than the strip it sits on: from -8 to 36, its middle falls at y = 14,
    // half of the 28 pixel strip height. The two buttons below use the same offset.
    sx::setBounds (*saveButton, "parent.width - 103, -8, left + 44, top + 44");
    saveButton->setTooltip ("Save Preset. This saves the current settings to a file located in the 'Style Browser' "
                            "and allows you to apply the settings to future projects.");

    const auto remove = pair ("presetbar.delete");
    deleteButton = makeButton (*this, "removePresetButton", remove.first, remove.second, true, false);
    sx::setBounds (*deleteButton, "parent.width - 55, -8, left + 44, top + 44");
    deleteButton->setTooltip ("Blue delete icons will appear on the preset thumbnails in the 'Style Browser'- use "
                              "them to delete. If you delete a default preset (one that came with the app), go to "
                              "the File menu in Preferences and choose 'Rebuild Default Presets'.");

    const auto randomize = pair ("presetbar.randomize");
    randomizeButton = makeButton (*this, "randomizeEffectButton", randomize.first, randomize.second, true, false);
    sx::setBounds (*randomizeButton, "parent.width - 150, -8, left + 44, top + 44");
    randomizeButton->setTooltip (
        "Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust settings.");
    randomizeButton->setAlwaysOnTop (true);
    // The controller offers randomizing through its own controls.
    randomizeButton->setVisible (false);

    // Centres the category strip, which has not been placed by width so far, and refreshes the
    // arrows after the visibility change of step 12.
    resized();
}

// Replaces the segments without building them: addStyleSegments calls build afterwards and gives
// the holder its width. The holder must exist, which the caller has tested. The old selection is
// not carried over to the new strip.
void PresetManager::remakeStyleSegments (const juce::StringArray& names)
{
    if (styleSegments != nullptr)
    {
        styleStripHolder->removeChildComponent (styleSegments);
        delete styleSegments;
        styleSegments = nullptr;
    }

    styleSegments = new PresetSegmentController (false);
    styleSegments->setName ("presetSegmentController");
    styleStripHolder->addAndMakeVisible (styleSegments);
    // The segments follow the holder's size, so the later setBounds on the holder in
    // addStyleSegments stretches them too.
    sx::setBounds (*styleSegments, "0, 0, left + parent.width, top + parent.height");
    styleSegments->callback = this;

    const auto look = "presetbar.style." + appearance (isHostGroup(), showsCategoryStrip());
    const auto middle = getArtwork (look + ".middle.normal"), middleSelected = getArtwork (look + ".middle.selected");
    const auto last = getArtwork (look + ".last.normal"), lastSelected = getArtwork (look + ".last.selected");

    for (int i = 0; i < names.size(); ++i)
    {
        // A single style counts as the last one and gets the end artwork; an empty list adds no
        // segment.
        const bool isLast = i + 1 == names.size();
        styleSegments->addSegment (isLast ? last : middle, isLast ? last : middle,
                                   isLast ? lastSelected : middleSelected, names[i]);
    }
}

void PresetManager::addStyleSegments()
{
    if (styleStripHolder == nullptr)
        return;

    const auto names = getStyleNames();
    remakeStyleSegments (names);
    styleSegments->build();
    styleSegments->setAlwaysOnTop (true);

    // The holder is as long as all its segments together: 5 styles with a default width of 80 give
    // 400 pixels, and no styles give 0. This width is what centreStrip and updateArrows compare
    // with the space available.
    styleStripHolder->setBounds (0, 0, styleSegments->getDefaultSegmentWidth() * names.size(), stripHeight);
}

// Brings the style strip in line with the controller's current category. It does nothing before
// the bar is built, as the three pointers are set in buildFirstTime.
void PresetManager::rebuildStyleSegments()
{
    if (styleStripHolder == nullptr || styleScroller == nullptr || scrollerParent == nullptr)
        return;

    // The new segments come before buildPanel, which reads the selected segment to find the folder
    // for the list.
    addStyleSegments();
    centreStrip (styleScroller, styleStripHolder, scrollerParent);
    buildPanel();

    if (listExpanded)
    {
        // The expanded layout runs last because centreStrip has just given the scroller the bounds
        // of the collapsed bar.
        layoutTabBar();
        layoutList();
    }
}

// Centres a strip that is shorter than its frame and lets a longer one fill the frame and scroll.
// A holder of 270 in a frame of 630 puts the scroller at (630 - 270) / 2 = 180. The bounds are an
// expression and follow the frame, but the choice between the two cases is made here, so resized
// calls this again.
void PresetManager::centreStrip (SxScroller* scroller, juce::Component* holder, juce::Component* frame)
{
    if (scroller == nullptr || holder == nullptr || frame == nullptr)
        return;

    const auto height = decimal (scroller->getHeight());
    if (holder->getWidth() < frame->getWidth())
        sx::setBounds (*scroller, "(parent.width - " + decimal (holder->getWidth()) + ") / 2, 0, left + " +
                                      decimal (holder->getWidth()) + ", top + " + height);
    else
        sx::setBounds (*scroller, "0, 0, left + parent.width, top + " + height);
}

//==============================================================================
juce::StringArray PresetManager::getStyleNames()
{
    // Stays empty without a controller or a current category, which leads to a strip of zero
    // width.
    juce::StringArray names;
    if (controller != nullptr)
        if (auto* category = controller->getCurrentCategory())
            for (auto* style : category->styles)
                if (style != nullptr)
                    names.add (style->getDefaultName());
    return names;
}

void PresetManager::selectStyleByName (const juce::String& name)
{
    // The names are searched in the segments, so the bar is built first if it has to be.
    if (presetList == nullptr || styleSegments == nullptr)
        buildPanel();
    if (styleSegments == nullptr)
        return;

    // Letter case is ignored. The loop goes on after a match, so with equal names the last one
    // ends up selected; without a match the selection stays.
    const auto names = styleSegments->getSegmentNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].equalsIgnoreCase (name))
            selectStyle (i);
}

// Moves the highlight and the list to a style from code. Unlike a click through
// presetSegmentChosen, this method does not itself call styleChosen or scroll the strip.
void PresetManager::selectStyle (int index)
{
    if (presetList == nullptr || styleSegments == nullptr)
        buildPanel();
    if (presetList == nullptr || styleSegments == nullptr)
        return;

    styleSegments->setSelectedSegment (index);

    if (controller != nullptr)
        if (auto* category = controller->getCurrentCategory())
            if (juce::isPositiveAndBelow (index, (int) category->styles.size()) &&
                category->styles[(size_t) index] != nullptr)
                presetList->folderName = category->styles[(size_t) index]->getPresetFolderName();

    presetList->rebuild();
}

// Needs the category strip: without one it returns before the styles are touched.
void PresetManager::showCategory (int index)
{
    if (categorySegments == nullptr || categoryScroller == nullptr)
        return;

    categorySegments->setSelectedSegment (index);
    if (callback != nullptr)
    {
        const auto names = callback->getCategoryNames();
        if (juce::isPositiveAndBelow (index, (int) names.size()))
            setCategoryTitle (names[(size_t) index]);
    }
    // The style names come from the controller's current category and not from index, so the
    // controller must have switched category before this call.
    rebuildStyleSegments();

    // Puts the middle of the segment in the middle of the view. With segments 100 wide, index 3
    // and a view of 300, the target is 300 + 50 - 150 = 200.
    const float target = (float) categorySegments->getWidthOfFirstSegments (index) +
                         (float) categorySegments->getSegmentWidth (index) * 0.5f -
                         (float) categoryScroller->getViewWidth() * 0.5f;
    categoryScroller->scrollTo ({ (int) target, 0 }, false, true);
}

void PresetManager::setCategoryTitle (const juce::String& name)
{
    // Only a titled background shows the category; this bar's plain one has no title.
    juce::ignoreUnused (name);
}

juce::String PresetManager::getEffectPresetsFolder()
{
    // The trailing slash is part of the result: getPresetFolder appends a folder name directly to
    // it.
    return SxPaths::getProductDataFolder().getFullPathName() + "/EffectPresets/";
}

juce::String PresetManager::getLayerPresetsFolder()
{
    return SxPaths::getProductDataFolder().getFullPathName() + "/Layer_Presets/";
}

// A layer-based controller, or none, uses the common folder. Otherwise the first effect layer
// names the subfolder, so a layer with the folder "Retro" gives a path ending in
// "EffectPresets/Retro/".
juce::String PresetManager::getPresetFolder()
{
    if (controller == nullptr || controller->isLayerBased())
        return getEffectPresetsFolder();

    juce::String folder;
    if (auto* first =
            controller->getLayerManager() != nullptr ? controller->getLayerManager()->getFirstEffectLayer() : nullptr)
        folder = first->getPresetFolderName();
    return getEffectPresetsFolder() + folder + "/";
}

void PresetManager::setPresetPreview (const juce::String& path, SxImageRgbaBytes* image)
{
    if (presetList != nullptr)
        presetList->setRenderedPreview (path, image);
}

void PresetManager::clearRenderedPreviews()
{
    if (presetList != nullptr)
        presetList->clearRenderedPreviews();
}

//==============================================================================
void PresetManager::presetChosen (const juce::String& path)
{
    // The docked bar is asked first, and true means it has dealt with the click.
    if (choosePresetWhileDocked (path))
        return;

    // A choice still waiting is dropped before this one loads, so that its timer cannot replace
    // the newer preset afterwards.
    pendingPresetPath.clear();
    stopTimer (pendingPresetTimer);
    loadPreset (path);
}

void PresetManager::loadPreset (const juce::String& path)
{
    // Without a working image there is nothing to apply a preset to, and the click has no effect.
    if (callback != nullptr && controller != nullptr && controller->getWorkingImage() != nullptr)
        callback->presetChosen (path);
}

void PresetManager::presetDeleted (const juce::String&)
{
    // The path is not passed on: the owner just learns that the set of presets has changed.
    if (callback != nullptr)
        callback->presetsChanged();
}

// Serves both strips and tells them apart by pointer; a strip that is neither of them is ignored.
// The choice is reported at once when the strip stands still, and otherwise after delayedChoiceMs,
// which gives the scroll time to run first.
void PresetManager::presetSegmentChosen (int index, PresetSegmentController* strip, juce::Component* button)
{
    if (! enabled || strip == nullptr || button == nullptr)
        return;

    const bool isStyle = strip == styleSegments;
    if (! isStyle && strip != categorySegments)
        return;

    auto* scroller = isStyle ? styleScroller : categoryScroller;
    if (scroller == nullptr)
        return;

    // Centres the clicked segment: a button at x = 400, 100 wide, in a view of 300 gives 50 + 400
    // - 150 = 300.
    const float target =
        (float) button->getWidth() * 0.5f + (float) button->getX() - (float) scroller->getViewWidth() * 0.5f;
    const bool moves = scroller->scrollTo ({ (int) target, 0 }, false, true);
    const int timer = isStyle ? pendingStyleTimer : pendingCategoryTimer;
    // Stopped in both cases, so an older choice still waiting on this strip cannot arrive after
    // the new one.
    stopTimer (timer);

    if (! moves)
    {
        if (callback != nullptr)
        {
            if (isStyle)
                callback->styleChosen (index);
            else
                callback->selectCategory (index, 0, true);
        }
        // Nothing after the callback uses strip or button, because a change of style or category
        // can lead back to remakeStyleSegments, which deletes the style segments.
        return;
    }

    (isStyle ? pendingStyleIndex : pendingCategoryIndex) = index;
    startTimer (timer, delayedChoiceMs);
}

void PresetManager::visibleAreaChanged (SxScroller* scroller, const juce::Rectangle<int>&)
{
    scrollerVisibleAreaChanged (scroller);
}

void PresetManager::scrollerVisibleAreaChanged (SxScroller* scroller)
{
    // The category scroller reports here as well, but it has no arrows to update.
    if (scroller != nullptr && scroller == styleScroller)
        updateArrows();
}

void PresetManager::updateArrows()
{
    if (leftArrow == nullptr || rightArrow == nullptr || styleScroller == nullptr || styleStripHolder == nullptr)
        return;

    const bool shown = scrollerParent == nullptr || scrollerParent->isVisible();
    // The overflow is the largest scroll position. A strip of 900 in a view of 630 gives 270: at x
    // = 0 the right arrow shows, at 270 the left one, and both in between. A strip that fits gives
    // zero or less and hides both.
    const int overflow = styleStripHolder->getWidth() - styleScroller->getViewWidth();
    const int x = styleScroller->getViewPositionX();
    leftArrow->setVisible (shown && overflow > 0 && x > 0);
    rightArrow->setVisible (shown && overflow > 0 && x < overflow);
}

void PresetManager::scrollArrow (bool right)
{
    if (styleScroller == nullptr || styleScroller->getViewedComponent() == nullptr)
        return;

    const int view = styleScroller->getViewWidth();
    const int step = arrowStep (view);
    // Cut off at 0 because a strip shorter than the view would give jlimit an upper limit below
    // its lower one. With a limit of 270, a step of 200 to the right from 150 stops at 270 instead
    // of 350.
    const int limit = juce::jmax (styleScroller->getViewedComponent()->getWidth() - view, 0);
    const int x = juce::jlimit (0, limit, styleScroller->getViewPositionX() + (right ? step : -step));
    styleScroller->scrollTo ({ x, 0 }, false, true);
}

//==============================================================================
void PresetManager::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    const auto name = button->getName();

    // The tab is recognised by pointer and the other buttons by name. The null test above matters
    // here: once the tab is deleted, expandTab gives null, and a null button would match it.
    if (button == expandTab.getComponent())
        expandTabClicked();
    else if (name == "changeAppButton")
    {
        if (callback == nullptr)
            return;

        juce::PopupMenu menu;
        const auto names = callback->getCategoryNames();
        // Item ids start at 1 because a menu closed without a choice returns 0. The third category
        // has id 3 and becomes index 2 again in the callback below.
        for (size_t i = 0; i < names.size(); ++i)
            menu.addItem ((int) i + 1, names[i], true, false);
        if (controller != nullptr)
            menu.setLookAndFeel (&controller->getLookAndFeel());

        // The menu answers later, when the bar may already be deleted; the safe pointer is null
        // then.
        juce::Component::SafePointer<PresetManager> bar (this);
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (button),
                            [bar] (int result)
                            {
                                if (result > 0 && bar != nullptr && bar->callback != nullptr)
                                    bar->callback->selectCategory (result - 1, 0, true);
                            });
    }
    else if (name == "presetArrowDownButton")
        closePanel();
    else if (name == "upArrowButton")
        openPanel();
    else if (name == "addPresetButton")
    {
        if (controller != nullptr)
            controller->showSavePresetDialog();
    }
    else if (name == "removePresetButton")
    {
        if (presetList != nullptr)
        {
            // Set before the toggle, so that the list already knows which icons to show when it
            // changes mode.
            presetList->deleteOnlyMode = true;
            presetList->toggleDeleteMode();
        }
    }
    else if (name == "randomizeEffectButton")
    {
        if (callback != nullptr)
            callback->randomizeSettings();
    }
    else if (name == "leftArrowButton" || name == "rightArrowButton")
        scrollArrow (name == "rightArrowButton");
}

//==============================================================================
void PresetManager::openPanel() { slide (true); }

void PresetManager::closePanel()
{
    // Comes before slide, which works out its destination from the bounds the panel has at that
    // moment.
    setShowMorePresets (false, false);
    slide (false);
}

// Moves the panel by its own height plus one pixel. A panel 160 high at y = 100 closes to 261, and
// opening brings it back to 261 - 160 - 1 = 100. While a slide is running, a further request is
// ignored.
void PresetManager::slide (bool open)
{
    auto* moving = getPanelComponent();
    if (moving == nullptr || animator.isAnimating (moving))
        return;

    // The bounds expression is removed for the slide, as it could pull the panel back to its old
    // place. timerCallback sets a new one at the end.
    moving->setPositioner (nullptr);
    auto destination = moving->getBounds();
    destination.setY (open ? moving->getY() - moving->getHeight() - 1 : moving->getY() + moving->getHeight() + 1);
    animator.animateComponent (moving, destination, slideMs, false, open ? 1 : 0, 1.0f, 0.5, 0.5);
    // The timer completes the slide: it fixes the final bounds and stores whether the panel is
    // open.
    startTimer (open ? openedTimer : closedTimer, slideMs);

    if (open && showButton != nullptr)
        showButton->setAlpha (0.0f);

    // In the host group the open bar is a modal panel. A click outside it reaches
    // modalClickOutside, which closes the panel and so comes back here to end the modal state.
    if (controller != nullptr && isHostGroup())
    {
        if (open)
            controller->beginModalPanel (this, 1);
        else
            controller->endModalPanel (this);
    }
}

void PresetManager::timerCallback (int timerID)
{
    if (timerID == expandAnimationTimer || timerID == listRelayoutTimer || timerID == pendingPresetTimer)
    {
        // Handed on while still running: stopping these timers is left to dockTimerCallback.
        dockTimerCallback (timerID);
        return;
    }

    // A timer repeats until it is stopped, and the ones below are meant to fire once. Stopping
    // comes before the switch, so a callback that starts the same timer again is not undone.
    stopTimer (timerID);

    switch (timerID)
    {
        case closedTimer:
        case openedTimer:
        {
            const bool open = timerID == openedTimer;
            if (auto* moving = getPanelComponent())
            {
                // This timer and the slide share their length, so the slide may still be one step
                // short, its box a pixel taller: it ends here, and the bar keeps its own height.
                animator.cancelAnimation (moving, true);
                const auto height = decimal (moving->getHeight());
                // The place is again an expression and follows the parent when it is resized. A
                // panel 160 high in a parent of 600 rests at y = 440 when open, and at 600, just
                // below the visible area, when closed.
                sx::setBounds (*moving, open ? "0, parent.height - " + height + ", left + parent.width, top + " + height
                                             : "0, parent.height, left + parent.width, top + " + height);
            }
            if (controller != nullptr)
                if (auto* settings = controller->getAppSettingsFile())
                {
                    // Written when the slide has ended, and saved straight away.
                    SxSettingsKeys::presetManagerOpened.write (*settings, open);
                    settings->saveIfNeeded();
                }
            break;
        }
        case pendingStyleTimer:
            if (callback != nullptr)
                callback->styleChosen (pendingStyleIndex);
            break;
        case pendingCategoryTimer:
            if (callback != nullptr)
                callback->selectCategory (pendingCategoryIndex, 0, true);
            break;
        default:
            break;
    }
}

//==============================================================================
void PresetManager::setEnabled (bool shouldBeEnabled)
{
    // Parts that do not exist are skipped, so this can be called before the first buildPanel. The
    // scroll arrows and the thumbnail list are not among the parts.
    for (juce::Component* part : { (juce::Component*) saveButton, (juce::Component*) deleteButton,
                                   (juce::Component*) randomizeButton, (juce::Component*) changeAppButton })
        if (part != nullptr)
            part->setEnabled (shouldBeEnabled);

    if (styleSegments != nullptr)
        styleSegments->setEnabled (shouldBeEnabled);
    if (categorySegments != nullptr)
        categorySegments->setEnabled (shouldBeEnabled);

    // presetSegmentChosen tests this flag itself and ignores segment clicks while it is false.
    enabled = shouldBeEnabled;
}

void PresetManager::resized()
{
    juce::Component::resized();

    // The expanded grid keeps its wrapped strip.
    if (! listExpanded)
    {
        // A resize can come before the bar is built; centreStrip and updateArrows return on the
        // null pointers they find then.
        centreStrip (styleScroller, styleStripHolder, scrollerParent);
        if (categorySegments != nullptr)
            centreStrip (categoryScroller, categorySegments, categoryScrollerParent);
    }
    updateArrows();
}

void PresetManager::modalClickOutside() { closePanel(); }

// The component that slides and receives the final bounds: the dock when there is one, since it
// then stands for the whole panel, and otherwise the bar itself.
juce::Component* PresetManager::getPanelComponent()
{
    if (auto* docked = dock.get())
        return docked;
    return this;
}

juce::Image PresetManager::getArtwork (const juce::String& role) { return SxUiImages::get (role); }

void PresetManager::sendExpandTabToBack()
{
    if (auto* tab = expandTab.getComponent())
        tab->toBack();
}
