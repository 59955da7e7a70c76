#pragma once

#include <cstdint>

/*  The octave table of the film grain's value noise: a plain record built on the stack of each grain
    fill. Every setter stores its field and rebuilds the whole table. */
struct FractalNoise
{
    static constexpr int maxOctaves = 8;

    float seed = 0.0f;
    float persistence = 0.5f;
    float featureSize = 10.0f;
    float zoom = 1.0f;
    std::int32_t octaveFrequency[maxOctaves] {};
    float octaveAmplitude[maxOctaves] {};
    float octaveStep[maxOctaves] {};
    std::int32_t octaveCount = 4;

    /** Defaults (persistence 0.5, feature size 10, zoom 1, 4 octaves) with the seed, table built. */
    void init (std::int32_t newSeed) noexcept;

    /** Clamped into 1 to maxOctaves. */
    void setOctaveCount (std::int32_t count) noexcept;
    void setFeatureSize (float size) noexcept;
    void setPersistence (float factor) noexcept;
    void setZoom (float divisor) noexcept;

    /** The lattice value 0-65535 of a pair; only the lowest 16 bits of a XOR b take part. */
    static int hashLattice (std::int32_t a, std::int32_t b) noexcept
    {
        const auto key = ((std::uint32_t) a ^ (std::uint32_t) b) & 0xFFFFu;
        const auto lo = key & 0xFFu;
        const auto hi = key >> 8;
        const int low = latticeTableB[latticeTableA[hi] ^ lo];
        const int high = latticeTableD[latticeTableC[lo] ^ hi];
        return high * 256 + low;
    }

    /** Four fixed permutations of 0-255, read only by hashLattice. */
    static const std::uint8_t latticeTableA[256];
    static const std::uint8_t latticeTableB[256];
    static const std::uint8_t latticeTableC[256];
    static const std::uint8_t latticeTableD[256];

private:
    void rebuildOctaves() noexcept;
};
