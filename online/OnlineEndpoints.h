#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

//==============================================================================
/** Scheme, host and port of an address: what decides whether a download may reach it. */
struct OnlineOrigin
{
    juce::String scheme; ///< "http" or "https", lower case
    juce::String host;   ///< lower case
    int port = 0;        ///< the scheme's default port when the address names none

    bool operator== (const OnlineOrigin& other) const
    {
        return scheme == other.scheme && host == other.host && port == other.port;
    }

    /** "scheme://host:port". */
    juce::String toString() const;

    /** The origin of an http or https address; none for any other scheme, an address with user
        information, or one that does not parse. */
    static std::optional<OnlineOrigin> ofUrl (const juce::String& url);
};

//==============================================================================
/**
    Where the online content comes from and how long a download may take: the build's settings
    (the maker's server), or a loopback server's in tests.
*/
struct OnlineEndpoints
{
    /** The news list's address. */
    juce::String newsListUrl;

    /** The promotion's notification document (its scheme a build setting, https unless set). */
    juce::String notificationUrl;

    /** Only these origins are ever requested, redirects included. */
    std::vector<OnlineOrigin> allowedOrigins;

    int connectTimeoutMs = 10000;
    int deadlineMs = 30000;

    /** Certificates to trust instead of the system's (tests); the system's when it does not exist. */
    juce::File caFile;

    /** Whether the address is http or https and its origin is one of the allowed ones. */
    bool isAllowed (const juce::String& url) const;

    /** The build's server and origins (cmake settings TESSALY_ONLINE_*; without origins, only the
        server over https). With $TESSALY_ONLINE_SERVER_URL set ("scheme://host:port"), that server
        and only it instead. */
    static OnlineEndpoints fromBuildSettings();

    static constexpr const char* serverOverrideVariable = "TESSALY_ONLINE_SERVER_URL";

    /** Everything from one server, e.g. "http://127.0.0.1:40123": the news list and the notification
        on it and only it allowed. */
    static OnlineEndpoints forServer (const juce::String& schemeHostAndPort);

    /** The path of the news list on the server. */
    static constexpr const char* newsListPath = "/news_inapp/desktop.newslist";

    /** The path of the notification document on the server. */
    static constexpr const char* notificationPath = "/notify/MacOS.korvaNotification";
};
