#pragma once

#include "app/exchange/ExchangeRequest.h"
#include "imaging/PixelRect.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

//==============================================================================
/**
    The host's pixels and the program's images, both ways.

    The stored host mask is inverted against the host's selection: 0 where the host selected a
    pixel (the edit shows), 255 where it did not (the host's own pixel stays).

    16-bit samples run 0..32768: a byte b is written as (b x 32768 + 127) / 255 and a sample v is
    read as min (255, (v x 255 + 16384) / 32768), so every byte survives the round trip.
*/
namespace HostPixels
{
/** One 16-bit sample from a byte and back. */
inline juce::uint16 byteToSample (int b) noexcept { return (juce::uint16) ((b * 32768 + 127) / 255); }
inline juce::uint8 sampleToByte (int v) noexcept { return (juce::uint8) juce::jmin (255, (v * 255 + 16384) / 32768); }

struct Decoded
{
    SxImageRef<SxImageRgbaBytes> image;
    /** The stored (inverted) host mask, the image's size. */
    SxImageRef<SxImageAlphaByte> mask;
};

/** The request's pixels as straight alpha, red, green, blue and its stored host mask: a fifth plane
    inverted; a mask block placed at the mask rectangle, inverted, with 255 outside it; else 0. */
Decoded decode (const ExchangeRequest& request);

/** The result's pixels in the request's layout, one row every inRowBytes. Pixels whose stored mask
    is 255 (and the row padding) keep the request's own bytes; a null mask selects every pixel. The
    image must have the request's size. */
juce::MemoryBlock encode (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request);

/** As decode, into images of the request's size that the caller holds, so that repeated decodes
    reuse their memory. False, with nothing changed, when either size differs. */
bool decodeInto (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask);

/** As encode, into block (resized to the pixel block's size), so that repeated encodes reuse its memory. */
void encodeInto (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                 juce::MemoryBlock& block);

/** The instruction sets the row loops are built for. Every build gives the same bytes; decode and
    encode use the best the processor has, and the overloads below take one so that tests can
    compare them. */
enum class Kernels
{
    baseline,
    avx2
};

/** Outputs at least this many bytes large are written by the AVX2 build with streaming stores,
    which skip reading each cache line before overwriting it; smaller ones stay in the caches. */
constexpr size_t streamedOutputBytes = (size_t) 4 << 20;

/** True when this processor runs the build. */
bool haveKernels (Kernels kernels) noexcept;

/** decodeInto and encodeInto with a chosen build. A build this processor cannot run decodes
    nothing (false) and encodes with the baseline. */
bool decodeInto (const ExchangeRequest& request, SxImageRgbaBytes& image, SxImageAlphaByte& mask, Kernels kernels);
void encodeInto (const SxImageRgbaBytes& result, const SxImageAlphaByte* mask, const ExchangeRequest& request,
                 juce::MemoryBlock& block, Kernels kernels);

/** Every mask byte inside the rectangle (inclusive, clipped to the mask; the whole mask when null)
    becomes 255 minus itself. */
void invertMaskRect (SxImageAlphaByte& mask, const PixelRect* rect = nullptr);

/** The original composited over the result through the stored mask, then the result's alpha
    multiplied by the original's. */
void applyHostMask (SxImageRgbaBytes& result, const SxImageRgbaBytes& original, const SxImageAlphaByte& mask);

/** The host's colour profile to sRGB and back, in place; alpha bytes are kept. Nothing changes when
    the profile is empty or Little CMS cannot make the transform. True when converted. */
bool convertHostProfileToSrgb (SxImageRgbaBytes& image, const juce::MemoryBlock& profile);
bool convertSrgbToHostProfile (SxImageRgbaBytes& image, const juce::MemoryBlock& profile);

/** The write-back of a rendered result: the stored mask resized to the original's size,
    applyHostMask, the conversion to the host's profile, then encode. The result is changed. */
juce::MemoryBlock writeHostPixels (SxImageRgbaBytes& result, const SxImageRgbaBytes& original,
                                   const SxImageAlphaByte& mask, const ExchangeRequest& request);
} // namespace HostPixels
