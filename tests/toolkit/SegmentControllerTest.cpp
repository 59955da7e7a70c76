/*
 * Builds segmented controls and checks their captions, layout, selection, reports and painting.
 * addSegment collects captions and buildSegments turns them into buttons. A click passes through
 * the message loop and is reported to the SegmentControllerCallback, whereas setSelectedIndex
 * changes the selection silently. Painting is compared pixel by pixel with artwork that the test
 * draws itself.
 */
#include "toolkit/SegmentController.h"
#include "toolkit/SxUiImages.h"

#include "harness/TestHarness.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder : SegmentControllerCallback
{
    void segmentChanged (int index, juce::Component* control) override
    {
        indices.push_back (index);
        controls.push_back (control);
        if (deleteOnReport != nullptr)
        {
            // The member is cleared before the delete, so a null deleteOnReport shows afterwards
            // that the callback ran, and a further report could not delete the control twice.
            auto* doomed = deleteOnReport;
            deleteOnReport = nullptr;
            delete doomed;
        }
    }
    std::vector<int> indices;
    std::vector<juce::Component*> controls;
    SegmentController* deleteOnReport = nullptr;
};

std::unique_ptr<SegmentController> makeControl (juce::uint8 style, int width, int height, int count)
{
    auto control = std::make_unique<SegmentController> (style);
    control->setSize (width, height);
    // One call with an empty caption adds count segments, which are captioned by number.
    control->addSegment ("", count);
    control->buildSegments();
    return control;
}

void click (juce::Button* segment)
{
    // triggerClick only posts a message, so the click takes effect while the loop is pumped.
    // Checking straight after it would still see the old selection.
    segment->triggerClick();
    tessaly::test::pumpFor (20);
}
} // namespace

TEST (SegmentController, EmptyCaptionsAreNumbered)
{
    SegmentController control (0);
    control.addSegment ("", 3);
    control.addSegment ("Square", 1);
    control.addSegment ("", 1);
    // The number is the position in the whole list, not a count of the empty captions: "Square" is
    // fourth, so the next one is "5".
    EXPECT_EQ (control.captions, (std::vector<juce::String> { "1", "2", "3", "Square", "5" }));
}

TEST (SegmentController, WidthsKindsAndLabels)
{
    struct Case
    {
        juce::uint8 style;
        std::vector<int> widths;
    };

    // Both styles fill all 210 pixels. Style 1 divides them evenly into 70 each, while style 0
    // makes the first two 66 and leaves the last one 210 - 2 * 66 = 78.
    for (const auto& k : { Case { 0, { 66, 66, 78 } }, Case { 1, { 70, 70, 70 } } })
    {
        auto control = makeControl (k.style, 210, 27, 3);
        ASSERT_EQ (control->segments.size(), 3u);

        int x = 0;
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (control->segments[i]->getBounds(), juce::Rectangle<int> (x, 0, k.widths[i], 27));
            // Names hold the index counted from 0, although the numbered captions start at 1.
            EXPECT_EQ (control->segments[i]->getName(), juce::String ((int) i));
            EXPECT_EQ (control->segments[i]->owner, control.get());
            x += k.widths[i];
        }

        // The button type follows from the position: first, between, last.
        EXPECT_NE (dynamic_cast<SxSegmentLeftButton*> (control->segments[0]), nullptr);
        EXPECT_NE (dynamic_cast<SxSegmentCenterButton*> (control->segments[1]), nullptr);
        EXPECT_NE (dynamic_cast<SxSegmentRightButton*> (control->segments[2]), nullptr);

        auto* label = control->segments[2]->getChildComponent (0);
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getName(), "SxSegmentButtonsLabel");
        // The label is 5 pixels narrower than its segment, so 73 in style 0 and 65 in style 1.
        EXPECT_EQ (label->getWidth(), k.widths[2] - 5);
        EXPECT_EQ (control->getSelectedIndex(), 0);
    }

    SegmentController none (0);
    none.setSize (100, 27);
    none.buildSegments();
    EXPECT_TRUE (none.segments.empty()) << "no captions: an empty container, no division by zero";
    // Nothing can be selected here; the call just has to return without touching the empty list.
    none.setSelectedIndex (2);
}

TEST (SegmentController, SelectionRules)
{
    // Declared before the control, so it is destroyed after the control that points to it.
    Recorder recorder;
    auto control = makeControl (0, 210, 27, 3);
    control->callback = &recorder;

    click (control->segments[0]);
    EXPECT_TRUE (recorder.indices.empty()) << "re-clicking the selected segment does nothing";

    click (control->segments[2]);
    EXPECT_EQ (recorder.indices, std::vector<int> { 2 });
    EXPECT_EQ (recorder.controls[0], control.get());
    EXPECT_EQ (control->getSelectedIndex(), 2);
    EXPECT_TRUE (control->segments[2]->isSelected);
    EXPECT_FALSE (control->segments[0]->isSelected);

    control->setSelectedIndex (1);
    EXPECT_EQ (control->getSelectedIndex(), 1);
    control->setSelectedIndex (7);
    EXPECT_EQ (control->getSelectedIndex(), 2) << "past the end selects the last";
    control->setSelectedIndex (-1);
    EXPECT_EQ (control->getSelectedIndex(), 2) << "negative selects the last";
    EXPECT_EQ (recorder.indices.size(), 1u) << "setSelectedIndex is silent";

    control->setEnabled (false);
    EXPECT_TRUE (control->isEnabled()) << "only clicks are switched off";
    // The selection is 2 at this point, so this click would change it if clicks still worked. The
    // setSelectedIndex call that follows shows that selecting from code does.
    click (control->segments[0]);
    EXPECT_EQ (control->getSelectedIndex(), 2);
    control->setSelectedIndex (0);
    EXPECT_EQ (control->getSelectedIndex(), 0);
    EXPECT_EQ (recorder.indices.size(), 1u);
}

TEST (SegmentController, ACallbackMayDeleteTheControlDuringItsOwnClick)
{
    Recorder recorder;
    auto control = makeControl (0, 210, 27, 3);
    control->callback = &recorder;
    // release() gives up ownership, because the recorder deletes the control. Keeping the
    // unique_ptr would delete it a second time.
    recorder.deleteOnReport = control.release();

    // The control and its segments are gone when this returns, so only the recorder is examined
    // afterwards.
    click (recorder.deleteOnReport->segments[1]);
    EXPECT_EQ (recorder.indices, std::vector<int> { 1 });
    EXPECT_EQ (recorder.deleteOnReport, nullptr);
}

TEST (SegmentController, ArtworkHeightAndDisabledOwnerOpacity)
{
    // 26-pixel buttons draw the 44-pixel artwork, 27-pixel ones the 54-pixel artwork.
    for (int height : { 26, 27 })
    {
        auto control = makeControl (1, 120, height, 2);
        auto* segment = control->segments[1]; // a right segment, not selected
        const auto drawn = tessaly::test::renderWithSoftwareRenderer (*segment);

        auto expectedFor = [&] (int artHeight)
        {
            juce::Image image (juce::Image::ARGB, segment->getWidth(), height, true, juce::SoftwareImageType());
            juce::Graphics g (image);
            const juce::String prefix = "segment.h" + juce::String (artHeight) + ".";
            const auto left = SxUiImages::get (prefix + "right.off.left");
            const auto right = SxUiImages::get (prefix + "right.off.right");
            // Each end image is squeezed or stretched into a cap 6 pixels wide and as high as the
            // segment.
            g.drawImage (left, 0, 0, 6, height, 0, 0, left.getWidth(), left.getHeight());
            g.drawImage (right, segment->getWidth() - 6, 0, 6, height, 0, 0, right.getWidth(), right.getHeight());
            return image;
        };

        // The second image uses the artwork meant for the other height and serves as a
        // counter-check.
        const auto mine = expectedFor (height < 27 ? 44 : 54), other = expectedFor (height < 27 ? 54 : 44);
        int matchMine = 0, matchOther = 0;
        // Compares five columns for each row, all within the two 6 pixel caps, since expectedFor
        // draws nothing between them. A full match is 5 * 26 = 130 or 5 * 27 = 135 pixels.
        for (int y = 0; y < height; ++y)
            for (int x : { 0, 2, 4, segment->getWidth() - 3, segment->getWidth() - 1 })
            {
                matchMine += drawn.getPixelAt (x, y) == mine.getPixelAt (x, y) ? 1 : 0;
                matchOther += drawn.getPixelAt (x, y) == other.getPixelAt (x, y) ? 1 : 0;
            }
        EXPECT_EQ (matchMine, 5 * height) << "height " << height;
        // If the other artwork matched equally well, the check above could not tell which one had
        // been drawn.
        EXPECT_LT (matchOther, matchMine) << "height " << height;
    }

    // Inside a disabled owner segments draw at 0.4, except a selected right segment.
    juce::Component parent;
    auto control = makeControl (1, 180, 27, 3);
    parent.addAndMakeVisible (control.get());
    // The parent is disabled rather than the control, whose own setEnabled leaves isEnabled true
    // and stops only clicks.
    parent.setEnabled (false);

    auto middleAlpha = [] (juce::Button* b)
    { return (int) tessaly::test::renderWithSoftwareRenderer (*b).getPixelAt (b->getWidth() / 2, 4).getAlpha(); };

    // 0.4 * 255 = 102, with 2 either way for rounding.
    EXPECT_NEAR (middleAlpha (control->segments[0]), 102, 2) << "selected left";
    EXPECT_NEAR (middleAlpha (control->segments[1]), 102, 2);
    control->setSelectedIndex (2);
    EXPECT_EQ (middleAlpha (control->segments[2]), 255) << "selected right";
    EXPECT_NEAR (middleAlpha (control->segments[0]), 102, 2);
    parent.removeChildComponent (control.get());
}

TEST (SegmentController, Snapshot)
{
    juce::Component sheet;
    sheet.setSize (440, 150);
    juce::OwnedArray<SegmentController> rows;
    juce::Component disabledHolder;
    sheet.addAndMakeVisible (disabledHolder);
    // This holder covers the lower half of the sheet, so one picture shows the enabled rows above
    // the disabled ones.
    disabledHolder.setBounds (0, 75, 440, 75);
    disabledHolder.setEnabled (false);

    int y = 5;
    for (int height : { 26, 27 })
    {
        for (auto* holder : { &sheet, &disabledHolder })
        {
            auto* row = rows.add (new SegmentController (0));
            row->setSize (420, height);
            row->addSegment ("Custom", 1);
            row->addSegment ("Square", 1);
            row->addSegment ("4 x 3", 1);
            row->buildSegments();
            row->setSelectedIndex (1);
            holder->addAndMakeVisible (row);
            // Positions are relative to the holder: y 5 and 40 on the sheet itself, but 80 and 115
            // in the picture for the disabled holder, which starts at 75.
            row->setTopLeftPosition (10, holder == &sheet ? y : y);
        }
        y += 35;
    }

    // The test checks only that the file was written; how the segments look is left to whoever
    // opens the picture.
    EXPECT_TRUE (tessaly::test::writeSnapshot (sheet, "segments-26-27-enabled-disabled.png").existsAsFile());
    // The array owns the rows, so they are detached while both holders still exist.
    for (auto* row : rows)
        row->getParentComponent()->removeChildComponent (row);
}
