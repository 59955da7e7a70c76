/*
 * Turns a URL and its options into a JUCE input stream, letting through http and https alone and
 * removing Host lines from the caller's headers first.
 */
#include "app/WebRequest.h"

juce::String WebRequest::withoutHostLines (const juce::String& headers)
{
    juce::StringArray kept;

    // The name before the colon is compared trimmed and without case: " HOST : a" is dropped,
    // "X-Host: a" stays.
    for (const auto& line : juce::StringArray::fromLines (headers))
        if (! line.trimStart().upToFirstOccurrenceOf (":", false, false).trim().equalsIgnoreCase ("Host"))
            kept.add (line);

    kept.removeEmptyStrings();
    // The last line gets its line break too, so further headers can be appended directly.
    return kept.isEmpty() ? juce::String() : kept.joinIntoString ("\r\n") + "\r\n";
}

std::unique_ptr<juce::InputStream> WebRequest::open (const juce::URL& url, const Options& options)
{
    using Handling = juce::URL::ParameterHandling;

    // The framework would open a local file for a file URL and libcurl speaks many other schemes.
    const auto scheme = url.getScheme().toLowerCase();

    if (scheme != "http" && scheme != "https")
        return nullptr;

    const auto handling = options.usePost ? Handling::inPostData : Handling::inAddress;
    // JUCE takes a negative time-out as no limit at all, so zero and negative values are both
    // replaced.
    const auto timeOut = options.timeOutMs > 0 ? options.timeOutMs : defaultTimeOutMs;

    return url.createInputStream (juce::URL::InputStreamOptions (handling)
                                      .withExtraHeaders (withoutHostLines (options.extraHeaders))
                                      .withConnectionTimeoutMs (timeOut)
                                      .withResponseHeaders (options.responseHeaders)
                                      .withStatusCode (options.statusCode)
                                      .withNumRedirectsToFollow (options.numRedirectsToFollow)
                                      .withProgressCallback (options.progress));
}
