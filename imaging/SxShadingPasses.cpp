// The two CPU lighting passes of SxShading: the surface pass and the cast-shadow pass.

#include "imaging/SxShading.h"

#include "imaging/FloatMap.h"
#include "imaging/PixelRect.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxMaskFilters.h"
#include "imaging/SxMaterial.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// The angle constant of the single-precision light angles: not the float nearest to pi.
constexpr float piPrime = 3.14159203f;
constexpr double pi = 3.141592653589793;
// Scales a glow's offset from the image centre, counted in half image sizes. Azimuth 0 and
// elevation 0 put the glow's centre at (1.4142 + 1) * w / 2, so at 1207 for a width of 1000,
// beyond the edge. Elevation 1 puts it in the middle.
constexpr float glowReach = 1.4142133f;

// One counter for each calling thread. shadeRegion adds the totals of its bands after they end, so
// work done on helper threads is credited to the thread that asked for it.
thread_local std::int64_t surfaceHeightCount = 0;

void bytesOf (juce::uint32 value, juce::uint8* bytes) noexcept
{
    bytes[0] = (juce::uint8) (value & 0xFF);
    bytes[1] = (juce::uint8) ((value >> 8) & 0xFF);
    bytes[2] = (juce::uint8) ((value >> 16) & 0xFF);
    bytes[3] = (juce::uint8) ((value >> 24) & 0xFF);
}

void bytesOf (const SxColourBytes& colour, juce::uint8* bytes) noexcept
{
    bytes[0] = colour.alpha;
    bytes[1] = colour.red;
    bytes[2] = colour.green;
    bytes[3] = colour.blue;
}

bool hasPixels (const SxImageRgbaBytes& image) noexcept
{
    return image.pixels != nullptr && image.width > 0 && image.height > 0;
}

// 255 x a lane, 0 for negatives and NaN, at most 255.
int laneToByte (float lane) noexcept
{
    if (! (lane >= 0.0f))
        return 0;
    return clampTo (truncToInt (255.0f * lane), 0, 255);
}

// Where a Glow light's round glow sits over the lit image and how far it reaches.
struct GlowSpot
{
    const SxLight* light;
    float centreX, centreY, radius;
};

// Collects the Glow lights once so that the pixel loop need not search for them or repeat their
// trigonometry. Position and radius come from imageSize, the size given to prepareLights, and not
// from the destination at hand.
std::vector<GlowSpot> glowSpots (const SxShading& shading)
{
    std::vector<GlowSpot> spots;
    for (const auto* light : shading.lights)
    {
        if (light->lightType != Glow)
            continue;
        const double a = (double) light->lightDirection.azimuth * 2.0 * pi;
        const double e = (double) light->lightDirection.elevation * pi / 2.0;
        const float px = clampFloat ((float) (std::cos (a) * std::cos (e)) * glowReach, -glowReach, glowReach);
        const float py = clampFloat ((float) (std::sin (a) * std::cos (e)) * glowReach, -glowReach, glowReach);
        const float w = shading.imageSize[0], h = shading.imageSize[1];
        spots.push_back (
            { light, (px + 1.0f) * w / 2.0f, (py + 1.0f) * h / 2.0f, std::max (w, h) * light->featherDistance });
    }
    return spots;
}

// Full weight up to half the radius, then a smooth fall to 0 at the radius. With radius 100,
// distance 75 gives u = 0.5 and 1 - (3 - 1) * 0.25 = 0.5.
float glowWeight (const GlowSpot& spot, float x, float y) noexcept
{
    const float dx = x - spot.centreX, dy = y - spot.centreY;
    const float d = std::sqrt (dx * dx + dy * dy);
    const float half = spot.radius / 2.0f;
    // These two tests also cover radius 0: a distance above 0 returns here and distance 0 returns
    // just below, so the division by half is not reached.
    if (d > spot.radius)
        return 0.0f;
    if (d <= half)
        return 1.0f;
    const float u = (d - half) / half;
    return 1.0f - (3.0f - 2.0f * u) * u * u;
}

// Mixes a lookup sample into red, green and blue of c.
void mixSample (juce::uint8* c, juce::uint32 sample, float mix) noexcept
{
    juce::uint8 s[4];
    bytesOf (sample, s);
    // Lane 0 is skipped, so the sample's alpha has no effect and c keeps its own. With mix 0.25,
    // 100 and a sample of 200 give 75 + 50 = 125.
    for (int lane = 1; lane < 4; ++lane)
        c[lane] = (juce::uint8) std::min (
            clampTo (truncToInt ((float) c[lane] * (1.0f - mix) + (float) s[lane] * mix), 0, 255), 255);
}

// Lights one pixel; both shadePixel and shadeRegion end here. The steps build on each other: base
// colour, photo and shift lookups, then ambient and Directional light into acc, brightnessScale,
// the glows, the pixel's alpha, and the mix with the input. The normal must have unit length and
// the light terms must come from prepareLights.
void shadeOnePixel (const SxShading& shading, const std::vector<GlowSpot>& glows, const SxImageRgbaBytes* photo,
                    juce::uint8* pixel, const float* n, const SxMaterial& material, float mix, float h, float x,
                    float y)
{
    // Kept because the final mix goes back to the pixel as passed in, not to the base colour that
    // the lookups change.
    juce::uint8 p0[4];
    std::memcpy (p0, pixel, 4);

    juce::uint8 surface[4];
    bytesOf (shading.surfaceColor, surface);
    const bool surfaceOver = shading.useSurfaceColor && shading.surfaceColor.alpha != 0;

    // Base colour: the pixel, with the surface colour drawn over it when one is set.
    juce::uint8 c[4];
    std::memcpy (c, p0, 4);
    if (surfaceOver)
        drawOver (c, surface, surface[0]);

    // Photo parallax: the photo sampled against the normal, scaled by the height.
    if (photo != nullptr && hasPixels (*photo) && material.photoParallax > 0.0f)
    {
        // The lookup moves against the normal by parallax * height * normal: with 10, 0.5 and 0.6,
        // x moves 3 pixels to the left. Clamping keeps the point on the photo, so edge pixels
        // repeat.
        const float qx = clampFloat (x - material.photoParallax * h * n[0], 0.0f, (float) (photo->width - 1));
        const float qy = clampFloat (y - material.photoParallax * h * n[1], 0.0f, (float) (photo->height - 1));
        juce::uint8 s[4];
        // The surface colour is laid over the sample as well, because an opaque photo sample would
        // otherwise cover the one already drawn into c.
        bytesOf (photo->sampleInterpolated (1, qx, qy), s);
        if (surfaceOver)
            drawOver (s, surface, surface[0]);
        drawOver (c, s, s[0]);
    }

    // Full-shift lookup towards the image edge along the normal; it needs the photo.
    if (material.fullShiftMix != 0.0f && material.fullShiftImage != nullptr && hasPixels (*material.fullShiftImage) &&
        photo != nullptr && hasPixels (*photo))
    {
        const auto& lookup = *material.fullShiftImage;
        float q[2];
        const float size[2] { (float) lookup.width, (float) lookup.height };
        const float photoSize[2] { (float) photo->width, (float) photo->height };
        const float position[2] { x, y };
        for (int axis = 0; axis < 2; ++axis)
        {
            // The position is first scaled from the photo to the lookup image, then moved by the
            // normal's share of the distance to the edge. x = 50 on a photo 200 wide and a lookup
            // 100 wide gives p = 25; a normal of 0.5 leads to 25 + 0.5 * 75 = 62.5, one of -0.5 to
            // 25 - 0.5 * 25 = 12.5.
            const float p = position[axis] * size[axis] / photoSize[axis];
            q[axis] = clampFloat (p + n[axis] * (n[axis] < 0.0f ? p : size[axis] - p), 0.0f, size[axis] - 1.0f);
        }
        mixSample (c, lookup.sampleInterpolated (1, q[0], q[1]), material.fullShiftMix);
    }

    // Quarter-shift lookup: a quarter of the way towards the image edge along the normal.
    if (material.quarterShiftMix != 0.0f && material.quarterShiftImage != nullptr &&
        hasPixels (*material.quarterShiftImage))
    {
        const auto& lookup = *material.quarterShiftImage;
        const float sw = (float) lookup.width, sh = (float) lookup.height;
        // x and y are used directly as lookup coordinates. With x = 40, a lookup 100 wide and a
        // normal of 0.8, dx is 60 and the sample lies at 40 + 0.25 * 0.8 * 60 = 52; with -0.8, dx
        // is 40 and it lies at 32.
        const float dx = n[0] < 0.0f ? x : sw - x;
        const float dy = n[1] < 0.0f ? y : sh - y;
        float qx = x + 0.25f * n[0] * dx;
        float qy = y + 0.25f * n[1] * dy;
        qx = ! (qx >= 0.0f) ? 0.0f : std::min (qx, sw - 1.0f);
        qy = ! (qy >= 0.0f) ? 0.0f : std::min (qy, sh - 1.0f);
        mixSample (c, lookup.sampleInterpolated (1, qx, qy), material.quarterShiftMix);
    }

    // Lighting: ambient, then each directional light's diffuse, highlight and caustic terms.
    const float C[4] { (float) c[0] / 255.0f, (float) c[1] / 255.0f, (float) c[2] / 255.0f, (float) c[3] / 255.0f };
    float acc[4];
    for (int lane = 0; lane < 4; ++lane)
        acc[lane] = shading.ambientTerms[lane] * C[lane];

    for (const auto* light : shading.lights)
    {
        if (light->lightType != Directional)
            continue;
        const float* L = light->directionVector;
        const float dx = n[0] * L[0], dy = n[1] * L[1], dz = n[2] * L[2];
        const float terms[4] { light->intensityTerm, light->colorTerm[0], light->colorTerm[1], light->colorTerm[2] };

        const float d = dx + dy + dz;
        if (d > 0.0f)
        {
            for (int lane = 0; lane < 4; ++lane)
                acc[lane] += d * (terms[lane] * C[lane]);
            // The highlight is added without the factor C, so it shows the light's colour even on
            // a black pixel. pow sees only a positive d here. With weight 0.5, exponent 20, scale
            // 1 and d = 0.9, s is about 0.12.
            const float s =
                2.0f * material.specularWeight * std::pow (d, material.specularExponent) * material.specularScale;
            for (int lane = 0; lane < 4; ++lane)
                acc[lane] += s * terms[lane];
        }

        if (shading.caustic > 0.0f)
        {
            // Turning the sign of dy mirrors the light from top to bottom. The block stands
            // outside the test on d, so a surface that gets no diffuse light can still show a
            // caustic.
            const float u = dz + dx - dy;
            if (u > 0.0f)
            {
                // u = 1 gives 0.84 + 0.16 - 0.024 = 0.976. Near 0 the sum turns negative; the
                // limit at 0 matters because k goes to pow with a fractional exponent below, which
                // gives NaN for a negative base.
                const float v = std::max (0.84000003f * u + 0.16f * std::sqrt (u) - 0.024f, 0.0f);
                const float k = v * shading.caustic;
                const float w = (float) ((double) light->lightStrength * 0.667);
                for (int lane = 0; lane < 4; ++lane)
                    acc[lane] += k * w * C[lane];
                const float exponent = 2.3460002f * 2.3460002f;
                // The exponent is about 5.5, so this part shows mainly where k is near 1 or above:
                // k = 0.5 raised to it is about 0.022. The same amount goes to all four lanes,
                // which makes the sparkle white.
                const float sparkle = std::pow (k, exponent) * 2.3459999f * 0.44000006f * w;
                for (int lane = 0; lane < 4; ++lane)
                    acc[lane] += sparkle;
            }
        }
    }

    // Round glows: each Glow light's weight at this pixel.
    float glow[4] { 0.0f, 0.0f, 0.0f, 0.0f };
    for (const auto& spot : glows)
    {
        const float w = glowWeight (spot, x, y);
        const auto* light = spot.light;
        glow[0] += w * light->intensityTerm;
        glow[1] += w * light->colorTerm[0];
        glow[2] += w * light->colorTerm[1];
        glow[3] += w * light->colorTerm[2];
    }

    // Normalisation by the brightness scale.
    for (auto& lane : acc)
        lane *= shading.brightnessScale;

    // The glow laid over the lit colour.
    const float g = glow[0];
    if (g > 0.0f)
    {
        // The usual over rule with g as the glow's alpha. acc[0] = 0.5 and g = 0.4 give D = 0.7; a
        // lane of 0.6 under a glow lane of 0.2 becomes (0.6 * 0.3 + 0.2 * 0.4) / 0.7, about 0.37.
        const float D = acc[0] + g * (1.0f - acc[0]);
        for (int lane = 1; lane < 4; ++lane)
            acc[lane] = (acc[lane] * (D - g) + glow[lane] * g) / D;
        acc[0] = D;
    }

    // The pixel's own alpha added to the lit alpha.
    acc[0] += C[0];

    // The final mix with the pixel as passed in.
    for (int lane = 0; lane < 4; ++lane)
    {
        const float v = (float) laneToByte (acc[lane]);
        // mix 0 returns the input and mix 1 the lit value: 100 lit to 200 with mix 0.5 gives 150.
        // The outer limit matters for a mix outside 0..1, which a strength above 1 can produce.
        pixel[lane] = (juce::uint8) clampTo (truncToInt ((1.0f - mix) * (float) p0[lane] + mix * v), 0, 255);
    }
}

//==============================================================================
// The shadow geometry of one light.
struct ShadowGeometry
{
    // cosA and sinA point towards the light across the image, T is the sideways run of a shadow
    // for each unit of height, and blur is the softness before the scale is applied.
    float cosA, sinA, T, blur;

    explicit ShadowGeometry (const SxLight& light)
    {
        // The lower limit is raised to at least 0.35, which keeps flat light from drawing very
        // long shadows. With limits 0 and 1, elevation 0 gives e = 0.35 and T = tan (0.65 * pi /
        // 2), about 1.63; elevation 1 gives T close to 0, a shadow without sideways run.
        const float lo = std::max (light.lightElevationLowerModifier, 0.35f);
        const float e = lo + (light.lightElevationUpperModifier - lo) * light.lightDirection.elevation;
        T = std::min (std::tan ((1.0f - e) * piPrime * 0.5f), 10.0f);
        const float a = light.lightDirection.azimuth * piPrime * 2.0f;
        cosA = std::cos (a);
        sinA = std::sin (a);
        // Radius 10 gives 11.5, and radius 0 still leaves a blur of 3.
        blur = light.shadowRadius * 0.85f + 3.0f;
    }
};

bool isUnset (const PixelRect& r) noexcept { return r.left > r.right || r.top > r.bottom; }

void growBy (PixelRect& r, int amount) noexcept
{
    const float a = (float) amount;
    r.left -= a;
    r.top -= a;
    r.right += a;
    r.bottom += a;
}

void unite (PixelRect& into, const PixelRect& other) noexcept
{
    into.left = std::min (into.left, other.left);
    into.top = std::min (into.top, other.top);
    into.right = std::max (into.right, other.right);
    into.bottom = std::max (into.bottom, other.bottom);
}

//==============================================================================
// The extremes of the splatted shadow points of some caster rows.
struct SplatBox
{
    // Starts inverted, so a box that no caster has touched keeps left > right, by which
    // renderShadows knows that the light drew nothing.
    int left = 50000, top = 50000, right = -50000, bottom = -50000;

    void include (const SplatBox& other) noexcept
    {
        left = std::min (left, other.left);
        top = std::min (top, other.top);
        right = std::max (right, other.right);
        bottom = std::max (bottom, other.bottom);
    }
};

// Bands of caster rows (begin, end) and the phases that run them: bands in one phase never reach one
// splat row.
struct SplatBands
{
    std::vector<std::pair<int, int>> rows;
    // Indices into rows. Phases run one after another, the bands of one phase at the same time.
    std::vector<std::vector<int>> phases;
};

// Splits the caster rows first..last into bands and sorts them into phases. Each band's lowest and
// highest height tell which splat rows it can write, and the smallest phase count that keeps
// simultaneous writers apart is chosen. The position formula here must match the one in
// renderShadows, including shiftY, ky and the truncation; a narrower estimate would let two
// threads write one row.
SplatBands splatBands (int first, int last, const FloatMap& heights, int f, int x0, int x1, float shiftY, float ky,
                       int splatHeight)
{
    SplatBands bands;
    const int threads = parallelRowThreadLimit();
    const int rows = last - first + 1;
    // Bands come in phases, most often two: whole rounds of the threads in each.
    int count = std::max (rowBandCount (first, last, 8), 1);
    // With 4 threads, 21 bands become 21 / 8 * 8 = 16, which is 8 for each of two phases.
    if (count >= 2 * threads)
        count = count / (2 * threads) * (2 * threads);
    const float ff = (float) f;
    const int W = heights.width, H = heights.height;
    // These are the height columns for the splat columns x0..x1. The extra step of 1 to the left
    // takes in the neighbour that a caster also reads: with f = 3, x0 = 6 gives column 1, not 2.
    const int c0 = clampTo (truncToInt ((float) x0 / ff - 1.0f), 0, W - 1);
    const int c1 = clampTo (truncToInt ((float) x1 / ff), 0, W - 1);

    // The splat rows [low, high) that a band's casters can reach; none when a height is infinite.
    for (int band = 0; band < count; ++band)
        bands.rows.push_back ({ first + (int) ((std::int64_t) rows * band / count),
                                first + (int) ((std::int64_t) rows * (band + 1) / count) });
    std::vector<std::pair<std::int64_t, std::int64_t>> reach ((size_t) count, { 0, 0 });
    // Bytes rather than a vector of bool, whose packed bits would make concurrent writes of
    // neighbouring bands a data race.
    std::vector<juce::uint8> unbounded ((size_t) count, 0);
    const auto bandReach = [&] (int band)
    {
        const int begin = bands.rows[(size_t) band].first, end = bands.rows[(size_t) band].second;
        const int r0 = clampTo (truncToInt ((float) begin / ff - 1.0f), 0, H - 1);
        const int r1 = clampTo (truncToInt ((float) (end - 1) / ff), 0, H - 1);
        // Lane by lane, z < low ? z : low is what the SSE minimum gives (and so for the maximum): NaN is
        // never taken, as one comparison at a time would not take it.
        float zLow = std::numeric_limits<float>::infinity(), zHigh = -zLow;
#if defined(__SSE2__)
        __m128 lows = _mm_set1_ps (zLow), highs = _mm_set1_ps (zHigh);
#endif
        for (int y = r0; y <= r1; ++y)
        {
            const float* row = heights.getRow (y);
            int x = c0;
#if defined(__SSE2__)
            for (; x + 3 <= c1; x += 4)
            {
                const __m128 z = _mm_loadu_ps (row + x);
                // The order of the arguments matters: when either is NaN the instruction returns
                // the second, which must be the running value.
                lows = _mm_min_ps (z, lows);
                highs = _mm_max_ps (z, highs);
            }
#endif
            for (; x <= c1; ++x)
            {
                zLow = row[x] < zLow ? row[x] : zLow;
                zHigh = row[x] > zHigh ? row[x] : zHigh;
            }
        }
#if defined(__SSE2__)
        float laneLows[4], laneHighs[4];
        _mm_storeu_ps (laneLows, lows);
        _mm_storeu_ps (laneHighs, highs);
        for (int i = 0; i < 4; ++i)
        {
            zLow = laneLows[i] < zLow ? laneLows[i] : zLow;
            zHigh = laneHighs[i] > zHigh ? laneHighs[i] : zHigh;
        }
#endif
        if (zLow > zHigh)
            return; // only NaN heights: nothing is splatted
        if (! std::isfinite (zLow) || ! std::isfinite (zHigh))
        {
            unbounded[(size_t) band] = 1;
            return;
        }
        // A shadow row grows with the caster row and moves one way with the height.
        const float kLow = std::min (ky * zLow, ky * zHigh), kHigh = std::max (ky * zLow, ky * zHigh);
        // ky can have either sign, hence the sorted products. Rows 90 to 99 with shiftY 20, ky -10
        // and heights 0 to 2 give 90 - 20 - 20 = 50 and 99 - 20 + 0 = 79, so the range is [50,
        // 80).
        const float lowest = (float) begin - shiftY + kLow;
        const float highest = (float) (end - 1) - shiftY + kHigh;
        const std::int64_t low = clampTo (truncToInt (lowest), 0, splatHeight - 1);
        const std::int64_t high =
            std::clamp ((std::int64_t) truncToInt (highest) + 1, (std::int64_t) 0, (std::int64_t) splatHeight);
        reach[(size_t) band] = { low, high };
    };
    if (count > 1)
        forEachConcurrently (count, bandReach);
    const bool bounded = std::find (unbounded.begin(), unbounded.end(), 1) == unbounded.end();

    if (count == 1 || ! bounded)
    {
        bands.rows.assign (1, { first, last + 1 });
        bands.phases.assign (1, { 0 });
        return bands;
    }

    // The fewest phases p such that bands p apart never meet: the bands of one phase lie p apart.
    const auto meet = [&] (int a, int b)
    {
        const auto& ra = reach[(size_t) a];
        const auto& rb = reach[(size_t) b];
        return ra.first < ra.second && rb.first < rb.second && ra.first < rb.second && rb.first < ra.second;
    };
    // If only direct neighbours meet, p = 1 fails and p = 2 works: bands 0, 2, 4 form one phase
    // and 1, 3, 5 the other. When no smaller p fits, the loop ends with p = count and each band
    // runs alone.
    int p = 1;
    for (; p < count; ++p)
    {
        bool apart = true;
        for (int a = 0; a < count && apart; ++a)
            for (int b = a + p; b < count && apart; b += p)
                apart = ! meet (a, b);
        if (apart)
            break;
    }
    bands.phases.resize ((size_t) p);
    for (int band = 0; band < count; ++band)
        bands.phases[(size_t) (band % p)].push_back (band);
    return bands;
}
} // namespace

//==============================================================================
std::int64_t SxShading::surfaceHeightsComputed() noexcept { return surfaceHeightCount; }

void SxShading::shadePixel (const SxImageRgbaBytes* photo, juce::uint8* pixel, const float* normal,
                            const SxMaterial& material, float mix, float h, float x, float y) const
{
    // Builds the glow list anew on each call; shadeRegion makes it once and calls shadeOnePixel
    // itself.
    shadeOnePixel (*this, glowSpots (*this), photo, pixel, normal, material, mix, h, x, y);
}

void SxShading::shadeImage (const SxImageRgbaBytes* photo, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                            const FloatMap& heights, const SxMaterial& material, float strength, PixelRect* rect) const
{
    if (! hasPixels (destination))
        return;
    const auto bounds = PixelRect::wholeImage (photo != nullptr ? photo->width : destination.width,
                                               photo != nullptr ? photo->height : destination.height);
    PixelRect area = bounds;
    if (rect != nullptr)
    {
        clipRectToBounds (*rect, bounds);
        area = *rect;
    }
    shadeRegion (photo, destination, mask, heights, material, strength, area);
}

// Walks the area band by band. Each band slides three rows of surface heights downwards, derives a
// normal from the four neighbours of a pixel, lets shadeOnePixel light a copy of it and writes
// that back. Pixels with mask 0 are not touched.
void SxShading::shadeRegion (const SxImageRgbaBytes* photo, SxImageRgbaBytes& destination, const SxImageAlphaByte* mask,
                             const FloatMap& heights, const SxMaterial& material, float strength,
                             const PixelRect& area) const
{
    const int W = destination.width, H = destination.height;
    // The loops index the buffers by the destination's size without further checks, so a smaller
    // mask or height field would be read past its end.
    const bool sizesAgree = hasPixels (destination) && heights.width == W && heights.height == H &&
                            heights.data != nullptr &&
                            (mask == nullptr || (mask->width == W && mask->height == H && mask->pixels != nullptr)) &&
                            (photo == nullptr || (photo->width == W && photo->height == H));
    if (! sizesAgree)
    {
        jassertfalse;
        return;
    }
    jassert (isPreparedToLight (W, H));

    int l, t, r, b;
    if (! pixelRange (area, W, H, l, t, r, b))
        return;

    const bool textured = material.texture != nullptr && material.textureStrength != 0.0f;
    // One more column on each side, where the image has one, for the differences across. Area
    // columns 10 to 20 need 9 to 21, so 13 columns.
    const int c0 = std::max (l - 1, 0), c1 = std::min (r + 1, W - 1);
    const int columns = c1 - c0 + 1;
    const auto glows = glowSpots (*this);
    const float halfNormalZ = normalZ * 0.5f;

    // Rows are independent unless a lookup reads pixels of the destination that other rows change.
    const bool readsDestination = (photo == &destination && material.photoParallax > 0.0f) ||
                                  material.fullShiftImage == &destination || material.quarterShiftImage == &destination;
    // With one band the rows are lit in order from the top, so the result does not depend on the
    // threads.
    const int bands = readsDestination ? 1 : rowBandCount (t, b, 16);
    std::vector<std::int64_t> heightsPerBand ((size_t) std::max (bands, 1), 0);

    forEachRowBand (t, b, bands,
                    [&] (int band, int firstRow, int endRow)
                    {
                        // Three rows of surface heights (above, at and below the row), each height computed once.
                        std::vector<float> rowStore ((size_t) columns * 3);
                        float* above = rowStore.data();
                        float* current = above + columns;
                        float* below = current + columns;
                        std::int64_t computed = 0;

                        // Stores the height minus the texture's intensity at the pixel, so a
                        // strong texture value lowers the surface. The normal and the height
                        // passed to shadeOnePixel both use this value.
                        auto fillRow = [&] (float* row, int y)
                        {
                            const float* field = heights.getRow (y);
                            for (int x = c0; x <= c1; ++x)
                            {
                                float value = field[x];
                                if (textured)
                                    value -= material.sampleIntensity ((float) x, (float) y, (float) W, (float) H);
                                row[x - c0] = value;
                            }
                            computed += columns;
                        };

                        // Each band fills its own starting rows, which is why rows next to a
                        // band's edge are computed twice. Row 0 has no row above and reuses
                        // itself, so the slope there is a one-sided difference.
                        const int firstAbove = std::max (firstRow - 1, 0);
                        fillRow (current, firstRow);
                        if (firstAbove == firstRow)
                            std::memcpy (above, current, sizeof (float) * (size_t) columns);
                        else
                            fillRow (above, firstAbove);

                        for (int y = firstRow; y < endRow; ++y)
                        {
                            const int nextRow = std::min (y + 1, H - 1);
                            if (nextRow == y)
                                std::memcpy (below, current, sizeof (float) * (size_t) columns);
                            else
                                fillRow (below, nextRow);

                            const juce::uint8* maskRow = mask != nullptr ? mask->getRow (y) : nullptr;
                            juce::uint8* out = destination.getRow (y);
                            for (int x = l; x <= r; ++x)
                            {
                                const int m = maskRow != nullptr ? maskRow[x] : 255;
                                if (m == 0)
                                    continue;
                                const float cov = (float) m / 255.0f;

                                const int i = x - c0;
                                // At the left and right edge the missing neighbour is the pixel
                                // itself. The - c0 turns image columns into row buffer positions.
                                const int left = std::max (x - 1, 0) - c0, right = std::min (x + 1, W - 1) - c0;
                                // Differences span two pixels, and halfNormalZ sets how flat the
                                // surface looks. With normalZ 0.1 and a drop of 0.05 from left to
                                // right, the vector is (0.05, 0, 0.05) and the unit normal (0.707,
                                // 0, 0.707).
                                float n[3] { current[left] - current[right], above[i] - below[i], halfNormalZ };
                                const float length = std::sqrt (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                                // A zero, infinite or NaN length cannot be divided by; such a
                                // pixel is lit as a flat surface facing the viewer.
                                if (length > 0.0f && std::isfinite (length))
                                    for (auto& v : n)
                                        v /= length;
                                else
                                    n[0] = 0.0f, n[1] = 0.0f, n[2] = 1.0f;

                                juce::uint8* pixel = out + (size_t) x * 4;
                                juce::uint8 base[4];
                                if (useSurfaceColor)
                                {
                                    // The destination pixel is replaced, not mixed: the surface
                                    // colour takes its place, with its alpha cut by the mask.
                                    // Alpha 200 at mask value 128 gives 100.
                                    bytesOf (surfaceColor, base);
                                    base[0] =
                                        (juce::uint8) clampTo (truncToInt ((float) surfaceColor.alpha * cov), 0, 255);
                                }
                                else
                                {
                                    std::memcpy (base, pixel, 4);
                                }
                                // The lit alpha has the light's share added on top. Without
                                // illuminateAsTranslucent this saved value is put back, so the
                                // lighting itself leaves the alpha alone.
                                const juce::uint8 a0 = base[0];

                                shadeOnePixel (*this, glows, photo, base, n, material, cov * strength, current[i],
                                               (float) x, (float) y);
                                if (! illuminateAsTranslucent)
                                    base[0] = a0;
                                std::memcpy (pixel, base, 4);
                            }

                            // Rotate the rows: the one below becomes the current one.
                            std::swap (above, current);
                            // After this second swap above holds the old current row, current the
                            // old below row, and below the spent buffer that the next step
                            // overwrites.
                            std::swap (current, below);
                        }
                        heightsPerBand[(size_t) band] = computed;
                    });

    // Runs on the calling thread after the bands have ended, since the counter is thread-local.
    for (auto computed : heightsPerBand)
        surfaceHeightCount += computed;
}

//==============================================================================
PixelRect SxShading::getShadowBounds (PixelRect& region, const FloatMap& heights, float scale, float heightFactor) const
{
    if (heights.isEmpty())
        return PixelRect::empty();

    const auto bounds = PixelRect::wholeImage (heights.width, heights.height);
    clipRectToBounds (region, bounds);
    PixelRect result = region;

    int x0, y0, x1, y1;
    if (! pixelRange (region, heights.width, heights.height, x0, y0, x1, y1))
        return result;

    for (const auto* light : lights)
    {
        const ShadowGeometry geometry (*light);
        // The shadow falls away from the light, and further for higher surfaces. Azimuth 0 with
        // shadowHeight 10, T 1 and the other factors 1 gives shiftX = 10 and kx = -10, so column
        // 50 at height 0.1 lands on 50 - 10 - 1 = 39.
        const float shiftX = geometry.cosA * light->shadowHeight * scale * geometry.T;
        const float shiftY = geometry.sinA * light->shadowHeight * scale * geometry.T;
        const float k = -geometry.T * reliefDepth * heightFactor * 10.0f;
        const float kx = k * geometry.cosA, ky = k * geometry.sinA;
        const bool geometryFinite =
            std::isfinite (shiftX) && std::isfinite (shiftY) && std::isfinite (kx) && std::isfinite (ky);

        // Integer extremes, so the bands combine to exactly the extremes of one pass.
        struct Extremes
        {
            int left = std::numeric_limits<int>::max(), top = std::numeric_limits<int>::max();
            int right = std::numeric_limits<int>::min(), bottom = std::numeric_limits<int>::min();
        };
        const int bands = rowBandCount (y0, y1, 16);
        std::vector<Extremes> perBand ((size_t) std::max (bands, 1));
        forEachRowBand (
            y0, y1, bands,
            [&] (int band, int firstRow, int endRow)
            {
                Extremes e;
                const auto include = [&e] (int px, int py)
                {
                    e.left = std::min (e.left, px);
                    e.top = std::min (e.top, py);
                    e.right = std::max (e.right, px == std::numeric_limits<int>::max() ? px : px + 1);
                    e.bottom = std::max (e.bottom, py == std::numeric_limits<int>::max() ? py : py + 1);
                };
                for (int y = firstRow; y < endRow; ++y)
                {
                    const float* row = heights.getRow (y);
                    const float* rowAbove = heights.getRow (std::max (y - 1, 0));
                    // A point's coordinate is monotone in its height (a float product with a
                    // fixed factor, a fixed sum, truncation), so with finite values the lowest
                    // and highest height of a pixel give its extremes across, and those of the
                    // row give the row's extremes down. Anything not finite takes the full way.
                    bool finiteRow = geometryFinite;
                    // Starts one column early because the pixel at x0 reads its upper left
                    // neighbour.
                    for (int x = std::max (x0 - 1, 0); x <= x1 && finiteRow; ++x)
                        finiteRow = std::isfinite (rowAbove[x]) && std::isfinite (row[x]);
                    if (finiteRow)
                    {
                        const float fy = (float) y - shiftY;
                        float rowLow = std::numeric_limits<float>::infinity(), rowHigh = -rowLow;
                        for (int x = x0; x <= x1; ++x)
                        {
                            const float za = rowAbove[std::max (x - 1, 0)], zb = rowAbove[x], zc = row[x];
                            const float low = std::min (std::min (za, zb), zc);
                            const float high = std::max (std::max (za, zb), zc);
                            rowLow = std::min (rowLow, low);
                            rowHigh = std::max (rowHigh, high);
                            const float fx = (float) x - shiftX;
                            // With a negative kx the lower height gives the larger coordinate, so
                            // the two results are sorted afterwards.
                            const int pLow = truncToInt (fx + kx * low), pHigh = truncToInt (fx + kx * high);
                            const int least = std::min (pLow, pHigh), most = std::max (pLow, pHigh);
                            e.left = std::min (e.left, least);
                            e.right = std::max (e.right, most == std::numeric_limits<int>::max() ? most : most + 1);
                        }
                        if (x0 <= x1)
                        {
                            const int qLow = truncToInt (fy + ky * rowLow), qHigh = truncToInt (fy + ky * rowHigh);
                            const int least = std::min (qLow, qHigh), most = std::max (qLow, qHigh);
                            e.top = std::min (e.top, least);
                            e.bottom = std::max (e.bottom, most == std::numeric_limits<int>::max() ? most : most + 1);
                        }
                        continue;
                    }
                    for (int x = x0; x <= x1; ++x)
                    {
                        const float v[3] { rowAbove[std::max (x - 1, 0)], rowAbove[x], row[x] };
                        for (float z : v)
                            include (truncToInt ((float) x - shiftX + kx * z),
                                     truncToInt ((float) y - shiftY + ky * z));
                    }
                }
                perBand[(size_t) band] = e;
            });
        Extremes all;
        for (const auto& e : perBand)
        {
            all.left = std::min (all.left, e.left);
            all.top = std::min (all.top, e.top);
            all.right = std::max (all.right, e.right);
            all.bottom = std::max (all.bottom, e.bottom);
        }
        const int left = all.left, top = all.top, right = all.right, bottom = all.bottom;

        // The box starts as the region and takes in every shadow point.
        PixelRect box { std::min (region.left, (float) left), std::min (region.top, (float) top),
                        std::max (region.right, (float) right), std::max (region.bottom, (float) bottom) };
        // Blur 11.5 at scale 1 grows the box by 16, the whole part of 12.94 + 4. renderShadows
        // grows its drawn box by the same formula, so change both together.
        if (! isUnset (box))
            growBy (box, truncToInt (geometry.blur * scale * 1.125f + 4.0f));
        if (isUnset (result))
            result = box;
        else
            unite (result, box);
    }

    clipRectToBounds (result, bounds);
    return result;
}

// Repeats the shift and height factors of getShadowBounds for the corners alone, without reading a
// height. A change to those formulas must be made in both, or the result could become too small.
PixelRect SxShading::getShadowReach (const PixelRect& region, float lowestHeight, float highestHeight, float scale,
                                     float heightFactor, int width, int height) const
{
    const auto bounds = PixelRect::wholeImage (width, height);
    PixelRect clipped = region;
    clipRectToBounds (clipped, bounds);
    if (isUnset (clipped))
        return clipped;

    // getShadowBounds reads the row above and the column before each pixel; a pixel's shadow point moves
    // monotonically with its position and height, so the corners at both heights bound them all. Two
    // pixels more on each side leave room for the float steps of the exact pass.
    const float x0 = std::floor (clipped.left) - 1.0f, y0 = std::floor (clipped.top) - 1.0f;
    const float x1 = std::ceil (clipped.right) + 1.0f, y1 = std::ceil (clipped.bottom) + 1.0f;
    PixelRect reach (x0, y0, x1, y1);
    for (const auto* light : lights)
    {
        const ShadowGeometry geometry (*light);
        const float shiftX = geometry.cosA * light->shadowHeight * scale * geometry.T;
        const float shiftY = geometry.sinA * light->shadowHeight * scale * geometry.T;
        const float k = -geometry.T * reliefDepth * heightFactor * 10.0f;
        const float kx = k * geometry.cosA, ky = k * geometry.sinA;
        const float grow = geometry.blur * scale * 1.125f + 4.0f;
        const float dx[2] { kx * lowestHeight, kx * highestHeight }, dy[2] { ky * lowestHeight, ky * highestHeight };
        // The 0 in the minimum and maximum keeps the unraised position in the box, whatever sign
        // kx and ky have; it can only make the box larger. getShadowBounds counts one pixel past
        // the last point, which the 3 instead of 2 on the right and bottom covers.
        const float left = std::floor (x0 - shiftX + std::min ({ dx[0], dx[1], 0.0f })) - 2.0f;
        const float top = std::floor (y0 - shiftY + std::min ({ dy[0], dy[1], 0.0f })) - 2.0f;
        const float right = std::ceil (x1 - shiftX + std::max ({ dx[0], dx[1], 0.0f })) + 3.0f;
        const float bottom = std::ceil (y1 - shiftY + std::max ({ dy[0], dy[1], 0.0f })) + 3.0f;
        // Too large a result is allowed here, too small a one is not, so an unusable number gives
        // the whole field. The limit on grow keeps its conversion to int in range.
        if (! (std::isfinite (left) && std::isfinite (top) && std::isfinite (right) && std::isfinite (bottom) &&
               std::isfinite (grow) && grow < 1.0e6f))
            return bounds;
        PixelRect box { left, top, right, bottom };
        unite (box, PixelRect (x0, y0, x1, y1));
        growBy (box, truncToInt (grow) + 1);
        unite (reach, box);
    }

    clipRectToBounds (reach, bounds);
    return reach;
}

int SxShading::shadowSupersampleFactor (float scale, bool supersample) const noexcept
{
    // Supersample small blurs only: a wide blur hides the splat's blockiness anyway.
    float smallestBlur = std::numeric_limits<float>::infinity();
    // One factor serves all lights, so the narrowest blur decides. At scale 1, radius 5 gives 7.25
    // and factor 1, radius 4 gives 6.4 and factor 3. Without lights the value stays infinite and
    // the factor is 1.
    for (const auto* light : lights)
        smallestBlur = std::min (smallestBlur, ShadowGeometry (*light).blur * scale);
    if (smallestBlur > 7.0f || ! supersample)
        return 1;
    return scale > 2.0f ? 2 : 3;
}

// For each light, the coverage of the casters is splatted at its shifted place, reduced to image
// size, blurred and drawn behind the image. A single light is drawn straight into the image;
// several are gathered in a layer of their own first. Only the window that the area needs is kept
// on the way.
void SxShading::renderShadows (SxImageRgbaBytes& image, const SxImageAlphaByte* mask, const FloatMap& heights,
                               const PixelRect* region, bool supersample, float scale, float heightFactor,
                               const PixelRect* casters) const
{
    if (! hasPixels (image))
        return;
    const int W = image.width, H = image.height;
    const bool sizesAgree = heights.width == W && heights.height == H && heights.data != nullptr &&
                            (mask == nullptr || (mask->width == W && mask->height == H && mask->pixels != nullptr));
    if (! sizesAgree)
    {
        jassertfalse;
        return;
    }
    jassert (isPreparedToLight (W, H));
    if (lights.isEmpty())
        return;

    const auto imageBounds = PixelRect::wholeImage (W, H);
    PixelRect area = region != nullptr ? *region : imageBounds;
    clipRectToBounds (area, imageBounds);
    // Every pixel drawn lies in the area.
    int ax0, ay0, ax1, ay1;
    if (! pixelRange (area, W, H, ax0, ay0, ax1, ay1))
        return;

    const int f = shadowSupersampleFactor (scale, supersample);

    // With several lights the image must stay unwritten until the last one is done: without a
    // mask, its alpha is the coverage that the next light's splat reads, and a shadow drawn early
    // would itself cast one.
    const bool severalLights = lights.size() >= 2;
    // The lights' shadows of the area's pixels, by the pixels the walk visits: a fractional area can
    // visit one column or row more than its float width.
    const int areaLeft = ax0, areaTop = ay0;
    std::unique_ptr<SxImageRgbaBytes> collected;
    if (severalLights)
        collected = std::make_unique<SxImageRgbaBytes> (ax1 - ax0 + 1, ay1 - ay0 + 1);

    // Each light's casters lie in the area grown by its blur reach, at f times the mask's resolution.
    const float ff = (float) f;
    const int SW = W * f, SH = H * f;
    // A pixel without coverage casts nothing, so only the pixels the caller names need a look.
    int kx0 = 0, ky0 = 0, kx1 = W - 1, ky1 = H - 1;
    // When there are no caster pixels, -1 makes the right and bottom edges of R fall to -f + f - 1
    // = -1, below its left and top, and the splat loop is skipped.
    if (casters != nullptr && ! pixelRange (*casters, W, H, kx0, ky0, kx1, ky1))
        kx1 = ky1 = -1;
    const auto casterArea = [&] (const ShadowGeometry& geometry)
    {
        PixelRect R { area.left * ff, area.top * ff, area.right * ff, area.bottom * ff };
        // Casters outside the area can still throw shadows into it. Blur 11.5 at scale 1 and f = 3
        // grows the area by (11.5 + 20) * 3 * 3 = 283.5, cut to 283 splat pixels.
        if (! isUnset (R))
            growBy (R, truncToInt ((geometry.blur * scale + 20.0f) * 3.0f * ff));
        clipRectToBounds (R, PixelRect::wholeImage (SW, SH));
        if (casters != nullptr && ! isUnset (R))
        {
            // The splat pixels of caster pixel x are x * f .. x * f + f - 1.
            R = PixelRect (std::max (R.left, (float) (kx0 * f)), std::max (R.top, (float) (ky0 * f)),
                           std::min (R.right, (float) (kx1 * f + f - 1)),
                           std::min (R.bottom, (float) (ky1 * f + f - 1)));
        }
        return R;
    };

    // The coverage of pixel (x, y) is coverage.at (coverage.row (y), x): the mask, or the image's own
    // alpha read in place (nothing writes it before the last read of it, the same pixel's).
    struct CoverageWindow
    {
        const juce::uint8* pixels;
        // A mask has one byte a pixel; the image has four, with the alpha first, so a step of 4
        // from its first byte reads alphas only.
        size_t stride, step;
        const juce::uint8* row (int y) const noexcept { return pixels + (size_t) y * stride; }
        int at (const juce::uint8* row, int x) const noexcept { return row[(size_t) x * step]; }
    } const coverage = mask != nullptr ? CoverageWindow { mask->pixels, (size_t) W, 1 }
                                       : CoverageWindow { image.pixels, (size_t) W * 4, 4 };

    PixelRect united = PixelRect::empty();

    for (const auto* light : lights)
    {
        const ShadowGeometry geometry (*light);
        const int sA = clampTo (truncToInt (light->shadowStrength * 255.0f), 0, 255);
        const juce::uint8 shadow[4] { 0, light->shadowColor.red, light->shadowColor.green, light->shadowColor.blue };
        const float bpx = geometry.blur * scale;

        // The light's shadow coverage, splatted at f times the mask's resolution. Only the pixels that the
        // blur of the area reads are kept: the window around the area, from (wx0, wy0), f x f splat
        // pixels for each of its pixels; writes outside it are dropped.
        const int reach = blurMaskReach (bpx, W, H);
        const int wx0 = std::max (ax0 - reach, 0), wy0 = std::max (ay0 - reach, 0);
        const int wx1 = std::min (ax1 + reach, W - 1), wy1 = std::min (ay1 + reach, H - 1);
        // sx1 and sy1 lie one past the end. With f = 3, window columns 5 to 9 become splat columns
        // 15 to 29, so sx0 = 15 and sx1 = 30.
        const int sx0 = wx0 * f, sy0 = wy0 * f, sx1 = (wx1 + 1) * f, sy1 = (wy1 + 1) * f;
        SxImageAlphaByte splat (sx1 - sx0, sy1 - sy0);
        const PixelRect R = casterArea (geometry);

        const float shiftX = geometry.cosA * light->shadowHeight * scale * geometry.T * ff;
        const float shiftY = geometry.sinA * light->shadowHeight * scale * geometry.T * ff;
        const float kk = -geometry.T * heightFactor * 10.0f * 0.35f * scale * ff;
        const float kx = geometry.cosA * kk, ky = geometry.sinA * kk;

        SplatBox all;
        int rx0, ry0, rx1, ry1;
        if (pixelRange (R, SW, SH, rx0, ry0, rx1, ry1))
        {
            // Scalars by value: the byte writes below could alias anything captured by reference.
            auto splatRows = [=, &splat, &heights] (int firstRow, int endRow, SplatBox& result)
            {
                SplatBox box;
                for (int y = firstRow; y < endRow; ++y)
                {
                    // Turns splat rows back into image rows: with f = 3, row 7 reads image row 2
                    // and, for the row above, 1.
                    const int my = clampTo (truncToInt ((float) y / ff), 0, H - 1);
                    const int myAbove = clampTo (truncToInt ((float) y / ff - 1.0f), 0, H - 1);
                    const juce::uint8* maskRow = coverage.row (my);
                    const juce::uint8* maskRowAbove = coverage.row (myAbove);
                    const float* heightRow = heights.getRow (my);
                    const float* heightRowAbove = heights.getRow (myAbove);
                    for (int x = rx0; x <= rx1; ++x)
                    {
                        const int mx = clampTo (truncToInt ((float) x / ff), 0, W - 1);
                        const int m = coverage.at (maskRow, mx);
                        if (m == 0)
                            continue;
                        const int mxLeft = clampTo (truncToInt ((float) x / ff - 1.0f), 0, W - 1);
                        const float za = heightRow[mx];
                        // A neighbour without coverage lends no height; the pixel's own is used,
                        // so that heights outside the shape do not stretch the shadow.
                        const float zb = coverage.at (maskRowAbove, mxLeft) != 0 ? heightRowAbove[mxLeft] : za;
                        const float zc = coverage.at (maskRowAbove, mx) != 0 ? heightRowAbove[mx] : za;

                        float minX = std::numeric_limits<float>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
                        for (float z : { za, zb, zc })
                        {
                            const float px = (float) x - shiftX + kx * z;
                            const float py = (float) y - shiftY + ky * z;
                            // NaN points take no part; a caster whose points are all NaN casts nothing.
                            minX = std::min (minX, px);
                            // The running value has to be the first argument: std::min and
                            // std::max return the first when a comparison with NaN fails.
                            maxX = std::max (maxX, px);
                            minY = std::min (minY, py);
                            maxY = std::max (maxY, py);
                        }
                        // The three points span a rectangle that is filled whole, which closes
                        // gaps between neighbouring casters at different heights. Points at 10.2,
                        // 11.7 and 12.9 give loX = 10 and hiX = 13, so columns 10 to 12.
                        const int loX = clampTo (truncToInt (minX), 0, SW - 1);
                        const int loY = clampTo (truncToInt (minY), 0, SH - 1);
                        const int topX = truncToInt (maxX), topY = truncToInt (maxY);
                        // hiX and hiY are exclusive and may equal the size, unlike the lower ends.
                        // The sum is made in 64 bits as topX may be the largest int.
                        const int hiX = topX < -1 ? 0 : (int) std::min ((std::int64_t) topX + 1, (std::int64_t) SW);
                        const int hiY = topY < -1 ? 0 : (int) std::min ((std::int64_t) topY + 1, (std::int64_t) SH);

                        box.left = std::min ({ box.left, loX, hiX });
                        box.top = std::min ({ box.top, loY, hiY });
                        box.right = std::max ({ box.right, loX, hiX });
                        box.bottom = std::max ({ box.bottom, loY, hiY });

                        // Cuts to the window and moves to its coordinates: columns 10 to 19 in a
                        // window from 12 to 17 give fromX = 0 and toX = 6.
                        const int fromX = std::max (loX, sx0) - sx0, toX = std::min (hiX, sx1) - sx0;
                        for (int sy = std::max (loY, sy0); sy < std::min (hiY, sy1); ++sy)
                        {
                            juce::uint8* line = splat.getRow (sy - sy0);
                            // The larger coverage wins instead of a sum, so two casters of 128 on
                            // one pixel leave 128.
                            for (int sx = fromX; sx < toX; ++sx)
                                line[sx] = (juce::uint8) std::max ((int) line[sx], m);
                        }
                    }
                }
                result = box;
            };

            // Splatting takes the larger value, so the order of the writes does not matter, only that
            // no two threads write one row at once. Bands of caster rows whose shadow rows cannot meet
            // run together; the rows a band can reach follow from the extremes of its heights.
            const auto bands = splatBands (ry0, ry1, heights, f, rx0, rx1, shiftY, ky, SH);
            std::vector<SplatBox> boxes (bands.rows.size());
            // The phases must not overlap in time: bands from different phases may write the same
            // splat row.
            for (const auto& phase : bands.phases)
                forEachConcurrently ((int) phase.size(),
                                     [&] (int i)
                                     {
                                         const int band = phase[(size_t) i];
                                         splatRows (bands.rows[(size_t) band].first, bands.rows[(size_t) band].second,
                                                    boxes[(size_t) band]);
                                     });
            for (const auto& box : boxes)
                all.include (box);
        }
        const int boxLeft = all.left, boxTop = all.top, boxRight = all.right, boxBottom = all.bottom;

        if (boxLeft > boxRight || boxTop > boxBottom)
            continue;

        PixelRect box { (float) boxLeft / ff, (float) boxTop / ff, (float) boxRight / ff, (float) boxBottom / ff };
        // The window is whole blocks of f x f, so its box average is that of the whole splat.
        if (f != 1)
            resizeAlphaImage (splat, wx1 - wx0 + 1, wy1 - wy0 + 1, 3);
        growBy (box, truncToInt (bpx * 1.125f + 4.0f));
        clipRectToBounds (box, imageBounds);
        // What is drawn must stay in the area: collected is only that large, and the image outside
        // it is not to change.
        clipRectToBounds (box, area);
        if (isUnset (united))
            united = box;
        else
            unite (united, box);

        int bx0, by0, bx1, by1;
        if (! pixelRange (box, W, H, bx0, by0, bx1, by1))
            continue;
        // Only the box is drawn, so only the box is blurred.
        SxImageAlphaByte blurred (bx1 - bx0 + 1, by1 - by0 + 1);
        // Each band of rows is drawn as soon as its blur is made.
        blurMaskWindowThen (splat, wx0, wy0, blurred, bx0, by0, W, H,
                            PixelRect ((float) bx0, (float) by0, (float) bx1, (float) by1), bpx,
                            [&] (int firstRow, int endRow)
                            {
                                for (int y = firstRow; y < endRow; ++y)
                                {
                                    const juce::uint8* maskRow = coverage.row (y);
                                    const juce::uint8* blurRow = blurred.getRow (y - by0);
                                    juce::uint8* row = image.getRow (y);
                                    for (int x = bx0; x <= bx1; ++x)
                                    {
                                        const int m0 = coverage.at (maskRow, x);
                                        // A fully covered pixel hides whatever lies behind it, so
                                        // it is left alone.
                                        if (m0 == 255)
                                            continue;
                                        const auto aS = div255 ((std::uint32_t) blurRow[x - bx0] * (std::uint32_t) sA);
                                        if (! severalLights)
                                        {
                                            juce::uint8* p = row + (size_t) x * 4;
                                            // The mask lowers the pixel's alpha before it goes
                                            // over the shadow: alpha 255 at mask 51 counts as 51.
                                            const auto aP = mask != nullptr
                                                                ? div255 ((std::uint32_t) p[0] * (std::uint32_t) m0)
                                                                : (std::uint32_t) p[0];
                                            juce::uint8 result[4] { (juce::uint8) aS, shadow[1], shadow[2], shadow[3] };
                                            drawOver (result, p, aP);
                                            std::memcpy (p, result, 4);
                                        }
                                        else
                                        {
                                            juce::uint8* q =
                                                collected->getRow (y - areaTop) + (size_t) (x - areaLeft) * 4;
                                            // Shadows stack in list order, a later light's over an
                                            // earlier one's.
                                            drawOver (q, shadow, aS);
                                        }
                                    }
                                }
                            });
    }

    if (! severalLights || isUnset (united))
        return;

    clipRectToBounds (united, area);
    int ux0, uy0, ux1, uy1;
    if (! pixelRange (united, W, H, ux0, uy0, ux1, uy1))
        return;
    // The splats and coverage reads of all lights are finished, so the image may now be written.
    // Each band writes only its own rows.
    forEachRowBand (uy0, uy1, rowBandCount (uy0, uy1, 8),
                    [&] (int, int firstRow, int endRow)
                    {
                        for (int y = firstRow; y < endRow; ++y)
                        {
                            const juce::uint8* maskRow = coverage.row (y);
                            juce::uint8* row = image.getRow (y);
                            for (int x = ux0; x <= ux1; ++x)
                            {
                                const int m0 = coverage.at (maskRow, x);
                                if (m0 == 255)
                                    continue;
                                juce::uint8* p = row + (size_t) x * 4;
                                const auto aP = mask != nullptr ? div255 ((std::uint32_t) p[0] * (std::uint32_t) m0)
                                                                : (std::uint32_t) p[0];
                                juce::uint8 result[4];
                                std::memcpy (result, collected->getRow (y - areaTop) + (size_t) (x - areaLeft) * 4, 4);
                                drawOver (result, p, aP);
                                std::memcpy (p, result, 4);
                            }
                        }
                    });
}
