/*
 * Checks the lattice noise first, then the grain masks built on it, and last the mixing of grain
 * into pixels. The grain tests make a mask along two routes, generateGrain, which may start a
 * thread, and a single fillGrainNoise call from row 0, and compare the results byte for byte.
 * Small helpers turn each mask into a vector so that whole masks compare with one equality. The
 * thread start counter and the shared random generator outlive a single test, so tests compare the
 * counter with an earlier reading and reseed the generator before drawing from it.
 */
#include "imaging/FractalNoise.h"
#include "imaging/SxFilmGrain.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxSharedRandom.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf (const SxImageAlphaByte& mask)
{
    // The sides are widened before they are multiplied, so the product is not formed in int. The
    // vector is a copy and may outlive the mask.
    return Bytes (mask.pixels, mask.pixels + (size_t) mask.width * (size_t) mask.height);
}

Bytes filledOnce (int width, int height, std::int32_t seed, float grainSize, float scale)
{
    SxImageAlphaByte mask (width, height);
    // Row origin 0 makes this the one-pass reference that the threaded and banded results must
    // equal.
    fillGrainNoise (mask, seed, 0.0f, grainSize, scale);
    return bytesOf (mask);
}

Bytes generated (int width, int height, std::int32_t seed, float grainSize, float scale)
{
    SxImageAlphaByte mask (width, height);
    generateGrain (mask, seed, grainSize, scale);
    return bytesOf (mask);
}

struct Octave
{
    int frequency;
    float step;
    double amplitude; // to 8 decimals
};

// The count is asserted first because the loop indexes the noise's arrays by the expected size. A
// failed assertion leaves only this helper; the calling test carries on.
void expectOctaves (const FractalNoise& noise, const std::vector<Octave>& octaves, double tolerance)
{
    ASSERT_EQ (noise.octaveCount, (int) octaves.size());
    for (size_t k = 0; k < octaves.size(); ++k)
    {
        SCOPED_TRACE (testing::Message() << "octave " << k);
        EXPECT_EQ (noise.octaveFrequency[k], octaves[k].frequency);
        EXPECT_FLOAT_EQ (noise.octaveStep[k], octaves[k].step);
        EXPECT_NEAR (noise.octaveAmplitude[k], octaves[k].amplitude, tolerance);
    }
}

// FNV-1a over the bytes in order: XOR first, then multiply, with the product wrapping modulo 2^32.
// Swapped bytes therefore normally change the result, and an empty vector gives the starting
// value.
std::uint32_t fnv1a (const Bytes& bytes)
{
    std::uint32_t hash = 2166136261u;
    for (auto b : bytes)
        hash = (hash ^ b) * 16777619u;
    return hash;
}
} // namespace

TEST (FractalNoise, LatticeTablesArePermutationsWithTheirFixedEntries)
{
    struct TableCase
    {
        const char* name;
        const std::uint8_t* table;
        std::vector<int> head, tail;
    };
    const TableCase tables[] {
        { "A", FractalNoise::latticeTableA, { 211, 49, 87, 153, 162, 229, 50, 233 }, { 222, 123, 135, 23 } },
        { "B", FractalNoise::latticeTableB, { 142, 36, 229, 236, 51, 185, 89, 116 }, { 24, 141, 112, 115 } },
        { "C", FractalNoise::latticeTableC, { 14, 189, 160, 196, 252, 105, 25, 192 }, { 184, 69, 247, 71 } },
        { "D", FractalNoise::latticeTableD, { 88, 18, 93, 91, 242, 140, 3, 66 }, { 84, 151, 138, 188 } },
    };

    for (const auto& t : tables)
    {
        SCOPED_TRACE (t.name);
        // 256 entries of one byte each with 256 distinct values must hold every value from 0 to
        // 255 exactly once.
        EXPECT_EQ (std::set<int> (t.table, t.table + 256).size(), 256u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (t.table[i], t.head[(size_t) i]) << "entry " << i;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (t.table[252 + i], t.tail[(size_t) i]) << "entry " << 252 + i;
    }
}

TEST (FractalNoise, HashDependsOnlyOnTheLowSixteenBitsOfTheXor)
{
    juce::Random random (42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i)
    {
        const int a = random.nextInt();
        const int b = random.nextInt();
        const int value = FractalNoise::hashLattice (a, b);
        EXPECT_GE (value, 0);
        EXPECT_LE (value, 65535);
        // Three steps narrow what the hash may depend on: only a ^ b, then only its low 16 bits,
        // then not the high half of one argument. The random value is made unsigned before the
        // shift, and the shift leaves its low 16 bits zero, so the XOR alters high bits alone.
        EXPECT_EQ (value, FractalNoise::hashLattice (a ^ b, 0));
        EXPECT_EQ (value, FractalNoise::hashLattice ((a ^ b) & 0xFFFF, 0));
        EXPECT_EQ (value, FractalNoise::hashLattice (a ^ (int) ((juce::uint32) random.nextInt() << 16), b));
        // 2000 even draws from 65536 values repeat about 30 times, so the limit of 1900 leaves
        // room. A hash using one byte could give at most 256 values.
        seen.insert (value);
    }
    // Both bytes come out of the tables: a hash that ignored one byte would collide far more often.
    EXPECT_GT (seen.size(), 1900u);
}

TEST (FractalNoise, OctaveTables)
{
    FractalNoise noise;
    noise.init (99);
    EXPECT_EQ (noise.seed, 99.0f);
    EXPECT_EQ (noise.persistence, 0.5f);
    EXPECT_EQ (noise.featureSize, 10.0f);
    EXPECT_EQ (noise.zoom, 1.0f);
    // Each step is the frequency over the feature size, as in 19 / 10 = 1.9. Amplitudes fall by
    // the persistence and are divided by their sum, 1 + 0.5 + 0.25 + 0.125 = 1.875.
    expectOctaves (noise,
                   { { 10, 1.0f, 1.0 / 1.875 },
                     { 19, 1.9f, 0.5 / 1.875 },
                     { 37, 3.7f, 0.25 / 1.875 },
                     { 72, 7.2f, 0.125 / 1.875 } },
                   1e-7);

    // The grain's setters, in the grain's order.
    noise.setZoom (5.0f);
    noise.setFeatureSize (20.0f);
    noise.setOctaveCount (7);
    noise.setPersistence (0.75f);
    // The first frequency is feature size over zoom, 20 / 5 = 4, and its step is 4 / 20 = 0.2. The
    // amplitudes divide powers of 0.75 by their sum, about 3.46606; the tolerance is half a unit
    // of the eighth decimal.
    expectOctaves (noise,
                   { { 4, 0.2f, 0.28851166 },
                     { 7, 0.35f, 0.21638374 },
                     { 13, 0.65f, 0.16228780 },
                     { 25, 1.25f, 0.12171586 },
                     { 49, 2.45f, 0.09128689 },
                     { 96, 4.8f, 0.06846517 },
                     { 189, 9.45f, 0.05134888 } },
                   5e-9);

    // A feature size below 3 lattice units uses frequency 2 and stretches the steps to match.
    noise.init (0);
    noise.setFeatureSize (1.5f);
    noise.setOctaveCount (2);
    // The steps come to 1.0 and 1.5. Amplitudes of 1 / 1.5 and 0.5 / 1.5 also show that init put
    // the persistence back to 0.5 after the 0.75 above.
    expectOctaves (noise, { { 2, 2.0f / 1.5f * 0.75f, 2.0 / 3.0 }, { 3, 3.0f / 1.5f * 0.75f, 1.0 / 3.0 } }, 1e-7);
}

TEST (FractalNoise, OctaveCountIsClampedIntoOneToEight)
{
    const std::pair<int, int> cases[] { { 0, 1 }, { -5, 1 }, { 1, 1 }, { 8, 8 }, { 9, 8 }, { 1000, 8 } };
    for (auto [given, expected] : cases)
    {
        FractalNoise noise;
        noise.init (1);
        noise.setOctaveCount (given);
        EXPECT_EQ (noise.octaveCount, expected) << given;
        float sum = 0.0f;
        for (int k = 0; k < expected; ++k)
            sum += noise.octaveAmplitude[k];
        // The amplitudes are scaled for the clamped count: a request for 0 leaves one octave of
        // amplitude 1, and 1000 leaves eight that still add up to 1.
        EXPECT_NEAR (sum, 1.0f, 1e-6f) << given;
    }
}

TEST (FilmGrain, ThreadsFillingTwoHalvesGiveTheBytesOfOnePass)
{
    // Width 1 and the odd heights 3 and 1001 cover the smallest rows and halves of unequal size.
    const int widths[] { 1, 3, 255 };
    const int heights[] { 1, 2, 3, 1001 };
    for (int width : widths)
        for (int height : heights)
        {
            SCOPED_TRACE (testing::Message() << width << " x " << height);
            const auto threadsBefore = grainThreadStartCount();
            const auto twoThreads = generated (width, height, 7 + width, 1.8f, 1.5f);
            // A single row cannot be divided, so it is filled without a thread; from two rows on
            // exactly one extra thread starts.
            EXPECT_EQ (grainThreadStartCount() - threadsBefore, height > 1 ? 1 : 0);
            EXPECT_EQ (twoThreads, filledOnce (width, height, 7 + width, 1.8f, 1.5f));
        }
}

TEST (FilmGrain, MasksBeyondSixteenBitSides)
{
    // Rows and columns are counted in 32 bits: past 32767 the grain goes on as noise.
    const auto wide = generated (40000, 2, 9, 1.8f, 1.0f);
    EXPECT_EQ (wide, filledOnce (40000, 2, 9, 1.8f, 1.0f));
    // Columns 32700 to 32899 of the first row, which straddle column 32767. More than 20 distinct
    // bytes rule out a constant run.
    const std::set<int> acrossTheLimit (wide.begin() + 32700, wide.begin() + 32900);
    EXPECT_GT (acrossTheLimit.size(), 20u);

    // A band starting past row 32767 equals the same rows of a tall mask.
    const auto tall = filledOnce (3, 33000, 9, 1.8f, 1.0f);
    SxImageAlphaByte band (3, 40);
    // The row origin is a float, which holds whole numbers exactly up to 2^24, so 32760 loses
    // nothing. Forty rows from there reach row 32799.
    fillGrainNoise (band, 9, 32760.0f, 1.8f, 1.0f);
    EXPECT_EQ (bytesOf (band), Bytes (tall.begin() + 32760 * 3, tall.begin() + 32800 * 3));
}

TEST (FilmGrain, RegionsDependOnlyOnTheirRowOrigin)
{
    // Filling a mask in three bands with the matching row origins gives one pass's bytes.
    const int width = 97, height = 60;
    const auto whole = filledOnce (width, height, 3, 1.8f, 2.0f);
    Bytes bands ((size_t) width * height, 0);
    // The bands are rows 0 to 16, row 17 alone and rows 18 to 59. A band that counted from 0
    // instead of its origin would repeat the top of the mask.
    const int cuts[] { 0, 17, 18, 60 };
    for (int i = 0; i < 3; ++i)
        fillGrainNoise (bands.data() + (size_t) cuts[i] * width, width, cuts[i + 1] - cuts[i], 3, (float) cuts[i], 1.8f,
                        2.0f);
    EXPECT_EQ (bands, whole);
}

TEST (FilmGrain, EmptyMasksAreLeftAloneWithoutAThread)
{
    // The pointer overloads get real memory along with a zero side, so a stray write would show up
    // as a byte other than 42.
    Bytes sentinel (16, 42);
    const auto threadsBefore = grainThreadStartCount();
    SxImageAlphaByte noColumns (0, 16), noRows (16, 0);
    generateGrain (noColumns, 1, 1.8f, 1.0f);
    generateGrain (noRows, 1, 1.8f, 1.0f);
    EXPECT_EQ (noColumns.width, 0);
    EXPECT_EQ (noRows.height, 0);
    generateGrain (sentinel.data(), 0, 16, 1, 1.8f, 1.0f);
    generateGrain (sentinel.data(), 16, 0, 1, 1.8f, 1.0f);
    fillGrainNoise (sentinel.data(), 0, 16, 1, 0.0f, 1.8f, 1.0f);
    EXPECT_EQ (grainThreadStartCount(), threadsBefore);
    EXPECT_EQ (sentinel, Bytes (16, 42));
}

TEST (FilmGrain, UnusableSizeOrScaleGivesNeutralGrain)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN fails every ordered comparison, so a plain test for "zero or less" would let it through.
    // The last pair is positive and finite, yet too small to give usable noise.
    const std::pair<float, float> cases[] { { 0.0f, 1.0f }, { -1.8f, 1.0f }, { nan, 1.0f },
                                            { inf, 1.0f },  { 1.8f, 0.0f },  { 1.8f, -2.0f },
                                            { 1.8f, nan },  { 1.8f, inf },   { 1.0e-30f, 1.0f } };
    for (auto [grainSize, scale] : cases)
    {
        SCOPED_TRACE (testing::Message() << grainSize << ", " << scale);
        // 9 x 5 pixels, each 127, the grain value that leaves a colour as it was.
        EXPECT_EQ (generated (9, 5, 1, grainSize, scale), Bytes (45, 127));
    }
}

TEST (FilmGrain, GrainNeitherUsesNorDisturbsSharedRandom)
{
    seedSharedRandom (12345);
    const auto first = generated (64, 64, 5, 1.8f, 1.0f);
    // Had the grain drawn from the shared generator, this would be a later number of the seeded
    // sequence.
    EXPECT_EQ (sharedRandomFloat(), 0.105881572f);

    seedSharedRandom (-1);
    EXPECT_EQ (generated (64, 64, 5, 1.8f, 1.0f), first);
    EXPECT_EQ (sharedRandomFloat(), 0.999910414f);

    // Only the grain's own seed is different here, so it must be what selects the pattern.
    EXPECT_NE (generated (64, 64, 6, 1.8f, 1.0f), first);
}

TEST (FilmGrain, ApplyMixesGrainIntoColourOnly)
{
    struct ApplyCase
    {
        std::uint8_t pixel[4];
        std::uint8_t grain;
        float strength;
        std::uint8_t expected[4];
    };
    // The grain less 127 is added and clamped to 0..255 before the strength mixes it in. In the
    // last row blue becomes 250 + 10, clamped to 255, and 250 * 0.75 + 255 * 0.25 = 251.25 is cut
    // to 251; clamping after the mix would give 252.
    const ApplyCase cases[] {
        { { 200, 10, 100, 250 }, 255, 0.0f, { 200, 10, 100, 250 } },  // strength 0
        { { 200, 10, 100, 250 }, 0, 0.0f, { 200, 10, 100, 250 } },    //
        { { 17, 0, 100, 200 }, 255, 1.0f, { 17, 128, 228, 255 } },    // +128, clamped at 255
        { { 255, 0, 100, 200 }, 127, 1.0f, { 255, 0, 100, 200 } },    // neutral
        { { 3, 9, 128, 254 }, 127, 0.37f, { 3, 9, 128, 254 } },       //
        { { 0, 10, 200, 127 }, 0, 1.0f, { 0, 0, 73, 0 } },            // -127, clamped at 0
        { { 90, 0, 100, 255 }, 255, 0.5f, { 90, 64, 164, 255 } },     // half of +128, truncated
        { { 90, 100, 101, 250 }, 137, 0.25f, { 90, 102, 103, 251 } }, // +2.5 each, 255 mixed in for blue
    };

    for (const auto& c : cases)
    {
        std::uint8_t pixel[4] { c.pixel[0], c.pixel[1], c.pixel[2], c.pixel[3] };
        applyGrainToPixel (pixel, &c.grain, c.strength);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (pixel[i], c.expected[i])
                << "grain " << (int) c.grain << " strength " << c.strength << " byte " << i;
    }
}

TEST (FilmGrain, RegressionGrainAndPhoto)
{
    const int size = 256;
    SxImageAlphaByte grainMask (size, size);
    generateGrain (grainMask, 7, 1.8f, 1.0f);
    const auto grain = bytesOf (grainMask);

    // The bytes spread round the middle value.
    const double mean = std::accumulate (grain.begin(), grain.end(), 0.0) / (double) grain.size();
    double variance = 0.0;
    for (auto b : grain)
        variance += (b - mean) * (b - mean);
    variance /= (double) grain.size();
    EXPECT_NEAR (mean, 127.5, 10.0);
    // A flat mask of 127 would pass the mean check, but its deviation is 0.
    EXPECT_GT (std::sqrt (variance), 5.0);

    tessaly::test::writeImageForReview (grainMask.createJuceImage(), "grain-seed7-256.png");

    const auto file = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("astronaut.png"));
    ASSERT_TRUE (file.isValid());
    SxImageRgbaBytes photo (file);
    SxImageAlphaByte photoGrain (photo.width, photo.height);
    generateGrain (photoGrain, 7, 1.8f, 1.0f);
    // The photo has four bytes a pixel and the mask one, so the same pixel lies at i * 4 in one
    // and at i in the other.
    for (int i = 0; i < photo.width * photo.height; ++i)
        applyGrainToPixel (photo.pixels + i * 4, photoGrain.pixels + i, 0.5f);
    tessaly::test::writeImageForReview (photo.createJuceImage(), "grain-astronaut-0.5.png");

    // Pins the exact bytes for seed 7, catching changes that the loose mean and deviation limits
    // let through.
    EXPECT_EQ (fnv1a (grain), 416984541u);
}
