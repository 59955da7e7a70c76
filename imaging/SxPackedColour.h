#pragma once

#include "imaging/SxLight.h"

#include <cstdint>

/*  Pixels as one 32-bit value, in pixel byte order: alpha in bits 0-7, red 8-15, green 16-23, blue 24-31
    (the form SxImageRgbaBytes::getPixel and setPixel use). */

/** The colour's four bytes as one value. */
inline std::uint32_t packedColour (SxColourBytes c) noexcept
{
    return (std::uint32_t) c.alpha | ((std::uint32_t) c.red << 8) | ((std::uint32_t) c.green << 16) |
           ((std::uint32_t) c.blue << 24);
}

/** The four bytes of a value, alpha first. */
inline void unpackPixel (std::uint32_t value, std::uint8_t* bytes) noexcept
{
    bytes[0] = (std::uint8_t) (value & 0xffu);
    bytes[1] = (std::uint8_t) ((value >> 8) & 0xffu);
    bytes[2] = (std::uint8_t) ((value >> 16) & 0xffu);
    bytes[3] = (std::uint8_t) ((value >> 24) & 0xffu);
}

/** Four bytes, alpha first, as one value. */
inline std::uint32_t packPixel (const std::uint8_t* bytes) noexcept
{
    return (std::uint32_t) bytes[0] | ((std::uint32_t) bytes[1] << 8) | ((std::uint32_t) bytes[2] << 16) |
           ((std::uint32_t) bytes[3] << 24);
}
