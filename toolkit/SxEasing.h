#pragma once

/** The easing curves of every animation in the toolkit.

    Types, as `ease` takes them:
      0 sine in,      1 sine out,      2 sine in-out,
      3 quadratic in, 4 quadratic out, 5 quadratic in-out,
      6 circular in,  7 circular out,  8 circular in-out,
      9 back in,     10 back out,     11 back in-out,
     12 elastic in,  13 elastic out,  14 elastic in-out,
     15 bounce in,   16 bounce out,   17 bounce in-out.
*/
namespace SxEaseType
{
enum
{
    sineIn = 0,
    sineOut,
    sineInOut,
    quadIn,
    quadOut,
    quadInOut,
    circIn,
    circOut,
    circInOut,
    backIn,
    backOut,
    backInOut,
    elasticIn,
    elasticOut,
    elasticInOut,
    bounceIn,
    bounceOut,
    bounceInOut,
    numTypes
};

/** True for the types 0 to 17. */
inline bool isValid (int type) { return type >= 0 && type < numTypes; }
} // namespace SxEaseType

/** Value of easing curve `type` at time t (0 to d) for start value b, change c and duration d.

    A duration of 0 or less gives the end value b + c. An unknown type gives 0 (and asserts in debug
    builds, since no caller should pass one).
*/
float ease (int type, float t, float b, float c, float d);
