#include "imaging/SxLight.h"

#include "imaging/SxPropertySet.h"

#include <cmath>

juce::uint8 storedComponentToByte (float value) noexcept
{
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
    const double a = (double) azimuth * 2.0 * pi;
    const double e = (double) elevation * pi / 2.0;
    float v[3] { (float) (std::cos (e) * std::cos (a)), (float) (std::cos (e) * std::sin (a)), (float) std::sin (e) };
    const float length = std::sqrt (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i)
        directionVector[i] = length > 0.0f ? v[i] / length : v[i];
}

namespace
{
void saveColour (SxPropertySet& set, const juce::String& key, const SxColourBytes& colour)
{
    set.setFloatValue (key + ".red", colour.red);
    set.setFloatValue (key + ".green", colour.green);
    set.setFloatValue (key + ".blue", colour.blue);
    set.setFloatValue (key + ".alpha", colour.alpha);
}

SxColourBytes loadColour (const SxPropertySet& set, const juce::String& key)
{
    SxColourBytes colour;
    colour.red = storedComponentToByte (set.getFloatValue (key + ".red", 0.0f));
    colour.green = storedComponentToByte (set.getFloatValue (key + ".green", 0.0f));
    colour.blue = storedComponentToByte (set.getFloatValue (key + ".blue", 0.0f));
    colour.alpha = storedComponentToByte (set.getFloatValue (key + ".alpha", 0.0f));
    return colour;
}
} // namespace

void SxLight::saveProperties (SxPropertySet& parent, const juce::String& key) const
{
    SxPropertySet set;
    set.setIntValue ("lightType", lightType);
    set.setFloatValue ("lightDirection.azimuth", lightDirection.azimuth);
    set.setFloatValue ("lightDirection.elevation", lightDirection.elevation);
    saveColour (set, "lightColor", lightColor);
    set.setFloatValue ("lightStrength", lightStrength);
    saveColour (set, "shadowColor", shadowColor);
    set.setFloatValue ("shadowStrength", shadowStrength);
    set.setFloatValue ("shadowHeight", shadowHeight);
    set.setFloatValue ("shadowRadius", shadowRadius);
    set.setFloatValue ("featherDistance", featherDistance);
    set.setIntValue ("selected", selected ? 1 : 0);
    set.setFloatValue ("lightElevationLowerModifier", lightElevationLowerModifier);
    set.setFloatValue ("lightElevationUpperModifier", lightElevationUpperModifier);

    const auto xml = set.createPlistXml();
    parent.setValue (key, xml.get());
}

void SxLight::loadProperties (const SxPropertySet& parent, const juce::String& key)
{
    const auto xml = parent.getXmlValue (key);
    if (xml == nullptr)
        return;

    SxPropertySet set;
    set.restoreFromPlistXml (*xml);

    lightType = set.getIntValue ("lightType", 0);
    lightDirection.azimuth = set.getFloatValue ("lightDirection.azimuth", 0.0f);
    lightDirection.elevation = set.getFloatValue ("lightDirection.elevation", 0.0f);
    lightColor = loadColour (set, "lightColor");
    lightStrength = set.getFloatValue ("lightStrength", 0.0f);
    shadowColor = loadColour (set, "shadowColor");
    shadowStrength = set.getFloatValue ("shadowStrength", 0.0f);
    shadowHeight = set.getFloatValue ("shadowHeight", 0.0f);
    shadowRadius = set.getFloatValue ("shadowRadius", 0.0f);
    featherDistance = set.getFloatValue ("featherDistance", 0.0f);
    selected = set.getIntValue ("selected", 0) != 0;
    lightElevationLowerModifier = set.getFloatValue ("lightElevationLowerModifier", 0.0f);
    lightElevationUpperModifier = set.getFloatValue ("lightElevationUpperModifier", 1.0f);
}
