// The docked bar without a window: the expand tab's painting, the z-order around an expansion, the
// wrapped and one-row layouts, the heights of the expansion and the animation on a fake clock.

#include "presets/PresetManager.h"

#include "harness/TestHarness.h"
#include "presets/PresetImageList.h"
#include "presets/SxExpandTabButton.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxScroller.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
namespace
{
    /** A bar with styles of its own and no controller. */
    struct StylesBar : public PresetManager
    {
        // The null controller lets the bar run by itself. The names come out as "Style 1", "Style
        // 2" and so on, and their count decides how many segments the strip has.
        explicit StylesBar (int count) : PresetManager (nullptr)
        {
            for (int i = 0; i < count; ++i)
                names.add ("Style " + juce::String (i + 1));
        }
        juce::StringArray getStyleNames() override { return names; }
        juce::StringArray names;
    };

    // Searches depth first, starting with the root itself, and returns the first component whose
    // ID or name matches, or null. Both are compared because a component may carry just one of
    // them.
    juce::Component* childWithId (juce::Component& root, const juce::String& id)
    {
        if (root.getComponentID() == id || root.getName() == id)
            return &root;
        for (auto* child : root.getChildren())
            if (auto* found = childWithId (*child, id))
                return found;
        return nullptr;
    }

    /** A parent window area with the docked bar standing at its bottom edge and named siblings. */
    struct Docked
    {
        // The order matters: the bar needs a parent before createDock, which makes no dock without
        // one. At the default size the bar takes the bottom 155 pixels, y 645 to 800, before the
        // dock is made.
        explicit Docked (int styles = 1, int width = 900, int height = 800) : bar (styles)
        {
            parent.setSize (width, height);
            parent.addAndMakeVisible (bar);
            bar.setBounds (0, height - 155, width, 155);
            bar.createDock();
            bar.buildPanel();
            bar.layoutDock();
        }

        juce::Component& dock() { return *bar.getDock(); }
        juce::Button& tab() { return *bar.getExpandTab(); }

        /** The parent's children by name, back to front. */
        juce::StringArray order()
        {
            juce::StringArray names;
            // The bar, tab and dock are recognised by address and given short names, so the
            // expected orders don't depend on their component names. Any other child goes by its
            // own name.
            for (auto* child : parent.getChildren())
                names.add (child == &bar      ? "bar"
                           : child == &tab()  ? "tab"
                           : child == &dock() ? "dock"
                                              : child->getName());
            return names;
        }

        juce::Component parent;
        StylesBar bar;
    };
} // namespace

//==============================================================================
TEST (PresetBarDock, CreatesAClicklessDockAndATabOnTheBarsEdge)
{
    PresetManager loose (nullptr);
    loose.createDock();
    EXPECT_EQ (loose.getDock(), nullptr) << "no parent, no dock";

    Docked d;
    auto& dock = d.dock();
    EXPECT_EQ (dock.getName(), "presetBarDock");
    EXPECT_FALSE (dock.isVisible());
    // Both start as true, so finding them false shows that the dock really turned clicks off for
    // itself and its children.
    bool self = true, children = true;
    dock.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    EXPECT_EQ (dock.getParentComponent(), &d.parent);
    EXPECT_EQ (d.bar.getName(), "presetManagerPanel");
    EXPECT_EQ (d.bar.getPanelComponent(), &dock);

    EXPECT_EQ (d.tab().getName(), "presetExpandTab");
    EXPECT_EQ (d.tab().getTooltip(), "Show more presets");
    EXPECT_TRUE (d.tab().getWantsKeyboardFocus());
    // The tab is 60 by 14, centred on the bar and standing on its top edge: x is 450 - 30 = 420
    // and y is 645 - 14 = 631.
    EXPECT_EQ (d.tab().getBounds(), juce::Rectangle<int> (900 / 2 - 30, 800 - 155 - 14, 60, 14));
    EXPECT_TRUE (d.tab().isVisible()) << "the dock's top is above the bottom edge";

    // A closed bar (dock at the bottom edge) hides the tab; the bar follows the dock.
    dock.setTopLeftPosition (0, 800);
    // Only the dock was moved. The bar and the tab must follow without a call to layoutDock.
    EXPECT_EQ (d.bar.getBounds(), juce::Rectangle<int> (0, 800, 900, 155));
    EXPECT_FALSE (d.tab().isVisible());
    d.bar.createDock();
    EXPECT_EQ (d.bar.getDock(), &dock) << "a second call keeps the dock";
}

TEST (PresetBarDock, ExpandedHeightAndWrappedStripRows)
{
    struct Case
    {
        // A frameWidth of 0 keeps the strip's frame as the bar laid it out. The dock's bottom sets
        // the room above it, since the bar grows upwards from there.
        int styles, frameWidth, dockBottom, expected;
        const char* what;
    };
    // Without a canvas in the parent, avail is the dock's bottom less the tab; list height 128 gives rows of 115.
    const Case cases[] = {
        { 1, 0, 400, 382, "the strip row, three rows of 115 and 9" },
        { 1, 0, 150, 155, "never below the dock" },
        { 1, 0, 800, 28 + 4 * 115 + 9, "at most four rows" },
        { 7, 500, 800, 84 + 4 * 115 + 9, "seven 150-wide segments in 500: three strip rows" },
        { 7, 400, 800, 112 + 4 * 115 + 9, "in 400: four strip rows" },
    };
    // For a bottom of 400, 400 - 14 leaves 386; less 28 for the strip and 9 that is 349, which
    // holds three rows of 115, so 28 + 345 + 9 = 382. For 800 six rows would fit, but four is the
    // limit. A frame of 500 holds three 150-wide segments per row, so seven need three rows, or 84
    // pixels; a frame of 400 holds two, so they need four.
    for (const auto& c : cases)
    {
        Docked d (c.styles, 900, 800);
        if (c.frameWidth > 0)
        {
            auto* frame = childWithId (d.bar, "scrollerParent");
            // The positioner is removed so that the frame keeps the width set here instead of
            // being laid out again from its expression.
            frame->setPositioner (nullptr);
            frame->setSize (c.frameWidth, 28);
        }
        d.dock().setBounds (0, c.dockBottom - 155, 900, 155);
        EXPECT_EQ (d.bar.getExpandedHeight(), c.expected) << c.what;

        d.bar.setShowMorePresets (true, false);
        // The bottom edge stays on the dock's bottom and the top moves up. In the first case the
        // bar runs from y 18 to 400, with the tab at y 4.
        EXPECT_EQ (d.bar.getBounds(), juce::Rectangle<int> (0, c.dockBottom - c.expected, 900, c.expected)) << c.what;
        EXPECT_EQ (d.tab().getY(), c.dockBottom - c.expected - 14) << c.what;
    }

    PresetManager loose (nullptr);
    loose.setSize (300, 155);
    EXPECT_EQ (loose.getExpandedHeight(), 155) << "undocked: its own height";
}

TEST (PresetBarDock, AnimationEasesOutOnItsClockAndFinishesOnce)
{
    Docked d;
    double now = 1000.0;
    // The bar reads its time from here, so the test decides how much of the animation has passed.
    // The timer callback is called by hand as well, which makes each step exact.
    d.bar.clock = [&now] { return now; };
    d.dock().setBounds (0, 400 - 155, 900, 155);
    const int full = d.bar.getExpandedHeight();
    ASSERT_EQ (full, 382);

    d.bar.setShowMorePresets (true, true);
    EXPECT_TRUE (d.bar.isTimerRunning (PresetManager::expandAnimationTimer));
    EXPECT_TRUE (d.bar.isListExpanded()) << "the grid is ready before the bar grows";
    EXPECT_TRUE (d.bar.isRaised());
    EXPECT_EQ (d.tab().getTooltip(), "Show fewer presets");

    now += 100.0; // half of 200 ms
    d.bar.timerCallback (PresetManager::expandAnimationTimer);
    // Half the time has gone, and the cubic ease-out gives 1 - 0.5 * 0.5 * 0.5 = 0.875. Of the 227
    // pixels to grow, 199 are then done, so the bar is 354 high.
    EXPECT_FLOAT_EQ (d.bar.getExpandFraction(), 0.875f);
    EXPECT_EQ (d.bar.getHeight(), 155 + juce::roundToInt ((382 - 155) * 0.875f));
    EXPECT_TRUE (d.bar.isTimerRunning (PresetManager::expandAnimationTimer));

    // 250 ms have now passed, more than the 200 the animation takes. The fraction must stop at 1
    // and the timer must end.
    now += 150.0;
    d.bar.timerCallback (PresetManager::expandAnimationTimer);
    EXPECT_FLOAT_EQ (d.bar.getExpandFraction(), 1.0f);
    EXPECT_FALSE (d.bar.isTimerRunning (PresetManager::expandAnimationTimer));
    EXPECT_EQ (d.bar.getBounds(), juce::Rectangle<int> (0, 400 - 382, 900, 382));
    EXPECT_TRUE (d.bar.isRaised()) << "stays in front while expanded";

    // Collapsing takes 150 ms from where it stands; a non-animated call meanwhile ends it at once.
    d.bar.setShowMorePresets (false, true);
    now += 75.0;
    d.bar.timerCallback (PresetManager::expandAnimationTimer);
    // 75 of 150 ms is half again, so 0.875 of the way down from 1 is done and 0.125 is left.
    EXPECT_FLOAT_EQ (d.bar.getExpandFraction(), 1.0f - 0.875f);
    d.bar.setShowMorePresets (false, false);
    EXPECT_FALSE (d.bar.isTimerRunning (PresetManager::expandAnimationTimer));
    EXPECT_EQ (d.bar.getBounds(), d.dock().getBounds());
    EXPECT_FALSE (d.bar.isListExpanded());
    EXPECT_FALSE (d.bar.isRaised());
    EXPECT_EQ (d.tab().getTooltip(), "Show more presets");
}

TEST (PresetBarDock, ZOrderComesBackAfterExpandAndCollapse)
{
    // Arrangements of the parent's children, back to front; the dock is a sibling like any other.
    const std::vector<juce::StringArray> arrangements = {
        { "dock", "A", "bar", "B", "tab", "C" }, { "bar", "tab", "dock", "A" }, { "tab", "A", "bar", "dock" },
        { "A", "B", "dock", "bar", "tab" },      { "dock", "tab", "bar" },
    };
    for (const auto& wanted : arrangements)
    {
        Docked d;
        // Declared after the docked bar, so these siblings are destroyed first and take themselves
        // out of a parent that still exists.
        juce::OwnedArray<juce::Component> others;
        for (auto* name : { "A", "B", "C" })
            if (wanted.contains (name))
                d.parent.addAndMakeVisible (others.add (new juce::Component (name)));
        // Build the arrangement by bringing each to the front in turn.
        for (const auto& name : wanted)
            for (auto* child : d.parent.getChildren())
                if ((name == "bar" && child == &d.bar) || (name == "tab" && child == &d.tab()) ||
                    (name == "dock" && child == &d.dock()) || child->getName() == name)
                {
                    child->toFront (false);
                    // toFront reorders the very array this loop walks, so the loop has to end once
                    // the child was moved.
                    break;
                }
        ASSERT_EQ (d.order(), wanted);

        d.bar.setShowMorePresets (true, false);
        // While expanded, the bar lies in front of every sibling except the tab, which must stay
        // on top to be clickable. Collapsing then has to put both back where they were.
        EXPECT_EQ (d.order()[d.order().size() - 2], "bar");
        EXPECT_EQ (d.order()[d.order().size() - 1], "tab");
        d.bar.setShowMorePresets (false, false);
        EXPECT_EQ (d.order(), wanted);
    }

    // The sibling that lay behind the bar went meanwhile: the bar goes to the back.
    Docked d;
    // A plain pointer, because the test deletes this component itself while the bar is expanded.
    auto* a = new juce::Component ("A");
    d.parent.addAndMakeVisible (a);
    a->toBack();
    d.bar.toBehind (&d.tab());
    d.bar.toBehind (&d.dock());
    a->toBack();
    ASSERT_EQ (d.order(), (juce::StringArray { "A", "bar", "dock", "tab" }));
    d.bar.setShowMorePresets (true, false);
    // A deleted component leaves its parent by itself. The bar now has no neighbour to go back in
    // front of, and must not use the pointer it may have had to it.
    delete a;
    d.bar.setShowMorePresets (false, false);
    EXPECT_EQ (d.order(), (juce::StringArray { "bar", "dock", "tab" }));
}

TEST (PresetBarDock, ListAndStripLayoutsInBothModes)
{
    Docked d (3, 900, 800);
    d.dock().setBounds (0, 600, 900, 155);
    auto& list = *d.bar.getPresetList();
    EXPECT_EQ (sx::getBoundsExpression (list), "0, 28, left + parent.width, top + 128");

    d.bar.setShowMorePresets (true, false);
    const int full = d.bar.getExpandedHeight();
    EXPECT_TRUE (list.expanded);
    EXPECT_EQ (list.expandedTileSize, 128);
    EXPECT_FALSE (list.isOpaque());
    // With one strip row the full height is 28 + 4 * 115 + 9 = 497, so the list gets 469. The
    // lower limit of 128 keeps it from becoming shorter than in the one-row layout.
    EXPECT_EQ (sx::getBoundsExpression (list),
               "0, 28, left + parent.width, top + " + juce::String (juce::jmax (full - 28, 128)));

    // Three segments fit one wrapped row, spread over the strip's frame.
    auto& strip = *d.bar.getStyleSegments();
    const int frame = childWithId (d.bar, "scrollerParent")->getWidth();
    for (int i = 0; i < 3; ++i)
    {
        auto* segment = strip.getSegmentButton (i);
        // Widths are differences between rounded edges, so the segments meet without gaps and fill
        // the frame. A frame of 100 would have edges at 0, 33, 66 and 100, giving widths of 33, 33
        // and 34.
        EXPECT_EQ (segment->getBounds(),
                   juce::Rectangle<int> (frame * i / 3, 0, frame * (i + 1) / 3 - frame * i / 3, 28));
        auto* caption = segment->findChildWithID (PresetSegmentController::captionName);
        EXPECT_EQ (caption->getBounds().getCentre(), juce::Point<int> (segment->getWidth() / 2, 14));
        EXPECT_EQ (caption->getWidth(), segment->getWidth());
    }
    EXPECT_EQ (d.bar.getStyleScroller()->getBounds(), juce::Rectangle<int> (0, 0, frame, 28));

    // Back in one row: the Part's strip and list, and the view jumps to centre the selected segment.
    d.bar.selectStyle (2);
    d.bar.setShowMorePresets (false, false);
    EXPECT_FALSE (list.expanded);
    EXPECT_TRUE (list.isOpaque());
    EXPECT_EQ (sx::getBoundsExpression (list), "0, 28, left + parent.width, top + 128");
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 28, 900, 128));
    const auto total = juce::String (strip.getTotalWidth());
    EXPECT_EQ (sx::getBoundsExpression (*strip.getBackground()),
               "(parent.width - " + total + ") / 2, 0, left + " + total + ", top + parent.height");
    // Segments return to their own widths, each starting where the ones before it end, instead of
    // the equal thirds of the wrapped layout.
    EXPECT_EQ (strip.getSegmentButton (1)->getBounds(),
               juce::Rectangle<int> (strip.getWidthOfFirstSegments (1), 0, strip.getSegmentWidth (1), 28));
    EXPECT_EQ (strip.getSegmentButton (1)->findChildWithID (PresetSegmentController::captionName)->getWidth(), 190);
    EXPECT_EQ (sx::getBoundsExpression (*childWithId (d.bar, "presetTabBarBackground")),
               "0, 0, left + parent.width, top + 28");
}

TEST (PresetBarDock, ShortStripWrapsAndTheViewCentresOnTheSelection)
{
    // Seven segments over a 300-pixel frame: one column, seven rows when expanded; back in one row the
    // view jumps so that the selected segment sits in the middle.
    Docked d (7, 900, 800);
    auto* frame = childWithId (d.bar, "scrollerParent");
    frame->setPositioner (nullptr);
    // At 100 pixels the frame is narrower than a single 150-wide segment. The strip must still put
    // one segment in each row, which gives seven rows of 28, or 196.
    frame->setBounds (60, 0, 100, 28);
    d.bar.setShowMorePresets (true, false);
    EXPECT_EQ (frame->getHeight(), 7 * 28);
    // The frame's right edge is 60 + 100 = 160, written as its distance from the parent's: 900 -
    // 740. Only the height changes, so the frame still follows the bar's width.
    EXPECT_EQ (sx::getBoundsExpression (*frame), "60, 0, parent.width - 740, top + 196");
    EXPECT_EQ (d.bar.getStyleSegments()->getSegmentButton (6)->getBounds(), juce::Rectangle<int> (0, 6 * 28, 100, 28));
    EXPECT_EQ (sx::getBoundsExpression (*childWithId (d.bar, "presetTabBarBackground")),
               "0, 0, left + parent.width, top + 196");

    d.bar.selectStyle (5);
    d.bar.setShowMorePresets (false, false);
    EXPECT_EQ (frame->getHeight(), 28);
    auto* scroller = d.bar.getStyleScroller();
    auto* selected = d.bar.getStyleSegments()->getSegmentButton (5);
    const int view = scroller->getViewWidth();
    const int limit = juce::jmax (d.bar.getStyleStripHolder()->getWidth() - view, 0);
    // The selected segment's middle goes to the middle of the view, limited to the strip's two
    // ends. The limit is at least 0 for a strip that is shorter than the view.
    EXPECT_EQ (scroller->getViewPositionX(),
               juce::jlimit (0, limit, selected->getX() + selected->getWidth() / 2 - view / 2));
    // Without this, a view that never moved could pass whenever the expected position happened to
    // be 0.
    EXPECT_GT (scroller->getViewPositionX(), 0);
}

//==============================================================================
TEST (ExpandTabPainting, BodyAndChevronColours)
{
    const auto paint = [] (bool up, bool over, bool down, bool enabled)
    {
        SxExpandTabButton tab;
        tab.arrowUp = up;
        tab.setEnabled (enabled);
        // The image starts out fully transparent, so alpha 0 in a corner means the button painted
        // nothing there. A software image can be drawn and read without a window.
        juce::Image image (juce::Image::ARGB, 60, 14, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        tab.paintButton (g, over, down);
        return image;
    };

    struct Case
    {
        bool over, down;
        juce::uint32 body;
    };
    // 0xe8 divided by 1.07 and by 1.15, truncated.
    for (const auto& c : { Case { false, false, 0xffe8e8e8 }, Case { true, false, 0xffd8d8d8 },
                           Case { false, true, 0xffc9c9c9 }, Case { true, true, 0xffc9c9c9 } })
    {
        const auto image = paint (true, c.over, c.down, true);
        // 232 / 1.07 is 216, or 0xd8, under the pointer, and 232 / 1.15 is 201, or 0xc9, when
        // pressed. In the last case both apply and pressed wins. The point lies clear of the
        // chevron.
        EXPECT_EQ (image.getPixelAt (10, 10).getARGB(), c.body) << c.over << c.down;
        EXPECT_EQ (image.getPixelAt (55, 13).getARGB(), c.body) << "the bottom corners are square";
    }

    const auto up = paint (true, false, false, true);
    EXPECT_EQ (up.getPixelAt (0, 0).getAlpha(), 0) << "rounded top corner";
    EXPECT_EQ (up.getPixelAt (59, 0).getAlpha(), 0);
    EXPECT_EQ (up.getPixelAt (27, 7).getARGB(), 0xff4a4a4au) << "on the left stroke of the upward chevron";
    // The same column three pixels lower shows plain body colour, so the dark pixel above belongs
    // to a stroke and not to a filled area. The downward chevron is checked the same way, with the
    // body pixel above the stroke.
    EXPECT_EQ (up.getPixelAt (27, 10).getARGB(), 0xffe8e8e8u);

    const auto downward = paint (false, false, false, true);
    EXPECT_EQ (downward.getPixelAt (27, 8).getARGB(), 0xff4a4a4au) << "on the left stroke of the downward chevron";
    EXPECT_EQ (downward.getPixelAt (27, 5).getARGB(), 0xffe8e8e8u);

    // A disabled tab draws its chevron in a lighter grey, at the same pixel that is dark when
    // enabled.
    EXPECT_EQ (paint (true, false, false, false).getPixelAt (27, 7).getARGB(), 0xffa0a0a0u);
}
} // namespace tessaly::test
