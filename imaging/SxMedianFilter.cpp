#include "imaging/SxMedianFilter.h"

#include "imaging/SxImageRgbaBytes.h"

#include <algorithm>
#include <cstring>
#include <vector>

// The two-level histogram method: every column of a stripe keeps a coarse histogram of the upper four
// bits and a fine one of all eight over the 2r + 1 rows around the current row. Along a row a kernel
// histogram slides by adding one column and removing another; its fine segments are brought up to date
// only for the coarse bin the median falls in, so the work per pixel does not grow with the radius.
namespace
{
constexpr int bins = 16;
constexpr int maximumRadius = 32767; // (2r + 1)^2 still fits the 32-bit counters
constexpr size_t bytesPerColumn = (bins + bins * bins) * sizeof (uint32_t);

inline void addSegment (uint32_t* __restrict to, const uint32_t* __restrict from)
{
    for (int i = 0; i < bins; ++i)
        to[i] += from[i];
}

/** to += plus - minus, in one pass (the counters never go below 0 in the result). */
inline void exchangeSegment (uint32_t* __restrict to, const uint32_t* __restrict plus, const uint32_t* __restrict minus)
{
    for (int i = 0; i < bins; ++i)
        to[i] += plus[i] - minus[i];
}

/** The first bin at which the running count, starting from sum, exceeds limit; sum becomes the count
    before that bin. The running counts only grow, so the bin is how many of them stay at or below the
    limit: found without a data-dependent branch. */
inline int findBin (const uint32_t* histogram, uint32_t& sum, uint32_t limit)
{
    int bin = 0;
    while (sum + histogram[bin] <= limit)
        sum += histogram[bin++];
    return bin;
}

class Stripe
{
public:
    Stripe (const uint8_t* src, int stride, int firstColumn, int columnCount, int channelCount, int r, int imageHeight)
        : source (src), sourceStride (stride), x0 (firstColumn), columns (columnCount), channels (channelCount),
          radius (r), height (imageHeight), coarse ((size_t) channels * (size_t) columns * bins, 0),
          fine ((size_t) channels * bins * (size_t) columns * bins, 0)
    {
    }

    void run (uint8_t* destination, int destinationStride, bool leftIsImageEdge, bool rightIsImageEdge)
    {
        // The window of row 0 holds the top row r + 1 times and rows 1 .. r once.
        addRow (0, (uint32_t) radius + 1);
        const int ownRows = std::min (radius, height);
        for (int i = 0; i < ownRows; ++i)
            addRow (i, 1);
        if (radius > height)
            addRow (height - 1, (uint32_t) (radius - height));

        for (int y = 0; y < height; ++y)
        {
            exchangeRows (std::max (0, y - radius - 1), std::min (height - 1, y + radius));
            uint8_t* out = destination + (size_t) y * (size_t) destinationStride;
            for (int c = 0; c < channels; ++c)
                filterRow (out, c, leftIsImageEdge, rightIsImageEdge);
        }
    }

private:
    const uint8_t* source;
    const int sourceStride, x0, columns, channels, radius, height;
    std::vector<uint32_t> coarse; // [channel][column][bin]
    std::vector<uint32_t> fine;   // [channel][column][coarse bin][fine bin]: a column's counters lie together

    uint32_t* coarseOf (int c, int column) { return &coarse[((size_t) c * (size_t) columns + (size_t) column) * bins]; }

    uint32_t* fineOf (int c, int bin, int column)
    {
        return &fine[(((size_t) c * (size_t) columns + (size_t) column) * bins + (size_t) bin) * bins];
    }

    void addRow (int y, uint32_t weight)
    {
        const uint8_t* row = source + (size_t) y * (size_t) sourceStride + (size_t) x0 * (size_t) channels;
        for (int column = 0; column < columns; ++column)
            for (int c = 0; c < channels; ++c)
            {
                const uint8_t v = row[column * channels + c];
                coarseOf (c, column)[v >> 4] += weight;
                fineOf (c, 0, column)[v] += weight;
            }
    }

    /** Moves the window of every column down by a row: one row leaves, another enters. */
    void exchangeRows (int leaving, int entering)
    {
        const size_t offset = (size_t) x0 * (size_t) channels;
        const uint8_t* out = source + (size_t) leaving * (size_t) sourceStride + offset;
        const uint8_t* in = source + (size_t) entering * (size_t) sourceStride + offset;
        for (int column = 0; column < columns; ++column)
            for (int c = 0; c < channels; ++c)
            {
                const int i = column * channels + c;
                uint32_t* coarseColumn = coarseOf (c, column);
                uint32_t* fineColumn = fineOf (c, 0, column);
                --coarseColumn[out[i] >> 4];
                --fineColumn[out[i]];
                ++coarseColumn[in[i] >> 4];
                ++fineColumn[in[i]];
            }
    }

    void filterRow (uint8_t* out, int c, bool leftIsImageEdge, bool rightIsImageEdge)
    {
        const int r = radius, last = columns - 1;
        const uint32_t half = 2u * (uint32_t) r * (uint32_t) r + 2u * (uint32_t) r;

        uint32_t kernel[bins] = {};
        uint32_t kernelFine[bins][bins];
        int currentUpTo[bins];

        int xStart, xEnd = rightIsImageEdge ? last : last - r;
        if (leftIsImageEdge)
        {
            const uint32_t* first = coarseOf (c, 0);
            for (int i = 0; i < bins; ++i)
                kernel[i] = first[i] * (uint32_t) r;
            for (int column = 0; column < r; ++column)
                addSegment (kernel, coarseOf (c, std::min (column, last)));
            xStart = 0;
        }
        else
        {
            for (int column = 0; column < 2 * r; ++column)
                addSegment (kernel, coarseOf (c, column));
            xStart = r;
        }

        for (int b = 0; b < bins; ++b)
        {
            const uint32_t* first = fineOf (c, b, 0);
            for (int i = 0; i < bins; ++i)
                kernelFine[b][i] = first[i] * (uint32_t) (2 * r + 1);
            currentUpTo[b] = 0;
        }

        for (int x = xStart; x <= xEnd; ++x)
        {
            // The column that left the window after the previous pixel goes out as the new one comes in.
            if (x == xStart)
                addSegment (kernel, coarseOf (c, std::min (x + r, last)));
            else
                exchangeSegment (kernel, coarseOf (c, std::min (x + r, last)), coarseOf (c, std::max (x - 1 - r, 0)));

            uint32_t sum = 0;
            const int b = findBin (kernel, sum, half);

            uint32_t* segment = kernelFine[b];
            if (currentUpTo[b] <= x - r)
            {
                std::fill (segment, segment + bins, 0u);
                for (int column = x - r; column <= x + r; ++column)
                    addSegment (segment, fineOf (c, b, std::min (column, last)));
            }
            else
            {
                for (int column = currentUpTo[b]; column <= x + r; ++column)
                    exchangeSegment (segment, fineOf (c, b, std::min (column, last)),
                                     fineOf (c, b, std::max (column - 2 * r - 1, 0)));
            }
            currentUpTo[b] = x + r + 1;

            const int i = findBin (segment, sum, half);
            out[(size_t) (x0 + x) * (size_t) channels + (size_t) c] = (uint8_t) (b * bins + i);
        }
    }
};
} // namespace

void medianFilter (const uint8_t* source, uint8_t* destination, int width, int height, int sourceStride,
                   int destinationStride, int radius, int channels, size_t budgetBytes)
{
    if (width < 1 || height < 1 || channels < 1 || source == nullptr || destination == nullptr)
        return;

    const int r = std::clamp (radius, 0, maximumRadius);
    if (r == 0)
    {
        for (int y = 0; y < height; ++y)
            std::memcpy (destination + (size_t) y * (size_t) destinationStride,
                         source + (size_t) y * (size_t) sourceStride, (size_t) width * (size_t) channels);
        return;
    }

    // Stripes overlap by 2r columns. A budget below 2r + 1 columns, or an image no wider than 2r, would
    // leave no stripe that can hold a window: the budget is raised and there is always one stripe.
    const int64_t w = width, twoR = 2 * (int64_t) r;
    const int64_t budgetColumns = std::max ((int64_t) (budgetBytes / (bytesPerColumn * (size_t) channels)), twoR + 1);
    const int64_t stripeCount =
        w <= twoR ? 1 : std::max<int64_t> (1, (w - twoR + budgetColumns - twoR - 1) / (budgetColumns - twoR));
    const int64_t stripeWidth = (w + stripeCount * twoR - twoR + stripeCount - 1) / stripeCount;

    int64_t start = 0;
    for (;;)
    {
        int64_t end = start + stripeWidth;
        const bool isLast = start + stripeWidth - twoR >= w || w - end < twoR + 1;
        if (isLast)
            end = w;

        Stripe stripe (source, sourceStride, (int) start, (int) (end - start), channels, r, height);
        stripe.run (destination, destinationStride, start == 0, end == w);

        if (isLast)
            break;
        start = end - twoR;
    }
}

void medianFilterMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, int radius)
{
    if (source.width != destination.width || source.height != destination.height)
        return;
    if (destination.width < 1 || destination.height < 1 || source.pixels == nullptr)
        return;

    constexpr size_t budget = 524288;
    if (&source == &destination)
    {
        const SxImageAlphaByte copy (source);
        medianFilter (copy.pixels, destination.pixels, destination.width, destination.height, destination.width,
                      destination.width, radius, 1, budget);
        return;
    }
    medianFilter (source.pixels, destination.pixels, destination.width, destination.height, destination.width,
                  destination.width, radius, 1, budget);
}
