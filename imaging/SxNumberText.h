#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The one text form of numbers in stored records, independent of the process's locale.

    Every stored pair, preset and project depends on these exact texts, so they never go through
    printf, iostreams or JUCE's own number conversions.
*/
struct SxNumberText
{
    /** A double as C "%g" gives it in the "C" locale: 6 significant digits, trailing zeros dropped,
        exponent form when the exponent is below -4 or at least 6 ("0.5", "1e-05", "1.23457e+06", "-0").
        Every NaN is "nan", infinities are "inf" and "-inf". */
    static juce::String fromDouble (double value);

    /** C atoi of the text: leading white space, an optional sign, then decimal digits up to the first
        other character; 0 without digits. Values beyond the int32 range saturate. */
    static int toInt (const juce::String& text) noexcept;

    /** The decimal floating-point number at the start of the text after leading white space (optional
        sign, fraction and exponent; "nan", "inf" and "infinity" in any letter case); 0 without one.
        Overflow gives an infinity, underflow a zero. */
    static double toDouble (const juce::String& text) noexcept;
};
