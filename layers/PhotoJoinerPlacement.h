#pragma once

#include "imaging/SxLight.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxPlacement.h"
#include "layers/LayerSaveOptions.h"

class LayerLoadReport;
class SxImageRgbaBytes;
class SxPropertySet;

/** One tile of a collage: its quad on the photo, the rectangle its picture is laid onto, an optional
    picture of its own and its look. The derived values are redrawn from seed by update(), so a stored
    tile renders as it did. */
class PhotoJoinerPlacement : public SxPlacement
{
public:
    PhotoJoinerPlacement();
    ~PhotoJoinerPlacement() override;

    /** Corners of the tile quad, then the derived values from seed; reseeds sharedRandom and leaves it
        at a point that depends only on seed and fixedCurlDepth. */
    void update() override;

    /** Quads, selection, picture (one more reference), location and every value; no update. */
    virtual void copyFrom (const PhotoJoinerPlacement& other);

    /** The tile shows the running image again; imageLocation stays. */
    virtual void releaseImage();

    /** Writes the tile record under the key, sizes in pixels of an image of that size. */
    virtual void saveProperties (const LayerSaveOptions& options, SxPropertySet& parent, const juce::String& key,
                                 float imageWidth, float imageHeight);

    /** Reads the tile record under the key and fits it to an image of the current size. The picture is
        attached by the layer afterwards. */
    virtual void loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent, const juce::String& key,
                                 float currentWidth, float currentHeight, LayerLoadReport* report = nullptr);

    using SxPlacement::loadProperties;
    using SxPlacement::saveProperties;

    /** Hands the tile a picture it takes one reference to (none releases it). */
    void setCustomImage (SxImageRgbaBytes* image);

    /** The tile's own stored keys, written after the placement's (SxStoredPlacement) in this order. */
    static const std::vector<SxStoredField<PhotoJoinerPlacement>>& storedFields();

    //==============================================================================
    SxPlacement imagePlacement;
    SxImageRef<SxImageRgbaBytes> customImage;
    juce::String imageLocation;
    float contrastVariation = 0.0f;
    float colorVariation = 0.0f;
    float saturation = 0.0f;
    float curl = 0.0f;
    bool fixedCurlDepth = false;
    float paperTexture = 0.5f;
    float paperTextureScale = 0.5f;
    float grain = 0.0f;
    float paperFade = 0.0f;
    SxColourBytes paperFadeColor { 255, 255, 255, 255 };
    int32_t seed = 0;
    float curlPower = 0.0f;
    float curlSpread = 1.0f;
    float fadeReach = 0.0f;
    float curlDepth = 0.1f;

private:
    JUCE_DECLARE_NON_COPYABLE (PhotoJoinerPlacement)
};

/** The generator settings of a collage (and of a puzzle layout). Every field but paperFadeColor and
    tileShape is set by the owning layer's defaults before first use. */
struct AutoTileData
{
    AutoTileData() = default;
    AutoTileData (const AutoTileData&) = default;
    AutoTileData& operator= (const AutoTileData&) = default;
    /** Layers whose settings extend the record own it through this base. */
    virtual ~AutoTileData() = default;

    int32_t tileRatio = 0;
    float tileSize = 0.0f;
    float extraTiles = 0.0f;
    float tileSizeShift = 0.0f;
    float seed = 0.0f;
    float imageVariation = 0.0f;
    float colorVariation = 0.0f;
    float imageShift = 0.0f;
    float saturateShift = 0.0f;
    float tileRotation = 0.0f;
    float curl = 0.0f;
    float photoShift = 0.0f;
    float paperTexture = 0.0f;
    float paperTextureScale = 0.0f;
    float grain = 0.0f;
    float paperFade = 0.0f;
    SxColourBytes paperFadeColor { 0, 0, 0, 0 };
    juce::String tileShape;

    /** The stored keys of the record inside its layer's set, in the order they are written. */
    static const std::vector<SxStoredField<AutoTileData>>& storedFields();
};

/** Gives a picture's placement the proportions of a width x height picture (the width kept when it is
    taller than wide, else the height) and updates it. */
void fitToProportions (SxPlacement& placement, float width, float height);

/** trunc(v) into int32 for seeds: NaN gives 0 and values beyond the range its ends. */
int32_t seedFromFloat (float v);
