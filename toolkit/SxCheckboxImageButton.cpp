#include "toolkit/SxCheckboxImageButton.h"

#include <cmath>

namespace
{
// Halves go to the even neighbour (the default rounding mode), so 5.5 gives 6 and 4.5 gives 4.
int roundHalfEven (double value) { return (int) std::nearbyint (value); }
} // namespace

SxCheckboxImageButton::SxCheckboxImageButton (const juce::String& name) : SxImageButton (name) {}

juce::Rectangle<int> SxCheckboxImageButton::computeImageBounds (juce::Rectangle<int> area, int imageWidth,
                                                                int imageHeight)
{
    if (imageWidth <= 0 || imageHeight <= 0 || area.isEmpty())
        return {};

    int w = area.getWidth(), h = area.getHeight();
    const double imageRatio = (double) imageHeight / (double) imageWidth;

    // Fitted keeping its proportions, at the left edge and centred vertically.
    if (imageRatio > (double) h / (double) w)
        w = roundHalfEven ((double) h / imageRatio);
    else
        h = roundHalfEven ((double) w * imageRatio);

    int x = 0;
    int y = roundHalfEven ((area.getHeight() - h) * 0.5);

    const int shrunkW = roundHalfEven (w * 0.65);
    const int shrunkH = roundHalfEven (h * 0.65);
    x += roundHalfEven ((w - shrunkW) * 0.5);
    y += roundHalfEven ((h - shrunkH) * 0.5);

    return { area.getX() + x, area.getY() + y, shrunkW, shrunkH };
}

void SxCheckboxImageButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    if (! isEnabled())
        isHighlighted = isDown = false;

    // The checkbox sets every look at opacity 1 without an overlay, so only the image differs.
    auto image = isDown || getToggleState() ? getDownImage() : isHighlighted ? getOverImage() : getNormalImage();

    if (! image.isValid())
        return;

    imageBounds = computeImageBounds (getLocalBounds(), image.getWidth(), image.getHeight());

    getLookAndFeel().drawImageButton (g, &image, imageBounds.getX(), imageBounds.getY(), imageBounds.getWidth(),
                                      imageBounds.getHeight(), juce::Colours::transparentBlack, 1.0f, *this);
}
