/*
 * Stacks child components from top to bottom and keeps the height they take up. Rows are held as
 * weak pointers beside their raw addresses, and those addresses key the registries for extra space
 * and kept bounds. layoutRows reparents the rows and places them at once through bounds
 * expressions, while animatedRelayout slides them to plain rectangles. Visibility changes are
 * queued by setRowVisible; applyPendingVisibility then sorts them into shown and hidden lists and
 * starts a chain of timers that moves the rows, fades new ones in and finally empties the queue.
 */
#include "toolkit/SxLayoutController.h"

#include "toolkit/SxComponent.h"
#include "toolkit/SxLayoutComponent.h"
#include "toolkit/SxLayoutControllerCombinedComponent.h"
#include "toolkit/SxSlider.h"

namespace
{
constexpr int defaultRowHeight = 45;
// Only a starting width: a combined row that does not keep its own bounds is stretched to the
// parent's width at layout.
constexpr int pairWidth = 253;

// Both tests are needed because a row can be hidden by zero alpha while its visible flag is still
// set.
bool isVisibleWithAlpha (const juce::Component& c) { return c.isVisible() && c.getAlpha() > 0.0f; }
} // namespace

SxLayoutController::SxLayoutController (int spacing) : rowSpacing (spacing) {}

SxLayoutController::~SxLayoutController()
{
    // Timers and animations end before any row is deleted, so no callback runs on a half-destroyed
    // stack.
    stopTimer (relayoutShowTimer);
    stopTimer (fadeInTimer);
    stopTimer (relayoutTimer);
    stopTimer (cleanUpTimer);
    animator.cancelAllAnimations (true);

    // Rows handed over but never laid out have no parent yet: they are ours as well.
    for (auto& row : rows)
        if (row.component != nullptr && row.component->getParentComponent() == nullptr)
            delete row.component.getComponent();

    // Takes the rows that layoutRows has made children. A row listed twice is no problem above,
    // since its weak pointers turn null with the first delete.
    deleteAllChildren();
}

//==============================================================================
int SxLayoutController::lookUp (const Registry& registry, const juce::Component* row)
{
    // Uses find and not operator[], so asking about a row adds no entry. The 0 for an absent row
    // means both "no extra space" and "flag not set".
    const auto it = registry.find (row);
    return it != registry.end() ? it->second : 0;
}

bool SxLayoutController::contains (const juce::Array<juce::Component::SafePointer<juce::Component>>& list,
                                   const juce::Component* c)
{
    // Entries whose component was deleted read as null, so a null c must not count as a match.
    for (auto& entry : list)
        if (entry.getComponent() == c && c != nullptr)
            return true;

    return false;
}

bool SxLayoutController::isPendingHide (const juce::Component* row) const { return contains (pendingHide, row); }

juce::Array<juce::Component*> SxLayoutController::getRows() const
{
    juce::Array<juce::Component*> result;

    for (auto& row : rows)
        if (row.component != nullptr)
            result.add (row.component.getComponent());

    return result;
}

// The key still holds the old address after the weak pointer has turned null, which is how the
// registry entries are found. Run this before code that dereferences the rows without a null
// check.
void SxLayoutController::dropDeletedRows()
{
    for (auto it = rows.begin(); it != rows.end();)
    {
        if (it->component == nullptr)
        {
            // The address may come back for a new component: it must not inherit these entries.
            for (auto* registry : { &spaceAbove, &spaceBelow, &keepOwnBounds, &marks })
                registry->erase (it->key);

            it = rows.erase (it);
        }
        else
        {
            ++it;
        }
    }
}

int SxLayoutController::indexOf (const juce::Component* row) const
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].component.getComponent() == row)
            return (int) i;

    return -1;
}

void SxLayoutController::insertAt (int index, juce::Component* row, bool keep)
{
    // A false keep does not clear a flag set earlier for the same row.
    if (keep)
        keepOwnBounds[row] = 1;

    Row entry { row, row };

    // Any index outside the list appends, so callers pass -1 for "at the end"; index 0 on an empty
    // list lands here too.
    if (index < 0 || index >= (int) rows.size())
        rows.push_back (entry);
    else
        rows.insert (rows.begin() + index, entry);
}

//==============================================================================
void SxLayoutController::addMarkedRow (juce::Component* row)
{
    if (row == nullptr)
        return;

    marks[row] = 1;
    insertAt (-1, row, false);
}

void SxLayoutController::addRow (juce::Component* row, bool keep)
{
    if (row != nullptr)
        insertAt (-1, row, keep);
}

// Only the list entry goes. A row already laid out stays a child, and so is still deleted with
// this controller, until the next layoutRows detaches it.
void SxLayoutController::removeRow (juce::Component* row)
{
    if (row == nullptr)
        return;

    rows.erase (std::remove_if (rows.begin(), rows.end(), [row] (const Row& r) { return r.component == row; }),
                rows.end());
}

void SxLayoutController::addFullWidthRow (juce::Component* row, bool keep)
{
    if (row == nullptr)
        return;

    // An old positioner could impose its former bounds again after the sizes set below.
    row->setPositioner (nullptr);

    if (row->getHeight() == 0)
        row->setSize (row->getWidth(), defaultRowHeight);

    // Uses the controller's width at the time of the call; a later layout works the width out
    // afresh for a row that is not kept.
    row->setSize (getWidth(), row->getHeight());
    addRow (row, keep);
}

void SxLayoutController::addPair (juce::Component* first, juce::Component* second, bool keep)
{
    if (first == nullptr && second == nullptr)
        return;

    auto* combined = new SxLayoutControllerCombinedComponent();
    // The row is as tall as the taller control: heights 30 and 45 give 45. A null control counts
    // as 0 and leaves its half blank.
    combined->setSize (
        pairWidth, juce::jmax (first != nullptr ? first->getHeight() : 0, second != nullptr ? second->getHeight() : 0));

    // In a row 400 wide, the first control spans 0 to 195 and the second 205 to 400.
    if (first != nullptr)
    {
        combined->addAndMakeVisible (first);
        sx::setBounds (*first,
                       juce::String::formatted ("0, 0, left + (parent.width/2) - 5, top + %d", first->getHeight()));
    }

    if (second != nullptr)
    {
        combined->addAndMakeVisible (second);
        sx::setBounds (*second,
                       juce::String::formatted ("(parent.width/2) + 5, 0, left + parent.width - left, top + %d",
                                                second->getHeight()));
    }

    addRow (combined, keep);
}

void SxLayoutController::addTriple (juce::Component* first, juce::Component* second, juce::Component* third, bool keep)
{
    if (first == nullptr && second == nullptr && third == nullptr)
        return;

    int height = 0;

    for (auto* c : { first, second, third })
        if (c != nullptr)
            height = juce::jmax (height, c->getHeight());

    auto* combined = new SxLayoutControllerCombinedComponent();
    combined->setSize (pairWidth, height);

    // In a row 300 wide these give 0 to 105, 105 to 200 and 200 to 300. The top is 10 and the
    // height 34 whatever height the control had; the earlier heights only decide how tall the row
    // is.
    const char* expressions[] = {
        "0, 10, left + parent.width - (parent.width / 3 * 2) + 5, top + 34",
        "5 + (parent.width / 3), 10, left + parent.width - 5 - (parent.width / 3 * 2), top +\t34",
        "(parent.width / 3 * 2), 10, left + parent.width - (parent.width / 3 * 2), top + 34",
    };
    juce::Component* parts[] = { first, second, third };

    for (int i = 0; i < 3; ++i)
    {
        if (parts[i] != nullptr)
        {
            combined->addAndMakeVisible (parts[i]);
            sx::setBounds (*parts[i], expressions[i]);
        }
    }

    addRow (combined, keep);
}

void SxLayoutController::insertRowAfter (juce::Component* row, juce::Component* existing, bool keep)
{
    if (row == nullptr)
        return;

    const int index = indexOf (existing);
    // When existing is the last row, index + 1 equals the list size and insertAt appends.
    insertAt (index < 0 ? -1 : index + 1, row, keep);
}

void SxLayoutController::insertRowBefore (juce::Component* row, juce::Component* existing, bool keep)
{
    if (row == nullptr)
        return;

    // Null is tested first because indexOf would match it with a row whose component has been
    // deleted.
    const int index = existing != nullptr ? indexOf (existing) : -1;
    insertAt (index < 0 ? -1 : (index <= 1 ? 0 : index), row, keep);
}

void SxLayoutController::insertRowAtTop (juce::Component* row, bool keep)
{
    if (row != nullptr)
        insertAt (0, row, keep);
}

// Detaches nothing: rows already laid out remain children until the next layoutRows. Queued
// visibility requests are not touched either.
void SxLayoutController::clearRows()
{
    rows.clear();
    spaceAbove.clear();
    spaceBelow.clear();
}

// Replaces any earlier value and moves nothing by itself; the next layout or measurement reads it.
void SxLayoutController::setSpaceAbove (juce::Component* row, int pixels)
{
    if (row != nullptr)
        spaceAbove[row] = pixels;
}

void SxLayoutController::setSpaceBelow (juce::Component* row, int pixels)
{
    if (row != nullptr)
        spaceBelow[row] = pixels;
}

// A row with the right name that is not a slider is passed over and the search goes on.
SxSlider* SxLayoutController::findRowByName (const juce::String& name)
{
    for (auto& row : rows)
        if (row.component != nullptr && row.component->getName() == name)
            if (auto* slider = dynamic_cast<SxSlider*> (row.component.getComponent()))
                return slider;

    return nullptr;
}

juce::Component* SxLayoutController::findComponentByName (const juce::String& name)
{
    for (auto& row : rows)
        if (row.component != nullptr && row.component->getName() == name)
            return row.component.getComponent();

    return nullptr;
}

//==============================================================================
void SxLayoutController::placeRowForLayout (juce::Component& row, int rowTop)
{
    const auto expression = sx::getBoundsExpression (row);

    // A kept row without an expression has nothing to keep, so it is placed like an ordinary one.
    if (! keepsOwnBounds (&row) || expression.isEmpty())
    {
        row.setPositioner (nullptr);

        if (row.getHeight() == 0)
            row.setSize (row.getWidth(), defaultRowHeight);

        // With rowTop 50 and height 45 the text is "0, 50, left + parent.width, top + 45", so the
        // right edge is stated through the parent's width and not as a fixed number.
        sx::setBounds (row, juce::String::formatted ("0, %d, left + parent.width, top + %d", rowTop, row.getHeight()));
        return;
    }

    // A kept row keeps its own x, right and bottom expressions; only its top changes.
    const auto parts = juce::StringArray::fromTokens (expression, ",", "");

    // The parts are x, top, right and bottom. With rowTop 60, "10, 0, left + 100, top + 20"
    // becomes "10, 60, left + 100, top + 20", so a bottom written from top moves along with it.
    if (parts.size() != 4)
    {
        DBG ("kept row " << row.getName() << " has bounds expression \"" << expression << "\" without four parts");
        jassertfalse;
        return;
    }

    // Trimmed, so the text does not gain a space at every layout.
    sx::setBounds (row, parts[0].trim() + juce::String::formatted (", %d, ", rowTop) + parts[2].trim() + ", " +
                            parts[3].trim());
}

int SxLayoutController::layoutRows()
{
    dropDeletedRows();
    // Detaches without deleting. Rows taken off the list are let go here, and adding the rest
    // again below makes the child order follow the row order.
    removeAllChildren();
    contentHeight = 0;
    // The height found here is overwritten at the end. The call matters because measuring has
    // nested pages laid out before their heights are read below.
    measureHeight (true);

    // With inset 10, spacing 5 and two rows of 45, the second with 8 above it, the tops are 10 and
    // 68 and the height is 113; nothing is added after the last row.
    int y = topInset;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i].component.getComponent();
        // Sets the visible flag on every row, so from here on only zero alpha marks a row as
        // hidden.
        addAndMakeVisible (row);

        const int rowTop = y + getSpaceAbove (row);
        row->setTopLeftPosition (0, rowTop);
        placeRowForLayout (*row, rowTop);

        // Taken before the space above is added, so a transparent row gives back its height and
        // both of its spaces.
        const int before = y;
        y = rowTop + row->getHeight();

        if (i + 1 < rows.size())
            y += getSpaceBelow (row) + rowSpacing;

        // A transparent row keeps its place but takes no space.
        if (row->getAlpha() == 0.0f)
            y = before;
    }

    contentHeight = y;
    return y;
}

int SxLayoutController::heightForMeasuring (juce::Component& row)
{
    if (auto* layout = dynamic_cast<SxLayoutComponent*> (&row))
    {
        auto* nested = layout->getController();

        // A page without a controller or rows has no content height to offer, so its own height
        // counts.
        if (nested == nullptr || nested->getRows().isEmpty())
            return row.getHeight();

        // The nested relayout has to come before its content height is read.
        layout->relayout();
        return nested->getContentHeight();
    }

    if (auto* nested = dynamic_cast<SxLayoutController*> (&row))
        return nested->measureHeight (true);

    return row.getHeight();
}

// Stores its result, so it replaces the height left by the last layout. Unlike layoutRows, it
// counts a transparent row in full unless that row is pending hide and skipPendingHide is set.
int SxLayoutController::measureHeight (bool skipPendingHide)
{
    dropDeletedRows();
    int y = topInset;

    for (size_t i = 0; i < rows.size(); ++i)
    {
        auto* row = rows[i].component.getComponent();

        if (skipPendingHide && isPendingHide (row))
            continue;

        y += getSpaceAbove (row) + heightForMeasuring (*row);

        if (i + 1 < rows.size())
            y += getSpaceBelow (row) + rowSpacing;
    }

    contentHeight = y;
    return y;
}

//==============================================================================
void SxLayoutController::setRowVisible (juce::Component* row, bool show)
{
    if (row == nullptr)
        return;

    // Listed even when the row is already hidden and no request follows, so that measureHeight
    // (true) leaves it out.
    if (! show && ! isPendingHide (row))
        pendingHide.add (row);

    if (show == isVisibleWithAlpha (*row))
        return;

    pending.add (new VisibilityRequest { row, show });
}

void SxLayoutController::clearPendingVisibility()
{
    pending.clear();
    pendingHide.clear();
}

void SxLayoutController::applyPendingVisibility (int duration, bool animateAnyway)
{
    // From 300 ms upwards the next stage starts 250 ms before this one's duration is over: 400
    // gives 150 and 300 gives 50, but 299 stays 299.
    const int step = duration < 300 ? duration : duration - 250;

    // Stops an earlier run; its clean-up timer would otherwise empty the queue in the middle of
    // this one.
    for (int id : { relayoutShowTimer, fadeInTimer, relayoutTimer, cleanUpTimer })
        stopTimer (id);

    animationDuration = duration;

    if (pending.isEmpty())
    {
        if (animateAnyway)
            startTimer (relayoutTimer, juce::jmax (1, step));

        return;
    }

    shownRows.clear();
    hiddenRows.clear();

    for (auto* request : pending)
    {
        auto* row = request->row.getComponent();

        if (row == nullptr)
            continue;

        // Requests that already match the row's state fall through both tests. A row to be shown
        // is made transparent, so it stays unseen while its gap opens.
        if (request->show && ! isVisibleWithAlpha (*row))
        {
            shownRows.add (row);
            row->setAlpha (0.0f);
        }
        else if (! request->show && isVisibleWithAlpha (*row))
        {
            hiddenRows.add (row);
        }
    }

    if (duration > 5)
    {
        int wait = 1;

        if (! hiddenRows.isEmpty())
        {
            for (auto* request : pending)
                if (! request->show)
                    animator.fadeOut (request->row.getComponent(), duration);

            // The slide starts 50 ms before the fade-out is due to end.
            wait = duration - 50;
        }

        // With rows to show, the order is slide, fade-in, clean-up; with only rows to hide, the
        // slide starts early and overlaps the fade-out, after 55 ms for a duration of 300.
        if (! shownRows.isEmpty())
            startTimer (relayoutShowTimer, wait);
        else
            startTimer (relayoutTimer, step + 5);

        return;
    }

    for (auto* request : pending)
    {
        if (auto* row = request->row.getComponent())
        {
            // A row faded out earlier is also invisible: showing it must make it visible again.
            if (request->show)
                row->setVisible (true);

            row->setAlpha (request->show ? 1.0f : 0.0f);
        }
    }

    // Must follow the alpha changes, because the relayout decides from them which rows take up
    // space. A duration of 0 sets the bounds directly.
    animatedRelayout (0, 9);
}

bool SxLayoutController::skipsInAnimatedRelayout (juce::Component& row) const
{
    if (auto* combined = dynamic_cast<SxLayoutControllerCombinedComponent*> (&row))
    {
        bool anyShowing = false, anyShown = false, anyHidden = false;

        // Requests can name controls inside a pair or triple and not the row itself, so the row's
        // place is decided from its children.
        for (auto* control : combined->getChildren())
        {
            anyShowing = anyShowing || isVisibleWithAlpha (*control);
            anyShown = anyShown || contains (shownRows, control);
            anyHidden = anyHidden || contains (hiddenRows, control);
        }

        if (! anyShown && (! anyShowing || anyHidden))
            return true;
    }

    // A row about to appear still has zero alpha here, so shownRows is asked before the alpha.
    if (row.isVisible())
        return ! (contains (shownRows, &row) || (! contains (hiddenRows, &row) && row.getAlpha() > 0.0f));

    return ! contains (shownRows, &row);
}

void SxLayoutController::animatedRelayout (int duration, int easingType)
{
    measureHeight (true);
    int y = topInset;

    for (auto& entry : rows)
    {
        auto* row = entry.component.getComponent();

        if (row == nullptr || skipsInAnimatedRelayout (*row))
            continue;

        const int rowTop = y + getSpaceAbove (row);
        juce::Rectangle<int> target;

        if (! keepsOwnBounds (row) || sx::getBoundsExpression (*row).isEmpty())
        {
            // The positioner goes because the row is about to get plain bounds; the next
            // layoutRows gives it an expression again.
            row->setPositioner (nullptr);

            if (row->getHeight() == 0)
                row->setSize (row->getWidth(), defaultRowHeight);

            target = { 0, rowTop, getWidth(), row->getHeight() };
        }
        else
        {
            // A kept row slides only vertically, with its present x and size.
            target = { row->getX(), rowTop, row->getWidth(), row->getHeight() };
        }

        if (duration > 5)
            animator.animateComponent (row, target, duration, false, easingType, row->getAlpha(), 0.5, 0.5);
        else
            row->setBounds (target);

        // The spacing is added after the last placed row as well, so two rows of 45 with inset 10
        // and spacing 5 end at 110, where layoutRows gives 105.
        y = rowTop + getSpaceBelow (row) + target.getHeight() + rowSpacing;
    }

    contentHeight = y;
}

void SxLayoutController::timerCallback (int timerID)
{
    // Same rule as in applyPendingVisibility; keep the two in step. For 400 ms with rows to hide
    // and to show, the slide starts at 350, the fade-in at 500 and the clean-up at 650.
    const int step = animationDuration < 300 ? animationDuration : animationDuration - 250;

    switch (timerID)
    {
        case relayoutShowTimer:
            // These timers repeat until stopped, so each stage stops its own before starting the
            // next.
            stopTimer (relayoutShowTimer);
            animatedRelayout (animationDuration, 10);
            startTimer (fadeInTimer, juce::jmax (1, step));
            break;

        case fadeInTimer:
            stopTimer (fadeInTimer);

            for (auto* request : pending)
                if (request->show)
                    animator.fadeIn (request->row.getComponent(), animationDuration);

            startTimer (cleanUpTimer, juce::jmax (1, step));
            break;

        case relayoutTimer:
            stopTimer (relayoutTimer);
            animatedRelayout (animationDuration, 9);
            startTimer (cleanUpTimer, juce::jmax (1, step));
            break;

        case cleanUpTimer:
            stopTimer (cleanUpTimer);
            // The requests have to last until now because the fade-in stage reads them, and
            // pendingHide keeps the hidden rows out of measurements made meanwhile.
            pending.clear();
            pendingHide.clear();
            break;

        default:
            break;
    }
}
