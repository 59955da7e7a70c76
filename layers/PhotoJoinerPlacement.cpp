/*
 * Keeps the state of a single collage tile: it turns the seed into curl and fade values, copies
 * tiles, and moves them to and from stored records. Saving and loading go through the same field
 * tables, so a key is spelled in one place. Loading reads the record, rescales it from the stored
 * image size to the current one, and ends in update(), which rebuilds the values that are not
 * stored. That update() reseeds the shared random generator, and the render goes on drawing from
 * where it stops, so the number and order of draws are part of a tile's look.
 */
#include "layers/PhotoJoinerPlacement.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxStoredFields.h"
#include "layers/LayerLoadReport.h"

#include <cmath>

int32_t seedFromFloat (float v) { return truncToInt ((double) v); }

void fitToProportions (SxPlacement& placement, float width, float height)
{
    // A zero, negative or NaN side fails this test, so the scale stays as it was and only the
    // update runs.
    if (width > 0.0f && height > 0.0f)
    {
        // With scale (1, 1), a 600 x 800 picture gives a = 0.75 and scale.y = 1.333, while 800 x
        // 600 gives a = 1.333 and scale.x = 1.333.
        const float a = width / height;
        if (a < 1.0f)
            placement.scale.y = placement.scale.x / a;
        else
            placement.scale.x = a * placement.scale.y;
    }
    placement.update();
}

namespace
{
bool isUsableSize (double v) { return std::isfinite (v) && v > 0.0; }

// A pointer to member cannot name a member of a member, so the field table reaches into
// imagePlacement through these functions.
QuadPoint& imageCenterOf (PhotoJoinerPlacement& tile) { return tile.imagePlacement.center; }
QuadPoint& imageScaleOf (PhotoJoinerPlacement& tile) { return tile.imagePlacement.scale; }
double& imageOrientationOf (PhotoJoinerPlacement& tile) { return tile.imagePlacement.orientation; }

/** Written with the location only while the tile holds the picture it names. */
const char* const imageLocationKey = "imageLocation";
} // namespace

const SxStoredFields<PhotoJoinerPlacement>& PhotoJoinerPlacement::storedFields()
{
    using Tile = PhotoJoinerPlacement;
    // curlPower, curlSpread, fadeReach and curlDepth have no row here, because update() draws them
    // again from seed after a load.
    static const SxStoredFields<Tile> fields {
        { "imagePlacement.center", &imageCenterOf },
        { "imagePlacement.scale", &imageScaleOf, 0.0, SxStoredRead::finite, 1.0 },
        { "imagePlacement.orientation", &imageOrientationOf },
        { "contrastVariation", &Tile::contrastVariation },
        { "colorVariation", &Tile::colorVariation },
        { "saturation", &Tile::saturation },
        { "curl", &Tile::curl },
        { "fixedCurlDepth", &Tile::fixedCurlDepth },
        { "paperTexture", &Tile::paperTexture, 0.0, SxStoredRead::finite, 0.5 },
        { "paperTextureScale", &Tile::paperTextureScale, 0.0, SxStoredRead::finite, 0.5 },
        { "seed", &Tile::seed },
        { "grain", &Tile::grain },
        { "paperFade", &Tile::paperFade },
        { "paperFadeColor", &Tile::paperFadeColor },
        { imageLocationKey, &Tile::imageLocation },
    };
    return fields;
}

PhotoJoinerPlacement::PhotoJoinerPlacement()
{
    // The qualified call bypasses this class's update(), so the curl and fade values keep their
    // initial settings until the first full update().
    SxPlacement::update();
    imagePlacement.center = QuadPoint (0.0f, 0.0f);
    imagePlacement.scale = QuadPoint (1.0f, 1.0f);
    imagePlacement.orientation = 0.0;
    imagePlacement.update();
}

// A virtual call in a destructor resolves to this class, so a derived tile's override of
// releaseImage() does not run here.
PhotoJoinerPlacement::~PhotoJoinerPlacement() { releaseImage(); }

void PhotoJoinerPlacement::update()
{
    SxPlacement::update();

    seedSharedRandom (seed);
    (void) sharedRandomFloat(); // keeps the sequence
    // The draws are taken in a fixed order; adding, dropping or swapping one changes how stored
    // tiles look. Draws of 0.5 give curlPower 1.0 and curlSpread 1.225.
    curlPower = sharedRandomFloat() * 2.0f;
    curlSpread = sharedRandomFloat() * 0.45f + 1.0f;
    // A fixed depth takes no draw, so fadeReach then receives the draw that would have gone to the
    // depth, and later draws shift by one too. With curl 0.4 a fixed depth gives curlDepth 0.2; a
    // draw of 0.5 gives 0.1.
    const float depth = fixedCurlDepth ? curl : sharedRandomFloat() * curl;
    curlDepth = depth * 0.5f;
    fadeReach = sharedRandomFloat() * 0.75f;
}

void PhotoJoinerPlacement::copyFrom (const PhotoJoinerPlacement& other)
{
    if (&other == this)
        return;

    // The class is non-copyable, so the base part is assigned through a cast and the members
    // follow by hand; a new field has to be added here as well.
    static_cast<SxPlacement&> (*this) = static_cast<const SxPlacement&> (other);
    imagePlacement = other.imagePlacement;
    customImage = other.customImage;
    imageLocation = other.imageLocation;
    contrastVariation = other.contrastVariation;
    colorVariation = other.colorVariation;
    saturation = other.saturation;
    curl = other.curl;
    fixedCurlDepth = other.fixedCurlDepth;
    paperTexture = other.paperTexture;
    paperTextureScale = other.paperTextureScale;
    grain = other.grain;
    paperFade = other.paperFade;
    paperFadeColor = other.paperFadeColor;
    seed = other.seed;
    // Derived values are copied rather than redrawn, which leaves the shared generator untouched.
    curlPower = other.curlPower;
    curlSpread = other.curlSpread;
    fadeReach = other.fadeReach;
    curlDepth = other.curlDepth;
}

void PhotoJoinerPlacement::setCustomImage (SxImageRgbaBytes* image)
{
    // The new reference is taken before the assignment drops the old one, so passing the picture
    // already held is fine.
    customImage = SxImageRef<SxImageRgbaBytes>::retain (image);
}

void PhotoJoinerPlacement::releaseImage() { customImage.reset(); }

// The prefix is part of each stored key, so changing it would cut off settings already saved.
const SxStoredFields<AutoTileData>& AutoTileData::storedFields()
{
    // Colour channels are read as whole numbers, as the layer has always read them.
    static const SxStoredFields<AutoTileData> fields {
        { "autoTileData->tileRatio", &AutoTileData::tileRatio },
        { "autoTileData->tileSize", &AutoTileData::tileSize },
        { "autoTileData->seed", &AutoTileData::seed },
        { "autoTileData->tileSizeShift", &AutoTileData::tileSizeShift },
        { "autoTileData->extraTiles", &AutoTileData::extraTiles },
        { "autoTileData->imageVariation", &AutoTileData::imageVariation },
        { "autoTileData->colorVariation", &AutoTileData::colorVariation },
        { "autoTileData->saturateShift", &AutoTileData::saturateShift },
        { "autoTileData->imageShift", &AutoTileData::imageShift },
        { "autoTileData->tileRotation", &AutoTileData::tileRotation },
        { "autoTileData->curl", &AutoTileData::curl },
        { "autoTileData->photoShift", &AutoTileData::photoShift },
        { "autoTileData->paperTexture", &AutoTileData::paperTexture },
        { "autoTileData->paperTextureScale", &AutoTileData::paperTextureScale, 0.5, SxStoredRead::finite, 0.0 },
        { "autoTileData->tileShape", &AutoTileData::tileShape },
        { "autoTileData->grain", &AutoTileData::grain },
        { "autoTileData->paperFade", &AutoTileData::paperFade },
        { "autoTileData->paperFadeColor", &AutoTileData::paperFadeColor, 0.0, SxStoredRead::wholeNumberLowByte },
    };
    return fields;
}

//==============================================================================
void PhotoJoinerPlacement::saveProperties (const LayerSaveOptions& options, SxPropertySet& parent,
                                           const juce::String& key, float imageWidth, float imageHeight)
{
    SxPropertySet record;
    SxStoredPlacement::of (*this, imageWidth, imageHeight).write (record);
    writeStoredFields (record, *this, storedFields());
    // Must come after writeStoredFields(), which has just written the location: a released tile
    // still has imageLocation in memory.
    if (customImage == nullptr)
        record.setStringValue (imageLocationKey, {});

    storeNestedRecord (parent, key, record, options.inMemory != 0 || options.forCopy != 0);
}

void PhotoJoinerPlacement::loadProperties (const LayerSaveOptions& options, const SxPropertySet& parent,
                                           const juce::String& key, float currentWidth, float currentHeight,
                                           LayerLoadReport* report)
{
    releaseImage();

    // A missing record becomes an empty set, so loading carries on instead of stopping.
    const auto record =
        fetchNestedRecord (parent, key, options.inMemory != 0 || options.forCopy != 0).value_or (SxPropertySet());

    SxStoredPlacement stored;
    stored.read (record);
    readStoredFields (record, *this, storedFields());

    const QuadPoint current (currentWidth, currentHeight);
    if (! isUsableSize (stored.imageWidth) || ! isUsableSize (stored.imageHeight))
    {
        // No defined fit: the record counts as stored for the current image.
        if (report != nullptr)
            report->addWarning (key + ": no usable \"origImageSize\", taken as stored at the current size");
        stored.imageWidth = currentWidth;
        stored.imageHeight = currentHeight;
    }
    const QuadPoint original ((float) stored.imageWidth, (float) stored.imageHeight);

    QuadPoint c ((float) stored.centerX, (float) stored.centerY);
    QuadPoint z ((float) stored.scaleX, (float) stored.scaleY);
    rescaleVector (z, current, original, rescaleUniformSmaller);
    rescaleVector (c, current, original, rescaleFitAndCentre);
    center = c;
    scale = z;
    orientation = stored.orientation;
    isSelected = stored.isSelected;

    // These values were read in the stored image's pixels, so they are rescaled in place exactly
    // once, before either branch below updates the placement.
    rescaleVector (imagePlacement.scale, current, original, rescaleUniformLarger);
    rescaleVector (imagePlacement.center, current, original, rescaleFitAndCentre);

    // Without a location the tile shows the current image and takes its proportions: at 1200 x
    // 800, scale.y 400 gives scale.x 600. A named picture is attached only later, so its stored
    // proportions are kept.
    if (imageLocation.isEmpty())
        fitToProportions (imagePlacement, currentWidth, currentHeight);
    else
        imagePlacement.update();

    // Comes last because it needs the final centre, scale and orientation as well as the loaded
    // seed, curl and fixedCurlDepth.
    update();
}
