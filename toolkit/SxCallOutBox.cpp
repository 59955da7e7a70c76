#include "toolkit/SxCallOutBox.h"

#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRgbaBytes.h"
#include "toolkit/SxBorderComponent.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

#include <utility>

using namespace juce;

//==============================================================================
SxCallOutBox::SxCallOutBox (Component& content, Rectangle<int> areaToPointTo, Component* parent, bool verticalOnly)
    : CallOutBox (content, areaToPointTo, parent, verticalOnly), ComponentMovementWatcher (this),
      contentComponent (content), targetArea (areaToPointTo), placedVerticallyOnly (verticalOnly)
{
}

SxCallOutBox::~SxCallOutBox()
{
    // The content belongs to the owner and lives on.
    removeChildComponent (&contentComponent);
}

Path SxCallOutBox::getOutlinePath() const
{
    // The framework keeps its own outline private; this is the same bubble: the content's area widened
    // by 4.5, with an arrow 16 x 0.7 wide to the side of the box that faces the target.
    constexpr float gap = 4.5f;
    constexpr float arrowWidth = 16.0f * 0.7f;
    const auto body = getLocalArea (&contentComponent, contentComponent.getLocalBounds().toFloat()).expanded (gap);
    // The area and this box's position are both in the parent's (or the screen's) coordinates.
    const auto target = targetArea.toFloat().translated ((float) -getX(), (float) -getY());

    Point<float> tip = body.getCentre();

    if (target.getBottom() <= body.getY())
        tip = { target.getCentreX(), target.getBottom() };
    else if (! placedVerticallyOnly && target.getRight() <= body.getX())
        tip = { target.getRight(), target.getCentreY() };
    else if (! placedVerticallyOnly && target.getX() >= body.getRight())
        tip = { target.getX(), target.getCentreY() };
    else if (target.getY() >= body.getBottom())
        tip = { target.getCentreX(), target.getY() };

    Path path;
    auto& lf = const_cast<SxCallOutBox*> (this)->getLookAndFeel();
    path.addBubble (body, getLocalBounds().toFloat(), tip, lf.getCallOutBoxCornerSize (*this), arrowWidth);
    return path;
}

void SxCallOutBox::paint (Graphics& g)
{
    const auto outline = getOutlinePath();
    g.setColour (Colour::greyLevel (0.23f).withAlpha (backgroundOpacity));
    g.fillPath (outline);
    g.setColour (Colours::white.withAlpha (0.8f));
    g.strokePath (outline, PathStrokeType (2.0f));
}

bool SxCallOutBox::keyPressed (const KeyPress& key)
{
    if (key.getKeyCode() != KeyPress::escapeKey)
        return false;

    // The owner may delete this box while it closes.
    modalClickOutside();
    return true;
}

bool SxCallOutBox::canModalEventBeSentToComponent (const Component* component)
{
    if (! eyedropperActive || component == nullptr)
        return false;

    auto* host = SxToolkitHost::getInstance();
    return host != nullptr && component == host->getCanvasComponent();
}

void SxCallOutBox::modalClickOutside()
{
    auto* host = SxToolkitHost::getInstance();

    // While the program quits, a close changes nothing, so a later close path still works.
    if (isDismissing || (host != nullptr && host->isQuitRequested()))
        return;

    isDismissing = true;

    if (host != nullptr)
        host->endModalPanel (this);

    setVisible (false);

    // The owner may delete this box here: nothing follows.
    if (auto* owner = std::exchange (closeCallback, nullptr))
        owner->controlChanged (this);
}

void SxCallOutBox::componentMovedOrResized (bool, bool) {}

void SxCallOutBox::componentPeerChanged() {}

void SxCallOutBox::componentVisibilityChanged()
{
    if (! isShowing() && ! isDismissing)
        modalClickOutside();
}

//==============================================================================
namespace
{
bool hasPictureExtension (const String& fileName)
{
    for (auto* extension : { ".jpg", ".png", ".jpeg", ".tif", ".tiff", ".nef", ".cr2", ".psd", ".bmp" })
        if (fileName.endsWithIgnoreCase (extension))
            return true;

    return false;
}
} // namespace

SxScaleToFillImageButton::SxScaleToFillImageButton (const String& name) : SxImageButton (name) {}

SxScaleToFillImageButton::~SxScaleToFillImageButton() = default;

void SxScaleToFillImageButton::setImages (bool resizeButton, bool rescale, bool preserve, const Image& normalImage,
                                          float normalOpacity, Colour normalOverlay, const Image& overImage,
                                          float overOpacity, Colour overOverlay, const Image& downImage,
                                          float downOpacity, Colour downOverlay, float hitTestAlphaThreshold)
{
    scaleToFit = rescale;
    keepProportions = preserve;
    opacities[0] = normalOpacity;
    opacities[1] = overOpacity;
    opacities[2] = downOpacity;
    overlays[0] = normalOverlay;
    overlays[1] = overOverlay;
    overlays[2] = downOverlay;
    alphaThreshold = (uint8) jlimit (0, 0xff, roundToInt (255.0f * hitTestAlphaThreshold));

    ImageButton::setImages (resizeButton, rescale, preserve, normalImage, normalOpacity, normalOverlay, overImage,
                            overOpacity, overOverlay, downImage, downOpacity, downOverlay, hitTestAlphaThreshold);
}

void SxScaleToFillImageButton::setScaleImageToFit (bool shouldScaleImageToFit)
{
    scaleToFit = shouldScaleImageToFit;
    ImageButton::setScaleImageToFit (shouldScaleImageToFit);
}

void SxScaleToFillImageButton::paintButton (Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    if (! isEnabled())
        isMouseOverButton = isButtonDown = false;

    const int state = (isButtonDown || getToggleState()) ? 2 : (isMouseOverButton ? 1 : 0);
    Image image (state == 2 ? getDownImage() : (state == 1 ? getOverImage() : getNormalImage()));

    if (! image.isValid())
    {
        imageBounds = {};
        return;
    }

    const int bw = getWidth(), bh = getHeight();
    int w = image.getWidth(), h = image.getHeight();

    if (scaleToFit && keepProportions)
    {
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

    if (alphaThreshold == 0)
        return true;

    const Image image (isDown() || getToggleState() ? getDownImage() : (isOver() ? getOverImage() : getNormalImage()));

    if (image.isNull() || imageBounds.isEmpty())
        return image.isNull();

    const int ix = ((x - imageBounds.getX()) * image.getWidth()) / imageBounds.getWidth();
    const int iy = ((y - imageBounds.getY()) * image.getHeight()) / imageBounds.getHeight();
    return alphaThreshold < image.getPixelAt (ix, iy).getAlpha();
}

bool SxScaleToFillImageButton::isInterestedInFileDrag (const StringArray& files)
{
    if (! acceptsFileDrops || files.isEmpty())
        return false;

    for (auto& file : files)
        if (hasPictureExtension (file))
            return true;

    return false;
}

void SxScaleToFillImageButton::filesDropped (const StringArray& files, int, int)
{
    if (dropCallback != nullptr && ! files.isEmpty())
        dropCallback->imageFileDropped (File (files[0]).getFullPathName());
}

//==============================================================================
namespace
{
constexpr int thumbnailSide = 200;

// The box that covers the square with the picture's aspect kept, centred; edges inclusive.
PixelRect coveringRect (int width, int height)
{
    const float d = (float) width / (float) height;
    const float w = d > 1.0f ? (float) thumbnailSide * d : (float) thumbnailSide;
    const float h = d > 1.0f ? (float) thumbnailSide : (float) thumbnailSide / d;
    const float x = ((float) thumbnailSide - w) / 2.0f;
    const float y = ((float) thumbnailSide - h) / 2.0f;
    return { x, y, x + w - 1.0f, y + h - 1.0f };
}

void setAllImages (SxImageButton& button, const Image& image)
{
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
    sx::setBounds (*captionLabel, "parent.width - 50 - 20 - 150, (parent.height / 2) - 5, left + 150, top + 23");

    imageButton = new SxImageButton ("SxCustomImageComponentButton");
    setAllImages (*imageButton, SxUiImages::get ("imagewell.drop.placeholder"));
    addAndMakeVisible (imageButton);
    sx::setBounds (*imageButton, "parent.width - 50 - 5, 10, left + 50, top + 50");
    imageButton->addListener (this);

    const auto badge = SxUiImages::get ("imagewell.close");
    closeButton = new SxImageButton ("SxCustomImageComponentCloseButton");
    closeButton->setImages (false, true, true, badge, 1.0f, Colours::transparentBlack, badge, 1.0f,
                            Colours::transparentBlack, badge, 1.0f, Colours::transparentBlack);
    addChildComponent (closeButton);
    sx::setBounds (*closeButton, "0, 0, left + 23, top + 23");
    closeButton->addListener (this);

    auto* frame = new SxBorderComponent (Colour (150, 150, 150));
    frame->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (frame);
    sx::setBounds (*frame, "0, 0, left + parent.width, top + parent.height");
}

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

    SxImageAlphaByte square (thumbnailSide, thumbnailSide);
    auto source = PixelRect::wholeImage (mask->getWidth(), mask->getHeight());
    auto target = coveringRect (mask->getWidth(), mask->getHeight());
    resampleAlphaImage (square, *mask, source, target, 3);

    SxImageRgbaBytes grey (thumbnailSide, thumbnailSide);
    grey.copyFromAlphaImage (square);
    showThumbnail (grey.createJuceImage());
}

void SxCustomImageComponent::loadImageFile (const String& path, bool notify)
{
    // Decoded once, before anything changes: a file that does not decode leaves the well as it was.
    const auto decoded = SxImageRef<SxImageRgbaBytes>::adopt (::loadImageFile (path));

    if (decoded == nullptr || decoded->getWidth() <= 0 || decoded->getHeight() <= 0)
        return;

    {
        // The thumbnail comes from a copy no larger than 300 x 300.
        const auto small = SxImageRef<SxImageRgbaBytes>::adopt (decoded->clone());
        const double scale = jmin (1.0, 300.0 / small->getWidth(), 300.0 / small->getHeight());

        if (scale < 1.0)
            small->resizeImage (jmax (1, roundToInt (small->getWidth() * scale)),
                                jmax (1, roundToInt (small->getHeight() * scale)), 1);

        setRgbaImage (small.get());
    }

    if (! notify)
        return;

    const auto existingPath = File (path).existsAsFile() ? path : String();

    for (auto* listener : std::vector<SxCustomImageComponentCallback*> (listeners))
    {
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

    for (auto* listener : std::vector<SxCustomImageComponentCallback*> (listeners))
        listener->customImageLoaded (nullptr, String());
}

void SxCustomImageComponent::buttonClicked (Button* button)
{
    if (button != nullptr && button->getName() == "SxCustomImageComponentCloseButton")
    {
        for (auto* listener : std::vector<SxCustomImageComponentCallback*> (listeners))
            listener->customImageClosing();

        clearImage();
        return;
    }

    openImagePanel();
}

bool SxCustomImageComponent::isInterestedInFileDrag (const StringArray& files)
{
    for (auto& file : files)
        if (hasPictureExtension (file))
            return true;

    return false;
}

void SxCustomImageComponent::filesDropped (const StringArray& files, int, int)
{
    for (auto& name : files)
    {
        const File file (name);

        if (hasPictureExtension (name) && file.existsAsFile())
        {
            loadImageFile (file.getFullPathName(), true);
            return;
        }
    }
}
