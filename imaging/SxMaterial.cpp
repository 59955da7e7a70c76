/*
 * Turns a point of a lit image into the strength of a relief texture there, and derives highlight
 * values from the gloss. setHeightMap comes first: it stores the map that sampleIntensity reads
 * for displacement and the sizeScale it divides by when tiling. The map is borrowed, so it must
 * outlive the sampling.
 */
#include "imaging/SxMaterial.h"

#include "imaging/FloatMap.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"

#include <algorithm>
#include <cmath>

void SxMaterial::setHeightMap (FloatMap* map, bool fine)
{
    fineGrain = fine;
    heightMap = map;
    // Reads gloss as it is now, so gloss must be set before this call; 0.75 gives a scale of 1.875
    // and, from a base of 4.125, an exponent of about 17.02.
    specularScale = 2.0f * (1.0f - 0.75f * gloss) + 1.0f;
    const float base = (1.0f - (0.65f * gloss + 0.2f) + 0.1f) * 10.0f;
    specularExponent = base * base;
    sizeScale = map != nullptr ? (float) std::max (map->width, map->height) * (1.0f / 1024.0f) : 1.0f;
}

namespace
{
// Below 0 (or NaN) becomes 0, above the limit becomes the limit.
float clampCoordinate (float value, float limit) noexcept
{
    if (! (value >= 0.0f))
        return 0.0f;
    return value > limit ? limit : value;
}

int clampIndex (float value, int size) noexcept
{
    // The negated test also catches NaN, which must not reach the int cast below.
    if (! (value > 0.0f))
        return 0;
    if (value >= (float) (size - 1))
        return size - 1;
    return (int) value;
}
} // namespace

float SxMaterial::sampleIntensity (float x, float y, float w, float h) const
{
    if (texture == nullptr || texture->pixels == nullptr || texture->width <= 0 || texture->height <= 0)
        return 0.0f;

    float px = x, py = y;
    if (heightDisplacement != 0.0f && heightMap != nullptr && ! heightMap->isEmpty())
    {
        const int mapWidth = heightMap->width, mapHeight = heightMap->height;
        const float cx = (float) ((double) mapWidth * 0.5);
        const float cy = (float) ((double) mapHeight * 0.5);
        const float v = heightMap->getValue (clampIndex (x, mapWidth), clampIndex (y, mapHeight));
        // A positive product of height and displacement pulls the point towards the map's centre,
        // in proportion to its distance from it.
        px = x - (x - cx) / cx * v * 2.75f * heightDisplacement;
        py = y - (y - cy) / cy * v * 2.75f * heightDisplacement;
        px = ! (px >= 0.0f) ? 0.0f : (px >= (float) mapWidth ? (float) (mapWidth - 1) : px);
        py = ! (py >= 0.0f) ? 0.0f : (py >= (float) mapHeight ? (float) (mapHeight - 1) : py);
    }

    const float textureWidth = (float) texture->width;
    const float textureHeight = (float) texture->height;
    float u, v;
    if (tileTexture)
    {
        // Dividing by sizeScale makes the pattern grow with the map: at 2048 pixels it repeats
        // over twice the distance it does at 1024.
        u = std::fmod ((px + textureOffset[0]) / textureScale / sizeScale, textureWidth);
        v = std::fmod ((py + textureOffset[1]) / textureScale / sizeScale, textureHeight);
    }
    else
    {
        u = px * textureWidth / w;
        v = py * textureHeight / h;
    }
    u = clampCoordinate (u, textureWidth);
    v = clampCoordinate (v, textureHeight);

    const float s = (float) sampleAlphaImage (*texture, 1, u, v);
    return s * (fineGrain ? 0.03f : 0.0405f) * textureStrength * 0.1f;
}
