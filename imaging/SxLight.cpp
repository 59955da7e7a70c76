/*
 * Builds a light from a colour and two angles, and saves or loads it as a nested record. One table
 * of stored fields drives both directions, so a key and its member are paired in a single place.
 */
#include "imaging/SxLight.h"

#include "imaging/SxPropertySet.h"
#include "imaging/SxStoredFields.h"

#include <cmath>

juce::uint8 storedComponentToByte (float value) noexcept
{
    // Written as a negated comparison so that NaN, which fails every comparison, gives 0 as well.
    if (! (value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return (juce::uint8) value;
}

SxLight::SxLight (juce::uint32 colour, float azimuth, float elevation)
    : lightDirection { azimuth, elevation }, lightColor (SxColourBytes::fromPixel (colour))
{
    constexpr double pi = 3.141592653589793;
    // Azimuth 1 is a full turn and elevation 1 a quarter turn. Azimuth -0.375 and elevation 0.5
    // mean -135 and 45 degrees, which gives (-0.5, -0.5, 0.7071), the header's default vector.
    const double a = (double) azimuth * 2.0 * pi;
    const double e = (double) elevation * pi / 2.0;
    float v[3] { (float) (std::cos (e) * std::cos (a)), (float) (std::cos (e) * std::sin (a)), (float) std::sin (e) };
    // The vector already has length 1 apart from float rounding, which this evens out.
    const float length = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        directionVector[i] = length > 0.0f ? v[i] / length : v[i];
}

namespace
{
// A pointer to member cannot name a field inside the nested Direction, so the table reaches both
// angles through these functions.
float& azimuthOf (SxLight& light) { return light.lightDirection.azimuth; }
float& elevationOf (SxLight& light) { return light.lightDirection.elevation; }
} // namespace

const SxStoredFields<SxLight>& SxLight::storedFields()
{
    // Stored numbers are read as they are; colour channels are held to a byte.
    constexpr auto asStored = SxStoredRead::asStored;
    static const SxStoredFields<SxLight> fields {
        { "lightType", &SxLight::lightType, 0.0, asStored },
        { "lightDirection.azimuth", &azimuthOf, 0.0, asStored, -0.375 },
        { "lightDirection.elevation", &elevationOf, 0.0, asStored, 0.5 },
        { "lightColor", &SxLight::lightColor, 0.0, asStored },
        { "lightStrength", &SxLight::lightStrength, 0.0, asStored, 0.5 },
        { "shadowColor", &SxLight::shadowColor, 0.0, asStored },
        { "shadowStrength", &SxLight::shadowStrength, 0.0, asStored, 0.6 },
        { "shadowHeight", &SxLight::shadowHeight, 0.0, asStored, 10.0 },
        { "shadowRadius", &SxLight::shadowRadius, 0.0, asStored, 10.0 },
        { "featherDistance", &SxLight::featherDistance, 0.0, asStored, 0.375 },
        { "selected", &SxLight::selected, 0.0, asStored },
        { "lightElevationLowerModifier", &SxLight::lightElevationLowerModifier, 0.0, asStored },
        { "lightElevationUpperModifier", &SxLight::lightElevationUpperModifier, 1.0, asStored },
    };
    return fields;
}

void SxLight::saveProperties (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet set;
    writeStoredFields (set, *this, storedFields());
    storeNestedRecord (parent, key, set);
}

void SxLight::loadProperties (const SxPropertySet& parent, const juce::String& key)
{
    // directionVector is not in the table, so after loading it still holds the old direction until
    // it is computed again.
    if (const auto set = fetchNestedRecord (parent, key))
        readStoredFields (*set, *this, storedFields());
}
