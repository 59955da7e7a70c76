#pragma once

#include "imaging/SxImageRef.h"

#include <array>
#include <cstdint>

class SxSmartPtr;
class SxTransform;

/*  What the puzzle's render caches know their inputs by. */

/** The bits of every field of a quad that bounds, coverage, the polygon test and the unit map read: quads
    with the same bits map every point alike. */
using QuadBits = std::array<std::uint32_t, 23>;
QuadBits quadBitsOf (const SxTransform& quad);

/** One reference to a buffer, dropped with the holder. A cache that knows a mask or an image by its address
    holds one, so that no other buffer can take the address while the cache remembers it. */
class HeldReference
{
public:
    HeldReference() = default;
    explicit HeldReference (const SxSmartPtr* buffer);
    HeldReference (HeldReference&& other) noexcept;
    HeldReference& operator= (HeldReference&& other) noexcept;
    ~HeldReference();

    const SxSmartPtr* get() const noexcept { return held.get(); }

private:
    SxImageRef<SxSmartPtr> held;

    HeldReference (const HeldReference&) = delete;
    HeldReference& operator= (const HeldReference&) = delete;
};
