#pragma once

#include <juce_graphics/juce_graphics.h>

/** Adds to path the speech-bubble outline of `juce::Path::addBubble` (same arguments, same arrow
    zones) with square bottom corners: after the right edge the outline runs straight to the bottom
    right corner and, after the bottom edge, straight to the bottom left corner. */
void addBubbleSquareBottom (juce::Path& path, juce::Rectangle<float> bodyArea, juce::Rectangle<float> maximumArea,
                            juce::Point<float> arrowTip, float cornerSize, float arrowBaseWidth);
