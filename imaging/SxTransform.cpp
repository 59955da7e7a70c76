/*
 * Places a rotated rectangle on an image and does the geometry around it: drawing it into masks,
 * hit and overlap tests, handle drags and refitting. The centre, scale and orientation are the
 * source; update() derives the four corners and the coefficients that map image points to the unit
 * square. The mask-drawing methods call update() themselves, while the tests, bounds and handle
 * points read the corners as they stand, so update() must run after a field changes, and also
 * after rescale or dragHandle. Apart from a counter of clipper runs, no state is shared between
 * transforms.
 */
#include "imaging/SxTransform.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxSegment.h"

#include <clipper.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
// Counts only the intersections that get past the early exits to the clipper. It is atomic because
// const queries on different threads may add to it.
std::atomic<int64_t> clipperRuns { 0 };

// The clipper works on integers: 1/4096 px keeps the area of a rotated 1 x 1 quad, and coordinates up to
// the limit stay far inside the clipper's 62-bit range.
constexpr double clipperScale = 4096.0;
constexpr float clipperCoordinateLimit = 67108864.0f; // 2^26 px

bool isFinite (const QuadPoint& p) { return std::isfinite (p.x) && std::isfinite (p.y); }

struct FloatBox
{
    float minX, minY, maxX, maxY;
};

FloatBox cornerBox (const QuadPoint (&corners)[4])
{
    FloatBox b { corners[0].x, corners[0].y, corners[0].x, corners[0].y };
    for (int i = 1; i < 4; ++i)
    {
        b.minX = std::min (b.minX, corners[i].x);
        b.minY = std::min (b.minY, corners[i].y);
        b.maxX = std::max (b.maxX, corners[i].x);
        b.maxY = std::max (b.maxY, corners[i].y);
    }
    return b;
}

// The corners are stored as left pair, then right pair, so the outline is walked 0, 1, 3, 2;
// taking them in index order would make the contour cross itself.
ClipperLib::Path clipperContour (const QuadPoint (&corners)[4])
{
    ClipperLib::Path path;
    for (int index : { 0, 1, 3, 2 })
        path.emplace_back ((ClipperLib::cInt) std::llround ((double) corners[index].x * clipperScale),
                           (ClipperLib::cInt) std::llround ((double) corners[index].y * clipperScale));
    return path;
}

bool withinClipperRange (const QuadPoint (&corners)[4])
{
    // Written as a negated "within", so a NaN coordinate also counts as out of range.
    for (const auto& p : corners)
        if (! (std::abs (p.x) <= clipperCoordinateLimit && std::abs (p.y) <= clipperCoordinateLimit))
            return false;
    return true;
}

// Brightens m by value's share of what is left up to 255: m 128 with value 128 gives 128 + 128 *
// 127 / 255 = 191. For a value in 0..255 the result never drops below m or passes 255, so callers
// must keep value in that range.
uint8_t screenCombine (uint8_t m, int32_t value) { return (uint8_t) (m + value * (255 - m) / 255); }
} // namespace

//==============================================================================
float pointDistance (const QuadPoint& a, const QuadPoint& b)
{
    return std::sqrt (square (a.x - b.x) + square (a.y - b.y));
}

QuadPoint midPoint (const QuadPoint& a, const QuadPoint& b) { return { (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f }; }

void normalizeVector3 (float& x, float& y, float& z)
{
    const float length = std::sqrt (x * x + y * y + z * z);
    // A zero vector has no direction and is left as it is, which avoids dividing by zero.
    if (length == 0.0f)
        return;
    x /= length;
    y /= length;
    z /= length;
}

// An axis whose old size is 0 has no ratio and keeps its component. From 100 x 50 to 200 x 200 the
// ratios are 2 and 4: the larger mode scales both axes by 4, the smaller by 2. Fitting also uses 2
// and adds half the space left over, so the point (10, 10) goes to (20, 70).
void rescaleVector (QuadPoint& v, QuadPoint newSize, QuadPoint oldSize, RescaleMode mode)
{
    const bool hasRx = oldSize.x != 0.0f;
    const bool hasRy = oldSize.y != 0.0f;
    const float rx = hasRx ? newSize.x / oldSize.x : 1.0f;
    const float ry = hasRy ? newSize.y / oldSize.y : 1.0f;

    // The uniform factor of the axes that have a ratio.
    auto uniform = [&] (bool larger)
    {
        if (hasRx && hasRy)
            return larger ? std::max (rx, ry) : std::min (rx, ry);
        return hasRx ? rx : ry;
    };

    switch (mode)
    {
        case rescalePerAxis:
            v.x *= rx;
            v.y *= ry;
            break;
        case rescaleUniformLarger:
        case rescaleUniformSmaller:
        {
            const float s = uniform (mode == rescaleUniformLarger);
            if (hasRx)
                v.x *= s;
            if (hasRy)
                v.y *= s;
            break;
        }
        case rescaleFitAndCentre:
        {
            const float s = uniform (false);
            if (hasRx)
                v.x = v.x * s + (newSize.x - s * oldSize.x) / 2.0f;
            if (hasRy)
                v.y = v.y * s + (newSize.y - s * oldSize.y) / 2.0f;
            break;
        }
        default:
            break;
    }
}

// Compares with two exact values and measures nothing, so a rectangle without width elsewhere does
// not count as empty.
bool isEmptyRect (const PixelRect& rect)
{
    return rect == PixelRect::empty() || rect == PixelRect (0.0f, 0.0f, 0.0f, 0.0f);
}

//==============================================================================
void SxTransform::update()
{
    const float s = (float) std::sin (orientation);
    const float c = (float) std::cos (orientation);
    const float halfW = scale.x / 2.0f;
    const float halfH = scale.y / 2.0f;

    const float ax = halfW * c, ay = halfW * -s;  // centre to the right edge
    const float bx = halfH * -s, by = halfH * -c; // centre to the top edge

    // The order is top left, bottom left, top right, bottom right, and the rest of the class
    // relies on it. Image y runs down, so a positive orientation turns the quad counter-clockwise
    // on screen.
    corners[0] = { center.x + bx - ax, center.y + by - ay };
    corners[1] = { center.x - bx - ax, center.y - by - ay };
    corners[2] = { center.x + bx + ax, center.y + by + ay };
    corners[3] = { center.x - bx + ax, center.y - by + ay };
    updateUnitMap();
}

// Prepares mapToUnit: corner 0 is the origin, the edge to corner 2 gives the u axis, and the edge
// to corner 1 gives v through its distance from that axis (k). A width or height of 0 leaves
// coefficients that are not finite; the overlap tests call hasArea first for that reason.
void SxTransform::updateUnitMap()
{
    const float e1x = corners[2].x - corners[0].x, e1y = corners[2].y - corners[0].y;
    const float e2x = corners[1].x - corners[0].x, e2y = corners[1].y - corners[0].y;
    const float e3x = corners[3].x - corners[0].x, e3y = corners[3].y - corners[0].y;
    const float length = std::sqrt (e1x * e1x + e1y * e1y);

    mapOrigin = corners[0];
    mapInvLength = 1.0f / length;
    const float ex = e1x / length, ey = e1y / length;
    mapAxis[0] = ex;
    mapAxis[1] = ey;

    const float t = (e2x * ex + e2y * ey) / length;
    mapShear = -t;
    const float k = ex * e2y - ey * e2x;
    mapInvCross = 1.0f / k;

    // d is the v of corner 3 before correction. In a parallelogram corner 3 is the sum of both
    // edges, so d is 1 and both corrections come to 0, apart from rounding.
    const float d = (ex * e3y - ey * e3x) / k;
    mapCorrectionU = ((e3x * ex + e3y * ey) / length - t * d - 1.0f) / d;
    mapCorrectionV = d - 1.0f;
}

// The centre is a position and takes the centring offset of the fit mode; the scale is a size and
// must not, so it gets the plain smaller factor. The corners stay old until update() runs.
void SxTransform::rescale (QuadPoint newSize, QuadPoint oldSize, RescaleMode mode)
{
    rescaleVector (center, newSize, oldSize, mode);
    rescaleVector (scale, newSize, oldSize, mode == rescaleFitAndCentre ? rescaleUniformSmaller : mode);
}

// Right and bottom name the last pixel inside, so corners from x 10 to 20 give 10 to 19. The
// minimum starts at 50000 or less and the maximum at 0 or more, so a quad wholly left of the image
// has a right edge of -1.
PixelRect SxTransform::getBounds() const
{
    int32_t minX = truncToInt (std::min (corners[0].x, 50000.0f));
    int32_t minY = truncToInt (std::min (corners[0].y, 50000.0f));
    int32_t maxX = truncToInt (std::max (corners[0].x, 0.0f));
    int32_t maxY = truncToInt (std::max (corners[0].y, 0.0f));

    for (int i = 1; i < 4; ++i)
    {
        const auto& p = corners[i];
        if (p.x < (float) minX)
            minX = truncToInt (p.x);
        if (p.x > (float) maxX)
            maxX = truncToInt (p.x);
        if (p.y < (float) minY)
            minY = truncToInt (p.y);
        if (p.y > (float) maxY)
            maxY = truncToInt (p.y);
    }

    // maxX and maxY start at 0 or above, so the subtraction cannot wrap.
    return { (float) minX, (float) minY, (float) (maxX - 1), (float) (maxY - 1) };
}

// Projects the point on the u axis, takes its distance from that axis as v, then removes the
// shear. For an upright 100 x 50 quad with corner 0 at the origin, (25, 10) becomes (0.25, 0.2).
// Results outside 0..1 are kept, since the soft edge needs them.
void SxTransform::mapToUnit (float& x, float& y) const
{
    const float dx = x - mapOrigin.x;
    const float dy = y - mapOrigin.y;
    float u = (dx * mapAxis[0] + dy * mapAxis[1]) * mapInvLength;
    const float v = (dy * mapAxis[0] - dx * mapAxis[1]) * mapInvCross;
    u = u + v * mapShear;
    x = u / (v * mapCorrectionU + 1.0f);
    y = v / (u * mapCorrectionV + 1.0f);
}

// Blends along the left and right edges by v, then between them by u, so (1, 1) gives corner 3.
// For a parallelogram this undoes mapToUnit.
void SxTransform::mapFromUnit (float& u, float& v) const
{
    const float leftX = corners[0].x + v * (corners[1].x - corners[0].x);
    const float leftY = corners[0].y + v * (corners[1].y - corners[0].y);
    const float rightX = corners[2].x + v * (corners[3].x - corners[2].x);
    const float rightY = corners[2].y + v * (corners[3].y - corners[2].y);
    const float px = leftX + u * (rightX - leftX);
    const float py = leftY + u * (rightY - leftY);
    u = px;
    v = py;
}

float SxTransform::coverageAt (bool soft, float x, float y) const
{
    float u = x, v = y;
    mapToUnit (u, v);
    return coverageAtUnit (soft, u, v);
}

float SxTransform::coverageAtUnit (bool soft, float u, float v) const
{
    const float hard = (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f) ? 1.0f : 0.0f;
    if (! soft)
        return hard;

    // Unit distances outside the quad are turned into pixels, and coverage falls to 0 over one
    // pixel: at width 100, u = 1.005 is half a pixel out and gives 0.5 if v is inside.
    const float w = scale.x, h = scale.y;
    float du = u > 1.0f ? w * (u - 1.0f) : (u < 0.0f ? -u * w : 0.0f);
    float dv = v > 1.0f ? h * (v - 1.0f) : (v < 0.0f ? -v * h : 0.0f);
    du = std::min (du, 1.0f);
    dv = std::min (dv, 1.0f);

    const float cov = (1.0f - du) * (1.0f - dv);
    return cov >= 1.0f ? hard : cov;
}

// Uses the soft test, so a point less than a pixel outside can still count as inside.
bool SxTransform::containsPoint (const QuadPoint& p) const { return coverageAt (true, p.x, p.y) != 0.0f; }

namespace
{
// The quad's bounds grown by 2 pixels, limited to the mask and then to the clip rectangle. The last
// limit to the mask keeps a clip rectangle that reaches outside the mask from walking off its memory.
bool maskArea (const SxTransform& quad, const SxImageAlphaByte& mask, const PixelRect* clip, int32_t& x0, int32_t& y0,
               int32_t& x1, int32_t& y1)
{
    PixelRect box = quad.getBounds();
    // getBounds truncates and takes 1 off, so a right corner at 20.7 gives 19. The margin brings
    // it to 21, the last column the soft edge of an upright quad can reach.
    if (! isEmptyRect (box))
        box = { box.left - 2.0f, box.top - 2.0f, box.right + 2.0f, box.bottom + 2.0f };

    clipRectToBounds (box, PixelRect::wholeImage (mask.width, mask.height));
    if (clip != nullptr)
        clipRectToBounds (box, *clip);

    return pixelRange (box, mask.width, mask.height, x0, y0, x1, y1);
}
} // namespace

void SxTransform::fillCoverageInto (SxImageAlphaByte& mask, const PixelRect* clip, bool soft)
{
    // Must come before the bands start: they only read the corners and the map, and each band
    // writes only its own rows.
    update();

    int32_t x0, y0, x1, y1;
    if (! maskArea (*this, mask, clip, x0, y0, x1, y1))
        return;

    // Each row is its own, so the rows fill in bands.
    forEachRowBand (y0, y1, rowBandCount (y0, y1, 16),
                    [&] (int, int firstRow, int endRow)
                    {
                        for (int32_t y = firstRow; y < endRow; ++y)
                        {
                            uint8_t* row = mask.pixels + (size_t) y * (size_t) mask.width;
                            for (int32_t x = x0; x <= x1; ++x)
                            {
                                const float cov = coverageAt (soft, (float) x, (float) y);
                                if (cov != 0.0f)
                                    row[x] = screenCombine (row[x], truncToInt (cov * 255.0f));
                            }
                        }
                    });
}

void SxTransform::warpMaskInto (SxImageAlphaByte& destination, const SxImageAlphaByte& source, const PixelRect* clip,
                                bool softEdge, bool bilinear, float opacity)
{
    update();

    const int32_t sw = source.width, sh = source.height;
    // Checked after update(), so the corners are current even when there is nothing to draw.
    if (sw <= 0 || sh <= 0 || source.pixels == nullptr)
        return;

    int32_t x0, y0, x1, y1;
    if (! maskArea (*this, destination, clip, x0, y0, x1, y1))
        return;

    const float fw = (float) sw, fh = (float) sh;
    for (int32_t y = y0; y <= y1; ++y)
    {
        uint8_t* row = destination.pixels + (size_t) y * (size_t) destination.width;
        for (int32_t x = x0; x <= x1; ++x)
        {
            float u = (float) x, v = (float) y;
            mapToUnit (u, v);
            // The negated form also skips NaN coordinates, which would otherwise go on to index
            // the source.
            if (! (u >= 0.0f && u < 1.0f && v >= 0.0f && v < 1.0f))
                continue;

            const float sx = u * fw, sy = v * fh;
            // u < 1 can still round up to the full width in the product: stay on the last column.
            const int32_t ix = std::min (truncToInt (sx), sw - 1);
            int32_t value;

            if (! bilinear)
            {
                const int32_t iy = std::min (truncToInt (sy), sh - 1);
                value = source.pixels[(size_t) iy * (size_t) sw + (size_t) ix];
            }
            else
            {
                const int32_t iy = clampTo (truncToInt (sy), 0, sh - 1);
                const int32_t iy2 = iy < sh - 1 ? iy + 1 : iy;
                const int32_t ix2 = ix < sw - 1 ? ix + 1 : ix;
                // Fractions are in 1/256 steps: sx = 2.5 reads columns 2 and 3 with fx = 128, so
                // bytes 100 and 200 blend to (100 * 128 + 200 * 128 + 127) >> 8 = 150. On the last
                // column or row the neighbour is the pixel itself, so no read leaves the source.
                const int32_t fx = truncToInt ((sx - (float) truncToInt (sx)) * 256.0f);
                const int32_t fy = truncToInt ((sy - (float) iy) * 256.0f);

                auto rowValue = [&] (int32_t r)
                {
                    const uint8_t* p = source.pixels + (size_t) r * (size_t) sw;
                    return (p[ix] * (256 - fx) + p[ix2] * fx + 127) >> 8;
                };
                value = (rowValue (iy) * (256 - fy) + rowValue (iy2) * fy + 127) >> 8;
            }

            // The clamp keeps value in the range screenCombine needs when opacity is above 1 or
            // negative: 200 at 1.5 gives 255, not 300.
            if (opacity != 1.0f)
                value = clampTo (truncToInt ((float) value * opacity), 0, 255);

            row[x] = screenCombine (row[x], value);
        }
    }
    (void) softEdge; // only pixels inside the quad are drawn, so a soft edge has nothing to add
}

//==============================================================================
bool SxTransform::hasArea() const
{
    if (! (std::isfinite (scale.x) && std::isfinite (scale.y) && std::isfinite (orientation)))
        return false;
    if (scale.x == 0.0f || scale.y == 0.0f || ! isFinite (center))
        return false;
    // Finite fields can still overflow into corners that are not finite, and the mapping and the
    // clipper work from the corners.
    for (const auto& p : corners)
        if (! isFinite (p))
            return false;
    return true;
}

bool SxTransform::overlaps (const SxTransform& other) const
{
    if (! hasArea() || ! other.hasArea())
        return false;

    auto allInside = [] (const SxTransform& container, const SxTransform& quad)
    {
        for (const auto& p : quad.corners)
            if (! container.containsPoint (p))
                return false;
        return true;
    };

    // Containment is tried first because it needs no clipper run, and either quad may be the inner
    // one.
    if (allInside (*this, other) || allInside (other, *this))
        return true;
    return ! isEmptyRect (getIntersectionBounds (other));
}

PixelRect SxTransform::getIntersectionBounds (const SxTransform& other) const
{
    if (! hasArea() || ! other.hasArea())
        return PixelRect::empty();

    const FloatBox a = cornerBox (corners), b = cornerBox (other.corners);
    // Separate boxes rule out an intersection cheaply; boxes that merely touch go on to the
    // clipper.
    if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY)
        return PixelRect::empty();

    // Quads this far out report no intersection, so overlaps then rests on its containment test
    // alone.
    if (! withinClipperRange (corners) || ! withinClipperRange (other.corners))
        return PixelRect::empty();

    ++clipperRuns;

    // Non-zero filling lets a flipped quad (reversed winding) count as its mirror image.
    ClipperLib::Clipper clipper;
    clipper.AddPath (clipperContour (corners), ClipperLib::ptSubject, true);
    clipper.AddPath (clipperContour (other.corners), ClipperLib::ptClip, true);
    ClipperLib::Paths result;
    if (! clipper.Execute (ClipperLib::ctIntersection, result, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
        return PixelRect::empty();

    // Two convex quads meet in at most one polygon.
    if (result.empty() || result.front().empty())
        return PixelRect::empty();

    const auto& contour = result.front();
    ClipperLib::cInt minX = contour[0].X, maxX = contour[0].X, minY = contour[0].Y, maxY = contour[0].Y;
    for (const auto& p : contour)
    {
        minX = std::min (minX, p.X);
        maxX = std::max (maxX, p.X);
        minY = std::min (minY, p.Y);
        maxY = std::max (maxY, p.Y);
    }

    // These are true edge coordinates, not the last-pixel form that getBounds returns.
    return { (float) ((double) minX / clipperScale), (float) ((double) minY / clipperScale),
             (float) ((double) maxX / clipperScale), (float) ((double) maxY / clipperScale) };
}

// Tries the cheap cases first: a quad corner in the rectangle, then the whole rectangle in the
// quad. The edge test is still needed for shapes that cross like a plus sign, where neither has a
// corner inside the other. An empty rectangle skips only the first test.
bool SxTransform::intersectsRect (const PixelRect& rect) const
{
    if (! hasArea())
        return false;

    if (! isEmptyRect (rect))
        for (int index : { 0, 2, 1, 3 })
        {
            const auto& p = corners[index];
            if (rect.left <= p.x && p.x <= rect.right && rect.top <= p.y && p.y <= rect.bottom)
                return true;
        }

    const QuadPoint leftTop { rect.left, rect.top }, leftBottom { rect.left, rect.bottom };
    const QuadPoint rightTop { rect.right, rect.top }, rightBottom { rect.right, rect.bottom };

    if (containsPoint (leftTop) && containsPoint (leftBottom) && containsPoint (rightTop) &&
        containsPoint (rightBottom))
        return true;

    // Any crossing of an edge of the quad with an edge of the rectangle means they touch, wherever it lies.
    const SxSegment quadEdges[] = {
        { corners[0], corners[1] }, { corners[1], corners[3] }, { corners[3], corners[2] }, { corners[2], corners[0] }
    };
    const SxSegment rectEdges[] = {
        { leftBottom, leftTop }, { leftBottom, rightBottom }, { rightBottom, rightTop }, { rightTop, leftTop }
    };

    for (const auto& q : quadEdges)
        for (const auto& r : rectEdges)
        {
            QuadPoint crossing;
            if (q.intersects (r, crossing))
                return true;
        }
    return false;
}

QuadPoint SxTransform::getHandlePoint (int index) const
{
    switch (index)
    {
        case 0:
        case 1:
        case 2:
        case 3:
            return corners[index];
        case 4:
            return midPoint (corners[0], corners[2]);
        case 5:
            return midPoint (corners[1], corners[3]);
        case 6:
            return midPoint (corners[0], corners[1]);
        case 7:
            return midPoint (corners[2], corners[3]);
        default:
            return center;
    }
}

// Resizes from a corner (0 to 3) or an edge middle (4 to 7), measuring the pointer from the
// opposite corner or edge in the quad's own axes. Dragging past that anchor stops at the minimum
// size. The corners still show the old quad on return.
void SxTransform::dragHandle (int index, QuadPoint pointer, bool constrain, bool sizeOnly, float minimumWidth,
                              float minimumHeight)
{
    if (index < 0 || index > 7)
        return;

    const float s = (float) std::sin (orientation);
    const float c = (float) std::cos (orientation);
    const float oldW = scale.x, oldH = scale.y;
    const float aspect = oldW / oldH;
    const bool aspectUsable = std::isfinite (aspect) && aspect != 0.0f;

    // The pointer relative to the anchor, along the width (X) and down the height (Y).
    auto project = [&] (const QuadPoint& anchor, float& X, float& Y)
    {
        const float dx = pointer.x - anchor.x, dy = pointer.y - anchor.y;
        X = c * dx - s * dy;
        Y = s * dx + c * dy;
    };

    float X, Y;
    if (index < 4)
    {
        project (corners[3 - index], X, Y);
        const float sw = (index == 2 || index == 3) ? 1.0f : -1.0f;
        const float sh = (index == 1 || index == 3) ? 1.0f : -1.0f;
        float w = std::max (sw * X, minimumWidth);
        float h = std::max (sh * Y, minimumHeight);

        if (constrain && aspectUsable)
        {
            // The side that is larger for the old aspect wins and the other grows to match, so
            // neither falls below its minimum: at aspect 2, 300 x 100 becomes 300 x 150 and 100 x
            // 100 becomes 200 x 100.
            if (std::abs (w) > std::abs (aspect * h))
                h = std::copysign (std::abs (w) / std::abs (aspect), h);
            else
                w = std::copysign (std::abs (aspect) * std::abs (h), w);
        }

        scale.x = w;
        scale.y = h;
        if (sizeOnly)
            return;

        // The centre moves half the growth towards the dragged corner, which keeps the opposite
        // corner in place.
        const float halfDW = (w - oldW) / 2.0f, halfDH = (h - oldH) / 2.0f;
        center.x += sw * halfDW * c + sh * halfDH * s;
        center.y += sw * halfDW * -s + sh * halfDH * c;
        return;
    }

    static constexpr int anchors[] = { 5, 4, 7, 6 }; // the middle of the opposite edge
    project (getHandlePoint (anchors[index - 4]), X, Y);

    const bool alongHeight = index == 4 || index == 5;
    const float towards = (index == 5 || index == 7) ? 1.0f : -1.0f;
    const float oldSize = alongHeight ? oldH : oldW;
    const float minimum = alongHeight ? minimumHeight : minimumWidth;
    float size = std::max (towards * (alongHeight ? Y : X), minimum);

    // With constrain the far edge moves as much as the dragged one and the centre stays: at width
    // 100, a pointer 120 from the far edge gives 2 * 120 - 100 = 140. Without it the width is 120
    // and the centre moves by 10.
    if (constrain)
        size = std::max (2.0f * size - oldSize, minimum); // grows about the centre, still no smaller than allowed
    else
    {
        const float half = (size - oldSize) / 2.0f;
        if (alongHeight)
        {
            center.x += towards * half * s;
            center.y += towards * half * c;
        }
        else
        {
            center.x += towards * half * c;
            center.y += towards * half * -s;
        }
    }

    (alongHeight ? scale.y : scale.x) = size;
}

// Carries each corner to the same relative place in the new reference, then builds a rectangle
// again from the result, which may be sheared when the references differ in proportion. This
// quad's corners and the old reference's map must be current on entry.
void SxTransform::refitToReference (const SxTransform& newReference, const SxTransform& oldReference)
{
    QuadPoint p[4];
    for (int k = 0; k < 4; ++k)
    {
        float x = corners[k].x, y = corners[k].y;
        oldReference.mapToUnit (x, y);
        newReference.mapFromUnit (x, y);
        p[k] = { x, y };
    }

    const float width = SxSegment (p[1], p[0]).distanceTo (SxSegment (p[3], p[2]));
    const float height = SxSegment (p[1], p[3]).distanceTo (SxSegment (p[0], p[2]));
    scale = { width, height };
    center = midPoint (p[0], p[3]);

    // The angle is taken from the longer side.
    if (height < width)
    {
        const QuadPoint m = midPoint (p[0], p[1]);
        // The vector from the left edge's middle to the centre runs along the width, a quarter
        // turn ahead of the height direction used in the other branch, so pi / 2 comes off. The
        // longer side gives the longer vector, which rounding disturbs less.
        orientation = std::atan2 (center.x - m.x, center.y - m.y) - 1.57079637f;
    }
    else
    {
        const QuadPoint m = midPoint (p[0], p[2]);
        orientation = std::atan2 (center.x - m.x, center.y - m.y);
    }

    update();
}

namespace SxTransformDiagnostics
{
int64_t getClipperRunCount() { return clipperRuns.load(); }
} // namespace SxTransformDiagnostics
