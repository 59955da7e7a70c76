/*
 * Holds a set of lights, saves and loads it as nested records, and turns it into the numbers that
 * per-pixel lighting reads. prepareLights runs first: it fills each light's direction and colour
 * terms, then the ambient terms, then uses shadeDiffuse on a grey test pixel to find
 * brightnessScale, and last records the image size and a hash of its inputs. isPreparedFor and
 * isPreparedToLight recompute that hash, so a direct change to a hashed public field makes the
 * preparation stale without a setter. Copies own their own lights and start unprepared.
 */
#include "imaging/SxShading.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxStoredFields.h"

#include <algorithm>
#include <cmath>

namespace
{
// The angle constant of the single-precision light angles: not the float nearest to pi.
constexpr float piPrime = 3.14159203f;

juce::uint8 unitToByte (float value) noexcept
{
    const float scaled = 255.0f * value;
    // The negated test also sends NaN to 0. The limits must come before the cast, which is
    // undefined for values a byte cannot hold; in between, the value is cut, not rounded: 0.5
    // gives 127.
    if (! (scaled > 0.0f))
        return 0;
    if (scaled >= 255.0f)
        return 255;
    return (juce::uint8) scaled;
}
} // namespace

SxShading::SxShading()
{
    auto* light = new SxLight();
    light->selected = true;
    lights.add (light);
}

SxShading::SxShading (const SxShading& other) { copyFrom (other); }

SxShading& SxShading::operator= (const SxShading& other)
{
    // Without this test copyFrom would clear the list it is about to copy from.
    if (this != &other)
        copyFrom (other);
    return *this;
}

SxShading::~SxShading() { lights.clear(); }

void SxShading::copyFrom (const SxShading& other)
{
    ambientLight = other.ambientLight;
    caustic = other.caustic;
    highlightWidth = other.highlightWidth;
    edgeIlliminate = other.edgeIlliminate;
    reliefDepth = other.reliefDepth;
    sizeScale = other.sizeScale;
    imageSize[0] = other.imageSize[0];
    imageSize[1] = other.imageSize[1];
    illuminateAsTranslucent = other.illuminateAsTranslucent;
    surfaceColor = other.surfaceColor;
    useSurfaceColor = other.useSurfaceColor;
    normalZ = other.normalZ;
    // The copy lacks ambientTerms and brightnessScale, so it must go through prepareLights before
    // it can light anything.
    prepared = false;

    lights.clear();
    for (const auto* light : other.lights)
    {
        auto* copy = new SxLight (*light);
        copy->selected = false;
        lights.add (copy);
    }
}

void SxShading::addLight (SxLight* light)
{
    // Null is dropped here because the loops over the lights dereference each entry.
    if (light != nullptr)
        lights.add (light);
}

void SxShading::prepareLights (const SxImageRgbaBytes& image, bool normalise)
{
    for (auto* light : lights)
    {
        const float a = light->lightDirection.azimuth * piPrime * 2.0f;
        const float lower = light->lightElevationLowerModifier;
        const float e =
            lower + (light->lightElevationUpperModifier - lower) * (light->lightDirection.elevation * piPrime * 0.5f);
        light->directionVector[0] = std::cos (a) * std::cos (e);
        light->directionVector[1] = std::sin (a) * std::cos (e);
        light->directionVector[2] = std::sin (e);

        light->colorTerm[0] = (float) light->lightColor.red / 255.0f;
        light->colorTerm[1] = (float) light->lightColor.green / 255.0f;
        light->colorTerm[2] = (float) light->lightColor.blue / 255.0f;
        const float l = (float) light->lightColor.alpha / 255.0f * light->lightStrength;

        if (light->lightType == Directional)
        {
            // lightStrength counts twice for directional lights: once in l, once in k.
            const float k = light->lightStrength / 0.75f;
            for (auto& term : light->colorTerm)
                term *= k;
            // With full alpha, strength 0.75 gives l = 0.75 and k = 1, so 0.75; strength 1.5 gives
            // 1.5 * 2 = 3.
            light->intensityTerm = l * k;
        }
        else
        {
            light->intensityTerm = l * 0.7f;
        }
    }

    const float ambientAlpha = (float) ambientLight.alpha / 255.0f;
    ambientTerms[0] = ambientAlpha;
    ambientTerms[1] = ambientAlpha * ((float) ambientLight.red / 255.0f);
    ambientTerms[2] = ambientAlpha * ((float) ambientLight.green / 255.0f);
    ambientTerms[3] = ambientAlpha * ((float) ambientLight.blue / 255.0f);

    // Reset first, so that a call without normalise does not keep the scale of an earlier one.
    brightnessScale = 1.0f;

    if (normalise)
    {
        // Dividing by its own length leaves only the sign of the old normalZ, so the value from an
        // earlier preparation has no other effect; zero or a non-finite value becomes 1.
        float normal[3] { 0.0f, 0.0f, normalZ * 0.5f };
        const float length = std::abs (normal[2]);
        normal[2] = std::isfinite (length) && length > 0.0f ? normal[2] / length : 1.0f;

        juce::uint8 pixel[4] { 255, 64, 64, 64 };
        // Needs the light and ambient terms set above. shadeDiffuse does not apply
        // brightnessScale, so this measures the raw brightness.
        shadeDiffuse (pixel, normal);
        // With the default ambient light and no Directional light, 64 is lit to 31.87, cut to 31,
        // and the scale becomes 64 / 31, about 2.06.
        const int grey = ((int) pixel[1] + (int) pixel[2] + (int) pixel[3]) / 3;
        // A test pixel lit to black would divide by zero: keep the lit colour as it is.
        brightnessScale = grey > 0 ? 64.0f / (float) grey : 1.0f;
    }

    const int larger = std::max (image.width, image.height);
    sizeScale = (float) larger * (1.0f / 1024.0f);
    const float depth = std::isfinite (reliefDepth) && reliefDepth != 0.0f ? reliefDepth : 1.0f;
    // A 2048 x 1024 image with depth 1 gives sizeScale 2 and normalZ 0.1; an image without size
    // keeps the previous normalZ instead of dividing by zero.
    if (sizeScale > 0.0f)
        normalZ = 0.2f / sizeScale / depth;
    imageSize[0] = (float) image.width;
    imageSize[1] = (float) image.height;

    prepared = true;
    preparedWidth = image.width;
    preparedHeight = image.height;
    preparedSignature = preparationSignature();
}

// Hashes what prepareLights reads from reliefDepth, the ambient light and the lights. A new input
// there must be mixed in here too, or a change to it would go unnoticed. The result depends on
// byte order, so the order of the lights counts as well.
std::uint64_t SxShading::preparationSignature() const noexcept
{
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&hash] (const void* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<const std::uint8_t*> (data)[i]) * 1099511628211ull;
    };
    mix (&reliefDepth, sizeof (reliefDepth));
    mix (&ambientLight, sizeof (ambientLight));
    const int count = lights.size();
    mix (&count, sizeof (count));
    for (const auto* light : lights)
    {
        mix (&light->lightType, sizeof (light->lightType));
        mix (&light->lightDirection, sizeof (light->lightDirection));
        mix (&light->lightColor, sizeof (light->lightColor));
        mix (&light->lightStrength, sizeof (light->lightStrength));
        mix (&light->lightElevationLowerModifier, sizeof (float));
        mix (&light->lightElevationUpperModifier, sizeof (float));
    }
    return hash;
}

bool SxShading::isPreparedFor (int width, int height) const noexcept
{
    return prepared && preparedWidth == width && preparedHeight == height &&
           preparedSignature == preparationSignature();
}

bool SxShading::isPreparedToLight (int width, int height) const noexcept
{
    return prepared && width <= preparedWidth && height <= preparedHeight &&
           preparedSignature == preparationSignature();
}

void SxShading::shadeDiffuse (juce::uint8* pixel, const float* normal) const noexcept
{
    const float c[4] { (float) pixel[0] / 255.0f, (float) pixel[1] / 255.0f, (float) pixel[2] / 255.0f,
                       (float) pixel[3] / 255.0f };
    float acc[4];
    for (int lane = 0; lane < 4; ++lane)
        acc[lane] = ambientTerms[lane] * c[lane];

    for (const auto* light : lights)
    {
        if (light->lightType != Directional)
            continue;
        const float* v = light->directionVector;
        const float d = normal[0] * v[0] + normal[1] * v[1] + normal[2] * v[2];
        if (! (d > 0.0f))
            continue;
        acc[0] += d * (light->intensityTerm * c[0]);
        acc[1] += d * (light->colorTerm[0] * c[1]);
        acc[2] += d * (light->colorTerm[1] * c[2]);
        acc[3] += d * (light->colorTerm[2] * c[3]);
    }

    // The pixel's own alpha is added to the lit alpha, while the colours are the lit values alone.
    pixel[0] = unitToByte (c[0] + acc[0]);
    pixel[1] = unitToByte (acc[1]);
    pixel[2] = unitToByte (acc[2]);
    pixel[3] = unitToByte (acc[3]);
}

namespace
{
// The lights follow the fields as a counted list of nested records.
const char* const lightCountKey = "lightCount";
const char* const lightKeyPrefix = "light";
} // namespace

const SxStoredFields<SxShading>& SxShading::storedFields()
{
    // Stored numbers are read as they are; the colour's channels are held to a byte.
    constexpr auto asStored = SxStoredRead::asStored;
    static const SxStoredFields<SxShading> fields {
        { "ambientLight", &SxShading::ambientLight, 0.0, asStored },
        { "caustic", &SxShading::caustic, 0.0, asStored },
        { "highlightWidth", &SxShading::highlightWidth, 0.0, asStored, 0.25 },
        { "edgeIlliminate", &SxShading::edgeIlliminate, 0.0, asStored },
        { "illuminateAsTranslucent", &SxShading::illuminateAsTranslucent, 0.0, asStored },
    };
    return fields;
}

void SxShading::saveProperties (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet set;
    writeStoredFields (set, *this, storedFields());
    // The lights are written as light0, light1 and so on, matching the index loop in
    // loadProperties.
    set.setIntValue (lightCountKey, lights.size());
    for (int i = 0; i < lights.size(); ++i)
        lights.getUnchecked (i)->saveProperties (set, lightKeyPrefix + juce::String (i));

    storeNestedRecord (parent, key, set);
}

void SxShading::loadProperties (const SxPropertySet& parent, const juce::String& key)
{
    const auto record = fetchNestedRecord (parent, key);
    if (! record)
        return;

    const SxPropertySet& set = *record;
    readStoredFields (set, *this, storedFields());

    // The count comes from outside: a short record still gets its default lights, a crafted one
    // cannot ask for billions.
    const int count = juce::jlimit (0, maxStoredLights, set.getIntValue (lightCountKey, 0));

    // Reached only once a record was found, so a missing record never empties the list; a record
    // without a count does. prepared is not reset, since the signature check notices changed
    // lights.
    lights.clear();
    for (int i = 0; i < count; ++i)
    {
        auto* light = new SxLight();
        light->loadProperties (set, lightKeyPrefix + juce::String (i));
        lights.add (light);
    }
}
