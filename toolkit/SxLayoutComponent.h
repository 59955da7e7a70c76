#pragma once

#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxLayoutController.h"
#include "toolkit/SxScroller.h"

/** A settings page: a layout controller of rows inside a vertical drag scroller, the list of widgets
    to refresh from the model, and content sized to the rows. Resizing it does not re-lay out the rows. */
class SxLayoutComponent : public SxComponent
{
public:
    /** style 1: the content spans the scroller's full width; 0: 8 pixels narrower with inset rows. */
    explicit SxLayoutComponent (int style = 1, bool scrollingWanted = true);
    ~SxLayoutComponent() override;

    /** Refreshes the refresh list in order. */
    void updateFromModel() override;

    /** Bound widgets added here by any route join the refresh list. */
    using SxComponent::addAndMakeVisible;
    void addAndMakeVisible (juce::Component* child, int zOrder = -1) override;

    //==============================================================================
    /** Sizes the inner component and the controller to the controller's content height. */
    virtual void sizeContent();
    /** Shows and hides the queued rows while the others slide; a shrinking page follows over duration + 400 ms. */
    virtual void relayoutAnimated (int durationMs, bool animateAnyway);
    /** Makes the scroller, the inner component and a controller with this spacing and top inset. */
    virtual void buildScroller (int rowSpacing, int topInset);
    virtual int layoutRows();
    virtual void relayout();
    virtual void addRow (juce::Component* row, bool keepOwnBounds = false);
    virtual void unregisterUpdateComponent (juce::Component* row);
    virtual void registerUpdateComponent (SxComponent* row, bool keepOwnBounds = false);
    virtual void addPair (juce::Component* first, juce::Component* second, bool keepOwnBounds = false);
    virtual void insertRowAfter (juce::Component* row, juce::Component* existing, bool keepOwnBounds = false);
    virtual void insertRowBefore (juce::Component* row, juce::Component* existing, bool keepOwnBounds = false);
    virtual void insertRowAtTop (juce::Component* row, bool keepOwnBounds = false);
    virtual void clearRows();
    virtual void setSpaceAbove (juce::Component* row, int pixels);
    virtual void setSpaceBelow (juce::Component* row, int pixels);

    void resized() override {}
    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    //==============================================================================
    SxLayoutController* getController() const noexcept { return controller; }
    SxScroller* getScroller() const noexcept { return scroller; }
    SxComponent* getInnerComponent() const noexcept { return inner; }
    EaseComponentAnimator& getAnimator() noexcept { return animator; }

    /** The widgets updateFromModel refreshes, in order (duplicates allowed; deleted ones left out). */
    juce::Array<juce::Component*> getRefreshList() const;

protected:
    /** Puts a bound widget on the refresh list (others are left off). */
    void addToRefreshList (juce::Component* c);

private:
    int style;
    EaseComponentAnimator animator;
    juce::Array<juce::Component::SafePointer<juce::Component>> refreshList;
    SxLayoutController* controller = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* inner = nullptr;
    bool scrollingWanted;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayoutComponent)
};
