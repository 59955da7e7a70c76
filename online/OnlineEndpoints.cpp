/*
 * Builds the addresses for the online requests and decides whether a given address is allowed.
 * libcurl's URL parser reduces an address to its origin, meaning scheme, host and port, and
 * isAllowed looks that up in allowedOrigins. Either fromBuildSettings or forServer fills that list
 * together with the two request addresses.
 */
#include "online/OnlineEndpoints.h"

#include <cstdlib>

#include <curl/curl.h>

#include <memory>

namespace
{
struct UrlHandleDeleter
{
    void operator() (CURLU* handle) const { curl_url_cleanup (handle); }
};

// A failed lookup and a missing part both come back as an empty string, which the tests in ofUrl
// rely on.
juce::String part (CURLU* handle, CURLUPart which, unsigned int flags = 0)
{
    char* text = nullptr;
    if (curl_url_get (handle, which, &text, flags) != CURLUE_OK || text == nullptr)
        return {};

    const auto result = juce::String::fromUTF8 (text);
    // curl_url_get allocates the text, so it is freed here once result holds its own copy.
    curl_free (text);
    return result;
}
} // namespace

juce::String OnlineOrigin::toString() const { return scheme + "://" + host + ":" + juce::String (port); }

std::optional<OnlineOrigin> OnlineOrigin::ofUrl (const juce::String& url)
{
    // Control characters and spaces never belong in an address we would request.
    if (url.isEmpty() || url.containsAnyOf (juce::String::charToString (' ') + "\t\r\n\\"))
        return std::nullopt;

    std::unique_ptr<CURLU, UrlHandleDeleter> handle (curl_url());
    if (handle == nullptr || curl_url_set (handle.get(), CURLUPART_URL, url.toRawUTF8(), 0) != CURLUE_OK)
        return std::nullopt;

    OnlineOrigin origin;
    origin.scheme = part (handle.get(), CURLUPART_SCHEME).toLowerCase();
    if (origin.scheme != "http" && origin.scheme != "https")
        return std::nullopt;

    if (part (handle.get(), CURLUPART_USER).isNotEmpty() || part (handle.get(), CURLUPART_PASSWORD).isNotEmpty())
        return std::nullopt;

    // Lower case, like the scheme, so that spelling makes no difference when origins are compared.
    origin.host = part (handle.get(), CURLUPART_HOST).toLowerCase();
    // The default-port flag makes an https address without a port equal to one that names 443. An
    // empty port text would read as 0 and be refused below.
    origin.port = part (handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).getIntValue();

    if (origin.host.isEmpty() || origin.port <= 0 || origin.port > 65535)
        return std::nullopt;

    return origin;
}

bool OnlineEndpoints::isAllowed (const juce::String& url) const
{
    const auto origin = OnlineOrigin::ofUrl (url);
    if (! origin)
        return false;

    for (const auto& allowed : allowedOrigins)
        if (allowed == *origin)
            return true;

    return false;
}

OnlineEndpoints OnlineEndpoints::fromBuildSettings()
{
    // A machine without the maker's server (an offline install, the test suite) names another one.
    if (const auto* other = std::getenv (serverOverrideVariable); other != nullptr && *other != 0)
    {
        // The paths are appended directly, so trailing slashes are removed first.
        auto endpoints = forServer (juce::String::fromUTF8 (other).trimCharactersAtEnd ("/"));
        endpoints.connectTimeoutMs = TESSALY_ONLINE_CONNECT_TIMEOUT_MS;
        endpoints.deadlineMs = TESSALY_ONLINE_DEADLINE_MS;
        return endpoints;
    }

    OnlineEndpoints endpoints;
    endpoints.newsListUrl = juce::String ("https://") + TESSALY_ONLINE_SERVER + newsListPath;
    endpoints.notificationUrl =
        juce::String (TESSALY_ONLINE_NOTIFICATION_SCHEME) + "://" + TESSALY_ONLINE_SERVER + notificationPath;
    endpoints.connectTimeoutMs = TESSALY_ONLINE_CONNECT_TIMEOUT_MS;
    endpoints.deadlineMs = TESSALY_ONLINE_DEADLINE_MS;

    // Entries that do not yield an origin are skipped.
    for (const auto& entry : juce::StringArray::fromTokens (TESSALY_ONLINE_ALLOWED_ORIGINS, ";", ""))
        if (const auto origin = OnlineOrigin::ofUrl (entry.trim() + "/"))
            endpoints.allowedOrigins.push_back (*origin);

    // With no usable entry, the two request addresses supply the list; the isAllowed test keeps an
    // origin they share from being added twice.
    if (endpoints.allowedOrigins.empty())
        for (const auto& url : { endpoints.newsListUrl, endpoints.notificationUrl })
            if (const auto server = OnlineOrigin::ofUrl (url); server && ! endpoints.isAllowed (url))
                endpoints.allowedOrigins.push_back (*server);

    return endpoints;
}

OnlineEndpoints OnlineEndpoints::forServer (const juce::String& schemeHostAndPort)
{
    OnlineEndpoints endpoints;
    endpoints.newsListUrl = schemeHostAndPort + newsListPath;
    endpoints.notificationUrl = schemeHostAndPort + notificationPath;

    // If the server text yields no origin, the list stays empty and isAllowed refuses every
    // address.
    if (const auto origin = OnlineOrigin::ofUrl (schemeHostAndPort + "/"))
        endpoints.allowedOrigins.push_back (*origin);

    return endpoints;
}
