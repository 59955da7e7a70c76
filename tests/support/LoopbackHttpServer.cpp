/*
 * Serves canned HTTP answers on the loopback address and records what clients sent. One background
 * thread accepts connections and handles them one after another: read the request, log it, choose
 * a route, then answer, stall or close. Callers set behaviour, responses and routes from their own
 * threads, and read the logs back as copies, all under one mutex. A byte written to the wake pipe
 * ends the thread and cuts short its pauses. RawHttpRequest does the parsing for the server and
 * offers header lookups that ignore case.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>

namespace tessaly::test
{

namespace
{
    // Applies to each wait for bytes, not to a request as a whole, so a slow but steady client is
    // not cut off.
    constexpr int ioTimeoutMs = 5000;
    constexpr size_t maxRequestBytes = 16 * 1024 * 1024;

    std::string lowerCase (std::string text)
    {
        // The unsigned char parameter matters: std::tolower is undefined for negative values,
        // which a plain char above 127 can be.
        std::transform (text.begin(), text.end(), text.begin(),
                        [] (unsigned char c) { return (char) std::tolower (c); });
        return text;
    }

    std::string trimmed (const std::string& text)
    {
        const auto first = text.find_first_not_of (" \t");
        // Text made only of blanks has no first character to keep, so it is handled before the
        // subtraction below.
        if (first == std::string::npos)
            return {};
        return text.substr (first, text.find_last_not_of (" \t") - first + 1);
    }

    bool sendAll (int connection, const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size())
        {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
            // could end the whole process. A send may also take only part of the bytes, hence the
            // loop.
            const auto n = ::send (connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += (size_t) n;
        }
        return true;
    }

    /** Reads what is there within the time-out; false on close, error or time-out. */
    bool readSome (int connection, std::string& into)
    {
        pollfd pfd { connection, POLLIN, 0 };
        if (::poll (&pfd, 1, ioTimeoutMs) <= 0)
            return false;
        char buffer[8192];
        const auto n = ::recv (connection, buffer, sizeof (buffer), 0);
        if (n <= 0)
            return false;
        into.append (buffer, (size_t) n);
        return true;
    }

    const char* reasonPhrase (int status)
    {
        switch (status)
        {
            case 200:
                return "OK";
            case 400:
                return "Bad Request";
            case 302:
                return "Found";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
        }
    }
} // namespace

LoopbackHttpServer::LoopbackHttpServer()
{
    // Made before the thread exists, because run and pause both poll its read end and the
    // destructor writes to the other.
    if (::pipe (wakePipe) != 0)
        return;

    const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;

    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof (address);

    if (::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0 || ::listen (fd, 8) != 0 ||
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length) != 0)
    {
        ::close (fd);
        return;
    }

    port = ntohs (address.sin_port);
    // Port and socket must be set before the thread starts, since run polls listenSocket straight
    // away. On the early returns above no thread is started, and the destructor's joinable check
    // covers that.
    listenSocket = fd;
    thread = std::thread ([this] { run(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    if (thread.joinable())
    {
        const char stop = 1;
        [[maybe_unused]] const auto written = ::write (wakePipe[1], &stop, 1);
        // The join must come before the closing below: until then the thread may still use these
        // descriptors or add to silentConnections, which is read here without the lock.
        thread.join();
    }

    for (auto fd : { listenSocket, wakePipe[0], wakePipe[1] })
        if (fd >= 0)
            ::close (fd);

    for (auto fd : silentConnections)
        ::close (fd);
}

juce::String LoopbackHttpServer::getUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (port) + path;
}

void LoopbackHttpServer::setBehaviour (Behaviour newBehaviour)
{
    const std::lock_guard<std::mutex> guard (lock);
    behaviour = newBehaviour;
}

void LoopbackHttpServer::setResponse (int status, const std::string& body, const std::string& contentType)
{
    // Status, body and type change under one lock, so a request never gets a mix of old and new.
    // They are used only while no routes are set.
    const std::lock_guard<std::mutex> guard (lock);
    responseStatus = status;
    responseBody = body;
    responseType = contentType;
}

void LoopbackHttpServer::setRoute (const std::string& path, Route route)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Setting a path again replaces its earlier route. Once one route exists, paths without their
    // own get a 404.
    routes[path] = std::move (route);
}

void LoopbackHttpServer::clearRoutes()
{
    const std::lock_guard<std::mutex> guard (lock);
    routes.clear();
}

std::vector<LoopbackHttpServer::LoggedRequest> LoopbackHttpServer::getLog() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return log;
}

std::vector<std::string> LoopbackHttpServer::getRequestedPaths() const
{
    std::vector<std::string> paths;
    // getLog takes the lock itself, so it must not be held here: std::mutex cannot be locked twice
    // by one thread. A target such as "/a?" comes back as "/a", because its query is empty.
    for (const auto& entry : getLog())
        paths.push_back (entry.query.empty() ? entry.path : entry.path + "?" + entry.query);
    return paths;
}

bool LoopbackHttpServer::pause (int milliseconds) const
{
    pollfd pfd { wakePipe[0], POLLIN, 0 };
    // True when the full time passed, false when the stop byte arrived or poll failed. The byte is
    // not read from the pipe, so later pauses and the loop in run still see it.
    return ::poll (&pfd, 1, milliseconds) == 0;
}

std::vector<std::string> LoopbackHttpServer::getRequests() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return requests;
}

bool LoopbackHttpServer::waitForRequests (size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (lock);
    // Returns at once if enough requests are already recorded, and false if the time runs out
    // first. The count covers requests since the server started.
    return requestArrived.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                    [&] { return requests.size() >= count; });
}

void LoopbackHttpServer::run()
{
    for (;;)
    {
        pollfd fds[2] { { listenSocket, POLLIN, 0 }, { wakePipe[0], POLLIN, 0 } };

        if (::poll (fds, 2, -1) < 0)
            continue;

        // Checked before the listening socket, so a stop wins over connections still waiting.
        if (fds[1].revents != 0)
            return;

        if ((fds[0].revents & POLLIN) == 0)
            continue;

        const int connection = ::accept4 (listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;

        ++connections;
        // Runs on this same thread, so a delayed or trickled answer holds up the next connection.
        serve (connection);
    }
}

void LoopbackHttpServer::serve (int connection)
{
    Behaviour mode;
    {
        const std::lock_guard<std::mutex> guard (lock);
        mode = behaviour;
    }

    // Decided before anything is read, and even when routes are set. Such a connection is counted
    // but leaves no entry in the request logs.
    if (mode == Behaviour::closeAtOnce)
    {
        ::close (connection);
        return;
    }

    std::string raw;
    const bool complete = readRequest (connection, raw);

    // Parsed even when reading failed, so a partial request can still be logged. It is not
    // answered, though.
    const auto parsed = RawHttpRequest::parse (raw);
    LoggedRequest entry;
    {
        const auto& line = parsed.requestLine;
        const auto firstSpace = line.find (' ');
        // For "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, giving a target of 6 characters,
        // "/a?b=1", then path "/a" and query "b=1". Without a second space the length is huge and
        // substr stops at the end of the line.
        const auto secondSpace = firstSpace == std::string::npos ? std::string::npos : line.find (' ', firstSpace + 1);
        entry.method = line.substr (0, firstSpace);
        const auto target = firstSpace == std::string::npos
                                ? std::string()
                                : line.substr (firstSpace + 1, secondSpace - firstSpace - 1);
        const auto question = target.find ('?');
        entry.path = target.substr (0, question);
        entry.query = question == std::string::npos ? std::string() : target.substr (question + 1);
        entry.headerLines = parsed.headerLines;
    }

    std::optional<Route> route;
    {
        const std::lock_guard<std::mutex> guard (lock);
        if (! raw.empty())
        {
            // Both lists grow together under the lock, so the same index means the same request in
            // each. This happens before the answer is sent, so a client that has its reply can
            // rely on the entry being there.
            requests.push_back (raw);
            log.push_back (entry);
        }

        if (! routes.empty())
        {
            // The lookup uses the path without its query. Routes take priority over staySilent and
            // the general response.
            const auto found = routes.find (entry.path);
            if (found != routes.end())
                route = found->second;
            else
            {
                route = Route();
                route->status = 404;
                route->body = "not found";
            }
        }
        else if (behaviour == Behaviour::staySilent)
        {
            route = Route();
            route->stall = true;
        }
        else
        {
            route = Route();
            route->status = responseStatus;
            route->body = responseBody;
            route->contentType = responseType;
        }
    }
    requestArrived.notify_all();

    if (route->stall)
    {
        const std::lock_guard<std::mutex> guard (lock);
        // The socket stays open without a reply until the destructor closes it, while the thread
        // moves on to the next client.
        silentConnections.push_back (connection);
        return;
    }

    if (complete && ! route->closeWithoutReply)
        answer (connection, *route);

    ::shutdown (connection, SHUT_WR);
    ::close (connection);
}

void LoopbackHttpServer::answer (int connection, const Route& route)
{
    if (route.delayMs > 0 && ! pause (route.delayMs))
        return;

    std::string head;
    std::string body = route.body;
    // A redirect overrides the route's status, body and content type, but its extra headers are
    // still added below.
    if (! route.redirectTo.empty())
    {
        head = "HTTP/1.1 302 Found\r\nLocation: " + route.redirectTo + "\r\n";
        body = "moved";
    }
    else
    {
        head = "HTTP/1.1 " + std::to_string (route.status) + " " + reasonPhrase (route.status) +
               "\r\nContent-Type: " + route.contentType + "\r\n";
    }

    for (const auto& [name, value] : route.headers)
        head += name + ": " + value + "\r\n";

    if (route.sendLength)
        head += "Content-Length: " + std::to_string (body.size()) + "\r\n";

    auto bytes = head + "Connection: close\r\n\r\n" + body;

    // The cut comes after Content-Length was worked out, so the header still announces the full
    // body. The limit counts head bytes too: 0 sends nothing, and a negative value turns the cut
    // off.
    if (route.cutAfterBytes >= 0 && (size_t) route.cutAfterBytes < bytes.size())
        bytes.resize ((size_t) route.cutAfterBytes);

    if (route.trickleIntervalMs <= 0)
    {
        sendAll (connection, bytes);
        return;
    }

    // One byte per send, with a pause after each. It stops early when the client is gone or the
    // server is shutting down.
    for (char c : bytes)
        if (! sendAll (connection, std::string (1, c)) || ! pause (route.trickleIntervalMs))
            return;
}

bool LoopbackHttpServer::readRequest (int connection, std::string& raw)
{
    // Position of the blank line that ends the head, so the body starts at headEnd + 4. With
    // headEnd 40 and a Content-Length of 10, reading goes on until raw holds 54 bytes.
    size_t headEnd;
    while ((headEnd = raw.find ("\r\n\r\n")) == std::string::npos)
        if (raw.size() > maxRequestBytes || ! readSome (connection, raw))
            return false;

    const auto head = RawHttpRequest::parse (raw.substr (0, headEnd + 4));
    const auto lengthText = head.headerValue ("Content-Length");
    const size_t bodyLength = lengthText.empty() ? 0 : (size_t) std::strtoull (lengthText.c_str(), nullptr, 10);

    // Refused from the announced length alone, before any more of the body is read.
    if (bodyLength > maxRequestBytes)
        return false;

    // A client that waits for the interim answer before it sends a larger body.
    if (lowerCase (head.headerValue ("Expect")) == "100-continue" && raw.size() < headEnd + 4 + bodyLength)
        sendAll (connection, "HTTP/1.1 100 Continue\r\n\r\n");

    while (raw.size() < headEnd + 4 + bodyLength)
        if (! readSome (connection, raw))
            return false;

    return true;
}

//==============================================================================
RawHttpRequest RawHttpRequest::parse (const std::string& raw)
{
    RawHttpRequest request;
    const auto headEnd = raw.find ("\r\n\r\n");
    const auto head = raw.substr (0, headEnd == std::string::npos ? raw.size() : headEnd);

    size_t start = 0;
    bool first = true;
    // The "<=" lets an empty head still give one empty request line. For "GET / HTTP/1.1\r\nHost:
    // x", 23 characters long, start goes 0, 16, 25 and the loop ends after two lines.
    while (start <= head.size())
    {
        auto end = head.find ("\r\n", start);
        if (end == std::string::npos)
            end = head.size();
        const auto line = head.substr (start, end - start);
        if (first)
            request.requestLine = line;
        else
            request.headerLines.push_back (line);
        first = false;
        start = end + 2;
    }

    // Without the blank line the body stays empty, and all the text is treated as head.
    if (headEnd != std::string::npos)
        request.body = raw.substr (headEnd + 4);

    return request;
}

int RawHttpRequest::indexOfHeader (const std::string& name) const
{
    const auto wanted = lowerCase (name);
    for (size_t i = 0; i < headerLines.size(); ++i)
    {
        const auto colon = headerLines[i].find (':');
        // Lines without a colon never match. The name is compared up to the colon without
        // trimming, so "Host : x" is not found as "Host".
        if (colon != std::string::npos && lowerCase (headerLines[i].substr (0, colon)) == wanted)
            return (int) i;
    }
    return -1;
}

int RawHttpRequest::countHeaders (const std::string& name) const
{
    const auto wanted = lowerCase (name);
    int count = 0;
    for (const auto& line : headerLines)
    {
        const auto colon = line.find (':');
        if (colon != std::string::npos && lowerCase (line.substr (0, colon)) == wanted)
            ++count;
    }
    return count;
}

std::string RawHttpRequest::headerValue (const std::string& name) const
{
    const auto index = indexOfHeader (name);
    // An absent header and one with a blank value both give an empty string; countHeaders tells
    // them apart.
    if (index < 0)
        return {};
    const auto& line = headerLines[(size_t) index];
    // indexOfHeader only returns lines with a colon, so find succeeds here. Splitting at the first
    // one keeps later colons in the value, as in "Host: localhost:80".
    return trimmed (line.substr (line.find (':') + 1));
}

} // namespace tessaly::test
