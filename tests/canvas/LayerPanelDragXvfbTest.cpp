// Reordering rows in a real window: the framework's own dispatch (the row's handler before the panel's
// listener), the hold timer on the message loop, and the drag auto-repeat near the list's edge.

#include "LayerPanelTestSupport.h"

#include "harness/TestHarness.h"
#include "toolkit/SxScroller.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
class LayerPanelDragXvfb : public DesktopPanelTest
{
protected:
    /** Layers named by the letters, lowest first, in a panel whose list shows under three rows. */
    void buildStack (const juce::String& names)
    {
        for (auto c : names)
            f->add (new PanelTestLayer())->name = juce::String::charToString (c);
        f->panel->setBounds (20, 20, 260, 150);
        f->build();
        f->panel->animator.cancelAllAnimations (true);
        pumpFor (50);
    }

    juce::String stackNames()
    {
        juce::String s;
        for (size_t i = 1; i < f->manager.layers.size(); ++i)
            s << f->manager.layers[i]->name;
        return s;
    }

    /** A point of the row in the panel's coordinates, which stay put while rows and the list move. */
    juce::Point<int> onRow (LayerItem& row, juce::Point<int> local = { 235, 20 })
    {
        return f->panel->getLocalPoint (&row, local);
    }
};
} // namespace

TEST_F (LayerPanelDragXvfb, AQuickRealDragScrollsAndDoesNotSelect)
{
    if (! startedUp())
        return;
    buildStack ("ABCD");
    auto& panel = *f->panel;
    auto* top = panel.rows.back();
    const auto from = onRow (*top);

    ui.press (panel, from);
    for (int step = 1; step <= 3; ++step)
        ui.drag (panel, from + juce::Point<int> (0, -10 * step));
    ui.release (panel, from + juce::Point<int> (0, -30));
    pumpFor (40);

    EXPECT_GE (panel.getScroller()->getViewPositionY(), 30);
    EXPECT_TRUE (f->manager.getSelectedLayers().empty()) << "the row's own mouse-up saw the drag";
    EXPECT_EQ (stackNames(), "ABCD");

    // The same press without the drag is a click, and selects.
    panel.getScroller()->stopTimer (SxScroller::momentumTimer);
    panel.getScroller()->setViewPosition (0, 0);
    pumpFor (20);
    ui.click (panel, onRow (*top));
    pumpFor (20);
    EXPECT_EQ (f->manager.getSelectedLayers(), std::vector<Layer*> { top->layer });
}

TEST_F (LayerPanelDragXvfb, ARealPressHeldStillThenDraggedReorders)
{
    if (! startedUp())
        return;
    buildStack ("ABCD");
    auto& panel = *f->panel;
    auto* top = panel.rows.back();
    const auto from = onRow (*top);
    const int undos = f->host.pushUndoStateCount;

    // Through the X server: while the loop runs for the hold, the button must really be down.
    ui.realPress (panel, from);
    ASSERT_TRUE (pumpUntil ([&] { return panel.dragArmed; }, 2000)) << "the hold arms through the message loop";
    for (int step = 1; step <= 5; ++step)
        ui.realMove (panel, from + juce::Point<int> (0, 10 * step));
    EXPECT_EQ (top->getY(), 50);
    ui.realButton (false);
    pumpFor (30);

    EXPECT_EQ (stackNames(), "ABDC");
    EXPECT_TRUE (f->manager.getSelectedLayers().empty());
    EXPECT_TRUE (pumpUntil ([&] { return f->host.pushUndoStateCount == undos + 1; }, 2000))
        << "the re-render timer records the undo state";
    EXPECT_EQ (panel.getScroller()->getViewPositionY(), 0) << "no glide after a reorder";
}

TEST_F (LayerPanelDragXvfb, ADragHeldNearTheBottomEdgeKeepsScrolling)
{
    if (! startedUp())
        return;
    buildStack ("ABCDEF"); // 252 px of rows in a view of 119
    auto& panel = *f->panel;
    auto* scroller = panel.getScroller();
    auto* top = panel.rows.back();

    ui.realPress (panel, onRow (*top));
    ASSERT_TRUE (pumpUntil ([&] { return panel.dragArmed; }, 2000));
    ui.realMove (panel, panel.getLocalPoint (scroller, juce::Point<int> (120, scroller->getHeight() - 5)));

    // The pointer now stays still; only the framework's drag auto-repeat can move the view on.
    ASSERT_TRUE (panel.dragActive) << "a reorder drag, not a scroll";
    const int start = scroller->getViewPositionY();
    const int rowStart = top->getY();
    pumpFor (250);
    const int middle = scroller->getViewPositionY();
    pumpFor (250);
    const int end = scroller->getViewPositionY();
    const int rowEnd = top->getY();
    ui.realButton (false);
    pumpFor (30);

    EXPECT_GT (middle, start);
    EXPECT_GT (end, middle);
    EXPECT_EQ (rowEnd - rowStart, end - start) << "the dragged row stays under the still pointer";
    EXPECT_NE (stackNames(), "ABCDEF");
}

TEST_F (LayerPanelDragXvfb, ADragFromTheVisibilityButtonScrollsAndDoesNotToggle)
{
    if (! startedUp())
        return;
    buildStack ("ABCD");
    auto& panel = *f->panel;
    auto* top = panel.rows.back();
    const auto from = panel.getLocalPoint (top->visibilityButton, top->visibilityButton->getLocalBounds().getCentre());
    const int undos = f->host.pushUndoStateCount;

    // Through the X server, with the loop running between the steps as it does for a person: the
    // button must see the pointer leave once the list scrolls.
    ui.realPress (panel, from);
    for (int step = 1; step <= 3; ++step)
        ui.realMove (panel, from + juce::Point<int> (0, -10 * step));
    ui.realButton (false);
    pumpFor (40);

    EXPECT_GE (panel.getScroller()->getViewPositionY(), 30);
    EXPECT_TRUE (top->layer->isVisible()) << "the button under the scroll did not fire";
    EXPECT_EQ (f->host.pushUndoStateCount, undos);
    EXPECT_EQ (stackNames(), "ABCD");
}
