/*
 * Shows a picture or mask as a square thumbnail on a button and lets the user choose, drop or
 * clear it. The setters and the file loader all end in showThumbnail, which switches between
 * picture and placeholder without telling anyone. Listeners hear of a change through loadImageFile
 * with notify on, openImagePanel, clearImage and the close button. The child components are raw
 * pointers that the base class deletes.
 */
#include "toolkit/SxCustomImageComponent.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRgbaBytes.h"
#include "toolkit/SxBorderComponent.h"
#include "toolkit/SxPictureFiles.h"
#include "toolkit/SxUiImages.h"

using namespace juce;

namespace
{
constexpr int thumbnailSide = 200;

// The box that covers the square with the picture's aspect kept, centred; edges inclusive.
PixelRect coveringRect (int width, int height)
{
    // Callers reject empty pictures first, so neither side is 0 in these divisions. A 400 x 200
    // picture gives d = 2, w = 400, h = 200, x = -100 and y = 0, so the result is { -100, 0, 299,
    // 199 } and the middle of the picture fills the square.
    const float d = (float) width / (float) height;
    const float w = d > 1.0f ? (float) thumbnailSide * d : (float) thumbnailSide;
    const float h = d > 1.0f ? (float) thumbnailSide : (float) thumbnailSide / d;
    const float x = ((float) thumbnailSide - w) / 2.0f;
    const float y = ((float) thumbnailSide - h) / 2.0f;
    return { x, y, x + w - 1.0f, y + h - 1.0f };
}

void setAllImages (SxImageButton& button, const Image& image)
{
    // The button keeps the size its bounds give it and scales the image to fit, keeping
    // proportions. The image is drawn at 0.9 opacity at rest and in full when hovered or pressed.
    button.setImages (false, true, true, image, 0.9f, Colours::transparentBlack, image, 1.0f, Colours::transparentBlack,
                      image, 1.0f, Colours::transparentBlack);
}
} // namespace

SxCustomImageComponent::SxCustomImageComponent (const String& caption) : SxComponent (String())
{
    setBounds ("0, 0, left + parent.width, top + 60");

    captionLabel = new Label ("SxLabelColorPickerLabel", caption);
    captionLabel->setFont (Font (12.0f, Font::plain));
    captionLabel->setColour (Label::textColourId, Colour (250, 250, 250));
    captionLabel->setInterceptsMouseClicks (false, false);
    captionLabel->setJustificationType (Justification::right);
    addAndMakeVisible (captionLabel);
    // At a width of 300 and a height of 60 the label spans x 80 to 230 from y 25, and the button
    // below spans x 245 to 295 from y 10.
    sx::setBounds (*captionLabel, "parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    imageButton = new SxImageButton ("SxCustomImageComponentButton");
    setAllImages (*imageButton, SxUiImages::get ("imagewell.drop.placeholder"));
    addAndMakeVisible (imageButton);
    sx::setBounds (*imageButton, "parent.width - 50 - 5, 10, left + 50, top + 50");
    imageButton->addListener (this);

    const auto badge = SxUiImages::get ("imagewell.close");
    // buttonClicked recognises this button by its name, so the two strings must stay identical.
    closeButton = new SxImageButton ("SxCustomImageComponentCloseButton");
    closeButton->setImages (false, true, true, badge, 1.0f, Colours::transparentBlack, badge, 1.0f,
                            Colours::transparentBlack, badge, 1.0f, Colours::transparentBlack);
    // Added hidden; showThumbnail reveals it once there is a picture to clear.
    addChildComponent (closeButton);
    sx::setBounds (*closeButton, "0, 0, left + 23, top + 23");
    closeButton->addListener (this);

    // Added last, so it lies above the buttons; it has to ignore the mouse or it would take their
    // clicks.
    auto* frame = new SxBorderComponent (Colour (150, 150, 150));
    frame->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (frame);
    sx::setBounds (*frame, "0, 0, left + parent.width, top + parent.height");
}

// Both buttons still exist here, since the base destructor deletes the children after this body
// has run.
SxCustomImageComponent::~SxCustomImageComponent()
{
    // A focused button tells its listeners when it loses the focus, after this object is gone.
    imageButton->removeListener (this);
    closeButton->removeListener (this);
}

void SxCustomImageComponent::showThumbnail (const Image& image)
{
    thumbnail = image;
    hasImage = image.isValid();
    setAllImages (*imageButton, hasImage ? image : SxUiImages::get ("imagewell.drop.placeholder"));
    closeButton->setVisible (hasImage);
}

void SxCustomImageComponent::setRgbaImage (const SxImageRgbaBytes* image)
{
    // A null or empty picture resets the well to its placeholder, again without telling listeners.
    if (image == nullptr || image->getWidth() <= 0 || image->getHeight() <= 0)
    {
        showThumbnail ({});
        return;
    }

    SxImageRgbaBytes square (thumbnailSide, thumbnailSide);
    square.resampleRect (*image, PixelRect::wholeImage (image->getWidth(), image->getHeight()),
                         coveringRect (image->getWidth(), image->getHeight()), 3);
    showThumbnail (square.createJuceImage());
}

void SxCustomImageComponent::setAlphaImage (const SxImageAlphaByte* mask)
{
    if (mask == nullptr || mask->getWidth() <= 0 || mask->getHeight() <= 0)
    {
        showThumbnail ({});
        return;
    }

    // The mask is resampled while still single-channel, so the conversion to grey handles 200 x
    // 200 pixels whatever the mask's size.
    SxImageAlphaByte square (thumbnailSide, thumbnailSide);
    auto source = PixelRect::wholeImage (mask->getWidth(), mask->getHeight());
    auto target = coveringRect (mask->getWidth(), mask->getHeight());
    resampleAlphaImage (square, *mask, source, target, 3);

    SxImageRgbaBytes grey (thumbnailSide, thumbnailSide);
    grey.copyFromAlphaImage (square);
    showThumbnail (grey.createJuceImage());
}

// Inside this method the unqualified name would find the member itself, so the decoder is called
// with a leading "::".
void SxCustomImageComponent::loadImageFile (const String& path, bool notify)
{
    // Decoded once, before anything changes: a file that does not decode leaves the well as it was.
    const auto decoded = SxImageRef<SxImageRgbaBytes>::adopt (::loadImageFile (path));

    if (decoded == nullptr || decoded->getWidth() <= 0 || decoded->getHeight() <= 0)
        return;

    {
        // The thumbnail comes from a copy no larger than 300 x 300.
        const auto small = SxImageRef<SxImageRgbaBytes>::adopt (decoded->clone());
        // Never above 1, so small pictures are not enlarged. A 1200 x 600 picture gives 0.25 and
        // becomes 300 x 150; a 3000 x 2 one would round to a height of 0, which the lower limit of
        // 1 prevents.
        const double scale = jmin (1.0, 300.0 / small->getWidth(), 300.0 / small->getHeight());

        if (scale < 1.0)
            small->resizeImage (jmax (1, roundToInt (small->getWidth() * scale)),
                                jmax (1, roundToInt (small->getHeight() * scale)), 1);

        setRgbaImage (small.get());
    }

    if (! notify)
        return;

    const auto existingPath = File (path).existsAsFile() ? path : String();

    // Loops over a copy, so a listener may register or unregister during its call without
    // invalidating the iteration.
    for (auto* listener : std::vector<SxCustomImageComponentCallback*> (listeners))
    {
        // Listeners that want data get the full-size picture, not the reduced copy, and a path
        // that is empty unless the file exists. The others get null and the path as it was given.
        if (listener->wantsImageData())
            listener->customImageLoaded (decoded.get(), existingPath);
        else
            listener->customImageLoaded (nullptr, path);
    }
}

void SxCustomImageComponent::openImagePanel()
{
    // The imaging library's panel starts in, and stores, the "LastDirectory" folder.
    const auto chosen = chooseImageFile();

    // A chosen file that does not decode changes and reports nothing. An empty choice is reported
    // as customImageRemoved, and the thumbnail is left alone.
    if (chosen.isNotEmpty())
    {
        loadImageFile (chosen, true);
        return;
    }

    for (auto* listener : std::vector<SxCustomImageComponentCallback*> (listeners))
        listener->customImageRemoved();
}

void SxCustomImageComponent::clearImage()
{
    showThumbnail ({});

    // Null together with an empty path marks a cleared well; a loaded file reported without data
    // has null but keeps its path.
    for (auto* listener : std::vector<SxCustomImageComponentCallback*> (listeners))
        listener->customImageLoaded (nullptr, String());
}

void SxCustomImageComponent::buttonClicked (Button* button)
{
    if (button != nullptr && button->getName() == "SxCustomImageComponentCloseButton")
    {
        // Runs before clearImage, so listeners can still see the old thumbnail; customImageLoaded
        // with null follows.
        for (auto* listener : std::vector<SxCustomImageComponentCallback*> (listeners))
            listener->customImageClosing();

        clearImage();
        return;
    }

    openImagePanel();
}

bool SxCustomImageComponent::isInterestedInFileDrag (const StringArray& files)
{
    // One matching name is enough, and the extension alone decides; whether the file exists is
    // checked on the drop.
    for (auto& file : files)
        if (sx::hasPictureExtension (file))
            return true;

    return false;
}

void SxCustomImageComponent::filesDropped (const StringArray& files, int, int)
{
    for (auto& name : files)
    {
        const File file (name);

        // The first file that qualifies ends the search, even if it then fails to decode. If the
        // second and third of three files qualify, the third is ignored.
        if (sx::hasPictureExtension (name) && file.existsAsFile())
        {
            loadImageFile (file.getFullPathName(), true);
            return;
        }
    }
}
