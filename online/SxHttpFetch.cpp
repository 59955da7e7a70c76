/*
 * Downloads one address in a loop whose passes each make a single libcurl request. A pass checks
 * the address against the allowed origins, works out the time left, and then either returns a
 * result or goes round again with a redirect's target. During the request libcurl calls receive,
 * which collects the body up to the cap, and progress, which ends the request when the thread
 * should exit. The deadline spans the passes, while the handle and the Transfer are new in each.
 */
#include "online/SxHttpFetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace
{
struct EasyHandleDeleter
{
    void operator() (CURL* handle) const { curl_easy_cleanup (handle); }
};

// State of one request. overCap lets get tell a stop made by receive from other write errors.
struct Transfer
{
    juce::MemoryOutputStream body;
    size_t cap = 0;
    bool overCap = false;
};

size_t receive (char* data, size_t size, size_t count, void* context)
{
    auto& transfer = *static_cast<Transfer*> (context);
    const size_t bytes = size * count;

    // The piece that would pass the cap is refused whole: with a cap of 65536 and 65000 bytes
    // held, 1000 more stop the transfer. A body of exactly the cap is accepted.
    if (transfer.body.getDataSize() + bytes > transfer.cap)
    {
        transfer.overCap = true;
        return 0; // makes libcurl end the transfer with a write error
    }

    transfer.body.write (data, bytes);
    return bytes;
}

int progress (void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A value other than 0 makes libcurl abort. On a thread that is not a juce::Thread the
    // question yields false, so only the time limits end the request there.
    return juce::Thread::currentThreadShouldExit() ? 1 : 0;
}

void initialiseCurlOnce()
{
    // Threads that arrive together wait here until libcurl's global setup is complete.
    static std::once_flag once;
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}
} // namespace

size_t SxHttpFetch::getByteCap (Kind kind) noexcept
{
    switch (kind)
    {
        case Kind::list:
            return 256 * 1024;
        case Kind::document:
            return 64 * 1024;
        case Kind::picture:
            return 8 * 1024 * 1024;
    }
    // For a value outside the enum: with a cap of 0, receive refuses the first byte.
    return 0;
}

SxHttpFetch::Result SxHttpFetch::get (const juce::String& firstUrl, Kind kind, const OnlineEndpoints& endpoints)
{
    initialiseCurlOnce();

    Result result;
    const auto started = juce::Time::getMillisecondCounterHiRes();
    juce::String url = firstUrl;

    for (int redirects = 0;; ++redirects)
    {
        // Inside the loop, so a redirect's target is checked before anything is sent to it.
        if (! endpoints.isAllowed (url))
        {
            result.error = redirects == 0 ? "not an allowed address: " + url
                                          : "redirect to an address that is not allowed: " + url;
            return result;
        }

        // One deadline for the whole download, redirects included.
        const auto left = (long) endpoints.deadlineMs - (long) (juce::Time::getMillisecondCounterHiRes() - started);
        // With a deadline of 30000 ms and 12000 spent on a redirect, the next request gets 18000.
        // Zero must not go further, because libcurl takes a time-out of 0 as no limit.
        if (left <= 0)
        {
            result.error = "timed out";
            return result;
        }

        std::unique_ptr<CURL, EasyHandleDeleter> curl (curl_easy_init());
        if (curl == nullptr)
        {
            result.error = "no HTTP client";
            return result;
        }

        // New in each pass, so a redirect's own body neither counts against the cap nor ends up in
        // the result.
        Transfer transfer;
        transfer.cap = getByteCap (kind);
        char errorText[CURL_ERROR_SIZE] = {};

        auto* h = curl.get();
        curl_easy_setopt (h, CURLOPT_URL, url.toRawUTF8());
        curl_easy_setopt (h, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt (h, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt (h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // libcurl must not follow redirects itself, or their targets would miss the isAllowed
        // check.
        curl_easy_setopt (h, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for time-outs, which does not go with several threads.
        curl_easy_setopt (h, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt (h, CURLOPT_CONNECTTIMEOUT_MS, (long) endpoints.connectTimeoutMs);
        curl_easy_setopt (h, CURLOPT_TIMEOUT_MS, left);
        curl_easy_setopt (h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        // Ends early when the server announces too large a size; receive covers bodies of
        // unannounced length.
        curl_easy_setopt (h, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) transfer.cap);
        curl_easy_setopt (h, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt (h, CURLOPT_SSL_VERIFYHOST, 2L);
        if (endpoints.caFile.existsAsFile())
            curl_easy_setopt (h, CURLOPT_CAINFO, endpoints.caFile.getFullPathName().toRawUTF8());
        curl_easy_setopt (h, CURLOPT_WRITEFUNCTION, receive);
        curl_easy_setopt (h, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt (h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt (h, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt (h, CURLOPT_ERRORBUFFER, errorText);

        const auto code = curl_easy_perform (h);

        long status = 0;
        curl_easy_getinfo (h, CURLINFO_RESPONSE_CODE, &status);
        result.status = (int) status;

        // Tested before the general error, since a stop by receive would otherwise be reported as
        // a mere write error.
        if (transfer.overCap || code == CURLE_FILESIZE_EXCEEDED)
        {
            result.error = "larger than " + juce::String ((juce::int64) transfer.cap) + " bytes";
            return result;
        }

        if (code == CURLE_ABORTED_BY_CALLBACK)
        {
            result.error = "stopped";
            return result;
        }

        if (code != CURLE_OK)
        {
            result.error =
                errorText[0] != 0 ? juce::String::fromUTF8 (errorText) : juce::String (curl_easy_strerror (code));
            return result;
        }

        if (status >= 300 && status < 400)
        {
            char* location = nullptr;
            // With following switched off, libcurl still resolves the target to a full address.
            // The text belongs to the handle, so it is copied into url before the handle is freed.
            curl_easy_getinfo (h, CURLINFO_REDIRECT_URL, &location);
            if (location == nullptr)
            {
                result.error = "redirect without a location";
                return result;
            }
            // Redirects 0, 1 and 2 are followed and a fourth ends here, so at most four requests
            // are made.
            if (redirects >= maxRedirects)
            {
                result.error = "too many redirects";
                return result;
            }
            url = juce::String::fromUTF8 (location);
            continue;
        }

        // Other success codes, such as 204 or 206, count as errors too.
        if (status != 200)
        {
            result.error = "status " + juce::String (status);
            return result;
        }

        result.bytes = transfer.body.getMemoryBlock();
        return result;
    }
}
