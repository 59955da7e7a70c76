/*
 * Checks how stored numbers, colours and nested records are read back, including texts that are
 * not usable numbers. Values are put into an SxPropertySet as text and read under one of the
 * SxStoredRead rules, which decide what becomes of overflow, infinity and nan. Nested records are
 * stored and fetched in two forms, as text or attached, and both sides must name the same form.
 * The last test takes the whole path: a record with bad numbers is stored in a parent set and
 * loaded into an SxPlacement, whose corners must still be finite.
 */
#include "imaging/SxLight.h"
#include "imaging/SxPlacement.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxShading.h"
#include "imaging/SxStoredFields.h"
#include "tests/imaging/StoredFieldsTestUtil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace stored_fields_test;

namespace
{
// A null text leaves the key out altogether, which is how the tables below express an absent
// value.
SxPropertySet withValue (const char* text)
{
    SxPropertySet set;
    if (text != nullptr)
        set.setValue ("k", juce::String (text));
    return set;
}
} // namespace

TEST (SxStoredFields, NumbersReadUnderTheirRule)
{
    using R = SxStoredRead;
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* text; // null: absent
        R read;
        float expected;
    };
    // Under the finite rule an absent value, nan, an infinity or a number too large for a float
    // gives the default 4, while 3e38 still fits and is kept. Text that is no number at all, such
    // as "x", reads as 0 and not as the default. Under the stored rule 1e39 becomes infinity when
    // narrowed to a float.
    const Case cases[] = {
        { nullptr, R::finite, 4.0f },   { "2.5", R::finite, 2.5f },     { "nan", R::finite, 4.0f },
        { "-inf", R::finite, 4.0f },    { "1e39", R::finite, 4.0f },    { "3e38", R::finite, 3e38f },
        { "x", R::finite, 0.0f },       { "inf", R::asStored, inf },    { "1e39", R::asStored, inf },
        { nullptr, R::asStored, 4.0f }, { "-2.5", R::asStored, -2.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text != nullptr ? c.text : "absent");
        EXPECT_EQ (SxStoredValues::readFloat (withValue (c.text), "k", 4.0, c.read), c.expected);
    }
    // Doubles keep what the text holds; only the finite test is a float's.
    EXPECT_EQ (SxStoredValues::readDouble (withValue ("0.1"), "k", 4.0, R::finite), 0.1);
    // A double could hold 1e39, but it is refused because it would be infinite as a float.
    EXPECT_EQ (SxStoredValues::readDouble (withValue ("1e39"), "k", 4.0, R::finite), 4.0);
    // nan is unequal even to itself, so it cannot be a row of the table above.
    EXPECT_TRUE (std::isnan (SxStoredValues::readFloat (withValue ("nan"), "k", 4.0, R::asStored)));
}

TEST (SxStoredFields, ColourChannelsReadUnderTheirRule)
{
    using R = SxStoredRead;
    struct Case
    {
        const char* text;
        R read;
        int expected;
    };
    // The same text gives different bytes under different rules. 300 is 44 as a low byte (300 -
    // 256) but 255 when held to the range. "1e3" is 1 when read as a whole number, because reading
    // stops at the 'e', but as a floating point number it is 1000, whose low byte is 1000 - 768 =
    // 232.
    const Case cases[] = {
        // The low byte of the whole number, as the layers' colours have always been read.
        { "300", R::wholeNumberLowByte, 44 },
        { "-1", R::wholeNumberLowByte, 255 },
        { "1e3", R::wholeNumberLowByte, 1 },
        // Truncated and held to a byte, as lights read them.
        { "300", R::asStored, 255 },
        { "-1", R::asStored, 0 },
        { "nan", R::asStored, 0 },
        { "127.9", R::asStored, 127 },
        // Finite, truncated, low byte, as tiles read them.
        { "300.7", R::finite, 44 },
        { "nan", R::finite, 0 },
        { "1e3", R::finite, 232 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + " rule " + juce::String ((int) c.read));
        SxPropertySet set;
        // All four channels get the same text, so a channel that is skipped or read by another
        // rule stands out in the comparison.
        for (const char* channel : { ".red", ".green", ".blue", ".alpha" })
            set.setValue (juce::String ("c") + channel, juce::String (c.text));
        const auto colour = SxStoredValues::readColour (set, "c", 0.0, c.read);
        EXPECT_EQ (colour, (SxColourBytes { (juce::uint8) c.expected, (juce::uint8) c.expected,
                                            (juce::uint8) c.expected, (juce::uint8) c.expected }));
    }
}

TEST (SxStoredFields, NestedRecordsAreFetchedAsTheyWereStored)
{
    SxPropertySet record;
    record.setIntValue ("a", 7);

    for (const bool attach : { false, true })
    {
        SCOPED_TRACE (attach ? "attached" : "as text");
        SxPropertySet parent;
        storeNestedRecord (parent, "r", record, attach);
        // As text the record occupies the key in the parent; attached, it is kept apart from the
        // keys, so the key must not appear.
        EXPECT_EQ (parent.containsKey ("r"), ! attach);
        const auto fetched = fetchNestedRecord (parent, "r", attach);
        ASSERT_TRUE (fetched.has_value());
        EXPECT_EQ (fetched->getIntValue ("a"), 7);
    }

    SxPropertySet parent;
    parent.setValue ("text", juce::String ("not a record"));
    // As text, both a missing key and a value that cannot be parsed give no record, and the caller
    // can tell this from an empty one.
    EXPECT_FALSE (fetchNestedRecord (parent, "absent").has_value());
    EXPECT_FALSE (fetchNestedRecord (parent, "text").has_value());
    // Asked for in attached form, a missing record still gives a value, so has_value does not tell
    // whether one was stored.
    EXPECT_TRUE (fetchNestedRecord (parent, "absent", true).has_value());
}

TEST (SxStoredFields, EveryImagingTableHolds)
{
    // The placement has three separate field tables and each is checked by itself. A table without
    // a line here is not covered by this test.
    expectTableHoldsOnANew<SxLight> ("light", SxLight::storedFields());
    expectTableHoldsOnANew<SxShading> ("shading", SxShading::storedFields());
    expectTableHoldsOnANew<SxStoredPlacement> ("placement size", SxStoredPlacement::sizeFields());
    expectTableHoldsOnANew<SxStoredPlacement> ("placement quad", SxStoredPlacement::quadFields());
    expectTableHoldsOnANew<SxStoredPlacement> ("placement selection", SxStoredPlacement::selectionFields());
}

TEST (SxStoredFields, APlacementRecordWithNumbersThatAreNotFiniteLoadsThemAsZero)
{
    // Each pair has one bad and one good number, which shows that a bad one is replaced alone and
    // does not spoil its neighbour.
    SxPropertySet record;
    record.setValue ("origImageSize.x", juce::String ("nan"));
    record.setValue ("origImageSize.y", juce::String ("1000"));
    record.setValue ("transform.center.x", juce::String ("nan"));
    record.setValue ("transform.center.y", juce::String ("250"));
    record.setValue ("transform.scale.x", juce::String ("inf"));
    record.setValue ("transform.scale.y", juce::String ("100"));
    record.setValue ("transform.orientation", juce::String ("-inf"));
    SxPropertySet parent;
    storeNestedRecord (parent, "p", record);

    SxPlacement placement;
    // The image is 1000 by 1000, so a thousandth of it is one pixel and the good values 250 and
    // 100 come out unchanged.
    placement.loadProperties (parent, "p", 1000.0f, 1000.0f, rescaleUniformSmaller);

    // Without a usable stored width the record reads as thousandths of the image.
    EXPECT_EQ (placement.center.x, 0.0f);
    EXPECT_EQ (placement.center.y, 250.0f);
    EXPECT_EQ (placement.scale.x, 0.0f);
    EXPECT_EQ (placement.scale.y, 100.0f);
    EXPECT_EQ (placement.orientation, 0.0);
    // The corners depend on centre, scale and orientation together, so a single nan or infinity
    // let through would show up here.
    for (const auto& corner : placement.corners)
        EXPECT_TRUE (std::isfinite (corner.x) && std::isfinite (corner.y));
}
