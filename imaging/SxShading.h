#pragma once

#include "imaging/SxLight.h"

#include <juce_core/juce_core.h>

class SxPropertySet;
class SxImageRgbaBytes;

/*  The lighting set of a tile or puzzle layer: ambient light, caustic, highlight width and an ordered
    list of owned lights, with its stored form. Before a render, prepareLights derives the working
    fields (marked below) that the lighting passes read; they are valid until the lights,
    reliefDepth or the image size change. */
class SxShading
{
public:
    /** Loading never makes more lights than this, whatever a stored "lightCount" asks for. */
    static constexpr int maxStoredLights = 64;

    /** The defaults, with one default light marked selected. */
    SxShading();

    /** A copy as operator= makes it. */
    SxShading (const SxShading& other);

    /** Copies every field but ambientTerms and brightnessScale, and a copy of each light with selected
        cleared; self-assignment changes nothing. */
    SxShading& operator= (const SxShading& other);

    virtual ~SxShading();

    /** Appends a light made by the caller; the shading owns it from then on. */
    void addLight (SxLight* light);

    /** Derives the working fields for a render of an image of that size. The renderers normalise, so
        that the default lighting keeps a mid-grey pixel's brightness. */
    void prepareLights (const SxImageRgbaBytes& image, bool normalise);

    /** Lights one pixel (alpha, red, green, blue; in and out) with the ambient light and the diffuse
        term of the Directional lights, for a unit normal. */
    void shadeDiffuse (juce::uint8* pixel, const float* normal) const noexcept;

    /** Writes the stored form as a nested record under the key, each light a nested record in it. */
    virtual void saveProperties (SxPropertySet& parent, const juce::String& key) const;

    /** Reads the stored form from the key. Without a record (or with text that is not one) the shading
        and its lights are left as they were. */
    virtual void loadProperties (const SxPropertySet& parent, const juce::String& key);

    //==============================================================================
    SxColourBytes ambientLight { 127, 255, 255, 255 };
    float caustic = 0.0f;
    float highlightWidth = 0.25f;
    bool edgeIlliminate = false;
    float reliefDepth = 1.0f;
    float sizeScale = 1.0f;            // working field
    float imageSize[2] { 0.0f, 0.0f }; // working field
    bool illuminateAsTranslucent = false;
    SxColourBytes surfaceColor { 255, 255, 255, 255 };
    bool useSurfaceColor = false;
    float normalZ = 0.02f;                            // working field
    float ambientTerms[4] { 0.0f, 0.0f, 0.0f, 0.0f }; // working field: a, a * r, a * g, a * b
    juce::OwnedArray<SxLight> lights;
    float brightnessScale = 1.0f; // working field

private:
    void copyFrom (const SxShading& other);

    JUCE_LEAK_DETECTOR (SxShading)
};
