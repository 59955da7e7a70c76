/*
 * Computes one value of an easing curve from the elapsed time, keeping no state between calls. The
 * type is checked first and a non-positive duration answered next, so the divisions by d that
 * follow are defined. Most curves work on p, the fraction of the duration, or on u, which runs
 * from 0 to 2 so that an in-out curve changes halves at 1.
 */
#include "toolkit/SxEasing.h"

#include <juce_core/juce_core.h>

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr float backOvershoot = 1.70158f;

// Four parabolas joined end to end: each later branch shifts p to its own centre and adds that
// arc's turning value. At p = 0.5 the second applies: 0.5 - 0.5455 = -0.0455, squared and times
// 7.5625 is 0.0156, so the result is b + 0.7656c.
float bounceOut (float t, float b, float c, float d)
{
    float p = t / d;

    if (p < 1.0f / 2.75f)
        return c * (7.5625f * p * p) + b;

    if (p < 2.0f / 2.75f)
    {
        p -= 1.5f / 2.75f;
        return c * (7.5625f * p * p + 0.75f) + b;
    }

    if (p < 2.5f / 2.75f)
    {
        p -= 2.25f / 2.75f;
        return c * (7.5625f * p * p + 0.9375f) + b;
    }

    p -= 2.625f / 2.75f;
    return c * (7.5625f * p * p + 0.984375f) + b;
}

// The quarter-period shift makes this -1 at q = 0, which is what brings the elastic curves to b or
// b + c there.
float elasticTerm (float q, float d, float period) { return std::sin ((q * d - period / 4.0f) * (2.0f * pi) / period); }
} // namespace

float ease (int type, float t, float b, float c, float d)
{
    if (! SxEaseType::isValid (type))
    {
        jassertfalse;
        return 0.0f;
    }

    // A zero duration would divide by zero; the animation is simply over.
    if (! (d > 0.0f))
        return b + c;

    const float p = t / d;
    const float u = t / (d / 2.0f);
    const float s = backOvershoot;
    const float s2 = backOvershoot * 1.525f;

    switch (type)
    {
        case SxEaseType::sineIn:
            return -c * std::cos (p * (pi / 2.0f)) + c + b;
        case SxEaseType::sineOut:
            return c * std::sin (p * (pi / 2.0f)) + b;
        case SxEaseType::sineInOut:
            return -c / 2.0f * (std::cos (pi * p) - 1.0f) + b;

        case SxEaseType::quadIn:
            return c * p * p + b;
        case SxEaseType::quadOut:
            return -c * p * (p - 2.0f) + b;
        case SxEaseType::quadInOut:
            if (u < 1.0f)
                return c / 2.0f * u * u + b;
            // Both halves meet at u = 1: here 0 * -2 - 1 = -1, giving b + c / 2.
            return -c / 2.0f * ((u - 1.0f) * (u - 3.0f) - 1.0f) + b;

        case SxEaseType::circIn:
            // A time past d would make the root's argument negative and the result NaN; jmax holds
            // it at 0.
            return -c * (std::sqrt (juce::jmax (0.0f, 1.0f - p * p)) - 1.0f) + b;
        case SxEaseType::circOut:
            return c * std::sqrt (juce::jmax (0.0f, 1.0f - (p - 1.0f) * (p - 1.0f))) + b;
        case SxEaseType::circInOut:
            if (u < 1.0f)
                return -c / 2.0f * (std::sqrt (juce::jmax (0.0f, 1.0f - u * u)) - 1.0f) + b;
            return c / 2.0f * (std::sqrt (juce::jmax (0.0f, 1.0f - (u - 2.0f) * (u - 2.0f))) + 1.0f) + b;

        case SxEaseType::backIn:
            return c * p * p * ((s + 1.0f) * p - s) + b;
        case SxEaseType::backOut:
        {
            // Overshoots the end: at p = 0.5, q = -0.5 and the result is about b + 1.088c.
            const float q = p - 1.0f;
            return c * (q * q * ((s + 1.0f) * q + s) + 1.0f) + b;
        }
        case SxEaseType::backInOut:
            if (u < 1.0f)
                return c / 2.0f * (u * u * ((s2 + 1.0f) * u - s2)) + b;
            else
            {
                const float v = u - 2.0f;
                return c / 2.0f * (v * v * ((s2 + 1.0f) * v + s2) + 2.0f) + b;
            }

        case SxEaseType::elasticIn:
        {
            // The formula leaves up to c / 1024 at the start, so the start value is returned
            // exactly.
            if (t == 0.0f)
                return b;
            if (p == 1.0f)
                return b + c;
            const float q = p - 1.0f;
            const float period = 0.3f * d;
            return -c * std::pow (2.0f, 10.0f * q) * elasticTerm (q, d, period) + b;
        }
        case SxEaseType::elasticOut:
        {
            if (t == 0.0f)
                return b;
            if (p == 1.0f)
                return b + c;
            const float period = 0.3f * d;
            return c * std::pow (2.0f, -10.0f * p) * elasticTerm (p, d, period) + c + b;
        }
        case SxEaseType::elasticInOut:
        {
            if (t == 0.0f)
                return b;
            if (u == 2.0f)
                return b + c;
            const float w = u - 1.0f;
            const float period = 0.45f * d;
            if (u < 1.0f)
                return -c / 2.0f * std::pow (2.0f, 10.0f * w) * elasticTerm (w, d, period) + b;
            return c / 2.0f * std::pow (2.0f, -10.0f * w) * elasticTerm (w, d, period) + c + b;
        }

        case SxEaseType::bounceIn:
            // The bounce-out curve reversed in time and value: at t = 0 the helper gives c,
            // leaving b.
            return c - bounceOut (d - t, 0.0f, c, d) + b;
        case SxEaseType::bounceOut:
            return bounceOut (t, b, c, d);
        case SxEaseType::bounceInOut:
            // Each half is a whole bounce at double speed and half height; they meet at b + c / 2.
            if (t < d / 2.0f)
                return (c - bounceOut (d - 2.0f * t, 0.0f, c, d)) / 2.0f + b;
            return bounceOut (2.0f * t - d, 0.0f, c, d) / 2.0f + c / 2.0f + b;

        default:
            break;
    }

    return 0.0f;
}
