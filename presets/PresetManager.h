#pragma once

#include "presets/PresetImageListCallback.h"
#include "presets/PresetManagerCallback.h"
#include "presets/PresetSegmentController.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxScrollerCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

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
        dockTimerA = 360,
        dockTimerB = 361,
        dockTimerC = 362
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

    // Docked bar and expand tab: entry points only; without a dock they return at once.
    void createDock();
    void bringExpandTabToFront();
    void collapseForOverlay (juce::Component* overlay);
    void setShowMorePresets (bool show, bool animate);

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

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};
