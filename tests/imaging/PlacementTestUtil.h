#pragma once

#include "imaging/SxPlacement.h"

namespace placement_test
{
constexpr double pi = 3.14159265358979323846;

/** An updated placement of the given centre, size and orientation. */
inline SxPlacement makeQuad (float cx, float cy, float w, float h, double angle = 0.0)
{
    SxPlacement q;
    q.center = { cx, cy };
    q.scale = { w, h };
    q.orientation = angle;
    q.update();
    return q;
}
} // namespace placement_test
