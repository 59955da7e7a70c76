/*
 * Draws a button as an arrow picture and a bold caption, both faded by one opacity that is worked
 * out from the button's state.
 */
#include "presets/PresetGroupButton.h"

PresetGroupButton::PresetGroupButton (const juce::String& name) : juce::Button (name) {}

PresetGroupButton::~PresetGroupButton() = default;

float PresetGroupButton::alphaFor (bool enabled, bool over, bool down) noexcept
{
    // Later tests overwrite earlier ones: a disabled button that is also pressed ends at 0.4, not
    // 0.5.
    float alpha = 1.0f;
    if (over)
        alpha = 0.75f;
    if (down)
        alpha = 0.5f;
    if (! enabled)
        alpha = 0.4f;
    return alpha;
}

void PresetGroupButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    const float alpha = alphaFor (isEnabled(), over, down);
    // This opacity serves the image; setColour below replaces it, so the text colour has to carry
    // alpha itself.
    g.setOpacity (alpha);

    if (arrow.isValid())
    {
        // The artwork is double density.
        const auto size = juce::Rectangle<float> ((float) arrow.getWidth() * 0.5f, (float) arrow.getHeight() * 0.5f);
        const auto place =
            size.withCentre (juce::Rectangle<float> (0.0f, 0.0f, (float) arrowWidth, (float) getHeight()).getCentre());
        g.drawImage (arrow, place, juce::RectanglePlacement::stretchToFit);
    }

    g.setColour (textColour.withMultipliedAlpha (alpha));
    g.setFont (juce::Font (14.0f, juce::Font::bold));
    // At a width of 200 the text runs from 38 to 196.
    g.drawFittedText (getButtonText(), textLeft, 0, juce::jmax (getWidth() - textRightMargin, 0), getHeight(),
                      juce::Justification::centredLeft, 1, 0.8f);
}
