#include "canvas/GenericAppDocument.h"

#include "canvas/CanvasHost.h"
#include "canvas/SxTool.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxTransform.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxEasing.h"
#include "toolkit/SxUiImages.h"

#include <algorithm>
#include <cmath>

namespace
{
GenericAppDocument* currentCanvas = nullptr;

/** Red at alpha 0x59, as a buffer word (alpha in the low byte, then red, green, blue). */
constexpr juce::uint32 maskTintColour = 0x0000ff59u;

/** The picture edges stay more than this many pixels inside the view when panning. */
constexpr float panMargin = 45.0f;

enum ShadowPiece
{
    topLeft,
    topRight,
    bottomLeft,
    bottomRight,
    topEdge,
    bottomEdge,
    leftEdge,
    rightEdge,
    numShadowPieces
};

/** The embedded pictures, decoded once for the life of the process. */
struct CanvasPictures
{
    CanvasPictures()
    {
        const char* const roles[numShadowPieces] = { "canvas.shadow.top.left",    "canvas.shadow.top.right",
                                                     "canvas.shadow.bottom.left", "canvas.shadow.bottom.right",
                                                     "canvas.shadow.top",         "canvas.shadow.bottom",
                                                     "canvas.shadow.left",        "canvas.shadow.right" };
        for (int i = 0; i < numShadowPieces; ++i)
            shadow[i] = SxUiImages::get (roles[i]);

        placeholder = SxUiImages::get ("canvas.placeholder");
    }

    juce::Image shadow[numShadowPieces];
    juce::Image placeholder;
};

const CanvasPictures& getCanvasPictures()
{
    static const CanvasPictures pictures;
    return pictures;
}

float zoomOutStep (float z)
{
    if (z <= 0.25f)
        return 0.125f;
    if (z <= 0.5f)
        return 0.25f;
    if (z <= 0.75f)
        return 0.5f;
    if (z <= 1.0f)
        return 0.75f;
    if (z <= 2.0f)
        return 1.0f;
    if (z <= 4.0f)
        return 2.0f;
    if (z <= 8.0f)
        return 4.0f;
    if (z <= 16.0f)
        return 8.0f;
    return 16.0f;
}

// Never beyond 8: from 16 it comes back to 8.
float zoomInStep (float z)
{
    if (z >= 4.0f)
        return 8.0f;
    if (z >= 2.0f)
        return 4.0f;
    if (z >= 1.0f)
        return 2.0f;
    if (z >= 0.75f)
        return 1.0f;
    if (z >= 0.5f)
        return 0.75f;
    if (z >= 0.25f)
        return 0.5f;
    if (z >= 0.125f)
        return 0.25f;
    return 0.125f;
}

/** One axis of panBy: view extent v, zoomed picture extent e; d is cancelled where a limit holds. */
float limitPanAxis (float p, float& d, float v, float e)
{
    if (p + d >= v - panMargin)
    {
        d = 0.0f;
        p = v - panMargin;
    }

    if (p + d + e <= panMargin)
    {
        d = 0.0f;
        p = panMargin - e;
    }

    return p + d;
}

bool isUnsetRect (const PixelRect& r)
{
    return r == PixelRect::empty() || (r.left == 0.0f && r.top == 0.0f && r.right == 0.0f && r.bottom == 0.0f);
}

/** False for a rectangle wholly outside the image (or not a rectangle at all): clipRectToBounds would
    squeeze it onto an edge row, which is not what the caller rendered. The unset rectangle means the
    whole image. */
bool touchesImage (const PixelRect& r, int width, int height)
{
    if (isUnsetRect (r))
        return true;

    if (! (std::isfinite (r.left) && std::isfinite (r.top) && std::isfinite (r.right) && std::isfinite (r.bottom)))
        return false;

    return r.left <= r.right && r.top <= r.bottom && r.right >= 0.0f && r.bottom >= 0.0f &&
           r.left <= (float) (width - 1) && r.top <= (float) (height - 1);
}

/** Refreshes a framework image from its buffer: in place (only the area, when given) while the size is
    unchanged, else a new image. */
void refreshFrameworkImage (const SxImageRgbaBytes& source, juce::Image& image, const PixelRect* area)
{
    if (image.isValid() && image.getFormat() == juce::Image::ARGB && image.getWidth() == source.width &&
        image.getHeight() == source.height)
    {
        PixelRect rect = area != nullptr ? *area : PixelRect::empty();
        source.copyToJuceImage (image, rect, true);
        return;
    }

    image = source.createJuceImage();
}

bool hasPixels (const SxImageRgbaBytes* image)
{
    return image != nullptr && image->pixels != nullptr && image->width >= 1 && image->height >= 1;
}

/** True when every pixel of the rectangle (clipped to the image) is opaque. */
bool hasNoTransparentPixel (const SxImageRgbaBytes& image, const PixelRect* area)
{
    PixelRect rect = area != nullptr ? *area : PixelRect::empty();
    clipRectToBounds (rect, PixelRect::wholeImage (image.width, image.height));
    int32_t x0, y0, x1, y1;

    if (! pixelRange (rect, image.width, image.height, x0, y0, x1, y1))
        return true;

    for (int32_t y = y0; y <= y1; ++y)
    {
        const juce::uint8* p = image.getRow (y) + (size_t) x0 * 4;

        for (int32_t x = x0; x <= x1; ++x, p += 4)
            if (p[0] != 255)
                return false;
    }

    return true;
}

/** Two checks each way of the checkerboard over its grey, composited exactly as filling the grey and
    then the checks would; drawn as a tiled fill, it gives the same pixels far faster than the checks
    one by one. */
const juce::Image& getCheckerTile()
{
    static const juce::Image tile = []
    {
        juce::Image image (juce::Image::ARGB, 16, 16, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.setColour (juce::Colour (120, 120, 120));
        g.fillAll();
        g.fillCheckerBoard (image.getBounds().toFloat(), 8.0f, 8.0f,
                            juce::Colour::fromFloatRGBA (0.9f, 0.9f, 0.9f, 0.4f),
                            juce::Colour::fromFloatRGBA (0.5f, 0.5f, 0.5f, 0.4f));
        return image;
    }();

    return tile;
}

juce::Rectangle<float> toJuceRect (const PixelRect& r)
{
    return juce::Rectangle<float>::leftTopRightBottom (r.left, r.top, r.right, r.bottom);
}
} // namespace

//==============================================================================
GenericAppDocument::GenericAppDocument (bool becomeCurrentCanvas) : juce::Component ("GenericAppDocument")
{
    millisecondCounter = [] { return juce::Time::getMillisecondCounter(); };

    if (! becomeCurrentCanvas)
        return;

    currentCanvas = this;

    if (auto* host = getCanvasHost(); host != nullptr && host->isHost (0))
    {
        placeholder = std::make_unique<juce::ImageComponent> ("placeholder");
        placeholder->setImage (getCanvasPictures().placeholder, juce::RectanglePlacement::stretchToFit);
        placeholder->setInterceptsMouseClicks (false, false);
        placeholder->setSize (273, 273);
        addAndMakeVisible (*placeholder);
        sx::setBounds (*placeholder,
                       "(parent.width / 2) - (width / 2), (parent.height / 2) - (height / 2), left + 273, top + 273");
    }
}

GenericAppDocument::~GenericAppDocument()
{
    stopTimer (animationTimer);

    if (currentCanvas == this)
        currentCanvas = nullptr;

    replacementSource.reset();
    overlaySource.reset();
    tint.reset();
    deletePlaceholder();
}

GenericAppDocument* GenericAppDocument::getCurrentCanvas() noexcept { return currentCanvas; }

bool GenericAppDocument::hasImage() const noexcept { return hasPixels (imageSource); }

void GenericAppDocument::deletePlaceholder()
{
    if (placeholder != nullptr)
    {
        removeChildComponent (placeholder.get());
        placeholder.reset();
    }
}

//==============================================================================
// Geometry

PixelRect fitPictureRect (juce::int64 w, juce::int64 h, float scale)
{
    // A picture one pixel wide or high has no W - 1 to divide by: it is shown unscaled.
    if (w - 1 == 0 || h - 1 == 0)
        return { 0.0f, 0.0f, (float) (w - 1), (float) (h - 1) };

    const juce::int64 sw = (juce::int64) (scale * (float) w) - 1;
    const juce::int64 sh = (juce::int64) (scale * (float) h) - 1;
    const juce::int64 m = (sw * (h - 1)) / (w - 1);
    juce::int64 fittedW = sw, fittedH = m;

    if (m > sh)
    {
        fittedW = (sh * (w - 1)) / (h - 1);
        fittedH = sh;
    }

    const juce::int64 ox = (sw - fittedW) / 2, oy = (sh - fittedH) / 2;
    return { (float) ox, (float) oy, (float) (ox + fittedW), (float) (oy + fittedH) };
}

PixelRect GenericAppDocument::computeImageViewRect (float forZoom, float panX, float panY) const
{
    if (! hasImage())
        return { 0.0f, 0.0f, 0.0f, 0.0f };

    PixelRect r = fitPictureRect (imageSource->width, imageSource->height, forZoom);
    r.left += panX;
    r.right += panX;
    r.top += panY;
    r.bottom += panY;
    return r;
}

PixelRect GenericAppDocument::getImageBounds()
{
    if (! hasImage())
        return { 0.0f, 0.0f, 0.0f, 0.0f };

    return PixelRect::wholeImage (imageSource->width, imageSource->height);
}

PixelRect GenericAppDocument::getImageViewBounds() { return computeImageViewRect (zoom, pan.x, pan.y); }

float GenericAppDocument::getImageSizeUnit()
{
    if (! hasImage())
        return 0.0f;

    return (float) juce::jmax (imageSource->width, imageSource->height) / 1024.0f;
}

QuadPoint GenericAppDocument::getImageSize()
{
    if (! hasImage())
        return {};

    return { (float) imageSource->width, (float) imageSource->height };
}

QuadPoint GenericAppDocument::viewToImagePoint (const QuadPoint& viewPoint) const
{
    auto p = viewPoint;
    p.x = (viewPoint.x - pan.x) / zoom;
    p.y = (viewPoint.y - pan.y) / zoom;
    return p;
}

juce::Point<float> GenericAppDocument::viewToImagePoint (juce::Point<float> viewPoint) const
{
    const auto p = viewToImagePoint (QuadPoint (viewPoint.x, viewPoint.y));
    return { p.x, p.y };
}

QuadPoint GenericAppDocument::imageToViewPoint (const QuadPoint& imagePoint) const
{
    auto p = imagePoint;
    p.x = imagePoint.x * zoom + pan.x;
    p.y = imagePoint.y * zoom + pan.y;
    return p;
}

PixelRect GenericAppDocument::imageToViewRect (const PixelRect& r) const
{
    return { r.left * zoom + pan.x, r.top * zoom + pan.y, r.right * zoom + pan.x, r.bottom * zoom + pan.y };
}

juce::uint32 GenericAppDocument::getColourAtViewPoint (juce::Point<float> viewPoint) const
{
    if (! hasImage())
        return 0;

    const float x = (viewPoint.x - pan.x) / zoom;
    const float y = (viewPoint.y - pan.y) / zoom;

    // Written so that a NaN fails too.
    if (! (x >= 0.0f && y >= 0.0f && x < (float) imageSource->width && y < (float) imageSource->height))
        return 0;

    return imageSource->getPixel ((int) x, (int) y);
}

juce::AffineTransform GenericAppDocument::getPlacementTransform (const SxTransform& quad, int imageWidth,
                                                                 int imageHeight) const
{
    if (imageWidth < 1 || imageHeight < 1)
        return {};

    const float width = quad.scale.x, height = quad.scale.y;
    const float halfW = width * zoom / 2.0f, halfH = height * zoom / 2.0f;

    return juce::AffineTransform::scale (width / (float) imageWidth * zoom, height / (float) imageHeight * zoom)
        .translated (-halfW, -halfH)
        .rotated ((float) -quad.orientation)
        .translated (halfW, halfH)
        .translated (pan.x, pan.y)
        .translated ((quad.center.x - width / 2.0f) * zoom, (quad.center.y - height / 2.0f) * zoom);
}

juce::AffineTransform GenericAppDocument::getPlacementTransform (const SxTransform& quad,
                                                                 const juce::Image& image) const
{
    return getPlacementTransform (quad, image.getWidth(), image.getHeight());
}

std::vector<SxPointerEvent> GenericAppDocument::getActiveMouseEvents() const { return activeEvents; }

//==============================================================================
// Repaints

void GenericAppDocument::repaintView (juce::Rectangle<int> area)
{
    if (! area.isEmpty())
        repaint (area);
}

juce::Rectangle<int> GenericAppDocument::getPictureArea() const
{
    if (! hasImage())
        return {};

    const auto r = computeImageViewRect (zoom, (float) (int) pan.x, (float) (int) pan.y);
    return juce::Rectangle<int> ((int) r.left, (int) r.top, (int) (r.right - r.left + 1.0f),
                                 (int) (r.bottom - r.top + 1.0f))
        .expanded (shadowReach);
}

juce::Rectangle<int> GenericAppDocument::getToolOverlayArea() const
{
    return currentTool != nullptr ? currentTool->getOverlayViewBounds() : juce::Rectangle<int>();
}

juce::Rectangle<int> GenericAppDocument::getViewChangeArea() const
{
    return getPictureArea().getUnion (getToolOverlayArea());
}

void GenericAppDocument::repaintViewChange (juce::Rectangle<int> before)
{
    repaintView (before.getUnion (getPictureArea()).getUnion (getToolOverlayArea()));
}

void GenericAppDocument::viewChanged (juce::Rectangle<int> before)
{
    repaintViewChange (before);

    if (currentTool == nullptr)
        return;

    const auto handlesBefore = getToolOverlayArea();
    currentTool->documentViewChanged();

    // The tool may move its handles when it hears of the change.
    if (const auto handlesAfter = getToolOverlayArea(); handlesAfter != handlesBefore)
        repaintView (handlesAfter);
}

//==============================================================================
// View

void GenericAppDocument::zoomKeepingCentre (float newZoom, bool withPanLimits)
{
    const auto before = getViewChangeArea();
    const float vw = (float) getWidth(), vh = (float) getHeight();
    const float cx = (pan.x - vw / 2.0f) / zoom, cy = (pan.y - vh / 2.0f) / zoom;

    zoom = newZoom;
    pan = { vw / 2.0f + cx * zoom, vh / 2.0f + cy * zoom };

    if (withPanLimits)
        applyPanLimits();

    viewChanged (before);
}

void GenericAppDocument::zoomOut() { zoomKeepingCentre (zoomOutStep (zoom), false); }

void GenericAppDocument::zoomIn() { zoomKeepingCentre (zoomInStep (zoom), false); }

void GenericAppDocument::applyPanLimits()
{
    float dx = 0.0f, dy = 0.0f;
    pan.x = limitPanAxis (pan.x, dx, (float) getWidth(), (float) imageSource->width * zoom);
    pan.y = limitPanAxis (pan.y, dy, (float) getHeight(), (float) imageSource->height * zoom);
}

void GenericAppDocument::setZoom (bool animated, float newZoom)
{
    if (! hasImage() || ! std::isfinite (newZoom))
        return;

    const float target = zoomInStep (newZoom);
    const float vw = (float) getWidth(), vh = (float) getHeight();

    if (animated)
    {
        startViewAnimation (target, (vw - (float) imageSource->width * target) / 2.0f,
                            (vh - (float) imageSource->height * target) / 2.0f);
        return;
    }

    zoomKeepingCentre (target, true);
}

QuadPoint GenericAppDocument::getPanOffsetForZoom (float forZoom)
{
    const float vw = (float) getWidth(), vh = (float) getHeight();
    return { vw / 2.0f + (pan.x - vw / 2.0f) / zoom * forZoom, vh / 2.0f + (pan.y - vh / 2.0f) / zoom * forZoom };
}

void GenericAppDocument::zoomAboutPoint (const QuadPoint& viewPoint, float newZoom, bool animated)
{
    if (! std::isfinite (newZoom) || newZoom <= 0.0f)
        return;

    if (! animated)
    {
        setZoom (false, newZoom);
        return;
    }

    const auto q = getPanOffsetForZoom (newZoom);
    const float centreX = (float) (getWidth() / 2), centreY = (float) (getHeight() / 2);
    const float k = newZoom / zoom * 0.5f;
    startViewAnimation (newZoom, q.x + k * (centreX - viewPoint.x), q.y + k * (centreY - viewPoint.y));
}

void GenericAppDocument::fitToView (bool animated)
{
    // A view below one pixel would give zoom 0.
    if (! hasImage() || getWidth() < 1 || getHeight() < 1)
        return;

    const float vw = (float) getWidth(), vh = (float) getHeight();
    const float w = (float) imageSource->width, h = (float) imageSource->height;
    const float f = juce::jmin (0.95f * vw / w, 0.95f * vh / h);
    const float targetX = (vw - w * f) / 2.0f, targetY = (vh - h * f) / 2.0f;

    if (animated)
    {
        startViewAnimation (f, targetX, targetY);
        return;
    }

    const auto before = getViewChangeArea();
    zoom = f;
    pan = { targetX, targetY };
    viewChanged (before);
}

void GenericAppDocument::showActualSize()
{
    if (! hasImage())
        return;

    const auto before = getViewChangeArea();
    zoom = 1.0f;
    pan = { ((float) getWidth() - (float) imageSource->width) / 2.0f,
            ((float) getHeight() - (float) imageSource->height) / 2.0f };
    viewChanged (before);
}

void GenericAppDocument::panBy (QuadPoint& delta)
{
    if (! hasImage())
        return;

    const auto before = getViewChangeArea();
    pan.x = limitPanAxis (pan.x, delta.x, (float) getWidth(), (float) imageSource->width * zoom);
    pan.y = limitPanAxis (pan.y, delta.y, (float) getHeight(), (float) imageSource->height * zoom);
    repaintViewChange (before);
}

void GenericAppDocument::setView (float newZoom, juce::Point<float> newPan)
{
    if (! std::isfinite (newZoom) || newZoom <= 0.0f)
        return;

    const auto before = getViewChangeArea();
    zoom = newZoom;
    pan = newPan;
    viewChanged (before);
}

void GenericAppDocument::startViewAnimation (float targetZoom, float targetPanX, float targetPanY)
{
    animation = {};
    animation.startZoom = zoom;
    animation.startPanX = pan.x;
    animation.startPanY = pan.y;
    animation.zoomChange = targetZoom - zoom;
    animation.panXChange = targetPanX - pan.x;
    animation.panYChange = targetPanY - pan.y;
    animation.targetZoom = targetZoom;
    animation.targetPanX = targetPanX;
    animation.targetPanY = targetPanY;
    animation.duration = animationDuration;
    startTimer (animationTimer, animationInterval);
}

void GenericAppDocument::timerCallback (int timerID)
{
    if (timerID != animationTimer)
        return;

    stopTimer (animationTimer);
    const juce::uint32 now = millisecondCounter();

    if (! animation.ticked)
    {
        animation.ticked = true;
        animation.startTime = now;
    }

    animation.elapsed = (int) juce::jmin ((juce::uint32) animation.duration, now - animation.startTime);

    const auto before = getViewChangeArea();
    const auto t = (float) animation.elapsed, d = (float) animation.duration;

    if (animation.elapsed >= animation.duration)
    {
        // The last tick lands on the targets exactly, not within the curve's rounding.
        zoom = animation.targetZoom;
        pan = { (float) (int) animation.targetPanX, (float) (int) animation.targetPanY };
    }
    else
    {
        zoom = ease (SxEaseType::sineOut, t, animation.startZoom, animation.zoomChange, d);
        pan = { (float) (int) ease (SxEaseType::sineOut, t, animation.startPanX, animation.panXChange, d),
                (float) (int) ease (SxEaseType::sineOut, t, animation.startPanY, animation.panYChange, d) };
    }

    viewChanged (before);

    if (animation.elapsed < animation.duration)
        startTimer (animationTimer, animationInterval);
}

void GenericAppDocument::resized()
{
    const juce::Point<int> size (getWidth(), getHeight());

    // Keeps the picture centred: the first resize after start has nothing to compare with.
    if (! previousSize.isOrigin())
        pan += (size - previousSize).toFloat() / 2.0f;

    previousSize = size;
}

void GenericAppDocument::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    if (button->getName() == "zoomOutButton")
        zoomOut();
    else if (button->getName() == "zoomInButton")
        zoomIn();
}

void GenericAppDocument::setHideToolOverlay (bool shouldHide)
{
    if (hideToolOverlay == shouldHide)
        return;

    hideToolOverlay = shouldHide;
    // What the tool draws under the picture may lie anywhere in the view.
    repaintView (getLocalBounds());
}

//==============================================================================
// Pictures

void GenericAppDocument::setImage (SxImageRgbaBytes* image)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return;

    setReplacementImage (nullptr);
    deletePlaceholder();

    const auto before = getPictureArea();

    if (! hasPixels (image))
    {
        imageSource = nullptr;
        displayImage = {};
        displayIsOpaque = false;
        repaintView (before);
        return;
    }

    // The same buffer again has been rendered into: it is copied all the same.
    imageSource = image;
    refreshFrameworkImage (*image, displayImage, nullptr);
    displayIsOpaque = hasNoTransparentPixel (*image, nullptr);
    repaintView (before.getUnion (getPictureArea()));
}

juce::Image GenericAppDocument::makePreparedDisplay (const SxImageRgbaBytes& image, juce::Image spare)
{
    if (spare.isValid() && spare.getFormat() == juce::Image::ARGB && spare.getWidth() == image.width &&
        spare.getHeight() == image.height && spare.getPixelData()->getReferenceCount() == 1)
        return spare;

    if (! hasPixels (&image))
        return {};

    // Every pixel is written by prepareImageRows: no need to clear it first.
    return juce::Image (juce::Image::ARGB, image.width, image.height, false, juce::SoftwareImageType());
}

bool GenericAppDocument::prepareImageRows (const SxImageRgbaBytes& image, const juce::Image& display, int firstRow,
                                           int lastRow)
{
    PixelRect rows (0.0f, (float) firstRow, (float) (image.width - 1), (float) lastRow);
    auto target = display; // shares the pixels: only the handle is copied
    // The listeners hear of the new picture once, when it is shown.
    image.copyToJuceImage (target, rows, false);
    return hasNoTransparentPixel (image, &rows);
}

bool GenericAppDocument::refreshesDisplayInPlace (const SxImageRgbaBytes& image) const
{
    return displayImage.isValid() && displayImage.getFormat() == juce::Image::ARGB &&
           displayImage.getWidth() == image.width && displayImage.getHeight() == image.height;
}

void GenericAppDocument::setPreparedImage (SxImageRgbaBytes* image, PreparedImage& prepared)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return;

    const bool fits = hasPixels (image) && prepared.display.isValid() &&
                      prepared.display.getFormat() == juce::Image::ARGB &&
                      prepared.display.getWidth() == image->width && prepared.display.getHeight() == image->height;

    if (! fits)
    {
        setImage (image);
        return;
    }

    setReplacementImage (nullptr);
    deletePlaceholder();

    const auto before = getPictureArea();
    imageSource = image;
    std::swap (displayImage, prepared.display);
    displayIsOpaque = prepared.opaque;
    // What an in-place refresh tells the framework image's listeners.
    displayImage.getPixelData()->sendDataChangeMessage();
    repaintView (before.getUnion (getPictureArea()));
}

void GenericAppDocument::refreshImageRegion (const PixelRect& region)
{
    if (! hasImage())
        return;

    setReplacementImage (nullptr);

    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained() || ! hasImage())
        return;

    const int w = imageSource->width, h = imageSource->height;

    if (! touchesImage (region, w, h))
        return;

    auto clipped = region;
    clipRectToBounds (clipped, PixelRect::wholeImage (w, h));
    refreshFrameworkImage (*imageSource, displayImage, &clipped);

    // Once a transparent pixel was seen it stays assumed until the next whole picture.
    if (displayIsOpaque)
        displayIsOpaque = hasNoTransparentPixel (*imageSource, &clipped);

    // From the rectangle as given, so the view pixels its fractional edges touch are covered.
    const auto& r = isUnsetRect (region) ? PixelRect::wholeImage (w, h) : region;
    const int x = (int) (std::floor (r.left) * zoom + pan.x);
    const int y = (int) (std::floor (r.top) * zoom + pan.y);
    const int width = (int) std::ceil (std::ceil (r.right + 1.0f) * zoom + pan.x) - x;
    const int height = (int) std::ceil (std::ceil (r.bottom + 1.0f) * zoom + pan.y) - y;
    repaintView ({ x, y, width, height });
}

void GenericAppDocument::holdPicture (SxImageRef<SxImageRgbaBytes>& held, juce::Image& heldImage,
                                      SxImageRgbaBytes* image, const PixelRect* dirty)
{
    if (image == nullptr)
    {
        if (held == nullptr)
            return;

        held.reset();
        heldImage = {};
        repaintView (getPictureArea());
        return;
    }

    if (image == held.get())
    {
        if (dirty != nullptr)
        {
            if (! touchesImage (*dirty, image->width, image->height))
                return;

            auto clipped = *dirty;
            clipRectToBounds (clipped, PixelRect::wholeImage (image->width, image->height));
            refreshFrameworkImage (*image, heldImage, &clipped);

            // A picture of the working image's size lies pixel on pixel over it; another is stretched.
            if (hasImage() && image->width == imageSource->width && image->height == imageSource->height)
                repaintView (toJuceRect (imageToViewRect ({ clipped.left, clipped.top, clipped.right + 1.0f,
                                                            clipped.bottom + 1.0f }))
                                 .getSmallestIntegerContainer()
                                 .expanded (1));
            else
                repaintView (getPictureArea());

            return;
        }

        refreshFrameworkImage (*image, heldImage, nullptr);
        repaintView (getPictureArea());
        return;
    }

    held = SxImageRef<SxImageRgbaBytes>::retain (image);

    if (hasPixels (image))
        refreshFrameworkImage (*image, heldImage, nullptr);
    else
        heldImage = {};

    repaintView (getPictureArea());
}

void GenericAppDocument::setReplacementImage (SxImageRgbaBytes* image)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (lock.lockWasGained())
        holdPicture (replacementSource, replacementImage, image, nullptr);
}

void GenericAppDocument::setOverlayImage (SxImageRgbaBytes* image, const PixelRect* dirty)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (lock.lockWasGained())
        holdPicture (overlaySource, overlayImage, image, dirty);
}

void GenericAppDocument::rebuildTint (const PixelRect* dirty)
{
    const int w = tint->width, h = tint->height;

    if (dirty != nullptr && ! touchesImage (*dirty, w, h))
        return;

    PixelRect rect = dirty != nullptr ? *dirty : PixelRect::empty();
    clipRectToBounds (rect, PixelRect::wholeImage (w, h));
    tint->fillRect (rect, 0);
    tint->compositeColorThroughMask (maskTintColour, *mask, &rect);
    tint->copyToJuceImage (tintImage, rect, true);
}

void GenericAppDocument::setMaskOverlay (SxImageAlphaByte* newMask, const PixelRect* dirty)
{
    const juce::MessageManagerLock lock (juce::Thread::getCurrentThread());

    if (! lock.lockWasGained())
        return;

    if (newMask == nullptr)
    {
        mask = nullptr;
        tint.reset();
        tintImage = {};
        repaintView (getPictureArea());
        return;
    }

    const bool tintFits = tint != nullptr && tint->width == newMask->width && tint->height == newMask->height;

    if (newMask == mask && tintFits && tintImage.isValid() && tintImage.getWidth() == tint->width &&
        tintImage.getHeight() == tint->height)
    {
        rebuildTint (dirty);
    }
    else
    {
        if (! tintFits)
            tint = makeSxImage<SxImageRgbaBytes> (juce::jmax (0, newMask->width), juce::jmax (0, newMask->height));

        mask = newMask;
        tint->clear();
        tint->compositeColorThroughMask (maskTintColour, *mask, nullptr);

        if (tint->width >= 1 && tint->height >= 1)
            refreshFrameworkImage (*tint, tintImage, nullptr);
        else
            tintImage = {};
    }

    repaintView (getPictureArea());
}

//==============================================================================
// Paint

void GenericAppDocument::paintShadow (juce::Graphics& g, const PixelRect& r)
{
    const auto& pieces = getCanvasPictures().shadow;

    g.setOpacity (0.7f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    // The frame: the picture moved 1 px right and down, inset by 4 px.
    const int left = (int) (r.left + 5.0f), top = (int) (r.top + 5.0f);
    const int right = (int) (r.right - 3.0f), bottom = (int) (r.bottom - 3.0f);

    auto draw = [&g] (const juce::Image& piece, int x, int y, int w, int h)
    {
        if (piece.isValid() && w > 0 && h > 0)
            g.drawImage (piece, x, y, w, h, 0, 0, piece.getWidth(), piece.getHeight());
    };

    auto pw = [&pieces] (int i) { return pieces[i].getWidth() / 2; };
    auto ph = [&pieces] (int i) { return pieces[i].getHeight() / 2; };

    draw (pieces[topLeft], left - pw (topLeft), top - ph (topLeft), pw (topLeft), ph (topLeft));
    draw (pieces[topRight], right, top - ph (topRight), pw (topRight), ph (topRight));
    draw (pieces[bottomLeft], left - pw (bottomLeft), bottom, pw (bottomLeft), ph (bottomLeft));
    draw (pieces[bottomRight], right, bottom, pw (bottomRight), ph (bottomRight));
    draw (pieces[topEdge], left, top - ph (topEdge), right - left, ph (topEdge));
    draw (pieces[bottomEdge], left, bottom, right - left, ph (bottomEdge));
    draw (pieces[leftEdge], left - pw (leftEdge), top, pw (leftEdge), bottom - top);
    draw (pieces[rightEdge], right, top, pw (rightEdge), bottom - top);

    g.setOpacity (1.0f);
}

void GenericAppDocument::paintBackground (juce::Graphics& g, juce::Rectangle<int> area)
{
    auto* host = getCanvasHost();

    if (host != nullptr && host->isHost (7) && ! host->showsTransparencyCheckerboard())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    // Grey (120, 120, 120) with 8 px checks of grey 0.9 and 0.5 at alpha 0.4, anchored at the picture.
    g.setTiledImageFill (getCheckerTile(), area.getX(), area.getY(), 1.0f);
    g.fillRect (area);
    // Settings default to white at alpha 0: the checkerboard shows.
    g.setColour (host != nullptr ? host->getCanvasBackgroundColour() : juce::Colours::transparentWhite);
    g.fillRect (area);
}

void GenericAppDocument::paintBackgroundAtClipEdges (juce::Graphics& g, juce::Rectangle<int> area)
{
    // Where a scaled picture runs on past the clip, the renderer leaves its last pixel row or column
    // there slightly translucent: the background goes under those lines so the pixels stay the same.
    const auto clip = g.getClipBounds();
    juce::RectangleList<int> lines;

    if (area.getX() < clip.getX())
        lines.add ({ clip.getX(), area.getY(), 1, area.getHeight() });
    if (area.getRight() > clip.getRight())
        lines.add ({ clip.getRight() - 1, area.getY(), 1, area.getHeight() });
    if (area.getY() < clip.getY())
        lines.add ({ area.getX(), clip.getY(), area.getWidth(), 1 });
    if (area.getBottom() > clip.getBottom())
        lines.add ({ area.getX(), clip.getBottom() - 1, area.getWidth(), 1 });

    lines.clipTo (area);

    if (lines.isEmpty())
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (lines);
    paintBackground (g, area);
}

void GenericAppDocument::paint (juce::Graphics& g)
{
    if (! hasImage())
        return;

    if (currentTool != nullptr && currentTool->isActive())
    {
        currentTool->setDocument (this);

        if (! hideToolOverlay)
            currentTool->paintUnderDocument (g);
    }

    const auto r = computeImageViewRect (zoom, (float) (int) pan.x, (float) (int) pan.y);
    paintShadow (g, r);

    const juce::Rectangle<int> area ((int) r.left, (int) r.top, (int) (r.right - r.left + 1.0f),
                                     (int) (r.bottom - r.top + 1.0f));
    // Under an opaque picture the background cannot show: skipping it leaves the same pixels.
    const bool pictureHidesBackground =
        replacementSource == nullptr && displayIsOpaque && skipsBackgroundUnderOpaquePictures;

    if (! pictureHidesBackground)
        paintBackground (g, area);
    else
        paintBackgroundAtClipEdges (g, area);

    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    auto drawStretched = [&g, &area] (const juce::Image& picture)
    {
        if (picture.isValid() && ! area.isEmpty())
            g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, picture.getWidth(),
                         picture.getHeight());
    };

    drawStretched (replacementSource != nullptr ? replacementImage : displayImage);

    if (overlaySource != nullptr)
        drawStretched (overlayImage);

    if (mask != nullptr)
        drawStretched (tintImage);

    if (auto* host = getCanvasHost())
        if (auto* layers = host->getLayerManager(); layers != nullptr && layers->getSelectedLayers().size() == 1)
            if (auto* layer = layers->getSelectedLayer())
                layer->paintOnDocument (
                    g, this, toJuceRect ({ 0.0f, 0.0f, (float) getWidth() - 1.0f, (float) getHeight() - 1.0f }),
                    toJuceRect (r));

    if (currentTool != nullptr && currentTool->isActive())
    {
        currentTool->setDocument (this);

        if (! hideToolOverlay)
            currentTool->paintOverDocument (g, r);
    }

    if (paintCallback != nullptr)
        paintCallback->paintOnDocument (this, g);
}

//==============================================================================
// Mouse routing

SxTool* GenericAppDocument::activeToolForEvents()
{
    if (currentTool == nullptr || ! currentTool->isActive() || ! hasImage())
        return nullptr;

    currentTool->setDocument (this);
    return currentTool;
}

void GenericAppDocument::pointerDown (const SxPointerEvent& event)
{
    activeEvents.push_back (event);

    if (auto* tool = activeToolForEvents())
        tool->documentMouseDown (event);
}

void GenericAppDocument::pointerDrag (const SxPointerEvent& event)
{
    for (auto& entry : activeEvents)
    {
        if (entry.sourceIndex == event.sourceIndex)
        {
            entry = event;
            break;
        }
    }

    if (auto* tool = activeToolForEvents())
        tool->documentMouseDrag (event);
}

void GenericAppDocument::pointerUp (const SxPointerEvent& event)
{
    if (activeEvents.size() > 1)
        activeEvents.erase (std::remove_if (activeEvents.begin(), activeEvents.end(),
                                            [&event] (const SxPointerEvent& e)
                                            { return e.sourceIndex == event.sourceIndex; }),
                            activeEvents.end());
    else
        activeEvents.clear();

    if (auto* tool = activeToolForEvents())
        tool->documentMouseUp (event);
}

void GenericAppDocument::mouseDown (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
        mouseIntercept->documentMouseDown (e);
    else
        pointerDown (SxPointerEvent::fromMouseEvent (e));
}

void GenericAppDocument::mouseDrag (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
        mouseIntercept->documentMouseDrag (e);
    else
        pointerDrag (SxPointerEvent::fromMouseEvent (e));
}

void GenericAppDocument::mouseUp (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
        mouseIntercept->documentMouseUp (e);
    else
        pointerUp (SxPointerEvent::fromMouseEvent (e));
}

void GenericAppDocument::mouseMove (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
        mouseIntercept->documentMouseMove (e);
    else if (auto* tool = activeToolForEvents())
        tool->documentMouseMove (SxPointerEvent::fromMouseEvent (e));
}

void GenericAppDocument::mouseEnter (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
        mouseIntercept->documentMouseEnter (e);
    else if (auto* tool = activeToolForEvents())
        tool->documentMouseEnter (SxPointerEvent::fromMouseEvent (e));
}

void GenericAppDocument::mouseExit (const juce::MouseEvent& e)
{
    if (mouseIntercept != nullptr)
        mouseIntercept->documentMouseExit (e);
    else if (auto* tool = activeToolForEvents())
        tool->documentMouseExit (SxPointerEvent::fromMouseEvent (e));
}
