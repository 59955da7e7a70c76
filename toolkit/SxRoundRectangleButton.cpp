/*
 * Draws a push button as a filled, outlined rounded rectangle, with one pair of colours at rest
 * and another while pressed. The constructor stores the colours and adds the caption as a child
 * label, which is drawn over what paintButton paints. Colours and radius are read at each paint,
 * so a change to those fields shows after the next repaint.
 */
#include "toolkit/SxRoundRectangleButton.h"

#include "toolkit/SxButtonCaption.h"
#include "toolkit/SxColorComponent.h"

SxRoundRectangleButton::SxRoundRectangleButton (const juce::String& name, const juce::String& captionText,
                                                const juce::String& tooltip, int radius, juce::uint32 normalOutline,
                                                juce::uint32 downOutline, juce::uint32 normalFill,
                                                juce::uint32 downFill)
    : juce::Button (name), caption (captionText), cornerRadius (radius), normalOutlineColour (normalOutline),
      downOutlineColour (downOutline), normalFillColour (normalFill), downFillColour (downFill)
{
    // The ID lets relative-bounds expressions of its siblings refer to it by name.
    setComponentID (name);
    setName (name);
    setTooltip (tooltip);
    captionLabel = addButtonCaptionLabel (*this, caption);
}

// JUCE components do not delete their children by themselves; without this the caption label would
// leak.
SxRoundRectangleButton::~SxRoundRectangleButton() { deleteAllChildren(); }

void SxRoundRectangleButton::updateFromModel() {}

void SxRoundRectangleButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    const auto area = getLocalBounds().toFloat();
    const auto corner = (float) cornerRadius;
    g.setOpacity (1.0f);

    g.setColour (SxColorComponent::colourFromPacked (isDown ? downFillColour : normalFillColour));
    g.fillRoundedRectangle (area, corner);
    // The outline follows the fill so that it lies over the fill's edge.
    g.setColour (SxColorComponent::colourFromPacked (isDown ? downOutlineColour : normalOutlineColour));
    g.drawRoundedRectangle (area, corner, isDown ? 1.5f : 1.0f);
}
