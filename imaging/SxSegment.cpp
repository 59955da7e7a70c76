/*
 * Tests two segments for a crossing, measures the gap between them, and stores a segment as a
 * nested property record. The distance first asks the crossing test, which works on truncated
 * whole-pixel coordinates, and only without a crossing measures end points against segments in
 * floating point. Saving and loading share the same four key names, so these must change together.
 */
#include "imaging/SxSegment.h"

#include "imaging/SxPixelMath.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxTransform.h"

#include <algorithm>
#include <memory>

namespace
{
// Products of three coordinates of the saturated int32 range need more than 64 bits; 128-bit
// arithmetic gives the same results wherever 64 bits suffice and stays exact beyond.
using Wide = __int128;

// A zero on either side gives false, so an end point lying on the other line isn't rejected.
bool sameSideStrictly (Wide a, Wide b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

// Rounds to nearest, halves away from zero, given offset = |d| / 2: 7 / 2 becomes (7 + 1) / 2 = 4,
// and -7 / 2 becomes -4.
Wide roundedQuotient (Wide n, Wide d, Wide offset) { return (n < 0 ? n - offset : n + offset) / d; }

float pointToSegment (const QuadPoint& p, const QuadPoint& a, const QuadPoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    // A zero-length segment would make the division below 0 / 0.
    if (dx == 0.0f && dy == 0.0f)
        return pointDistance (p, a);

    // Projects p onto the line, with t running from 0 at a to 1 at b: for a (0, 0), b (10, 0), p
    // (5, 3), t = 50 / 100 = 0.5 and the distance is 3.
    const float t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    if (t < 0.0f)
        return pointDistance (p, a);
    if (t > 1.0f)
        return pointDistance (p, b);
    return pointDistance (p, QuadPoint (a.x + t * dx, a.y + t * dy));
}
} // namespace

bool SxSegment::intersects (const SxSegment& other, QuadPoint& point) const
{
    const Wide x1 = truncToInt (mPt1.x), y1 = truncToInt (mPt1.y);
    const Wide x2 = truncToInt (mPt2.x), y2 = truncToInt (mPt2.y);
    const Wide x3 = truncToInt (other.mPt1.x), y3 = truncToInt (other.mPt1.y);
    const Wide x4 = truncToInt (other.mPt2.x), y4 = truncToInt (other.mPt2.y);

    // a1 * x + b1 * y + c1 is zero on this segment's line and has opposite signs on its two sides.
    const Wide a1 = y2 - y1, b1 = x1 - x2, c1 = x2 * y1 - x1 * y2;
    if (sameSideStrictly (a1 * x3 + b1 * y3 + c1, a1 * x4 + b1 * y4 + c1))
        return false;

    const Wide a2 = y4 - y3, b2 = x3 - x4, c2 = x4 * y3 - x3 * y4;
    if (sameSideStrictly (a2 * x1 + b2 * y1 + c2, a2 * x2 + b2 * y2 + c2))
        return false;

    // Zero for parallel lines and for a segment that truncates to a single point; returning here
    // also avoids dividing by zero.
    const Wide d = a1 * b2 - a2 * b1;
    if (d == 0)
        return false;

    const Wide offset = (d < 0 ? -d : d) / 2;
    point = QuadPoint ((float) roundedQuotient (b1 * c2 - b2 * c1, d, offset),
                       (float) roundedQuotient (a2 * c1 - a1 * c2, d, offset));
    return true;
}

float SxSegment::distanceTo (const SxSegment& other) const
{
    QuadPoint crossing;
    if (intersects (other, crossing))
        return 0.0f;

    // Without a crossing, the shortest gap always involves an end point, so four measurements
    // suffice.
    return std::min ({ 65535.0f, pointToSegment (mPt1, other.mPt1, other.mPt2),
                       pointToSegment (mPt2, other.mPt1, other.mPt2), pointToSegment (other.mPt1, mPt1, mPt2),
                       pointToSegment (other.mPt2, mPt1, mPt2) });
}

void SxSegment::saveProperties (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet record;
    record.setFloatValue ("mPt1.x", mPt1.x);
    record.setFloatValue ("mPt1.y", mPt1.y);
    record.setFloatValue ("mPt2.x", mPt2.x);
    record.setFloatValue ("mPt2.y", mPt2.y);
    std::unique_ptr<juce::XmlElement> xml (record.createPlistXml());
    parent.setValue (key, xml.get());
}

void SxSegment::loadProperties (const SxPropertySet& parent, const juce::String& key)
{
    std::unique_ptr<juce::XmlElement> xml (parent.getXmlValue (key));
    if (xml == nullptr)
        return;

    SxPropertySet record;
    record.restoreFromPlistXml (*xml);
    // A coordinate absent from an existing record becomes 0, not its previous value.
    mPt1 = QuadPoint ((float) record.getDoubleValue ("mPt1.x", 0.0), (float) record.getDoubleValue ("mPt1.y", 0.0));
    mPt2 = QuadPoint ((float) record.getDoubleValue ("mPt2.x", 0.0), (float) record.getDoubleValue ("mPt2.y", 0.0));
}
