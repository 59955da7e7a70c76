/*
 * Keeps a row of segment buttons in step with an int in the owner's model. The owner adds
 * segments, builds them and then refreshes, which selects the segment the int names. A choice
 * comes back through segmentChanged, which updates both selectedIndex and the int before the owner
 * hears of it.
 */
#include "toolkit/SxLabelSegmentController.h"

using namespace juce;

SxLabelSegmentController::SxLabelSegmentController (const String& name, const String& caption, int* pointer,
                                                    bool isInline, bool compact)
    : SxComponent (name), inlineCaption (isInline), valuePointer (pointer)
{
    captionLabel = new SxLabel ("SxLabelSegmentControllerLabel", caption);
    captionLabel->setFont (Font (12.0f, Font::plain));
    captionLabel->setColour (Label::textColourId, Colour (250, 250, 250));
    captionLabel->setBounds (0, 0, 190, 20);
    captionLabel->setJustificationType (Justification::left);
    // Clicks on the caption fall through to whatever lies beneath it.
    captionLabel->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (captionLabel);

    segmentController = new SegmentController (1);
    segmentController->setName ("presetSegmentController");
    segmentController->callback = this;
    addAndMakeVisible (segmentController);

    const auto bottom = compact ? 22 : 27;

    if (inlineCaption)
    {
        captionLabel->setTopLeftPosition (0, 3);
        // Measured after the font is set, since the width depends on it. A width of 60 starts the
        // segments at x = 65 and ends them at the row's right edge; the number is fixed in the
        // position string, so a later caption does not move them.
        const auto w = captionLabel->getTextWidth();
        sx::setBounds (*segmentController,
                       String::formatted ("%d + 5, 0, left + parent.width - %d - 5, top + %d", w, w, bottom));
    }
    else
    {
        sx::setBounds (*segmentController, String::formatted ("8, 20, left + parent.width - 8, top + %d", bottom));
    }
}

void SxLabelSegmentController::addSegment (const String& caption, int count)
{
    segmentController->addSegment (caption, count);
}

void SxLabelSegmentController::buildSegments() { segmentController->buildSegments(); }

void SxLabelSegmentController::updateFromModel()
{
    if (valuePointer == nullptr)
    {
        selectedIndex = 0;
        return;
    }

    // An index past the segments would show one value and store another; both take the clamped one.
    const auto count = (int) segmentController->segments.size();
    // Without segments there is no valid upper bound, so 0 is taken. With 3 segments a model value
    // of 5 selects index 2, and debug builds assert.
    const auto index = count == 0 ? 0 : jlimit (0, count - 1, *valuePointer);
    jassert (count == 0 || index == *valuePointer);

    selectedIndex = index;
    segmentController->setSelectedIndex (index);
}

void SxLabelSegmentController::segmentChanged (int index, Component*)
{
    selectedIndex = index;

    if (valuePointer != nullptr)
        *valuePointer = index;

    if (changeCallback != nullptr)
        changeCallback->controlChanged (this);
}
