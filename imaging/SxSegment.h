#pragma once

#include "imaging/QuadPoint.h"

#include <juce_core/juce_core.h>

class SxPropertySet;

/** A line segment between two points, with an exact integer crossing test. */
class SxSegment
{
public:
    SxSegment() = default;
    SxSegment (const QuadPoint& p1, const QuadPoint& p2) : mPt1 (p1), mPt2 (p2) {}
    SxSegment (const SxSegment&) = default;
    SxSegment& operator= (const SxSegment&) = default;
    virtual ~SxSegment() = default;

    /** Writes "mPt1.x", "mPt1.y", "mPt2.x", "mPt2.y" as a nested record under the key. */
    virtual void saveProperties (SxPropertySet& parent, const juce::String& key) const;

    /** Reads the nested record under the key; leaves the segment as it is when the key holds no record. */
    virtual void loadProperties (const SxPropertySet& parent, const juce::String& key);

    /** Whether the segments cross, on coordinates truncated to whole pixels; touching at an end point
        counts, parallel and collinear segments do not. On a crossing, point receives where. */
    bool intersects (const SxSegment& other, QuadPoint& point) const;

    /** 0 for crossing segments, otherwise the smallest distance from an end point of one segment to the
        other segment, at most 65535. */
    float distanceTo (const SxSegment& other) const;

    QuadPoint mPt1;
    QuadPoint mPt2;
};
