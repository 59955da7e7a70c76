/*
 * Pulses a button's fill, outline and caption colours on a timer. startOn releases the previous
 * button, saves the new one's colours and starts the timer; each tick advances the frame and calls
 * applyColourStep. Every step mixes from the saved colours, not the current ones, so rounding does
 * not build up. restore writes the saved colours back and ends the run. The target is a
 * SafePointer, so the button may be deleted during the pulse.
 */
#include "app/SxGlobalRandomizeHintGlow.h"

#include "toolkit/SxRoundRectangleButton.h"

namespace
{
const juce::Colour captionPulseColour (255, 20, 20);

/** The button's packed colour (alpha in the low byte, then red, green, blue) as a framework colour. */
juce::Colour fromPacked (juce::uint32 packed)
{
    // For example 0x1414FFFF unpacks to red 255, green 20, blue 20, alpha 255. toPacked is the
    // exact inverse.
    return juce::Colour ((juce::uint8) ((packed >> 8) & 0xffu), (juce::uint8) ((packed >> 16) & 0xffu),
                         (juce::uint8) ((packed >> 24) & 0xffu), (juce::uint8) (packed & 0xffu));
}

juce::uint32 toPacked (juce::Colour colour)
{
    return (juce::uint32) colour.getAlpha() | ((juce::uint32) colour.getRed() << 8) |
           ((juce::uint32) colour.getGreen() << 16) | ((juce::uint32) colour.getBlue() << 24);
}
} // namespace

SxGlobalRandomizeHintGlow::SxGlobalRandomizeHintGlow() : juce::Component ("globalRandomizeHintGlow")
{
    setInterceptsMouseClicks (false, false);
}

SxGlobalRandomizeHintGlow::~SxGlobalRandomizeHintGlow() { stopTimer(); }

SxRoundRectangleButton* SxGlobalRandomizeHintGlow::getTarget() const noexcept { return target.getComponent(); }

float SxGlobalRandomizeHintGlow::getPulseAmount (int c) noexcept
{
    // Frame 10 gives envelope 0.5 and triangle 0.4, so 0.2; frame 25 gives the full 1; frame 220
    // gives 0.5 times 0.8, so 0.4.
    const float envelope = c <= 19 ? (float) c / 20.0f : (c <= 200 ? 1.0f : (float) (240 - c) / 40.0f);
    const int m = c % 50;
    const float pulse = m < 26 ? (float) m / 25.0f : (float) (50 - m) / 25.0f;
    return pulse * envelope;
}

void SxGlobalRandomizeHintGlow::startOn (juce::Component* button)
{
    // Must come before the colours are saved: restarting on the same button would otherwise save
    // its half-pulsed colours as the plain ones.
    restore();
    frame = 0;
    // Null for any other kind of component; the timer then runs its course without changing a
    // colour.
    target = dynamic_cast<SxRoundRectangleButton*> (button);

    if (auto* t = target.getComponent())
    {
        savedFillColour = t->normalFillColour;
        savedOutlineColour = t->normalOutlineColour;
    }

    applyColourStep();
    setVisible (true);
    startTimer (frameIntervalMs);
    repaint();
}

void SxGlobalRandomizeHintGlow::timerCallback()
{
    const int before = frame;
    frame = before + 1;

    // The tick that starts at frame 238 draws frame 239, the last; the next one ends the run,
    // about 12 seconds after the start.
    if (before < frameCount - 1)
    {
        applyColourStep();
        repaint();
        return;
    }

    stopTimer();
    restore();
    setVisible (false);
}

void SxGlobalRandomizeHintGlow::applyColourStep()
{
    auto* button = target.getComponent();
    auto* caption = button != nullptr ? button->getCaptionLabel() : nullptr;

    if (caption == nullptr)
        return;

    const float amount = getPulseAmount (frame);
    // With this integer property, fill and outline move toward its colour and the caption toward
    // black; without it only the caption pulses, toward red.
    const auto& fillProperty = button->getProperties()["randomizeHintFillColour"];

    if (fillProperty.isInt() || fillProperty.isInt64())
    {
        // The cast keeps the low 32 bits, so an opaque colour stored as a negative int survives:
        // -1 becomes 0xFFFFFFFF, opaque white.
        const juce::Colour fill ((juce::uint32) (juce::int64) fillProperty);
        button->normalFillColour = toPacked (fromPacked (savedFillColour).interpolatedWith (fill, amount));
        button->normalOutlineColour = toPacked (fromPacked (savedOutlineColour).interpolatedWith (fill, amount));
        caption->setColour (juce::Label::textColourId,
                            getPlainCaptionColour().interpolatedWith (juce::Colours::black, amount));
        button->repaint();
    }
    else
    {
        caption->setColour (juce::Label::textColourId,
                            getPlainCaptionColour().interpolatedWith (captionPulseColour, amount));
    }

    caption->repaint();
}

void SxGlobalRandomizeHintGlow::restore()
{
    auto* button = target.getComponent();
    auto* caption = button != nullptr ? button->getCaptionLabel() : nullptr;

    if (caption == nullptr)
        return;

    caption->setColour (juce::Label::textColourId, getPlainCaptionColour());
    button->normalFillColour = savedFillColour;
    button->normalOutlineColour = savedOutlineColour;
    button->repaint();
    caption->repaint();
    // Letting go makes a second restore do nothing, so colours given to the button later are not
    // overwritten with old ones.
    target = nullptr;
}

void SxGlobalRandomizeHintGlow::paint (juce::Graphics&) {}
