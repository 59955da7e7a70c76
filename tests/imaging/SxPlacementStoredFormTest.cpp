/*
 * Checks how a placement is written to and read from a property set, and how it follows a
 * reference quad that moves. saveProperties() puts a nested plist record under one key of the
 * parent, and loadProperties() reads it back and fits it to the size of the current image
 * according to the rescale mode. Records hold either pixels together with the original image size
 * or thousandths of the image, and the tests work through the arithmetic of both. A loaded or
 * moved placement must have its corners up to date without a further call to update().
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPlacement.h"
#include "PlacementTestUtil.h"
#include "imaging/SxPropertySet.h"

#include <gtest/gtest.h>

using placement_test::makeQuad;

namespace
{
// The nested record is stored as XML under its key in the parent. If that value does not parse as
// XML the result is an empty set, so a failed save shows up as missing values and not as a crash.
SxPropertySet storedRecord (const SxPropertySet& parent, const juce::String& key)
{
    SxPropertySet record;
    auto xml = parent.getXmlValue (key);
    if (xml != nullptr)
        record.restoreFromPlistXml (*xml);
    return record;
}
} // namespace

TEST (SxPlacementStoredForm, WritesTheNestedRecordInKeyOrder)
{
    auto p = makeQuad (500, 250, 200, 100, 1.2345678);
    p.isSelected = true;
    SxPropertySet parent;
    p.saveProperties (parent, "placement", 2000, 1000, rescaleUniformSmaller);

    // The whole text is compared, so the order of the keys, the spacing and the six significant
    // digits are all part of the stored form. The angle 1.2345678 therefore appears as 1.23457.
    EXPECT_EQ (parent.getValue ("placement"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict>"
               "<key>origImageSize.x</key><string>2000</string><key>origImageSize.y</key><string>1000</string>"
               "<key>transform.center.x</key><string>500</string><key>transform.center.y</key><string>250</string>"
               "<key>transform.scale.x</key><string>200</string><key>transform.scale.y</key><string>100</string>"
               "<key>transform.orientation</key><string>1.23457</string>"
               "<key>isSelected</key><string>1</string></dict></plist>");

    // The orientation is narrowed to float before it is written: a double below float's range stores 0.
    auto tiny = makeQuad (1, 1, 1, 1, 1e-50);
    tiny.saveProperties (parent, "tiny", 100, 100, rescaleUniformSmaller);
    EXPECT_EQ (storedRecord (parent, "tiny").getValue ("transform.orientation"), "0");
}

TEST (SxPlacementStoredForm, PerAxisModeStoresThousandthsAndFollowsTheImage)
{
    const auto p = makeQuad (500, 250, 200, 100, 0.5);
    SxPropertySet parent;
    p.saveProperties (parent, "placement", 2000, 1000, rescalePerAxis);

    const auto record = storedRecord (parent, "placement");
    // Each axis is divided by its own image side: x 500 / 2000 and y 250 / 1000 both give 250
    // thousandths, and the 200 x 100 size gives 100 on both axes.
    EXPECT_EQ (record.getValue ("transform.center.x"), "250");
    EXPECT_EQ (record.getValue ("transform.center.y"), "250");
    EXPECT_EQ (record.getValue ("transform.scale.x"), "100");
    EXPECT_EQ (record.getValue ("transform.scale.y"), "100");
    EXPECT_EQ (record.getValue ("isSelected"), "0");

    SxPlacement loaded;
    // The image is now twice as large, and thousandths are multiplied by the new sides: x 250 *
    // 4000 / 1000 = 1000, y 250 * 2000 / 1000 = 500, and the size becomes 400 x 200.
    loaded.loadProperties (parent, "placement", 4000, 2000, rescalePerAxis);
    EXPECT_FLOAT_EQ (loaded.center.x, 1000);
    EXPECT_FLOAT_EQ (loaded.center.y, 500);
    EXPECT_FLOAT_EQ (loaded.scale.x, 400);
    EXPECT_FLOAT_EQ (loaded.scale.y, 200);
    EXPECT_FLOAT_EQ ((float) loaded.orientation, 0.5f);
    EXPECT_FALSE (loaded.isSelected);
    // Another update() must change nothing, which shows that loadProperties() already refreshed
    // the corners and the unit map.
    SxPlacement updated = loaded;
    updated.update();
    EXPECT_EQ (loaded.corners[0].x, updated.corners[0].x);
    EXPECT_EQ (loaded.mapInvCross, updated.mapInvCross);
}

TEST (SxPlacementStoredForm, OtherModesFitTheStoredLayoutIntoTheCurrentImage)
{
    auto p = makeQuad (500, 250, 200, 100);
    p.isSelected = true;
    SxPropertySet parent;
    p.saveProperties (parent, "placement", 2000, 1000, rescaleUniformSmaller);

    // With an original size in the record these modes agree, and so does the unlisted value 9. The
    // 2000 x 1000 layout shrinks by 0.5 to 1000 x 500 and is centred in the square image with 250
    // above it, so the centre is 250 and 125 + 250 = 375.
    for (auto mode : { rescaleUniformLarger, rescaleUniformSmaller, rescaleFitAndCentre, (RescaleMode) 9 })
    {
        SxPlacement loaded;
        loaded.loadProperties (parent, "placement", 1000, 1000, mode);
        EXPECT_FLOAT_EQ (loaded.center.x, 250) << "mode " << mode;
        EXPECT_FLOAT_EQ (loaded.center.y, 375) << "mode " << mode;
        EXPECT_FLOAT_EQ (loaded.scale.x, 100) << "mode " << mode;
        EXPECT_FLOAT_EQ (loaded.scale.y, 50) << "mode " << mode;
        EXPECT_TRUE (loaded.isSelected);
    }
}

TEST (SxPlacementStoredForm, RecordsWithoutOriginalSizeAreThousandthsForEveryMode)
{
    SxPropertySet record;
    record.setFloatValue ("transform.center.x", 500);
    record.setFloatValue ("transform.center.y", 250);
    record.setFloatValue ("transform.scale.x", 100);
    record.setFloatValue ("transform.scale.y", 50);
    SxPropertySet parent;
    parent.setValue ("placement", record.createPlistXml().get());

    // The image factors are 4000 / 1000 = 4 and 2000 / 1000 = 2. Mode 1 applies each to its own
    // axis, mode 2 uses 4 for both and mode 3 uses 2 for both. Mode 4 also uses 2 and centres the
    // 2000 x 2000 result, which adds 1000 to x. Mode 0 takes the stored numbers unchanged.
    struct Case
    {
        int mode;
        float cx, cy, w, h;
    };
    // Current image 4000 x 2000.
    const Case cases[] = { { 1, 2000, 500, 400, 100 },
                           { 2, 2000, 1000, 400, 200 },
                           { 3, 1000, 500, 200, 100 },
                           { 4, 2000, 500, 200, 100 },
                           { 0, 500, 250, 100, 50 } };
    for (const auto& c : cases)
    {
        SxPlacement loaded;
        loaded.loadProperties (parent, "placement", 4000, 2000, (RescaleMode) c.mode);
        EXPECT_FLOAT_EQ (loaded.center.x, c.cx) << "mode " << c.mode;
        EXPECT_FLOAT_EQ (loaded.center.y, c.cy) << "mode " << c.mode;
        EXPECT_FLOAT_EQ (loaded.scale.x, c.w) << "mode " << c.mode;
        EXPECT_FLOAT_EQ (loaded.scale.y, c.h) << "mode " << c.mode;
    }
}

TEST (SxPlacementStoredForm, MissingOrUnreadableRecordsGiveAnEmptyPlacement)
{
    SxPropertySet parent;
    // The value is present but is not XML, which has to end the same way as an absent key.
    parent.setValue ("notXml", juce::var ("12, 34"));

    SxPropertySet garbage;
    for (auto key : { "origImageSize.x", "origImageSize.y", "transform.center.x", "transform.center.y",
                      "transform.scale.x", "transform.scale.y", "transform.orientation", "isSelected" })
        garbage.setStringValue (key, "abc");
    parent.setValue ("garbage", garbage.createPlistXml().get());

    for (auto key : { "absent", "notXml", "garbage" })
    {
        // Starts from a filled and selected placement, so any field that the load fails to reset
        // is noticed.
        auto p = makeQuad (50, 50, 100, 100);
        p.isSelected = true;
        p.loadProperties (parent, key, 1000, 1000, rescaleUniformSmaller);
        EXPECT_EQ (p.center.x, 0.0f) << key;
        EXPECT_EQ (p.center.y, 0.0f) << key;
        EXPECT_EQ (p.scale.x, 0.0f) << key;
        EXPECT_EQ (p.scale.y, 0.0f) << key;
        EXPECT_EQ (p.orientation, 0.0) << key;
        EXPECT_FALSE (p.isSelected) << key;

        SxImageAlphaByte mask (8, 8);
        // Zero fields are not enough: the corners must be refreshed too, or the old 100 x 100 quad
        // would still cover the mask.
        p.fillCoverageInto (mask, nullptr, true);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (mask.pixels[i], 0) << key;
    }
}

//==============================================================================
TEST (SxPlacementReference, MoveWithReferenceKeepsUnitCoordinatesInTheMovedReference)
{
    const auto oldRef = makeQuad (300, 200, 400, 300, 0.2);
    const auto newRef = makeQuad (520, 410, 600, 360, -0.7);
    auto p = makeQuad (350, 150, 40, 30, 0.4);

    // Taken before the move, because moveWithReference() changes p and mapToUnit() writes its
    // result back into u and v.
    float u = p.center.x, v = p.center.y;
    oldRef.mapToUnit (u, v);
    p.moveWithReference (newRef, oldRef);

    float nu = p.center.x, nv = p.center.y;
    newRef.mapToUnit (nu, nv);
    EXPECT_NEAR (nu, u, 1e-5f);
    EXPECT_NEAR (nv, v, 1e-5f);
    // The size follows each side of the reference separately: 40 * 600 / 400 = 60 and 30 * 360 /
    // 300 = 36. The angle changes by -0.7 - 0.2 = -0.9.
    EXPECT_FLOAT_EQ (p.scale.x, 60);
    EXPECT_FLOAT_EQ (p.scale.y, 36);
    EXPECT_NEAR (p.orientation, 0.4 - 0.9, 1e-12);
    SxPlacement check = p;
    check.update();
    EXPECT_EQ (check.corners[0].x, p.corners[0].x);
}

TEST (SxPlacementReference, ZeroSizeOldReferenceLeavesTheSizeAndCentreFinite)
{
    // The old width is zero, so no width ratio exists and the width stays 40. The height still
    // follows its own ratio, 30 * 600 / 300 = 60.
    const auto oldRef = makeQuad (300, 200, 0, 300);
    const auto newRef = makeQuad (300, 200, 500, 600);
    auto p = makeQuad (310, 190, 40, 30);
    p.moveWithReference (newRef, oldRef);
    EXPECT_FLOAT_EQ (p.scale.x, 40);
    EXPECT_FLOAT_EQ (p.scale.y, 60);
    // Only finiteness is required of the centre, since a position across a reference of zero width
    // has no defined value.
    EXPECT_TRUE (std::isfinite (p.center.x));
    EXPECT_TRUE (std::isfinite (p.center.y));
}
