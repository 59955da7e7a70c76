/*
 * Implements a two-state control whose state is the picture on its button: there is no flag, and
 * isChecked asks whether the normal image is checkedImage. The constructor makes both images
 * first, because setChecked swaps them and isChecked compares with them. A click reported by the
 * button reaches buttonClicked, which flips the state through setChecked and then tells the
 * callback.
 */
#include "toolkit/SxCheckbox.h"

#include "toolkit/SxCheckboxImageButton.h"
#include "toolkit/SxUiImages.h"

namespace
{
constexpr float captionFontHeight = 11.0f;
} // namespace

juce::Image SxCheckbox::outlineUnchecked (const juce::Image& source)
{
    // convertedToFormat hands back the same shared pixels when the format already fits, so
    // createCopy keeps the drawing off the source image.
    auto image = source.convertedToFormat (juce::Image::ARGB).createCopy();

    if (image.isValid())
    {
        juce::Graphics g (image);
        g.setColour (getTurquoise());
        // A stroke 2 wide centred 1 in from the edge covers the outer two pixels without being
        // clipped.
        g.drawRoundedRectangle (juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (0, image.getWidth() - 2),
                                                        (float) juce::jmax (0, image.getHeight() - 2)),
                                2.0f, 2.0f);
    }

    return image;
}

juce::Image SxCheckbox::tintChecked (const juce::Image& source)
{
    auto image = source.convertedToFormat (juce::Image::ARGB).createCopy();

    if (! image.isValid())
        return image;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
        for (int x = 0; x < data.width; ++x)
        {
            const auto pixel = data.getPixelColour (x, y);
            const auto brightest = juce::jmax (pixel.getRed(), pixel.getGreen(), pixel.getBlue());
            // A brightest channel of 153 is 0.6, so t is (0.6 - 0.2) / 0.8 = 0.5, halfway to
            // white; 51 or less gives 0.
            const float t = juce::jlimit (0.0f, 1.0f, ((float) brightest / 255.0f - 0.2f) / 0.8f);
            data.setPixelColour (
                x, y, getTurquoise().interpolatedWith (juce::Colours::white, t).withAlpha (pixel.getAlpha()));
        }

    return image;
}

SxCheckbox::SxCheckbox (const juce::String& name, const juce::String& caption, SxControlChangedCallback* cb)
    : SxComponent (juce::String()), callback (cb)
{
    setName (name);
    setBounds (0, 0, 190, 31);

    uncheckedImage = outlineUnchecked (SxUiImages::get ("checkbox.box"));
    checkedImage = tintChecked (SxUiImages::get ("checkbox.check"));

    imageButton = new SxCheckboxImageButton (name);
    addAndMakeVisible (imageButton);
    sx::setBounds (*imageButton, "0,0, parent.width, parent.height");
    imageButton->setName (name);
    setChecked (false);
    imageButton->addListener (this);

    captionLabel = new juce::Label ("SxPanelComponentTitleLabel", caption);
    captionLabel->setColour (juce::Label::textColourId, juce::Colour (240, 240, 240));
    captionLabel->setFont (juce::Font (captionFontHeight, juce::Font::plain));
    addAndMakeVisible (captionLabel);
    captionLabel->setSize (getWidth(), 23);
    // In a 190 x 31 control the caption starts at x 26.15 (31 * 0.65 + 6) and y 1.5 (14.5 - 26 /
    // 2); the cast comes before the division, so 11 / 2 gives 5.
    sx::setBounds (*captionLabel, "parent.height * 0.65 + 6, (parent.height/2-1) - (parent.height - " +
                                      juce::String ((int) captionFontHeight / 2) + ")/2 , parent.width, parent.height");
    captionLabel->setJustificationType (juce::Justification::left);
    captionLabel->setInterceptsMouseClicks (false, false);

    // The box button covers the whole control, so a click on the caption reaches it too.
    imageButton->toFront (false);
    setInterceptsMouseClicks (true, false);
}

SxCheckbox::~SxCheckbox() { imageButton->removeListener (this); }

bool SxCheckbox::isChecked() const
{
    // Compares identity, not content: images are shared handles, so setChecked must pass
    // checkedImage itself as the normal image.
    return imageButton->getNormalImage().getPixelData() == checkedImage.getPixelData();
}

void SxCheckbox::setChecked (bool shouldBeChecked)
{
    const auto none = juce::Colours::transparentBlack;
    const auto& shown = shouldBeChecked ? checkedImage : uncheckedImage;
    const auto& whilePressed = shouldBeChecked ? uncheckedImage : checkedImage;

    // While the mouse is held the box already shows what the release will give.
    imageButton->setImages (false, true, true, shown, 1.0f, none, shown, 1.0f, none, whilePressed, 1.0f, none, 0.0f);
}

void SxCheckbox::buttonClicked (juce::Button*)
{
    // Toggled first, so the callback already reads the new state.
    setChecked (! isChecked());

    if (callback != nullptr)
        callback->controlChanged (this);
}
