/*
 * Builds a row of image buttons with text captions and keeps one of them selected, like tabs.
 * Segments are gathered with addSegment and appear only after build has measured them, put them on
 * a background and selected the first. A click goes from buttonClicked through setSelectedSegment
 * to the callback, with the index read from the button's name. The selected button wears its
 * pressed image and is not listened to, so clicking it again reports nothing; its saved images
 * return when the selection moves on.
 */
#include "presets/PresetSegmentController.h"

#include "toolkit/SxComponent.h"

namespace
{
// Used both to measure and to draw the captions, so the fitted widths match the text.
juce::Font segmentFont() { return juce::Font (14.0f, juce::Font::plain); }
} // namespace

PresetSegmentController::PresetSegmentController (bool shouldCentre) : centred (shouldCentre) {}

PresetSegmentController::~PresetSegmentController()
{
    // The captions leave their buttons first; the background owns the built buttons.
    captions.clear();
    delete background.getComponent();
}

void PresetSegmentController::addSegment (const juce::Image& normal, const juce::Image& over, const juce::Image& down,
                                          const juce::String& name)
{
    auto button = std::make_unique<juce::ImageButton> ("newButton");
    button->setImages (false, true, false, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f,
                       juce::Colours::transparentBlack, down, 1.0f, juce::Colours::transparentBlack, 0.5f);
    // The list keeps plain pointers for access by index, while pendingButtons owns the buttons
    // until build hands them to the background.
    buttons.push_back (button.get());
    pendingButtons.push_back (std::move (button));
    names.add (name);

    // Half the first button's image width: an image 200 pixels wide gives segments of 100.
    defaultSegmentWidth = buttons.front()->getNormalImage().getWidth() / 2;
    // Read here and not in build, so the controller needs its height before the last segment is
    // added.
    segmentHeight = getHeight();
}

void PresetSegmentController::build()
{
    const auto font = segmentFont();

    segmentWidths.clear();
    for (int i = 0; i < (int) buttons.size(); ++i)
    {
        int width = defaultSegmentWidth;
        // The text gets 32 pixels of room, and the default is the minimum: with a default of 100,
        // a text of 90 gives 122 and one of 50 gives 100.
        if (fitToText)
            width = juce::jmax (defaultSegmentWidth, font.getStringWidth (names[i]) + 32);
        segmentWidths.push_back (width);
    }

    const int total = getTotalWidth();
    delete background.getComponent();
    background = new ColorComponent();
    addAndMakeVisible (background);
    sx::setBounds (*background, "0, 0, left + " + juce::String (total) + ", top + parent.height");

    for (int i = 0; i < (int) buttons.size(); ++i)
    {
        auto* button = buttons[(size_t) i];
        const int width = segmentWidths[(size_t) i];
        // buttonClicked reads the index back from this name.
        button->setName (juce::String (i));
        button->setBounds (getWidthOfFirstSegments (i), 0, width, segmentHeight);
        button->addListener (this);
        background->addAndMakeVisible (button);
        button->toFront (false);

        auto caption = std::make_unique<juce::Label> (captionName, names[i]);
        caption->setComponentID (captionName);
        caption->setFont (font);
        caption->setColour (juce::Label::textColourId, unselectedColour());
        // At least 190 pixels wide, so on a button of 120 it reaches 35 past each side once
        // centred.
        caption->setSize (width < 191 ? 190 : width, 23);
        caption->setJustificationType (juce::Justification::centred);
        // Lets clicks on the text reach the button below.
        caption->setInterceptsMouseClicks (false, false);
        button->addAndMakeVisible (*caption);
        caption->setCentreRelative (0.5f, 0.5f);
        captions.push_back (std::move (caption));
    }

    // The background holds the buttons now, so ownership is given up without deleting them.
    for (auto& pending : pendingButtons)
        (void) pending.release();
    pendingButtons.clear();

    if (centred)
        sx::setBounds (*background, "(parent.width - " + juce::String (total) + ") / 2, 0, left + " +
                                        juce::String (total) + ", top + parent.height");

    // Selects the first segment without telling the callback.
    setSelectedSegment (0);
}

juce::Label* PresetSegmentController::captionOf (juce::Component& button)
{
    for (auto* child : button.getChildren())
        if (child->getComponentID() == captionName)
            return dynamic_cast<juce::Label*> (child);
    return nullptr;
}

// An index outside the row clears the selection and leaves no segment selected.
void PresetSegmentController::setSelectedSegment (int index)
{
    if (selectedButton != nullptr)
    {
        selectedButton->setImages (false, true, false, savedNormal, 1.0f, juce::Colours::transparentBlack, savedOver,
                                   1.0f, juce::Colours::transparentBlack, savedDown, 1.0f,
                                   juce::Colours::transparentBlack, 0.5f);
        selectedButton->addListener (this);
        if (auto* caption = captionOf (*selectedButton))
            caption->setColour (juce::Label::textColourId, unselectedColour());
        selectedButton = nullptr;
    }

    auto* button = getSegmentButton (index);
    if (button == nullptr)
        return;

    // Saved before setImages replaces all three, since the next selection change restores the
    // button from them.
    savedNormal = button->getNormalImage();
    savedOver = button->getOverImage();
    savedDown = button->getDownImage();
    button->setImages (false, true, false, savedDown, 1.0f, juce::Colours::transparentBlack, savedDown, 1.0f,
                       juce::Colours::transparentBlack, savedDown, 1.0f, juce::Colours::transparentBlack, 0.5f);
    if (auto* caption = captionOf (*button))
        caption->setColour (juce::Label::textColourId, selectedColour());
    // Stops a click on the selected segment from being reported again.
    button->removeListener (this);
    selectedButton = button;
}

void PresetSegmentController::buttonClicked (juce::Button* button)
{
    if (! enabled || button == nullptr)
        return;

    const int index = button->getName().getIntValue();
    setSelectedSegment (index);

    if (callback != nullptr)
        callback->presetSegmentChosen (index, this, button);
}

void PresetSegmentController::setEnabled (bool shouldBeEnabled)
{
    juce::Component::setEnabled (shouldBeEnabled);
    enabled = shouldBeEnabled;
}

juce::ImageButton* PresetSegmentController::getSegmentButton (int index) const
{
    return juce::isPositiveAndBelow (index, (int) buttons.size()) ? buttons[(size_t) index] : nullptr;
}

// Before build there are no measured widths, so each segment counts with the default width.
int PresetSegmentController::getSegmentWidth (int index) const
{
    return juce::isPositiveAndBelow (index, (int) segmentWidths.size()) ? segmentWidths[(size_t) index]
                                                                        : defaultSegmentWidth;
}

// Also the left edge of the segment at index count: widths 100, 122 and 100 put the third at 222.
int PresetSegmentController::getWidthOfFirstSegments (int count) const
{
    int sum = 0;
    for (int i = 0; i < count; ++i)
        sum += getSegmentWidth (i);
    return sum;
}

int PresetSegmentController::getTotalWidth() const { return getWidthOfFirstSegments ((int) buttons.size()); }

int PresetSegmentController::getMaxSegmentWidth() const
{
    int widest = defaultSegmentWidth;
    for (auto width : segmentWidths)
        widest = juce::jmax (widest, width);
    return widest;
}

juce::Colour PresetSegmentController::selectedColour() const
{
    // Each colour takes four entries with alpha first, then red, green and blue; the selected
    // colour starts at 0, the unselected one at 4.
    return juce::Colour (captionColours[1], captionColours[2], captionColours[3], captionColours[0]);
}

juce::Colour PresetSegmentController::unselectedColour() const
{
    return juce::Colour (captionColours[5], captionColours[6], captionColours[7], captionColours[4]);
}
