/*
 * Works out the size at which a photo fits the bounds in proportion, then resamples the whole
 * photo into a new image that the caller must release.
 */
#include "imaging/WorkingImageFit.h"

#include "imaging/PixelRect.h"

juce::Point<int> fitWorkingImageSize (int width, int height, juce::Rectangle<int> bounds)
{
    // 64 bits keep the products below from overflowing.
    const juce::int64 w = width - 1, h = height - 1;

    // Both extents are divisors below.
    if (w == 0 || h == 0)
        return { width, height };

    const juce::int64 boundWidth = bounds.getWidth(), boundHeight = bounds.getHeight();
    juce::int64 fittedWidth = boundWidth, fittedHeight = h * boundWidth / w;

    if (fittedHeight > boundHeight)
    {
        // For 3001 x 4001 in 1000 x 1000 the height 1333 is too tall, so the result is 751 x 1001.
        fittedWidth = w * boundHeight / h;
        fittedHeight = boundHeight;
    }

    return { (int) fittedWidth + 1, (int) fittedHeight + 1 };
}

SxImageRgbaBytes* makeWorkingImage (const SxImageRgbaBytes& original, juce::Rectangle<int> bounds, int mode)
{
    if (original.pixels == nullptr || original.width < 1 || original.height < 1)
        return nullptr;

    const auto size = fitWorkingImageSize (original.width, original.height, bounds);
    auto* working = new SxImageRgbaBytes (size.x, size.y);
    working->resampleRect (original, PixelRect::wholeImage (original.width, original.height),
                           PixelRect::wholeImage (size.x, size.y), mode);
    return working;
}
