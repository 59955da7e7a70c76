/*
 * Blurs byte masks and float maps, and bevels the edges of byte masks. The mask blurs share one
 * box average built from sliding column sums and a sliding row total, so the cost per pixel hardly
 * depends on the radius; from radius 3 up the box runs twice, and smaller fractional radii blend
 * two boxes. The windowed versions work on parts of a larger mask, and the borders of that larger
 * mask decide which pixels count. The float blur weights its neighbours with a cosine bell
 * instead, and the bevel takes the highest value of a cone placed on the nearby edge pixels.
 */
#include "imaging/SxMaskFilters.h"

#include "imaging/FloatMap.h"
#include "imaging/PixelRect.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Slightly less than pi. Putting in the exact value can change the kernel of blurFloatMap in its
// last bits.
constexpr float piPrime = 3.14159203f;

// Two mask objects may refer to the same pixels, so the addresses are compared as well as the
// objects. Two different masks without pixels do not count as the same.
bool sameBuffer (const SxImageAlphaByte& a, const SxImageAlphaByte& b) noexcept
{
    return &a == &b || (a.pixels != nullptr && a.pixels == b.pixels);
}

bool hasBytes (const SxImageAlphaByte& image) noexcept
{
    return image.pixels != nullptr && image.width > 0 && image.height > 0;
}

// Copies the overlap of the two masks: row by row, so masks of different widths work too.
void copyMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination)
{
    if (sameBuffer (source, destination) || ! hasBytes (source) || ! hasBytes (destination))
        return;
    const int w = std::min (source.width, destination.width);
    const int h = std::min (source.height, destination.height);
    // Masks of equal size have equal, unpadded rows, so a single copy covers them.
    if (source.width == destination.width && source.height == destination.height)
    {
        std::memcpy (destination.pixels, source.pixels, (size_t) w * (size_t) h);
        return;
    }
    for (int y = 0; y < h; ++y)
        std::memcpy (destination.getRow (y), source.getRow (y), (size_t) w);
}

// The columns and rows of an inclusive rectangle inside w x h, or the whole of it without one.
bool outputArea (const PixelRect* rect, int w, int h, int& x0, int& y0, int& x1, int& y1) noexcept
{
    if (rect == nullptr)
    {
        x0 = 0;
        y0 = 0;
        x1 = w - 1;
        y1 = h - 1;
        return w > 0 && h > 0;
    }
    // The edges lose their fractions and are then held to the mask: left 2.7 and right 9.9 with w
    // = 8 give columns 2 to 7.
    x0 = std::max (truncToInt (rect->left), 0);
    y0 = std::max (truncToInt (rect->top), 0);
    x1 = std::min (truncToInt (rect->right), w - 1);
    y1 = std::min (truncToInt (rect->bottom), h - 1);
    // False for a rectangle that is inverted or lies outside the mask; the four outputs then
    // describe no usable area.
    return x0 <= x1 && y0 <= y1;
}
} // namespace

//==============================================================================
namespace
{
// Part of a w x h mask: pixel (x, y) at pixels[(y - top) * stride + x - left].
template <typename Byte>
struct MaskWindow
{
    Byte* pixels;
    int stride, left, top;

    // Gives the address of column left, not column 0, so callers add x - left. Row y must not lie
    // above top, since the difference is converted to an unsigned type.
    Byte* row (int y) const noexcept { return pixels + (size_t) (y - top) * (size_t) stride; }
};

// The box average of window g over columns x0..x1 and rows y0..y1 inside the w x h mask; the source window
// holds those pixels grown by g inside the mask, the destination window those pixels.
// Rows firstRow..endRow-1 of boxBlurWindows, on the calling thread.
void boxBlurRows (MaskWindow<const std::uint8_t> source, MaskWindow<std::uint8_t> destination, int w, int h, int g,
                  int x0, int x1, int firstRow, int endRow)
{
    // The columns whose sums are needed: the output columns grown by g and held to the mask.
    // Columns 0 to 9 with g = 3 need sums for 0 to 12 in a wide enough mask.
    const int cx0 = std::max (x0 - g, 0);
    const int cx1 = std::min (x1 + g, w - 1);
    // Column cx0 of a source row.
    auto line = [source, cx0] (int row) { return source.row (row) + (cx0 - source.left); };
    {
        {
            // A column sum is at most 255 times the mask height, which fits 32 bits up to
            // 8,421,504 rows.
            std::vector<std::int32_t> columnSums ((size_t) (cx1 - cx0 + 1), 0);
            // Shifted so that a mask column is its own index; only cx0 to cx1 may be used.
            std::int32_t* sums = columnSums.data() - cx0;

            // The window of the band's first row is summed in full; later rows only slide it. This
            // start is the extra work that every additional band costs.
            for (int row = std::max (firstRow - g, 0); row <= std::min (firstRow + g, h - 1); ++row)
            {
                const std::uint8_t* in = line (row);
                for (int c = cx0; c <= cx1; ++c)
                    sums[c] += in[c - cx0];
            }

            for (int y = firstRow; y < endRow; ++y)
            {
                if (y > firstRow)
                {
                    // Going down one row, row y + g enters the window and row y - g - 1 leaves it,
                    // if they exist. With g = 2 and ten rows, row 3 gains row 5 and loses row 0,
                    // while row 2 gains row 4 and loses nothing.
                    const bool enters = y + g <= h - 1, leaves = y - g - 1 >= 0;
                    if (enters && leaves)
                    {
                        const std::uint8_t* in = line (y + g);
                        const std::uint8_t* out = line (y - g - 1);
                        for (int c = cx0; c <= cx1; ++c)
                            sums[c] += (int) in[c - cx0] - (int) out[c - cx0];
                    }
                    else if (enters)
                    {
                        const std::uint8_t* in = line (y + g);
                        for (int c = cx0; c <= cx1; ++c)
                            sums[c] += in[c - cx0];
                    }
                    else if (leaves)
                    {
                        const std::uint8_t* out = line (y - g - 1);
                        for (int c = cx0; c <= cx1; ++c)
                            sums[c] -= out[c - cx0];
                    }
                }
                // Only rows inside the mask are counted, so the average does not darken towards a
                // border: at y = 0 with g = 2 it covers three rows, given that many.
                const std::int64_t rows = std::min (y + g, h - 1) - std::max (y - g, 0) + 1;

                // A window can cover the whole mask, and 255 x 5000 x 5000 is 6,375,000,000, too
                // much for 32 bits.
                std::int64_t running = 0;
                for (int c = std::max (x0 - g, 0); c <= std::min (x0 + g, w - 1); ++c)
                    running += sums[c];

                std::uint8_t* out = destination.row (y) + (x0 - destination.left);
                for (int x = x0; x <= x1; ++x)
                {
                    // The same sliding step as for rows, now over the column sums. Since x is past
                    // x0, both indices stay within cx0 to cx1.
                    if (x > x0)
                    {
                        if (x + g <= w - 1)
                            running += sums[x + g];
                        if (x - g - 1 >= 0)
                            running -= sums[x - g - 1];
                    }
                    // In a corner with g = 1 the window is 2 x 2 pixels: bytes 10, 20, 30 and 40
                    // give 100 / 4 = 25. A fraction in the average is cut off.
                    const std::int64_t columns = std::min (x + g, w - 1) - std::max (x - g, 0) + 1;
                    // An average of bytes: 0 to 255, so the plain conversion is safe.
                    out[x - x0] = (std::uint8_t) (int) ((float) running / (float) (rows * columns));
                }
            }
        }
    }
}

// The two windows must not share pixels. A row is read again when it leaves the sums, by which
// time its output would have replaced it, and bands running at once would read each other's
// results.
void boxBlurWindows (MaskWindow<const std::uint8_t> source, MaskWindow<std::uint8_t> destination, int w, int h, int g,
                     int x0, int y0, int x1, int y1)
{
    // Integer sums are exact; the average is the float division of the exact sum by the count. So a
    // band of rows that starts its own column sums gives the same bytes, and the bands run at once.
    forEachRowBand (y0, y1, rowBandCount (y0, y1, 32),
                    [=] (int, int firstRow, int endRow)
                    { boxBlurRows (source, destination, w, h, g, x0, x1, firstRow, endRow); });
}

// Windows are clamped to the mask, so a radius beyond its size changes nothing.
int boxWindow (float radius, int w, int h) noexcept { return std::min (truncToInt (radius + 0.5f), std::max (w, h)); }
} // namespace

void boxBlurMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, const PixelRect* rect, float radius)
{
    // The negated test sends NaN here too. This copy covers the whole overlap of the two masks,
    // whatever rect says.
    if (! (radius >= 1.0f) || ! std::isfinite (radius))
    {
        copyMask (source, destination);
        return;
    }
    if (! hasBytes (source) || ! hasBytes (destination))
        return;

    // The overlap of the two masks is treated as the mask, so source pixels outside it do not
    // enter the averages.
    const int w = std::min (source.width, destination.width);
    const int h = std::min (source.height, destination.height);

    int x0, y0, x1, y1;
    if (! outputArea (rect, w, h, x0, y0, x1, y1))
        return;

    std::vector<std::uint8_t> copy;
    const std::uint8_t* src = source.pixels;
    // The box needs unmodified source rows after it has begun writing, so an in-place call reads
    // from a copy.
    if (sameBuffer (source, destination))
    {
        copy.assign (source.pixels, source.pixels + (size_t) source.width * (size_t) source.height);
        src = copy.data();
    }
    boxBlurWindows ({ src, source.width, 0, 0 }, { destination.pixels, destination.width, 0, 0 }, w, h,
                    boxWindow (radius, w, h), x0, y0, x1, y1);
}

//==============================================================================
void blurMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, float radius)
{
    if (! (radius > 0.0f) || ! std::isfinite (radius))
    {
        copyMask (source, destination);
        return;
    }
    if (! hasBytes (source) || ! hasBytes (destination))
        return;

    // Two boxes in a row give a smoother falloff than one. Radius 3 becomes two boxes of 1.5, each
    // rounded to a window of 2, so a byte can act up to 4 pixels away. Half the radius is at least
    // 1.5 here, so boxBlurMask never falls back to copying.
    if (radius >= 3.0f)
    {
        boxBlurMask (source, destination, nullptr, radius / 2.0f);
        // Runs in place on the first result; boxBlurMask makes the copy this needs.
        boxBlurMask (destination, destination, nullptr, radius / 2.0f);
        return;
    }

    const float whole = std::floor (radius);
    // Only radii 1 and 2 get here, and a single box is enough for them.
    if (radius == whole)
    {
        boxBlurMask (source, destination, nullptr, radius);
        return;
    }

    // Between two box radii: blend the two boxes by the fraction, in 1/256 steps. The wider box is
    // taken first, while the source is still intact when it is also the destination.
    const int weight = truncToInt ((radius - whole) * 256.0f);
    SxImageAlphaByte wider (source.width, source.height);
    boxBlurMask (source, wider, nullptr, std::ceil (radius));
    // Below radius 1 the narrower of the two boxes is the unblurred source.
    if (whole >= 1.0f)
        boxBlurMask (source, destination, nullptr, whole);
    else
        copyMask (source, destination);

    const int w = std::min (wider.width, destination.width);
    const int h = std::min (wider.height, destination.height);
    // For radius 2.25 the weight is 64, so the result is 192/256 of the radius 2 box and 64/256 of
    // the radius 3 box. Bytes 100 and 50 then give (19,200 + 3,200 + 127) / 256 = 87. Adding 127
    // rounds to the nearest value, with exact halves going down, and equal bytes stay unchanged.
    for (int y = 0; y < h; ++y)
    {
        std::uint8_t* out = destination.getRow (y);
        const std::uint8_t* in = wider.getRow (y);
        for (int x = 0; x < w; ++x)
            out[x] = (std::uint8_t) (((int) out[x] * (256 - weight) + (int) in[x] * weight + 127) / 256);
    }
}

// How many pixels away a source byte can still affect the result. It repeats the case split of
// blurMask and has to change together with it, because blurMaskWindow checks its source window
// against this number. On a large mask radius 4 gives 2 x 2 = 4, and radius 2.25 gives 3, the
// window of its wider box.
int blurMaskReach (float radius, int width, int height) noexcept
{
    if (! (radius > 0.0f) || ! std::isfinite (radius))
        return 0;
    if (radius >= 3.0f)
        return 2 * boxWindow (radius / 2.0f, width, height);
    const float whole = std::floor (radius);
    return boxWindow (radius == whole ? radius : std::ceil (radius), width, height);
}

void blurMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, const PixelRect& rect, float radius)
{
    // Both windows start at the mask's origin. An in-place call changes nothing, as blurMaskWindow
    // returns when the two share a buffer.
    blurMaskWindow (source, 0, 0, destination, 0, 0, std::min (source.width, destination.width),
                    std::min (source.height, destination.height), rect, radius);
}

// width and height are the size of the full mask, and rect is in its coordinates. The source
// window must hold rect grown by blurMaskReach, as far as that lies inside the mask; the
// destination window must hold rect itself. Pixels outside rect are left alone.
void blurMaskWindow (const SxImageAlphaByte& source, int sourceLeft, int sourceTop, SxImageAlphaByte& destination,
                     int destinationLeft, int destinationTop, int width, int height, const PixelRect& rect,
                     float radius)
{
    if (! hasBytes (source) || ! hasBytes (destination) || sameBuffer (source, destination))
        return;
    const int w = width, h = height;
    int x0, y0, x1, y1;
    if (! outputArea (&rect, w, h, x0, y0, x1, y1))
        return;
    const MaskWindow<const std::uint8_t> from { source.pixels, source.width, sourceLeft, sourceTop };
    const MaskWindow<std::uint8_t> to { destination.pixels, destination.width, destinationLeft, destinationTop };
    {
        // Used only by the assertions, which vanish in release builds, hence the ignoreUnused. A
        // window that is too small would make the blur read or write outside its pixels.
        const int reach = blurMaskReach (radius, w, h);
        juce::ignoreUnused (reach);
        jassert (sourceLeft <= std::max (x0 - reach, 0) && sourceTop <= std::max (y0 - reach, 0) &&
                 sourceLeft + source.width > std::min (x1 + reach, w - 1) &&
                 sourceTop + source.height > std::min (y1 + reach, h - 1));
        jassert (destinationLeft <= x0 && destinationTop <= y0 && destinationLeft + destination.width > x1 &&
                 destinationTop + destination.height > y1);
    }
    // The two windows may differ in origin and stride, so the address is worked out anew for each
    // row.
    const auto copyRect = [&] (MaskWindow<const std::uint8_t> in, MaskWindow<std::uint8_t> out)
    {
        for (int y = y0; y <= y1; ++y)
            std::memcpy (out.row (y) + (x0 - out.left), in.row (y) + (x0 - in.left), (size_t) (x1 - x0 + 1));
    };
    if (! (radius > 0.0f) || ! std::isfinite (radius))
    {
        copyRect (from, to);
        return;
    }

    if (radius >= 3.0f)
    {
        // The second box reads the first one's result up to its own radius beyond rect.
        const float half = radius / 2.0f;
        const int g = boxWindow (half, w, h);
        // With radius 4, g is 2: for output columns 10 to 19 the first box makes columns 8 to 21
        // and reads source columns 6 to 23.
        const int fx0 = std::max (x0 - g, 0), fy0 = std::max (y0 - g, 0);
        const int fx1 = std::min (x1 + g, w - 1), fy1 = std::min (y1 + g, h - 1);
        SxImageAlphaByte first (fx1 - fx0 + 1, fy1 - fy0 + 1);
        const MaskWindow<std::uint8_t> firstWindow { first.pixels, first.width, fx0, fy0 };
        boxBlurWindows (from, firstWindow, w, h, g, fx0, fy0, fx1, fy1);
        boxBlurWindows ({ first.pixels, first.width, fx0, fy0 }, to, w, h, g, x0, y0, x1, y1);
        return;
    }

    const float whole = std::floor (radius);
    if (radius == whole)
    {
        boxBlurWindows (from, to, w, h, boxWindow (radius, w, h), x0, y0, x1, y1);
        return;
    }

    const int weight = truncToInt ((radius - whole) * 256.0f);
    // Holds only rect, so its row 0 is mask row y0 and its column 0 is mask column x0; the blend
    // below shifts its indices accordingly.
    SxImageAlphaByte wider (x1 - x0 + 1, y1 - y0 + 1);
    boxBlurWindows (from, { wider.pixels, wider.width, x0, y0 }, w, h, boxWindow (std::ceil (radius), w, h), x0, y0, x1,
                    y1);
    // Unlike in blurMask, the order of the two boxes does not matter, as the destination never
    // shares pixels with the source here.
    if (whole >= 1.0f)
        boxBlurWindows (from, to, w, h, boxWindow (whole, w, h), x0, y0, x1, y1);
    else
        copyRect (from, to);
    for (int y = y0; y <= y1; ++y)
    {
        std::uint8_t* out = to.row (y) + (x0 - to.left);
        const std::uint8_t* in = wider.getRow (y - y0);
        for (int x = 0; x <= x1 - x0; ++x)
            out[x] = (std::uint8_t) (((int) out[x] * (256 - weight) + (int) in[x] * weight + 127) / 256);
    }
}

// Gives the same bytes as blurMaskWindow and hands each finished band to rows, with end exclusive.
// Bands can run at the same time, so rows should touch only data of its own band. It is not called
// at all when there is nothing to blur.
void blurMaskWindowThen (const SxImageAlphaByte& source, int sourceLeft, int sourceTop, SxImageAlphaByte& destination,
                         int destinationLeft, int destinationTop, int width, int height, const PixelRect& rect,
                         float radius, const std::function<void (int begin, int end)>& rows)
{
    const int w = width, h = height;
    int x0, y0, x1, y1;
    if (! hasBytes (source) || ! hasBytes (destination) || sameBuffer (source, destination) ||
        ! outputArea (&rect, w, h, x0, y0, x1, y1))
        return;
    // Small and unusable radii are blurred or copied for the whole of rect first, and the
    // callbacks run over the finished rows afterwards.
    if (! (radius >= 3.0f) || ! std::isfinite (radius))
    {
        blurMaskWindow (source, sourceLeft, sourceTop, destination, destinationLeft, destinationTop, width, height,
                        rect, radius);
        forEachRowBand (y0, y1, rowBandCount (y0, y1, 8), [&rows] (int, int begin, int end) { rows (begin, end); });
        return;
    }

    // Both boxes of a band in one go: the band makes the first box's rows its second box reads (its own
    // grown by g), so no band waits for another, and its rows go on while they are still in the cache.
    const MaskWindow<const std::uint8_t> from { source.pixels, source.width, sourceLeft, sourceTop };
    const MaskWindow<std::uint8_t> to { destination.pixels, destination.width, destinationLeft, destinationTop };
    const int g = boxWindow (radius / 2.0f, w, h);
    const int fx0 = std::max (x0 - g, 0), fx1 = std::min (x1 + g, w - 1);
    forEachRowBand (y0, y1, rowBandCount (y0, y1, 16),
                    [&] (int, int begin, int end)
                    {
                        // For the band of rows 32 to 47 with g = 5, the first box makes rows 27 to
                        // 52. Neighbouring bands compute the rows they share twice, with equal
                        // bytes, because the sums are exact integers.
                        const int fy0 = std::max (begin - g, 0), fy1 = std::min (end - 1 + g, h - 1);
                        SxImageAlphaByte first (fx1 - fx0 + 1, fy1 - fy0 + 1);
                        // fy1 is the last row needed, while boxBlurRows takes an exclusive end,
                        // hence the + 1.
                        boxBlurRows (from, { first.pixels, first.width, fx0, fy0 }, w, h, g, fx0, fx1, fy0, fy1 + 1);
                        boxBlurRows ({ first.pixels, first.width, fx0, fy0 }, to, w, h, g, x0, x1, begin, end);
                        // Only this band's rows are certain to be finished at this point; those of
                        // its neighbours may still be in progress.
                        rows (begin, end);
                    });
}

//==============================================================================
void blurFloatMap (const FloatMap& source, FloatMap& destination, const PixelRect* rect, float radius)
{
    if (source.isEmpty() || destination.isEmpty())
        return;

    const int w = std::min (source.width, destination.width);
    const int h = std::min (source.height, destination.height);
    int x0, y0, x1, y1;
    if (! outputArea (rect, w, h, x0, y0, x1, y1))
        return;

    // NaN, infinities and radii below -0.5 end up as a plain copy, and so does any radius under
    // 0.5, which rounds to 0.
    const bool usable = radius >= -0.5f && std::isfinite (radius);
    const int b = usable ? truncToInt (radius + 0.5f) : 0;

    std::vector<float> copy;
    const float* src = source.data;
    // An in-place call with nothing to blur is already done. Otherwise the source is copied, as
    // later rows still need values that earlier output would overwrite.
    if (source.data == destination.data)
    {
        if (b == 0)
            return;
        copy.assign (source.data, source.data + (size_t) source.width * (size_t) source.height);
        src = copy.data();
    }
    const int stride = source.width;

    if (b == 0)
    {
        for (int y = y0; y <= y1; ++y)
            std::memcpy (destination.getRow (y) + x0, src + (size_t) y * (size_t) stride + x0,
                         sizeof (float) * (size_t) (x1 - x0 + 1));
        return;
    }

    // Offsets larger than the map cannot occur, whatever the radius: the kernel stops there.
    const int reach = std::min (b, std::max (w, h));
    std::vector<float> kernelValues ((size_t) (2 * reach + 1));
    // Points at the centre weight, so offsets from -reach to reach index it directly.
    const float* kernel = kernelValues.data() + reach;
    // Dividing by b + 1 puts the zero of the bell just outside the kernel. For b = 1 the centre
    // weighs 1 and each neighbour about 0.5.
    for (int i = -reach; i <= reach; ++i)
        kernelValues[(size_t) (i + reach)] = (std::cos ((float) i / (float) (b + 1) * piPrime) + 1.0f) * 0.5f;

    const int m0 = std::max (x0 - reach, 0);
    const int m1 = std::min (x1 + reach, w - 1);
    std::vector<float> columnValues ((size_t) (m1 - m0 + 1)), columnWeights ((size_t) (m1 - m0 + 1));
    // As in boxBlurRows, shifted so that mask columns from m0 to m1 index the arrays directly.
    float* values = columnValues.data() - m0;
    float* weights = columnWeights.data() - m0;

    for (int y = y0; y <= y1; ++y)
    {
        const int r0 = std::max (y - reach, 0);
        const int r1 = std::min (y + reach, h - 1);
        // The vertical pass: for each column in reach, the weighted sum of its rows and the
        // weights that went into it. It is done afresh for every output row, so the cost grows
        // with the radius.
        for (int m = m0; m <= m1; ++m)
        {
            float v = 0.0f, s = 0.0f;
            for (int r = r0; r <= r1; ++r)
            {
                const float k = kernel[r - y];
                v += k * src[(size_t) r * (size_t) stride + (size_t) m];
                s += k;
            }
            values[m] = v;
            weights[m] = s;
        }

        float* out = destination.getRow (y);
        for (int x = x0; x <= x1; ++x)
        {
            // The horizontal pass combines the column sums and divides by the weights found inside
            // the map, so borders do not fade. In a one-row map starting 4, 8 with b = 1, the
            // first pixel becomes (4 + 0.5 x 8) / 1.5, about 5.33. The centre weight of 1 is
            // always included, so the divisor cannot be zero.
            float numerator = 0.0f, denominator = 0.0f;
            for (int m = std::max (x - reach, 0); m <= std::min (x + reach, w - 1); ++m)
            {
                const float k = kernel[m - x];
                numerator += k * values[m];
                denominator += k * weights[m];
            }
            out[x] = numerator / denominator;
        }
    }
}

//==============================================================================
namespace
{
// The cone of a radius over the offsets that can occur inside a mask, 255 at the centre and 0 at the
// radius, with half-pixel offsets.
class BevelCone
{
public:
    // Offsets are limited by the mask as well as the radius, which bounds the table: radius 500 on
    // a 100 x 50 mask, passed as 99 and 49, takes 100 x 50 entries.
    BevelCone (int radius, int columns, int rows)
        : reachX (std::min (radius, columns)), reachY (std::min (radius, rows)),
          entries ((size_t) (reachX + 1) * (size_t) (reachY + 1))
    {
        const double r2 = (double) radius * (double) radius;
        for (int dy = 0; dy <= reachY; ++dy)
            for (int dx = 0; dx <= reachX; ++dx)
            {
                // Distances are measured half a pixel short, so the direct neighbour is at 0.5.
                // With radius 4, offset (2, 0) gives 1.5 / 4 = 0.375 and an entry of 0.625 x 255,
                // cut to 159.
                const double a = dx == 0 ? 0.0 : dx - 0.5;
                const double b = dy == 0 ? 0.0 : dy - 0.5;
                const double q = (a * a + b * b) / r2;
                entries[(size_t) dy * (size_t) (reachX + 1) + (size_t) dx] =
                    q < 1.0 ? (std::uint8_t) truncToInt ((1.0 - std::sqrt (q)) * 255.0) : 0;
            }
    }

    std::uint8_t at (int dx, int dy) const noexcept
    {
        // There is no range check: the offsets must be non-negative and within reachX and reachY,
        // as the loops of bevelMask ensure.
        return entries[(size_t) dy * (size_t) (reachX + 1) + (size_t) dx];
    }

    // Declared before entries, because members are initialised in order of declaration and the
    // size of entries is computed from these two.
    const int reachX, reachY;

private:
    std::vector<std::uint8_t> entries;
};
} // namespace

// Each pixel takes the highest cone value of the edge pixels around it. In a given column the edge
// nearest by row always wins, as the cone falls with the row offset, so one distance per column is
// enough and the search runs along a single row.
void bevelMask (const SxImageAlphaByte& source, SxImageAlphaByte& destination, std::int32_t radius, bool outward,
                SxBevelCallback* profile)
{
    // Without a radius the mask is copied as it is, and the profile is not applied.
    if (radius < 1)
    {
        copyMask (source, destination);
        return;
    }
    if (! hasBytes (source) || ! hasBytes (destination))
        return;

    const int w = source.width, h = source.height;
    const size_t count = (size_t) w * (size_t) h;

    // The source as it was (it may be the destination) and the work image, inverted for inward bevels.
    std::vector<std::uint8_t> original (source.pixels, source.pixels + count);
    // Inverting turns an inward bevel into an outward one from the background, so both directions
    // share the search below.
    std::vector<std::uint8_t> work (original);
    if (! outward)
        for (auto& v : work)
            v = (std::uint8_t) (255 - v);

    // Edge pixels: inside (128 or more) with a neighbour that is not. Left and right borders count only
    // the neighbours that exist; the top and bottom rows stand in for the rows beyond them.
    std::vector<std::uint8_t> edges (count, 0);
    for (int y = 0; y < h; ++y)
    {
        const std::uint8_t* rows[3] { work.data() + (size_t) std::max (y - 1, 0) * (size_t) w,
                                      work.data() + (size_t) y * (size_t) w,
                                      work.data() + (size_t) std::min (y + 1, h - 1) * (size_t) w };
        std::uint8_t* marks = edges.data() + (size_t) y * (size_t) w;
        for (int x = 0; x < w; ++x)
        {
            if (rows[1][x] < 128)
                continue;
            bool outsideNeighbour = false;
            for (int r = 0; r < 3 && ! outsideNeighbour; ++r)
                for (int c = std::max (x - 1, 0); c <= std::min (x + 1, w - 1); ++c)
                    if (rows[r][c] < 128)
                    {
                        outsideNeighbour = true;
                        break;
                    }
            marks[x] = outsideNeighbour ? 1 : 0;
        }
    }

    const BevelCone cone (radius, w - 1, h - 1);
    // Stands for no edge. It is larger than any offset inside a mask, so it fails every reach
    // test.
    const int far = std::numeric_limits<int>::max() / 4;

    // Rows to the nearest edge at or below each pixel in its column, found from the bottom up; the
    // nearest at or above is tracked per column as the rows advance.
    std::vector<int> below (count);
    {
        std::vector<int> next ((size_t) w, far);
        // Going upwards, next holds the last edge row met in each column, which is the nearest at
        // or below y. An edge pixel itself gets distance 0.
        for (int y = h - 1; y >= 0; --y)
        {
            const std::uint8_t* marks = edges.data() + (size_t) y * (size_t) w;
            int* line = below.data() + (size_t) y * (size_t) w;
            for (int x = 0; x < w; ++x)
            {
                if (marks[x] != 0)
                    next[(size_t) x] = y;
                line[x] = next[(size_t) x] == far ? far : next[(size_t) x] - y;
            }
        }
    }

    std::vector<int> lastAbove ((size_t) w, -far);
    std::vector<int> reachable; // columns with an edge within reach this row, ascending
    // Indexed by column and not cleared between rows; only the entries of columns listed in
    // reachable belong to the current row.
    std::vector<int> reachableDistance ((size_t) w);
    reachable.reserve ((size_t) w);

    const int outW = std::min (w, destination.width);
    const int outH = std::min (h, destination.height);

    for (int y = 0; y < h; ++y)
    {
        const std::uint8_t* marks = edges.data() + (size_t) y * (size_t) w;
        const int* belowLine = below.data() + (size_t) y * (size_t) w;
        reachable.clear();
        for (int x = 0; x < w; ++x)
        {
            if (marks[x] != 0)
                lastAbove[(size_t) x] = y;
            const int up = lastAbove[(size_t) x] == -far ? far : y - lastAbove[(size_t) x];
            const int dy = std::min (up, belowLine[x]);
            // Columns whose nearest edge lies beyond the cone's height, or that have no edge,
            // cannot raise any pixel of this row and are left out.
            if (dy <= cone.reachY)
            {
                reachable.push_back (x);
                reachableDistance[(size_t) x] = dy;
            }
        }

        if (y >= outH)
            continue;

        std::uint8_t* out = destination.getRow (y);
        const std::uint8_t* workLine = work.data() + (size_t) y * (size_t) w;
        const int reachableCount = (int) reachable.size();
        int next = 0; // first reachable column at or right of x
        for (int x = 0; x < outW; ++x)
        {
            // x only grows, so next never has to move back and costs one pass over the list per
            // row.
            while (next < reachableCount && reachable[(size_t) next] < x)
                ++next;

            // Walk the reachable columns outwards from x, nearest first; the cone falls with the column
            // offset, so the walk stops once no further column can beat the best so far. Runs of
            // columns without an edge in reach cost nothing.
            int bevel = 0;
            // A full pixel cannot be raised any further, so its search is skipped.
            if (workLine[x] != 255)
            {
                int left = next - 1, right = next;
                for (;;)
                {
                    // A side that has run out reports far and loses to the other; when both have,
                    // the offset exceeds reachX and the walk ends.
                    const int leftOffset = left >= 0 ? x - reachable[(size_t) left] : far;
                    const int rightOffset = right < reachableCount ? reachable[(size_t) right] - x : far;
                    const bool takeLeft = leftOffset <= rightOffset;
                    const int offset = takeLeft ? leftOffset : rightOffset;
                    // The entry at row offset 0 is the most a column this far away can give. With
                    // radius 4 and a best value of 159 so far, a column at offset 2 can reach 159
                    // at most, so the walk stops there.
                    if (offset > cone.reachX || (int) cone.at (offset, 0) <= bevel)
                        break;
                    const int c = takeLeft ? reachable[(size_t) left--] : reachable[(size_t) right++];
                    bevel = std::max (bevel, (int) cone.at (offset, reachableDistance[(size_t) c]));
                }
            }

            int m = std::max ((int) workLine[x], bevel);
            if (profile != nullptr)
            {
                // The profile receives the height as 0 to 1 along with the pixel's position; its
                // answer is clamped, so it cannot leave the byte range.
                const float shaped = profile->bevelProfile ((float) m / 255.0f, (float) x, (float) y, 1.0f);
                m = truncToInt (clampFloat (shaped, 0.0f, 1.0f) * 255.0f);
            }

            // Read from the copy, because the destination may be the source and already
            // overwritten in this row.
            const int s = original[(size_t) y * (size_t) w + (size_t) x];
            // Outward, a source of 255 gives 0 and a source of 0 gives m, so the slope shows only
            // around the shape. Inward, a source of 0 gives 255 and a source of 255 gives 255 - m:
            // with m = 159 that is 96, rising to 255 deeper inside the shape if no profile alters
            // it.
            out[x] = outward ? (std::uint8_t) truncToInt ((float) (255 - s) / 255.0f * (float) m)
                             : (std::uint8_t) (255 - truncToInt ((float) s / 255.0f * (float) m));
        }
    }
}
