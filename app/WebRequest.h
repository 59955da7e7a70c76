#pragma once

#include <juce_core/juce_core.h>

#if ! defined(TESSALY_JUCE_PATCH_0006_POST_KEEP_ALIVE)
#error "Build against the patched JUCE copy: patches/juce/0006-post-connection-keep-alive.patch"
#endif

#include <functional>

//==============================================================================
/**
    The one way the program opens a web request: the framework's URL stream over libcurl, with
    certificate checks on.

    What goes over the socket for a POST is the framework's body and content headers (url-encoded
    parameters with "Content-Type: application/x-www-form-urlencoded" unless the caller's headers
    name a content type, then "Content-length: "; or a multipart/form-data body), followed by one
    "Connection: keep-alive" line (our framework patch). The only Host line is libcurl's, from the
    URL: a Host line among the caller's headers is dropped. A GET carries no added line.
*/
struct WebRequest
{
    /** Used when a caller gives no positive time-out, so a silent server can never hang a caller. */
    static constexpr int defaultTimeOutMs = 30000;

    struct Options
    {
        bool usePost = false;
        juce::String extraHeaders;
        int timeOutMs = defaultTimeOutMs;
        juce::StringPairArray* responseHeaders = nullptr;
        int* statusCode = nullptr;
        int numRedirectsToFollow = 5;
        /** Told of the POST body's progress (bytes sent, total); false cancels. */
        std::function<bool (int, int)> progress;
    };

    /** The response stream, or none when the request failed (the stream reported an error,
        the connection closed or timed out) or the URL is not http or https. */
    static std::unique_ptr<juce::InputStream> open (const juce::URL& url, const Options& options);

    /** The caller's header lines without any Host line. */
    static juce::String withoutHostLines (const juce::String& headers);
};
