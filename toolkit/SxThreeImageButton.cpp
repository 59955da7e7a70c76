/*
 * Draws a button from three image slices, with a child label on top for the caption. loadImages
 * fills both sets and paintButton only chooses between them, so a change of style or enablement
 * shows once the images are loaded again.
 */
#include "toolkit/SxThreeImageButton.h"

#include "toolkit/SxButtonCaption.h"
#include "toolkit/SxUiImages.h"

namespace
{
const char* const slices[] = { "left", "middle", "right" };

void loadSet (juce::Image (&set)[3], const char* look)
{
    for (int i = 0; i < 3; ++i)
        set[i] = SxUiImages::get (juce::String ("button.three.") + look + "." + slices[i]);
}
} // namespace

SxThreeImageButton::SxThreeImageButton (const juce::String& name, const juce::String& captionText, juce::uint8 newStyle)
    : juce::Button (name), style (newStyle), caption (captionText)
{
    setName (name);
    loadImages();
    captionLabel = addButtonCaptionLabel (*this, caption);
    repaint();
}

SxThreeImageButton::~SxThreeImageButton() { deleteAllChildren(); }

void SxThreeImageButton::loadImages()
{
    loadSet (normalImages, style == 1 && isEnabled() ? "pressed" : "normal");
    loadSet (pressedImages, "pressed");
}

void SxThreeImageButton::setEnabled (bool shouldBeEnabled)
{
    // The base call comes first because loadImages reads isEnabled().
    juce::Button::setEnabled (shouldBeEnabled);
    loadImages();
    repaint();
}

juce::Label* SxThreeImageButton::getCaptionLabel() { return captionLabel; }

void SxThreeImageButton::updateFromModel() {}

void SxThreeImageButton::paintButton (juce::Graphics& g, bool isHighlighted, bool isDown)
{
    const auto& set = isDown ? pressedImages : normalImages;
    // Full opacity marks the hover; idle and pressed both draw at 0.9.
    g.setOpacity (! isDown && isHighlighted ? 1.0f : 0.9f);

    const int w = getWidth(), h = getHeight();
    // The artwork has twice the drawn size, so a 12-pixel end slice covers 6.
    const int leftWidth = set[0].getWidth() / 2;
    const int rightWidth = set[2].getWidth() / 2;

    auto draw = [&g, h] (const juce::Image& image, int x, int width)
    {
        // A button 10 wide gives the middle a width of -2, which is skipped here.
        if (image.isValid() && width > 0)
            g.drawImage (image, x, 0, width, h, 0, 0, image.getWidth(), image.getHeight());
    };

    // The middle's 12 is fixed, whatever the ends' widths.
    draw (set[0], 0, leftWidth);
    draw (set[1], 6, w - 12);
    draw (set[2], w - rightWidth, rightWidth);
}
