/*
 * Traces one closed outline clockwise, from just after the top left corner round to it again, and
 * breaks the side facing the tip to insert the arrow. Four zones between the body and maximumArea
 * choose that side. A tip in none of them, such as one inside the body, gives a bubble without an
 * arrow.
 */
#include "toolkit/SxBubblePath.h"

void addBubbleSquareBottom (juce::Path& path, juce::Rectangle<float> body, juce::Rectangle<float> maximumArea,
                            juce::Point<float> tip, float cornerSize, float arrowBaseWidth)
{
    using juce::MathConstants;

    const float halfWidth = body.getWidth() / 2.0f;
    const float halfHeight = body.getHeight() / 2.0f;
    // Capping at half the body keeps the two top arcs from overlapping on a small body.
    const float cornerW = juce::jmin (cornerSize, halfWidth);
    const float cornerH = juce::jmin (cornerSize, halfHeight);

    // The arrow may leave the body only between the corners, as in addBubble.
    const auto tipLimit = body.reduced (juce::jmin (halfWidth - 1.0f, cornerW + arrowBaseWidth),
                                        juce::jmin (halfHeight - 1.0f, cornerH + arrowBaseWidth));

    // For a 100 x 40 body at 0, 0 with corner 9 and arrowBaseWidth 11, tipLimit spans x 20 to 80,
    // so the leftmost arrow base runs from 9 to 31 and starts where the corner ends.
    const juce::Rectangle<float> aboveZone (tipLimit.getX(), maximumArea.getY(), tipLimit.getWidth(),
                                            body.getY() - maximumArea.getY());
    const juce::Rectangle<float> rightZone (body.getRight(), tipLimit.getY(), maximumArea.getRight() - body.getRight(),
                                            tipLimit.getHeight());
    const juce::Rectangle<float> belowZone (tipLimit.getX(), body.getBottom(), tipLimit.getWidth(),
                                            maximumArea.getBottom() - body.getBottom());
    const juce::Rectangle<float> leftZone (maximumArea.getX(), tipLimit.getY(), body.getX() - maximumArea.getX(),
                                           tipLimit.getHeight());

    path.startNewSubPath (body.getX() + cornerW, body.getY());

    if (aboveZone.contains (tip))
    {
        path.lineTo (tip.x - arrowBaseWidth, body.getY());
        path.lineTo (tip);
        path.lineTo (tip.x + arrowBaseWidth, body.getY());
    }

    path.lineTo (body.getRight() - cornerW, body.getY());
    // Angles run clockwise from twelve o'clock, so 0 to halfPi is the top right quarter.
    path.addArc (body.getRight() - 2.0f * cornerW, body.getY(), 2.0f * cornerW, 2.0f * cornerH, 0.0f,
                 MathConstants<float>::halfPi);

    if (rightZone.contains (tip))
    {
        path.lineTo (body.getRight(), tip.y - arrowBaseWidth);
        path.lineTo (tip);
        path.lineTo (body.getRight(), tip.y + arrowBaseWidth);
    }

    path.lineTo (body.getBottomRight());

    if (belowZone.contains (tip))
    {
        // The bottom is walked right to left, so the base's right end comes first.
        path.lineTo (tip.x + arrowBaseWidth, body.getBottom());
        path.lineTo (tip);
        path.lineTo (tip.x - arrowBaseWidth, body.getBottom());
    }

    path.lineTo (body.getBottomLeft());

    if (leftZone.contains (tip))
    {
        path.lineTo (body.getX(), tip.y + arrowBaseWidth);
        path.lineTo (tip);
        path.lineTo (body.getX(), tip.y - arrowBaseWidth);
    }

    path.lineTo (body.getX(), body.getY() + cornerH);
    path.addArc (body.getX(), body.getY(), 2.0f * cornerW, 2.0f * cornerH, MathConstants<float>::pi * 1.5f,
                 MathConstants<float>::twoPi - 0.05f);

    path.closeSubPath();
}
