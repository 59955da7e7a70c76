/*
 * Drives the slider controls from plain text conversion up to real mouse gestures in a desktop
 * window. A row exposes its inner slider and is tied to a float by setValuePointer:
 * updateFromModel carries the float to the slider, while a notified change or the end of a drag
 * carries the slider's value back. The float is written at once but listeners hear of it through a
 * posted message, so the tests pump the message loop before they read the recorded events. Rows
 * made with new are deleted by the test or through deleteAllChildren on their parent.
 */
#include "toolkit/SxLabelSlider.h"
#include "toolkit/SxLabelSliderButton.h"
#include "toolkit/SxSlider.h"
#include "toolkit/SxSliderBase.h"
#include "toolkit/SxSliderLabelComp.h"
#include "toolkit/SxSliderLookAndFeel.h"

#include "toolkit/SxLabel.h"
#include "toolkit/SxLayoutController.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <gtest/gtest.h>

#include <limits>

using juce::Colour;
using tessaly::test::RecordingHost;

namespace
{
// Keeps the calls as words in one list, so a single comparison checks their number and their
// order. Ordinary changes and drag boundaries share the list, which lets a test see that a change
// is reported after the drag has ended.
struct SliderEvents : public juce::Slider::Listener
{
    void sliderValueChanged (juce::Slider*) override { events.add ("changed"); }
    void sliderDragStarted (juce::Slider*) override { events.add ("dragStarted"); }
    void sliderDragEnded (juce::Slider*) override { events.add ("dragEnded"); }
    juce::StringArray events;
};

struct Reports : public SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override { senders.add (sender->getName()); }
    juce::StringArray senders;
};
} // namespace

TEST (SxSliderText, ValuesShowAsPercentBelowARangeOfThreeAndRoundHalvesToEven)
{
    struct Case
    {
        double minimum, maximum, value;
        const char* text;
    };

    SxSliderBase slider ("s");

    // The range's width picks the unit: 0 to 2.99 shows 0.5 as "50", while 0 to 3 shows it as "0"
    // because the half goes to the even neighbour. By the same rule 2.5 gives "2" and 3.5 gives
    // "4". 0.29 guards the percent path against cutting: 0.29 * 100 is slightly below 29 in a
    // double, so a plain cast would give 28.
    for (const auto& c : { Case { 0, 1, 0.37, "37" }, Case { 0, 1, 0.29, "29" }, Case { 0, 3, 1.6, "2" },
                           Case { 0, 10, 2.5, "2" }, Case { 0, 10, 3.5, "4" }, Case { 0, 2.99, 0.5, "50" },
                           Case { 0, 3, 0.5, "0" }, Case { -1, 1, -0.25, "-25" }, Case { -50, 50, 7, "7" } })
    {
        SCOPED_TRACE (c.text);
        slider.setRange (c.minimum, c.maximum, 0.0);
        EXPECT_EQ (slider.getTextFromValue (c.value), c.text);
    }
}

TEST (SxSliderText, TextReadsBackThroughTheFrameworkParsing)
{
    SxSliderBase slider ("s");
    slider.setRange (0.0, 1.0, 0.0);
    slider.setTextValueSuffix ("%");
    // Leading plus signs and spaces are skipped and the suffix is dropped, which leaves 12. The
    // range is 1 wide, so 12 is read as a percentage and becomes 0.12.
    EXPECT_NEAR (slider.getValueFromText ("+ +12%"), 0.12, 1e-12);
    EXPECT_NEAR (slider.getValueFromText ("  45"), 0.45, 1e-12);
    // Text without a number reads as zero, with no error reported.
    EXPECT_EQ (slider.getValueFromText ("abc"), 0.0);
    EXPECT_EQ (slider.getTextFromValue (0.12), "12%");

    // At a width of 255 the percent rule is off, so 128 comes back as 128 and is not divided by
    // 100.
    slider.setRange (0.0, 255.0, 1.0);
    EXPECT_EQ (slider.getValueFromText ("128"), 128.0);
}

TEST (SxSliderLook, OneSharedInstanceWithItsPlacementAndWhiteSelectorLabels)
{
    auto* look = getSharedSliderLookAndFeel();
    EXPECT_EQ (look, getSharedSliderLookAndFeel());

    SxSliderBase slider ("s");
    // The slider picks up the shared look by itself; the test sets none.
    EXPECT_EQ (&slider.getLookAndFeel(), look);
    EXPECT_EQ (look->getSliderPopupPlacement (slider), 15);
    EXPECT_EQ (look->findColour (juce::ColourSelector::labelTextColourId), juce::Colours::white);

    // createSliderTextBox hands over a raw pointer. Called directly like this, outside a slider
    // that would keep the box, the result has to be owned here or it leaks.
    std::unique_ptr<juce::Label> box (look->createSliderTextBox (slider));
    EXPECT_NE (dynamic_cast<SxSliderLabelComp*> (box.get()), nullptr);
    EXPECT_EQ (box->getFont().getHeight(), 11.0f);
}

class SxSliderTest : public testing::Test
{
protected:
    RecordingHost host;
};

TEST_F (SxSliderTest, ANewSliderStandsAtHalfWithoutTextBoxOrWheel)
{
    SxSlider row ("strength", nullptr);
    row.setSize (200, 30);
    auto* s = row.slider;

    EXPECT_EQ (s->getValue(), 0.5);
    EXPECT_EQ (s->getMinimum(), 0.0);
    EXPECT_EQ (s->getMaximum(), 1.0);
    EXPECT_EQ (s->getInterval(), 0.01);
    EXPECT_EQ (s->getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (s->isScrollWheelEnabled());
    EXPECT_EQ (s->getName(), "strength");
    // The slider is 5 pixels narrower than the row's 200. Later tests rely on this when they
    // choose row widths of 205 and 305 to get sliders 200 and 300 wide.
    EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (0, 0, 195, 20));

    float model = 0.5f;
    row.setValuePointer (&model);
    const juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent event (source, { 50.0f, 10.0f }, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, s, s,
                                  juce::Time::getCurrentTime(), { 50.0f, 10.0f }, juce::Time::getCurrentTime(), 0,
                                  false);
    // The event goes straight to the slider, so no window is needed. Value and model both start at
    // 0.5, in the middle of the range, so a wheel step in either direction would show in them.
    s->mouseWheelMove (event, wheel);
    EXPECT_EQ (s->getValue(), 0.5);
    EXPECT_EQ (model, 0.5f);
}

TEST_F (SxSliderTest, UpdateFromModelShowsClampedValuesTellsNobodyAndWritesNothingBack)
{
    SxSlider row ("strength", nullptr);
    SliderEvents events;
    row.addSliderListener (&events);
    // The same listener is added twice on purpose: the single "changed" expected at the end shows
    // that a duplicate registration does not double the calls.
    row.addSliderListener (&events);

    float model = 2.0f;
    row.setValuePointer (&model);
    row.updateFromModel();
    // Pumping gives a posted notification the chance to arrive. Without it the later check for an
    // empty list could pass just because the message was still waiting.
    tessaly::test::pumpFor (20);
    EXPECT_EQ (row.slider->getValue(), 1.0);
    EXPECT_EQ (model, 2.0f);

    // NaN cannot be ordered against the limits, so an ordinary clamp may let it through. The
    // slider has to show its minimum, 0, and the model has to keep the NaN, which needs isnan
    // because NaN is unequal to itself.
    model = std::numeric_limits<float>::quiet_NaN();
    row.updateFromModel();
    EXPECT_EQ (row.slider->getValue(), 0.0);
    EXPECT_TRUE (std::isnan (model));
    tessaly::test::pumpFor (20);
    EXPECT_TRUE (events.events.isEmpty());

    // An owner's notified setValue writes at once and tells the listeners later, once.
    row.slider->setValue (0.25, juce::sendNotificationAsync);
    EXPECT_EQ (model, 0.25f);
    EXPECT_TRUE (events.events.isEmpty());
    tessaly::test::pumpFor (20);
    EXPECT_EQ (events.events, juce::StringArray ("changed"));
    // The listener is declared after the row and is destroyed before it, so it is taken off while
    // both still exist. One removal is enough, although it was added twice.
    row.slider->removeListener (&events);
}

TEST_F (SxSliderTest, TheBytePointerIsClampedBeforeItIsCut)
{
    SxSliderBase slider ("byte");
    juce::uint8 byte = 7;
    slider.byteValuePointer = &byte;
    // The range is wider than a byte on both sides, so the slider accepts 299.9 and -5 unchanged
    // and the limiting has to happen at the write. Converting an out-of-range double to a byte is
    // undefined in C++, hence the clamp before the cut: 299.9 becomes 255, -5 becomes 0, and 12.9
    // loses its fraction and becomes 12.
    slider.setRange (-10.0, 300.0, 0.0);

    for (const auto& [value, expected] : { std::pair { 299.9, 255 }, { -5.0, 0 }, { 12.9, 12 } })
    {
        // A synchronous notification makes the write happen before the next line reads the byte.
        slider.setValue (value, juce::sendNotificationSync);
        EXPECT_EQ ((int) byte, expected) << value;
    }
}

TEST_F (SxSliderTest, TrackAndKnobPixelsEnabledAndDisabled)
{
    struct Case
    {
        bool enabled;
        Colour filled, rest;
        float knobAlpha;
    };

    for (const auto& c : { Case { true, Colour (79, 195, 212), Colour (168, 173, 176), 1.0f },
                           Case { false, Colour (28, 112, 131), Colour (115, 120, 122), 0.5f } })
    {
        SCOPED_TRACE (c.enabled ? "enabled" : "disabled");
        SxSlider row ("s", nullptr);
        row.setSize (205, 20);
        auto& slider = *row.slider;
        slider.setValue (0.25, juce::dontSendNotification);
        row.setSliderEnabled (c.enabled);

        const auto image = tessaly::test::renderWithSoftwareRenderer (slider);
        // The track is 2 pixels high at rows 8 and 9; the knob sits around the slider position.
        const int thumb = juce::roundToInt (slider.getPositionOfValue (0.25));
        // At a value of 0.25 the knob stands in the left part of the 200 pixel slider. Column 20
        // is therefore in the filled part of the track and column 170 in the rest.
        EXPECT_EQ (image.getPixelAt (20, 8), c.filled);
        EXPECT_EQ (image.getPixelAt (20, 9), c.filled);
        EXPECT_EQ (image.getPixelAt (20, 7).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (20, 10).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (170, 8), c.rest);

        // Knob: 19 x 19 from (int) (centre - 9.5); above the track it shows the disc alone.
        const int left = (int) (slider.getPositionOfValue (0.25) - 9.5f), top = (int) (10.0f - 9.5f);
        // With top at 0 this reads row 5, above the track's rows 8 and 9, so the track's colour
        // cannot mix into a half-transparent knob.
        const auto disc = image.getPixelAt (left + 9, top + 5);
        // Alpha is stored in 8 bits, so a half comes back as about 0.502 and needs a tolerance.
        EXPECT_NEAR (disc.getFloatAlpha(), c.knobAlpha, 0.02f);
        EXPECT_NEAR (disc.getRed(), 142, 3);
        EXPECT_EQ (image.getPixelAt (left + 9, top + 19 + 1), Colour()) << "nothing below the knob";
        EXPECT_GT (thumb, 0);

        tessaly::test::writeSnapshot (slider, c.enabled ? "slider-enabled.png" : "slider-disabled.png");
    }
}

TEST_F (SxSliderTest, LabelledRowsHaveTheirGeometry)
{
    juce::Component column;
    column.setSize (250, 400);

    // The last argument picks the layout: 0 puts the caption above the slider, 1 puts it beside.
    // The row takes its bounds from the parent when it is added, which is why no setBounds call
    // appears before the checks.
    auto* above = new SxLabelSlider ("size", nullptr, "Size", 0);
    column.addAndMakeVisible (above);
    EXPECT_EQ (above->getBounds(), juce::Rectangle<int> (0, 0, 250, 44));
    EXPECT_EQ (above->captionLabel->getBounds(), juce::Rectangle<int> (0, 0, 190, 23));
    EXPECT_EQ (above->slider->getBounds(), juce::Rectangle<int> (5, 10, 245, 34));
    EXPECT_EQ (above->captionLabel->getName(), "SxLabelSliderLabel");

    auto* beside = new SxLabelSlider ("angle", nullptr, "Angle", 1);
    column.addAndMakeVisible (beside);
    // The text width depends on the font at hand, so it is measured. The slider starts where the
    // text ends and takes what remains of the 250.
    const int w = beside->captionLabel->getTextWidth();
    EXPECT_EQ (beside->getBounds(), juce::Rectangle<int> (0, 0, 250, 34));
    EXPECT_EQ (beside->captionLabel->getPosition(), juce::Point<int> (0, 5));
    EXPECT_EQ (beside->slider->getBounds(), juce::Rectangle<int> (w, 2, 250 - w, 34));

    beside->setLayoutStyle (0);
    EXPECT_EQ (beside->captionLabel->getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (beside->getHeight(), 34) << "the row keeps its height";

    Reports reports;
    auto* withButton = new SxLabelSliderButton ("shadow", nullptr, "Shadow", "Reset");
    column.addAndMakeVisible (withButton);
    EXPECT_EQ (withButton->getBounds(), juce::Rectangle<int> (0, 0, 250, 23));
    EXPECT_EQ (withButton->captionLabel->getBounds(), juce::Rectangle<int> (0, 0, 80, 23));
    // The parts follow each other across the row: caption 0 to 80, slider 80 to 190, a gap of 5,
    // then the button from 195 to 245.
    EXPECT_EQ (withButton->slider->getBounds(), juce::Rectangle<int> (80, 2, 110, 23));
    auto* button = withButton->sliderButton;
    EXPECT_EQ (button->getName(), "shadowButton");
    EXPECT_EQ (button->getBounds(), juce::Rectangle<int> (195, 2, 50, 21));
    EXPECT_EQ (button->normalOutlineColour, 0x454545ffu);
    EXPECT_EQ (button->downOutlineColour, 0x818181ffu);
    EXPECT_EQ (button->normalFillColour, 0xd4c34fffu);
    EXPECT_EQ (button->downFillColour, 0x3b3b3bffu);

    // triggerClick posts its click, so the callback cannot run before the loop is pumped.
    button->triggerClick();
    tessaly::test::pumpFor (20);
    EXPECT_TRUE (reports.senders.isEmpty()) << "no callback set: nothing";
    withButton->changeCallback = &reports;
    button->triggerClick();
    tessaly::test::pumpFor (20);
    EXPECT_EQ (reports.senders, juce::StringArray ("shadowButton"));

    // Resizing the parent is enough to widen the row, so the link to the parent's size lasts
    // beyond the moment of adding.
    column.setSize (300, 400);
    EXPECT_EQ (above->getWidth(), 300);

    // One above the other on the panel's dark fill, for a person to look at.
    int y = 10;

    for (auto* row : std::initializer_list<juce::Component*> { above, beside, withButton })
    {
        // Removing the positioner unties the row from its automatic placement, so the position set
        // next stays in force.
        row->setPositioner (nullptr);
        row->setTopLeftPosition (0, y);
        y += row->getHeight() + 10;
    }

    juce::Image image (juce::Image::ARGB, 300, y, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.fillAll (Colour (40, 40, 40));
        column.paintEntireComponent (g, true);
    }
    tessaly::test::writeImageForReview (image, "labelled-sliders.png");
    // A JUCE file stream opened on an existing file starts at its end. Deleting the file first
    // prevents the new PNG from being appended to the old one.
    tessaly::test::getSnapshotFolder().getChildFile ("labelled-sliders.png").deleteFile();
    {
        juce::FileOutputStream out (tessaly::test::getSnapshotFolder().getChildFile ("labelled-sliders.png"));
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
    column.deleteAllChildren();
}

//==============================================================================
class SxSliderXvfb : public tessaly::test::DesktopHostTest
{
protected:
    // Stops early when the desktop host did not start, which leaves row null. Each test repeats
    // the startedUp check, because returning from here does not skip the test body.
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        main->addAndMakeVisible (bubbleParent);
        bubbleParent.setBounds (0, 0, 700, 700);
        // The parent covers a large area of the window, so it lets clicks pass through itself
        // while its children still receive them.
        bubbleParent.setInterceptsMouseClicks (false, true);
        row = new SxSlider ("strength", &bubbleParent);
        bubbleParent.addAndMakeVisible (row);
        row->setBounds (100, 100, 305, 30);
        row->setValuePointer (&model);
        row->addSliderListener (&events);
        tessaly::test::pumpFor (30);
    }

    void TearDown() override
    {
        // row is null if SetUp returned early. Otherwise the listener is removed first and the row
        // deleted before the base class tears down its part.
        if (row != nullptr)
            row->slider->removeListener (&events);
        delete row;
        DesktopHostTest::TearDown();
    }

    // Asks the slider where a value lies, so the gestures stay right if the track's margins
    // change. The point is relative to the slider, and 10 is the middle of the knob's height.
    juce::Point<int> pointFor (double value)
    {
        return { juce::roundToInt (row->slider->getPositionOfValue (value)), 10 };
    }

    juce::Component bubbleParent;
    SxSlider* row = nullptr;
    float model = 0.5f;
    SliderEvents events;
};

TEST_F (SxSliderXvfb, ADragWritesTheSnappedValueOnlyAtTheReleaseAndReportsOnceLater)
{
    if (! startedUp())
        return;

    auto& s = *row->slider;
    // No message loop during the drag: the warped real pointer would end it with a buttonless move.
    ui.press (s, pointFor (0.5));
    ui.drag (s, pointFor (0.45));
    ui.drag (s, pointFor (0.37));

    EXPECT_EQ (model, 0.5f) << "untouched during the drag";
    // The mouse lands on whole pixels, which rarely match a value exactly. The narrow tolerance
    // shows that the value has been snapped to the 0.01 step.
    EXPECT_NEAR (s.getValue(), 0.37, 1e-9);
    bool bubbleShown = false;

    // The bubble is found as a visible child of bubbleParent other than the row, so the check does
    // not depend on its type.
    for (auto* child : bubbleParent.getChildren())
        if (child != row && child->isVisible())
            bubbleShown = true;

    EXPECT_TRUE (bubbleShown) << "the value bubble shows in bubbleParent";

    ui.release (s, pointFor (0.37));
    EXPECT_NEAR (model, 0.37f, 1e-6f);
    EXPECT_FALSE (events.events.contains ("changed")) << "reported through a posted message";
    tessaly::test::pumpFor (30);
    EXPECT_EQ (events.events, juce::StringArray ({ "dragStarted", "dragEnded", "changed" }));
}

TEST_F (SxSliderXvfb, APressAndReleaseOnTheKnobWritesNothing)
{
    if (! startedUp())
        return;

    // Model and slider are set apart, 0.42 against 0.5, without a notification. Any write at the
    // release would replace 0.42 and be seen.
    model = 0.42f;
    row->slider->setValue (0.5, juce::dontSendNotification);
    auto& s = *row->slider;
    ui.press (s, pointFor (0.5));
    ui.release (s, pointFor (0.5));
    tessaly::test::pumpFor (30);

    EXPECT_EQ (model, 0.42f);
    EXPECT_EQ (events.events, juce::StringArray ({ "dragStarted", "dragEnded" }));
}

TEST_F (SxSliderTest, TheLayoutFindsSliderRowsByName)
{
    SxLayoutController layout (5);
    layout.setSize (250, 300);
    // A plain component carries the same name and is added first, so a search by name alone would
    // stop at it. findRowByName has to pass over it, while findComponentByName returns it.
    auto* plain = new juce::Component ("size");
    auto* slider = new SxSlider ("size", nullptr);
    auto* other = new SxLabelSlider ("angle", nullptr, "Angle", 0);

    for (auto* row : std::initializer_list<juce::Component*> { plain, slider, other })
        layout.addRow (row);

    EXPECT_EQ (layout.findRowByName ("size"), slider) << "the first row of that name that is a slider";
    EXPECT_EQ (layout.findRowByName ("angle"), other);
    EXPECT_EQ (layout.findRowByName ("missing"), nullptr);
    EXPECT_EQ (layout.findComponentByName ("size"), plain);
    layout.deleteAllChildren();
}
