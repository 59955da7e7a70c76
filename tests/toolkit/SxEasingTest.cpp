/*
 * Checks the easing function by sampling it at chosen times and comparing the results with end
 * values, known points and the expected shape of each curve. Most checks use start 0, change 1 and
 * duration 1, so time and result both read as fractions; others use negative changes and longer
 * durations to show that scaling holds. Curves are addressed by number, so several loops depend on
 * the numbering being contiguous.
 */
#include "toolkit/SxEasing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Valid types run from 0 to 17, which makes 18 and -1 the nearest unknown values on either side.
constexpr int numCurves = 18;

float extremeOnGrid (int type, bool maximum)
{
    float best = ease (type, 0.0f, 0.0f, 1.0f, 1.0f);

    for (int i = 0; i <= 100000; ++i)
    {
        // Time is computed from the index rather than summed up, so rounding does not build up and
        // the last sample is exactly 1.
        const float v = ease (type, (float) i / 100000.0f, 0.0f, 1.0f, 1.0f);
        best = maximum ? std::max (best, v) : std::min (best, v);
    }

    return best;
}
} // namespace

TEST (SxEasing, EveryCurveStartsAtBAndEndsAtBPlusC)
{
    struct Case
    {
        float b, c, d;
    };

    for (const auto& k : { Case { 0.0f, 1.0f, 1.0f }, Case { 3.0f, -7.5f, 400.0f }, Case { -20.0f, 250.0f, 16.0f } })
        for (int type = 0; type < numCurves; ++type)
        {
            SCOPED_TRACE ("type " + std::to_string (type) + ", d " + std::to_string (k.d));
            // The tolerance grows with the size of the change but never drops below 1.0e-4: a
            // change of 250 allows 0.025.
            const float tolerance = 1.0e-4f * std::max (1.0f, std::abs (k.c));
            EXPECT_NEAR (ease (type, 0.0f, k.b, k.c, k.d), k.b, tolerance);
            EXPECT_NEAR (ease (type, k.d, k.b, k.c, k.d), k.b + k.c, tolerance);
        }
}

TEST (SxEasing, UnknownTypesGiveZeroAndEmptyDurationsGiveTheEnd)
{
    EXPECT_EQ (ease (18, 0.5f, 2.0f, 3.0f, 1.0f), 0.0f);
    EXPECT_EQ (ease (-1, 0.5f, 2.0f, 3.0f, 1.0f), 0.0f);

    for (int type = 0; type < numCurves; ++type)
    {
        // The result is start plus change, 2 + 3 = 5, even at time 0. A zero or negative duration
        // counts as already finished and must not lead to a division.
        EXPECT_EQ (ease (type, 0.0f, 2.0f, 3.0f, 0.0f), 5.0f) << "type " << type;
        EXPECT_EQ (ease (type, 1.0f, 2.0f, 3.0f, -10.0f), 5.0f) << "type " << type;
    }
}

// Anchors read off the published equations with b 0 and c 1.
TEST (SxEasing, AnchorValues)
{
    EXPECT_NEAR (extremeOnGrid (SxEaseType::backOut, true), 1.1000f, 5.0e-5f);
    EXPECT_NEAR (extremeOnGrid (SxEaseType::backIn, false), -0.1000f, 5.0e-5f);

    struct Anchor
    {
        int type;
        float p, expected;
    };

    // The bounce touches 1 at 1 / 2.75 and has dropped to 0.75 + 0.015625 by the halfway point.
    // The bounceIn anchor is the mirror image, 1 - 1 = 0.
    const Anchor anchors[] = {
        { SxEaseType::elasticOut, 0.5f, 1.015625f },
        { SxEaseType::bounceOut, 0.5f, 0.765625f },
        { SxEaseType::bounceOut, 1.0f / 2.75f, 1.0f },
        { SxEaseType::quadInOut, 0.5f, 0.5f },
        { SxEaseType::circInOut, 0.5f, 0.5f },
        { SxEaseType::sineInOut, 0.5f, 0.5f },
        { SxEaseType::quadIn, 0.5f, 0.25f },
        { SxEaseType::quadOut, 0.5f, 0.75f },
        { SxEaseType::bounceIn, 1.0f - 1.0f / 2.75f, 0.0f },
    };

    for (const auto& a : anchors)
        EXPECT_NEAR (ease (a.type, a.p, 0.0f, 1.0f, 1.0f), a.expected, 1.0e-5f) << "type " << a.type << " at " << a.p;
}

TEST (SxEasing, InOutCurvesAreContinuousAtTheMidpoint)
{
    // Circular in-out is vertical at the midpoint, so its neighbours lie further apart.
    for (int type : { SxEaseType::sineInOut, SxEaseType::quadInOut, SxEaseType::circInOut, SxEaseType::backInOut,
                      SxEaseType::bounceInOut })
    {
        // For the circular curve the two samples come out near 0.499 and 0.501, a gap of about
        // 0.002, which the 4.0e-3 tolerance admits.
        const float before = ease (type, 0.5f - 1.0e-6f, 0.0f, 1.0f, 1.0f);
        const float after = ease (type, 0.5f + 1.0e-6f, 0.0f, 1.0f, 1.0f);
        EXPECT_NEAR (before, after, 4.0e-3f) << "type " << type;
        EXPECT_LE (before, after) << "type " << type;
    }
}

TEST (SxEasing, SineQuadraticAndCircularCurvesNeverTurnBack)
{
    // Relies on the sine, quadratic and circular types being numbered from 0 up to circInOut
    // without a gap.
    for (int type = 0; type <= SxEaseType::circInOut; ++type)
    {
        float previous = ease (type, 0.0f, 10.0f, 90.0f, 300.0f);

        for (int i = 1; i <= 3000; ++i)
        {
            const float v = ease (type, (float) i * 0.1f, 10.0f, 90.0f, 300.0f);
            ASSERT_GE (v, previous - 1.0e-4f) << "type " << type << " at t " << (float) i * 0.1f;
            previous = v;
        }
    }
}

TEST (SxEasing, ElasticAndBounceCurvesLeaveTheRange)
{
    // Elastic curves overshoot both ways; the bounces touch the end value and come back.
    EXPECT_GT (extremeOnGrid (SxEaseType::elasticOut, true), 1.0f);
    EXPECT_LT (extremeOnGrid (SxEaseType::elasticIn, false), 0.0f);
    EXPECT_LT (ease (SxEaseType::bounceOut, 0.5f, 0.0f, 1.0f, 1.0f),
               ease (SxEaseType::bounceOut, 1.0f / 2.75f, 0.0f, 1.0f, 1.0f));
}
