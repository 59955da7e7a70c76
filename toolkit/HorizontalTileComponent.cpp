/*
 * Draws a strip by splitting the component's current width into three slices and scaling one whole
 * image into each. paint asks getSliceBounds for fresh slices on every call, so no layout is
 * stored between sizes.
 */
#include "toolkit/HorizontalTileComponent.h"

HorizontalTileComponent::HorizontalTileComponent (const juce::Image& left, const juce::Image& middle,
                                                  const juce::Image& right)
    : leftImage (left), middleImage (middle), rightImage (right)
{
}

void HorizontalTileComponent::getSliceBounds (juce::Rectangle<int>& left, juce::Rectangle<int>& middle,
                                              juce::Rectangle<int>& right) const
{
    const int width = getWidth();
    const int height = getHeight();
    const int leftWidth = (int) (leftImage.getWidth() * 0.5);
    const int rightWidth = (int) (rightImage.getWidth() * 0.5);

    // Narrower than both ends: the ends are cut back, the middle vanishes.
    const int l = juce::jlimit (0, juce::jmax (0, width), leftWidth);
    // The left end takes its share first and the right end gets what remains. With ends of 20 and
    // 15, a width of 100 gives 20, 65 and 15; a width of 25 gives 20, 0 and 5.
    const int r = juce::jlimit (0, juce::jmax (0, width - l), rightWidth);

    left = { 0, 0, l, height };
    middle = { l, 0, juce::jmax (0, width - l - r), height };
    right = { width - r, 0, r, height };
}

void HorizontalTileComponent::paint (juce::Graphics& g)
{
    juce::Rectangle<int> left, middle, right;
    getSliceBounds (left, middle, right);

    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    auto drawSlice = [&g] (const juce::Image& image, juce::Rectangle<int> area)
    {
        // A missing image or a slice without area is skipped, so a vanished middle draws nothing.
        if (image.isValid() && ! area.isEmpty())
            g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(),
                         image.getHeight());
    };

    drawSlice (leftImage, left);
    drawSlice (middleImage, middle);
    drawSlice (rightImage, right);
}
