#include "canvas/CropInsideComponent.h"

#include "canvas/CropController.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxImageRgbaBytes.h"
#include "toolkit/SxUiImages.h"

#include <cmath>
#include <memory>

namespace
{
constexpr float cornerGrab = 20.0f;    // how near a press must be to a corner, and the smallest frame side
constexpr float repaintMargin = 45.0f; // covers the frame lines and the corner pictures
constexpr int resizeBoxWhenShrinking = 4;

bool isUnset (const PixelRect& r)
{
    return r == PixelRect::empty() || (r.left == 0.0f && r.top == 0.0f && r.right == 0.0f && r.bottom == 0.0f);
}

float trunc (float v) { return std::trunc (v); }

juce::Rectangle<int> wholePixels (const PixelRect& r)
{
    return { (int) r.left, (int) r.top, (int) (r.right - r.left + 1.0f), (int) (r.bottom - r.top + 1.0f) };
}

juce::Rectangle<int> grownBy (juce::Rectangle<float> r, float margin)
{
    return r.expanded (margin).getSmallestIntegerContainer();
}

juce::Rectangle<float> spanning (float x0, float y0, float x1, float y1)
{
    return juce::Rectangle<float>::leftTopRightBottom (juce::jmin (x0, x1), juce::jmin (y0, y1), juce::jmax (x0, x1),
                                                       juce::jmax (y0, y1));
}

juce::Rectangle<float> asRectangle (const PixelRect& r) { return spanning (r.left, r.top, r.right, r.bottom); }
} // namespace

//==============================================================================
CropInsideComponent::CropInsideComponent (CropController& ownerPanel) : SxComponent (juce::String()), owner (ownerPanel)
{
}

CropInsideComponent::~CropInsideComponent() = default;

juce::Point<int> CropInsideComponent::wholePixelSize (const PixelRect& r)
{
    return { (int) (r.right - r.left + 1.0f), (int) (r.bottom - r.top + 1.0f) };
}

bool CropInsideComponent::isLaidOut() const noexcept { return ! isUnset (imageArea); }

void CropInsideComponent::repaintArea (juce::Rectangle<int> area) { repaint (area); }

//==============================================================================
// Lay-out

void CropInsideComponent::initRectangle()
{
    if (isLaidOut() || ! owner.hasSourcePixels())
        return;

    const SxImageRgbaBytes& source = *owner.sourceImage;
    const int cw = getWidth(), ch = getHeight();
    const float W = (float) source.getWidth(), H = (float) source.getHeight();

    // Margins: 10 px on the shorter side, kept in proportion on the other.
    const float s = juce::jmin ((float) cw / W, (float) ch / H);
    const float a = W / H;
    const float mx = a < 1.0f ? 10.0f * a : 10.0f;
    const float my = a < 1.0f ? 10.0f : 10.0f / a;

    // The fit the canvas uses.
    const PixelRect fitted = fitPictureRect (source.getWidth(), source.getHeight(), s);
    const float ox = fitted.left, oy = fitted.top;
    const float fw = fitted.right - fitted.left, fh = fitted.bottom - fitted.top;

    // First rectangle, inside the margins.
    const float L1 = ox + mx, T1 = oy + my;
    const float R1 = L1 + trunc (fw + 1.0f) - 1.0f - 2.0f * mx;
    const float B1 = T1 + trunc (fh + 1.0f) - 1.0f - 2.0f * my;

    // Centred in the component.
    const int w1 = (int) (R1 - L1 + 1.0f), h1 = (int) (B1 - T1 + 1.0f);
    PixelRect area;
    area.left = (float) ((cw - w1) / 2) + mx;
    area.top = (float) ((ch - h1) / 2) + my;
    area.right = area.left + (float) (w1 - 1) - 2.0f * mx;
    area.bottom = area.top + (float) (h1 - 1) - 2.0f * my;

    if (area.right < area.left || area.bottom < area.top)
    {
        // Too small for the margins: the fit scaled by 0.85, centred without margins.
        const PixelRect small { 0.85f * ox, 0.85f * oy, 0.85f * (ox + fw), 0.85f * (oy + fh) };
        const auto w0 = (int) (small.right - small.left + 1.0f), h0 = (int) (small.bottom - small.top + 1.0f);

        // A normalised rectangle needs a last pixel apart from the first on each axis.
        if (w0 < 2 || h0 < 2)
            return;

        area.left = (float) ((cw - w0) / 2);
        area.top = (float) ((ch - h0) / 2);
        area.right = area.left + (float) (w0 - 1);
        area.bottom = area.top + (float) (h0 - 1);
    }

    const auto size = wholePixelSize (area);

    if (size.x < 2 || size.y < 2)
        return;

    imageArea = area;
    cropRect = area;

    // The project's resampler with box averaging when shrinking, on a copy of the source.
    std::unique_ptr<SxImageRgbaBytes> copy (new SxImageRgbaBytes (source));

    if (copy->resizeImage ((int) ((float) size.x * 1.5f), (int) ((float) size.y * 1.5f), resizeBoxWhenShrinking))
        displayPicture = copy->createJuceImage();
}

//==============================================================================
// Rectangles and aspect

void CropInsideComponent::setNormalisedRectangle (const PixelRect& n)
{
    initRectangle();

    const bool finite =
        std::isfinite (n.left) && std::isfinite (n.top) && std::isfinite (n.right) && std::isfinite (n.bottom);

    if (! isLaidOut() || ! finite || ! (n.right > n.left) || ! (n.bottom > n.top))
        return;

    const auto size = wholePixelSize (imageArea);
    const float sx = (float) (size.x - 1), sy = (float) (size.y - 1);

    cropRect = { imageArea.left + n.left * sx, imageArea.top + n.top * sy, imageArea.left + n.right * sx,
                 imageArea.top + n.bottom * sy };
    repaintArea (getLocalBounds());
}

PixelRect CropInsideComponent::getNormalisedRectangle() const
{
    if (! isLaidOut())
        return { 0.0f, 0.0f, 1.0f, 1.0f };

    const auto size = wholePixelSize (imageArea);
    const float sx = (float) (size.x - 1), sy = (float) (size.y - 1);

    return { (cropRect.left - imageArea.left) / sx, (cropRect.top - imageArea.top) / sy,
             1.0f - (imageArea.right - cropRect.right) / sx, 1.0f - (imageArea.bottom - cropRect.bottom) / sy };
}

float CropInsideComponent::getAspectRatio() const
{
    switch (aspectMode)
    {
        case 0:
        {
            const auto size = wholePixelSize (imageArea);
            return (float) size.x / (float) size.y;
        }
        case 2:
            return 0.6666667f;
        case 3:
            return 1.5f;
        case 4:
            return 0.75f;
        case 5:
            return 1.25f;
        case 6:
            return 1.777777f;
        default:
            return 1.0f;
    }
}

void CropInsideComponent::setAspectMode (int mode)
{
    aspectMode = mode;
    initRectangle();

    if (mode == 0 || ! isLaidOut())
        return;

    const auto size = wholePixelSize (imageArea);
    const float g = getAspectRatio() / ((float) size.x / (float) size.y);
    constexpr float side = 0.79999995f;

    if (g >= 1.0f)
        setNormalisedRectangle ({ 0.1f, 0.5f - side / g / 2.0f, 0.9f, 0.5f + side / g / 2.0f });
    else
        setNormalisedRectangle ({ 0.5f - side * g / 2.0f, 0.1f, 0.5f + side * g / 2.0f, 0.9f });
}

juce::Point<float> CropInsideComponent::constrainWidth (juce::Point<float> size) const
{
    if (aspectMode == 0)
        return size;

    const float r = getAspectRatio();

    if (size.x < size.y)
        size.y = r * size.x;
    else
        size.x = r * size.y;

    return size;
}

juce::Point<float> CropInsideComponent::constrainHeight (juce::Point<float> size) const
{
    if (aspectMode == 0)
        return size;

    const auto whole = wholePixelSize (imageArea);
    return { size.x, size.x / (getAspectRatio() / ((float) whole.x / (float) whole.y)) };
}

//==============================================================================
// Mouse

void CropInsideComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.getPosition();
    lastPointerPoint = QuadPoint ((float) position.x, (float) position.y);
    dragMode = noDrag;

    if (isLaidOut())
    {
        const juce::Point<float> p (lastPointerPoint.x, lastPointerPoint.y);
        const auto size = wholePixelSize (cropRect);
        const float r = cropRect.left + (float) size.x - 1.0f, b = cropRect.top + (float) size.y - 1.0f;
        const juce::Point<float> corners[] = {
            { cropRect.left, cropRect.top }, { r, cropRect.top }, { cropRect.left, b }, { r, b }
        };

        for (int i = 0; i < 4 && dragMode == noDrag; ++i)
            if (p.getDistanceFrom (corners[i]) <= cornerGrab)
                dragMode = i + 1;

        if (dragMode == noDrag && ! isUnset (cropRect) && p.x >= cropRect.left && p.x <= cropRect.right &&
            p.y >= cropRect.top && p.y <= cropRect.bottom)
            dragMode = moveFrame;
    }

    repaintArea (getLocalBounds());
}

void CropInsideComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode < topLeftCorner || dragMode > moveFrame || ! isLaidOut())
        return;

    const auto areaSize = wholePixelSize (imageArea);
    const float aR = imageArea.left + (float) areaSize.x - 1.0f;
    const float aB = imageArea.top + (float) areaSize.y - 1.0f;
    const auto position = e.getPosition();
    const juce::Point<float> p ((float) juce::jlimit ((int) imageArea.left, (int) aR, position.x),
                                (float) juce::jlimit ((int) imageArea.top, (int) aB, position.y));
    const PixelRect before = cropRect;

    if (dragMode == moveFrame)
    {
        juce::Point<float> d (lastPointerPoint.x - p.x, lastPointerPoint.y - p.y);

        if (cropRect.left - d.x < imageArea.left)
            d.x = juce::jmin (cropRect.left - imageArea.left, d.x);
        if (cropRect.right - d.x > aR)
            d.x = juce::jmax (cropRect.right - aR, d.x);
        if (cropRect.top - d.y < imageArea.top)
            d.y = juce::jmin (cropRect.top - imageArea.top, d.y);
        if (cropRect.bottom - d.y > aB)
            d.y = juce::jmax (cropRect.bottom - aB, d.y);

        cropRect = { cropRect.left - d.x, cropRect.top - d.y, cropRect.right - d.x, cropRect.bottom - d.y };
        lastPointerPoint = QuadPoint (p.x, p.y);
        repaintMove (before);
        return;
    }

    const bool movesLeft = dragMode == topLeftCorner || dragMode == bottomLeftCorner;
    const bool movesTop = dragMode == topLeftCorner || dragMode == topRightCorner;
    const juce::Point<float> fixed (movesLeft ? cropRect.right : cropRect.left,
                                    movesTop ? cropRect.bottom : cropRect.top);

    auto clampToArea = [&] (juce::Point<float> q)
    { return juce::Point<float> (juce::jlimit (imageArea.left, aR, q.x), juce::jlimit (imageArea.top, aB, q.y)); };

    auto q = clampToArea (p);
    q.x = movesLeft ? juce::jmin (q.x, fixed.x - cornerGrab) : juce::jmax (q.x, fixed.x + cornerGrab);
    q.y = movesTop ? juce::jmin (q.y, fixed.y - cornerGrab) : juce::jmax (q.y, fixed.y + cornerGrab);
    q = clampToArea (q);

    const auto size = constrainWidth ({ std::abs (q.x - fixed.x), std::abs (q.y - fixed.y) });

    if (movesLeft)
        cropRect.left = fixed.x - size.x;
    else
        cropRect.right = fixed.x + size.x;

    if (movesTop)
        cropRect.top = fixed.y - size.y;
    else
        cropRect.bottom = fixed.y + size.y;

    lastPointerPoint = QuadPoint (p.x, p.y);
    repaintCornerDrag (before, fixed);
}

void CropInsideComponent::repaintCornerDrag (const PixelRect& before, juce::Point<float> fixed)
{
    const bool movesLeft = dragMode == topLeftCorner || dragMode == bottomLeftCorner;
    const bool movesTop = dragMode == topLeftCorner || dragMode == topRightCorner;
    const float oldX = movesLeft ? before.left : before.right, newX = movesLeft ? cropRect.left : cropRect.right;
    const float oldY = movesTop ? before.top : before.bottom, newY = movesTop ? cropRect.top : cropRect.bottom;

    // The moving horizontal side, old and new, out to the fixed corner's x; then the vertical side.
    const auto horizontal =
        juce::Rectangle<float>::leftTopRightBottom (juce::jmin (oldX, newX, fixed.x), juce::jmin (oldY, newY),
                                                    juce::jmax (oldX, newX, fixed.x), juce::jmax (oldY, newY));
    const auto vertical =
        juce::Rectangle<float>::leftTopRightBottom (juce::jmin (oldX, newX), juce::jmin (oldY, newY, fixed.y),
                                                    juce::jmax (oldX, newX), juce::jmax (oldY, newY, fixed.y));

    repaintArea (grownBy (horizontal, repaintMargin));
    repaintArea (grownBy (vertical, repaintMargin));
}

void CropInsideComponent::repaintMove (const PixelRect& before)
{
    const auto oldRect = asRectangle (before), newRect = asRectangle (cropRect);

    juce::RectangleList<int> dirty;
    dirty.add (grownBy (oldRect, repaintMargin));
    dirty.add (grownBy (newRect, repaintMargin));

    // What lies well inside both frames shows the same pixels before and after.
    const auto inside = oldRect.getIntersection (newRect).reduced (repaintMargin);

    if (! inside.isEmpty())
        dirty.subtract (juce::Rectangle<int>::leftTopRightBottom (
            (int) std::ceil (inside.getX()), (int) std::ceil (inside.getY()), (int) std::floor (inside.getRight()),
            (int) std::floor (inside.getBottom())));

    for (const auto& r : dirty)
        repaintArea (r);
}

//==============================================================================
// Painting

void CropInsideComponent::paint (juce::Graphics& g)
{
    if (! isLaidOut() || ! displayPicture.isValid())
        return;

    const auto area = wholePixels (imageArea);
    const auto frame = wholePixels (cropRect);
    const int pw = displayPicture.getWidth(), ph = displayPicture.getHeight();

    // The photo outside the frame.
    {
        juce::Graphics::ScopedSaveState state (g);
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        g.excludeClipRegion (frame);
        g.drawImage (displayPicture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, pw, ph);
    }

    // Dimmed everywhere, then bright again inside the frame.
    {
        juce::Graphics::ScopedSaveState state (g);
        // The framework's opacity replaces a colour's alpha, so the 0.6 is multiplied in.
        g.setColour (juce::Colour ((juce::uint8) 15, (juce::uint8) 15, (juce::uint8) 15, (juce::uint8) 160)
                         .withMultipliedAlpha (0.6f));
        g.fillRect (area);
        g.reduceClipRegion (frame);
        g.setOpacity (1.0f);
        g.drawImage (displayPicture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, pw, ph);
    }

    const float x0 = cropRect.left, y0 = cropRect.top;
    const float x1 = x0 + trunc (cropRect.right - cropRect.left + 1.0f);
    const float y1 = y0 + trunc (cropRect.bottom - cropRect.top + 1.0f);

    g.setColour (juce::Colours::white);
    g.drawLine (x0, y0, x1, y0, 3.0f);
    g.drawLine (x1, y0, x1, y1, 3.0f);
    g.drawLine (x1, y1, x0, y1, 3.0f);
    g.drawLine (x0, y1, x0, y0, 3.0f);

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    const std::pair<const char*, juce::Point<float>> corners[] = {
        { "crop.corner.top.left", { x0, y0 } },
        { "crop.corner.top.right", { x1, y0 } },
        { "crop.corner.bottom.left", { x0, y1 } },
        { "crop.corner.bottom.right", { x1, y1 } },
    };

    for (const auto& [role, at] : corners)
    {
        const auto picture = SxUiImages::get (role);
        g.drawImage (picture, (int) trunc (at.x - 10.0f), (int) trunc (at.y - 10.0f), 20, 20, 0, 0, picture.getWidth(),
                     picture.getHeight());
    }
}
