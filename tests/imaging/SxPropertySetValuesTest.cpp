// The text form of values: what the setters store and how the reads parse it back.

#include "PropertySetTestUtils.h"
#include "imaging/SxNumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale>

using namespace juce;
using tessaly::test::pairsOf;

namespace
{
struct TextCase
{
    double value;
    const char* text;
};

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// Numbers keep six significant digits without trailing zeros, and turn to exponent form below
// 0.0001 or when rounding reaches a million: 999999.7 becomes 1e+06. Zero and infinity keep their
// sign, while a NaN loses it.
const TextCase textCases[] = {
    { 42, "42" },
    { -7, "-7" },
    { 0.5, "0.5" },
    { 100, "100" },
    { 123.4567, "123.457" },
    { 1.0 / 3.0, "0.333333" },
    { (double) 0.1f, "0.1" },
    { 0.0001, "0.0001" },
    { 1e-5, "1e-05" },
    { 999999.7, "1e+06" },
    { 1234567, "1.23457e+06" },
    { 1234.5678, "1234.57" },
    { -0.0, "-0" },
    { 0.0, "0" },
    { nan, "nan" },
    { -nan, "nan" },
    { inf, "inf" },
    { -inf, "-inf" },
};

/** Switches the process (C and C++) to a locale with a decimal comma for the scope. */
struct ScopedCommaLocale
{
    ScopedCommaLocale()
    {
        const auto* name = std::setlocale (LC_ALL, "de_DE.UTF-8");
        // A locale name that is accepted does not prove that the decimal comma is in force, so the
        // separator itself is checked.
        available = name != nullptr && std::strcmp (std::localeconv()->decimal_point, ",") == 0;

        // std::locale::global returns the locale it replaces, which the destructor needs to undo
        // the change.
        if (available)
            previousGlobal = std::locale::global (std::locale ("de_DE.UTF-8"));
    }

    ~ScopedCommaLocale()
    {
        // Runs even when available is false, because setlocale may have switched the locale
        // although the separator was not a comma. The C++ locale was changed only when available
        // is true.
        std::setlocale (LC_ALL, "C");

        if (available)
            std::locale::global (previousGlobal);
    }

    bool available = false;
    std::locale previousGlobal;
};

void expectValueTexts (const char* context)
{
    for (auto& c : textCases)
    {
        // A new set for each value, so no text can be left over from the case before. The context
        // names the active locale in a failure.
        SxPropertySet set;
        set.setFloatValue ("float", (float) c.value);
        set.setValue ("double", var (c.value));

        // Every value of the table keeps its text when narrowed to float first.
        EXPECT_EQ (set.getValue ("float"), String (c.text)) << context << ", float " << c.value;
        EXPECT_EQ (set.getValue ("double"), String (c.text)) << context << ", double " << c.value;
    }
}
} // namespace

TEST (SxPropertySetValues, NumbersAreWrittenInSixDigitForm)
{
    expectValueTexts ("C locale");

    SxPropertySet set;
    set.setFloatValue ("big", 1234567.0f);
    // Storing a float loses precision by design of the format: 1234567 is written as 1.23457e+06
    // and reads back as 1234570.
    EXPECT_EQ (set.getFloatValue ("big"), 1234570.0f);
    set.setFloatValue ("f", 1234.5678f);
    EXPECT_EQ (set.getFloatValue ("f"), 1234.57f);

    set.setIntValue ("i", -7);
    set.setIntValue ("min", std::numeric_limits<int>::min());
    set.setBoolValue ("t", true);
    set.setBoolValue ("f", false);
    set.setValue ("vb", var (true));
    set.setValue ("vi", var (42));
    EXPECT_EQ (set.getValue ("i"), "-7");
    EXPECT_EQ (set.getValue ("min"), "-2147483648");
    EXPECT_EQ (set.getValue ("t"), "1");
    EXPECT_EQ (set.getValue ("f"), "0");
    EXPECT_EQ (set.getValue ("vb"), "1");
    EXPECT_EQ (set.getValue ("vi"), "42");
}

TEST (SxPropertySetValues, NumberTextIgnoresTheLocale)
{
    ScopedCommaLocale comma;
    // A missing locale fails the test instead of skipping it, since the checks below would pass
    // without testing anything.
    ASSERT_TRUE (comma.available) << "de_DE.UTF-8 is missing: run scripts/setup";
    expectValueTexts ("decimal-comma locale");

    SxPropertySet set;
    // A parser that followed the locale would stop at the point and return 2.
    set.setStringValue ("d", "2.5");
    EXPECT_EQ (set.getDoubleValue ("d"), 2.5);
}

TEST (SxPropertySetValues, MatchesCPrintfOverManyDoubles)
{
    // glibc's "%g" in the C locale is the oracle, except that it writes a negative NaN as "-nan".
    std::setlocale (LC_NUMERIC, "C");
    Random random (20261226);

    for (int i = 0; i < 200000; ++i)
    {
        double value;

        // Even rounds take any 64-bit pattern as a double, which brings in NaNs, infinities,
        // subnormals and extreme exponents that decimal input would rarely reach.
        if (i % 2 == 0)
        {
            const auto bits = (uint64) random.nextInt64();
            std::memcpy (&value, &bits, sizeof (value));
        }
        else
        {
            // Short decimals near rounding edges, across the exponent range where the style switches.
            const auto digits = (double) random.nextInt (10000000) / std::pow (10.0, random.nextInt (7));
            // Up to seven digits, one more than the format keeps, so many values need rounding.
            // The power of ten runs from -12 to 11, across both points where the style changes.
            value = digits * std::pow (10.0, random.nextInt (24) - 12) * (random.nextBool() ? 1 : -1);
        }

        char expected[64];
        std::snprintf (expected, sizeof (expected), "%g", value);
        const String oracle = std::isnan (value) ? String ("nan") : String (expected);
        // Fatal, so one fault does not print up to 200000 failures. The bits identify the value
        // exactly, where its decimal text might not.
        ASSERT_EQ (SxNumberText::fromDouble (value), oracle) << "value bits " << String::toHexString (&value, 8);
    }
}

TEST (SxPropertySetValues, ReadsParseAsTheStoredFormatSays)
{
    struct ReadCase
    {
        const char* text;
        int asInt;
        bool asBool;
        double asDouble;
    };

    // Reading skips leading white space, takes at most one sign and uses the longest numeric
    // start, or 0 if there is none. The integer stops at a point or exponent and is clamped to the
    // int range: "1e400" is 1 as int and infinity as double. The bool follows the integer, so
    // "+.5" is false although its double is 0.5. Hexadecimal is not understood, so "0x1p3" stops
    // after the 0.
    const ReadCase cases[] = {
        { "12abc", 12, true, 12 },
        { "abc", 0, false, 0 },
        { " -3", -3, true, -3 },
        { "1.9", 1, true, 1.9 },
        { "+5", 5, true, 5 },
        { "", 0, false, 0 },
        { "99999999999", 2147483647, true, 99999999999.0 },
        { "-99999999999", -2147483647 - 1, true, -99999999999.0 },
        { "true", 0, false, 0 },
        { "2", 2, true, 2 },
        { "0", 0, false, 0 },
        { " 2.5e3x", 2, true, 2500 },
        { "x", 0, false, 0 },
        { "\t\n+.5", 0, false, 0.5 },
        { "--1", 0, false, 0 },
        { "+-1", 0, false, 0 },
        { "0x1p3", 0, false, 0 },
        { "1e400", 1, true, inf },
        { "-1e400", -1, true, -inf },
        { "1e-400", 1, true, 0 },
        { "Infinity", 0, false, inf },
        { "-inf", 0, false, -inf },
    };

    SxPropertySet set;

    for (auto& c : cases)
    {
        set.setStringValue ("k", c.text);
        // The defaults differ from the parsed results of unreadable text, which shows that a
        // present key gives 0 or false and does not fall back to the default.
        EXPECT_EQ (set.getIntValue ("k", 77), c.asInt) << '"' << c.text << '"';
        EXPECT_EQ (set.getBoolValue ("k", true), c.asBool) << '"' << c.text << '"';
        EXPECT_EQ (set.getDoubleValue ("k", 77.0), c.asDouble) << '"' << c.text << '"';
        EXPECT_EQ (set.getFloatValue ("k", 77.0f), (float) c.asDouble) << '"' << c.text << '"';
    }

    // NaN does not compare equal to itself, so these texts cannot be rows of the table above.
    for (auto* text : { "nan", "-nan", "NaN(123)" })
    {
        set.setStringValue ("k", text);
        EXPECT_TRUE (std::isnan (set.getDoubleValue ("k"))) << text;
    }

    set.setStringValue ("narrow", "0.1");
    EXPECT_EQ (set.getFloatValue ("narrow"), (float) 0.1);

    // The default applies when the key is absent, in contrast to the empty or unreadable text
    // above.
    EXPECT_EQ (set.getIntValue ("absent", 77), 77);
    EXPECT_EQ (set.getBoolValue ("absent", true), true);
    EXPECT_EQ (set.getDoubleValue ("absent", 7.5), 7.5);
    EXPECT_EQ (set.getFloatValue ("absent", 7.5f), 7.5f);
    EXPECT_EQ (set.getValue ("absent", "dflt"), "dflt");
}

TEST (SxPropertySetValues, KeysAreCaseSensitiveAndKeepTheirPlace)
{
    SxPropertySet set;
    set.setIntValue ("a", 1);
    set.setIntValue ("A", 2);
    set.setIntValue ("b", 3);
    // Changes the first entry in place and leaves "A" alone, as that is a separate key.
    set.setIntValue ("a", 4);
    // The integer, string and var setters each drop an empty key, so none of the three calls adds
    // a pair.
    set.setIntValue ("", 5);
    set.setStringValue ("", "x");
    set.setValue ("", var (1.5));

    const tessaly::test::Pairs expected { { "a", "4" }, { "A", "2" }, { "b", "3" } };
    EXPECT_EQ (pairsOf (set), expected);
    EXPECT_FALSE (set.containsKey (""));
}
