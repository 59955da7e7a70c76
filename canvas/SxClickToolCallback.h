#pragma once

#include "imaging/QuadPoint.h"

class SxClickTool;

/** Hears the single clicks of a click tool on the canvas. */
class SxClickToolCallback
{
public:
    virtual ~SxClickToolCallback() = default;

    /** A click at the point, in image coordinates. */
    virtual void addTileAtClick (SxClickTool* tool, const QuadPoint& imagePoint, bool shiftDown) = 0;
};
