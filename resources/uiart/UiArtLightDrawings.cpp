// The light tool's bulb handles: a glass bulb on a screw base, unlit (blue) and lit (yellow, with a
// halo), and the alternative pair (frosted white, lit orange). The bulb's glass centre is the handle
// point, so the picture is drawn centred on it.

#include "UiArtDrawings.h"

namespace UiArtDrawings
{
namespace
{
    struct BulbLook
    {
        juce::Colour glassLight, glassDark, rim;
        bool lit;
    };

    void bulb (juce::Graphics& g, int w, int h, const BulbLook& look)
    {
        const float u = (float) w / 220.0f;
        const float cx = (float) w * 0.5f;
        const float cy = (float) h * 0.42f;
        const float r = 46.0f * u;

        if (look.lit)
        {
            // The halo: a soft radial glow and short rays round the glass.
            juce::ColourGradient glow (look.glassLight.withAlpha (0.75f), cx, cy, look.glassLight.withAlpha (0.0f),
                                       cx + r * 2.2f, cy, true);
            g.setGradientFill (glow);
            g.fillEllipse (cx - r * 2.2f, cy - r * 2.2f, r * 4.4f, r * 4.4f);

            g.setColour (look.glassLight.withAlpha (0.9f));
            for (int i = 0; i < 10; ++i)
            {
                const float a = juce::MathConstants<float>::twoPi * (float) i / 10.0f - 0.3f;
                juce::Line<float> ray (cx + std::cos (a) * r * 1.3f, cy + std::sin (a) * r * 1.3f,
                                       cx + std::cos (a) * r * 1.75f, cy + std::sin (a) * r * 1.75f);
                g.drawLine (ray, 5.0f * u);
            }
        }

        // The glass: a round top (from seven o'clock over twelve to five) narrowing into a neck.
        juce::Path glass;
        glass.addCentredArc (cx, cy, r, r, 0.0f, juce::MathConstants<float>::pi * 1.22f,
                             juce::MathConstants<float>::pi * 2.78f, true);
        glass.lineTo (cx + r * 0.42f, cy + r * 1.38f);
        glass.lineTo (cx - r * 0.42f, cy + r * 1.38f);
        glass.closeSubPath();

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillPath (glass, juce::AffineTransform::translation (0.0f, 3.0f * u));
        g.setGradientFill (juce::ColourGradient (look.glassLight, cx - r * 0.4f, cy - r * 0.5f, look.glassDark,
                                                 cx + r * 0.6f, cy + r * 1.2f, true));
        g.fillPath (glass);
        g.setColour (look.rim);
        g.strokePath (glass, juce::PathStrokeType (4.0f * u));

        // A highlight on the glass and the filament inside it.
        g.setColour (juce::Colours::white.withAlpha (0.55f));
        g.fillEllipse (cx - r * 0.62f, cy - r * 0.68f, r * 0.38f, r * 0.5f);
        juce::Path filament;
        filament.startNewSubPath (cx - r * 0.3f, cy + r * 1.3f);
        filament.lineTo (cx - r * 0.3f, cy + r * 0.25f);
        filament.quadraticTo (cx - r * 0.15f, cy - r * 0.15f, cx, cy + r * 0.2f);
        filament.quadraticTo (cx + r * 0.15f, cy - r * 0.15f, cx + r * 0.3f, cy + r * 0.25f);
        filament.lineTo (cx + r * 0.3f, cy + r * 1.3f);
        g.setColour (look.lit ? juce::Colour (255, 255, 240) : look.rim.withAlpha (0.8f));
        g.strokePath (filament, juce::PathStrokeType (3.0f * u));

        // The screw base: three grey bands and the contact.
        const float baseTop = cy + r * 1.38f;
        for (int i = 0; i < 3; ++i)
        {
            const auto band =
                juce::Rectangle<float> (cx - r * 0.46f, baseTop + (float) i * 9.0f * u, r * 0.92f, 8.0f * u);
            g.setGradientFill (juce::ColourGradient (juce::Colour (205, 207, 212), band.getX(), 0.0f,
                                                     juce::Colour (112, 114, 120), band.getRight(), 0.0f, false));
            g.fillRoundedRectangle (band, 3.0f * u);
        }
        g.setColour (juce::Colour (60, 61, 66));
        g.fillEllipse (cx - r * 0.18f, baseTop + 26.0f * u, r * 0.36f, 9.0f * u);
    }

    void bulbNormal (juce::Graphics& g, int w, int h)
    {
        bulb (g, w, h, { juce::Colour (150, 200, 255), juce::Colour (30, 92, 196), juce::Colour (18, 50, 110), false });
    }

    void bulbSelected (juce::Graphics& g, int w, int h)
    {
        bulb (g, w, h, { juce::Colour (255, 248, 170), juce::Colour (240, 190, 20), juce::Colour (150, 104, 0), true });
    }

    void bulbAltNormal (juce::Graphics& g, int w, int h)
    {
        bulb (g, w, h,
              { juce::Colour (250, 250, 252), juce::Colour (170, 172, 180), juce::Colour (90, 92, 100), false });
    }

    void bulbAltSelected (juce::Graphics& g, int w, int h)
    {
        bulb (g, w, h, { juce::Colour (255, 214, 150), juce::Colour (236, 120, 24), juce::Colour (140, 60, 0), true });
    }
} // namespace

std::vector<Drawing> getLightDrawings()
{
    return {
        { "light.bulb.normal", bulbNormal, 0, false },
        { "light.bulb.selected", bulbSelected, 0, false },
        { "light.bulb.alt.normal", bulbAltNormal, 0, false },
        { "light.bulb.alt.selected", bulbAltSelected, 0, false },
    };
}
} // namespace UiArtDrawings
