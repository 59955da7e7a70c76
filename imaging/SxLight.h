#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class SxPropertySet;
template <typename Record>
struct SxStoredField;

/** Four colour bytes in pixel order: alpha, red, green, blue (straight alpha). */
struct SxColourBytes
{
    juce::uint8 alpha = 0;
    juce::uint8 red = 0;
    juce::uint8 green = 0;
    juce::uint8 blue = 0;

    /** From a 32-bit pixel value: alpha in bits 0-7, red 8-15, green 16-23, blue 24-31. */
    static SxColourBytes fromPixel (juce::uint32 value) noexcept
    {
        return { (juce::uint8) (value & 0xFF), (juce::uint8) ((value >> 8) & 0xFF),
                 (juce::uint8) ((value >> 16) & 0xFF), (juce::uint8) ((value >> 24) & 0xFF) };
    }

    /** The 32-bit pixel value, in fromPixel's order. */
    juce::uint32 toPixel() const noexcept
    {
        return (juce::uint32) alpha | ((juce::uint32) red << 8) | ((juce::uint32) green << 16) |
               ((juce::uint32) blue << 24);
    }

    bool operator== (const SxColourBytes& other) const noexcept
    {
        return alpha == other.alpha && red == other.red && green == other.green && blue == other.blue;
    }
    bool operator!= (const SxColourBytes& other) const noexcept { return ! operator== (other); }
};

/** The kinds of light; any other value lights nothing but still casts a shadow. */
enum SxLightType : juce::int32
{
    Directional = 0,
    Glow = 1
};

/*  A light source of a tile or puzzle layer: direction, light and shadow colours and strengths, shadow
    height and softness. The working fields (directionVector, intensityTerm, colorTerm) are derived by
    SxShading::prepareLights before each render and are not stored. */
class SxLight
{
public:
    struct Direction
    {
        float azimuth = -0.375f; // turns round the image
        float elevation = 0.5f;  // 0 horizon to 1 straight above
    };

    /** Every default: a white Directional light of alpha 127, not selected. */
    SxLight() = default;

    /** A light of that colour (32-bit pixel value) and direction with the other defaults, not selected;
        its direction vector is computed at once. */
    SxLight (juce::uint32 colour, float azimuth, float elevation);

    SxLight (const SxLight&) = default;
    SxLight& operator= (const SxLight&) = default;
    virtual ~SxLight() = default;

    /** Writes the stored form as a nested record under the key. */
    virtual void saveProperties (SxPropertySet& parent, const juce::String& key) const;

    /** Reads the stored form from the key; missing keys take their defaults. Without a record (or with
        text that is not one) the light is left as it was. */
    virtual void loadProperties (const SxPropertySet& parent, const juce::String& key);

    /** The stored keys of a light, in the order they are written. */
    static const std::vector<SxStoredField<SxLight>>& storedFields();

    juce::int32 lightType = Directional;
    Direction lightDirection;
    SxColourBytes lightColor { 127, 255, 255, 255 };
    float lightStrength = 0.5f;
    SxColourBytes shadowColor { 255, 0, 0, 0 };
    float shadowStrength = 0.6f;
    float shadowHeight = 10.0f;
    float shadowRadius = 10.0f;
    float featherDistance = 0.375f;
    float directionVector[3] { -0.5f, -0.5f, 0.70710677f };
    float intensityTerm = 0.0f;
    float colorTerm[3] { 0.0f, 0.0f, 0.0f };
    bool selected = false;
    float lightElevationLowerModifier = 0.0f;
    float lightElevationUpperModifier = 1.0f;

private:
    JUCE_LEAK_DETECTOR (SxLight)
};

/** A stored colour component: truncated and clamped to a byte (NaN gives 0), never wrapped. */
juce::uint8 storedComponentToByte (float value) noexcept;
