/*
 * Paints an image button whose picture can fill the whole button in its own proportions, with the
 * overflow cropped. setImages keeps its own copy of the scaling flags, opacities and overlays for
 * paintButton and passes everything on to the JUCE base class. paintButton records where the
 * picture went in imageBounds, and hitTest relies on that to find the pixel under the mouse.
 * Dropped picture files are handed on as a path through dropCallback.
 */
#include "toolkit/SxScaleToFillImageButton.h"

#include "toolkit/SxPictureFiles.h"

using namespace juce;

SxScaleToFillImageButton::SxScaleToFillImageButton (const String& name) : SxImageButton (name) {}

SxScaleToFillImageButton::~SxScaleToFillImageButton() = default;

void SxScaleToFillImageButton::setImages (bool resizeButton, bool rescale, bool preserve, const Image& normalImage,
                                          float normalOpacity, Colour normalOverlay, const Image& overImage,
                                          float overOpacity, Colour overOverlay, const Image& downImage,
                                          float downOpacity, Colour downOverlay, float hitTestAlphaThreshold)
{
    // The array slots are 0 for normal, 1 for over and 2 for down, matching state in paintButton.
    scaleToFit = rescale;
    keepProportions = preserve;
    opacities[0] = normalOpacity;
    opacities[1] = overOpacity;
    opacities[2] = downOpacity;
    overlays[0] = normalOverlay;
    overlays[1] = overOverlay;
    overlays[2] = downOverlay;
    // A threshold of 0.2 becomes 51 on the 0 to 255 alpha scale; values outside 0 to 1 are
    // clamped.
    alphaThreshold = (uint8) jlimit (0, 0xff, roundToInt (255.0f * hitTestAlphaThreshold));

    ImageButton::setImages (resizeButton, rescale, preserve, normalImage, normalOpacity, normalOverlay, overImage,
                            overOpacity, overOverlay, downImage, downOpacity, downOverlay, hitTestAlphaThreshold);
}

void SxScaleToFillImageButton::setScaleImageToFit (bool shouldScaleImageToFit)
{
    // paintButton reads this copy, so it has to change along with the base class's flag.
    scaleToFit = shouldScaleImageToFit;
    ImageButton::setScaleImageToFit (shouldScaleImageToFit);
}

void SxScaleToFillImageButton::paintButton (Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    if (! isEnabled())
        isMouseOverButton = isButtonDown = false;

    // Pressed or toggled on wins over hover. A disabled button has lost hover and press above, but
    // still shows the down image when toggled on.
    const int state = (isButtonDown || getToggleState()) ? 2 : (isMouseOverButton ? 1 : 0);
    Image image (state == 2 ? getDownImage() : (state == 1 ? getOverImage() : getNormalImage()));

    if (! image.isValid())
    {
        // Cleared so that hitTest does not work with the place of an earlier picture.
        imageBounds = {};
        return;
    }

    const int bw = getWidth(), bh = getHeight();
    int w = image.getWidth(), h = image.getHeight();

    if (scaleToFit && keepProportions)
    {
        // A 200 x 100 image in a 100 x 100 button has ratio 0.5 against 1.0, so h = 100 and w =
        // 100 / 0.5 = 200. It is placed at x = -50, and 50 pixels are cropped on either side.
        const float imageRatio = (float) image.getHeight() / (float) image.getWidth();
        const float buttonRatio = (float) bh / (float) bw;

        // The larger side wins, so the image covers the button and the rest is clipped.
        if (buttonRatio > imageRatio)
        {
            w = roundToInt ((float) bh / imageRatio);
            h = bh;
        }
        else
        {
            w = bw;
            h = roundToInt ((float) bw * imageRatio);
        }
    }
    else if (scaleToFit)
    {
        w = bw;
        h = bh;
    }

    imageBounds = { (bw - w) / 2, (bh - h) / 2, w, h };

    getLookAndFeel().drawImageButton (g, &image, imageBounds.getX(), imageBounds.getY(), w, h, overlays[state],
                                      opacities[state], *this);
}

bool SxScaleToFillImageButton::hitTest (int x, int y)
{
    if (! Component::hitTest (x, y))
        return false;

    // A threshold of 0 makes the full rectangle clickable, whatever the picture holds.
    if (alphaThreshold == 0)
        return true;

    const Image image (isDown() || getToggleState() ? getDownImage() : (isOver() ? getOverImage() : getNormalImage()));

    // Without an image the whole button reacts; with an image that has not been painted yet,
    // nothing does.
    if (image.isNull() || imageBounds.isEmpty())
        return image.isNull();

    // Maps the point back to image pixels: in the 200 x 100 example x = 0 gives (0 + 50) * 200 /
    // 200 = column 50. A point beside the picture reads as transparent and misses.
    const int ix = ((x - imageBounds.getX()) * image.getWidth()) / imageBounds.getWidth();
    const int iy = ((y - imageBounds.getY()) * image.getHeight()) / imageBounds.getHeight();
    return alphaThreshold < image.getPixelAt (ix, iy).getAlpha();
}

bool SxScaleToFillImageButton::isInterestedInFileDrag (const StringArray& files)
{
    if (! acceptsFileDrops || files.isEmpty())
        return false;

    // One picture among the dragged files is enough to accept the drag.
    for (auto& file : files)
        if (sx::hasPictureExtension (file))
            return true;

    return false;
}

void SxScaleToFillImageButton::filesDropped (const StringArray& files, int, int)
{
    // Without a dropCallback the drop is ignored.
    if (dropCallback != nullptr && ! files.isEmpty())
        dropCallback->imageFileDropped (File (files[0]).getFullPathName());
}
