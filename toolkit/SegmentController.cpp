#include "toolkit/SegmentController.h"

#include "toolkit/SxComponent.h"

namespace
{
juce::Label* addSegmentLabel (SxSegmentButton& segment, const juce::String& caption, int fontHeight)
{
    auto* label = new juce::Label ("SxSegmentButtonsLabel", caption);
    label->setFont (juce::Font ((float) fontHeight, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    segment.addAndMakeVisible (label);
    label->setSize (segment.getWidth() - 5, 23);
    label->setCentreRelative (0.5f, 0.5f);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    return label;
}
} // namespace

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
        SxSegmentButton* segment = nullptr;
        const auto name = juce::String (i);

        if (i == 0)
            segment = new SxSegmentLeftButton (name);
        else if (i == n - 1)
            segment = new SxSegmentRightButton (name);
        else
            segment = new SxSegmentCenterButton (name);

        segment->owner = this;
        const bool last = i == n - 1;
        const int segmentWidth = last && x + w < width ? width - x : w;

        container->addAndMakeVisible (segment);
        segment->setBounds (x, 0, segmentWidth, getHeight());
        segment->addListener (this);
        segment->toFront (false);
        segments.push_back (segment);

        addSegmentLabel (*segment, captions[(size_t) i], labelFontHeight);
        x += segment->getWidth();
    }

    select (segments.front());
}

void SegmentController::select (SxSegmentButton* segment)
{
    if (segment == nullptr || segment == selectedSegment)
        return;

    if (selectedSegment != nullptr)
    {
        selectedSegment->isSelected = 0;
        selectedSegment->repaint();
    }

    segment->isSelected = 1;
    segment->repaint();
    selectedSegment = segment;
}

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
    if (! clicksEnabled || button == selectedSegment || segments.empty())
        return;

    const int index = button->getName().getIntValue();
    select (segments[(size_t) juce::jlimit (0, (int) segments.size() - 1, index)]);

    // The callback may delete this control: nothing of it is touched afterwards.
    if (callback != nullptr)
        callback->segmentChanged (index, this);
}

void SegmentController::resized() {}
