#pragma once

#include "toolkit/EaseComponentAnimator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

class SxSlider;

/** A vertical stack of control rows: fixed spacing, extra space above or below chosen rows,
    side-by-side pairs and triples, rows that keep their own horizontal placement, and rows shown and
    hidden with fades while the rows below slide into place. */
class SxLayoutController : public juce::Component, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        relayoutShowTimer = 105, // animated relayout, easing 10, before the fade-in
        fadeInTimer = 106,
        relayoutTimer = 110, // animated relayout, easing 9
        cleanUpTimer = 120
    };

    explicit SxLayoutController (int rowSpacing);
    ~SxLayoutController() override;

    //==============================================================================
    /** Appends a row and marks it (nothing reads the mark). */
    virtual void addMarkedRow (juce::Component* row);
    /** Appends a row; keepOwnBounds keeps its own x, right and bottom expressions at layout. */
    virtual void addRow (juce::Component* row, bool keepOwnBounds = false);
    /** Takes every occurrence of the row out of the list; it belongs to the caller after the next layoutRows. */
    virtual void removeRow (juce::Component* row);
    /** Appends a row as wide as this controller (45 high when it has no height). */
    virtual void addFullWidthRow (juce::Component* row, bool keepOwnBounds = false);
    /** Appends one row holding two controls side by side, 10 pixels apart around the centre line. */
    virtual void addPair (juce::Component* first, juce::Component* second, bool keepOwnBounds = false);
    /** Appends one row holding three controls side by side. */
    virtual void addTriple (juce::Component* first, juce::Component* second, juce::Component* third,
                            bool keepOwnBounds = false);
    /** Inserts after the first occurrence of existing, or appends when it is absent. */
    virtual void insertRowAfter (juce::Component* row, juce::Component* existing, bool keepOwnBounds = false);
    /** Inserts at existing's place (at the top when existing is the first or second row), or appends. */
    virtual void insertRowBefore (juce::Component* row, juce::Component* existing, bool keepOwnBounds = false);
    virtual void insertRowAtTop (juce::Component* row, bool keepOwnBounds = false);
    /** Empties the rows and the space registries; the keepOwnBounds and mark registries stay. */
    virtual void clearRows();
    virtual void setSpaceAbove (juce::Component* row, int pixels);
    virtual void setSpaceBelow (juce::Component* row, int pixels);
    /** The first row with that component name that is a slider, or null. */
    virtual SxSlider* findRowByName (const juce::String& name);
    /** The first row with that component name, or null. */
    virtual juce::Component* findComponentByName (const juce::String& name);
    /** Places every row at once; returns the content height. */
    virtual int layoutRows();
    /** Computes and stores the content height; skipPendingHide leaves out rows asked to hide. */
    virtual int measureHeight (bool skipPendingHide);
    void timerCallback (int timerID) override;
    void paint (juce::Graphics&) override {}

    //==============================================================================
    /** Queues a show or hide request for the next applyPendingVisibility; null rows are ignored. */
    void setRowVisible (juce::Component* row, bool show);
    /** Drops every queued request and the pending-hide list. */
    void clearPendingVisibility();
    /** Fades the queued rows in or out while the others slide into place (timers 105, 106, 110, 120). */
    void applyPendingVisibility (int durationMs, bool animateAnyway);

    //==============================================================================
    int topInset = 0;
    int rowSpacing = 0;

    int getContentHeight() const noexcept { return contentHeight; }
    int getAnimationDuration() const noexcept { return animationDuration; }

    /** The rows in order (rows deleted by their owner are left out). */
    juce::Array<juce::Component*> getRows() const;
    int getSpaceAbove (const juce::Component* row) const { return lookUp (spaceAbove, row); }
    int getSpaceBelow (const juce::Component* row) const { return lookUp (spaceBelow, row); }
    bool keepsOwnBounds (const juce::Component* row) const { return lookUp (keepOwnBounds, row) != 0; }
    bool isMarked (const juce::Component* row) const { return lookUp (marks, row) != 0; }
    bool isPendingHide (const juce::Component* row) const;
    int getNumPendingRequests() const noexcept { return pending.size(); }

    EaseComponentAnimator& getAnimator() noexcept { return animator; }

private:
    struct Row
    {
        juce::Component* key;
        juce::Component::SafePointer<juce::Component> component;
    };

    struct VisibilityRequest
    {
        juce::Component::SafePointer<juce::Component> row;
        bool show;
    };

    using Registry = std::map<const juce::Component*, int>;

    static int lookUp (const Registry& registry, const juce::Component* row);
    void dropDeletedRows();
    void insertAt (int index, juce::Component* row, bool keepOwnBounds);
    int indexOf (const juce::Component* row) const;
    int heightForMeasuring (juce::Component& row);
    void placeRowForLayout (juce::Component& row, int rowTop);
    void animatedRelayout (int durationMs, int easingType);
    bool skipsInAnimatedRelayout (juce::Component& row) const;
    static bool contains (const juce::Array<juce::Component::SafePointer<juce::Component>>& list,
                          const juce::Component* c);

    int contentHeight = 0;
    std::vector<Row> rows;
    Registry spaceAbove, spaceBelow, keepOwnBounds, marks;
    EaseComponentAnimator animator;
    juce::OwnedArray<VisibilityRequest> pending;
    juce::Array<juce::Component::SafePointer<juce::Component>> shownRows, hiddenRows, pendingHide;
    int animationDuration = 300;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayoutController)
};
