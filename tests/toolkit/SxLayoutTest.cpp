// Layout containers: row placement, the registries and insert rules, measuring, the show and hide
// queue with its timers (called directly), and the layout component around the controller.

#include "toolkit/SxLayoutComponent.h"
#include "toolkit/SxLayoutController.h"
#include "toolkit/SxLayoutControllerCombinedComponent.h"

#include <gtest/gtest.h>

#include <cmath>

using juce::Component;
using juce::Rectangle;

namespace
{
// Returns a bare heap pointer. Once a layout has run, the controller owns the row and deletes it,
// so tests that never lay out keep their rows in a unique_ptr.
SxComponent* makeRow (const juce::String& name, int height, int width = 256)
{
    auto* row = new SxComponent (name);
    row->setSize (width, height);
    return row;
}

// A row that logs its name when refreshed. The log may be null, for tests that only need a
// component to register.
struct Bound : public SxComponent
{
    explicit Bound (std::vector<juce::String>* log = nullptr) : log (log) {}
    void updateFromModel() override
    {
        if (log != nullptr)
            log->push_back (getName());
    }
    std::vector<juce::String>* log;
};

class SxLayoutControllerTest : public testing::Test
{
protected:
    // The spacing of 10 and the top inset of 10 enter nearly every expected position below, and
    // the width of 256 matches makeRow's default.
    SxLayoutControllerTest() : controller (10)
    {
        controller.topInset = 10;
        controller.setSize (256, 1000);
    }

    SxLayoutController controller;
};

//==============================================================================
TEST_F (SxLayoutControllerTest, RowsStackWithSpacingAndTopInset)
{
    auto* a = makeRow ("a", 24);
    auto* b = makeRow ("b", 30);
    controller.addRow (a);
    controller.addRow (b);

    // 10 inset + 24 + 10 spacing + 30 = 74, with no spacing after the last row. The second row
    // starts at 10 + 24 + 10 = 44.
    EXPECT_EQ (controller.layoutRows(), 74);
    EXPECT_EQ (a->getBounds(), Rectangle<int> (0, 10, 256, 24));
    EXPECT_EQ (b->getBounds(), Rectangle<int> (0, 44, 256, 30));
    EXPECT_EQ (b->getBoundsExpression(), "0, 44, left + parent.width, top + 30");

    // The animated relayout adds the spacing after the last row too.
    controller.applyPendingVisibility (400, true);
    // Calls the timer's handler directly, so the test need not wait. The content height becomes 74
    // + 10 = 84.
    controller.timerCallback (SxLayoutController::relayoutTimer);
    EXPECT_EQ (controller.getContentHeight(), 84);
}

TEST_F (SxLayoutControllerTest, SpaceAboveAndBelowAndNegativeSpacing)
{
    auto* a = makeRow ("a", 24);
    auto* b = makeRow ("b", 30);
    controller.addRow (a);
    controller.addRow (b);
    controller.setSpaceAbove (a, 6);
    controller.setSpaceBelow (a, 4);
    controller.layoutRows();
    // The space above moves the row itself, 10 + 6 = 16. The next row starts at 16 + 24 + 4 + 10 =
    // 54.
    EXPECT_EQ (a->getY(), 16);
    EXPECT_EQ (b->getY(), 54) << "10 lower than without the extra space";

    controller.setSpaceAbove (a, 0);
    controller.setSpaceBelow (a, 0);
    controller.rowSpacing = -3; // the layer panel hosts overlap their rows
    controller.layoutRows();
    // With spacing -3 the first row ends at 34 and the second starts at 31.
    EXPECT_EQ (b->getY(), a->getBottom() - 3);
}

TEST_F (SxLayoutControllerTest, TransparentRowsTakeNoSpaceButAreMeasuredAndEmptyRowsGetAHeight)
{
    auto* a = makeRow ("a", 24);
    auto* ghost = makeRow ("ghost", 30);
    auto* flat = makeRow ("flat", 0);
    ghost->setAlpha (0.0f);
    controller.addRow (a);
    controller.addRow (ghost);
    controller.addRow (flat);

    // The transparent row is placed at 44 but does not advance the position, so the flat row
    // starts at 44 as well and ends at 89 with its default height of 45.
    EXPECT_EQ (controller.layoutRows(), 44 + 45);
    EXPECT_EQ (ghost->getY(), 44) << "keeps its position";
    EXPECT_EQ (flat->getBounds(), Rectangle<int> (0, 44, 256, 45));
    // Measuring with false counts the transparent row and its spacing, giving 129 where the layout
    // gave 89.
    EXPECT_EQ (controller.measureHeight (false), 10 + 24 + 10 + 30 + 10 + 45);
}

TEST_F (SxLayoutControllerTest, AKeptRowChangesOnlyItsTop)
{
    controller.topInset = 20;
    auto* kept = makeRow ("kept", 34);
    ASSERT_TRUE (sx::setBounds (*kept, "5, 10, left + parent.width - 5 - 50, top + 34"));
    controller.addRow (kept, true);

    controller.layoutRows();
    // Width is 256 - 5 - 50 = 201. The layout rewrites just the second part of the expression, and
    // the bottom follows because it is written relative to the top.
    EXPECT_EQ (kept->getBounds(), Rectangle<int> (5, 20, 201, 34));
    EXPECT_EQ (kept->getBoundsExpression(), "5, 20, left + parent.width - 5 - 50, top + 34");

    controller.setSize (300, 1000);
    EXPECT_EQ (kept->getWidth(), 245) << "its own width rule still follows the parent";

    controller.topInset = 30;
    controller.layoutRows();
    EXPECT_EQ (kept->getBoundsExpression(), "5, 30, left + parent.width - 5 - 50, top + 34");
}

TEST_F (SxLayoutControllerTest, KeptRowsWithoutAnExpressionAreFullWidth)
{
    auto* kept = makeRow ("kept", 20, 40);
    controller.addRow (kept, true);
    controller.layoutRows();
    // With no expression to preserve, the flag makes no difference: the row's own width of 40
    // gives way to the full 256.
    EXPECT_EQ (kept->getBounds(), Rectangle<int> (0, 10, 256, 20));
}

TEST_F (SxLayoutControllerTest, InsertRules)
{
    auto *a = makeRow ("a", 10), *b = makeRow ("b", 10), *c = makeRow ("c", 10);
    controller.addRow (a);
    controller.addRow (b);
    controller.addRow (c);

    auto* beforeFirst = makeRow ("beforeFirst", 10);
    // a is the first row here, so the new row simply goes to the front.
    controller.insertRowBefore (beforeFirst, a);
    auto* beforeSecond = makeRow ("beforeSecond", 10);
    // Inserting before the second row also goes to the front, which is why beforeSecond ends up
    // ahead of beforeFirst. From the third row on, the new row lands directly before its
    // reference, as beforeC does.
    controller.insertRowBefore (beforeSecond, a); // a is now the second row
    auto* beforeC = makeRow ("beforeC", 10);
    controller.insertRowBefore (beforeC, c);
    auto* absent = makeRow ("absent", 10);
    SxComponent stranger ("stranger");
    // A reference that is not among the rows does not lose the new row: it is appended, by both
    // insertRowBefore and insertRowAfter.
    controller.insertRowBefore (absent, &stranger);
    auto* afterA = makeRow ("afterA", 10);
    controller.insertRowAfter (afterA, a);
    auto* afterAbsent = makeRow ("afterAbsent", 10);
    controller.insertRowAfter (afterAbsent, &stranger);
    auto* top = makeRow ("top", 10);
    controller.insertRowAtTop (top, true);
    // Null rows are ignored, so they leave no gap in the list of names.
    controller.insertRowAtTop (nullptr);
    controller.addRow (nullptr);

    juce::StringArray names;
    for (auto* row : controller.getRows())
        names.add (row->getName());

    EXPECT_EQ (names.joinIntoString (","), "top,beforeSecond,beforeFirst,a,afterA,b,beforeC,c,absent,afterAbsent");
    EXPECT_TRUE (controller.keepsOwnBounds (top));
    EXPECT_EQ (controller.findComponentByName ("beforeC"), beforeC);
    EXPECT_EQ (controller.findComponentByName ("nothing"), nullptr);
    controller.layoutRows(); // hands every row to the controller, which deletes them
}

TEST_F (SxLayoutControllerTest, PairHalvesSitFivePixelsEitherSideOfTheCentre)
{
    for (int width : { 253, 400 })
    {
        SxLayoutController c (10);
        c.setSize (width, 500);
        auto* first = makeRow ("first", 24, 10);
        auto* second = makeRow ("second", 30, 10);
        c.addPair (first, second);
        c.layoutRows();

        // The odd width shows the rounding. For 253 the centre is 126.5, so the first half ends at
        // ceil(121.5) = 122 and the second starts at floor(131.5) = 131. For 400 the edges are 195
        // and 205.
        const double centre = width / 2.0;
        EXPECT_EQ (first->getX(), 0) << width;
        EXPECT_EQ (first->getRight(), (int) std::ceil (centre - 5)) << width;
        EXPECT_EQ (second->getX(), (int) std::floor (centre + 5)) << width;
        EXPECT_EQ (second->getRight(), width) << width;
        EXPECT_EQ (first->getParentComponent()->getHeight(), 30) << "the taller of the two";
        EXPECT_NE (dynamic_cast<SxLayoutControllerCombinedComponent*> (first->getParentComponent()), nullptr);
    }
}

TEST_F (SxLayoutControllerTest, TriplesSpanThirds)
{
    controller.setSize (300, 500);
    auto *a = makeRow ("a", 20, 10), *b = makeRow ("b", 20, 10), *c = makeRow ("c", 40, 10);
    controller.addTriple (a, b, c);
    controller.layoutRows();

    // Bounds are relative to the combined component. The first edge is a third plus five, 105, and
    // the second is at 200. Each part sits 10 down and 34 high whatever its own height, while the
    // combined component takes the tallest, 40.
    EXPECT_EQ (a->getBounds(), Rectangle<int> (0, 10, 105, 34));
    EXPECT_EQ (b->getBounds(), Rectangle<int> (105, 10, 95, 34));
    EXPECT_EQ (c->getBounds(), Rectangle<int> (200, 10, 100, 34));
    EXPECT_EQ (a->getParentComponent()->getHeight(), 40);
}

TEST_F (SxLayoutControllerTest, NestedLayoutsAreMeasuredByTheirContent)
{
    auto* nestedController = new SxLayoutController (10);
    nestedController->setSize (256, 999);
    nestedController->addRow (makeRow ("n1", 20));
    nestedController->addRow (makeRow ("n2", 20));

    auto* nestedLayout = new SxLayoutComponent();
    nestedLayout->setSize (256, 999);
    nestedLayout->addRow (makeRow ("l1", 30));
    nestedLayout->addRow (makeRow ("l2", 30));

    auto* emptyLayout = new SxLayoutComponent();
    emptyLayout->setSize (256, 77);

    controller.addRow (nestedController);
    controller.addRow (nestedLayout);
    controller.addRow (emptyLayout);

    // The heights of 999 are ignored in favour of content. The bare controller gives 20 + 10 + 20
    // = 50, the layout component adds its own inset of 10 to reach 80, and the empty one falls
    // back on its own height of 77. The total is 237.
    EXPECT_EQ (controller.measureHeight (false), 10 + 50 + 10 + (10 + 30 + 10 + 30) + 10 + 77);
    controller.layoutRows();
}

// No layout runs here, so the rows never get a parent and stay with the test. Clearing forgets the
// rows and their extra spaces but not the flags, so a row added again is still kept or marked.
TEST_F (SxLayoutControllerTest, ClearRowsKeepsTheKeepAndMarkRegistries)
{
    std::unique_ptr<Component> a (makeRow ("a", 10)), b (makeRow ("b", 10));
    controller.addRow (a.get(), true);
    controller.addMarkedRow (b.get());
    controller.setSpaceAbove (a.get(), 5);
    controller.setSpaceBelow (b.get(), 6);

    controller.clearRows();

    EXPECT_TRUE (controller.getRows().isEmpty());
    EXPECT_TRUE (controller.keepsOwnBounds (a.get()));
    EXPECT_TRUE (controller.isMarked (b.get()));
    EXPECT_EQ (controller.getSpaceAbove (a.get()), 0);
    EXPECT_EQ (controller.getSpaceBelow (b.get()), 0);
}

// b is registered twice and removed once, yet no entry may remain. The following layout detaches
// it, and only then does the unique_ptr own it alone.
TEST_F (SxLayoutControllerTest, RemovedRowsBelongToTheCallerAfterTheNextLayout)
{
    auto* a = makeRow ("a", 10);
    std::unique_ptr<Component> b (makeRow ("b", 10));
    controller.addRow (a);
    controller.addRow (b.get());
    controller.addRow (b.get());
    controller.layoutRows();

    controller.removeRow (b.get());
    controller.removeRow (nullptr);
    controller.layoutRows();
    EXPECT_EQ (b->getParentComponent(), nullptr);
    EXPECT_EQ (controller.getRows(), juce::Array<Component*> { a });
}

TEST_F (SxLayoutControllerTest, ARowDeletedByItsOwnerIsDroppedAtTheNextLayout)
{
    auto* a = makeRow ("a", 10);
    auto* b = makeRow ("b", 10);
    controller.addRow (a);
    controller.addRow (b, true);
    controller.layoutRows();

    delete b;
    // The deleted row takes neither height nor spacing: 10 inset + 10 = 20. Its keep flag must not
    // lead the layout back to it either.
    EXPECT_EQ (controller.layoutRows(), 20);
    EXPECT_EQ (controller.getRows(), juce::Array<Component*> { a });
}

TEST_F (SxLayoutControllerTest, AKeptExpressionWithoutFourPartsLeavesTheRowAtItsTop)
{
    // Only reachable when the text was stored by another route than sx::setBounds.
    auto* odd = makeRow ("odd", 20, 50);
    odd->getProperties().set ("boundsExpression", "5, 10, 60");
    controller.addRow (odd, true);
    controller.layoutRows();
    // Three parts cannot be split into four edges, so the text is not applied: the row goes to x 0
    // and the current top, and keeps its size of 50 by 20.
    EXPECT_EQ (odd->getBounds(), Rectangle<int> (0, 10, 50, 20));
}

//==============================================================================
// Show and hide: 400 ms, step 150. Timers are checked by interval and called directly.
class SxLayoutVisibility : public SxLayoutControllerTest
{
protected:
    // The rows start at y 10, 40 and 80 with heights 20, 30 and 40, and the tests below derive
    // their expected positions from these.
    void SetUp() override
    {
        for (auto* row : { a, b, c })
            controller.addRow (row);

        controller.layoutRows();
    }

    // Lists those of the four timers that are running, so one comparison proves both that the
    // expected timer started and that the others are stopped.
    juce::Array<int> runningTimers()
    {
        juce::Array<int> running;
        for (int id : { 105, 106, 110, 120 })
            if (controller.isTimerRunning (id))
                running.add (id);
        return running;
    }

    SxComponent* a = makeRow ("a", 20);
    SxComponent* b = makeRow ("b", 30);
    SxComponent* c = makeRow ("c", 40);
};

TEST_F (SxLayoutVisibility, HideOnlyRunsTheRelayoutThenTheCleanUp)
{
    // This only queues the request. Nothing moves until applyPendingVisibility starts the
    // sequence.
    controller.setRowVisible (b, false);
    controller.applyPendingVisibility (400, false);
    EXPECT_FALSE (b->isVisible()) << "headless, the fade only hides";
    EXPECT_EQ (runningTimers(), juce::Array<int> { 110 });
    // One step of 150 plus 5. With nothing to show, the sequence goes straight to timer 110.
    EXPECT_EQ (controller.getTimerInterval (110), 155);

    controller.timerCallback (110);
    EXPECT_EQ (runningTimers(), juce::Array<int> { 120 });
    EXPECT_EQ (controller.getTimerInterval (120), 150);
    // Passing true sends each animated component to its destination, so final positions can be
    // checked without waiting.
    controller.getAnimator().cancelAllAnimations (true);
    EXPECT_EQ (c->getY(), 10 + 20 + 10) << "c slid up into b's place";

    controller.timerCallback (120);
    EXPECT_TRUE (runningTimers().isEmpty());
    // The queue is emptied by the clean-up step, so the hide request is no longer pending once
    // timer 120 has been handled.
    EXPECT_EQ (controller.getNumPendingRequests(), 0);
    EXPECT_FALSE (controller.isPendingHide (b));
}

TEST_F (SxLayoutVisibility, AShowAfterAHideRelayoutsFadesInThenCleansUp)
{
    b->setAlpha (0.0f); // hidden before
    controller.setRowVisible (a, false);
    controller.setRowVisible (b, true);
    controller.applyPendingVisibility (400, false);

    // A queued show selects the longer chain, 105, then 106, then 120, instead of 110 and 120.
    // Each handler starts the next timer, so just one is running at a time.
    EXPECT_EQ (runningTimers(), juce::Array<int> { 105 });
    EXPECT_EQ (controller.getTimerInterval (105), 350);

    controller.timerCallback (105);
    EXPECT_EQ (runningTimers(), juce::Array<int> { 106 });
    EXPECT_EQ (controller.getTimerInterval (106), 150);
    // Rows move to their new places first, and the shown row stays transparent until that step is
    // over.
    EXPECT_EQ (b->getAlpha(), 0.0f) << "not faded in before 106";

    controller.timerCallback (106);
    EXPECT_EQ (runningTimers(), juce::Array<int> { 120 });
    EXPECT_EQ (controller.getTimerInterval (120), 150);
    EXPECT_TRUE (controller.getAnimator().isAnimating (b)) << "fading in";

    controller.timerCallback (999); // other ids are ignored
    EXPECT_EQ (runningTimers(), juce::Array<int> { 120 });
    controller.timerCallback (120);
    EXPECT_TRUE (runningTimers().isEmpty());

    controller.getAnimator().cancelAllAnimations (true);
    EXPECT_EQ (b->getAlpha(), 1.0f);
    EXPECT_EQ (b->getY(), 10) << "a is gone, b takes the top";
    // b now occupies 10 to 40, so c starts at 50 after the spacing.
    EXPECT_EQ (c->getY(), 10 + 30 + 10);
}

// A duration of 5 is short enough to skip timers and animation altogether, so positions and alpha
// are final as soon as the call returns.
TEST_F (SxLayoutVisibility, AShortDurationPlacesAtOnce)
{
    controller.setRowVisible (a, false);
    controller.applyPendingVisibility (5, false);

    EXPECT_TRUE (runningTimers().isEmpty());
    EXPECT_FALSE (controller.getAnimator().isAnimating());
    EXPECT_EQ (a->getAlpha(), 0.0f);
    EXPECT_EQ (b->getY(), 10);
    EXPECT_EQ (c->getY(), 50);

    // Showing it again at once brings it back, visible.
    controller.clearPendingVisibility();
    // The earlier hide was cleared first, leaving this show as the only request. a takes 10 to 30
    // again and pushes b back to 40.
    controller.setRowVisible (a, true);
    controller.applyPendingVisibility (0, false);
    EXPECT_TRUE (a->isVisible());
    EXPECT_EQ (a->getAlpha(), 1.0f);
    EXPECT_EQ (b->getY(), 40);
}

TEST_F (SxLayoutVisibility, HidingAHiddenRowChangesNothingButIsSkippedWhenMeasuring)
{
    b->setAlpha (0.0f);
    const int before = controller.measureHeight (true);
    controller.setRowVisible (b, false);
    controller.setRowVisible (nullptr, false);

    // A row that is already transparent, and a null row, add nothing to the queue.
    EXPECT_EQ (controller.getNumPendingRequests(), 0);
    EXPECT_EQ (b->getAlpha(), 0.0f);
    // Measuring with true leaves out b's 30 and its spacing of 10, so 120 becomes 80. Measuring
    // with false still gives 120.
    EXPECT_EQ (controller.measureHeight (true), before - 30 - 10);
    EXPECT_EQ (controller.measureHeight (false), before);
}

//==============================================================================
TEST (SxLayoutComponent, ContentAndInnerHeights)
{
    for (int style : { 1, 0 })
    {
        SxLayoutComponent layout (style);
        layout.setSize (256, 600);
        layout.addRow (makeRow ("a", 24));
        layout.addRow (makeRow ("b", 30));

        EXPECT_EQ (layout.layoutRows(), 74);
        auto* inner = layout.getInnerComponent();
        EXPECT_EQ (inner->getName(), "SxLayoutComponentScrollerInsideComponent");
        EXPECT_EQ (layout.getScroller()->getName(), "SxLayoutComponentScroller");
        // The inner component is 5 taller than the content, 74 + 5 = 79, and the controller fills
        // that height in both styles.
        EXPECT_EQ (inner->getHeight(), 79);
        // Style 0 makes the inner component 8 narrower than the layout and insets the controller
        // further, to x 5 and width 235.
        EXPECT_EQ (inner->getWidth(), style == 1 ? 256 : 248);
        EXPECT_EQ (layout.getController()->getBounds(),
                   style == 1 ? Rectangle<int> (0, 0, 256, 79) : Rectangle<int> (5, 0, 235, 79));

        // Resizing does not re-lay out the rows.
        layout.setSize (400, 600);
        EXPECT_EQ (layout.getController()->getWidth(), style == 1 ? 256 : 235);
    }
}

TEST (SxLayoutComponent, RefreshListInOrderIncludingWidgetsAddedThroughTheBase)
{
    std::vector<juce::String> log;
    SxLayoutComponent layout;
    layout.setSize (256, 600);

    auto* first = new Bound (&log);
    first->setName ("first");
    first->setSize (256, 20);
    auto* second = new Bound (&log);
    second->setName ("second");
    second->setSize (256, 20);
    auto* direct = new Bound (&log);
    direct->setName ("direct");
    auto* label = new juce::Label ("label");

    layout.addRow (first);
    layout.addPair (second, label);
    // Adding through the base reference must still reach the layout's own override, otherwise
    // direct would never enter the refresh list.
    Component& base = layout;
    base.addAndMakeVisible (direct);

    layout.updateFromModel();
    // The order is that of registration. The label in the pair has nothing to refresh and leaves
    // no trace, while direct is refreshed without being a row.
    EXPECT_EQ (log, (std::vector<juce::String> { "first", "second", "direct" }));
    // Hands the rows to the controller, which then deletes them together with the layout.
    layout.layoutRows();
}

TEST (SxLayoutComponent, UnregisterRemovesEveryDuplicate)
{
    SxLayoutComponent layout;
    layout.setSize (256, 600);
    auto* w = new Bound();
    w->setSize (256, 20);
    auto* other = new Bound();
    other->setSize (256, 20);

    layout.registerUpdateComponent (w);
    layout.registerUpdateComponent (w);
    layout.addRow (w);
    layout.addRow (other);
    // w is listed three times, twice by registration and once by addRow, and other once.
    EXPECT_EQ (layout.getRefreshList().size(), 4);

    layout.unregisterUpdateComponent (w);
    EXPECT_EQ (layout.getRefreshList(), juce::Array<Component*> { other });
    EXPECT_EQ (layout.getController()->getRows(), juce::Array<Component*> { other });
    // Unregistering also took w out of the rows before any layout, so nothing else owns it.
    delete w;
    layout.layoutRows();
}

TEST (SxLayoutComponent, AShrinkingRelayoutAnimatesTheInnerHeightAndAGrowingOneResizesAtOnce)
{
    SxLayoutComponent layout;
    layout.setSize (256, 600);
    auto* a = makeRow ("a", 24);
    auto* b = makeRow ("b", 30);
    layout.addRow (a);
    layout.addRow (b);
    layout.layoutRows();
    auto* inner = layout.getInnerComponent();
    ASSERT_EQ (inner->getHeight(), 79);

    layout.getController()->setRowVisible (b, false);
    layout.relayoutAnimated (400, false);
    auto* task = layout.getAnimator().findTaskFor (inner);
    ASSERT_NE (task, nullptr);
    // The height animation lasts twice the requested 400.
    EXPECT_EQ (task->totalMs, 800);
    // b is skipped, but a is not the last row of the list, so its spacing counts.
    EXPECT_EQ (task->destination.getHeight(), 10 + 24 + 10 + 5);
    EXPECT_EQ (inner->getHeight(), 79) << "not yet";
    ASSERT_NE (layout.getAnimator().findTaskFor (layout.getController()), nullptr);

    // Both handlers are called by hand to finish the hide sequence before the next request is
    // queued.
    layout.getController()->timerCallback (110);
    layout.getController()->timerCallback (120);
    layout.getController()->setRowVisible (b, true);
    layout.relayoutAnimated (400, false);
    // The animator was never stepped, so the height is still 79, which is also what both rows
    // need. The relayout must drop the earlier shrinking task, or the height would later fall to
    // 49.
    EXPECT_EQ (inner->getHeight(), 79) << "growing resizes at once";
    EXPECT_FALSE (layout.getAnimator().isAnimating (inner));
}

// Covers each way a row can be held: alone, inside a pair, inside a triple, and queued without a
// layout. That makes seven tracked components, each deleted exactly once.
TEST (SxLayoutComponent, DestroyingItDeletesTheRowTreeOnce)
{
    std::map<const void*, int> deletions;
    struct Tracked : public SxComponent
    {
        explicit Tracked (std::map<const void*, int>& d) : deletions (d) { setSize (256, 20); }
        ~Tracked() override { ++deletions[this]; }
        std::map<const void*, int>& deletions;
    };

    std::vector<const void*> made;
    // Returns its argument, so a component can be recorded in the same expression that hands it
    // over.
    auto track = [&] (Tracked* t)
    {
        made.push_back (t);
        return t;
    };

    {
        SxLayoutComponent layout;
        layout.setSize (256, 600);
        layout.addRow (track (new Tracked (deletions)));
        layout.addPair (track (new Tracked (deletions)), track (new Tracked (deletions)));
        layout.getController()->addTriple (track (new Tracked (deletions)), track (new Tracked (deletions)),
                                           track (new Tracked (deletions)));
        layout.layoutRows();
        layout.addRow (track (new Tracked (deletions))); // handed over, never laid out
    }

    ASSERT_EQ (deletions.size(), made.size());
    for (auto* t : made)
        EXPECT_EQ (deletions[t], 1);
}
} // namespace
