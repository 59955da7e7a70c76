#pragma once

#include "imaging/SxLight.h"

#include <juce_core/juce_core.h>

#include <cstdint>

class SxPropertySet;
class SxImageRgbaBytes;
class SxImageAlphaByte;
class SxMaterial;
struct FloatMap;
struct PixelRect;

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

    //==============================================================================
    // The lighting passes. All images, masks and height fields of one call have one size (a call with
    // sizes that differ draws nothing); the shading must have been prepared for that size since its
    // lights or reliefDepth last changed.

    /** Lights the covered pixels of the destination inside the rectangle, which is clipped in place to
        the image (an unset rectangle becomes the whole image; none means the whole image). The photo
        (may be the destination, or none) feeds the parallax and shift lookups. */
    void shadeImage (const SxImageRgbaBytes* photo, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                     const FloatMap& heights, const SxMaterial& material, float strength, PixelRect* rect) const;

    /** The row loop of shadeImage over an area already clipped to the image. */
    void shadeRegion (const SxImageRgbaBytes* photo, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                      const FloatMap& heights, const SxMaterial& material, float strength, const PixelRect& area) const;

    /** Lights one pixel (in and out) for a unit normal at surface height h and position (x, y). */
    void shadePixel (const SxImageRgbaBytes* photo, juce::uint8* pixel, const float* normal, const SxMaterial& material,
                     float mix, float h, float x, float y) const;

    /** The rectangle that the cast shadows of the region can reach; the region is clipped in place to
        the height field. */
    PixelRect getShadowBounds (PixelRect& region, const FloatMap& heights, float scale, float heightFactor) const;

    /** A rectangle that holds getShadowBounds of the region (clipped to a width x height field) for any
        heights between lowestHeight and highestHeight in and around it, and every pixel that call reads;
        the whole field when the bound is not finite. Known before the heights are, it tells which areas
        can be worked at once. */
    PixelRect getShadowReach (const PixelRect& region, float lowestHeight, float highestHeight, float scale,
                              float heightFactor, int width, int height) const;

    /** Draws every light's soft cast shadow behind the covered pixels of the image (coverage from the
        mask, or from the image's alpha without one), inside the region (none: the whole image). A caller
        that knows the coverage is 0 outside some pixels (casters) spares the pass looking beyond them:
        the result is the same. */
    void renderShadows (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const FloatMap& heights,
                        const PixelRect* region, bool supersample, float scale, float heightFactor,
                        const PixelRect* casters = nullptr) const;

    /** The resolution factor of the shadow masks: 3, or 2 above scale 2, and 1 when supersampling is off
        or every light's blur at this scale is wider than 7 pixels. */
    int shadowSupersampleFactor (float scale, bool supersample) const noexcept;

    /** Surface heights the surface pass has computed for calls made on this thread: each once per row band
        of a pass (a band also computes the rows next to it). */
    static std::int64_t surfaceHeightsComputed() noexcept;

    /** True when prepareLights has run for an image of that size since the lights, the ambient light or
        reliefDepth last changed. */
    bool isPreparedFor (int width, int height) const noexcept;
    /** What the lighting passes need: prepared, since the last change, for an image at least this large.
        A pass lights either that image or a cut-out of it (a tile's or piece's own lighting), and a cut-out
        is lit with the image's preparation, as a part of it. */
    bool isPreparedToLight (int width, int height) const noexcept;

    //==============================================================================
    /** Writes the stored form as a nested record under the key, each light a nested record in it. */
    virtual void saveProperties (SxPropertySet& parent, const juce::String& key) const;

    /** Reads the stored form from the key. Without a record (or with text that is not one) the shading
        and its lights are left as they were. */
    virtual void loadProperties (const SxPropertySet& parent, const juce::String& key);

    /** The stored keys of the lighting set before its lights, in the order they are written. */
    static const std::vector<SxStoredField<SxShading>>& storedFields();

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
    std::uint64_t preparationSignature() const noexcept;

    bool prepared = false;
    int preparedWidth = 0, preparedHeight = 0;
    std::uint64_t preparedSignature = 0;

    JUCE_LEAK_DETECTOR (SxShading)
};
