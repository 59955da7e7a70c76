/*
 * Lays out a row of buttons from a list of captions and keeps one of them selected. The order of
 * calls matters: give the control its size, add the captions, then call buildSegments, which
 * computes the widths once. Clicks and setSelectedIndex both end in select, but a click also
 * reports to the callback.
 */
#include "toolkit/SegmentController.h"

#include "toolkit/SxComponent.h"

SegmentController::SegmentController (juce::uint8 newStyle) : style (newStyle) {}

SegmentController::~SegmentController()
{
    // The segments live in the container, an SxComponent that deletes them with itself.
    for (auto* segment : segments)
        segment->removeListener (this);

    delete container;
}

void SegmentController::addSegment (const juce::String& caption, int count)
{
    // The list grows inside the loop, so three empty captions added to an empty list become 1, 2
    // and 3.
    for (int i = 0; i < count; ++i)
        captions.push_back (caption.isEmpty() ? juce::String ((int) captions.size() + 1) : caption);
}

void SegmentController::buildSegments()
{
    // Built once; without captions there is nothing to divide the width by.
    container = new SxComponent (juce::String());
    addAndMakeVisible (container);
    sx::setBounds (*container, "0, 0, parent.width, parent.height");

    const int n = (int) captions.size();

    if (n == 0)
        return;

    const int width = getWidth();
    const int w = style == 1 ? width / n : (width - 10) / n;
    int x = 0;

    for (int i = 0; i < n; ++i)
    {
        auto* segment = SxSegmentButton::create (i, n, this);
        const bool last = i == n - 1;
        // Integer division leaves a remainder, which the last segment absorbs. With style 1, a
        // width of 100 and three segments, w is 33 and the last one starts at 66 and is 34 wide.
        const int segmentWidth = last && x + w < width ? width - x : w;

        container->addAndMakeVisible (segment);
        segment->setBounds (x, 0, segmentWidth, getHeight());
        segment->addListener (this);
        segment->toFront (false);
        segments.push_back (segment);

        segment->addCaptionLabel (captions[(size_t) i], labelFontHeight);
        x += segment->getWidth();
    }

    select (segments.front());
}

void SegmentController::select (SxSegmentButton* segment) { SxSegmentButton::select (selectedSegment, segment); }

void SegmentController::setSelectedIndex (int index)
{
    if (segments.empty())
        return;

    if (index < 0 || index >= (int) segments.size())
        index = (int) segments.size() - 1;

    select (segments[(size_t) index]);
}

int SegmentController::getSelectedIndex() const
{
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i] == selectedSegment)
            return (int) i;

    return -1;
}

void SegmentController::setEnabled (bool shouldBeEnabled) { clicksEnabled = shouldBeEnabled; }

void SegmentController::buttonClicked (juce::Button* button)
{
    // A click on the segment already selected is dropped here, so the callback hears of changes
    // and not of repeats.
    if (! clicksEnabled || button == selectedSegment || segments.empty())
        return;

    // The index comes from the button's name, which therefore has to start with the segment's
    // zero-based number.
    const int index = button->getName().getIntValue();
    select (segments[(size_t) juce::jlimit (0, (int) segments.size() - 1, index)]);

    // The callback may delete this control: nothing of it is touched afterwards.
    if (callback != nullptr)
        callback->segmentChanged (index, this);
}

void SegmentController::resized() {}
