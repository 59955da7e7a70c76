/*
 * Checks a row of equally wide segments in a scroller that gains arrows when the row does not fit.
 * makeControl builds a control with up to four segments, and click sends a button click through
 * the message loop as a user's click would go. A Recorder set as the callback collects the
 * reported indices, which lets the tests tell a click on a segment from a selection made in code,
 * an arrow or a drag. The last test drags with the mouse on a real display.
 */
#include "toolkit/SxScrollingSegmentController.h"

#include "harness/TestHarness.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using juce::Rectangle;

namespace
{
struct Recorder : SegmentControllerCallback
{
    void segmentChanged (int index, juce::Component*) override { indices.push_back (index); }
    std::vector<int> indices;
};

// The segment width, the size and the captions are all set before buildSegments lays the row out.
// The control is enabled at the end, since clicks on a disabled one are not reported.
std::unique_ptr<SxScrollingSegmentController> makeControl (int segmentCount, int width = 300)
{
    auto control = std::make_unique<SxScrollingSegmentController> (0);
    control->segmentWidth = 100;
    control->setSize (width, 27);
    // Four captions, so segmentCount must not be larger than 4.
    const char* captions[] = { "Custom", "Square", "4 x 3", "16 x 9" };
    for (int i = 0; i < segmentCount; ++i)
        control->addSegment (captions[i]);
    control->buildSegments();
    control->setEnabled (true);
    return control;
}

void click (juce::Button* b)
{
    // triggerClick only posts the click; the message loop has to run before the button acts on it.
    b->triggerClick();
    tessaly::test::pumpFor (20);
}
} // namespace

TEST (SxScrollingSegmentController, NamesAndParts)
{
    auto control = makeControl (3);
    auto* scroller = control->getScroller();
    ASSERT_NE (scroller, nullptr);
    EXPECT_EQ (scroller->getName(), "SxScrollingSegementControllerScroller");
    EXPECT_EQ (scroller->getComponentID(), "PresetScrollerComponent");
    EXPECT_EQ (control->getLeftArrow()->getName(), "leftArrowButton");
    EXPECT_EQ (control->getRightArrow()->getName(), "rightArrowButton");
    EXPECT_EQ (control->getStrip()->getWidth(), 300);
    EXPECT_EQ (control->segments.size(), 3);
    EXPECT_EQ (control->segments[1]->getBounds(), Rectangle<int> (100, 0, 100, 27));
    EXPECT_EQ (control->getSelectedIndex(), 0);
}

TEST (SxScrollingSegmentController, ArrowsFollowTheStripAndTheScrollPosition)
{
    auto two = makeControl (2);
    EXPECT_FALSE (two->getLeftArrow()->isVisible());
    EXPECT_FALSE (two->getRightArrow()->isVisible());
    // Two segments need 200 of the 300 px, and the spare 100 is split evenly, giving x = 50.
    EXPECT_EQ (two->getScroller()->getBounds(), Rectangle<int> (50, 0, 200, 27)) << "centred";

    auto three = makeControl (3);
    auto* scroller = three->getScroller();
    // Three segments are exactly as wide as the control and still get arrows. Those take 30 px on
    // both sides, leaving a view of 240 over 300, so the scroll position runs from 0 to 60.
    EXPECT_EQ (scroller->getBounds(), Rectangle<int> (30, 0, 240, 27));
    EXPECT_FALSE (three->getLeftArrow()->isVisible());
    EXPECT_TRUE (three->getRightArrow()->isVisible());

    scroller->setViewPosition (30, 0);
    EXPECT_TRUE (three->getLeftArrow()->isVisible());
    EXPECT_TRUE (three->getRightArrow()->isVisible());

    scroller->setViewPosition (60, 0);
    EXPECT_TRUE (three->getLeftArrow()->isVisible());
    EXPECT_FALSE (three->getRightArrow()->isVisible()) << "nothing left to scroll towards";

    tessaly::test::writeSnapshot (*three, "scrolling-segments-with-arrows.png");
}

TEST (SxScrollingSegmentController, ClicksReportEvenTheSelectedSegment)
{
    Recorder recorder;
    auto control = makeControl (3);
    control->callback = &recorder;

    // Segment 0 is already selected at the start, so this click is the first check that a repeat
    // is reported.
    click (control->segments[0]);
    click (control->segments[2]);
    click (control->segments[2]);
    EXPECT_EQ (recorder.indices, (std::vector<int> { 0, 2, 2 }));
    EXPECT_EQ (control->getSelectedIndex(), 2);

    control->setSelectedIndex (5);
    EXPECT_EQ (control->getSelectedIndex(), 2) << "past the end is ignored";
    control->setSelectedIndex (1);
    EXPECT_EQ (control->getSelectedIndex(), 1);
    // Still the three clicks: setSelectedIndex changes the selection without calling back.
    EXPECT_EQ (recorder.indices.size(), 3u);

    control->setEnabled (false);
    click (control->segments[0]);
    EXPECT_EQ (recorder.indices.size(), 3u);
}

TEST (SxScrollingSegmentController, ArrowsScrollByOneSegmentAndSelectNothing)
{
    Recorder recorder;
    auto control = makeControl (4);
    control->callback = &recorder;
    auto* scroller = control->getScroller();

    click (control->getRightArrow());
    // The scroll is animated, so the position is awaited. Four segments make 400 px under a view
    // of 240, which puts the end at 160.
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return scroller->getViewPositionX() == 100; }, 2000));
    EXPECT_TRUE (recorder.indices.empty());
    EXPECT_EQ (control->getSelectedIndex(), 0);

    click (control->getRightArrow());
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return scroller->getViewPositionX() == 160; }, 2000))
        << "clamped to the end";
    EXPECT_FALSE (control->getRightArrow()->isVisible());

    click (control->getLeftArrow());
    // One segment back from the clamped end is 160 - 100 = 60, which is not a segment boundary.
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return scroller->getViewPositionX() == 60; }, 2000));
    EXPECT_TRUE (recorder.indices.empty());
}

TEST (SxScrollingSegmentControllerXvfb, ADragThatStartsOnASegmentScrollsAndDoesNotSelect)
{
    TESSALY_REQUIRE_DISPLAY();
    tessaly::test::RecordingHost host (true);
    ASSERT_TRUE (host.waitUntilShowing());
    tessaly::test::UiDriver driver;
    Recorder recorder;

    auto control = makeControl (4);
    control->callback = &recorder;
    host.getMainComponent()->addAndMakeVisible (control.get());
    control->setTopLeftPosition (100, 100);
    tessaly::test::pumpFor (50);

    // 40 px to the left is well over the scroller's 8 px threshold. The press and the release both
    // happen on a segment button, so a drag not recognised as such would count as a click.
    driver.pressDragRelease (*control->segments[1], { 50, 13 }, { 10, 13 }, 8);
    tessaly::test::pumpFor (100);
    EXPECT_GT (control->getScroller()->getViewPositionX(), 0);
    EXPECT_TRUE (recorder.indices.empty());
    EXPECT_EQ (control->getSelectedIndex(), 0);
    // The host's component holds the control as a child without owning it; the unique_ptr deletes
    // it.
    host.getMainComponent()->removeChildComponent (control.get());
}
