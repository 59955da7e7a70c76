/*
 * Paints one button of a segmented row from three horizontal slices and keeps the row's single
 * selection. create picks the subclass by position, and the subclasses only tell paintSlices which
 * end artwork to use and whether a selected button stays bright. select moves the flag from one
 * button to another through a reference held by the owner, and paintSlices reads that flag on the
 * next repaint.
 */
#include "toolkit/SxSegmentButton.h"

#include "toolkit/SxUiImages.h"

SxSegmentButton::SxSegmentButton (const juce::String& name) : juce::Button (name) { repaint(); }

SxSegmentButton::~SxSegmentButton() { deleteAllChildren(); }

SxSegmentButton* SxSegmentButton::create (int index, int count, juce::Component* owner)
{
    const auto name = juce::String (index);
    SxSegmentButton* segment = nullptr;

    // Index 0 is tested first, so a lone segment gets the left kind.
    if (index == 0)
        segment = new SxSegmentLeftButton (name);
    else if (index == count - 1)
        segment = new SxSegmentRightButton (name);
    else
        segment = new SxSegmentCenterButton (name);

    segment->owner = owner;
    return segment;
}

void SxSegmentButton::addCaptionLabel (const juce::String& caption, int fontHeight)
{
    auto* label = new juce::Label ("SxSegmentButtonsLabel", caption);
    label->setFont (juce::Font ((float) fontHeight, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    addAndMakeVisible (label);
    label->setSize (getWidth() - 5, 23);
    label->setCentreRelative (0.5f, 0.5f);
    label->setJustificationType (juce::Justification::centred);
    // Clicks must pass through the label to the button beneath.
    label->setInterceptsMouseClicks (false, false);
}

void SxSegmentButton::select (SxSegmentButton*& selected, SxSegmentButton* target)
{
    // Null leaves the current selection in place instead of clearing it.
    if (target == nullptr || target == selected)
        return;

    if (selected != nullptr)
    {
        selected->isSelected = 0;
        selected->repaint();
    }

    target->isSelected = 1;
    target->repaint();
    selected = target;
}

void SxSegmentButton::paintSlices (juce::Graphics& g, bool isDown, const char* kind, bool keepFullOpacityWhenSelected)
{
    const int w = getWidth(), h = getHeight();
    const bool on = isDown || isSelected != 0;
    const juce::String state = on ? "on" : "off";
    const juce::String prefix = "segment.h" + juce::String (getArtworkHeight (h)) + ".";

    const bool ownerDisabled = owner != nullptr && ! owner->isEnabled();
    // A disabled owner dims its buttons to 0.4, except a selected one whose kind asks to stay
    // bright.
    g.setOpacity (ownerDisabled && ! (keepFullOpacityWhenSelected && isSelected != 0) ? 0.4f : 1.0f);

    auto draw = [&g, h] (const juce::Image& image, int x, int width)
    {
        if (image.isValid() && width > 0)
            g.drawImage (image, x, 0, width, h, 0, 0, image.getWidth(), image.getHeight());
    };

    // At width 50 the slices cover 0 to 6, 6 to 44 and 44 to 50; at 12 or less the middle is
    // skipped.
    draw (SxUiImages::get (prefix + kind + "." + state + ".left"), 0, 6);
    draw (SxUiImages::get (prefix + "middle." + state), 6, w - 12);
    draw (SxUiImages::get (prefix + kind + "." + state + ".right"), w - 6, 6);
}

void SxSegmentLeftButton::paintButton (juce::Graphics& g, bool, bool isDown) { paintSlices (g, isDown, "left", false); }

void SxSegmentCenterButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    paintSlices (g, isDown, "center", false);
}

void SxSegmentRightButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    paintSlices (g, isDown, "right", true);
}
