/*
 * Fills 8-bit masks with film grain: octaves of hashed lattice noise are interpolated for each
 * pixel, summed and reduced to a byte. fillArea does the arithmetic; its callers first check that
 * the parameters keep lattice coordinates within int32, and write a flat value otherwise.
 * generateGrain gives the upper half of a mask to a worker thread, fills the lower half itself and
 * waits for the worker before returning. fillGrainNoiseRect refills part of a mask and follows the
 * same split, so its bytes match a full pass. The count of started threads is the only changing
 * state kept between calls.
 */
#include "imaging/SxFilmGrain.h"

#include "imaging/FractalNoise.h"
#include "imaging/SxImageRgbaBytes.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Written in place of noise when the grain parameters cannot be used.
constexpr std::uint8_t neutralGrain = 127;

// Lattice coordinates are truncated to int32 and one is added to them: stay clear of the limit.
constexpr double largestLatticeCoordinate = 2.0e9;

// Atomic because masks may be generated on several threads at once.
std::atomic<std::int64_t> grainThreadsStarted { 0 };

// Converting a float outside the int32 range is undefined in C++, so this saturates and turns NaN
// into 0. The upper bound, 2147483520, is the largest float below 2^31.
std::int32_t truncToInt32 (float value) noexcept
{
    if (value != value)
        return 0;
    if (value >= 2147483520.0f)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<std::int32_t>::min();
    return (std::int32_t) value;
}

// Whole masks and rectangles both take their noise from here; different settings in one of them
// would leave a visible seam around a refilled rectangle.
FractalNoise makeGrainNoise (std::int32_t seed) noexcept
{
    FractalNoise noise;
    noise.init (seed);
    noise.setZoom (5.0f);
    noise.setFeatureSize (20.0f);
    noise.setOctaveCount (7);
    noise.setPersistence (0.75f);
    return noise;
}

// Hashes the row with the seed into one key, which is then hashed with each column. The seed is
// added in float, so large sums are rounded, and that rounding is part of the resulting pattern.
std::int32_t rowKey (std::int32_t row, float seed) noexcept
{
    return truncToInt32 ((float) FractalNoise::hashLattice (row, truncToInt32 (seed)) + seed);
}

bool isPositiveFinite (float value) noexcept { return std::isfinite (value) && value > 0.0f; }

bool isUsableGrain (int width, int height, float rowOrigin, float grainSize, float scale,
                    const FractalNoise& noise) noexcept
{
    if (! isPositiveFinite (grainSize) || ! isPositiveFinite (scale) || ! std::isfinite (rowOrigin))
        return false;

    const float latticeDivisor = grainSize / 15.0f * scale;
    // Checked again after the arithmetic: two positive finite factors can still underflow to zero
    // or overflow to infinity.
    if (! isPositiveFinite (latticeDivisor))
        return false;

    float largestStep = 0.0f;
    for (int k = 0; k < noise.octaveCount; ++k)
        largestStep = std::max (largestStep, noise.octaveStep[k]);

    // Bounds the largest coordinate fillArea can form. The extra 1 covers its look-ahead to column
    // x + 1, and the absolute value covers a negative origin. Width 1999, height 999 and origin 0
    // give a reach of 2000; with step 1 and divisor 0.5 the bound is 4000.
    const double reach = std::max ((double) width + 1.0, std::abs ((double) rowOrigin) + (double) height + 1.0);
    return reach * (double) largestStep / (double) latticeDivisor < largestLatticeCoordinate;
}

// What every row of one octave shares at one pixel column: its lattice column, its smoothed fraction
// and whether the carried left values move on after it.
struct Column
{
    std::int32_t nextColumn; // ix + 1
    float weight;            // sx
    std::int32_t carries;
};

float smooth (float f) noexcept { return f * f * (3.0f - 2.0f * f); }

/** The grain of columns x0..x1 of rowCount rows, the first being grain row rowOrigin + firstRow, into
    rows of stride bytes (column x of a row at its byte x). The values of a column do not depend on
    which other columns are filled. */
void fillArea (const FractalNoise& noise, float latticeDivisor, std::uint8_t* bytes, size_t stride, int x0, int x1,
               float rowOrigin, int firstRow, int rowCount)
{
    const int octaves = noise.octaveCount;
    const int width = x1 - x0 + 1;

    // One entry per octave and pixel column, octave after octave. Columns do not depend on the
    // row, so this work is done once for the whole area.
    std::vector<Column> columns ((size_t) octaves * (size_t) width);
    std::vector<std::int32_t> leftColumns ((size_t) octaves, 0);
    for (int k = 0; k < octaves; ++k)
    {
        Column* octave = columns.data() + (size_t) k * (size_t) width;
        const float step = noise.octaveStep[k];
        // Has to use the same float expression as X below. A different order of operations could
        // round a pixel into the neighbouring cell and break the match with a full row.
        const auto cellAt = [&] (int x) { return x == 0 ? 0 : (std::int32_t) ((float) x * step / latticeDivisor); };
        for (int x = x0; x <= x1; ++x)
        {
            const float X = x == 0 ? 0.0f : (float) x * step / latticeDivisor;
            const std::int32_t ix = (std::int32_t) X;
            const float fx = (float) ((double) X - (double) ix);
            const float nextX = (float) (x + 1) * step / latticeDivisor;
            // The flag looks one pixel ahead. With step 1 and divisor 4, pixels 0 to 3 lie in cell
            // 0, and only pixel 3 carries, because pixel 4 begins cell 1.
            octave[x - x0] = { ix + 1, smooth (fx), (std::int32_t) nextX > ix ? 1 : 0 };
        }

        // The left value carried into x0 is the right one of the last column before x0's cell, or the
        // lattice column 0 when that cell starts the row.
        const std::int32_t cell = cellAt (x0);
        // Rebuilds the left value that a walk from pixel 0 would have at x0. When cells are
        // skipped this is not the pixel's own cell: at 2.5 cells a pixel, pixels 0, 1 and 2 fall
        // in cells 0, 2 and 5, so starting at pixel 2 the left column is 2 + 1 = 3. Using 5 would
        // make a partial fill differ from a full one.
        int start = x0;
        while (start > 0 && cellAt (start - 1) == cell)
            --start;
        leftColumns[(size_t) k] = start == 0 ? 0 : cellAt (start - 1) + 1;
    }

    std::vector<std::int32_t> accumulator ((size_t) width);

    for (int r = 0; r < rowCount; ++r)
    {
        std::fill (accumulator.begin(), accumulator.end(), 0);
        std::int32_t* acc = accumulator.data();

        for (int k = 0; k < octaves; ++k)
        {
            const float step = noise.octaveStep[k];
            const float amplitude = noise.octaveAmplitude[k];
            const Column* octave = columns.data() + (size_t) k * (size_t) width;

            // Only the sum of origin and row index matters: row 50 comes out the same as origin 50
            // with row 0 or origin 0 with row 50. The lower half and the rectangle rely on this.
            const float Y = (rowOrigin + (float) (firstRow + r)) * step / latticeDivisor;
            const std::int32_t iy = (std::int32_t) Y;
            const float fy = (float) ((double) Y - (double) iy);
            const float sy = smooth (fy);

            // A row of pixels lies between two lattice rows, so each octave needs just these two
            // keys for the entire row.
            const std::int32_t key0 = rowKey (iy, noise.seed);
            const std::int32_t key1 = rowKey (iy + 1, noise.seed);
            int left0 = FractalNoise::hashLattice (leftColumns[(size_t) k], key0);
            int left1 = FractalNoise::hashLattice (leftColumns[(size_t) k], key1);

            // Neighbouring pixels share a lattice cell at larger scales: hash each cell once.
            std::int32_t hashedColumn = octave[0].nextColumn;
            int right0 = FractalNoise::hashLattice (hashedColumn, key0);
            int right1 = FractalNoise::hashLattice (hashedColumn, key1);

            for (int i = 0; i < width; ++i)
            {
                const Column& column = octave[i];
                if (column.nextColumn != hashedColumn)
                {
                    hashedColumn = column.nextColumn;
                    right0 = FractalNoise::hashLattice (hashedColumn, key0);
                    right1 = FractalNoise::hashLattice (hashedColumn, key1);
                }

                const float sx = column.weight;
                // Truncated to whole numbers before the vertical blend: between 100 and 201 at
                // weight 0.5 the result is 150, not 150.5. Keeping the fraction would change the
                // grain.
                const int top0 = (int) ((float) left0 + (float) (right0 - left0) * sx);
                const int top1 = (int) ((float) left1 + (float) (right1 - left1) * sx);
                // The sum is cut back to an integer after each octave, so the order of the octaves
                // and this rounding are part of the output.
                acc[i] = (std::int32_t) ((float) acc[i] + ((float) top0 + (float) (top1 - top0) * sy) * amplitude);

                // Carried whenever the next pixel is in a later lattice cell, however many cells on.
                if (column.carries != 0)
                {
                    left0 = right0;
                    left1 = right1;
                }
            }
        }

        std::uint8_t* row = bytes + (size_t) r * stride;
        for (int i = 0; i < width; ++i)
        {
            // 65535 / 257 is exactly 255. Sums from 65792 up would give 256 or more and are
            // clamped, as are negative ones to 0; without the clamp the cast would not be defined
            // for them.
            const double value = std::trunc ((double) acc[i] / 257.0);
            row[x0 + i] = (std::uint8_t) (value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value));
        }
    }
}

// Expects rows packed without padding, since width also serves as the stride. Null bytes or an
// empty size do nothing.
void fillRows (std::uint8_t* bytes, int width, int height, std::int32_t seed, float rowOrigin, float grainSize,
               float scale)
{
    if (bytes == nullptr || width <= 0 || height <= 0)
        return;

    const auto noise = makeGrainNoise (seed);
    if (! isUsableGrain (width, height, rowOrigin, grainSize, scale, noise))
    {
        jassertfalse;
        std::memset (bytes, neutralGrain, (size_t) width * (size_t) height);
        return;
    }
    fillArea (noise, grainSize / 15.0f * scale, bytes, (size_t) width, 0, width - 1, rowOrigin, 0, height);
}

// A mask that borrows rows of another mask's bytes; it must never free them.
struct BorrowedRows
{
    BorrowedRows (std::uint8_t* bytes, int width, int height)
    {
        view.pixels = bytes;
        view.width = width;
        view.height = height;
    }

    // Runs before the view's own destructor, which then finds no pixels to free.
    ~BorrowedRows() { view.pixels = nullptr; }

    SxImageAlphaByte view;
};

class GenerateGrainThread : public juce::Thread
{
public:
    GenerateGrainThread (SxImageAlphaByte* upperRows, float grain, float renderScale, std::int32_t noiseSeed)
        : juce::Thread ("GenerateGrainThread"), mask (upperRows), grainSize (grain), scale (renderScale),
          seed (noiseSeed)
    {
    }

    // Also called directly on the caller's thread when the worker could not be started, so it must
    // not depend on running in a thread of its own.
    void run() override { fillRows (mask->pixels, mask->width, mask->height, seed, 0.0f, grainSize, scale); }

private:
    SxImageAlphaByte* mask; // a view of the caller's upper rows; owns nothing
    float grainSize;
    float scale;
    std::int32_t seed;
};
} // namespace

void fillGrainNoise (std::uint8_t* bytes, int width, int height, std::int32_t seed, float rowOrigin, float grainSize,
                     float scale)
{
    fillRows (bytes, width, height, seed, rowOrigin, grainSize, scale);
}

// Height 5 gives the worker rows 0 and 1 and the caller rows 2 to 4. The halves share no bytes, so
// no lock is needed.
void generateGrain (std::uint8_t* bytes, int width, int height, std::int32_t seed, float grainSize, float scale)
{
    if (bytes == nullptr || width <= 0 || height <= 0)
        return;

    const int half = height / 2;
    std::uint8_t* lowerRows = bytes + (size_t) half * (size_t) width;

    // A single row leaves nothing for a worker, so no thread is started or counted.
    if (half == 0)
    {
        fillRows (lowerRows, width, height - half, seed, (float) half, grainSize, scale);
        return;
    }

    BorrowedRows upperRows (bytes, width, half);
    // Declared after the view it points to, and therefore destroyed before it.
    GenerateGrainThread upper (&upperRows.view, grainSize, scale, seed);
    const bool started = upper.startThread();
    if (started)
        ++grainThreadsStarted;

    fillRows (lowerRows, width, height - half, seed, (float) half, grainSize, scale);

    // Never a time limit: the thread writes into the caller's mask until it is done.
    if (started)
        upper.waitForThreadToExit (-1);
    else
        upper.run();
}

void fillGrainNoise (SxImageAlphaByte& region, std::int32_t seed, float rowOrigin, float grainSize, float scale)
{
    fillRows (region.pixels, region.width, region.height, seed, rowOrigin, grainSize, scale);
}

void generateGrain (SxImageAlphaByte& mask, std::int32_t seed, float grainSize, float scale)
{
    generateGrain (mask.pixels, mask.width, mask.height, seed, grainSize, scale);
}

// All four edges are inclusive and are clamped to the mask; a rectangle wholly outside it changes
// nothing. Pixels outside the rectangle are not written.
void fillGrainNoiseRect (SxImageAlphaByte& mask, std::int32_t seed, int left, int top, int right, int bottom,
                         float grainSize, float scale)
{
    const int width = mask.width, height = mask.height;
    if (mask.pixels == nullptr || width <= 0 || height <= 0)
        return;
    left = std::max (left, 0);
    top = std::max (top, 0);
    right = std::min (right, width - 1);
    bottom = std::min (bottom, height - 1);
    if (left > right || top > bottom)
        return;

    // generateGrain checks its two halves apart; so does the rectangle, row by row.
    const auto noise = makeGrainNoise (seed);
    const int half = height / 2;
    const bool upperUsable = half > 0 && isUsableGrain (width, half, 0.0f, grainSize, scale, noise);
    // The lower half reaches larger row coordinates, so in a tall mask it can fail the check while
    // the upper half passes. Checking the whole mask once would then give different bytes from
    // generateGrain.
    const bool lowerUsable = isUsableGrain (width, height - half, (float) half, grainSize, scale, noise);
    const float latticeDivisor = grainSize / 15.0f * scale;

    // Runs at most twice, once for each half touched. With height 10 and rows 3 to 7, the first
    // pass takes rows 3 and 4 and the second 5 to 7.
    for (int y = top; y <= bottom;)
    {
        const bool upper = y < half;
        const int last = upper ? std::min (bottom, half - 1) : bottom;
        std::uint8_t* first = mask.pixels + (size_t) y * (size_t) width;
        // The row pointer starts at column 0, not at left, because fillArea adds the column
        // itself. Row numbers count from the top of the mask, hence the origin of 0 for both
        // halves.
        if (upper ? upperUsable : lowerUsable)
            fillArea (noise, latticeDivisor, first, (size_t) width, left, right, 0.0f, y, last - y + 1);
        else
            for (int row = y; row <= last; ++row)
                std::memset (mask.pixels + (size_t) row * (size_t) width + (size_t) left, neutralGrain,
                             (size_t) (right - left + 1));
        y = last + 1;
    }
}

// Counts successful starts only; a half filled by the fallback on the caller's thread is not
// included.
std::int64_t grainThreadStartCount() noexcept { return grainThreadsStarted.load(); }
