// The main window's widgets, their relative bounds, the effect panel's splitter and the tooltips.

#include "app/GenericAppComponent.h"
#include "app/GenericAppComponentStretchableLayoutResizerBar.h"
#include "app/OnlineSlot.h"
#include "app/PresetSlot.h"
#include "app/SxGlobalRandomizeHintGlow.h"

#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "canvas/SxPanTool.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxCheckboxImageButton.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxLookAndFeel.h"
#include "toolkit/SxMainMenuButton.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxNotifyButton.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxTabSegmentController.h"
#include "toolkit/SxToolTabController.h"
#include "toolkit/SxUiImages.h"

#include <cmath>

namespace keys = SxSettingsKeys;

namespace
{
// Static inside the function, so the slot is built on first use and can be filled during another
// file's static initialisation, whatever order the files start in. onlineSlot works the same way.
PresetSlotFactory& presetSlot()
{
    static PresetSlotFactory factory;
    return factory;
}

OnlineSlotFactory& onlineSlot()
{
    static OnlineSlotFactory factory;
    return factory;
}

// The low byte is fixed at 0xff, followed by red, green and blue going up. packed (79, 195, 212)
// gives 0xD4C34FFF. This is not the byte order of juce::Colour, so the two must not be mixed.
juce::uint32 packed (juce::uint8 r, juce::uint8 g, juce::uint8 b)
{
    return 0xffu | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

// Returns a bare pointer; the caller has to hand it to adopt or to a parent that deletes its
// children.
SxColorComponent* makeColour (juce::uint32 colour)
{
    auto* c = new SxColorComponent();
    c->setColorValue (colour);
    return c;
}

// Completes a left-edge expression to left, top, right and bottom: "parent.width - 68" becomes a
// button 50 wide and 30 high, one pixel below the top.
const juce::String buttonSize = ", 1, left + 50, top + 30";

// These hosts get the Apply button in place of Save, and the lower preset bar. applyTooltip gives
// them its default text.
bool isPhotoshopTypeHost (int hostType) { return hostType == 2 || hostType == 9 || hostType == 10 || hostType == 11; }

juce::String applyTooltip (int hostType)
{
    switch (hostType)
    {
        case 4:
            return "Apply your image back to Lightroom.";
        case 3:
            return "Apply your image back to Aperture.";
        case 8:
            return "Apply your image back to Photos.";
        default:
            return "Apply your image back to Host.";
    }
}

const juce::uint32 turquoise = packed (79, 195, 212);
} // namespace

PresetSlotFactory setPresetSlot (PresetSlotFactory factory)
{
    // Hands back the factory that was set before, so a caller can put it back later.
    return std::exchange (presetSlot(), std::move (factory));
}
const PresetSlotFactory& getPresetSlot() { return presetSlot(); }
OnlineSlotFactory setOnlineSlot (OnlineSlotFactory factory)
{
    return std::exchange (onlineSlot(), std::move (factory));
}
const OnlineSlotFactory& getOnlineSlot() { return onlineSlot(); }

//==============================================================================
void GenericAppComponentStretchableLayoutResizerBar::paint (juce::Graphics& g)
{
    // Decoded once for the life of the process.
    static const juce::Image background = SxUiImages::decodeCopy ("splitter.background");
    static const juce::Image grip = SxUiImages::decodeCopy ("splitter.grip");

    g.drawImage (background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    // Centres the 6 by 6 grip: on a bar 256 wide it starts at 128 - 3 = 125. With the bar 8 high,
    // one pixel stays free above and below.
    g.drawImage (grip, juce::Rectangle<float> ((float) (getWidth() / 2 - 3), 1.0f, 6.0f, 6.0f),
                 juce::RectanglePlacement::stretchToFit);
}

// Called by JUCE after a drag of the bar. The owner's resized() lays the panel out again and
// stores the new proportions, so a drag is remembered without further code here.
void GenericAppComponentStretchableLayoutResizerBar::hasBeenMoved()
{
    if (owner != nullptr)
        owner->resized();
}

//==============================================================================
void GenericAppComponent::createUserInterface()
{
    // 1-2: size, a fresh project, the tooltip window
    setSize (1024, 768);

    if (appSettings != nullptr)
    {
        keys::freshProject.write (*appSettings, true);
        appSettings->saveIfNeeded();
    }

    // Without settings the tooltips are on, the same rule createTooltipWindow applies.
    if (appSettings == nullptr || keys::showToolTips.read (*appSettings))
        createTooltipWindow();
    else
        removeTooltipWindow();

    // layoutWidgets takes ownership of the widget and the window becomes its parent. The order of
    // adoption matters, because releaseUserInterface destroys the widgets from the last back to
    // the first.
    const auto adopt = [this] (juce::Component* widget, bool visible = true)
    {
        layoutWidgets.emplace_back (widget);
        visible ? addAndMakeVisible (widget) : addChildComponent (widget);
        return widget;
    };

    // The name is also the component ID, by which other widgets' bounds expressions and
    // findLayoutWidget refer to the button. With add false the button is still owned and its
    // pointer valid, but it has no parent, is not shown and is not listed in topBarButtons.
    const auto menuButton = [&] (const juce::String& name, const juce::String& role, const juce::String& tooltip,
                                 const juce::String& bounds, bool add = true)
    {
        auto* button = new SxMainMenuButton (name, SxUiImages::get (role), tooltip);
        button->addListener (this);
        button->setComponentID (name);
        layoutWidgets.emplace_back (button);

        if (add)
        {
            addAndMakeVisible (button);
            topBarButtons.push_back (button);
        }

        sx::setBounds (*button, bounds);
        return button;
    };

    // 3: top bar and its shadow
    topBar = adopt (makeColour (packed (65, 65, 65)));
    topBar->setComponentID ("topBar");
    sx::setBounds (*topBar, "0, 0, left+parent.width, top+33");
    // Taken once as text and built into later expressions, so those widgets do not follow a later
    // change of the bar's height.
    const juce::String topHeight (topBar->getHeight());

    auto* shadow = new juce::ImageComponent();
    shadow->setImage (SxUiImages::get ("topbar.shadow"), juce::RectanglePlacement::stretchToFit);
    topBarShadow = adopt (shadow);
    topBarShadow->setComponentID ("topBarShadow");
    sx::setBounds (*topBarShadow, "0, " + topHeight + ", topBar.width, top+8");
    topBarShadow->toBehind (topBar);
    topBarShadow->setEnabled (false);

    // 4: photo, save or apply, manual rendering
    const bool standalone = isHost (0) || isHost (7);

    if (standalone)
        menuButton ("getPhotoButton", "topbar.getphoto", "Load a photo from your hard drive. ",
                    "16, 1, left + 50, top + 30");

    // Both branches use the ID savePhotoButton, which the check box below is placed by. After
    // Apply, which ends at 15 + 130 = 145, it starts at 165; after Save, which ends at 82 + 50 =
    // 132, it starts at 152.
    if (isPhotoshopTypeHost (hostType) || hostType == 4 || hostType == 3 || hostType == 8)
    {
        auto* apply = new SxRoundRectangleButton ("savePhotoButton", "Apply to Photo", applyTooltip (hostType),
                                                  isPhotoshopTypeHost (hostType) ? 0 : 1, turquoise,
                                                  packed (129, 129, 129), packed (39, 39, 39), packed (49, 49, 49));
        apply->setComponentID ("savePhotoButton");
        apply->addListener (this);
        adopt (apply);
        topBarButtons.push_back (apply);
        sx::setBounds (*apply, "15, 5, left + 130, top + 24");
    }
    else
    {
        menuButton ("savePhotoButton", "topbar.save", "Save your image to your hard drive.",
                    "82, 1, left + 50, top + 30");
    }

    if (supportsManualRedraw())
    {
        auto* checkbox = new SxCheckbox ("renderingModeCheckbox", {}, this);
        checkbox->setComponentID ("renderingModeCheckbox");
        checkbox->getCaptionLabel()->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
        // Without settings manual rendering is off, and the Render button further down is then
        // hidden by the same test.
        checkbox->setChecked (appSettings != nullptr && keys::manualRedraw.read (*appSettings));

        if (auto* toggle = dynamic_cast<juce::SettableTooltipClient*> (checkbox->getImageButton()))
            toggle->setTooltip ("Controls how rendering is handled. Automatically render when you make a change "
                                "or manual updating by hitting the 'Render' button.");

        adopt (checkbox);
        sx::setBounds (*checkbox, "savePhotoButton.right + 20, 4, left + 30, top + 24");

        auto* render =
            new SxRoundRectangleButton ("renderButton", "Render", "Render the project. (Ctrl/Cmd R)", 3,
                                        packed (69, 69, 69), packed (129, 129, 129), turquoise, packed (59, 59, 59));
        render->setComponentID ("renderButton");
        render->addListener (this);
        // Adopted hidden; it becomes visible at the end of this block only if manual redraw is on.
        // Its place depends on the check box, which therefore has to exist first.
        adopt (render, false);
        sx::setBounds (*render, "renderingModeCheckbox.right + 5, 6, left + 75, top + 20");
        render->setVisible (appSettings != nullptr && keys::manualRedraw.read (*appSettings));
    }

    // 5: the central buttons, then the right-hand ones
    auto* crop = menuButton ("cropButton", "topbar.crop", "Cut off unwanted areas around the image.",
                             "(parent.width - 256 - 130)/2 - 188 + 165" + buttonSize, standalone && hasCropButton());
    crop->setEnabled (false);
    // The central row advances by 62 pixels, a 50 pixel button and a gap of 12. In a window 1024
    // wide the base is (1024 - 256 - 130) / 2 = 319, which puts crop at 296, undo at 358 and zoom
    // in at 420. The next place, 482, is left free for the pan tool of step 17; zoom out follows
    // at 544.
    auto* undoButton = menuButton ("undoButton", "topbar.undo", "Undo the last edit",
                                   "(parent.width - 256 - 130)/2 - 146 + 165 + 20" + buttonSize);
    auto* zoomIn = menuButton ("zoomInButton", "topbar.zoomin", "Zoom in to examine small details.",
                               "(parent.width - 256 - 130)/2 - 104 + 165 + 40" + buttonSize);
    auto* zoomOut =
        menuButton ("zoomOutButton", "topbar.zoomout", "Zoom Out to view a larger proportion of your image.",
                    "(parent.width - 256 - 130)/2 - 20 + 165 + 80" + buttonSize);

    // The canvas zooms; the controller does not hear these two.
    for (auto* zoom : { zoomIn, zoomOut })
    {
        zoom->removeListener (this);

        if (canvas != nullptr)
            zoom->addListener (canvas.get());
    }

    auto* redoButton = menuButton ("redoButton", "topbar.redo", "Redo the last edit that was undone.",
                                   "(parent.width - 256 - 130)/2 + 22 + 165 + 100" + buttonSize);
    auto* original =
        menuButton ("originalButton", "topbar.original", "Hold down to view the original image for a quick comparison.",
                    "(parent.width - 256 - 130)/2 + 64 + 165 + 120" + buttonSize, hasOriginalButton());
    original->momentaryMode = true;

    // A randomize text changes the right-hand order. With it, a 170 wide captioned button stands
    // left of info and products; without it, a picture button takes the outermost place and the
    // other two move inwards.
    const auto randomizeText = getRandomizeButtonText();
    const auto specialText = getSpecialRandomizeButtonText();
    const bool hasRandomizeText = randomizeText.isNotEmpty();

    menuButton ("infoButton", "topbar.info",
                "Opens the Info Page for this product. Internet connection required to view Info Page using web "
                "browser.",
                hasRandomizeText ? "parent.width - 126" + buttonSize : "parent.width - 180" + buttonSize);
    menuButton ("productsButton", "topbar.products", "Takes you to our website.",
                hasRandomizeText ? "parent.width - 68" + buttonSize : "parent.width - 126" + buttonSize);

    // The news button stands left of whatever is leftmost, so the widest arrangement is tested
    // first. With the new recipe button at -562, news at -618 ends at -568 and leaves 6 pixels.
    const juce::String newsX = hasNewRecipeButton()       ? "parent.width - 618"
                               : specialText.isNotEmpty() ? "parent.width - 542"
                               : hasRandomizeText         ? "parent.width - 366"
                                                          : "parent.width - 234";
    newsButton = new SxNotifyButton ("newsButton", SxUiImages::get ("topbar.news"), "Shows the Latest News.");
    newsButton->setComponentID ("newsButton");
    newsButton->addListener (this);
    adopt (newsButton);
    topBarButtons.push_back (newsButton);
    sx::setBounds (*newsButton, newsX + buttonSize);
    newsButton->setVisible (false);

    const juce::String randomizeTip = "Randomizes the Styles. This feature creates thousands of variations by "
                                      "switching 'Styles' and adjusting their settings.";
    juce::Component* randomize = nullptr;

    if (hasRandomizeText)
    {
        auto* button = new SxRoundRectangleButton ("randomizeButton", randomizeText, randomizeTip, 8, turquoise,
                                                   packed (129, 129, 129), packed (39, 39, 39), packed (49, 49, 49));
        button->addListener (this);
        randomize = adopt (button);
        topBarButtons.push_back (button);
        sx::setBounds (*button, "parent.width - 310, 5, left + 170, top + 24");
    }
    else
    {
        randomize = menuButton ("randomizeButton", "topbar.randomize", randomizeTip, "parent.width - 68" + buttonSize);
    }

    // The captioned button has no ID until here, while menuButton has already set one. The hint
    // glow looks the button up by this name.
    randomize->setComponentID ("randomizeButton");

    const auto captioned =
        [&] (const juce::String& name, const juce::String& caption, const juce::String& tip, const juce::String& bounds)
    {
        auto* button = new SxRoundRectangleButton (name, caption, tip, 8, turquoise, packed (129, 129, 129),
                                                   packed (39, 39, 39), packed (49, 49, 49));
        button->setComponentID (name);
        button->addListener (this);
        adopt (button);
        topBarButtons.push_back (button);
        sx::setBounds (*button, bounds);
    };

    if (hasNewRecipeButton())
        captioned ("newRecipeButton", "New",
                   "Mixes a base and an overlay with fresh stroke seeds, keeping the overlay's assigned blend amount.",
                   "parent.width - 562, 5, left + 70, top + 24");

    if (specialText.isNotEmpty())
        captioned ("randomizeSpecialButton", specialText,
                   "Randomly combines bottom and top recipes using their saved stroke seeds.",
                   "parent.width - 486, 5, left + 170, top + 24");

    // Hidden but not removed: findLayoutWidget still finds it, and the hint glow sees that it is
    // not visible and does not start.
    if (isLayerBased() && ! keepsRandomizeButtonWithLayers())
        randomize->setVisible (false);

    // 6: the tool strip takes the central buttons' places
    if (usesToolTabBar())
    {
        // Replaces the positions given above by a row with steps of 60, in the order crop, zoom
        // in, undo, redo, zoom out, original. The manual redraw controls on the left push the row
        // 60 further right: in a window 1024 wide crop starts at 487 - 320 + 140 = 307, or at 367
        // with them.
        const juce::String k (supportsManualRedraw() ? 200 : 140);
        const std::pair<juce::Component*, const char*> central[] = {
            { crop, "(parent.width / 2 - 25) - 320 + " },       { undoButton, "(parent.width / 2 - 25) - 200 + " },
            { zoomIn, "(parent.width / 2 - 25) - 260 + " },     { zoomOut, "(parent.width / 2 - 25) - 80 + " },
            { redoButton, "(parent.width / 2 - 25) - 140 + " }, { original, "(parent.width / 2 - 25) - 20 + " },
        };

        for (const auto& [button, prefix] : central)
            sx::setBounds (*button, prefix + k + buttonSize);
    }

    // 7: the preset bar, or an empty area of its size until the slot is filled
    const bool shortBar = getStyleCategories().size() <= 1 || isPhotoshopTypeHost (hostType);
    // A full-height effect panel keeps the right 256 pixels for itself, so the preset bar stops
    // short of it.
    const juce::String barRight = hasFullHeightEffectPanel() ? "left + parent.width - 256" : "left + parent.width";
    // The top edge is the window's bottom edge, so the bar starts just outside the visible area,
    // 155 or 185 pixels high.
    const juce::String barBounds = "0, parent.height, " + barRight + (shortBar ? ", top + 155" : ", top + 185");

    // Start-up may have made the slot's object already, for the factory presets.
    getPresetOperations();

    if (presetOperations != nullptr)
    {
        // makeBar comes before getPanelComponent, whose result is placed below. A null result is
        // allowed and leads to the placeholder.
        presetOperations->makeBar (*this, usesPresetGroups(), enablesProjectsGroup(), usesPresetBarDock());
        presetBarComponent = presetOperations->getPanelComponent();
    }

    // The effect panel and the canvas are placed relative to presetControlComponent, so some
    // component with that ID has to exist even when there is no preset bar.
    if (presetBarComponent == nullptr)
    {
        presetPlaceholder = adopt (new juce::Component());
        presetBarComponent = presetPlaceholder;
    }
    else if (presetBarComponent->getParentComponent() != this)
    {
        addAndMakeVisible (presetBarComponent);
    }

    // Set before the widgets below are placed, because their expressions look the bar up by this
    // ID.
    presetBarComponent->setComponentID ("presetControlComponent");
    sx::setBounds (*presetBarComponent, barBounds);

    if (presetOperations != nullptr)
    {
        presetOperations->buildPanel();

        if (getStyleCategories().size() > 1)
        {
            // A stored index past the last category shows the last one.
            currentCategoryIndex = juce::jlimit (0, (int) getStyleCategories().size() - 1, currentCategoryIndex);

            if (auto* category = getCurrentCategory())
                presetOperations->setCategoryTitle (category->name);

            presetOperations->showCategory (getCurrentCategoryIndex());
        }
    }

    // 8: the effect panel, just right of the visible area
    auto* panel = makeColour (packed (52, 52, 52));
    effectControlComponent = adopt (panel);
    panel->setName ("effectControlComponent");
    // componentMovedOrResized checks for this ID, and the tool strip, tool area and canvas take
    // their right edge from it.
    panel->setComponentID ("effectControlComponent");
    // The left edge is the window's right edge, so the panel starts out of sight. A full-height
    // panel runs to the bottom of the window, the other kind ends where the preset bar begins.
    sx::setBounds (*panel, hasFullHeightEffectPanel()
                               ? "parent.width, topBar.height, left + 256, parent.height"
                               : "parent.width, topBar.height, left + 256, presetControlComponent.top");
    auto* panelTitle = makeColour (packed (77, 77, 77));
    panel->addAndMakeVisible (panelTitle);
    sx::setBounds (*panelTitle, "0,0,parent.width, 30");

    // The tab bar and the page holder are common to both layouts. Each branch only gives them
    // their parents and bounds; they are linked after the branches.
    auto* tabBar = new SxTabSegmentController();
    tabBar->centred = false;
    tabPageHolder = new SxMainTabController();

    if (isLayerBased())
    {
        // 9: layers panel, splitter and the lower effect area
        panel->addComponentListener (this);

        layerController = new LayerController();
        layerController->delegate = this;
        layerController->layerCallback = this;
        // The manager stays owned by this component. It has to be set before updateFromModel,
        // which fills the list from it.
        layerController->setLayerManager (layerManager.get());
        layerController->setComponentID ("layerContainer");
        panel->addAndMakeVisible (layerController);
        // Together with the splitter and the lower area this divides the height around an 8 pixel
        // bar: at 600 the layers end at 296, the bar runs to 304 and the rest is the effect area.
        // These are starting values, which layOutEffectPanel replaces.
        sx::setBounds (*layerController, "0, 0, parent.width, parent.height/2 - 4");
        layerController->updateFromModel();

        auto* lower = new SxComponent();
        lowerEffectArea = lower;
        lower->setComponentID ("effectControlComponent");
        panel->addAndMakeVisible (lower);
        sx::setBounds (*lower, "0, parent.height/2 + 4, left + parent.width, parent.height");

        auto* effectTitle = makeColour (packed (77, 77, 77));
        effectTitle->setComponentID ("effectTabSegmentTitleBar");
        lower->addAndMakeVisible (effectTitle);
        sx::setBounds (*effectTitle, "0,0,parent.width,30");

        lower->addAndMakeVisible (tabBar);
        sx::setBounds (*tabBar, "62, 0, left + parent.width - 62, 30");

        auto* adjust = new SxLabel ({}, "ADJUST");
        adjust->setFont (juce::Font (14.0f));
        adjust->setJustificationType (juce::Justification::centredLeft);
        adjust->setColour (juce::Label::textColourId, juce::Colours::white);
        // The label reaches to x = 300 and lies above the tab bar, which starts at 62. If it took
        // mouse clicks, the tabs beneath it could not be pressed.
        adjust->setInterceptsMouseClicks (false, false);
        lower->addAndMakeVisible (adjust);
        sx::setBounds (*adjust, "2,3, 300, top + 23");

        auto* dice = new juce::ImageButton ("randomizeEffectButton");
        dice->setImages (false, true, true, SxUiImages::get ("randomize.effect.normal"), 1.0f, {},
                         SxUiImages::get ("randomize.effect.over"), 1.0f, {}, SxUiImages::get ("randomize.effect.down"),
                         1.0f, {});
        // The button overlaps the right end of the tab bar and, being 44 high in a strip of 30,
        // the area below as well. On top it stays visible and clickable.
        dice->setAlwaysOnTop (true);
        dice->setTooltip ("Randomizes the settings. This feature keeps the chosen 'Style' and varies the adjust "
                          "settings.");
        dice->addListener (this);
        lower->addAndMakeVisible (dice);
        sx::setBounds (*dice, "parent.width - 50, -7, left + 44, top + 44");
        randomizeEffectButton = dice;

        if (auto* category = getCurrentCategory(); category != nullptr && category->styles.size() == 1)
            dice->setVisible (false);

        lower->addAndMakeVisible (tabPageHolder);
        sx::setBounds (*tabPageHolder, "0, 35, left + parent.width, parent.height");

        // Item 1 of the layout is the bar itself, and false makes it a horizontal bar that is
        // dragged up and down.
        splitterBar = new GenericAppComponentStretchableLayoutResizerBar (&layerSplitLayout, 1, false);
        splitterBar->owner = this;
        panel->addAndMakeVisible (splitterBar);
        sx::setBounds (*splitterBar, "0, parent.height / 2 -4, parent.width, top + 8");

        // Negative values are proportions of the total, positive ones pixels. Both areas may take
        // 25 to 80 percent, so 150 to 480 of 600 pixels, and the bar keeps its 8. readSplitterSize
        // supplies the preferred share.
        layerSplitLayout.setItemLayout (0, -0.25, -0.8, readSplitterSize (keys::layerSplitterBarSize));
        layerSplitLayout.setItemLayout (1, 8, 8, 8);
        layerSplitLayout.setItemLayout (2, -0.25, -0.8, readSplitterSize (keys::controlSplitterBarSize));
    }
    else
    {
        // 10: a title label and the tab bar in the title strip
        auto* title = new SxLabel ({}, {});
        title->setFont (juce::Font (13.0f));
        title->setJustificationType (juce::Justification::centred);
        title->setColour (juce::Label::textColourId, juce::Colours::white);
        // The title has to share its parent with the tab bar, because findEffectTitleLabel
        // searches the tab bar's parent for a label.
        panelTitle->addAndMakeVisible (title);
        sx::setBounds (*title, "0,5, parent.width, top + 23");

        panelTitle->addAndMakeVisible (tabBar);
        sx::setBounds (*tabBar, "40, 0, parent.width, parent.height");

        panel->addAndMakeVisible (tabPageHolder);
        sx::setBounds (*tabPageHolder, "0, 30, left + parent.width, parent.height");
    }

    tabBar->pageController = tabPageHolder;
    tabPageHolder->tabBar = tabBar;

    // 11: the arrows that hide and show the effect panel
    const auto arrow =
        [&] (const juce::String& name, const juce::String& role, const juce::String& tip, const juce::String& bounds)
    {
        auto* button = new juce::ImageButton (name);
        const auto image = SxUiImages::get (role);
        button->setImages (false, true, true, image, 1.0f, {}, image, 1.0f, {}, image, 1.0f, {});
        button->setTooltip (tip);
        button->addListener (this);
        // Starts both invisible and fully transparent, so showing an arrow takes a change of
        // visibility and of alpha.
        adopt (button, false);
        button->setAlpha (0.0f);
        sx::setBounds (*button, bounds);
        return button;
    };

    arrowRightButton = arrow ("arrowRightButton", "arrow.right", "Click to hide the Adjust Tab.",
                              "parent.width - 256 - 33, 33, left + 41, top + 30");
    leftArrowButton = arrow ("leftArrowButton", "arrow.left", "Click to show the Adjust Tab.",
                             "parent.width - 35, 33, left + 41, top + 30");
    effectPanelToggleButton = dynamic_cast<juce::Button*> (leftArrowButton);

    // 12
    presetBarComponent->toFront (false);

    // 13: the tool strip, behind the top bar unless the product shows it
    toolStrip = adopt (makeColour (packed (77, 77, 77)));
    toolStrip->setComponentID ("subToolBarComp");
    sx::setBounds (*toolStrip, "0, " + topHeight + ", effectControlComponent.left, top+30");
    toolStrip->toBehind (topBar);
    // This second position is the one that counts without a tool tab bar: the strip lies from 0 to
    // 30, hidden behind the 33 pixel top bar. It still serves as an anchor, since the canvas
    // starts at the strip's lower edge.
    sx::setBounds (*toolStrip, "0, 0, effectControlComponent.left, top+30");

    // An SxComponent, so the tool tab controller goes with it.
    toolArea = adopt (new SxComponent ("subToolInsideControlComponent"));
    toolArea->setComponentID ("subToolInsideControlComponent");
    sx::setBounds (*toolArea, "0, 1+" + topHeight + ", left + effectControlComponent.left - left, top+29");
    toolArea->toBehind (topBar);

    if (usesToolTabBar())
    {
        // Here the strip moves out below the top bar, from 33 to 63, and the canvas moves down
        // with it because its top is the strip's top plus its height.
        sx::setBounds (*toolStrip, "0, " + topHeight + ", effectControlComponent.left, top+30");
        toolStrip->setVisible (true);
        toolArea->setVisible (true);
        sx::setBounds (*toolArea, "50, " + topHeight + ", left + effectControlComponent.left - left, top+30");

        // toolArea becomes the parent and deletes it; the member is a plain pointer that
        // releaseUserInterface clears.
        toolTabController = new SxToolTabController (this);
        toolArea->addAndMakeVisible (toolTabController);
        sx::setBounds (*toolTabController, "4, 0, left + parent.width, top + parent.height");
    }

    // 14: the canvas fills what is left
    if (canvas != nullptr)
        sx::setBounds (*canvas, "0, subToolBarComp.height + subToolBarComp.top, left + effectControlComponent.left - "
                                "left + 1, top + presetControlComponent.top - top + 1");

    // 15
    topBarShadow->toFront (false);

    if (presetOperations != nullptr)
        presetOperations->sendExpandTabToBack();

    // 16: the online controllers, when the program has them
    if (const auto& factory = onlineSlot())
        onlineControllers = factory (*this, *this);

    if (onlineControllers != nullptr)
    {
        for (auto* online : { onlineControllers->getAdvertisementController(), onlineControllers->getNewsController() })
        {
            if (online == nullptr)
                continue;

            addAndMakeVisible (online);
            // Present but without size, so they cover nothing until they are given bounds.
            sx::setBounds (*online, "0, 0, 0, 0");
        }

        startNewsCheck();
    }

    // 17: the one shared pan tool
    const bool inStrip = usesToolTabBar();
    // Owned apart from layoutWidgets, because the strip may show the tool without owning it.
    // releaseUserInterface destroys it after the widgets for the same reason.
    ownedPanTool =
        std::make_unique<SxPanTool> ("panTool", SxUiImages::get (inStrip ? "tool.pan.normal" : "topbar.pan.normal"),
                                     SxUiImages::get (inStrip ? "tool.pan.down" : "topbar.pan.over"),
                                     SxUiImages::get (inStrip ? "tool.pan.down" : "topbar.pan.down"));
    panTool = ownedPanTool.get();
    panTool->setComponentID ("panTool");

    if (! inStrip)
    {
        addAndMakeVisible (panTool);
        // Fills the place left free in the central row: 319 - 62 + 165 + 60 = 482 in a window 1024
        // wide.
        sx::setBounds (*panTool, "(parent.width - 256 - 130)/2 - 62 + 165 + 60" + buttonSize);
    }

    panTool->setTooltip ("Use this to move the image within the app.");

    // Has to follow the creation of the pan tool: getApplicationTools returns an empty list until
    // panTool is set.
    if (toolTabController != nullptr)
        toolTabController->buildToolStrip (true, true);

    // 18
    setCurrentTool (panTool);
    disableControls();
    setWantsKeyboardFocus (true);

    // Before the window shows nothing can take the focus; timer 9000 gives it to the canvas then.
    if (isShowing())
    {
        grabKeyboardFocus();

        // Comes second so that the canvas, when there is one, ends up with the focus.
        if (canvas != nullptr)
            canvas->grabKeyboardFocus();
    }

    if (presetOperations != nullptr)
        presetOperations->bringExpandTabToFront();

    // The first number is the timer's id, the second its interval in milliseconds.
    startTimer (9000, 600);
}

void GenericAppComponent::releaseUserInterface()
{
    // Done while the widgets still exist, as a tool may reach them when it is switched off.
    // getComponent gives null if the tool has already been deleted.
    if (auto* tool = currentTool.getComponent())
        tool->setActive (false);

    currentTool = nullptr;

    // The canvas is not among the widgets destroyed here, so it must let go of the tool before the
    // tool is deleted.
    if (canvas != nullptr)
        canvas->setCurrentTool (nullptr);

    // Removed while the panel is alive, so that its destruction does not call back into this
    // component.
    if (effectControlComponent != nullptr)
        effectControlComponent->removeComponentListener (this);

    // These are plain pointers to widgets about to be deleted. Clearing them first means that a
    // resize during the teardown finds hasSplitLayout() false and touches none of them.
    topBarButtons.clear();
    newsButton = nullptr;
    effectControlComponent = nullptr;
    tabPageHolder = nullptr;
    toolTabController = nullptr;
    layerController = nullptr;
    lowerEffectArea = nullptr;
    splitterBar = nullptr;
    randomizeEffectButton = nullptr;
    effectPanelToggleButton = nullptr;

    // Newest first: the tool strip goes before the pan tool it shows, the panels before the stack.
    while (! layoutWidgets.empty())
        layoutWidgets.pop_back();

    onlineControllers.reset();
    presetBarComponent = nullptr;
    // The preset panel can belong to this object, so presetBarComponent is cleared just before it
    // goes.
    presetOperations.reset();
    panTool = nullptr;
    ownedPanTool.reset();
}

//==============================================================================
void GenericAppComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (120, 120, 120)); }

bool GenericAppComponent::hasSplitLayout() const noexcept
{
    // Asks for all four because layOutEffectPanel uses them without checks. It is false in the
    // plain layout, and also while the interface is being built or taken down.
    return effectControlComponent != nullptr && lowerEffectArea != nullptr && layerController != nullptr &&
           splitterBar != nullptr;
}

// Shares the panel's height between the layers, the bar and the effect area. resized() passes true
// and stores the result; a size change of the panel itself passes false and leaves the stored
// proportions as they were.
void GenericAppComponent::layOutEffectPanel (bool storeSizes)
{
    // The order must match the item numbers given to layerSplitLayout: 0 layers, 1 bar, 2 effect
    // area.
    juce::Component* parts[] = { layerController, splitterBar, lowerEffectArea };

    // Removes the positioners left by sx::setBounds. Otherwise their half-and-half expressions
    // would be applied again and undo the layout.
    for (auto* part : parts)
        part->setPositioner (nullptr);

    // true stacks the parts from top to bottom; false changes only their positions and heights and
    // leaves their widths alone.
    layerSplitLayout.layOutComponents (parts, 3, 0, 0, effectControlComponent->getWidth(),
                                       effectControlComponent->getHeight(), true, false);

    // The layout reports shares as negative numbers, the form setItemLayout and readSplitterSize
    // expect: 240 of 600 pixels is stored as -0.4.
    if (storeSizes && appSettings != nullptr)
    {
        keys::layerSplitterBarSize.write (*appSettings,
                                          (double) (float) layerSplitLayout.getItemCurrentRelativeSize (0));
        keys::controlSplitterBarSize.write (*appSettings,
                                            (double) (float) layerSplitLayout.getItemCurrentRelativeSize (2));
    }
}

double GenericAppComponent::readSplitterSize (const SxDoubleSettingsKey& key) const
{
    if (appSettings == nullptr || ! appSettings->containsKey (key.name))
        return (double) (float) key.defaultValue;

    // Outside input: only a proportion the layout accepts (-0.8 to -0.25) is used.
    const auto text = appSettings->getValue (key.name).trim();
    // getDoubleValue reads a leading number and ignores what follows, so "-0.5abc" would pass as
    // -0.5. The character test rejects such text first.
    const bool numeric =
        text.isNotEmpty() && text.containsOnly ("0123456789.-+eE") && text.containsAnyOf ("0123456789");
    const double value = (double) (float) text.getDoubleValue();

    // "-0.4" is used as it is, while "-0.9", "0.5", an empty value or plain text give the key's
    // default. Both limits are themselves accepted.
    if (! numeric || ! std::isfinite (value) || value > -0.25 || value < -0.8)
        return (double) (float) key.defaultValue;

    return value;
}

void GenericAppComponent::resized()
{
    juce::ImageComponent::resized();

    // Also reached after each splitter drag through hasBeenMoved, which is how the user's choice
    // gets stored.
    if (isLayerBased() && hasSplitLayout())
        layOutEffectPanel (true);

    // The buttons' expressions are applied after this: the glows follow once they have moved.
    if (auto* glow = getRandomizeHintGlow (0); glow != nullptr && glow->isVisible())
        juce::MessageManager::callAsync (
            [self = juce::Component::SafePointer<GenericAppComponent> (this)]
            {
                // The message arrives later, when the component may be gone; the SafePointer is
                // null in that case.
                if (self != nullptr)
                    self->updateRandomizeHintGlowBounds();
            });
}

void GenericAppComponent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Moves alone are ignored, so sliding the panel in or out at the same size needs no new
    // layout. The ID test keeps other components' events out.
    if (wasResized && component.getComponentID() == "effectControlComponent" && isLayerBased() && hasSplitLayout())
        layOutEffectPanel (false);
}

juce::Component* GenericAppComponent::findLayoutWidget (const juce::String& nameOrID) const
{
    // Direct children are tried before anything nested. The ID effectControlComponent is used by
    // the panel and by the lower area inside it, and this pass makes the panel win.
    for (auto* child : getChildren())
        if (child->getName() == nameOrID || child->getComponentID() == nameOrID)
            return child;

    // A std::function, because a lambda held in an auto variable cannot call itself by name. A
    // parent's child is tested before its own children, and null means no match anywhere.
    std::function<juce::Component*(const juce::Component&)> search =
        [&] (const juce::Component& parent) -> juce::Component*
    {
        for (auto* child : parent.getChildren())
        {
            if (child->getName() == nameOrID || child->getComponentID() == nameOrID)
                return child;

            if (auto* found = search (*child))
                return found;
        }

        return nullptr;
    };

    return search (*this);
}

//==============================================================================
void GenericAppComponent::createTooltipWindow()
{
    // Keeps one window at most and respects the setting, so repeated calls have no effect.
    if (tooltipWindow != nullptr || (appSettings != nullptr && ! keys::showToolTips.read (*appSettings)))
        return;

    tooltipWindow = std::make_unique<juce::TooltipWindow> (nullptr, 700);
    tooltipWindow->setMillisecondsBeforeTipAppears (800);
    // Set directly because a window created with a null parent is outside this component's tree
    // and would not inherit its look.
    tooltipWindow->setLookAndFeel (mainLookAndFeel.get());
}

void GenericAppComponent::removeTooltipWindow() { tooltipWindow.reset(); }

//==============================================================================
SxTool* GenericAppComponent::getPanTool() { return panTool; }

std::vector<SxTool*> GenericAppComponent::getApplicationTools()
{
    // Empty before step 17 of createUserInterface and after the release, so callers never receive
    // a null tool.
    if (panTool == nullptr)
        return {};

    return { panTool };
}

bool GenericAppComponent::hasSelectedLayer()
{
    // Exactly one layer has to be selected; none or two give false. The null test lets the two
    // methods below use the selected layer without checking it again.
    return layerManager != nullptr && layerManager->getSelectedLayers().size() == 1 &&
           layerManager->getSelectedLayer() != nullptr;
}

std::vector<SxTool*> GenericAppComponent::getSelectedLayerTools()
{
    if (! hasSelectedLayer())
        return {};

    // The layer keeps ownership: these are plain pointers, to be used only while the layer and its
    // tools exist.
    std::vector<SxTool*> tools;

    for (auto& tool : layerManager->getSelectedLayer()->tools)
        tools.push_back (tool.get());

    return tools;
}

SxTool* GenericAppComponent::getSelectedLayerActiveTool()
{
    // Null when no layer or more than one is selected, so callers have to test the result.
    return hasSelectedLayer() ? layerManager->getSelectedLayer()->getActiveTool() : nullptr;
}
