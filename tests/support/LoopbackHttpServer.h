#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::test
{

//==============================================================================
/**
    A small HTTP/1.1 server on 127.0.0.1 (an ephemeral port) for tests of the program's requests.

    It keeps every request exactly as the bytes arrived on its socket (request line, header lines
    and body), so a test sees what the client really sent, not what our code meant to send. One
    connection at a time, each answered and closed. It can also accept and close at once, or accept
    and never answer, to test a client's time-outs. Routes answer single paths in their own way (a
    status, headers, a delay, a stall, a cut, a close without reply, a trickle or a redirect), and a
    log keeps the method, path, query and headers of every request.
*/
class LoopbackHttpServer
{
public:
    enum class Behaviour
    {
        respond,     ///< read the whole request, record it, answer with the set response
        closeAtOnce, ///< accept the connection and close it without reading or answering
        staySilent   ///< read and record the request, then hold the connection open unanswered
    };

    /** Binds and starts listening; isRunning() tells whether that worked. */
    LoopbackHttpServer();
    ~LoopbackHttpServer();

    bool isRunning() const noexcept { return listenSocket >= 0; }
    int getPort() const noexcept { return port; }

    /** "http://127.0.0.1:<port>" followed by the path (which should start with "/"). */
    juce::String getUrl (const juce::String& path = "/") const;

    /** How one path is answered (matched without the query). */
    struct Route
    {
        int status = 200;
        std::string body;
        std::string contentType = "application/octet-stream";
        std::vector<std::pair<std::string, std::string>> headers; ///< further header lines
        int delayMs = 0;                                          ///< waits this long before answering
        bool stall = false;                                       ///< never answers and keeps the connection open
        long long cutAfterBytes = -1;   ///< sends only this many bytes of the answer, then closes
        bool closeWithoutReply = false; ///< closes once the request has arrived
        int trickleIntervalMs = 0;      ///< sends the answer one byte at a time, this far apart
        std::string redirectTo;         ///< answers 302 with this Location (status and body unused)
        bool sendLength = true;         ///< without it the body ends where the connection closes
    };

    /** Once any route is set, a path without one is answered 404 (else the set response applies). */
    void setRoute (const std::string& path, Route route);
    void clearRoutes();

    struct LoggedRequest
    {
        std::string method, path, query;
        std::vector<std::string> headerLines;
    };

    std::vector<LoggedRequest> getLog() const;

    /** The logged paths, each with "?" and its query when it had one, oldest first. */
    std::vector<std::string> getRequestedPaths() const;

    void setBehaviour (Behaviour newBehaviour);
    void setResponse (int status, const std::string& body, const std::string& contentType = "text/plain");

    /** The raw bytes of every request received so far, oldest first. */
    std::vector<std::string> getRequests() const;

    /** Waits until at least count requests were recorded; false on time-out. */
    bool waitForRequests (size_t count, int timeoutMs) const;

    /** Connections accepted so far (also those closed at once). */
    int getConnectionCount() const noexcept { return connections.load(); }

private:
    void run();
    void serve (int connection);
    bool readRequest (int connection, std::string& raw);
    void answer (int connection, const Route& route);
    /** Waits up to the time; false when the server is stopping. */
    bool pause (int milliseconds) const;

    int listenSocket = -1;
    int wakePipe[2] { -1, -1 };
    int port = 0;
    std::thread thread;
    std::atomic<int> connections { 0 };

    mutable std::mutex lock;
    mutable std::condition_variable requestArrived;
    std::vector<std::string> requests;
    std::vector<LoggedRequest> log;
    std::map<std::string, Route> routes;
    std::vector<int> silentConnections;
    Behaviour behaviour = Behaviour::respond;
    int responseStatus = 200;
    std::string responseBody = "ok";
    std::string responseType = "text/plain";

    JUCE_DECLARE_NON_COPYABLE (LoopbackHttpServer)
};

//==============================================================================
/** A raw request split into its parts, for assertions about exact lines. */
struct RawHttpRequest
{
    std::string requestLine;
    std::vector<std::string> headerLines; ///< in the order sent, without CR LF
    std::string body;

    static RawHttpRequest parse (const std::string& raw);

    /** How many header lines have this name (compared ignoring case). */
    int countHeaders (const std::string& name) const;

    /** The value of the first header of this name, trimmed; empty when absent. */
    std::string headerValue (const std::string& name) const;

    /** The position of the first header of this name in headerLines, or -1. */
    int indexOfHeader (const std::string& name) const;
};

} // namespace tessaly::test
