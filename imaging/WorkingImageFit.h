#pragma once

#include "imaging/SxImageRgbaBytes.h"

#include <juce_graphics/juce_graphics.h>

//==============================================================================
// The working image: the photo fitted into the product's working bounds, which every layer renders
// from while the user edits. The controller, the project reader and the render command share it.

/** The working-image size for a W x H original inside the bounds. With w = W - 1, h = H - 1 and the
    bound extents BW, BH (integer arithmetic, truncating): a side of 1 keeps W x H; otherwise the fitted
    extent is (BW, h * BW / w), or (w * BH / h, BH) when that is too tall, plus one each way. Small
    photos grow to the bounds as large ones shrink. */
juce::Point<int> fitWorkingImageSize (int width, int height, juce::Rectangle<int> bounds);

/** A new image (count 1) of the fitted size holding the whole original resampled with the mode (1
    bilinear, 3 box average); null when the original has no pixels. */
SxImageRgbaBytes* makeWorkingImage (const SxImageRgbaBytes& original, juce::Rectangle<int> bounds, int mode);
