#pragma once

#include <cstdint>
#include <vector>

class SxImageRgbaBytes;

/** Sigmas beyond this are treated as this, so the kernel and box widths stay bounded. */
constexpr double maxUnsharpSigma = 1000.0;

/** dst becomes src sharpened by the unsharp-mask method: a separable Gaussian blur of sigma (a
    three-pass box blur from sigma 10 up), then every byte pushed away from its blurred value by amount.
    dst and src may be the same image; a dst of another size is refused. A non-finite sigma or amount
    leaves dst a copy of src. All four channels are treated alike. */
void unsharpMask (SxImageRgbaBytes& dst, const SxImageRgbaBytes& src, double sigma, double amount);

/** The normalised, symmetric blur kernel for sigma (used below sigma 10). */
std::vector<double> buildUnsharpKernel (double sigma);

/** The box width of the three-pass blur for sigma (used from sigma 10 up). */
int32_t unsharpBoxWidth (double sigma);

/** One convolution of a line of 4-byte pixels with a kernel of odd length n; near the ends (and on a
    line shorter than the kernel) the entries that fall on the line are renormalised. */
void convolveLine (const double* kernel, int32_t n, const uint8_t* source, uint8_t* destination, int32_t length);

/** One running-sum box pass of width d over a line of 4-byte pixels; for an even d the offset -1 or 1
    centres the box on the boundary with the left or right neighbour (offset 0 does nothing). */
void boxBlurLine (int32_t d, int32_t offset, const uint8_t* source, uint8_t* destination, int32_t length);
