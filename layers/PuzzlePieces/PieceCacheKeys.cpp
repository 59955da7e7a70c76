/*
 * Supplies what caches compare their inputs by: a quad flattened to raw bits, and a holder that
 * keeps a buffer alive while its address is remembered.
 */
#include "layers/PuzzlePieces/PieceCacheKeys.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxTransform.h"

#include <cstring>

QuadBits quadBitsOf (const SxTransform& quad)
{
    const float values[21] = { quad.center.x,      quad.center.y,     quad.scale.x,      quad.scale.y,
                               quad.corners[0].x,  quad.corners[0].y, quad.corners[1].x, quad.corners[1].y,
                               quad.corners[2].x,  quad.corners[2].y, quad.corners[3].x, quad.corners[3].y,
                               quad.mapOrigin.x,   quad.mapOrigin.y,  quad.mapAxis[0],   quad.mapAxis[1],
                               quad.mapInvLength,  quad.mapInvCross,  quad.mapShear,     quad.mapCorrectionU,
                               quad.mapCorrectionV };
    QuadBits bits {};
    // 21 floats take 84 bytes and the orientation 8, which fills the 92 bytes of 23 words.
    // Comparing bits makes 0.0 and -0.0 differ and lets a NaN match itself, so a mismatch can be
    // stricter than ==, but never looser.
    static_assert (sizeof (values) + sizeof (quad.orientation) == sizeof (bits), "every word is a field");
    std::memcpy (bits.data(), values, sizeof (values));
    std::memcpy (bits.data() + 21, &quad.orientation, sizeof (quad.orientation));
    return bits;
}

// The count changes, never the buffer.
HeldReference::HeldReference (const SxSmartPtr* buffer)
    : held (SxImageRef<SxSmartPtr>::retain (const_cast<SxSmartPtr*> (buffer)))
{
}

HeldReference::HeldReference (HeldReference&&) noexcept = default;
HeldReference& HeldReference::operator= (HeldReference&&) noexcept = default;
HeldReference::~HeldReference() = default;
