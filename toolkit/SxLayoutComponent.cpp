/*
 * Hosts a scrolling page of rows: the scroller shows an inner component, and that holds the
 * controller which arranges the rows. The methods that add rows also enter them in refreshList,
 * the path by which updateFromModel reaches the widgets. After rows change, layoutRows or
 * relayoutAnimated measures the controller and fits the page to it. The constructor builds the
 * scroller first, because the row methods use the controller without checking it.
 */
#include "toolkit/SxLayoutComponent.h"

SxLayoutComponent::SxLayoutComponent (int layoutStyle, bool wantsScrolling)
    : style (layoutStyle), scrollingWanted (wantsScrolling)
{
    buildScroller (10, 10);
}

SxLayoutComponent::~SxLayoutComponent()
{
    // Stopped before the children are deleted, as the animator may still be moving the inner
    // component or the controller; false leaves them where they are.
    animator.cancelAllAnimations (false);
    deleteAllChildren();
}

//==============================================================================
void SxLayoutComponent::addToRefreshList (juce::Component* c)
{
    // The cast fails for null and for plain components, so callers need not test either.
    if (dynamic_cast<SxUpdateComponent*> (c) != nullptr)
        refreshList.add (c);
}

juce::Array<juce::Component*> SxLayoutComponent::getRefreshList() const
{
    juce::Array<juce::Component*> result;

    // Entries turn null when their component is deleted, so only living ones are returned.
    for (auto& entry : refreshList)
        if (entry != nullptr)
            result.add (entry.getComponent());

    return result;
}

void SxLayoutComponent::addAndMakeVisible (juce::Component* child, int zOrder)
{
    addToRefreshList (child);
    SxComponent::addAndMakeVisible (child, zOrder);
}

void SxLayoutComponent::updateFromModel()
{
    // A refresh may delete a widget further down the list: those are skipped.
    const auto snapshot = refreshList;

    // The cast also gives null for a component deleted meanwhile. Widgets added during the loop
    // wait for the next refresh, since the copy does not hold them.
    for (auto& entry : snapshot)
        if (auto* updatable = dynamic_cast<SxUpdateComponent*> (entry.getComponent()))
            updatable->updateFromModel();
}

//==============================================================================
void SxLayoutComponent::buildScroller (int rowSpacing, int topInset)
{
    // The controller goes first: it is a child of the inner component, which the scroller owns.
    delete controller;
    controller = nullptr;
    delete scroller;
    scroller = nullptr;
    inner = nullptr;
    // The new page starts with nothing to refresh; rows have to be added again after a rebuild.
    refreshList.clear();

    scroller = new SxScroller ("SxLayoutComponentScroller");
    scroller->setInterceptsMouseClicks (true, true);
    addAndMakeVisible (scroller);
    sx::setBounds (*scroller, "0, 0, left + parent.width, top +parent.height");
    scroller->setScrollBarsShown (true, false);
    scroller->setScrollBarThickness (10);
    scroller->scrollsHorizontally = false;

    if (! scrollingWanted)
    {
        scroller->setScrollBarsShown (false, false);
        scroller->dragScrolling = false;
    }

    inner = new SxComponent ("SxLayoutComponentScrollerInsideComponent");
    scroller->setViewedComponent (inner, true);
    // Drags that start on the rows' widgets reach the scroller too.
    inner->addMouseListener (scroller, true);

    controller = new SxLayoutController (rowSpacing);
    controller->topInset = topInset;
    inner->addAndMakeVisible (controller);
    relayout();
}

void SxLayoutComponent::sizeContent()
{
    if (scroller == nullptr)
        return;

    // Fixed sizes follow; a positioner left in place could bring back relative bounds when the
    // parent changes.
    inner->setPositioner (nullptr);
    controller->setPositioner (nullptr);
    const int height = controller->getContentHeight() + 5;

    if (style == 1)
    {
        inner->setSize (scroller->getWidth(), height);
        controller->setBounds (0, 0, inner->getWidth(), inner->getHeight());
    }
    else
    {
        // With a scroller 308 wide, inner becomes 300 and the controller 287 from x = 5, which
        // leaves 8 pixels on its right.
        inner->setSize (scroller->getWidth() - 8, height);
        controller->setBounds (5, 0, inner->getWidth() - 13, inner->getHeight());
    }
}

void SxLayoutComponent::relayout()
{
    // Measured first, because sizeContent reads the content height.
    controller->measureHeight (true);
    sizeContent();
}

int SxLayoutComponent::layoutRows()
{
    controller->layoutRows();
    relayout();
    return controller->getContentHeight();
}

// Applies the pending visibility of the rows, then fits the page to the new height. Growth takes
// effect at once, so the page already has room for the rows that appear; only a page that is tall
// enough is animated.
void SxLayoutComponent::relayoutAnimated (int duration, bool animateAnyway)
{
    // Moves components still being animated to their final bounds, so the heights compared below
    // are not halfway values.
    animator.cancelAllAnimations (true);
    controller->applyPendingVisibility (duration, animateAnyway);

    if (scroller == nullptr)
        return;

    controller->measureHeight (true);
    inner->setPositioner (nullptr);
    controller->setPositioner (nullptr);
    const int target = controller->getContentHeight() + 5;

    // With inner at 400 and content of 500, the target is 505 and the page is resized at once;
    // with content of 300 it slides to 305.
    if (duration == 0 || inner->getHeight() < target)
    {
        relayout();
        return;
    }

    // Shrinking: the page follows the rows as they slide up.
    const int width = style == 1 ? scroller->getWidth() : scroller->getWidth() - 8;
    // The width is set straight away, so the animation changes only the height.
    inner->setSize (width, inner->getHeight());
    const juce::Rectangle<int> controllerBounds = style == 1
                                                      ? juce::Rectangle<int> (0, 0, width, inner->getHeight())
                                                      : juce::Rectangle<int> (5, 0, width - 13, inner->getHeight());
    controller->setBounds (controllerBounds);

    // Both animations take the same target height, duration and speeds, which keeps the controller
    // as tall as the page around it.
    animator.animateComponent (inner, inner->getBounds().withHeight (target), duration + 400, false, 9, 1.0f, 0.5, 0.5);
    animator.animateComponent (controller, controllerBounds.withHeight (target), duration + 400, false, 9, 1.0f, 0.5,
                               0.5);
}

//==============================================================================
void SxLayoutComponent::addRow (juce::Component* row, bool keep)
{
    addToRefreshList (row);
    controller->addRow (row, keep);
}

void SxLayoutComponent::registerUpdateComponent (SxComponent* row, bool keep)
{
    if (row == nullptr)
        return;

    // Entered without the cast used for other rows, and laid out at full width.
    refreshList.add (row);
    controller->addFullWidthRow (row, keep);
}

void SxLayoutComponent::unregisterUpdateComponent (juce::Component* row)
{
    // Removes each matching entry, so a row registered twice is not refreshed again.
    refreshList.removeIf ([row] (const juce::Component::SafePointer<juce::Component>& e) { return e == row; });
    controller->removeRow (row);
}

void SxLayoutComponent::addPair (juce::Component* first, juce::Component* second, bool keep)
{
    // Each half has its own refresh entry, although the controller treats the two as one pair.
    addToRefreshList (first);
    addToRefreshList (second);
    controller->addPair (first, second, keep);
}

void SxLayoutComponent::insertRowAfter (juce::Component* row, juce::Component* existing, bool keep)
{
    addToRefreshList (row);
    controller->insertRowAfter (row, existing, keep);
}

void SxLayoutComponent::insertRowBefore (juce::Component* row, juce::Component* existing, bool keep)
{
    addToRefreshList (row);
    controller->insertRowBefore (row, existing, keep);
}

void SxLayoutComponent::insertRowAtTop (juce::Component* row, bool keep)
{
    addToRefreshList (row);
    controller->insertRowAtTop (row, keep);
}

// The refresh list is left alone: entries of deleted rows turn null and are skipped, while a row
// that still exists goes on being refreshed.
void SxLayoutComponent::clearRows() { controller->clearRows(); }
void SxLayoutComponent::setSpaceAbove (juce::Component* row, int pixels) { controller->setSpaceAbove (row, pixels); }
void SxLayoutComponent::setSpaceBelow (juce::Component* row, int pixels) { controller->setSpaceBelow (row, pixels); }
