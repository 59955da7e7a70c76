/*
 * Sharpens an image by adding back, scaled by amount, the difference between it and a blurred
 * version. unsharpMask blurs the source's rows into dst, then the columns of dst in place, and
 * last combines source and dst row by row, so dst holds the blur in between. blurLine handles one
 * line at a time, with the kernel from buildUnsharpKernel or with three box passes. The line
 * functions need separate source and destination buffers, because they still read pixels at
 * positions already written.
 */
#include "imaging/UnsharpMask.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
inline uint8_t roundedByte (double v) { return (uint8_t) clampTo (truncToInt (v + 0.5), 0, 255); }

inline uint8_t* bytesOf (std::vector<uint32_t>& line) { return reinterpret_cast<uint8_t*> (line.data()); }

/** Blurs line a into line b (a may be used as scratch). */
void blurLine (const std::vector<double>& kernel, int32_t boxWidth, std::vector<uint32_t>& a, std::vector<uint32_t>& b,
               int32_t length)
{
    // An empty kernel means boxWidth is in use. Every branch must leave its result in b, where
    // unsharpMask picks it up; three box passes do so by going a to b, b to a, a to b.
    if (! kernel.empty())
    {
        convolveLine (kernel.data(), (int32_t) kernel.size(), bytesOf (a), bytesOf (b), length);
    }
    else if (boxWidth % 2 == 1)
    {
        boxBlurLine (boxWidth, 0, bytesOf (a), bytesOf (b), length);
        boxBlurLine (boxWidth, 0, bytesOf (b), bytesOf (a), length);
        boxBlurLine (boxWidth, 0, bytesOf (a), bytesOf (b), length);
    }
    else
    {
        // Two boxes centred on the boundaries with either neighbour, then one of odd width on the pixel.
        boxBlurLine (boxWidth, -1, bytesOf (a), bytesOf (b), length);
        // The opposite offsets cancel, so the line does not drift: for width 4 the first pass
        // averages pixels p - 1 to p + 2 and this one p - 2 to p + 1.
        boxBlurLine (boxWidth, 1, bytesOf (b), bytesOf (a), length);
        boxBlurLine (boxWidth + 1, 0, bytesOf (a), bytesOf (b), length);
    }
}
} // namespace

std::vector<double> buildUnsharpKernel (double sigma)
{
    // One is added to sigma, so even sigma 0 blurs a little, with s = 1 and n = 5. Sigma 1 gives s
    // = 2, r = 4, ceil (3.5) = 4 and n = 9.
    const double s = std::min (std::fabs (sigma), maxUnsharpSigma) + 1.0;
    const double r = 2.0 * s;
    int32_t n = 2 * (int32_t) std::ceil (r - 0.5) + 1;
    if (n < 2)
        n = 1;
    const int32_t m = n / 2;

    std::vector<double> kernel ((size_t) n, 0.0);
    const double twoSigmaSquared = 2.0 * s * s;
    // Each weight right of the middle is the mean of 50 Gaussian samples across that pixel's
    // width. Samples beyond r add nothing but still count in the divisor, which tapers the last
    // entry.
    for (int32_t i = m + 1; i < n; ++i)
    {
        const double base = i - m - 0.5;
        double sum = 0.0;
        for (int j = 1; j <= 50; ++j)
        {
            const double t = base + 0.02 * j;
            if (t <= r)
                sum += std::exp (-t * t / twoSigmaSquared);
        }
        kernel[(size_t) i] = (1.0 / 50.0) * sum;
    }
    for (int32_t i = 0; i <= m; ++i)
        kernel[(size_t) i] = kernel[(size_t) (n - 1 - i)];

    // The middle pixel is sampled from -0.5 to 0.5 with both ends included, hence 51 samples and
    // not 50.
    double centre = 0.0;
    for (int j = 0; j <= 50; ++j)
    {
        const double t = -0.5 + 0.02 * j;
        centre += std::exp (-t * t / twoSigmaSquared);
    }
    kernel[(size_t) m] = (1.0 / 51.0) * centre;

    // Weights that sum to 1 let convolveLine skip the division wherever the whole kernel lies on
    // the line.
    double total = 0.0;
    for (double k : kernel)
        total += k;
    for (double& k : kernel)
        k /= total;
    return kernel;
}

// Sigma 10 gives 18.8, so 19 and three passes of 19; sigma 10.5 gives 19.7, so 20 and passes of
// 20, 20 and 21.
int32_t unsharpBoxWidth (double sigma)
{
    // sigma x 3 sqrt(2 pi) / 4 to the nearest integer, with sqrt(2 pi) in single precision.
    return truncToInt (3.0 * std::min (sigma, maxUnsharpSigma) * (double) 2.5066282749176025f * 0.25 + 0.5);
}

void convolveLine (const double* kernel, int32_t n, const uint8_t* source, uint8_t* destination, int32_t length)
{
    if (kernel == nullptr || n < 1 || length < 1)
        return;
    const int32_t m = n / 2;

    // Dividing by the weights actually used keeps the ends from darkening. With n = 5 and p = 0,
    // pixels 0 to 2 meet kernel entries 2 to 4.
    auto normalised = [&] (int32_t p, int32_t firstPixel, int32_t lastPixel)
    {
        for (int c = 0; c < 4; ++c)
        {
            double scale = 0.0, sum = 0.0;
            for (int32_t j = firstPixel; j <= lastPixel; ++j)
            {
                const double k = kernel[j + m - p];
                scale += k;
                sum += source[(size_t) j * 4 + (size_t) c] * k;
            }
            destination[(size_t) p * 4 + (size_t) c] = roundedByte (sum / scale);
        }
    };

    // On so short a line the kernel can overrun both ends at once, so both limits are clipped for
    // each pixel.
    if (length < n)
    {
        for (int32_t p = 0; p < length; ++p)
            normalised (p, std::max (0, p - m), std::min (length - 1, p - m + n - 1));
        return;
    }

    for (int32_t p = 0; p < m; ++p)
        normalised (p, 0, p + m);
    for (int32_t p = m; p <= length - m - 1; ++p)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int32_t j = 0; j < n; ++j)
                sum += kernel[j] * source[(size_t) (p - m + j) * 4 + (size_t) c];
            destination[(size_t) p * 4 + (size_t) c] = roundedByte (sum);
        }
    for (int32_t p = length - m; p < length; ++p)
        normalised (p, p - m, length - 1);
}

void boxBlurLine (int32_t d, int32_t offset, const uint8_t* source, uint8_t* destination, int32_t length)
{
    if (d < 1 || length < 1)
        return;
    int32_t shift;
    if (d % 2 == 1)
        shift = (d - 1) / 2;
    else if (offset == 1)
        shift = d / 2 - 1;
    else if (offset == -1)
        shift = d / 2;
    else
        return;

    // The window holds pixels trail + 1 to lead. Starting out at -shift fills it before the first
    // pixel is written.
    uint32_t sum[4] = { 0, 0, 0, 0 };
    for (int64_t lead = 0, out = -shift; out < length; ++lead, ++out)
    {
        const int64_t trail = lead - d;
        for (int c = 0; c < 4; ++c)
        {
            if (lead < length)
                sum[c] += source[(size_t) lead * 4 + (size_t) c];
            if (trail >= 0 && trail < length)
                sum[c] -= source[(size_t) trail * 4 + (size_t) c];
        }
        // Counts the window's pixels that lie on the line: for d = 5 at out = 0, lead is 2 and
        // trail is -3, giving 2 - (-1) = 3.
        const uint32_t coverage = (uint32_t) (std::min (lead, (int64_t) length - 1) - std::max (trail, (int64_t) -1));
        if (out >= 0 && coverage > 0)
            for (int c = 0; c < 4; ++c)
                destination[(size_t) out * 4 + (size_t) c] = (uint8_t) ((sum[c] + coverage / 2) / coverage);
    }
}

void unsharpMask (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, double sigma, double amount)
{
    if (dst.width != src.width || dst.height != src.height)
    {
        jassertfalse; // dst must have src's size
        return;
    }
    if (src.pixels == nullptr || src.width <= 0 || src.height <= 0)
        return;

    if (! std::isfinite (sigma) || ! std::isfinite (amount))
    {
        if (&dst != &src)
            dst.copyFrom (src);
        return;
    }

    // Sharpening in place reads the source from a copy.
    std::unique_ptr<SxImageRgbaBytes> copy;
    const SxImageRgbaBytes* source = &src;
    if (&dst == &src)
    {
        copy.reset (src.clone());
        source = copy.get();
    }

    sigma = std::min (sigma, maxUnsharpSigma);
    std::vector<double> kernel;
    int32_t boxWidth = 0;
    if (sigma < 10.0)
        kernel = buildUnsharpKernel (sigma);
    else
        boxWidth = unsharpBoxWidth (sigma);

    const int32_t width = src.width, height = src.height;
    // The same two buffers serve rows and then columns, so they take the longer side.
    const size_t linePixels = (size_t) std::max (width, height);
    std::vector<uint32_t> a (linePixels), b (linePixels);

    for (int32_t y = 0; y < height; ++y)
    {
        source->readRow (bytesOf (a), y);
        blurLine (kernel, boxWidth, a, b, width);
        dst.writeRow (bytesOf (b), y);
    }
    for (int32_t x = 0; x < width; ++x)
    {
        dst.readColumn (a.data(), x);
        blurLine (kernel, boxWidth, a, b, height);
        dst.writeColumn (b.data(), x);
    }

    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t* original = bytesOf (a);
        uint8_t* blurred = bytesOf (b);
        source->readRow (original, y);
        dst.readRow (blurred, y);
        // An original of 120 with blur 100 and amount 0.5 becomes 130; 250 with blur 200 and
        // amount 1 reaches 300 and is held to 255.
        for (size_t i = 0; i < (size_t) width * 4; ++i)
            original[i] = (uint8_t) clampTo (
                truncToInt (((double) original[i] - (double) blurred[i]) * amount + (double) original[i]), 0, 255);
        dst.writeRow (original, y);
    }
}
