#include "imaging/SxNumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
bool isCSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

// Needs zero-terminated text: the final '\0' is no space, so it ends the loop.
const char* skipSpace (const char* p) noexcept
{
    while (isCSpace (*p))
        ++p;

    return p;
}

/** Drops trailing zeros of a fraction, and its point when nothing is left after it. */
void trimFraction (std::string& digits)
{
    // Zeros of a whole number carry value: "100000" must stay as it is.
    if (digits.find ('.') == std::string::npos)
        return;

    // The point is not a '0', so the search finds something: "0.500000" ends at the 5, "1.00000"
    // at the point, which is then dropped too.
    auto end = digits.find_last_not_of ('0');

    if (digits[end] == '.')
        --end;

    digits.erase (end + 1);
}

/** Overflow or underflow of a number that from_chars matched but could not represent: the decimal
    exponent of its first significant digit decides. */
double outOfRange (const char* first, const char* last, bool negative) noexcept
{
    // Power of ten of the first nonzero digit: 2 for "123.4", -3 for "0.001".
    long long magnitude = 0;
    bool seenPoint = false, seenSignificant = false;
    auto p = first;

    for (; p < last && (isDigit (*p) || *p == '.'); ++p)
    {
        if (*p == '.')
        {
            seenPoint = true;
        }
        else if (! seenSignificant)
        {
            if (*p != '0')
            {
                seenSignificant = true;
                magnitude = seenPoint ? magnitude - 1 : 0;
            }
            else if (seenPoint)
            {
                --magnitude;
            }
        }
        else if (! seenPoint)
        {
            ++magnitude;
        }
    }

    long long exponent = 0;

    if (p < last && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negativeExponent = (*p == '-');

        if (*p == '-' || *p == '+')
            ++p;

        // The cap keeps a very long exponent from overflowing.
        for (; p < last && isDigit (*p); ++p)
            exponent = std::min (exponent * 10 + (*p - '0'), 1000000000LL);

        if (negativeExponent)
            exponent = -exponent;
    }

    // The number is known to be beyond double's range, so the sign of the sum is enough: "1e400"
    // gives 400 and infinity, "0.001e-400" gives -403 and zero.
    const double result = (magnitude + exponent >= 0) ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -result : result;
}
} // namespace

//==============================================================================
juce::String SxNumberText::fromDouble (double value)
{
    if (std::isnan (value))
        return "nan";

    if (std::isinf (value))
        return value < 0 ? "-inf" : "inf";

    constexpr int precision = 6;
    char buffer[400];

    // The exponent of the e-style form, after rounding to the precision, chooses the style.
    auto sci = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::scientific, precision - 1);
    const auto* e = static_cast<const char*> (std::memchr (buffer, 'e', (size_t) (sci.ptr - buffer)));
    jassert (e != nullptr);
    int exponent = 0;
    // from_chars rejects a '+', so it is stepped over; a '-' stays and makes the exponent
    // negative.
    std::from_chars (e + (e[1] == '+' ? 2 : 1), sci.ptr, exponent);

    // 999999.7 rounds to 1.00000e+06, so its exponent is 6 and it becomes "1e+06".
    if (exponent >= -4 && exponent < precision)
    {
        // Overwrites the text that e points into, so the exponent has to be read first. 0.5 has
        // exponent -1 and gets 6 decimals.
        auto fixed =
            std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, precision - 1 - exponent);
        std::string digits (buffer, (size_t) (fixed.ptr - buffer));
        trimFraction (digits);
        return juce::String (digits.c_str());
    }

    std::string mantissa (buffer, (size_t) (e - buffer));
    trimFraction (mantissa);
    mantissa.append (e, (size_t) (sci.ptr - e));
    return juce::String (mantissa.c_str());
}

int SxNumberText::toInt (const juce::String& text) noexcept
{
    auto p = skipSpace (text.toRawUTF8());
    const bool negative = (*p == '-');

    if (*p == '-' || *p == '+')
        ++p;

    // One past the int32 range is enough to know the result saturates.
    constexpr long long limit = 2147483648LL;
    long long magnitude = 0;

    for (; isDigit (*p); ++p)
        magnitude = std::min (magnitude * 10 + (*p - '0'), limit);

    // -2147483648 fits an int but +2147483648 does not, hence the one less below.
    if (negative)
        return (int) -magnitude;

    return (int) std::min (magnitude, limit - 1);
}

double SxNumberText::toDouble (const juce::String& text) noexcept
{
    auto p = skipSpace (text.toRawUTF8());
    const bool negative = (*p == '-');

    if (*p == '-' || *p == '+')
        ++p;

    // from_chars takes a '-' of its own, which would accept "--1" and "+-1".
    if (*p == '-')
        return 0.0;

    const auto end = p + std::strlen (p);
    double value = 0.0;
    const auto result = std::from_chars (p, end, value, std::chars_format::general);

    if (result.ec == std::errc::result_out_of_range)
        return outOfRange (p, result.ptr, negative);

    if (result.ec != std::errc())
        return 0.0;

    return negative ? -value : value;
}
