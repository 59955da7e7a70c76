#pragma once

#include "presets/PresetImageListCallback.h"
#include "presets/PresetManagerCallback.h"
#include "presets/PresetSegmentController.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxScrollerCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GenericAppComponent;
class PresetImageList;
class SxColorComponent;
class SxComponent;
class SxImageRgbaBytes;
class SxLabel;
class SxScroller;

//==============================================================================
/**
    The preset bar along the bottom edge of the main window: the thumbnail list, the style strip and,
    with several categories, the category strip, the save, delete and randomize buttons, and the arrows
    that slide it in and out. Everything it decides goes to the controller through its callback.
    Message thread only.
*/
class PresetManager : public juce::Component,
                      public PresetImageListCallback,
                      public PresetSegmentControllerCallback,
                      public juce::Button::Listener,
                      public juce::MultiTimer,
                      public SxScrollerCallback,
                      public juce::ComponentListener
{
public:
    enum TimerIds
    {
        closedTimer = 200,
        openedTimer = 201,
        pendingStyleTimer = 350,
        pendingCategoryTimer = 351,
        expandAnimationTimer = 360,
        listRelayoutTimer = 361,
        pendingPresetTimer = 362
    };

    static constexpr int slideMs = 150;
    static constexpr int delayedChoiceMs = 400;

    /** controller may be null (then nothing that needs it happens). */
    explicit PresetManager (GenericAppComponent* controller);
    ~PresetManager() override;

    PresetManagerCallback* callback = nullptr;

    //==============================================================================
    virtual void showCategory (int index);
    virtual void selectStyleByName (const juce::String& name);
    void timerCallback (int timerID) override;
    void buttonClicked (juce::Button* button) override;
    void presetChosen (const juce::String& path) override;
    void presetDeleted (const juce::String& path) override;
    virtual juce::String getEffectPresetsFolder();
    virtual juce::String getPresetFolder();
    virtual juce::String getLayerPresetsFolder();
    virtual void setPresetPreview (const juce::String& path, SxImageRgbaBytes* image);
    void presetSegmentChosen (int index, PresetSegmentController* controller, juce::Component* button) override;
    virtual void scrollerVisibleAreaChanged (SxScroller* scroller);
    virtual juce::StringArray getStyleNames();
    virtual void rebuildStyleSegments();
    virtual void buildPanel();
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void componentBeingDeleted (juce::Component& component) override;
    virtual void selectStyle (int index);
    virtual void layoutTabBar();
    virtual void loadPreset (const juce::String& path);

    void setEnabled (bool shouldBeEnabled) override;
    void resized() override;
    void modalClickOutside() override;
    void visibleAreaChanged (SxScroller* scroller, const juce::Rectangle<int>& newArea) override;

    //==============================================================================
    void openPanel();
    void closePanel();
    juce::Component* getPanelComponent();
    void setCategoryTitle (const juce::String& name);
    void clearRenderedPreviews();
    void sendExpandTabToBack();

    //==============================================================================
    // Docked bar and its expand tab (bodies in PresetManagerDock.cpp); without a dock they return at once.
    /** Puts the bar, which must already have a parent, into an invisible dock with an expand tab. */
    void createDock();
    void bringExpandTabToFront();
    /** Something covers the window: an expanded bar collapses at once, unless it is a call-out. */
    void collapseForOverlay (juce::Component* overlay);
    void setShowMorePresets (bool show, bool animate);
    /** The bar's height with as many thumbnail rows (1 to 4) as fit above the dock. */
    int getExpandedHeight();
    /** Stands the bar on the dock's bottom edge, as much taller as the expansion says, and places the tab. */
    void layoutDock();
    /** The thumbnail list in its multi-row grid (and the style strip wrapped), or back in one row. */
    void setListExpanded (bool expand);
    void finishExpandAnimation();
    /** Brings the bar and the tab to the front, remembering what lay directly behind each. */
    void raiseForExpansion();

    static constexpr int expandMs = 200, collapseMs = 150, animationStepMs = 16, relayoutRetryMs = 100,
                         pendingRetryMs = 30;

    /** The high-resolution millisecond clock of the animation; tests may set their own. */
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };

    juce::Component* getDock() const noexcept { return dock.get(); }
    juce::Button* getExpandTab() const noexcept { return expandTab.getComponent(); }
    bool isExpanded() const noexcept { return expanded; }
    bool isListExpanded() const noexcept { return listExpanded; }
    bool isRaised() const noexcept { return raised; }
    float getExpandFraction() const noexcept { return expandFraction; }
    const juce::String& getPendingPresetPath() const noexcept { return pendingPresetPath; }

    /** Outside the host group, with more than one category, and not inside a Photoshop, PaintShop or
        Affinity Photo session. */
    bool showsCategoryStrip();
    bool isBuilt() const noexcept { return presetList != nullptr; }
    bool isBarEnabled() const noexcept { return enabled; }

    //==============================================================================
    // The children, for the owner's layout and for tests; null until built.
    PresetImageList* getPresetList() const noexcept { return presetList; }
    PresetSegmentController* getStyleSegments() const noexcept { return styleSegments; }
    PresetSegmentController* getCategorySegments() const noexcept { return categorySegments; }
    SxScroller* getStyleScroller() const noexcept { return styleScroller; }
    SxScroller* getCategoryScroller() const noexcept { return categoryScroller; }
    juce::Component* getStyleStripHolder() const noexcept { return styleStripHolder; }
    juce::ImageButton* getShowButton() const noexcept { return showButton; }
    EaseComponentAnimator& getAnimator() noexcept { return animator; }

    /** The delayed choices of timers 350 and 351; the program has one bar. */
    static int pendingStyleIndex;
    static int pendingCategoryIndex;

    /** The arrow step for a view of that width: four fifths of it, at least 60. */
    static int arrowStep (int viewWidth) noexcept { return juce::jmax (viewWidth * 4 / 5, 60); }

protected:
    GenericAppComponent* controller = nullptr;

    // Artwork: every picture of the bar comes through here; a null image leaves its button empty.
    virtual juce::Image getArtwork (const juce::String& role);

private:
    void buildFirstTime();
    void addStyleSegments();
    /** Replaces the style strip's segment controller with a new one holding these names, not yet built. */
    void remakeStyleSegments (const juce::StringArray& names);
    void updateArrows();
    void centreStrip (SxScroller* scroller, juce::Component* holder, juce::Component* frame);
    void scrollArrow (bool right);
    void slide (bool open);
    bool isHostGroup();
    juce::ImageButton* makeButton (juce::Component& parent, const juce::String& name, const juce::String& normal,
                                   const juce::String& pressed, bool keepProportions, bool resizeToImage);

    SxColorComponent* background = nullptr;
    SxComponent* insideArea = nullptr;
    SxComponent* scrollerParent = nullptr;
    SxScroller* styleScroller = nullptr;
    juce::Component* styleStripHolder = nullptr;
    juce::ImageButton* leftArrow = nullptr;
    juce::ImageButton* rightArrow = nullptr;
    PresetImageList* presetList = nullptr;
    PresetSegmentController* styleSegments = nullptr;
    PresetSegmentController* categorySegments = nullptr;
    SxColorComponent* categoryScrollerParent = nullptr;
    SxScroller* categoryScroller = nullptr;
    juce::Button* changeAppButton = nullptr;
    juce::ImageButton* showButton = nullptr;
    juce::ImageButton* saveButton = nullptr;
    juce::ImageButton* deleteButton = nullptr;
    juce::ImageButton* randomizeButton = nullptr;
    SxLabel* titleLabel = nullptr;

    EaseComponentAnimator animator;
    bool enabled = true;
    juce::String pendingPresetPath;

    //==============================================================================
    // Docked bar and its expand tab
    /** The docked branch of presetChosen; false when the choice is for the undocked path. */
    bool choosePresetWhileDocked (const juce::String& path);
    void dockTimerCallback (int timerID);
    void expandTabClicked();
    void destroyDock();
    void showTabState (bool up);
    void restoreZOrder();
    void restorePlace (juce::Component& component, juce::Component* remembered, juce::Component* partner);
    static void placeDirectlyInFrontOf (juce::Component& component, juce::Component& partner);
    int styleStripRows();
    void layoutWrappedStrip();
    void layoutOneRowStrip();
    void setStripFrameHeight (int height);
    void layoutList();

    juce::WeakReference<juce::Component> dock;
    juce::Component::SafePointer<juce::Button> expandTab;
    juce::WeakReference<juce::Component> belowBar, belowTab;
    bool expanded = false, listExpanded = false, raised = false;
    // Whether the tab lay directly in front of the bar, or the bar directly in front of the tab.
    bool tabOnBar = false, barOnTab = false;
    float expandFraction = 0.0f, startFraction = 0.0f;
    double animationStart = 0.0, animationDuration = expandMs;
    int laidOutWidth = 0, savedListTop = 28, savedListHeight = 128;

    // Grouped preset bar -- begin h-groups block
    /** The grouped variant rebuilds the strips, the list and the row of its own from these children. */
    friend class PresetManagerCategory;
    // end h-groups block

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
