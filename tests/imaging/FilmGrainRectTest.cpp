// A rectangle of grain holds the bytes of the whole mask's grain there, and nothing else changes.

#include "imaging/SxFilmGrain.h"
#include "imaging/SxImageRgbaBytes.h"

#include <gtest/gtest.h>

#include <limits>

TEST (FilmGrainRect, HoldsTheBytesOfTheWholeMask)
{
    struct Case
    {
        int width, height;
        float grainSize, scale;
        int left, top, right, bottom;
    };
    // Small scales put several lattice cells between neighbouring pixels; rectangles start mid-cell, cross
    // the mask's two halves, reach past its edges or hold one pixel. A scale of 0 gives the neutral grain.
    const Case cases[] {
        { 301, 97, 1.8f, 0.05f, 37, 10, 250, 80 }, { 301, 97, 1.8f, 1.0f, 1, 47, 299, 49 },
        { 301, 97, 1.8f, 6.0f, 133, 0, 171, 96 },  { 301, 97, 1.8f, 1.0f, -20, -5, 40, 300 },
        { 64, 1, 1.8f, 1.0f, 5, 0, 5, 0 },         { 120, 60, 1.8f, 0.0f, 10, 10, 50, 50 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.width << "x" << c.height << " scale " << c.scale << " rect " << c.left
                                         << "," << c.top << " " << c.right << "," << c.bottom);
        SxImageAlphaByte whole (c.width, c.height);
        generateGrain (whole, 4711, c.grainSize, c.scale);

        SxImageAlphaByte part (c.width, c.height);
        for (int i = 0; i < c.width * c.height; ++i)
            part.pixels[i] = 3;
        fillGrainNoiseRect (part, 4711, c.left, c.top, c.right, c.bottom, c.grainSize, c.scale);

        int wrong = 0, outsideTouched = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                const auto byte = part.pixels[y * c.width + x];
                if (inside && byte != whole.pixels[y * c.width + x])
                    ++wrong;
                if (! inside && byte != 3)
                    ++outsideTouched;
            }
        EXPECT_EQ (wrong, 0);
        EXPECT_EQ (outsideTouched, 0);
    }
}
