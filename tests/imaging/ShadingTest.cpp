/*
 * Checks two sides of the shading code: the text form that shadings and lights are stored in, and
 * the numbers worked out from them before shading. The stored-form tests save into a parent
 * property set under a key, where each record is nested XML text, then load it back, sometimes
 * after editing the nested record with the two record helpers. The working-number tests call
 * prepareLights or setHeightMap first, because the derived fields they read are filled there.
 * Expected values are exact where the arithmetic is exact and toleranced where storage or float
 * rounding loses digits.
 */
#include "imaging/FloatMap.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxShading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Floats in stored records keep six significant digits.
void expectStoredFloat (float loaded, float original, const char* what)
{
    // Rounding to six digits moves a value by at most half a unit in the sixth digit, which is
    // 5e-6 of the value at worst. 0.1234567 comes back as 0.123457, about 3e-7 away, inside the
    // 6.2e-7 allowed. The added 1e-30 keeps the tolerance above zero when the original is 0.
    EXPECT_NEAR (loaded, original, std::abs (original) * 5e-6f + 1e-30f) << what;
}

// Gives each stored field a recognisable value, so a field that is dropped or swapped shows up.
// Several floats have more than six digits on purpose, to exercise the rounding in the stored
// text.
SxLight makeOddLight()
{
    // The four colour bytes all differ, so a mixed-up channel order cannot pass. The two floats
    // are the azimuth and the elevation.
    SxLight light (0x2040FF90u, 0.1234567f, 0.7654321f); // alpha 0x90, red 0xFF, green 0x40, blue 0x20
    light.lightType = Glow;
    light.lightStrength = 0.8765432f;
    light.shadowColor = { 200, 1, 2, 3 };
    light.shadowStrength = 0.3333333f;
    light.shadowHeight = 12.345678f;
    light.shadowRadius = 0.0625f;
    light.featherDistance = 1.0f / 7.0f;
    light.selected = true;
    light.lightElevationLowerModifier = 0.1f;
    light.lightElevationUpperModifier = 0.95f;
    return light;
}

// Compares the stored fields only. The terms that prepareLights derives, such as directionVector
// and intensityTerm, are left out. Types, colour bytes and flags must match exactly, floats within
// the six-digit tolerance.
void expectStoredLightFields (const SxLight& loaded, const SxLight& original)
{
    EXPECT_EQ (loaded.lightType, original.lightType);
    expectStoredFloat (loaded.lightDirection.azimuth, original.lightDirection.azimuth, "azimuth");
    expectStoredFloat (loaded.lightDirection.elevation, original.lightDirection.elevation, "elevation");
    EXPECT_EQ (loaded.lightColor, original.lightColor);
    expectStoredFloat (loaded.lightStrength, original.lightStrength, "lightStrength");
    EXPECT_EQ (loaded.shadowColor, original.shadowColor);
    expectStoredFloat (loaded.shadowStrength, original.shadowStrength, "shadowStrength");
    expectStoredFloat (loaded.shadowHeight, original.shadowHeight, "shadowHeight");
    expectStoredFloat (loaded.shadowRadius, original.shadowRadius, "shadowRadius");
    expectStoredFloat (loaded.featherDistance, original.featherDistance, "featherDistance");
    EXPECT_EQ (loaded.selected, original.selected);
    expectStoredFloat (loaded.lightElevationLowerModifier, original.lightElevationLowerModifier, "lower");
    expectStoredFloat (loaded.lightElevationUpperModifier, original.lightElevationUpperModifier, "upper");
}

// The nested record stored under a key, as a set.
SxPropertySet nestedRecord (const SxPropertySet& parent, const juce::String& key)
{
    // Stays empty when the key holds no XML, so the caller's own check fails on the missing value.
    SxPropertySet set;
    if (auto xml = parent.getXmlValue (key))
        set.restoreFromPlistXml (*xml);
    return set;
}

// The counterpart of nestedRecord: a test takes a record out, changes a key and puts it back under
// the same key, which replaces the text stored before.
void storeNestedRecord (SxPropertySet& parent, const juce::String& key, const SxPropertySet& record)
{
    const auto xml = record.createPlistXml();
    parent.setValue (key, xml.get());
}
} // namespace

//==============================================================================
TEST (ShadingStoredForm, DefaultShadingMatchesTheGoldenText)
{
    // The golden text is read from the source tree, so the test does not depend on the working
    // directory. The assertion stops a missing file from being compared as empty text.
    const auto golden = juce::File (TESSALY_SOURCE_DIR).getChildFile ("tests/imaging/data/default-shading.txt");
    ASSERT_TRUE (golden.existsAsFile());

    SxShading shading;
    SxPropertySet parent;
    shading.saveProperties (parent, "shading");
    // Only the golden side is trimmed: a newline at the end of the file is tolerated, but extra
    // whitespace in the saved text is not.
    EXPECT_EQ (parent.getValue ("shading"), golden.loadFileAsString().trimEnd());

    // The light's record sits inside the shading's record, and the in-memory settings are not stored.
    auto record = nestedRecord (parent, "shading");
    // Joining the keys checks their order as well as their names. A new shading owns one light,
    // hence light0 and no light1.
    EXPECT_EQ (record.getAllProperties().getAllKeys().joinIntoString (","),
               "ambientLight.red,ambientLight.green,ambientLight.blue,ambientLight.alpha,caustic,highlightWidth,"
               "edgeIlliminate,illuminateAsTranslucent,lightCount,light0");
    // A flag is stored as a number, and the light a new shading starts with is selected, so this
    // reads 1.
    EXPECT_EQ (nestedRecord (record, "light0").getIntValue ("selected"), 1);
}

TEST (ShadingStoredForm, SaveThenLoadKeepsEveryStoredField)
{
    SxShading original;
    original.ambientLight = { 40, 10, 20, 30 };
    original.caustic = 0.3141593f;
    original.highlightWidth = 0.125f;
    original.edgeIlliminate = true;
    original.illuminateAsTranslucent = true;
    // This field and the two surface colour fields are given values that must not reach the loaded
    // shading, which proves they stay out of the record.
    original.reliefDepth = 3.0f;
    original.useSurfaceColor = true;
    original.surfaceColor = { 1, 2, 3, 4 };
    // The shading takes over the heap object; the test does not delete it.
    original.addLight (new SxLight (makeOddLight()));

    SxPropertySet parent;
    original.saveProperties (parent, "shading");

    SxShading loaded;
    loaded.reliefDepth = 0.5f;
    // With the light from the constructor this makes three, while the record holds two. Loading
    // therefore has to replace the list: appending would give five, and overwriting in place would
    // leave three.
    loaded.addLight (new SxLight());
    loaded.addLight (new SxLight());
    loaded.loadProperties (parent, "shading");

    EXPECT_EQ (loaded.ambientLight, original.ambientLight);
    expectStoredFloat (loaded.caustic, original.caustic, "caustic");
    // Compared exactly because 0.125 is written in full within six digits.
    EXPECT_EQ (loaded.highlightWidth, 0.125f);
    EXPECT_TRUE (loaded.edgeIlliminate);
    EXPECT_TRUE (loaded.illuminateAsTranslucent);
    ASSERT_EQ (loaded.lights.size(), 2);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE (i);
        expectStoredLightFields (*loaded.lights[i], *original.lights[i]);
    }

    // Never stored: the loaded shading keeps its own.
    EXPECT_EQ (loaded.reliefDepth, 0.5f);
    // The source had true and { 1, 2, 3, 4 }, so these values can only be the loaded shading's own
    // starting ones.
    EXPECT_FALSE (loaded.useSurfaceColor);
    EXPECT_EQ (loaded.surfaceColor, (SxColourBytes { 255, 255, 255, 255 }));
}

// Edits lightCount in a saved record that holds a single light. The stored count, not the number
// of light records present, sets the size of the list.
TEST (ShadingStoredForm, LightCountDecidesHowManyLightsComeBack)
{
    SxShading source;
    SxPropertySet parent;
    source.saveProperties (parent, "shading");
    auto record = nestedRecord (parent, "shading");

    struct CountCase
    {
        const char* text;
        int lights;
    };
    // Negative counts and text without a number give no lights, and a huge count stops at 64, so a
    // damaged record cannot demand two billion allocations.
    const CountCase cases[] { { "2", 2 }, { "0", 0 }, { "-4", 0 }, { "abc", 0 }, { "2000000000", 64 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The same record is reused, so each case overwrites the count left by the one before.
        record.setStringValue ("lightCount", c.text);
        storeNestedRecord (parent, "shading", record);

        // Starts with the constructor's one light, so the cases expecting 0 also show that loading
        // removes lights already there.
        SxShading loaded;
        loaded.loadProperties (parent, "shading");
        ASSERT_EQ (loaded.lights.size(), c.lights);
        if (c.lights > 0)
        {
            EXPECT_TRUE (loaded.lights[0]->selected); // light0 as stored
        }
        for (int i = 1; i < c.lights; ++i)
        {
            // Only "light0" exists: the others come back with the defaults.
            expectStoredLightFields (*loaded.lights[i], SxLight());
        }
    }
}

// Loading from a key that yields no usable record must change nothing, for a shading and for a
// single light alike. This differs from a valid record with missing keys, which resets those
// fields to their defaults.
TEST (ShadingStoredForm, MissingOrForeignRecordsLeaveTheShading)
{
    SxShading shading;
    shading.caustic = 0.5f;
    shading.addLight (new SxLight (makeOddLight()));

    SxPropertySet parent;
    parent.setStringValue ("notXml", "just some words <unclosed");
    // The plist itself is well formed with an empty dictionary. If it were accepted, the light
    // would find no keys and its shadowRadius would drop to 0, so the 0.0625 checked below shows
    // that the document type declaration alone gets it refused.
    parent.setStringValue ("doctype",
                           "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"boom\">]><plist><dict/></plist>");
    for (const char* key : { "absent", "notXml", "doctype" })
    {
        SCOPED_TRACE (key);
        shading.loadProperties (parent, key);
        EXPECT_EQ (shading.caustic, 0.5f);
        // One light from the constructor and the one added above.
        ASSERT_EQ (shading.lights.size(), 2);
        EXPECT_EQ (shading.lights[1]->lightType, Glow);

        SxLight light = makeOddLight();
        light.loadProperties (parent, key);
        EXPECT_EQ (light.lightType, Glow);
        EXPECT_EQ (light.shadowRadius, 0.0625f);
    }
}

TEST (ShadingStoredForm, StoredTextsThatAreNotNumbersOrBytes)
{
    struct ComponentCase
    {
        const char* text;
        juce::uint8 expected;
    };
    // Colour text is read as a number, limited to 0..255 and cut to a whole number: "17.8" gives
    // 17 and "1e9" gives 255. Text that is no number, "nan" included, gives 0.
    const ComponentCase cases[] { { "300", 255 }, { "255.9", 255 }, { "-5", 0 },    { "nan", 0 },
                                  { "abc", 0 },   { "17.8", 17 },   { "1e9", 255 }, { "-inf", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        SxPropertySet record;
        // One channel from each of the light's two colours, to show that both follow the same
        // conversion.
        record.setStringValue ("lightColor.red", c.text);
        record.setStringValue ("shadowColor.blue", c.text);
        record.setStringValue ("lightStrength", "strong");
        SxPropertySet parent;
        storeNestedRecord (parent, "light", record);

        SxLight light;
        light.loadProperties (parent, "light");
        EXPECT_EQ (light.lightColor.red, c.expected);
        EXPECT_EQ (light.shadowColor.blue, c.expected);
        // The key is present but unreadable, which gives 0. That is a different case from a
        // missing key, covered by the next two checks.
        EXPECT_EQ (light.lightStrength, 0.0f);
        EXPECT_EQ (light.lightElevationUpperModifier, 1.0f); // missing keys take their defaults
        EXPECT_EQ (light.shadowRadius, 0.0f);
    }
}

//==============================================================================
TEST (Shading, ConstructorAndAssignment)
{
    // Assignment copies the settings, the lights and part of the derived state. This test pins
    // down which fields move, which stay and which are changed on the way.
    SxShading fresh;
    ASSERT_EQ (fresh.lights.size(), 1);
    EXPECT_TRUE (fresh.lights[0]->selected);

    // Held by pointer so it can be destroyed before the copy is examined. Lights shared with the
    // source would then be dangling.
    auto source = std::make_unique<SxShading>();
    source->ambientLight = { 9, 8, 7, 6 };
    source->caustic = 0.7f;
    source->highlightWidth = 0.5f;
    source->edgeIlliminate = true;
    source->reliefDepth = 2.5f;
    source->illuminateAsTranslucent = true;
    source->surfaceColor = { 1, 2, 3, 4 };
    source->useSurfaceColor = true;
    source->addLight (new SxLight (makeOddLight()));
    SxImageRgbaBytes image (64, 32);
    // Fills the derived fields with values worth copying; without this call the checks on normalZ,
    // sizeScale and imageSize would only compare starting values.
    source->prepareLights (image, true);

    SxShading copy;
    // Marker values put in before the assignment. They must survive it, while the derived size
    // fields next to them are overwritten from the source.
    copy.ambientTerms[0] = 0.25f;
    copy.brightnessScale = 3.0f;
    copy = *source;
    EXPECT_EQ (copy.ambientTerms[0], 0.25f); // working fields of its own stay
    EXPECT_EQ (copy.brightnessScale, 3.0f);
    EXPECT_EQ (copy.normalZ, source->normalZ);
    EXPECT_EQ (copy.sizeScale, source->sizeScale);
    EXPECT_EQ (copy.imageSize[0], 64.0f);

    // Copied by value, because the light itself is destroyed with the source on the next line.
    const SxLight expectedSecond = *source->lights[1];
    source.reset();

    EXPECT_EQ (copy.ambientLight, (SxColourBytes { 9, 8, 7, 6 }));
    EXPECT_EQ (copy.caustic, 0.7f);
    EXPECT_EQ (copy.highlightWidth, 0.5f);
    EXPECT_TRUE (copy.edgeIlliminate);
    EXPECT_EQ (copy.reliefDepth, 2.5f);
    EXPECT_TRUE (copy.illuminateAsTranslucent);
    EXPECT_EQ (copy.surfaceColor, (SxColourBytes { 1, 2, 3, 4 }));
    EXPECT_TRUE (copy.useSurfaceColor);
    ASSERT_EQ (copy.lights.size(), 2);
    // Selection does not travel with a copy: both source lights were selected, and both copies
    // must come out unselected.
    for (auto* light : copy.lights)
        EXPECT_FALSE (light->selected);
    const auto& second = *copy.lights[1];
    EXPECT_EQ (second.lightType, Glow);
    EXPECT_EQ (second.shadowHeight, expectedSecond.shadowHeight);
    EXPECT_EQ (second.intensityTerm, expectedSecond.intensityTerm);
    EXPECT_EQ (second.directionVector[2], expectedSecond.directionVector[2]);

    auto* firstLight = copy.lights[0];
    // Self-assignment. Clearing the list before copying would lose both lights, and cloning them
    // would move them to new addresses, so the pointer check below requires the list to be left
    // alone.
    copy = copy;
    ASSERT_EQ (copy.lights.size(), 2);
    EXPECT_EQ (copy.lights[0], firstLight);
    EXPECT_EQ (copy.caustic, 0.7f);
}

TEST (Shading, PrepareLightsDerivesTheWorkingTerms)
{
    SxShading shading;
    // The top byte is blue, then green, red and alpha, so 0x0000FFFF is red 255 with alpha 255.
    // The pointer stays usable after addLight because the shading keeps this very object.
    auto* glow = new SxLight (0x0000FFFFu, 0.0f, 0.5f); // opaque red
    glow->lightType = Glow;
    glow->lightStrength = 1.0f;
    shading.addLight (glow);

    SxImageRgbaBytes image (2048, 1024);
    shading.prepareLights (image, false);
    // 2048 / 1024 = 2. The surface normal's z then halves, from 0.2 at scale 1 to 0.1, so relief
    // looks alike at different image sizes.
    EXPECT_EQ (shading.sizeScale, 2.0f);
    EXPECT_FLOAT_EQ (shading.normalZ, 0.1f);
    EXPECT_EQ (shading.imageSize[0], 2048.0f);
    EXPECT_EQ (shading.imageSize[1], 1024.0f);
    // Passing false skips the brightness normalisation, which leaves the scale at 1.
    EXPECT_EQ (shading.brightnessScale, 1.0f);
    EXPECT_FLOAT_EQ (shading.ambientTerms[0], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ (shading.ambientTerms[3], 127.0f / 255.0f);

    const auto& light = *shading.lights[0];
    // This is the direction 225 degrees round and 45 degrees up: cos 45 x cos 225 = -0.5 for x,
    // the same for y, and sin 45 = 0.7071 for z.
    EXPECT_NEAR (light.directionVector[0], -0.5f, 1e-6f);
    EXPECT_NEAR (light.directionVector[1], -0.5f, 1e-6f);
    EXPECT_NEAR (light.directionVector[2], 0.70710677f, 1e-6f);
    for (int c = 0; c < 3; ++c)
        EXPECT_FLOAT_EQ (light.colorTerm[c], 0.5f / 0.75f);
    // Works out to about 0.166. The ordinary light's terms are divided by 0.75.
    EXPECT_FLOAT_EQ (light.intensityTerm, (127.0f / 255.0f) * 0.5f * 0.5f / 0.75f);

    // A Glow light does not follow the ordinary light's formula: at full strength and full alpha
    // its intensity is 0.7, and its colour is the plain channel value, 1 for red 255.
    EXPECT_FLOAT_EQ (glow->intensityTerm, 0.7f);
    EXPECT_EQ (glow->colorTerm[0], 1.0f);
    EXPECT_EQ (glow->colorTerm[1], 0.0f);
    EXPECT_EQ (glow->colorTerm[2], 0.0f);

    // The light's own constructor works in double with pi; prepareLights in float with 3.14159203.
    SxLight constructed (0xFFFFFFFFu, 0.3f, 0.2f);
    // Azimuth covers a full turn and elevation a quarter turn: 0.3 is 108 degrees and 0.2 is 18
    // degrees, so x is cos 18 x cos 108, about -0.294.
    const double a = 0.3 * 2.0 * 3.141592653589793, e = 0.2 * 3.141592653589793 / 2.0;
    EXPECT_NEAR (constructed.directionVector[0], std::cos (e) * std::cos (a), 1e-7);
    EXPECT_NEAR (constructed.directionVector[1], std::cos (e) * std::sin (a), 1e-7);
    EXPECT_NEAR (constructed.directionVector[2], std::sin (e), 1e-7);
    const float constructedX = constructed.directionVector[0];
    SxShading single;
    // Removes the default light so that index 0 is the one under test.
    single.lights.clear();
    single.addLight (new SxLight (constructed));
    single.prepareLights (image, false);
    // The order of the multiplications matters, because the next check compares floats exactly and
    // another order could round differently.
    const float aPrime = 0.3f * 3.14159203f * 2.0f, ePrime = 0.2f * 3.14159203f * 0.5f;
    EXPECT_EQ (single.lights[0]->directionVector[0], std::cos (aPrime) * std::cos (ePrime));
    // Shows that prepareLights recomputes the vector and does not keep the one from the
    // constructor. The two differ only in the last digits.
    EXPECT_NE (single.lights[0]->directionVector[0], constructedX);
}

TEST (Shading, NormalisationKeepsMidGrey)
{
    SxShading shading;
    SxImageRgbaBytes image (100, 100);
    // Prepared without normalisation first, so the raw result of 62 can be seen.
    shading.prepareLights (image, false);

    // Lit straight from above, the grey-64 test pixel comes out at 62.
    juce::uint8 pixel[4] { 255, 64, 64, 64 };
    const float up[3] { 0.0f, 0.0f, 1.0f };
    shading.shadeDiffuse (pixel, up);
    EXPECT_EQ (pixel[1], 62);
    EXPECT_EQ (pixel[2], 62);
    EXPECT_EQ (pixel[3], 62);
    EXPECT_EQ (pixel[0], 255);

    shading.prepareLights (image, true);
    // The scale is the factor that brings the raw 62 back to 64, about 1.032.
    EXPECT_FLOAT_EQ (shading.brightnessScale, 64.0f / 62.0f);

    // Nothing lights the test pixel: the scale stays 1 instead of dividing by zero.
    SxShading dark;
    // Ambient light and the lamp both have to be switched off; either one alone would still light
    // the pixel.
    dark.ambientLight.alpha = 0;
    dark.lights[0]->lightStrength = 0.0f;
    dark.prepareLights (image, true);
    EXPECT_EQ (dark.brightnessScale, 1.0f);
}

// The normal's z is divided by the relief depth. Depth 0 would give infinity, NaN would spread,
// and an infinite depth would flatten z to 0, so all three fall back to the 0.2 of an image 1024
// wide.
TEST (Shading, ReliefDepthThatCannotDivide)
{
    SxImageRgbaBytes image (1024, 512);
    for (float depth : { 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SxShading shading;
        shading.reliefDepth = depth;
        shading.prepareLights (image, true);
        EXPECT_FLOAT_EQ (shading.normalZ, 0.2f) << depth;
    }
    SxShading deep;
    deep.reliefDepth = 4.0f;
    deep.prepareLights (image, false);
    // A usable depth does divide: 0.2 / 4 = 0.05.
    EXPECT_FLOAT_EQ (deep.normalZ, 0.05f);
}

//==============================================================================
TEST (Material, DerivedHighlightAndSizeScale)
{
    SxMaterial material;
    // Without a height map there is no size to measure, so the scale is 1. The second argument is
    // kept as fineGrain.
    material.setHeightMap (nullptr, true);
    EXPECT_EQ (material.specularScale, 1.875f);
    EXPECT_EQ (material.specularExponent, 17.015625f);
    EXPECT_EQ (material.sizeScale, 1.0f);
    EXPECT_TRUE (material.fineGrain);

    FloatMap map (1024, 3072);
    // Set before setHeightMap, since the highlight numbers are read only after that call.
    material.gloss = 0.0f;
    material.setHeightMap (&map, false);
    // The material keeps the address it was given, not a copy, so the map has to outlive its use.
    EXPECT_EQ (material.heightMap, &map);
    EXPECT_FALSE (material.fineGrain);
    // The longer side counts: 3072 / 1024 = 3, although the width alone would give 1.
    EXPECT_EQ (material.sizeScale, 3.0f);
    EXPECT_EQ (material.specularScale, 3.0f);
    EXPECT_FLOAT_EQ (material.specularExponent, 81.0f);
}

TEST (Material, SampleIntensity)
{
    SxMaterial material;
    // With no texture, or one without pixels as below, the sample is 0 and nothing is divided by a
    // zero size.
    EXPECT_EQ (material.sampleIntensity (3.0f, 4.0f, 100.0f, 100.0f), 0.0f);

    SxImageAlphaByte empty;
    material.texture = &empty;
    EXPECT_EQ (material.sampleIntensity (3.0f, 4.0f, 100.0f, 100.0f), 0.0f);

    SxImageAlphaByte flat (8, 8);
    // With the same value everywhere the position cannot matter, so the result shows the scaling
    // alone: 200 x 0.0405 x 0.3 x 0.1 = 0.243, and 0.18 with the fine grain factor of 0.03.
    std::fill (flat.pixels, flat.pixels + 64, (juce::uint8) 200);
    material.texture = &flat;
    EXPECT_FLOAT_EQ (material.sampleIntensity (3.0f, 4.0f, 100.0f, 100.0f), 200.0f * 0.0405f * 0.3f * 0.1f);
    material.fineGrain = true;
    EXPECT_FLOAT_EQ (material.sampleIntensity (3.0f, 4.0f, 100.0f, 100.0f), 200.0f * 0.03f * 0.3f * 0.1f);

    // A ramp texture: stretched, the image's right edge reads the texture's last column.
    SxImageAlphaByte ramp (64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.pixels[y * 64 + x] = (juce::uint8) (x * 4);
    material.texture = &ramp;
    material.fineGrain = false;
    const float unit = 0.0405f * 0.3f * 0.1f;
    EXPECT_FLOAT_EQ (material.sampleIntensity (0.0f, 5.0f, 640.0f, 320.0f), 0.0f);
    // 630 / 640 x 64 = 63, the last column, whose value is 63 x 4 = 252.
    EXPECT_FLOAT_EQ (material.sampleIntensity (630.0f, 5.0f, 640.0f, 320.0f), 252.0f * unit);

    // Tiled: the pattern repeats every texture width x textureScale x sizeScale pixels.
    FloatMap map (2048, 1024);
    // Only called to set sizeScale, here 2048 / 1024 = 2.
    material.setHeightMap (&map, false);
    material.tileTexture = true;
    material.textureScale = 0.5f;
    // An offset shifts the pattern but must not change how often it repeats.
    material.textureOffset[0] = 3.0f;
    // 64 x 0.5 x 2 = 64 pixels.
    const float period = 64.0f * 0.5f * 2.0f;
    for (float x : { 0.0f, 10.0f, 17.5f, 40.0f })
    {
        SCOPED_TRACE (x);
        const float first = material.sampleIntensity (x, 7.0f, 2048.0f, 1024.0f);
        EXPECT_EQ (material.sampleIntensity (x + period, 7.0f, 2048.0f, 1024.0f), first);
        EXPECT_EQ (material.sampleIntensity (x + 5.0f * period, 7.0f, 2048.0f, 1024.0f), first);
    }
    // Two points inside one period have to differ, otherwise a constant result would also pass the
    // repeat checks above.
    EXPECT_NE (material.sampleIntensity (10.0f, 7.0f, 2048.0f, 1024.0f),
               material.sampleIntensity (30.0f, 7.0f, 2048.0f, 1024.0f));

    // A texture scale of 0 cannot divide: the coordinate falls back into the texture.
    material.textureScale = 0.0f;
    EXPECT_TRUE (std::isfinite (material.sampleIntensity (10.0f, 7.0f, 2048.0f, 1024.0f)));
}
