/*
 * Ticks the spinner by calling its timer callback directly and checks the turn, the step counter
 * and the painted image, so no test waits for real time. A tick applies the rotation of the
 * current step and then advances the step, so n ticks after a start the transform is that of step
 * n - 1. start() sets the counter back to 0, while stop() leaves the last rotation in place.
 */
#include "toolkit/ActivityIndicator.h"

#include <gtest/gtest.h>

namespace
{
juce::AffineTransform rotationAboutCentre (const juce::Component& c, int step)
{
    const float cx = (float) c.getX() + (float) c.getWidth() / 2.0f;
    const float cy = (float) c.getY() + (float) c.getHeight() / 2.0f;
    return juce::AffineTransform::rotation ((float) step * juce::MathConstants<float>::pi / 8.0f, cx, cy);
}

void expectTransform (const juce::AffineTransform& actual, const juce::AffineTransform& expected)
{
    const float a[] = { actual.mat00, actual.mat01, actual.mat02, actual.mat10, actual.mat11, actual.mat12 };
    const float e[] = {
        expected.mat00, expected.mat01, expected.mat02, expected.mat10, expected.mat11, expected.mat12
    };

    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR (a[i], e[i], 1.0e-3f) << "element " << i;
}

// Calling paint() directly leaves out the component's transform, so pictures taken at different
// rotations can be compared pixel by pixel.
juce::Image render (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    c.paint (g);
    return image;
}
} // namespace

TEST (ActivityIndicator, EachTickTurnsByOneSixteenthAboutTheCentreInTheParent)
{
    juce::Component parent;
    ActivityIndicator indicator;
    parent.addAndMakeVisible (indicator);
    indicator.setBounds (65, 15, 100, 100);

    ASSERT_TRUE (indicator.spinnerImage.isValid());
    EXPECT_EQ (indicator.spinnerImage.getWidth(), 130);
    indicator.start();

    // Seventeen ticks go one past a full turn, so the last pass sees the counter back at 0 and the
    // rotation gone.
    for (int step = 0; step <= 16; ++step)
    {
        SCOPED_TRACE ("step " + std::to_string (step));
        EXPECT_EQ (indicator.getStep(), step % 16);
        indicator.timerCallback();

        if (step == 0 || step == 1 || step == 8 || step == 15 || step == 16)
            expectTransform (indicator.getTransform(), rotationAboutCentre (indicator, step % 16));
    }

    indicator.stop();
}

TEST (ActivityIndicator, StartAfterStopBeginsAtStepZeroAndStopKeepsTheRotation)
{
    ActivityIndicator indicator;
    indicator.setBounds (0, 0, 100, 100);
    indicator.start();

    // Five ticks apply steps 0 to 4, which leaves a turn of 4 * 22.5 = 90 degrees.
    for (int i = 0; i < 5; ++i)
        indicator.timerCallback();

    indicator.stop();
    EXPECT_FALSE (indicator.isTimerRunning());
    expectTransform (indicator.getTransform(), rotationAboutCentre (indicator, 4));

    indicator.start();
    EXPECT_TRUE (indicator.isTimerRunning());
    EXPECT_EQ (indicator.getStep(), 0);
    indicator.timerCallback();
    expectTransform (indicator.getTransform(), rotationAboutCentre (indicator, 0));
    indicator.stop();
}

TEST (ActivityIndicator, FinishedImageStopsTheTurningAndIsWhatIsPainted)
{
    ActivityIndicator indicator;
    indicator.setBounds (0, 0, 130, 130);
    indicator.start();
    indicator.timerCallback();
    indicator.timerCallback();
    indicator.timerCallback();
    // Three ticks leave the rotation of step 2 and the counter at 3; the four ticks after the
    // switch must change neither.
    const auto before = indicator.getTransform();
    const auto spinning = render (indicator);

    indicator.setShowFinishedImage (true);

    for (int i = 0; i < 4; ++i)
        indicator.timerCallback();

    expectTransform (indicator.getTransform(), before);
    EXPECT_EQ (indicator.getStep(), 3);

    const auto finished = render (indicator);
    int differing = 0;

    for (int y = 0; y < 130; y += 2)
        for (int x = 0; x < 130; x += 2)
        {
            EXPECT_EQ (finished.getPixelAt (x, y), indicator.finishedImage.getPixelAt (x, y));
            differing += finished.getPixelAt (x, y) != spinning.getPixelAt (x, y) ? 1 : 0;
        }

    EXPECT_GT (differing, 100) << "the two wheels are shaded differently";
    indicator.stop();
}
