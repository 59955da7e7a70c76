#pragma once

#include "online/OnlineEndpoints.h"

#include <juce_core/juce_core.h>

//==============================================================================
/**
    The one way outside content is downloaded: a plain GET on libcurl that only reaches the allowed
    origins over http or https (redirects too, which it follows itself, at most three, after the same
    checks), needs status 200, checks certificates, keeps to the connect time-out and the overall
    deadline, counts the bytes received against a cap per kind (no automatic decompression) and
    stops when the calling juce::Thread is asked to exit. Any thread; no state is shared.
*/
class SxHttpFetch
{
public:
    /** What is downloaded; each kind has its byte cap. */
    enum class Kind
    {
        list,     ///< 256 KB
        document, ///< 64 KB
        picture   ///< 8 MB
    };

    struct Result
    {
        /** The last response's status, 0 when none arrived. */
        int status = 0;
        /** The body of a successful download; empty otherwise. */
        juce::MemoryBlock bytes;
        /** Empty on success, else why nothing usable arrived. */
        juce::String error;

        bool succeeded() const noexcept { return error.isEmpty(); }
    };

    static constexpr int maxRedirects = 3;

    static size_t getByteCap (Kind kind) noexcept;

    static Result get (const juce::String& url, Kind kind, const OnlineEndpoints& endpoints);

private:
    SxHttpFetch() = delete;
};
