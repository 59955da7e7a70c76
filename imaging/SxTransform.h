#pragma once

#include "imaging/PixelRect.h"
#include "imaging/QuadPoint.h"

#include <cstdint>

class SxImageAlphaByte;

/** How a position or vector follows a change of image size; r = new size / old size per axis. */
enum RescaleMode : int
{
    rescalePerAxis = 1,        ///< p.x * r.x, p.y * r.y
    rescaleUniformLarger = 2,  ///< p * max (r.x, r.y)
    rescaleUniformSmaller = 3, ///< p * min (r.x, r.y)
    rescaleFitAndCentre = 4    ///< p * s + (new - s * old) / 2 with s the smaller ratio
};

inline float square (float x) { return x * x; }

float pointDistance (const QuadPoint& a, const QuadPoint& b);

/** Halfway between a and b, as a new point (weight 1). */
QuadPoint midPoint (const QuadPoint& a, const QuadPoint& b);

/** Makes (x, y, z) unit length; a zero vector is left as it is rather than turned into NaNs. */
void normalizeVector3 (float& x, float& y, float& z);

/** Applies a RescaleMode to a position or vector. An axis whose old size is 0 has no ratio and keeps its
    value; the uniform modes then use the other axis' ratio alone. Unknown modes leave v unchanged. */
void rescaleVector (QuadPoint& v, QuadPoint newSize, QuadPoint oldSize, RescaleMode mode);

/** True for the unset rectangle (50000, 50000, -50000, -50000) and for four zeros. */
bool isEmptyRect (const PixelRect& rect);

/** A rotated rectangle on the image: centre, size and orientation, with its corners and an inverse map
    from image coordinates to the quad's own unit square, both cached by update().

    At orientation 0 corner 0 is the top-left, 1 the bottom-left, 2 the top-right and 3 the bottom-right;
    a growing orientation turns the quad counter-clockwise on the screen. u runs from corner 0 towards
    corner 2, v from corner 0 towards corner 1. */
class SxTransform
{
public:
    SxTransform() = default;
    SxTransform (const SxTransform&) = default;
    SxTransform& operator= (const SxTransform&) = default;
    virtual ~SxTransform() = default;

    /** Recomputes the corners and the unit-map cache from centre, scale and orientation. */
    virtual void update();

    /** Recomputes only the unit-map cache, from the corners as they stand. update() ends with it; a quad
        whose corners were set by hand gets the general map (shear and correction terms) of any convex quad. */
    void updateUnitMap();

    /** Carries centre and size to a new image size (the size takes no centring offset under mode 4).
        Does not update. */
    virtual void rescale (QuadPoint newSize, QuadPoint oldSize, RescaleMode mode);

    /** Integer bounding box of the corners, as (min.x, min.y, max.x - 1, max.y - 1). */
    PixelRect getBounds() const;

    void mapToUnit (float& x, float& y) const;
    void mapFromUnit (float& u, float& v) const;

    /** 1 inside the quad, 0 outside; with soft, a linear fall-off over one pixel outside each edge. */
    float coverageAt (bool soft, float x, float y) const;
    /** coverageAt for a point already mapped to the unit square. */
    float coverageAtUnit (bool soft, float u, float v) const;

    /** The soft coverage of the point is not 0. */
    bool containsPoint (const QuadPoint& p) const;

    /** Screen-combines the quad's coverage into the mask over its bounds grown by 2 pixels. */
    void fillCoverageInto (SxImageAlphaByte& mask, const PixelRect* clip, bool soft);

    /** Draws the source mask stretched over the quad into the destination with a screen combine. */
    void warpMaskInto (SxImageAlphaByte& destination, const SxImageAlphaByte& source, const PixelRect* clip,
                       bool softEdge, bool bilinear, float opacity);

    //==============================================================================
    /** The two quads share area. Zero-size and non-finite quads share none. */
    bool overlaps (const SxTransform& other) const;

    /** Bounding box of the polygon the two quads have in common, or the empty rectangle. */
    PixelRect getIntersectionBounds (const SxTransform& other) const;

    /** The quad and the rectangle touch (rubber-band selection). */
    bool intersectsRect (const PixelRect& rect) const;

    /** Corners 0-3, then the middles of the top (4), bottom (5), left (6) and right (7) edges. */
    QuadPoint getHandlePoint (int index) const;

    /** Resizes the quad from a handle towards the pointer, keeping the opposite corner or edge in place
        (or, with constrain on an edge, the centre). Does not update. */
    void dragHandle (int index, QuadPoint pointer, bool constrain, bool sizeOnly, float minimumWidth,
                     float minimumHeight);

    /** Carries the quad along when the quad it was placed in changed. Updates. */
    void refitToReference (const SxTransform& newReference, const SxTransform& oldReference);

    //==============================================================================
    QuadPoint center { 0.0f, 0.0f };
    double orientation = 0.0;
    QuadPoint scale { 100.0f, 100.0f };
    QuadPoint corners[4] = { { 0.0f, 0.0f }, { 0.0f, 0.0f }, { 0.0f, 0.0f }, { 0.0f, 0.0f } };

    float mapShear = 0.0f;
    float mapCorrectionU = 0.0f;
    float mapCorrectionV = 0.0f;
    QuadPoint mapOrigin { 0.0f, 0.0f };
    float mapInvLength = 0.0f;
    float mapAxis[2] = { 0.0f, 0.0f };
    float mapInvCross = 0.0f;

private:
    bool hasArea() const;
};

namespace SxTransformDiagnostics
{
/** How many times the polygon clipper has run in this process (the bounding-box pre-check skips it). */
int64_t getClipperRunCount();
} // namespace SxTransformDiagnostics
