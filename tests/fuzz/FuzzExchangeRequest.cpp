// A host's exchange request: parsed and checked, then decoded and written back as the program does.

#include "FuzzSupport.h"

#include "app/exchange/ExchangeRequest.h"
#include "app/exchange/HostPixels.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    tessaly::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    ExchangeMemoryInput input (data, size);
    auto parsed = ExchangeRequest::parse (input);

    if (parsed.request)
    {
        auto decoded = HostPixels::decode (*parsed.request);
        HostPixels::convertHostProfileToSrgb (*decoded.image, parsed.request->iccProfile);
        SxImageRgbaBytes result (*decoded.image);
        const auto block = HostPixels::writeHostPixels (result, *decoded.image, *decoded.mask, *parsed.request);

        if (block.getSize() != parsed.request->pixels.getSize())
            __builtin_trap();
    }

    // The same bytes read as a result of a small geometry.
    ExchangeMemoryInput again (data, size);
    ExchangeResult::parse (again, 48);
    return 0;
}
