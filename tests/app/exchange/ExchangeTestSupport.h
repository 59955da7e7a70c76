/*
 * Builds, writes, parses and inspects small host requests for the exchange tests. A test makes a
 * blank request, changes samples in it and passes it on directly or as written bytes that are
 * parsed again. The header has to be filled in before the pixel block is sized or indexed, because
 * size and offsets come from it.
 */
#pragma once

#include "app/exchange/ExchangeRequest.h"
#include "app/exchange/HostPixels.h"
#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace tessaly::test
{
/** Bytes from hex text; spaces are ignored. */
inline juce::MemoryBlock fromHex (const juce::String& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex.removeCharacters (" \n"));
    return block;
}

inline juce::String toHex (const juce::MemoryBlock& block)
{
    return juce::String::toHexString (block.getData(), (int) block.getSize(), 0).toUpperCase();
}

inline juce::MemoryBlock writtenBytes (const ExchangeRequest& request)
{
    juce::MemoryOutputStream out;
    request.write (out);
    return out.getMemoryBlock();
}

/** A W x H request of the mode and planes, rows padded, pixels 0. */
inline ExchangeRequest makeBlankRequest (int width, int height, int mode, int planes, int padding = 0)
{
    ExchangeRequest request;
    request.name = "Tessaly Pro";
    auto& h = request.header;
    // The header holds the index of the last plane, not the count: 4 planes give 3.
    h.inHiPlane = planes - 1;
    h.right = width;
    h.bottom = height;
    h.imageMode = mode;
    // Two pixels of 3 planes in mode 11 with padding 3 give 2 x 3 x 2 + 3 = 15 bytes.
    h.inRowBytes = width * planes * (mode >= 10 ? 2 : 1) + padding;
    request.pixels.setSize ((size_t) h.getPixelBlockSize(), true);
    return request;
}

/** Sets sample i of pixel (x, y) (16-bit little-endian in modes 10 and 11). */
inline void setSample (ExchangeRequest& request, int x, int y, int i, int value)
{
    const auto& h = request.header;
    const int bytes = h.getBytesPerSample();
    auto* p = static_cast<juce::uint8*> (request.pixels.getData()) + (size_t) y * (size_t) h.inRowBytes +
              (size_t) ((x * h.getPlanes() + i) * bytes);
    p[0] = (juce::uint8) value;

    if (bytes == 2)
        p[1] = (juce::uint8) (value >> 8);
}

inline std::vector<int> pixelBytes (const SxImageRgbaBytes& image, int x, int y)
{
    // The four bytes come in memory order: alpha, red, green, blue.
    const auto* p = image.getRow (y) + x * 4;
    return { p[0], p[1], p[2], p[3] };
}

inline ExchangeRequest::Parsed parseBytes (const juce::MemoryBlock& bytes)
{
    ExchangeMemoryInput input (bytes);
    return ExchangeRequest::parse (input);
}
} // namespace tessaly::test
