#pragma once

/** A point or size of the placement geometry. The weight and the three further floats travel with the
    point through every copy but no computation reads them: a newly made point has weight 1 and zeros. */
struct QuadPoint
{
    float x = 0.0f;
    float y = 0.0f;
    float weight = 1.0f;
    float reserved[3] = { 0.0f, 0.0f, 0.0f };

    QuadPoint() = default;
    QuadPoint (float px, float py) : x (px), y (py) {}
};
