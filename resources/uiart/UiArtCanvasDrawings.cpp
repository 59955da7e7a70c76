// The canvas's "Drag Image Here" placeholder and the eight pieces of the picture's drop shadow.

#include "UiArtDrawings.h"

#include <cmath>

namespace UiArtDrawings
{
/** The pinned DejaVu face when it is installed, so the words come out the same on every build
    machine; else the framework's default face. */
juce::Font placeholderFont (float height)
{
    // Held until the framework's shutdown empties its caches, not until static destruction, which
    // would come after its leak check.
    struct PinnedFace : public juce::DeletedAtShutdown
    {
        PinnedFace()
        {
            juce::MemoryBlock data;
            const juce::File file ("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");

            if (file.existsAsFile() && file.loadFileAsData (data))
                face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        }

        ~PinnedFace() override { instance() = nullptr; }

        static PinnedFace*& instance()
        {
            static PinnedFace* pinned = nullptr;
            return pinned;
        }

        juce::Typeface::Ptr face;
    };

    if (PinnedFace::instance() == nullptr)
        PinnedFace::instance() = new PinnedFace();

    const auto face = PinnedFace::instance()->face;
    return face != nullptr ? juce::Font (face).withHeight (height) : juce::Font (height, juce::Font::bold);
}

namespace
{
    /** Shadow alpha at a distance t (0 at the frame line, 1 at the piece's outer side): about 127 at
        the line, fading smoothly to 0. */
    juce::uint8 shadowAlpha (float t)
    {
        const float k = juce::jlimit (0.0f, 1.0f, 1.0f - t);
        return (juce::uint8) juce::roundToInt (127.0f * k * k);
    }

    /** Fills a piece pixel by pixel; distance gives t for the pixel centre. */
    template <typename Distance>
    void fillShadow (juce::Graphics& g, int w, int h, Distance distance)
    {
        juce::Image piece (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                piece.setPixelAt (x, y,
                                  juce::Colours::black.withAlpha (shadowAlpha (
                                      distance (((float) x + 0.5f) / (float) w, ((float) y + 0.5f) / (float) h))));

        g.drawImageAt (piece, 0, 0);
    }

    // Corners: the frame corner is the corner of the piece that touches the picture.
    void shadowTopLeft (juce::Graphics& g, int w, int h)
    {
        fillShadow (g, w, h, [] (float u, float v) { return std::hypot (1.0f - u, 1.0f - v); });
    }
    void shadowTopRight (juce::Graphics& g, int w, int h)
    {
        fillShadow (g, w, h, [] (float u, float v) { return std::hypot (u, 1.0f - v); });
    }
    void shadowBottomLeft (juce::Graphics& g, int w, int h)
    {
        fillShadow (g, w, h, [] (float u, float v) { return std::hypot (1.0f - u, v); });
    }
    void shadowBottomRight (juce::Graphics& g, int w, int h)
    {
        fillShadow (g, w, h, [] (float u, float v) { return std::hypot (u, v); });
    }

    // Edges: stretched along the picture's side, so they only vary across it.
    void shadowTop (juce::Graphics& g, int w, int h)
    {
        fillShadow (g, w, h, [] (float, float v) { return 1.0f - v; });
    }
    void shadowBottom (juce::Graphics& g, int w, int h)
    {
        fillShadow (g, w, h, [] (float, float v) { return v; });
    }
    void shadowLeft (juce::Graphics& g, int w, int h)
    {
        fillShadow (g, w, h, [] (float u, float) { return 1.0f - u; });
    }
    void shadowRight (juce::Graphics& g, int w, int h)
    {
        fillShadow (g, w, h, [] (float u, float) { return u; });
    }

    // A rounded grey square with a darker dashed inner frame, an arrow into a tray and the words.
    void placeholder (juce::Graphics& g, int w, int h)
    {
        const auto bounds = juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h);
        const float corner = (float) w * 0.08f;

        g.setColour (juce::Colour (86, 87, 92));
        g.fillRoundedRectangle (bounds.reduced (4.0f), corner);

        juce::Path frame;
        frame.addRoundedRectangle (bounds.reduced ((float) w * 0.07f), corner * 0.7f);
        juce::Path dashed;
        const float dashes[] = { 22.0f, 14.0f };
        juce::PathStrokeType ((float) w * 0.012f).createDashedStroke (dashed, frame, dashes, 2);
        g.setColour (juce::Colour (58, 59, 63));
        g.fillPath (dashed);

        const float cx = (float) w * 0.5f;
        const float unit = (float) w / 544.0f;
        g.setColour (juce::Colour (150, 152, 158));

        juce::Path arrow;
        arrow.startNewSubPath (cx - 22.0f * unit, 120.0f * unit);
        arrow.lineTo (cx + 22.0f * unit, 120.0f * unit);
        arrow.lineTo (cx + 22.0f * unit, 210.0f * unit);
        arrow.lineTo (cx + 58.0f * unit, 210.0f * unit);
        arrow.lineTo (cx, 272.0f * unit);
        arrow.lineTo (cx - 58.0f * unit, 210.0f * unit);
        arrow.lineTo (cx - 22.0f * unit, 210.0f * unit);
        arrow.closeSubPath();
        g.fillPath (arrow);

        juce::Path tray;
        tray.startNewSubPath (cx - 120.0f * unit, 250.0f * unit);
        tray.lineTo (cx - 120.0f * unit, 300.0f * unit);
        tray.lineTo (cx + 120.0f * unit, 300.0f * unit);
        tray.lineTo (cx + 120.0f * unit, 250.0f * unit);
        g.strokePath (tray,
                      juce::PathStrokeType (14.0f * unit, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        g.setColour (juce::Colour (196, 198, 204));
        g.setFont (placeholderFont (46.0f * unit));
        g.drawText ("Drag Image Here", juce::Rectangle<float> (0.0f, 340.0f * unit, (float) w, 80.0f * unit),
                    juce::Justification::centred, false);
    }
} // namespace

std::vector<Drawing> getCanvasDrawings()
{
    return {
        { "canvas.placeholder", placeholder, 0, false },
        { "canvas.shadow.top.left", shadowTopLeft, 0, false },
        { "canvas.shadow.top.right", shadowTopRight, 0, false },
        { "canvas.shadow.bottom.left", shadowBottomLeft, 0, false },
        { "canvas.shadow.bottom.right", shadowBottomRight, 0, false },
        { "canvas.shadow.top", shadowTop, 0, false },
        { "canvas.shadow.bottom", shadowBottom, 0, false },
        { "canvas.shadow.left", shadowLeft, 0, false },
        { "canvas.shadow.right", shadowRight, 0, false },
    };
}
} // namespace UiArtDrawings
