// The docked preset bar: the invisible dock the controller slides, the bar standing on it and growing
// upward over the document, the expand tab, the expansion animation and the z-order around it.

#include "presets/PresetManager.h"

#include "presets/PresetImageList.h"
#include "presets/SxExpandTabButton.h"

#include "app/GenericAppComponent.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxScroller.h"

namespace
{
// Height in pixels of one row of style segments; the wrapped strip is this times styleStripRows.
constexpr int rowOfStrip = 28;
constexpr int tabHeight = SxExpandTabButton::tabHeight;
constexpr int tabWidth = SxExpandTabButton::tabWidth;

juce::String decimal (int value) { return juce::String (value); }

juce::Component* captionOf (juce::Component& segment)
{
    // Found by component ID, so it depends on the ID that PresetSegmentController::build gives
    // each caption; null for a segment without one.
    return segment.findChildWithID (PresetSegmentController::captionName);
}
} // namespace

//==============================================================================
void PresetManager::createDock()
{
    // Needs a parent, because the dock and the tab become siblings of the bar. A second call does
    // nothing while a dock exists.
    auto* parent = getParentComponent();
    if (parent == nullptr || dock != nullptr)
        return;

    // The dock is added but not shown and takes no clicks. It only holds the resting rectangle,
    // starting with the bar's present bounds, from which layoutDock derives the bar and the tab.
    auto* placeholder = new juce::Component ("presetBarDock");
    placeholder->setInterceptsMouseClicks (false, false);
    placeholder->setBounds (getBounds());
    parent->addChildComponent (placeholder);
    // Moving or resizing the dock then reaches componentMovedOrResized, which makes the bar
    // follow.
    placeholder->addComponentListener (this);
    dock = placeholder;
    setName ("presetManagerPanel");

    auto* tab = new SxExpandTabButton();
    tab->arrowUp = true;
    tab->setTooltip ("Show more presets");
    tab->setWantsKeyboardFocus (true);
    tab->addListener (this);
    parent->addAndMakeVisible (tab);
    expandTab = tab;

    // Brings the tab's arrow and tooltip in line with the collapsed state before the first layout.
    setShowMorePresets (false, false);
    layoutDock();
}

void PresetManager::destroyDock()
{
    if (auto* placeholder = dock.get())
    {
        // Taken off first, so deleting the dock does not call back into this bar.
        placeholder->removeComponentListener (this);
        delete placeholder;
    }
    delete expandTab.getComponent();
}

void PresetManager::bringExpandTabToFront()
{
    // While raised, the tab already lies in front and restoreZOrder will put it back at its
    // remembered place, so its order is left alone.
    if (auto* tab = expandTab.getComponent(); tab != nullptr && ! raised)
        tab->toFront (false);
}

//==============================================================================
int PresetManager::styleStripRows()
{
    // Without a visible strip the answer is still one row, so the height calculations keep room
    // for it.
    if (styleSegments == nullptr || scrollerParent == nullptr || ! scrollerParent->isVisible())
        return 1;

    const int count = styleSegments->getSegmentCount();
    if (count < 1)
        return 1;

    // Each column gets at least 150 pixels, or the widest segment's width if that is more. With 10
    // segments, a widest of 120 and a frame of 700, 700 / 150 gives 4 columns and (10 + 3) / 4
    // gives 3 rows.
    const int w = juce::jmax (styleSegments->getMaxSegmentWidth(), 150);
    const int pw = scrollerParent->getWidth();
    const int columns = pw < w ? 1 : juce::jmin (count, juce::jmax (pw, 60) / w);
    return (count + columns - 1) / columns;
}

// The height of the fully opened bar, made of the space above the inside area, the wrapped strip,
// one to four rows of presets and 9 pixels. Without a dock or a list it is the current height.
int PresetManager::getExpandedHeight()
{
    auto* docked = dock.get();
    if (docked == nullptr || presetList == nullptr)
        return getHeight();

    const int h = docked->getHeight();
    // The room runs from the dock's bottom up to the parent's top, less the tab standing on the
    // bar. A canvas with the same parent lowers that limit to its own top; with another parent its
    // y would be in other coordinates.
    int avail = docked->getBottom() - tabHeight;
    if (controller != nullptr)
        if (auto* canvas = controller->getCanvasComponent();
            canvas != nullptr && canvas->getParentComponent() == getParentComponent())
            avail -= canvas->getY();

    const int insideTop = insideArea != nullptr ? insideArea->getY() : 0;
    const int stripHeight = rowOfStrip * styleStripRows();
    const int rowHeight = presetGridRowHeight (savedListHeight);
    // Only whole rows count. With avail 400, insideTop 10, a strip of 56 and rows of 100, 325 /
    // 100 gives 3 rows and a wanted height of 375. With avail 600 the result 5 is cut to 4, giving
    // 475.
    const int rows = juce::jlimit (1, 4, (avail - insideTop - stripHeight - 9) / juce::jmax (rowHeight, 1));
    const int wanted = insideTop + stripHeight + rows * rowHeight + 9;
    // Not lower than the dock, even when the room above is too small; raising the upper limit to h
    // keeps the range valid in that case.
    return juce::jlimit (h, juce::jmax (avail, h), wanted);
}

// Places the bar and the tab from the dock's bounds and expandFraction, so it can be called at any
// moment of the animation or after the dock has moved.
void PresetManager::layoutDock()
{
    auto* docked = dock.get();
    if (docked == nullptr)
        return;

    const auto area = docked->getBounds();
    // The extra height is taken off y and added to the height, so the bottom edge stays put. A
    // dock at y 700 with height 100, an expanded height of 475 and a fraction of 0.4 gives 150
    // extra: y 550, height 250, bottom still 800.
    const int extra = juce::roundToInt ((float) (getExpandedHeight() - area.getHeight()) * expandFraction);
    setBounds (area.getX(), area.getY() - extra, area.getWidth(), area.getHeight() + extra);

    if (auto* tab = expandTab.getComponent())
    {
        tab->setBounds (getX() + getWidth() / 2 - tabWidth / 2, getY() - tabHeight, tabWidth, tabHeight);
        auto* parent = docked->getParentComponent();
        // Once the dock has slid to or below the parent's bottom edge, the tab goes too; otherwise
        // it would stay behind on its own.
        tab->setVisible (parent != nullptr && area.getY() < parent->getHeight());
    }
}

//==============================================================================
void PresetManager::showTabState (bool up)
{
    if (auto* tab = dynamic_cast<SxExpandTabButton*> (expandTab.getComponent()))
    {
        tab->arrowUp = up;
        tab->setTooltip (up ? "Show more presets" : "Show fewer presets");
        tab->repaint();
    }
}

// Starts or completes a change between open and collapsed. The target is stored in expanded at
// once, while expandFraction follows through the timer or jumps in finishExpandAnimation.
void PresetManager::setShowMorePresets (bool expand, bool animated)
{
    if (dock == nullptr || presetList == nullptr)
        return;

    showTabState (! expand);

    if (expanded == expand)
    {
        // The target is unchanged, but a caller asking for no animation must not be left with one
        // half done, so it is completed here.
        if (! animated && isTimerRunning (expandAnimationTimer))
        {
            stopTimer (expandAnimationTimer);
            finishExpandAnimation();
        }
        return;
    }

    expanded = expand;
    if (expand)
    {
        // The list and strip take their wrapped form before the bar grows. When collapsing they
        // keep it until finishExpandAnimation, so the tiles do not change while the bar shrinks.
        if (! listExpanded)
            setListExpanded (true);
        raiseForExpansion();
    }

    // Starting from the present fraction lets a change of direction continue without a jump: a bar
    // reversed at 0.6 shrinks from 0.6.
    startFraction = expandFraction;
    animationStart = clock();
    animationDuration = expand ? expandMs : collapseMs;

    if (animated)
    {
        startTimer (expandAnimationTimer, animationStepMs);
    }
    else
    {
        stopTimer (expandAnimationTimer);
        finishExpandAnimation();
    }
}

void PresetManager::finishExpandAnimation()
{
    // Sets the exact end value, also when no animation step ran.
    expandFraction = expanded ? 1.0f : 0.0f;
    layoutDock();

    if (! expanded)
    {
        // Only after the bar has shrunk do the list and strip return to one row and the siblings
        // to their old order.
        if (listExpanded)
            setListExpanded (false);

        if (raised)
        {
            raised = false;
            restoreZOrder();
        }
    }

    // A preset chosen while the bar was open has waited for the collapse; the timer loads it after
    // this call has returned.
    if (pendingPresetPath.isNotEmpty())
        startTimer (pendingPresetTimer, pendingRetryMs);
}

//==============================================================================
void PresetManager::raiseForExpansion()
{
    // Brings the bar and its tab in front of their siblings and notes where both came from. The
    // raised flag stops a second call from overwriting those notes with the raised positions.
    auto* parent = getParentComponent();
    if (raised || parent == nullptr)
        return;

    auto* tab = expandTab.getComponent();
    // Children with lower indices are drawn further back, so the search runs downward. The partner
    // is skipped because it is moved as well and would be no fixed point to return to.
    const auto nearestBehind = [parent] (juce::Component* of, juce::Component* skip) -> juce::Component*
    {
        if (of == nullptr)
            return nullptr;
        for (int i = parent->getIndexOfChildComponent (of) - 1; i >= 0; --i)
            if (auto* sibling = parent->getChildComponent (i); sibling != skip)
                return sibling;
        return nullptr;
    };

    // The neighbours and indices must be read before toFront changes them.
    belowBar = nearestBehind (this, tab);
    belowTab = nearestBehind (tab, this);
    const int barIndex = parent->getIndexOfChildComponent (this), tabIndex = parent->getIndexOfChildComponent (tab);
    // Without a tab its index is -1, and a bar at index 0 would then seem to lie directly on it;
    // the null tests rule that out.
    tabOnBar = tab != nullptr && tabIndex == barIndex + 1;
    barOnTab = tab != nullptr && barIndex == tabIndex + 1;

    // The tab goes last, so it ends up in front of the bar.
    toFront (false);
    if (tab != nullptr)
        tab->toFront (false);
    raised = true;
}

void PresetManager::restoreZOrder()
{
    auto* tab = expandTab.getComponent();
    if (tab == nullptr)
    {
        restorePlace (*this, belowBar.get(), nullptr);
        return;
    }

    // Each goes back beside the sibling that lay behind it; one that lay directly on the other follows
    // it there, since the other's place is only known once it is restored.
    if (tabOnBar)
    {
        restorePlace (*this, belowBar.get(), tab);
        placeDirectlyInFrontOf (*tab, *this);
    }
    else if (barOnTab)
    {
        restorePlace (*tab, belowTab.get(), this);
        placeDirectlyInFrontOf (*this, *tab);
    }
    else
    {
        // Neither lay directly on the other, so each goes by its own neighbour. The other is
        // passed as partner so that it does not count as a sibling while looking for the place.
        restorePlace (*this, belowBar.get(), tab);
        restorePlace (*tab, belowTab.get(), this);
    }
}

void PresetManager::placeDirectlyInFrontOf (juce::Component& component, juce::Component& partner)
{
    auto* parent = partner.getParentComponent();
    if (parent == nullptr || component.getParentComponent() != parent)
        return;

    // If the component already comes next, neither branch applies and it stays. If nothing lies in
    // front of the partner, the front is the right place.
    const int next = parent->getIndexOfChildComponent (&partner) + 1;
    if (auto* sibling = parent->getChildComponent (next); sibling != nullptr && sibling != &component)
        component.toBehind (sibling);
    else if (sibling == nullptr)
        component.toFront (false);
}

void PresetManager::restorePlace (juce::Component& component, juce::Component* remembered, juce::Component* partner)
{
    auto* parent = component.getParentComponent();
    if (parent == nullptr)
        return;

    // Nothing lay behind the component, or that sibling has since left the parent, so the back is
    // used.
    if (remembered == nullptr || remembered->getParentComponent() != parent)
    {
        component.toBack();
        return;
    }

    // Goes directly behind the first other sibling in front of the remembered one. From A, bar, B
    // the raised order is A, B, bar; with A remembered, B is found and the bar returns between
    // them.
    for (int i = parent->getIndexOfChildComponent (remembered) + 1; i < parent->getNumChildComponents(); ++i)
        if (auto* sibling = parent->getChildComponent (i); sibling != &component && sibling != partner)
        {
            component.toBehind (sibling);
            return;
        }

    component.toFront (false);
}

//==============================================================================
void PresetManager::setListExpanded (bool expand)
{
    if (presetList == nullptr)
        return;

    if (expand && ! listExpanded)
    {
        // Saved only on the change to expanded. The relayout timer calls this again while
        // expanded, and saving then would replace the one-row size with the tall one.
        savedListTop = presetList->getY();
        savedListHeight = presetList->getHeight();
    }

    listExpanded = expand;
    presetList->expanded = expand;
    presetList->expandedTileSize = savedListHeight;
    presetList->setOpaque (! expand);

    // Reads listExpanded, so it must follow the assignment above. It also comes before layoutList,
    // so the strip is settled when the list is placed.
    layoutTabBar();

    if (! expand && styleSegments != nullptr && styleScroller != nullptr && styleStripHolder != nullptr)
        if (auto* selected = styleSegments->getSelectedButton())
        {
            const int view = styleScroller->getViewWidth();
            // Centres the selected segment in the view. At x 600 with width 100 and a view of 400
            // this gives 450. The limit is the holder's width less the view, or 0 when all of it
            // fits.
            const int x = selected->getX() + selected->getWidth() / 2 - view / 2;
            styleScroller->setViewPosition (juce::jlimit (0, juce::jmax (styleStripHolder->getWidth() - view, 0), x),
                                            0);
            updateArrows();
        }

    layoutList();
    presetList->rebuild();
    presetList->revealSelectedPreset();
    laidOutWidth = getWidth();
    repaint();
}

void PresetManager::layoutTabBar()
{
    if (listExpanded)
    {
        layoutWrappedStrip();
        return;
    }

    layoutOneRowStrip();
    // Only the one-row form goes on to resized; the wrapped form has set all its bounds itself.
    resized();
}

void PresetManager::setStripFrameHeight (int height)
{
    if (scrollerParent == nullptr || scrollerParent->getHeight() == height)
        return;

    // Keeps its place and its right margin in the inside area.
    const int margin = insideArea != nullptr ? insideArea->getWidth() - scrollerParent->getRight() : 0;
    sx::setBounds (*scrollerParent, decimal (scrollerParent->getX()) + ", " + decimal (scrollerParent->getY()) +
                                        ", parent.width - " + decimal (margin) + ", top + " + decimal (height));
}

void PresetManager::layoutWrappedStrip()
{
    if (styleSegments == nullptr || scrollerParent == nullptr || styleScroller == nullptr ||
        styleStripHolder == nullptr)
        return;

    const int rows = styleStripRows();
    const int height = rows * rowOfStrip;
    setStripFrameHeight (height);

    const int width = juce::jmax (scrollerParent->getWidth(), 1);
    const int count = styleSegments->getSegmentCount();
    // Worked back from the rows so the segments spread over the full width: 10 segments in 3 rows
    // give (10 + 2) / 3 = 4 columns.
    const int columns = juce::jmax ((count + rows - 1) / rows, 1);

    for (int i = 0; i < count; ++i)
        if (auto* segment = styleSegments->getSegmentButton (i))
        {
            const int column = i % columns;
            // Both edges come from the full width, so rounding leaves no gaps: 700 pixels in 3
            // columns give edges 0, 233, 466 and 700.
            const int left = width * column / columns, right = width * (column + 1) / columns;
            segment->setBounds (left, (i / columns) * rowOfStrip, right - left, rowOfStrip);
            if (auto* caption = captionOf (*segment))
            {
                caption->setSize (segment->getWidth(), 23);
                caption->setCentrePosition (segment->getWidth() / 2, 14);
            }
        }

    for (juce::Component* part : { (juce::Component*) styleScroller, styleStripHolder, styleSegments->getBackground() })
        if (part != nullptr)
        {
            // A relative position left by the one-row layout would move the part again when its
            // parent is resized, so it is removed before fixed bounds are set.
            part->setPositioner (nullptr);
            part->setBounds (0, 0, width, height);
        }
    // An offset left from scrolling the single row would hide part of the wrapped strip.
    styleScroller->setViewPosition (0, 0);

    if (insideArea != nullptr)
        if (auto* tabBar = insideArea->findChildWithID ("presetTabBarBackground");
            tabBar != nullptr && tabBar->getHeight() != height)
            sx::setBounds (*tabBar, "0, 0, left + parent.width, top + " + decimal (height));

    updateArrows();
}

void PresetManager::layoutOneRowStrip()
{
    if (styleSegments == nullptr || scrollerParent == nullptr || styleScroller == nullptr ||
        styleStripHolder == nullptr)
        return;

    setStripFrameHeight (rowOfStrip);

    const int count = styleSegments->getSegmentCount();
    for (int i = 0; i < count; ++i)
        if (auto* segment = styleSegments->getSegmentButton (i))
        {
            // The left edge is the sum of the widths before it, and a width of 0 is raised to 1.
            segment->setBounds (styleSegments->getWidthOfFirstSegments (i), 0,
                                juce::jmax (styleSegments->getSegmentWidth (i), 1), rowOfStrip);
            if (auto* caption = captionOf (*segment))
            {
                caption->setSize (juce::jmax (segment->getWidth(), 190), 23);
                caption->setCentreRelative (0.5f, 0.5f);
            }
        }

    const auto total = decimal (styleSegments->getTotalWidth());
    styleStripHolder->setBounds (0, 0, styleSegments->getTotalWidth(), rowOfStrip);
    // Set again as an expression, since the wrapped layout removed it; the background then stays
    // centred when its parent's width changes.
    if (auto* background = styleSegments->getBackground())
        sx::setBounds (*background, "(parent.width - " + total + ") / 2, 0, left + " + total + ", top + parent.height");
    sx::setBounds (*styleScroller, "0, 0, left + parent.width, top + " + decimal (rowOfStrip));

    if (insideArea != nullptr)
        if (auto* tabBar = insideArea->findChildWithID ("presetTabBarBackground"))
            sx::setBounds (*tabBar, "0, 0, left + parent.width, top + " + decimal (rowOfStrip));
}

void PresetManager::layoutList()
{
    if (presetList == nullptr)
        return;

    if (listExpanded)
    {
        const int strip = rowOfStrip * styleStripRows();
        const int insideTop = insideArea != nullptr ? insideArea->getY() : 0;
        // What remains of the expanded height below the strip: 475 - 56 - 10 = 409, four rows of
        // 100 and the 9 spare pixels. It does not fall below the one-row height.
        const int height = juce::jmax (getExpandedHeight() - strip - insideTop, savedListHeight);
        sx::setBounds (*presetList, "0, " + decimal (strip) + ", left + parent.width, top + " + decimal (height));
    }
    else
    {
        sx::setBounds (*presetList,
                       "0, " + decimal (savedListTop) + ", left + parent.width, top + " + decimal (savedListHeight));
    }
}

//==============================================================================
void PresetManager::collapseForOverlay (juce::Component* overlay)
{
    // The raised flag counts too, because during a collapse expanded is already false while the
    // bar still lies in front. Components inside the bar and call-out boxes do not collapse it.
    if (dock == nullptr || ! (expanded || raised) || overlay == nullptr || overlay == this || isParentOf (overlay) ||
        dynamic_cast<juce::CallOutBox*> (overlay) != nullptr)
        return;

    showTabState (true);
    expanded = false;
    // Collapses at once, without animation, so that the bar is out of the overlay's way when this
    // returns.
    stopTimer (expandAnimationTimer);
    expandFraction = 0.0f;
    layoutDock();

    if (raised)
    {
        raised = false;
        restoreZOrder();
    }

    // The list is still in its wrapped form here; the timer brings it back to one row after this
    // call.
    startTimer (listRelayoutTimer, 1);
    if (pendingPresetPath.isNotEmpty())
        startTimer (pendingPresetTimer, pendingRetryMs);
}

void PresetManager::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    if (&component != dock.get())
        return;

    // A move only needs the bar to follow. A new size may also change the rows and columns, so an
    // expanded list is laid out again after a delay, which starts over with each further resize.
    layoutDock();
    if (wasResized && listExpanded)
        startTimer (listRelayoutTimer, relayoutRetryMs);
}

// Reached when the dock is deleted other than through destroyDock, which removes the listener
// beforehand.
void PresetManager::componentBeingDeleted (juce::Component& component) { component.removeComponentListener (this); }

//==============================================================================
void PresetManager::expandTabClicked()
{
    // A chosen preset is still waiting to load, so the bar is not opened again in between.
    if (pendingPresetPath.isNotEmpty())
        return;
    setShowMorePresets (! expanded, true);
}

// Returns true when it has taken over the loading, which then happens after the collapse. A second
// choice made meanwhile replaces the first.
bool PresetManager::choosePresetWhileDocked (const juce::String& path)
{
    if (dock == nullptr || ! (expanded || isTimerRunning (expandAnimationTimer)))
        return false;

    pendingPresetPath = path;
    setShowMorePresets (false, true);
    // Without a list, setShowMorePresets returns early and no animation would ever start the
    // loading, so the timer is started here.
    if (! isTimerRunning (expandAnimationTimer) && ! isTimerRunning (pendingPresetTimer))
        startTimer (pendingPresetTimer, pendingRetryMs);
    return true;
}

void PresetManager::dockTimerCallback (int timerID)
{
    switch (timerID)
    {
        case expandAnimationTimer:
        {
            // The cubic easing is fast at first and slow at the end. Halfway, at t 0.5, eased is 1
            // - 0.125 = 0.875, so an opening bar is at 0.875 and one collapsing from 1 is at
            // 0.125.
            const double t = juce::jlimit (0.0, 1.0, (clock() - animationStart) / animationDuration);
            const float eased = 1.0f - (float) std::pow (1.0 - t, 3.0);
            const float target = expanded ? 1.0f : 0.0f;
            expandFraction = startFraction + (target - startFraction) * eased;
            layoutDock();
            if (t >= 1.0)
            {
                stopTimer (expandAnimationTimer);
                finishExpandAnimation();
            }
            break;
        }
        case listRelayoutTimer:
            stopTimer (listRelayoutTimer);
            // Rebuilding the list would disturb a running animation or the delete mode, so it is
            // tried again later.
            if (isTimerRunning (expandAnimationTimer) || (presetList != nullptr && presetList->isDeleteModeActive()))
            {
                startTimer (listRelayoutTimer, relayoutRetryMs);
            }
            else if (listExpanded)
            {
                if (expanded)
                {
                    setListExpanded (true);
                    // Follows the strip, since the bar's height depends on the number of rows.
                    layoutDock();
                }
                else
                {
                    // The state collapseForOverlay leaves behind: the bar is collapsed but the
                    // list still wrapped.
                    setListExpanded (false);
                }
            }
            break;
        case pendingPresetTimer:
        {
            // Timers repeat, so this one is stopped first to act once.
            stopTimer (pendingPresetTimer);
            if (isTimerRunning (expandAnimationTimer))
            {
                startTimer (pendingPresetTimer, pendingRetryMs);
                break;
            }
            // Copied and cleared before loading, so a path set during loadPreset is not wiped
            // afterwards.
            const auto path = pendingPresetPath;
            pendingPresetPath.clear();
            if (path.isNotEmpty())
                loadPreset (path);
            break;
        }
        default:
            // An id not handled here would otherwise keep firing.
            stopTimer (timerID);
            break;
    }
}
