/*
 * Spins an image by turning the whole component on a timer, or shows a still image once the
 * finished flag is set. Starting resets the turn, each tick sets the angle for the current step
 * and advances it, and painting just draws the image that the flag selects.
 */
#include "toolkit/ActivityIndicator.h"

#include "toolkit/SxUiImages.h"

namespace
{
constexpr int tickMs = 50;
// One turn takes 16 x 50 = 800 ms. The angle below relies on this count: 16 steps of pi / 8 make a
// full circle.
constexpr int stepsPerTurn = 16;
} // namespace

ActivityIndicator::ActivityIndicator()
    : spinnerImage (SxUiImages::decodeCopy ("activity.spinner")),
      finishedImage (SxUiImages::decodeCopy ("activity.finished"))
{
}

ActivityIndicator::~ActivityIndicator() { stopTimer(); }

void ActivityIndicator::start()
{
    step = 0;
    startTimer (tickMs);
}

void ActivityIndicator::stop() { stopTimer(); }

void ActivityIndicator::setShowFinishedImage (bool shouldShow)
{
    showFinishedImage = shouldShow;
    repaint();
}

void ActivityIndicator::paint (juce::Graphics& g)
{
    const auto& image = showFinishedImage ? finishedImage : spinnerImage;

    if (image.isValid())
        g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void ActivityIndicator::timerCallback()
{
    // The timer may keep running here; the step is held, so the turn resumes from it.
    if (showFinishedImage)
        return;

    // About the centre in the parent's coordinates, where the transform applies.
    const float cx = (float) getX() + (float) getWidth() / 2.0f;
    const float cy = (float) getY() + (float) getHeight() / 2.0f;
    const float angle = (float) step * juce::MathConstants<float>::pi / 8.0f;

    setTransform (juce::AffineTransform::translation (-cx, -cy).rotated (angle).translated (cx, cy));

    step = step < stepsPerTurn - 1 ? step + 1 : 0;
}
