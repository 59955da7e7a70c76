/*
 * Checks the two passes that light an image: one shades its surface from a height map, the other
 * draws shadows behind its coverage. A typical test builds a small scene, adds lights to a
 * shading, prepares them for the image size and runs a pass in place. Results are compared with
 * values worked out by hand, with slow references written from the definition, or with a second
 * run that must give the same bytes. Lights are set up before prepareLights, because a later
 * change makes the preparation stale. Random trials use fixed seeds, so a failure can be repeated.
 */
#include "imaging/FloatMap.h"
#include "imaging/PixelRect.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxShading.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
// Packs alpha into the lowest byte and blue into the highest, so on a little-endian machine the
// bytes in memory run alpha, red, green, blue. Pixel (255, 30, 60, 90) is 0x5A3C1EFF. The casts
// come before the shifts, as 255 << 24 does not fit a signed int.
juce::uint32 pixelValue (int a, int r, int g, int b)
{
    return (juce::uint32) a | ((juce::uint32) r << 8) | ((juce::uint32) g << 16) | ((juce::uint32) b << 24);
}

void fillImage (SxImageRgbaBytes& image, juce::uint32 value)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.setPixel (value, x, y);
}

std::vector<juce::uint8> bytesOf (const SxImageRgbaBytes& image)
{
    return std::vector<juce::uint8> (image.pixels, image.pixels + (size_t) image.width * image.height * 4);
}

// Lane 0 is alpha and lanes 1 to 3 are red, green and blue, in the order pixelValue packs them.
int channel (const SxImageRgbaBytes& image, int x, int y, int lane)
{
    return image.pixels[((size_t) y * image.width + x) * 4 + (size_t) lane];
}

// A shading with nothing but what the test adds.
SxShading bareShading()
{
    SxShading shading;
    shading.lights.clear();
    shading.ambientLight = { 0, 0, 0, 0 };
    return shading;
}

SxLight* whiteLight (int type, float azimuth, float elevation, float strength)
{
    // The caller passes the raw pointer on to addLight and does not delete it.
    auto* light = new SxLight (0xFFFFFFFFu, azimuth, elevation);
    light->lightType = type;
    light->lightStrength = strength;
    return light;
}

SxMaterial plainMaterial()
{
    SxMaterial material;
    material.setHeightMap (nullptr, false);
    // Takes away the highlight, so a lit value can be worked out from ambient and diffuse light
    // alone.
    material.specularWeight = 0.0f;
    return material;
}

// Every pixel of b that differs from a must lie inside the rectangle.
void expectChangesInside (const SxImageRgbaBytes& before, const SxImageRgbaBytes& after, const PixelRect& rect)
{
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (before.getPixel (x, y) != after.getPixel (x, y))
            {
                // Left and top are truncated while right and bottom are compared as they are, so a
                // rectangle from 10.5 to 20.5 takes in columns 10 to 20.
                const bool inside = x >= (int) rect.left && x <= rect.right && y >= (int) rect.top && y <= rect.bottom;
                ASSERT_TRUE (inside) << "pixel " << x << "," << y << " changed outside (" << rect.left << ", "
                                     << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
            }
}

std::uint32_t fnv1a (const std::vector<juce::uint8>& bytes)
{
    // FNV-1a: each byte is mixed in before the multiplication, and the product is meant to wrap at
    // 32 bits. Order matters, so swapped bytes change the result.
    std::uint32_t hash = 2166136261u;
    for (auto b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash;
}
} // namespace

//==============================================================================
TEST (SurfacePass, AmbientAloneHalvesWhite)
{
    SxShading shading = bareShading();
    // Ambient light at 127 / 255 of full strength: white comes out as 255 x 127 / 255 = 127, while
    // the alpha stays 255.
    shading.ambientLight = { 127, 255, 255, 255 };
    SxImageRgbaBytes image (4, 3);
    fillImage (image, pixelValue (255, 255, 255, 255));
    FloatMap heights (4, 3);
    // With false the brightness scale stays 1, so the ambient share is not rescaled.
    shading.prepareLights (image, false);
    EXPECT_EQ (shading.brightnessScale, 1.0f);

    shading.shadeImage (&image, image, nullptr, heights, plainMaterial(), 1.0f, nullptr);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ (image.getPixel (x, y), pixelValue (255, 127, 127, 127)) << x << "," << y;
}

TEST (SurfacePass, CoverageStrengthAndAlpha)
{
    SxShading shading; // the default light and ambient light
    SxImageRgbaBytes image (6, 5);
    fillImage (image, pixelValue (100, 200, 150, 50));
    FloatMap heights (6, 5);
    for (int i = 0; i < 30; ++i)
        heights.data[i] = (float) (i % 7) * 0.3f;
    SxImageAlphaByte mask (6, 5);
    for (int i = 0; i < 30; ++i)
        mask.pixels[i] = (juce::uint8) (i % 3 == 0 ? 0 : 255);
    shading.prepareLights (image, true);
    const auto material = plainMaterial();
    const auto original = bytesOf (image);

    // Strength 0 leaves every pixel.
    SxImageRgbaBytes untouched (image);
    shading.shadeImage (&untouched, untouched, nullptr, heights, material, 0.0f, nullptr);
    EXPECT_EQ (bytesOf (untouched), original);

    // Mask 0 leaves the pixel; elsewhere the alpha stays unless lit as translucent.
    SxImageRgbaBytes opaqueAlpha (image), translucent (image);
    shading.shadeImage (&opaqueAlpha, opaqueAlpha, &mask, heights, material, 1.0f, nullptr);
    // Flipped without preparing again: the flag is read by the pass itself.
    shading.illuminateAsTranslucent = true;
    shading.shadeImage (&translucent, translucent, &mask, heights, material, 1.0f, nullptr);
    bool alphaChanged = false;
    for (int i = 0; i < 30; ++i)
    {
        const int x = i % 6, y = i / 6;
        if (mask.pixels[i] == 0)
        {
            EXPECT_EQ (opaqueAlpha.getPixel (x, y), image.getPixel (x, y));
            EXPECT_EQ (translucent.getPixel (x, y), image.getPixel (x, y));
            continue;
        }
        EXPECT_EQ (channel (opaqueAlpha, x, y, 0), 100);
        for (int lane = 1; lane < 4; ++lane)
            EXPECT_EQ (channel (opaqueAlpha, x, y, lane), channel (translucent, x, y, lane));
        alphaChanged |= channel (translucent, x, y, 0) != 100;
    }
    EXPECT_TRUE (alphaChanged);
    EXPECT_NE (bytesOf (opaqueAlpha), original);
}

TEST (SurfacePass, FlatSurfaceFacesStraightUp)
{
    // Ambient off, one white Directional light from straight above with k = 1 and no highlight: a white
    // channel comes out as 255 x d.
    SxShading shading = bareShading();
    // Elevation 1 is straight overhead, so the direction vector is (0, 0, 1).
    shading.addLight (whiteLight (Directional, 0.0f, 1.0f, 0.75f));
    SxImageRgbaBytes image (3, 3);
    fillImage (image, pixelValue (255, 255, 255, 255));
    FloatMap flat (3, 3);
    shading.prepareLights (image, false);
    EXPECT_NEAR (shading.lights[0]->directionVector[2], 1.0f, 1e-6f);
    shading.shadeImage (&image, image, nullptr, flat, plainMaterial(), 1.0f, nullptr);
    EXPECT_EQ (image.getPixel (1, 1), pixelValue (255, 255, 255, 255));

    // A slope tilts the normal: d = nz = 1 / sqrt(1 + (2s / (normalZ / 2))^2) for heights s x column.
    SxImageRgbaBytes sloped (5, 3);
    fillImage (sloped, pixelValue (255, 255, 255, 255));
    FloatMap ramp (5, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            ramp.setValue (x, y, 10.0f * (float) x);
    shading.prepareLights (sloped, false);
    shading.shadeImage (&sloped, sloped, nullptr, ramp, plainMaterial(), 1.0f, nullptr);
    // Column 2 has neighbours of height 10 and 30, a difference of 20, and the normal's z part is
    // normalZ / 2. Its length is the root of both squares added, so d is the z part over that
    // length.
    const double halfZ = shading.normalZ * 0.5;
    const double d = halfZ / std::sqrt (20.0 * 20.0 + halfZ * halfZ);
    EXPECT_NEAR (channel (sloped, 2, 1, 1), 255.0 * d, 1.0);
    // Fails if the slope has no visible effect, which the tolerance above could hide when normalZ
    // is large.
    EXPECT_LT (channel (sloped, 2, 1, 1), 250);
}

TEST (SurfacePass, GlowWeighsByDistance)
{
    SxShading shading = bareShading();
    shading.addLight (whiteLight (Glow, 0.0f, 1.0f, 1.0f)); // straight above: centred on the image
    SxImageRgbaBytes image (256, 100);
    // Black, so the result is the glow's own colour and nothing of the pixel's.
    fillImage (image, pixelValue (255, 0, 0, 0));
    FloatMap flat (256, 100);
    shading.prepareLights (image, false);
    shading.shadeImage (&image, image, nullptr, flat, plainMaterial(), 1.0f, nullptr);

    // R = 256 x 0.375 = 96 around (128, 50): 255 x weight in each colour.
    struct GlowCase
    {
        int x;
        int expected;
    };
    // Full weight reaches R / 2 = 48 pixels, to column 176. Column 200 is 72 away, half way
    // through the falloff: u = (72 - 48) / 48 = 0.5, and the weight 1 - (3 - 1) x 0.25 = 0.5 gives
    // 127. At 96 pixels, column 224, it is 0. Column 190 below has u = 0.29 and a weight near
    // 0.79, so it lies between.
    const GlowCase cases[] { { 128, 255 }, { 150, 255 }, { 176, 255 }, { 200, 127 }, { 224, 0 }, { 240, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ (channel (image, c.x, 50, 1), c.expected) << "column " << c.x;
    const int between = channel (image, 190, 50, 1);
    EXPECT_GT (between, 127);
    EXPECT_LT (between, 255);
}

TEST (SurfacePass, RectangleAndHeightsComputedOnce)
{
    SxShading shading;
    SxImageRgbaBytes image (30, 20);
    fillImage (image, pixelValue (255, 90, 90, 90));
    FloatMap heights (30, 20);
    SxImageAlphaByte texture (16, 16);
    for (int i = 0; i < 256; ++i)
        texture.pixels[i] = (juce::uint8) (i * 7);
    SxMaterial material;
    material.setHeightMap (&heights, false);
    material.texture = &texture;
    shading.prepareLights (image, true);

    struct RectCase
    {
        PixelRect given, clipped;
        std::int64_t heightsComputed;
    };
    // The pass clips the rectangle in place and needs the heights one pixel around it, as far as
    // the image goes. Rows 0 to 5 of the first case therefore read 7 rows of 30; 5 x 5 pixels
    // inside the image read 7 x 7; the corner pixel reads 2 x 2. An empty rectangle means the
    // whole image. Had heights been worked out anew for each neighbour, the counts would be
    // higher.
    const RectCase cases[] {
        { { -10.0f, -10.0f, 5000.0f, 5.0f }, { 0.0f, 0.0f, 29.0f, 5.0f }, 30 * 7 },
        { PixelRect::empty(), { 0.0f, 0.0f, 29.0f, 19.0f }, 30 * 20 },
        { { 5.0f, 4.0f, 9.0f, 8.0f }, { 5.0f, 4.0f, 9.0f, 8.0f }, 7 * 7 },
        { { 0.0f, 19.0f, 0.0f, 19.0f }, { 0.0f, 19.0f, 0.0f, 19.0f }, 2 * 2 },
    };
    for (const auto& c : cases)
    {
        PixelRect rect = c.given;
        // The counter runs on over calls, so the difference is what one pass added.
        const auto before = SxShading::surfaceHeightsComputed();
        shading.shadeImage (&image, image, nullptr, heights, material, 1.0f, &rect);
        EXPECT_EQ (rect, c.clipped);
        EXPECT_EQ (SxShading::surfaceHeightsComputed() - before, c.heightsComputed);
    }

    // Pixels outside the rectangle are not touched.
    for (int i = 0; i < 30 * 20; ++i)
        heights.data[i] = 40.0f * std::sin ((float) i * 0.37f);
    SxImageRgbaBytes limited (30, 20);
    fillImage (limited, pixelValue (255, 90, 90, 90));
    PixelRect rect { 5.0f, 4.0f, 9.0f, 8.0f };
    shading.shadeImage (&limited, limited, nullptr, heights, material, 1.0f, &rect);
    int changedInside = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
        {
            const bool inside = x >= 5 && x <= 9 && y >= 4 && y <= 8;
            if (! inside)
                EXPECT_EQ (limited.getPixel (x, y), pixelValue (255, 90, 90, 90)) << x << "," << y;
            else
                changedInside += limited.getPixel (x, y) != pixelValue (255, 90, 90, 90) ? 1 : 0;
        }
    // 25 pixels lie inside. Not each has to change, as light on a slope may give the old value
    // again.
    EXPECT_GT (changedInside, 15);
}

TEST (LightingPasses, SizesThatDifferDrawNothing)
{
    SxShading shading;
    SxImageRgbaBytes image (10, 10);
    fillImage (image, pixelValue (255, 50, 60, 70));
    shading.prepareLights (image, true);
    const auto original = bytesOf (image);
    // One column short, and the mask below one row short: a mismatch must stop a pass before it
    // indexes either.
    FloatMap smallHeights (9, 10), heights (10, 10);
    SxImageAlphaByte smallMask (10, 9);
    shading.shadeImage (&image, image, nullptr, smallHeights, plainMaterial(), 1.0f, nullptr);
    shading.shadeImage (&image, image, &smallMask, heights, plainMaterial(), 1.0f, nullptr);
    shading.renderShadows (image, nullptr, smallHeights, nullptr, true, 1.0f, 1.0f);
    shading.renderShadows (image, &smallMask, heights, nullptr, true, 1.0f, 1.0f);
    EXPECT_EQ (bytesOf (image), original);

    // There is nothing to compare for an image without pixels; the calls just have to return.
    SxImageRgbaBytes empty;
    FloatMap none;
    shading.shadeImage (&empty, empty, nullptr, none, plainMaterial(), 1.0f, nullptr);
    shading.renderShadows (empty, nullptr, none, nullptr, true, 1.0f, 1.0f);
}

//==============================================================================
namespace
{
// A transparent image with an opaque square of photo-like colour and its coverage mask.
struct SquareScene
{
    SxImageRgbaBytes image;
    SxImageAlphaByte mask;
    FloatMap heights;

    // The square runs from "from" up to but not including "to". Red grows with x and blue falls
    // with y, so a mix-up of rows and columns shows in the bytes. Heights stay flat until a test
    // fills them.
    SquareScene (int size, int from, int to) : image (size, size), mask (size, size), heights (size, size)
    {
        for (int y = from; y < to; ++y)
            for (int x = from; x < to; ++x)
            {
                image.setPixel (pixelValue (255, 40 + x, 90, 200 - y), x, y);
                mask.pixels[y * size + x] = 255;
            }
    }
};

// The default shadow colour 0xFF0000FF is opaque blue, as alpha is the low byte. The shadow height
// and the light type are left at their defaults, which several tests overwrite.
SxLight* shadowLight (float azimuth, float elevation, float radius, juce::uint32 colour = 0xFF0000FFu)
{
    auto* light = new SxLight (0xFFFFFFFFu, azimuth, elevation);
    light->shadowRadius = radius;
    light->shadowColor = SxColourBytes::fromPixel (colour);
    light->shadowStrength = 0.8f;
    return light;
}
/** Soft-edged pieces (left, top, right, bottom) with uneven heights: their colours into the scene, their
    coverage into the mask and into the scene's alpha. */
template <size_t count>
void paintSoftPieces (SxImageRgbaBytes& scene, SxImageAlphaByte& mask, FloatMap& heights, const int (&pieces)[count][4])
{
    for (const auto& p : pieces)
        for (int y = p[1]; y <= p[3]; ++y)
            for (int x = p[0]; x <= p[2]; ++x)
            {
                // Distance to the nearest side: coverage is 60 on the rim, 110, 160 and 210
                // further in, and full from the fifth pixel on.
                const int edge = std::min ({ x - p[0], p[2] - x, y - p[1], p[3] - y });
                const int a = std::min (255, 60 + 50 * edge);
                // Scene alpha and mask get the same value, so a run with the mask and one that
                // falls back to alpha both have soft edges.
                scene.setPixel (pixelValue (a, 30 + x, 200 - y, (x * y) % 256), x, y);
                mask.pixels[y * mask.width + x] = (juce::uint8) a;
                heights.setValue (x, y, 0.2f + 0.05f * (float) ((x * 7 + y * 3) % 13));
            }
}
} // namespace

TEST (ShadowPass, OneLightDrawsTheBlurredCoverageBehind)
{
    SquareScene scene (80, 25, 45);
    const auto before = bytesOf (scene.image);
    SxShading shading = bareShading();
    auto* light = shadowLight (0.1f, 0.5f, 10.0f, pixelValue (255, 30, 60, 90));
    shading.addLight (light);
    shading.prepareLights (scene.image, true);
    ASSERT_EQ (shading.shadowSupersampleFactor (1.0f, true), 1); // blur 11.5 > 7

    shading.renderShadows (scene.image, &scene.mask, scene.heights, nullptr, true, 1.0f, 1.0f);

    // Oracle: flat heights splat each covered pixel once, moved away from the light.
    const float lo = 0.35f, e = lo + (1.0f - lo) * 0.5f;
    // The lower limit 0.35 lifts elevation 0.5 to e = 0.675, so T = tan (0.325 x 90 degrees) =
    // 0.56. Azimuth 0.1 is 36 degrees, and a shadow height of 10 gives a shift of 4.5 by 3.3
    // pixels. The covered pixel (25, 25) lands at (20, 21) after truncation.
    const float T = std::min (std::tan ((1.0f - e) * 3.14159203f * 0.5f), 10.0f);
    const float a = 0.1f * 3.14159203f * 2.0f;
    const float shiftX = std::cos (a) * 10.0f * T, shiftY = std::sin (a) * 10.0f * T;
    SxImageAlphaByte moved (80, 80), blurred (80, 80);
    for (int y = 25; y < 45; ++y)
        for (int x = 25; x < 45; ++x)
            moved.pixels[(int) ((float) y - shiftY) * 80 + (int) ((float) x - shiftX)] = 255;
    // The blur must be the light's own, radius x 0.85 + 3 = 11.5, for the bytes to match.
    blurMask (moved, blurred, 10.0f * 0.85f + 3.0f);

    const int sA = (int) (0.8f * 255.0f);
    int shaded = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
        {
            const size_t i = (size_t) (y * 80 + x);
            if (scene.mask.pixels[i] == 255)
            {
                ASSERT_EQ (std::memcmp (scene.image.pixels + i * 4, before.data() + i * 4, 4), 0) << x << "," << y;
                continue;
            }
            // Shadow strength 0.8 becomes 204 of 255, so a blurred value of 255 ends as alpha 204.
            const auto expectedAlpha = div255 ((std::uint32_t) blurred.pixels[i] * (std::uint32_t) sA);
            ASSERT_EQ (channel (scene.image, x, y, 0), (int) expectedAlpha) << x << "," << y;
            if (expectedAlpha > 0)
            {
                ++shaded;
                // The shift drops alpha, which was checked above, and leaves the three colours.
                // Where alpha is 0 the colour is not looked at.
                ASSERT_EQ (scene.image.getPixel (x, y) >> 8, pixelValue (0, 30, 60, 90) >> 8) << x << "," << y;
            }
        }
    EXPECT_GT (shaded, 400);
}

TEST (ShadowPass, FlatSurfaceFromAboveShowsOnlyTheRim)
{
    SquareScene scene (70, 25, 45);
    SxShading shading = bareShading();
    shading.addLight (shadowLight (0.3f, 1.0f, 6.0f));
    shading.prepareLights (scene.image, true);
    shading.renderShadows (scene.image, &scene.mask, scene.heights, nullptr, false, 1.0f, 1.0f);

    // T = 0: the shadow lies under the square, the same on every side.
    for (int d = 1; d <= 12; ++d)
    {
        SCOPED_TRACE (d);
        // The square spans 25 to 44, so these four points lie d pixels outside its four sides.
        const int left = channel (scene.image, 25 - d, 35, 0);
        EXPECT_EQ (left, channel (scene.image, 44 + d, 35, 0));
        EXPECT_EQ (left, channel (scene.image, 35, 25 - d, 0));
        EXPECT_EQ (left, channel (scene.image, 35, 44 + d, 0));
    }
    // One pixel out the shadow is strong; 20 pixels out, well beyond the blur of 6 x 0.85 + 3 =
    // 8.1, nothing is left.
    EXPECT_GT (channel (scene.image, 24, 35, 0), 60);
    EXPECT_EQ (channel (scene.image, 5, 35, 0), 0);
}

TEST (ShadowPass, EveryLightTypeCastsAShadow)
{
    // 7 is neither of the two named types, and still has to cast a shadow.
    for (int type : { (int) Directional, (int) Glow, 7 })
    {
        SquareScene scene (60, 20, 40);
        SxShading shading = bareShading();
        auto* light = shadowLight (0.125f, 0.4f, 4.0f);
        light->lightType = type;
        shading.addLight (light);
        shading.prepareLights (scene.image, true);
        shading.renderShadows (scene.image, &scene.mask, scene.heights, nullptr, true, 1.0f, 1.0f);
        int shaded = 0;
        for (int i = 0; i < 3600; ++i)
            shaded += scene.mask.pixels[i] == 0 && scene.image.pixels[i * 4] > 0 ? 1 : 0;
        EXPECT_GT (shaded, 200) << "type " << type;
    }
}

TEST (ShadowPass, SupersamplingFactor)
{
    struct FactorCase
    {
        float radius, scale;
        bool flag;
        int factor;
    };
    // blur = radius x 0.85 + 3; 1 when the smallest blur x scale is over 7.
    const FactorCase cases[] {
        { 1.0f, 1.0f, true, 3 }, { 0.0f, 2.0f, true, 3 }, { 0.0f, 2.01f, true, 2 }, { 1.0f, 1.0f, false, 1 },
        { 5.0f, 1.0f, true, 1 }, { 4.7f, 1.0f, true, 3 }, { 0.0f, 2.5f, true, 1 },  { 0.0f, 0.5f, true, 3 },
    };
    // Radius 0 has blur 3: at scale 2 that is 6 and gives 3, at 2.01 it is 6.03 and gives 2, at
    // 2.5 it is 7.5 and gives 1. Radius 4.7 at scale 1 is 6.995, still not over 7, and gives 3. So
    // between 3 and 2 the scale decides, not the blur.
    for (const auto& c : cases)
    {
        SxShading shading = bareShading();
        shading.addLight (shadowLight (0.0f, 0.5f, c.radius));
        EXPECT_EQ (shading.shadowSupersampleFactor (c.scale, c.flag), c.factor)
            << c.radius << " at " << c.scale << (c.flag ? " on" : " off");
    }

    // The smallest blur decides for all lights.
    SxShading two = bareShading();
    // Radius 20 alone has blur 20 and would give 1; radius 1 has 3.85 and asks for 3.
    two.addLight (shadowLight (0.0f, 0.5f, 20.0f));
    two.addLight (shadowLight (0.5f, 0.5f, 1.0f));
    EXPECT_EQ (two.shadowSupersampleFactor (1.0f, true), 3);

    // With wide blurs the flag changes nothing; with a small one it does.
    auto rendered = [] (float radius, bool flag)
    {
        SquareScene scene (64, 20, 44);
        for (int i = 0; i < 64 * 64; ++i)
            scene.heights.data[i] = (float) ((i * 13) % 17) / 17.0f;
        SxShading shading = bareShading();
        shading.addLight (shadowLight (0.2f, 0.45f, radius));
        shading.addLight (shadowLight (0.7f, 0.6f, radius + 2.0f));
        shading.prepareLights (scene.image, true);
        shading.renderShadows (scene.image, &scene.mask, scene.heights, nullptr, flag, 1.0f, 1.0f);
        return bytesOf (scene.image);
    };
    // Radius 6 and 8 have blurs 8.1 and 9.8, so the factor is 1 with or without the flag. Radius 1
    // has 3.85, where the flag raises it to 3.
    EXPECT_EQ (rendered (6.0f, true), rendered (6.0f, false));
    EXPECT_NE (rendered (1.0f, true), rendered (1.0f, false));
}

TEST (ShadowPass, SecondLightWithoutStrengthChangesNothing)
{
    for (bool withRegion : { false, true })
    {
        SCOPED_TRACE (withRegion ? "region" : "whole image");
        auto scene = []
        {
            SquareScene s (90, 30, 55);
            for (int i = 0; i < 90 * 90; ++i)
                s.heights.data[i] = s.mask.pixels[i] != 0 ? 0.3f + 0.02f * (float) (i % 11) : 0.0f;
            return s;
        };
        const PixelRect region { 12.0f, 17.0f, 80.0f, 70.0f };
        const PixelRect* r = withRegion ? &region : nullptr;

        auto single = scene();
        SxShading one = bareShading();
        one.addLight (shadowLight (0.15f, 0.45f, 3.0f, pixelValue (255, 0, 0, 0)));
        one.prepareLights (single.image, true);
        one.renderShadows (single.image, &single.mask, single.heights, r, true, 1.5f, 1.0f);

        auto pair = scene();
        SxShading two = bareShading();
        two.addLight (shadowLight (0.15f, 0.45f, 3.0f, pixelValue (255, 0, 0, 0)));
        // Its blur is wider than the first light's, so the supersampling choice, which follows the
        // smallest blur, stays the same in both runs.
        auto* silent = shadowLight (0.6f, 0.3f, 8.0f, pixelValue (255, 0, 0, 0));
        silent->shadowStrength = 0.0f;
        two.addLight (silent);
        two.prepareLights (pair.image, true);
        two.renderShadows (pair.image, &pair.mask, pair.heights, r, true, 1.5f, 1.0f);

        EXPECT_EQ (bytesOf (pair.image), bytesOf (single.image));
        // A scene left unshaded would also give equal images, so the single light must have drawn
        // something.
        EXPECT_NE (bytesOf (single.image), bytesOf (scene().image));
    }
}

TEST (ShadowPass, RegionGivesTheWholeImageBytesInsideIt)
{
    // Soft-edged pieces with uneven heights on a wide image, so rows and columns cannot be mixed up.
    const int W = 150, H = 110;
    SxImageRgbaBytes scene (W, H);
    SxImageAlphaByte mask (W, H);
    FloatMap heights (W, H);
    // Left, top, right, bottom, both ends included. The third piece touches the right and bottom
    // edges of the image, so its shadow is also cut there.
    const int pieces[][4] { { 4, 3, 40, 30 }, { 60, 20, 110, 70 }, { 115, 75, 149, 109 }, { 10, 80, 45, 105 } };
    paintSoftPieces (scene, mask, heights, pieces);

    struct Case
    {
        const char* name;
        std::vector<std::array<float, 4>> lights; // azimuth, elevation, radius, shadow height
        float scale;
        bool supersample;
        int factor;
    };
    // Smallest blur x scale, by case: 8.1, 3.85, 6.6, 3.42 and 3.08. The last stays at factor 1
    // because its flag is off.
    const Case cases[] {
        { "one light", { { 0.1f, 0.5f, 6.0f, 3.0f } }, 1.0f, true, 1 },
        { "one light, 3x", { { 0.6f, 0.45f, 1.0f, 4.0f } }, 1.0f, true, 3 },
        { "two lights, 2x", { { 0.3f, 0.6f, 0.0f, 2.0f }, { 0.85f, 0.5f, 0.2f, 5.0f } }, 2.2f, true, 2 },
        { "three lights, 3x",
          { { 0.0f, 0.5f, 1.5f, 3.0f }, { 0.4f, 0.4f, 4.0f, 1.0f }, { 0.7f, 0.7f, 2.0f, 6.0f } },
          0.8f,
          true,
          3 },
        { "fractional blur", { { 0.2f, 0.55f, 0.5f, 2.0f } }, 0.9f, false, 1 },
    };
    // Among them are regions that reach past the image, regions with fractions, and a single
    // pixel. A region must take casters and blur from beyond its own edge into account, or its
    // border would differ from the whole render.
    const PixelRect regions[] {
        { 50.0f, 30.0f, 99.0f, 79.0f },   { 0.0f, 0.0f, 29.0f, 24.0f },     { 120.0f, 85.0f, 149.0f, 109.0f },
        { 0.0f, 60.0f, 149.0f, 75.0f },   { -20.0f, -15.0f, 40.0f, 30.0f }, { 130.0f, 90.0f, 200.0f, 160.0f },
        { 30.5f, 40.25f, 70.75f, 90.5f }, { 2.75f, 14.5f, 46.25f, 60.25f }, { 75.0f, 50.0f, 75.0f, 50.0f },
    };
    for (const auto& c : cases)
    {
        SxShading shading = bareShading();
        for (const auto& l : c.lights)
        {
            auto* light = shadowLight (l[0], l[1], l[2], pixelValue (255, 20, 40, 60));
            light->shadowHeight = l[3];
            shading.addLight (light);
        }
        shading.prepareLights (scene, true);
        ASSERT_EQ (shading.shadowSupersampleFactor (c.scale, c.supersample), c.factor) << c.name;
        for (bool ownMask : { true, false })
        {
            const SxImageAlphaByte* m = ownMask ? &mask : nullptr;
            SxImageRgbaBytes whole (scene);
            shading.renderShadows (whole, m, heights, nullptr, c.supersample, c.scale, 1.0f);
            ASSERT_NE (bytesOf (whole), bytesOf (scene)) << c.name;
            for (const auto& region : regions)
            {
                SCOPED_TRACE (testing::Message()
                              << c.name << (ownMask ? ", mask" : ", alpha") << ", region " << region.left << ", "
                              << region.top << ", " << region.right << ", " << region.bottom);
                SxImageRgbaBytes part (scene);
                shading.renderShadows (part, m, heights, &region, c.supersample, c.scale, 1.0f);
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                    {
                        // For a region from 30.5 to 70.75 the columns 30 to 70 count as inside; a
                        // negative left or top starts at 0.
                        const bool inside = x >= std::max ((int) region.left, 0) && x <= region.right &&
                                            y >= std::max ((int) region.top, 0) && y <= region.bottom;
                        ASSERT_EQ (part.getPixel (x, y), (inside ? whole : scene).getPixel (x, y)) << x << "," << y;
                    }
            }
        }
    }
}

TEST (ShadowPass, CastersNamedAroundTheCoverageChangeNoByte)
{
    // Coverage only inside the box below, away from every edge of the image.
    const int W = 150, H = 110;
    // Exactly the box around the three pieces: 12 and 9 are their lowest left and top, 131 and 93
    // their highest right and bottom. A box smaller than the coverage would break the promise made
    // to the pass.
    const PixelRect covered (12.0f, 9.0f, 131.0f, 93.0f);
    SxImageRgbaBytes scene (W, H);
    SxImageAlphaByte mask (W, H);
    FloatMap heights (W, H);
    const int pieces[][4] { { 12, 9, 50, 40 }, { 70, 30, 131, 93 }, { 20, 60, 55, 88 } };
    paintSoftPieces (scene, mask, heights, pieces);

    // Light (azimuth, elevation, radius, shadow height), scale, supersampling: factors 1, 3 and 2.
    const std::array<float, 4> lights[] { { 0.1f, 0.5f, 6.0f, 3.0f },
                                          { 0.6f, 0.45f, 1.0f, 4.0f },
                                          { 0.85f, 0.5f, 0.2f, 5.0f } };
    const PixelRect regions[] { { 50.0f, 30.0f, 99.0f, 79.0f },
                                { 120.0f, 85.0f, 149.0f, 109.0f },
                                { 30.5f, 40.25f, 70.75f, 90.5f } };
    for (const auto& l : lights)
        for (const float scale : { 1.0f, 2.2f })
        {
            // At scale 1 the three lights give factors 1, 3 and 3, at 2.2 they give 1, 1 and 2.
            SxShading shading = bareShading();
            auto* light = shadowLight (l[0], l[1], l[2], pixelValue (255, 20, 40, 60));
            light->shadowHeight = l[3];
            shading.addLight (light);
            shading.prepareLights (scene, true);
            for (const SxImageAlphaByte* m : { (const SxImageAlphaByte*) &mask, (const SxImageAlphaByte*) nullptr })
                for (const PixelRect* region : { (const PixelRect*) nullptr, &regions[0], &regions[1], &regions[2] })
                {
                    SCOPED_TRACE (testing::Message()
                                  << "light " << l[0] << ", scale " << scale << (m != nullptr ? ", mask" : ", alpha")
                                  << ", region " << (region != nullptr ? region->left : -1.0f));
                    SxImageRgbaBytes plain (scene), named (scene);
                    shading.renderShadows (plain, m, heights, region, true, scale, 1.0f);
                    // The last argument names the part that holds the casters. It may save work
                    // but not change a byte, so both runs must agree.
                    shading.renderShadows (named, m, heights, region, true, scale, 1.0f, &covered);
                    ASSERT_EQ (bytesOf (named), bytesOf (plain));
                }
        }
}

TEST (ShadowPass, ChangesStayInsideTheShadowBounds)
{
    juce::Random random (1107);
    const int size = 220;
    for (int trial = 0; trial < 100; ++trial)
    {
        // One random quad with random heights 0-1.
        juce::Path quad;
        // The centre stays between 60 and 160 in an image of 220, so the quad, at most 48 x 48, is
        // never cut by the edge.
        const float cx = 60.0f + random.nextFloat() * 100.0f, cy = 60.0f + random.nextFloat() * 100.0f;
        const float w = 8.0f + random.nextFloat() * 40.0f, h = 8.0f + random.nextFloat() * 40.0f;
        quad.addRectangle (-w / 2.0f, -h / 2.0f, w, h);
        quad.applyTransform (juce::AffineTransform::rotation (random.nextFloat() * 6.3f).translated (cx, cy));
        juce::Image drawn (juce::Image::ARGB, size, size, true);
        {
            // The inner block ends the Graphics before the pixels are read, so that its drawing is
            // complete.
            juce::Graphics g (drawn);
            g.setColour (juce::Colours::white);
            g.fillPath (quad);
        }

        SxImageRgbaBytes image (size, size);
        SxImageAlphaByte mask (size, size);
        FloatMap heights (size, size);
        const float heightScale = random.nextFloat();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                const auto m = drawn.getPixelAt (x, y).getAlpha();
                mask.pixels[y * size + x] = m;
                if (m > 0)
                {
                    image.setPixel (pixelValue (m, 200, 180, 160), x, y);
                    heights.setValue (x, y, heightScale * random.nextFloat());
                }
            }

        SxShading shading = bareShading();
        const int lightCount = 1 + random.nextInt (3);
        for (int i = 0; i < lightCount; ++i)
        {
            auto* light =
                shadowLight (random.nextFloat(), 0.2f + random.nextFloat() * 0.8f, random.nextFloat() * 12.0f);
            light->shadowHeight = random.nextFloat() * 15.0f;
            light->lightType = random.nextInt (3);
            shading.addLight (light);
        }
        const float scale = 0.5f + random.nextFloat() * 3.5f;
        shading.prepareLights (image, true);

        const auto bounds = quad.getBounds();
        // Five pixels wider than the path on each side, which takes in the soft pixels on its
        // outline.
        PixelRect region { std::floor (bounds.getX()) - 5.0f, std::floor (bounds.getY()) - 5.0f,
                           std::ceil (bounds.getRight()) + 5.0f, std::ceil (bounds.getBottom()) + 5.0f };
        const auto reach = shading.getShadowBounds (region, heights, scale, 1.0f);

        const SxImageRgbaBytes before (image);
        // No region is passed, so a shadow that leaves the computed bounds is drawn and seen.
        shading.renderShadows (image, &mask, heights, nullptr, random.nextBool(), scale, 1.0f);
        SCOPED_TRACE (testing::Message() << "trial " << trial << " scale " << scale << " lights " << lightCount);
        expectChangesInside (before, image, reach);
        // The assertion in the helper returns from the helper alone; without this the other trials
        // would run on after a failure.
        if (HasFatalFailure())
            return;
    }
}

namespace
{
// The shadow box by its definition: each pixel's point and the two above it cast at their heights,
// the extremes taken with the region, grown by the blur, over all lights, clipped to the map.
PixelRect referenceShadowBounds (const SxShading& shading, PixelRect region, const FloatMap& heights, float scale)
{
    const PixelRect whole = PixelRect::wholeImage (heights.width, heights.height);
    clipRectToBounds (region, whole);
    PixelRect result = region;
    const int x0 = truncToInt (region.left), y0 = truncToInt (region.top);
    const int x1 = truncToInt (region.right), y1 = truncToInt (region.bottom);
    bool first = true;
    for (const auto* light : shading.lights)
    {
        const float lo = std::max (light->lightElevationLowerModifier, 0.35f);
        // Elevation 0 to 1 is mapped onto the span from the lower limit, at least 0.35, to the
        // upper modifier. T, the shift per unit of height, is then 0 for e = 1, grows as the light
        // sinks and is capped at 10.
        const float e = lo + (light->lightElevationUpperModifier - lo) * light->lightDirection.elevation;
        const float T = std::min (std::tan ((1.0f - e) * 3.14159203f * 0.5f), 10.0f);
        const float a = light->lightDirection.azimuth * 3.14159203f * 2.0f;
        const float cosA = std::cos (a), sinA = std::sin (a);
        const float shiftX = cosA * light->shadowHeight * scale * T, shiftY = sinA * light->shadowHeight * scale * T;
        // Relief moves a point on top of the common shift, along the same direction: height z adds
        // k x z, with k = -10 x T x reliefDepth. A negative height moves it the other way.
        const float k = -T * shading.reliefDepth * 10.0f;
        const float kx = k * cosA, ky = k * sinA;
        // The extremes start beyond each other so that the first point replaces them. 64 bits
        // leave room for px + 1 when the truncated value is already the largest int.
        long long left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        // The three heights are those above left, above and at the pixel; the first row and column
        // use themselves in place of what lies outside.
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                for (float z : { heights.getRow (std::max (y - 1, 0))[std::max (x - 1, 0)],
                                 heights.getRow (std::max (y - 1, 0))[x], heights.getRow (y)[x] })
                {
                    const long long px = truncToInt ((float) x - shiftX + kx * z);
                    const long long py = truncToInt ((float) y - shiftY + ky * z);
                    left = std::min (left, px);
                    top = std::min (top, py);
                    right = std::max (right, std::min (px + 1, (long long) INT_MAX));
                    bottom = std::max (bottom, std::min (py + 1, (long long) INT_MAX));
                }
        PixelRect box { std::min (region.left, (float) left), std::min (region.top, (float) top),
                        std::max (region.right, (float) right), std::max (region.bottom, (float) bottom) };
        // Radius 6 at scale 1 gives 8.1 x 1.125 + 4 = 13.1, so the box grows by 13 on each side.
        const float grow = (float) truncToInt ((light->shadowRadius * 0.85f + 3.0f) * scale * 1.125f + 4.0f);
        box = { box.left - grow, box.top - grow, box.right + grow, box.bottom + grow };
        if (first)
            result = box;
        else
            result = { std::min (result.left, box.left), std::min (result.top, box.top),
                       std::max (result.right, box.right), std::max (result.bottom, box.bottom) };
        first = false;
    }
    // Clipped last, after the growth and the union, because the box may leave the map in between.
    clipRectToBounds (result, whole);
    return result;
}
} // namespace

TEST (ShadowPass, ShadowBoundsAreTheExtremesOfEveryShadowPoint)
{
    // Lights from every side (both signs of the shift per axis), steep and flat heights, and rows that
    // hold values that are not finite.
    juce::Random random (4711);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (int trial = 0; trial < 40; ++trial)
    {
        FloatMap heights (90, 70);
        // Random values less 0.3 have both signs. The factors make them nearly flat, -0.015 to
        // 0.035, or steep, -2.4 to 5.6.
        const float steep = trial % 2 == 0 ? 0.05f : 8.0f;
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 90; ++x)
                heights.getRow (y)[x] = (random.nextFloat() - 0.3f) * steep;
        // Trials 3, 7, 11 and so on, which are steep ones, get a NaN and an infinity.
        if (trial % 4 == 3)
        {
            heights.getRow (random.nextInt (70))[random.nextInt (90)] = nan;
            heights.getRow (random.nextInt (70))[random.nextInt (90)] = random.nextBool() ? inf : -inf;
        }
        SxShading shading = bareShading();
        for (int i = 0, count = 1 + trial % 3; i < count; ++i)
        {
            auto* light = shadowLight (random.nextFloat(), 0.1f + random.nextFloat() * 0.9f, random.nextFloat() * 6.0f);
            light->shadowHeight = random.nextFloat() * 10.0f;
            shading.addLight (light);
        }
        // Left ends by 29 and right starts at 40, top ends by 19 and bottom starts at 30, so the
        // region is never inverted and stays inside 90 x 70.
        PixelRect region { (float) random.nextInt (30), (float) random.nextInt (20),
                           40.0f + (float) random.nextInt (50), 30.0f + (float) random.nextInt (40) };
        const float scale = 0.5f + random.nextFloat() * 2.0f;
        const auto expected = referenceShadowBounds (shading, region, heights, scale);
        const auto bounds = shading.getShadowBounds (region, heights, scale, 1.0f);
        // Exact equality is possible because region edges, truncated points and growth are whole
        // numbers.
        EXPECT_EQ (bounds.left, expected.left) << trial;
        EXPECT_EQ (bounds.top, expected.top) << trial;
        EXPECT_EQ (bounds.right, expected.right) << trial;
        EXPECT_EQ (bounds.bottom, expected.bottom) << trial;
    }
}

TEST (ShadowPass, ShadowReachHoldsTheBoundsOfAnyHeightsInItsRange)
{
    // Heights between lowest and highest inside the region, 0 around it (as a tile's are), lights from
    // every side: the reach known beforehand holds the bounds and the pixels the bounds read.
    juce::Random random (90210);
    for (int trial = 0; trial < 60; ++trial)
    {
        const int W = 120, H = 90;
        const float lowest = trial % 3 == 0 ? -random.nextFloat() * 4.0f : 0.0f;
        const float highest = random.nextFloat() * (trial % 2 == 0 ? 0.2f : 9.0f);
        // May start up to 10 pixels outside the image and end beyond it, with fractions in left
        // and right.
        PixelRect region { (float) random.nextInt (50) - 10.0f + random.nextFloat(),
                           (float) random.nextInt (40) - 10.0f,
                           40.0f + (float) random.nextInt (90) + random.nextFloat(),
                           30.0f + (float) random.nextInt (70) };
        FloatMap heights (W, H);
        for (int y = std::max (0, (int) region.top); y <= std::min (H - 1, (int) region.bottom); ++y)
            for (int x = std::max (0, (int) region.left); x <= std::min (W - 1, (int) region.right); ++x)
                heights.getRow (y)[x] = lowest + random.nextFloat() * (highest - lowest);
        SxShading shading = bareShading();
        for (int i = 0, count = 1 + trial % 3; i < count; ++i)
        {
            auto* light = shadowLight (random.nextFloat(), 0.1f + random.nextFloat() * 0.9f, random.nextFloat() * 6.0f);
            light->shadowHeight = random.nextFloat() * 10.0f;
            shading.addLight (light);
        }
        const float scale = 0.5f + random.nextFloat() * 2.0f;
        const auto reach = shading.getShadowReach (region, lowest, highest, scale, 1.0f, W, H);
        // getShadowBounds clips the region it is given, so it works on a copy, and the clipped
        // copy is needed again below.
        PixelRect clipped = region;
        const auto bounds = shading.getShadowBounds (clipped, heights, scale, 1.0f);
        const bool holds = bounds.left >= reach.left && bounds.top >= reach.top && bounds.right <= reach.right &&
                           bounds.bottom <= reach.bottom;
        EXPECT_TRUE (holds) << trial;
        // The bounds also read the pixels above and to the left, as the reference does, so one
        // more column and row must lie in the reach, unless the image ends there.
        const bool readsInside =
            std::max (clipped.left - 1.0f, 0.0f) >= reach.left && std::max (clipped.top - 1.0f, 0.0f) >= reach.top;
        EXPECT_TRUE (readsInside) << trial;
    }

    SxShading shading = bareShading();
    shading.addLight (shadowLight (0.3f, 0.5f, 2.0f));
    // An infinite height has no finite shift, so the answer is the whole image.
    const auto unbounded = shading.getShadowReach ({ 10.0f, 10.0f, 20.0f, 20.0f }, 0.0f,
                                                   std::numeric_limits<float>::infinity(), 1.0f, 1.0f, 120, 90);
    EXPECT_EQ (unbounded, PixelRect::wholeImage (120, 90));
}

//==============================================================================
namespace
{
// The surface pass for one covered pixel, read separately from the definition: ambient, diffuse,
// highlight and caustic of directional lights, round glows, normalisation, glow laid over, final mix.
std::array<int, 4> referencePixel (const SxShading& s, const SxMaterial& material, const FloatMap& heights,
                                   const juce::uint8* p0, int x, int y)
{
    const int W = heights.width, H = heights.height;
    // Coordinates are clamped, so pixels on the edge take their own height for the missing
    // neighbour. A texture is subtracted from the height.
    auto surface = [&] (int cx, int cy)
    {
        cx = std::clamp (cx, 0, W - 1);
        cy = std::clamp (cy, 0, H - 1);
        float v = heights.getValue (cx, cy);
        if (material.texture != nullptr && material.textureStrength != 0.0f)
            v -= material.sampleIntensity ((float) cx, (float) cy, (float) W, (float) H);
        return v;
    };
    // Each slope is the height before the pixel minus the height after it, so a surface rising to
    // the right tilts to the left. A flat one gives (0, 0, 1) after the division.
    float n[3] { surface (x - 1, y) - surface (x + 1, y), surface (x, y - 1) - surface (x, y + 1), s.normalZ * 0.5f };
    const float len = std::sqrt (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (auto& v : n)
        v /= len;

    float C[4];
    for (int i = 0; i < 4; ++i)
        C[i] = (float) p0[i] / 255.0f;
    float acc[4];
    for (int i = 0; i < 4; ++i)
        acc[i] = s.ambientTerms[i] * C[i];
    float glow[4] {};
    for (const auto* L : s.lights)
    {
        const float terms[4] { L->intensityTerm, L->colorTerm[0], L->colorTerm[1], L->colorTerm[2] };
        const float* v = L->directionVector;
        const float dx = n[0] * v[0], dy = n[1] * v[1], dz = n[2] * v[2];
        if (L->lightType == Directional)
        {
            // d is the cosine between normal and light; a surface turned away has d of 0 or less
            // and gets neither diffuse light nor highlight.
            const float d = dx + dy + dz;
            if (d > 0.0f)
            {
                for (int i = 0; i < 4; ++i)
                    acc[i] += d * (terms[i] * C[i]);
                // The highlight is not multiplied by the pixel's colour, unlike the diffuse part,
                // so it shows on black as well.
                const float spec =
                    2.0f * material.specularWeight * std::pow (d, material.specularExponent) * material.specularScale;
                for (int i = 0; i < 4; ++i)
                    acc[i] += spec * terms[i];
            }
            // The sign of the y part is turned round, so this follows another direction than d and
            // can be positive where d is not.
            const float u = dz + dx - dy;
            if (s.caustic > 0.0f && u > 0.0f)
            {
                // u = 1 gives 0.84 + 0.16 - 0.024 = 0.976; for very small u the sum is negative
                // and is cut to 0.
                const float k = std::max (0.84000003f * u + 0.16f * std::sqrt (u) - 0.024f, 0.0f) * s.caustic;
                const float w = (float) (L->lightStrength * 0.667);
                for (int i = 0; i < 4; ++i)
                    acc[i] += k * w * C[i];
                // A bright core that ignores the pixel's colour; the power keeps it small where k
                // is small.
                for (int i = 0; i < 4; ++i)
                    acc[i] += std::pow (k, 2.3460002f * 2.3460002f) * 2.3459999f * 0.44000006f * w;
            }
        }
        else if (L->lightType == Glow)
        {
            const double A = L->lightDirection.azimuth * 2.0 * 3.141592653589793;
            const double E = L->lightDirection.elevation * 3.141592653589793 / 2.0;
            // Elevation 1 gives a cosine of 0 and so the image centre. At elevation 0 and azimuth
            // 0, px is 1.414 and gx is 1.207 of the width, outside the image.
            const float px = std::clamp ((float) (std::cos (A) * std::cos (E)) * 1.4142133f, -1.4142133f, 1.4142133f);
            const float py = std::clamp ((float) (std::sin (A) * std::cos (E)) * 1.4142133f, -1.4142133f, 1.4142133f);
            const float gx = (px + 1.0f) * s.imageSize[0] / 2.0f, gy = (py + 1.0f) * s.imageSize[1] / 2.0f;
            const float R = std::max (s.imageSize[0], s.imageSize[1]) * L->featherDistance;
            const float d = std::hypot ((float) x - gx, (float) y - gy);
            float w = 0.0f;
            if (d <= R / 2.0f)
                w = 1.0f;
            else if (d <= R)
            {
                const float u = (d - R / 2.0f) / (R / 2.0f);
                w = 1.0f - (3.0f - 2.0f * u) * u * u;
            }
            for (int i = 0; i < 4; ++i)
                glow[i] += w * terms[i];
        }
    }
    // Scales ambient and directional light before the glow is laid over, so the glow keeps its own
    // brightness.
    for (auto& v : acc)
        v *= s.brightnessScale;
    if (glow[0] > 0.0f)
    {
        // Glow lies over the light by its strength. With 0.5 for both, D is 0.5 + 0.5 x 0.5 =
        // 0.75, and a colour is (acc x 0.25 + glow x 0.5) / 0.75.
        const float D = acc[0] + glow[0] * (1.0f - acc[0]);
        for (int i = 1; i < 4; ++i)
            acc[i] = (acc[i] * (D - glow[0]) + glow[i] * glow[0]) / D;
        acc[0] = D;
    }
    // An opaque pixel adds 1, so its alpha ends at 255 whatever the light.
    acc[0] += C[0];
    std::array<int, 4> out {};
    for (int i = 0; i < 4; ++i)
    {
        // The comparison is false for NaN, which therefore becomes 0. The cast truncates: 0.5
        // gives 127.
        const int v = acc[i] >= 0.0f ? std::min ((int) (255.0f * acc[i]), 255) : 0;
        out[(size_t) i] = v; // mix 1: the lit value replaces the pixel
    }
    return out;
}

struct Fixture
{
    const char* name;
    // Hash of the finished tile; a change in one byte fails the fixture.
    std::uint32_t checksum;
    std::function<void (SxShading&, SxMaterial&)> setUp;
};
} // namespace

TEST (LightingFixtures, BevelledSquareOverAPhoto)
{
    const int size = 160, from = 32, to = 128; // a 96 x 96 square
    const auto photoFile = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("astronaut.png"));
    const auto backgroundFile = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("building.jpg"));
    ASSERT_TRUE (photoFile.isValid() && backgroundFile.isValid());
    const SxImageRgbaBytes photo (photoFile), backgroundPhoto (backgroundFile);

    SxImageAlphaByte square (size, size), bevel (size, size);
    for (int y = from; y < to; ++y)
        std::fill (square.getRow (y) + from, square.getRow (y) + to, (juce::uint8) 255);
    bevelMask (square, bevel, 12, false, nullptr);

    SxImageAlphaByte paper (64, 64);
    juce::Random paperNoise (5);
    for (int i = 0; i < 64 * 64; ++i)
        paper.pixels[i] = (juce::uint8) paperNoise.nextInt (256);
    blurMask (paper, paper, 2.0f);

    // The checksums depend on the photos, the noise seed and the exact arithmetic of both passes.
    // If one changes, a failed checksum does not say which; the three worked pixels below help to
    // tell an arithmetic slip from a change of input.
    const Fixture fixtures[] {
        { "directional", 154214649u, [] (SxShading&, SxMaterial&) {} },
        { "two-lights", 3155875130u,
          [] (SxShading& s, SxMaterial&)
          {
              auto* second = new SxLight (pixelValue (200, 255, 170, 60), 0.2f, 0.35f);
              second->lightStrength = 0.6f;
              second->shadowColor = { 255, 40, 0, 60 };
              s.addLight (second);
          } },
        { "glow", 2445551999u,
          [] (SxShading& s, SxMaterial&)
          {
              auto* glow = new SxLight (pixelValue (255, 255, 220, 120), 0.1f, 0.6f);
              glow->lightType = Glow;
              glow->lightStrength = 0.9f;
              glow->featherDistance = 0.3f;
              s.addLight (glow);
          } },
        { "caustic", 256618758u, [] (SxShading& s, SxMaterial&) { s.caustic = 0.6f; } },
        { "texture", 2411166605u,
          [&paper] (SxShading&, SxMaterial& m)
          {
              m.texture = &paper;
              m.textureStrength = 3.0f;
              m.textureScale = 16.0f; // a texel spans 2.5 pixels at this size
              m.tileTexture = true;
          } },
    };

    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE (fixture.name);
        SxImageRgbaBytes tile (size, size), background (size, size);
        FloatMap heights (size, size);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                background.setPixel (backgroundPhoto.getPixel (300 + x, 200 + y), x, y);
                heights.setValue (x, y, (float) bevel.pixels[y * size + x] / 255.0f * 0.6f);
                if (square.pixels[y * size + x] != 0)
                    tile.setPixel (photo.getPixel (180 + x, 60 + y), x, y);
            }

        SxShading shading;
        SxMaterial material;
        material.setHeightMap (&heights, false);
        // Comes before prepareLights, because added lights would make an earlier preparation
        // stale.
        fixture.setUp (shading, material);
        shading.prepareLights (tile, true);

        // Both passes overwrite the tile, while the reference needs the pixels from before.
        const SxImageRgbaBytes unlit (tile);
        // Shadows first. They leave fully covered pixels alone, so unlit still holds what the
        // surface pass reads at the three points below.
        shading.renderShadows (tile, &square, heights, nullptr, true, 1.0f, 1.0f);
        shading.shadeImage (&tile, tile, &square, heights, material, 1.0f, nullptr);

        // Three pixels worked through the definition: on the bevel, on the plateau, in a corner.
        for (auto [x, y] : { std::pair<int, int> { 36, 70 }, { 80, 80 }, { 125, 126 } })
        {
            // Column 36 is four pixels in from the left edge at 32, (80, 80) is the middle, and
            // (125, 126) is two and one from the corner pixel (127, 127).
            const auto expected = referencePixel (shading, material, heights, unlit.pixels + (y * size + x) * 4, x, y);
            for (int lane = 0; lane < 4; ++lane)
                EXPECT_EQ (channel (tile, x, y, lane), expected[(size_t) lane]) << x << "," << y << " lane " << lane;
        }

        EXPECT_EQ (fnv1a (bytesOf (tile)), fixture.checksum);
        SxImageRgbaBytes composite (background);
        composite.compositeOver (tile);
        tessaly::test::writeImageForReview (composite.createJuceImage(),
                                            juce::String ("lighting-") + fixture.name + ".png");
    }
}

TEST (LightingPasses, PreparedForItsLightsAndSize)
{
    SxShading shading;
    SxImageRgbaBytes image (40, 30), other (41, 30);
    EXPECT_FALSE (shading.isPreparedFor (40, 30));
    shading.prepareLights (image, true);
    EXPECT_TRUE (shading.isPreparedFor (40, 30));
    EXPECT_FALSE (shading.isPreparedFor (41, 30));

    // Changed in the light itself, without a call on the shading, so the check has to compare the
    // values it was prepared with.
    shading.lights[0]->lightDirection.azimuth += 0.1f;
    EXPECT_FALSE (shading.isPreparedFor (40, 30));
    shading.prepareLights (image, true);
    shading.reliefDepth = 2.0f;
    EXPECT_FALSE (shading.isPreparedFor (40, 30));
    shading.prepareLights (image, true);
    shading.addLight (new SxLight());
    EXPECT_FALSE (shading.isPreparedFor (40, 30));
    shading.prepareLights (other, true);
    EXPECT_TRUE (shading.isPreparedFor (41, 30));
    // The passes also light cut-outs of the prepared image with its preparation, never a larger image.
    EXPECT_TRUE (shading.isPreparedToLight (41, 30));
    EXPECT_TRUE (shading.isPreparedToLight (12, 7));
    EXPECT_FALSE (shading.isPreparedToLight (42, 30));

    SxShading copy;
    // Assignment does not carry the preparation over, so a copy must be prepared itself.
    copy = shading;
    EXPECT_FALSE (copy.isPreparedFor (41, 30));
}

TEST (LightingPasses, FullShiftLookupWithoutAPhotoIsSkipped)
{
    SxShading shading;
    SxImageRgbaBytes image (12, 12), lookup (12, 12);
    fillImage (image, pixelValue (255, 120, 130, 140));
    fillImage (lookup, pixelValue (255, 255, 0, 0));
    FloatMap heights (12, 12);
    for (int i = 0; i < 144; ++i)
        heights.data[i] = (float) (i % 5);
    shading.prepareLights (image, true);

    SxMaterial plain = plainMaterial(), shifted = plainMaterial();
    shifted.fullShiftMix = 0.5f;
    shifted.fullShiftImage = &lookup;

    SxImageRgbaBytes withoutLookup (image), withoutPhoto (image), withPhoto (image);
    shading.shadeImage (nullptr, withoutLookup, nullptr, heights, plain, 1.0f, nullptr);
    // A lookup is set but no photo is passed, so the shift has nothing to read and must change
    // nothing.
    shading.shadeImage (nullptr, withoutPhoto, nullptr, heights, shifted, 1.0f, nullptr);
    shading.shadeImage (&withPhoto, withPhoto, nullptr, heights, shifted, 1.0f, nullptr);
    EXPECT_EQ (bytesOf (withoutPhoto), bytesOf (withoutLookup));
    EXPECT_NE (bytesOf (withPhoto), bytesOf (withoutLookup));
}

TEST (LightingPasses, ValuesThatAreNotFiniteStayContained)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    SquareScene scene (48, 12, 36);
    // NaN on each seventh pixel, infinity where 11 divides the index and 7 does not, 0.5
    // elsewhere.
    for (int i = 0; i < 48 * 48; ++i)
        scene.heights.data[i] = i % 7 == 0 ? nan : (i % 11 == 0 ? inf : 0.5f);

    SxShading shading;
    shading.lights[0]->shadowHeight = inf;
    auto* odd = shadowLight (nan, 0.5f, nan);
    odd->lightStrength = inf;
    shading.addLight (odd);
    shading.caustic = 0.5f;
    shading.prepareLights (scene.image, true);

    const SxImageRgbaBytes before (scene.image);
    // Scales that make no sense must also come back with a box inside the image and without a
    // write beyond it.
    for (float scale : { 1.0f, nan, inf, -3.0f })
    {
        SxImageRgbaBytes image (before);
        PixelRect region { 0.0f, 0.0f, 47.0f, 47.0f };
        const auto reach = shading.getShadowBounds (region, scene.heights, scale, 1.0f);
        EXPECT_GE (reach.left, 0.0f);
        EXPECT_LE (reach.right, 47.0f);
        shading.renderShadows (image, &scene.mask, scene.heights, nullptr, true, scale, 1.0f);
        // Pixel (20, 20), checked below, has index 980, a multiple of 7, so its own height is NaN;
        // its left neighbour 979 is a multiple of 11 and holds infinity.
        shading.shadeImage (&image, image, &scene.mask, scene.heights, plainMaterial(), 1.0f, nullptr);
        // Covered pixels keep their alpha; nothing outside the image was touched (ASan).
        EXPECT_EQ (channel (image, 20, 20, 0), 255) << scale;
    }
}
