#pragma once

#include "canvas/GenericAppDocumentPaintCallback.h"
#include "canvas/SxPlacementToolCallback.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPlacement.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SegmentControllerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxCustomImageComponentCallback.h"
#include "toolkit/SxSlideInComponentCallback.h"
#include "toolkit/SxUIComponentCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class LayerCallback;
class LayerItem;
class SelectSourceDelegate;
class SxCustomImageComponent;
class SxLabel;
class SxLayoutComponent;
class SxPlacementTool;
class SxSlideInComponent;

/** The "Source Wizard" slide-in of a layer row: loads a custom source image from disk, draws it over
    the canvas at 75 % opacity through its placement, and lets the user move, turn and scale it with a
    placement tool of its own. The slide-in owns the wizard; the wizard owns its image, its copy's
    framework image and its tool. Message thread only. */
class SelectSourceWizard : public SxComponent,
                           public juce::Button::Listener,
                           public SxControlChangedCallback,
                           public SegmentControllerCallback,
                           public SxUIComponentCallback,
                           public SxSlideInComponentCallback,
                           public GenericAppDocumentPaintCallback,
                           public juce::MultiTimer,
                           public SxCustomImageComponentCallback,
                           public SxPlacementToolCallback,
                           private juce::ComponentListener
{
public:
    static constexpr int infoTimer = 2000;
    static constexpr int infoDelayMs = 500;
    static constexpr float sourceOpacity = 0.75f;

    /** delegate: the row that opens the wizard (not owned; a row that is a component is watched, and
        its deletion closes the wizard). controller: where the working image comes from (not owned). */
    SelectSourceWizard (SelectSourceDelegate* delegate, LayerCallback* controller);
    /** Clears the current tool when it is the wizard's own and stops being the canvas's paint
        callback, however the wizard goes. */
    ~SelectSourceWizard() override;

    /** Builds the content and the tool, registers with the canvas and shows the slide-in in the tab
        page holder. container gives the width (the settings column); image (may be null) is copied as
        the first custom image. */
    virtual void show (juce::Component* container, const SxImageRgbaBytes* image);

    //==============================================================================
    /** Escape closes the slide-in as its "Apply" button does. */
    bool keyPressed (const juce::KeyPress& key) override;
    void updateFromModel() override {}
    virtual void showInfo (bool) {}
    void controlChanged (juce::Component*) override {}
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    /** Timer 2000 stops itself and hides the (empty) info. */
    void timerCallback (int timerID) override;
    void slideInClosed (SxSlideInComponent* slideIn) override;
    void slideInDismissed (SxSlideInComponent* slideIn) override;
    /** The custom image at 75 % through the placement's transform; nothing without an image. */
    void paintOnDocument (GenericAppDocument* canvas, juce::Graphics& g) override;

    //==============================================================================
    // SxPlacementToolCallback
    void placementChanged (SxPlacementTool*, SxPlacement*, const SxPlacement&, bool) override {}
    /** The wizard's one placement, for any tool. */
    std::vector<SxPlacement*> getPlacementsForTool (SxPlacementTool* tool) override;
    void tileSelectionChanged (SxPlacementTool*, SxPlacement*) override {}
    void deletePlacementsForTool (SxPlacementTool*) override {}

    //==============================================================================
    // SxCustomImageComponentCallback
    bool wantsImageData() override { return true; }
    /** Copies and fits the image to the working image, selects it, tells the delegate and repaints.
        A missing image removes the source; without a working image nothing changes. */
    void customImageLoaded (SxImageRgbaBytes* image, const juce::String& path) override;
    /** Drops the source: nothing is drawn from the next repaint on. */
    void customImageRemoved() override;
    void customImageClosing() override {}

    //==============================================================================
    /** The fit of a w x h source on a W x H working image, in whole pixels as the placement stores it. */
    struct Fit
    {
        juce::int64 width = 0, height = 0;
        juce::int64 left = 0, top = 0;
    };
    /** Keeps the aspect ratio with integer steps that truncate toward zero, in 64 bits. */
    static Fit fitToWorkingImage (juce::int64 sourceWidth, juce::int64 sourceHeight, juce::int64 workingWidth,
                                  juce::int64 workingHeight);

    const SxPlacement& getPlacement() const noexcept { return placement; }
    SxImageRgbaBytes* getCustomImage() const noexcept { return customImage.get(); }
    const juce::Image& getDisplayImage() const noexcept { return displayImage; }
    SxPlacementTool* getPlacementTool() const noexcept { return placementTool.get(); }
    SxCustomImageComponent* getChooser() const noexcept { return chooser; }
    SxLayoutComponent* getLayout() const noexcept { return layout; }
    /** The slide-in showing the wizard, until it is gone. */
    SxSlideInComponent* getSlideIn() const noexcept;
    SelectSourceDelegate* getDelegate() const noexcept { return delegate; }

    EaseComponentAnimator animator;

private:
    void buildContent();
    void buildPlacementTool();
    /** Both ways out of the slide-in: no tool, no paint callback, one repaint posted. */
    void finish();
    void setCustomImage (SxImageRef<SxImageRgbaBytes> image);
    void repaintCanvas();
    void componentBeingDeleted (juce::Component& component) override;

    SelectSourceDelegate* delegate;
    LayerCallback* controller;
    juce::Component* watchedRow = nullptr;
    SxImageRef<SxImageRgbaBytes> customImage;
    juce::Image displayImage;
    std::unique_ptr<SxPlacementTool> placementTool;
    SxPlacement placement;
    SxCustomImageComponent* chooser = nullptr;
    SxLayoutComponent* layout = nullptr;
    SxLabel* imageLabel = nullptr;
    juce::Component::SafePointer<juce::Component> slideIn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectSourceWizard)
};

/** The production side of the row's source-wizard seam: a wizard for the row, shown over the settings
    column of the installed toolkit host. */
juce::Component* openSelectSourceWizard (LayerItem& row);
