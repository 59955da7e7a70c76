#pragma once

#include <juce_core/juce_core.h>

struct FloatMap;
class SxImageRgbaBytes;
class SxImageAlphaByte;

/*  The surface material of one render: highlight, relief texture and the optional lookups along the
    normal. A renderer builds one on its stack; it is never stored and owns none of its images. */
class SxMaterial
{
public:
    SxMaterial() = default;
    virtual ~SxMaterial() = default;

    /** Sets the height field and the fine-grain flag and derives specularScale, specularExponent and
        sizeScale (larger side of the map / 1024, or 1 without a map). */
    void setHeightMap (FloatMap* map, bool fine);

    /** The relief texture's intensity at a point of a lit image of size w x h; 0 without a texture. */
    float sampleIntensity (float x, float y, float w, float h) const;

    bool fineGrain = false;
    float specularWeight = 0.15f;
    float gloss = 0.75f;
    float fullShiftMix = 0.2f;
    float photoParallax = 0.0f;
    float textureStrength = 0.3f;
    float textureScale = 0.5f;
    float textureOffset[2] { 0.0f, 0.0f };
    bool tileTexture = false;
    float quarterShiftMix = 0.0f;
    float heightDisplacement = 0.0f;
    FloatMap* heightMap = nullptr;
    SxImageRgbaBytes* fullShiftImage = nullptr;
    SxImageRgbaBytes* quarterShiftImage = nullptr;
    SxImageAlphaByte* texture = nullptr;
    float sizeScale = 1.0f;
    float specularScale = 0.0f;
    float specularExponent = 0.0f;

private:
    JUCE_LEAK_DETECTOR (SxMaterial)
};
