/*
 * Builds the frame's shapes ahead of time and paints from them. rebuildShape runs in the
 * constructor and on each resize, and renews the paths and, in style 1, the shadow image. Code
 * that changes style, squareBottomCorners or bottomBandHeight must call it again, whereas the two
 * band switches and outlineThickness are read while painting.
 */
#include "toolkit/SxRoundedComponent.h"

#include "toolkit/SxBubblePath.h"

namespace
{
constexpr float cornerSize = 10.0f;
constexpr float titleBandHeight = 25.0f;
constexpr int shadowRadius = 25;
} // namespace

SxRoundedComponent::SxRoundedComponent (const juce::String& name, bool hasTitleBand, bool hasSquareBottomCorners,
                                        juce::uint8 newStyle, bool hasBottomBand, float)
    : SxComponent (name), titleBand (hasTitleBand), squareBottomCorners (hasSquareBottomCorners),
      bottomBand (hasBottomBand), style (newStyle)
{
    // The size is still zero here, so the paths are degenerate and no shadow is made. Being called
    // from a constructor, it runs this class's version even for a derived object.
    rebuildShape();
}

juce::Rectangle<float> SxRoundedComponent::getBodyBounds() const
{
    // An inset of 30 leaves room for the 25-pixel shadow. In style 1 a 400 x 300 component has a
    // 340 x 240 body at (30, 30), and a width of 50 gives 0 instead of -10.
    const int inset = style == 1 ? 30 : 2;
    return { (float) inset, (float) inset, (float) juce::jmax (0, getWidth() - 2 * inset),
             (float) juce::jmax (0, getHeight() - 2 * inset) };
}

void SxRoundedComponent::rebuildShape()
{
    repaint();
    outlinePath.clear();
    titlePath.clear();
    bandPath.clear();

    const auto local = getLocalBounds().toFloat();
    const auto body = getBodyBounds();
    const juce::Point<float> tip (0.0f, 0.0f); // in no arrow zone: a plain rounded box

    if (squareBottomCorners)
        addBubbleSquareBottom (outlinePath, body, local, tip, cornerSize, 0.0f);
    else
        outlinePath.addBubble (body, local, tip, cornerSize, 0.0f);

    addBubbleSquareBottom (titlePath, body.withHeight (titleBandHeight), local, tip, cornerSize, 0.0f);

    // In style 1 at 400 x 300 the band spans y from 240 to 270, where the body ends, and x from 25
    // to 375. That is 5 pixels beyond the body on each side, which the clip in paint cuts off.
    bandPath.addRectangle (25.0f, (float) (getHeight() - 30 - bottomBandHeight),
                           (float) juce::jmax (0, getWidth() - 50), (float) bottomBandHeight);

    // Made at the first real size, and again whenever the size changes (a stretched shadow would
    // thicken and blur unevenly).
    const bool sizeChanged = shadowImage.getWidth() != getWidth() || shadowImage.getHeight() != getHeight();

    if (style == 1 && ! getLocalBounds().isEmpty() && (shadowImage.isNull() || sizeChanged))
    {
        shadowImage = juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true, juce::SoftwareImageType());
        juce::Graphics g (shadowImage);
        juce::DropShadow (juce::Colours::black, shadowRadius, {}).drawForPath (g, outlinePath);
    }
}

void SxRoundedComponent::resized() { rebuildShape(); }

void SxRoundedComponent::paint (juce::Graphics& g)
{
    if (style == 1 && shadowImage.isValid())
        g.drawImage (shadowImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setColour (juce::Colour (0xff353535));
    g.fillPath (outlinePath);

    if (bottomBand)
    {
        g.reduceClipRegion (outlinePath);
        g.setColour (juce::Colour (0xff3d3d3d));
        g.fillPath (bandPath);
    }

    if (titleBand)
    {
        g.setColour (juce::Colour (77, 77, 77));
        g.fillPath (titlePath);
    }

    // Drawn last so that the outline lies over the edges of the fill and the bands.
    g.setColour (juce::Colour (0xccffffff));
    g.strokePath (outlinePath,
                  juce::PathStrokeType (outlineThickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
