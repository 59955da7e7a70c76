/*
 * Parses, checks and writes the two exchange messages: a request with texts, header, colour
 * profile, pixels and mask, and a result with texts and pixels. Parsing follows the file's order
 * strictly, since each block starts where the one before it ends. The header is validated before
 * the pixels are read, because its geometry decides how long their block must be. The first failed
 * check ends the parse with an error naming the field, its value and the reason. Writing uses the
 * same order but checks nothing.
 */
#include "app/exchange/ExchangeRequest.h"

#include "imaging/SxImageRgbaBytes.h"

namespace
{
ExchangeError makeError (const juce::String& field, juce::int64 value, const juce::String& reason)
{
    return { field, value, reason };
}

/** Reads a block length and checks 0 <= n <= the bytes left. */
std::optional<ExchangeError> readLength (ExchangeInput& input, const char* field, juce::int32& length)
{
    // No length was read in this case, so the error carries the count of bytes left instead.
    if (! readExchangeInt32 (input, length))
        return makeError (field, input.getBytesLeft(), "the file ends before the block's length");

    if (length < 0)
        return makeError (field, length, "negative block length");

    // The callers allocate by this length, so the check limits their buffers to what the input can
    // really hold.
    if (length > input.getBytesLeft())
        return makeError (field, length,
                          "block longer than the " + juce::String (input.getBytesLeft()) + " bytes left");

    return std::nullopt;
}

std::optional<ExchangeError> readTextBlock (ExchangeInput& input, const char* field, juce::String& text)
{
    juce::int32 length = 0;

    if (auto error = readLength (input, field, length))
        return error;

    // The length is already known to fit, so a failure here means the source itself could not
    // deliver, for example a file that shrank.
    if (! readExchangeStringBody (input, length, text))
        return makeError (field, length, "the block cannot be read");

    return std::nullopt;
}

/** Reads a block whose length must be exactly expected (checked before the buffer is made). */
std::optional<ExchangeError> readExactBlock (ExchangeInput& input, const char* field, juce::int64 expected,
                                             juce::MemoryBlock& block)
{
    juce::int32 length = 0;

    if (auto error = readLength (input, field, length))
        return error;

    // The comparison is made in 64 bits: a geometry needing more than an int32 can hold matches no
    // length, instead of wrapping to one that does.
    if (length != expected)
        return makeError (field, length, "the geometry needs a block of " + juce::String (expected) + " bytes");

    // The new bytes are left uninitialised, as the read below overwrites all of them or the parse
    // fails.
    block.setSize ((size_t) length, false);

    if (length > 0 && ! input.read (block.getData(), (size_t) length))
        return makeError (field, length, "the block cannot be read");

    return std::nullopt;
}

// Grey modes take 1 or 2 planes and rgb modes 3 to 5, whatever the sample depth; an unknown mode
// takes none.
bool isPlaneCountOfMode (int mode, int planes)
{
    switch (mode)
    {
        case HostImageHeader::grey8:
        case HostImageHeader::grey16:
            return planes == 1 || planes == 2;
        case HostImageHeader::rgb8:
        case HostImageHeader::rgb16:
            return planes >= 3 && planes <= 5;
        default:
            return false;
    }
}
} // namespace

//==============================================================================
juce::int32* HostImageHeader::field (int index) noexcept
{
    // This order is the file's order, since parse() and write() both loop over it. Moving an entry
    // changes the format, and fieldName() needs the same move or errors name the wrong field. An
    // index out of range gives null; the loops here stay below numFields and dereference without a
    // test.
    juce::int32* fields[numFields] = { &inHiPlane, &inLoPlane, &left,       &top,         &right,
                                       &bottom,    &imageMode, &inRowBytes, &haveMask,    &maskLeft,
                                       &maskTop,   &maskRight, &maskBottom, &maskRowBytes };
    return index >= 0 && index < numFields ? fields[index] : nullptr;
}

const char* HostImageHeader::fieldName (int index) noexcept
{
    static const char* const names[numFields] = { "inHiPlane",       "inLoPlane",     "inRect left",  "inRect top",
                                                  "inRect right",    "inRect bottom", "imageMode",    "inRowBytes",
                                                  "haveMask",        "maskRect left", "maskRect top", "maskRect right",
                                                  "maskRect bottom", "maskRowBytes" };
    return index >= 0 && index < numFields ? names[index] : "";
}

// Mode 2, for example, reads "imageMode = 2: not 1, 3, 10 or 11".
juce::String ExchangeError::describe() const { return field + " = " + juce::String (value) + ": " + reason; }

//==============================================================================
std::optional<ExchangeError> ExchangeRequest::validateHeader (const HostImageHeader& h)
{
    // Planes, rectangles and mode are kept as 16-bit values: anything outside would wrap.
    for (int i = 0; i < HostImageHeader::numFields; ++i)
    {
        const auto* value = h.field (i);

        // These three keep their full 32-bit range. They are recognised by address, so reordering
        // the field table does not move the exemption to other fields.
        if (value == &h.inRowBytes || value == &h.haveMask || value == &h.maskRowBytes)
            continue;

        // This also bounds the later arithmetic: two edges are at most 32767 + 32768 = 65535
        // apart, which fits an int easily.
        if (*value < -32768 || *value > 32767)
            return makeError (HostImageHeader::fieldName (i), *value, "outside the 16-bit range");
    }

    if (h.inLoPlane < 0)
        return makeError ("inLoPlane", h.inLoPlane, "negative plane index");

    if (h.inHiPlane < h.inLoPlane)
        return makeError ("inHiPlane", h.inHiPlane, "below inLoPlane " + juce::String (h.inLoPlane));

    // The right and bottom edges lie outside the image: left 0 and right 1 is one pixel wide,
    // while equal edges are empty and refused.
    if (h.right <= h.left)
        return makeError ("inRect right", h.right, "not right of left " + juce::String (h.left));

    if (h.bottom <= h.top)
        return makeError ("inRect bottom", h.bottom, "not below top " + juce::String (h.top));

    if (h.imageMode != HostImageHeader::grey8 && h.imageMode != HostImageHeader::rgb8 &&
        h.imageMode != HostImageHeader::grey16 && h.imageMode != HostImageHeader::rgb16)
        return makeError ("imageMode", h.imageMode, "not 1, 3, 10 or 11");

    // Comes after the mode check, so an unknown mode is reported as such and not as a wrong plane
    // count.
    if (! isPlaneCountOfMode (h.imageMode, h.getPlanes()))
        return makeError ("inHiPlane", h.inHiPlane,
                          juce::String (h.getPlanes()) + " planes is no layout of image mode " +
                              juce::String (h.imageMode));

    // Widened to 64 bits before multiplying: 65535 x 65535 is over four thousand million, too much
    // for an int.
    if ((juce::int64) h.getWidth() * h.getHeight() > SxImageRgbaBytes::maxPixelCount)
        return makeError ("inRect right", h.right,
                          "more than " + juce::String (SxImageRgbaBytes::maxPixelCount) + " pixels");

    // A row 100 pixels wide with 3 planes of 2-byte samples needs 600 bytes. Longer rows are
    // accepted as padded, and a negative value fails here too.
    const auto minimumRowBytes = (juce::int64) h.getWidth() * h.getPlanes() * h.getBytesPerSample();

    if (h.inRowBytes < minimumRowBytes)
        return makeError ("inRowBytes", h.inRowBytes,
                          "rows need at least " + juce::String (minimumRowBytes) + " bytes");

    // parse() compares with 1 exactly, so another non-zero value would otherwise pass as "no
    // mask".
    if (h.haveMask != 0 && h.haveMask != 1)
        return makeError ("haveMask", h.haveMask, "not 0 or 1");

    return std::nullopt;
}

namespace
{
/** The mask's rectangle and row bytes, checked only when a mask block follows. */
std::optional<ExchangeError> validateMaskGeometry (const HostImageHeader& h)
{
    // Until now the mask's edges have passed the 16-bit check alone and maskRowBytes none, because
    // a header without a mask may hold anything there.
    if (h.maskRight <= h.maskLeft)
        return makeError ("maskRect right", h.maskRight, "not right of left " + juce::String (h.maskLeft));

    if (h.maskBottom <= h.maskTop)
        return makeError ("maskRect bottom", h.maskBottom, "not below top " + juce::String (h.maskTop));

    // Shared edges are fine: a mask as large as the image passes.
    if (h.maskLeft < h.left || h.maskTop < h.top || h.maskRight > h.right || h.maskBottom > h.bottom)
        return makeError ("maskRect left", h.maskLeft, "the mask rectangle is not inside the image rectangle");

    // The mask has one byte per pixel, so edges 10 and 60 need rows of at least 50 bytes.
    if (h.maskRowBytes < h.maskRight - h.maskLeft)
        return makeError ("maskRowBytes", h.maskRowBytes,
                          "mask rows need at least " + juce::String (h.maskRight - h.maskLeft) + " bytes");

    return std::nullopt;
}
} // namespace

ExchangeRequest::Parsed ExchangeRequest::parse (ExchangeInput& input)
{
    Parsed parsed;
    ExchangeRequest request;

    // Fills in the error and returns a copy of parsed. Its request is assigned only after the last
    // check, so a failed parse never hands out a half-filled one.
    auto fail = [&parsed] (ExchangeError error)
    {
        parsed.error = std::move (error);
        return parsed;
    };

    if (auto error = readTextBlock (input, "name", request.name))
        return fail (*error);

    if (auto error = readTextBlock (input, "action data", request.actionText))
        return fail (*error);

    for (int i = 0; i < HostImageHeader::numFields; ++i)
        if (! readExchangeInt32 (input, *request.header.field (i)))
            return fail (
                makeError (HostImageHeader::fieldName (i), input.getBytesLeft(), "the file ends inside the header"));

    // Must stay ahead of the pixel block, whose expected size is worked out from these values.
    if (auto error = validateHeader (request.header))
        return fail (*error);

    juce::int32 profileLength = 0;

    if (auto error = readLength (input, "colour profile", profileLength))
        return fail (*error);

    // The geometry says nothing about a profile's size, so it has a limit of its own, tested
    // before the buffer is made.
    if (profileLength > maxProfileBytes)
        return fail (
            makeError ("colour profile", profileLength, "larger than " + juce::String (maxProfileBytes) + " bytes"));

    request.iccProfile.setSize ((size_t) profileLength, false);

    if (profileLength > 0 && ! input.read (request.iccProfile.getData(), (size_t) profileLength))
        return fail (makeError ("colour profile", profileLength, "the block cannot be read"));

    if (auto error = readExactBlock (input, "pixels", request.header.getPixelBlockSize(), request.pixels))
        return fail (*error);

    // The mask's length field is there even without a mask; write() puts 0 for an empty one.
    juce::int32 maskLength = 0;

    if (auto error = readLength (input, "mask", maskLength))
        return fail (*error);

    // A mask block counts only with haveMask set, as the plug-in's host sends it.
    if (request.header.haveMask == 1 && maskLength > 0)
    {
        // The rectangle and row bytes must be sound before getMaskBlockSize() is compared with the
        // length.
        if (auto error = validateMaskGeometry (request.header))
            return fail (*error);

        if (maskLength != request.header.getMaskBlockSize())
            return fail (makeError ("mask", maskLength,
                                    "the mask geometry needs a block of " +
                                        juce::String (request.header.getMaskBlockSize()) + " bytes"));

        request.mask.setSize ((size_t) maskLength, false);

        if (! input.read (request.mask.getData(), (size_t) maskLength))
            return fail (makeError ("mask", maskLength, "the block cannot be read"));
    }
    else if (! input.skip (maskLength))
    {
        // With haveMask 0 the block is stepped over and not kept. With haveMask 1 and length 0
        // nothing is skipped, and the request is accepted with an empty mask.
        return fail (makeError ("mask", maskLength, "the block cannot be read"));
    }

    parsed.request = std::move (request);
    return parsed;
}

void ExchangeRequest::write (juce::OutputStream& output) const
{
    writeExchangeString (output, name);

    // An empty action text is a bare length of 0 here, not a length of 1 and a 0 byte. parse()
    // reads both forms as empty.
    if (actionText.isEmpty())
        writeExchangeInt32 (output, 0);
    else
        writeExchangeString (output, actionText);

    for (int i = 0; i < HostImageHeader::numFields; ++i)
        writeExchangeInt32 (output, *header.field (i));

    // The block sizes come from the buffers, not the header, so the caller must keep the two in
    // agreement or parse() will refuse the result.
    writeExchangeBlock (output, iccProfile.getData(), iccProfile.getSize());
    writeExchangeBlock (output, pixels.getData(), pixels.getSize());
    writeExchangeBlock (output, mask.getData(), mask.getSize());
}

//==============================================================================
ExchangeResult::Parsed ExchangeResult::parse (ExchangeInput& input, juce::int64 pixelBlockSize)
{
    // A result has no header of its own, so the caller supplies the pixel block size it expects.
    Parsed parsed;
    ExchangeResult result;

    // Each condition does the reading itself, so the order of the branches is the order of the
    // file, and a failure keeps the later blocks from being read.
    if (auto error = readTextBlock (input, "name", result.name))
        parsed.error = *error;
    else if (auto actionError = readTextBlock (input, "action data", result.actionText))
        parsed.error = *actionError;
    else if (auto pixelError = readExactBlock (input, "pixels", pixelBlockSize, result.pixels))
        parsed.error = *pixelError;
    else
        parsed.result = std::move (result);

    return parsed;
}

juce::int64 ExchangeResult::getFileSize() const
{
    // Has to mirror write(). Name "ab", no action text and 12 pixel bytes give 7 + 5 + 4 + 12 =
    // 28.
    return getExchangeStringSize (name) + getExchangeStringSize (actionText) + 4 + (juce::int64) pixels.getSize();
}

void ExchangeResult::write (juce::OutputStream& output) const
{
    writeExchangeString (output, name);
    // Unlike a request, an empty action text takes 5 bytes here, which getFileSize() counts on.
    writeExchangeString (output, actionText);
    writeExchangeBlock (output, pixels.getData(), pixels.getSize());
}
