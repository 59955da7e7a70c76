/*
 * Compares a bubble path with square bottom corners against JUCE's own rounded bubble, built from
 * the same arguments. Both are sampled on a fine grid over the maximum area. Outside the two
 * bottom corner boxes they must agree at each sampled point; inside those, the square path must
 * fill the body right to its edges.
 */
#include "toolkit/SxBubblePath.h"

#include <gtest/gtest.h>

TEST (SxBubblePath, SquareBottomDiffersFromTheRoundBubbleOnlyInTheBottomCorners)
{
    struct Case
    {
        juce::Rectangle<float> body, maximum;
        juce::Point<float> tip;
        float corner, arrowBase;
    };

    // The rounded frame's own use (tip outside every arrow zone), a bubble with its arrow above, one
    // with the arrow below, and one with corners larger than half the height.
    const Case cases[] = {
        { { 2, 2, 396, 193 }, { 0, 0, 400, 197 }, { 0, 0 }, 10, 0 },
        { { 10, 30, 180, 70 }, { 0, 0, 200, 110 }, { 100, 2 }, 10, 8 },
        { { 10, 10, 180, 70 }, { 0, 0, 200, 110 }, { 60, 105 }, 10, 8 },
        { { 5, 5, 120, 16 }, { 0, 0, 130, 26 }, { 0, 0 }, 10, 0 },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.body.toString().toStdString());
        juce::Path round, square;
        round.addBubble (k.body, k.maximum, k.tip, k.corner, k.arrowBase);
        addBubbleSquareBottom (square, k.body, k.maximum, k.tip, k.corner, k.arrowBase);

        // A corner is at most half the body's size. In the last case the height of 16 limits it to
        // 8, while the width still allows the full 10.
        const float cw = juce::jmin (k.corner, k.body.getWidth() / 2.0f);
        const float ch = juce::jmin (k.corner, k.body.getHeight() / 2.0f);
        const auto bottomLeft = juce::Rectangle<float> (k.body.getX(), k.body.getBottom() - ch, cw, ch);
        const auto bottomRight = juce::Rectangle<float> (k.body.getRight() - cw, k.body.getBottom() - ch, cw, ch);

        int differing = 0;

        // Samples start at a quarter pixel and step by half, so none falls on the whole-number
        // edges of the body, where the result of contains could go either way.
        for (float y = k.maximum.getY() + 0.25f; y < k.maximum.getBottom(); y += 0.5f)
            for (float x = k.maximum.getX() + 0.25f; x < k.maximum.getRight(); x += 0.5f)
            {
                const juce::Point<float> p (x, y);
                const bool inRound = round.contains (p);
                const bool inSquare = square.contains (p);

                if (bottomLeft.contains (p) || bottomRight.contains (p))
                {
                    EXPECT_EQ (inSquare, k.body.contains (p)) << p.toString();
                    differing += inRound != inSquare ? 1 : 0;
                    // Squaring may only add area to the round bubble, not take it away.
                    EXPECT_TRUE (inSquare || ! inRound) << p.toString();
                }
                else
                {
                    // Stops at the first mismatch, as a wrong outline could otherwise fail at
                    // thousands of points.
                    ASSERT_EQ (inRound, inSquare) << p.toString();
                }
            }

        EXPECT_GT (differing, 0) << "the round bubble cuts its bottom corners";
        EXPECT_TRUE (square.contains (bottomLeft.getBottomLeft() + juce::Point<float> (0.3f, -0.3f)));
        EXPECT_TRUE (square.contains (bottomRight.getBottomRight() + juce::Point<float> (-0.3f, -0.3f)));
    }
}
