// The guarded GET against real sockets: a loopback server for the faults, and openssl's own test
// server for certificate checks.

#include "online/NewsTestSupport.h"

#include "online/SxHttpFetch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

using namespace juce;
using namespace tessaly::test;

extern char** environ;

namespace
{
using Route = LoopbackHttpServer::Route;

Route body (const std::string& text, int status = 200)
{
    Route route;
    route.status = status;
    route.body = text;
    return route;
}
} // namespace

//==============================================================================
TEST_F (NewsTest, FetchNeedsStatus200KeepsToItsCapsAndDeadlineAndOnlyReachesAllowedOrigins)
{
    LoopbackHttpServer otherOrigin;
    ASSERT_TRUE (otherOrigin.isRunning());
    const auto elsewhere = "http://127.0.0.1:" + String (otherOrigin.getPort());
    const auto closedPort = []
    {
        LoopbackHttpServer gone;
        return gone.getPort();
    }();

    using Kind = SxHttpFetch::Kind;
    const auto cap = [] (Kind k) { return SxHttpFetch::getByteCap (k); };

    struct Case
    {
        const char* name;
        std::function<void()> routes;
        String url; ///< a path on the server, or a whole address
        Kind kind;
        int status;        ///< the status seen (0: none)
        const char* error; ///< a fragment of the error, "" for success
        size_t bytes;      ///< the body's size on success
        std::vector<std::string> asked;
        int deadlineMs = 5000;
    };

    const std::string a = "/a";
    const std::vector<Case> cases = {
        { "200", [&] { server.setRoute (a, body ("hello")); }, "/a", Kind::list, 200, "", 5, { a } },
        { "404", [&] { server.setRoute (a, body ("missing", 404)); }, "/a", Kind::list, 404, "status 404", 0, { a } },
        { "500", [&] { server.setRoute (a, body ("oops", 500)); }, "/a", Kind::document, 500, "status 500", 0, { a } },
        { "list at its cap",
          [&] { server.setRoute (a, body (std::string (cap (Kind::list), 'x'))); },
          "/a",
          Kind::list,
          200,
          "",
          cap (Kind::list),
          { a } },
        { "list over its cap",
          [&] { server.setRoute (a, body (std::string (cap (Kind::list) + 1, 'x'))); },
          "/a",
          Kind::list,
          200,
          "larger than 262144",
          0,
          { a } },
        { "document over its cap, no length given",
          [&]
          {
              Route r = body (std::string (cap (Kind::document) + 10, 'x'));
              r.sendLength = false;
              server.setRoute (a, r);
          },
          "/a",
          Kind::document,
          200,
          "larger than 65536",
          0,
          { a } },
        { "compressed bytes are counted as they come",
          [&]
          {
              Route r = body ("\x1f\x8b not really gzip");
              r.headers = { { "Content-Encoding", "gzip" } };
              server.setRoute (a, r);
          },
          "/a",
          Kind::document,
          200,
          "",
          18,
          { a } },
        { "cut short",
          [&]
          {
              Route r = body (std::string (1000, 'x'));
              r.cutAfterBytes = 300;
              server.setRoute (a, r);
          },
          "/a",
          Kind::picture,
          200,
          "transfer closed",
          0,
          { a } },
        { "closed without reply",
          [&]
          {
              Route r;
              r.closeWithoutReply = true;
              server.setRoute (a, r);
          },
          "/a",
          Kind::list,
          0,
          "Empty reply",
          0,
          { a } },
        { "stall past the deadline",
          [&]
          {
              Route r;
              r.stall = true;
              server.setRoute (a, r);
          },
          "/a",
          Kind::list,
          0,
          "imed out",
          0,
          { a },
          800 },
        { "one byte a second",
          [&]
          {
              Route r = body ("slow body");
              r.trickleIntervalMs = 1000;
              server.setRoute (a, r);
          },
          "/a",
          Kind::list,
          0,
          "imed out",
          0,
          { a },
          1500 },
        { "delay inside the deadline",
          [&]
          {
              Route r = body ("late");
              r.delayMs = 300;
              server.setRoute (a, r);
          },
          "/a",
          Kind::list,
          200,
          "",
          4,
          { a } },
        { "redirects on the same origin",
          [&]
          {
              Route r;
              r.redirectTo = "/b";
              server.setRoute (a, r);
              Route s;
              s.redirectTo = url ("/c").toStdString();
              server.setRoute ("/b", s);
              server.setRoute ("/c", body ("there"));
          },
          "/a",
          Kind::list,
          200,
          "",
          5,
          { a, "/b", "/c" } },
        { "more than three redirects",
          [&]
          {
              for (auto [from, to] : { std::pair { "/a", "/b" }, { "/b", "/c" }, { "/c", "/d" }, { "/d", "/e" } })
              {
                  Route r;
                  r.redirectTo = to;
                  server.setRoute (from, r);
              }
              server.setRoute ("/e", body ("never"));
          },
          "/a",
          Kind::list,
          302,
          "too many redirects",
          0,
          { a, "/b", "/c", "/d" } },
        { "redirect to another origin",
          [&]
          {
              Route r;
              r.redirectTo = elsewhere.toStdString() + "/x";
              server.setRoute (a, r);
          },
          "/a",
          Kind::list,
          302,
          "not allowed",
          0,
          { a } },
        { "redirect to a file",
          [&]
          {
              Route r;
              r.redirectTo = "file:///etc/passwd";
              server.setRoute (a, r);
          },
          "/a",
          Kind::list,
          302,
          "not allowed",
          0,
          { a } },
        { "another origin", [&] {}, elsewhere + "/a", Kind::list, 0, "not an allowed address", 0, {} },
        { "file", [&] {}, "file:///etc/passwd", Kind::list, 0, "not an allowed address", 0, {} },
        { "data", [&] {}, "data:text/plain,hello", Kind::list, 0, "not an allowed address", 0, {} },
        { "ftp",
          [&] {},
          "ftp://127.0.0.1:" + String (server.getPort()) + "/a",
          Kind::list,
          0,
          "not an allowed address",
          0,
          {} },
        { "user information",
          [&] {},
          "http://me:secret@127.0.0.1:" + String (server.getPort()) + "/a",
          Kind::list,
          0,
          "not an allowed address",
          0,
          {} },
        { "https on the http port",
          [&] {},
          "https://127.0.0.1:" + String (server.getPort()) + "/a",
          Kind::list,
          0,
          "not an allowed address",
          0,
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.clearRoutes();
        c.routes();
        const auto before = server.getLog().size();
        endpoints.deadlineMs = c.deadlineMs;

        const auto target = c.url.startsWith ("/") ? url (c.url) : c.url;
        const auto result = SxHttpFetch::get (target, c.kind, endpoints);

        EXPECT_EQ (result.status, c.status);
        if (String (c.error).isEmpty())
        {
            EXPECT_TRUE (result.succeeded()) << result.error;
            EXPECT_EQ (result.bytes.getSize(), c.bytes);
        }
        else
        {
            EXPECT_FALSE (result.succeeded());
            EXPECT_TRUE (result.error.contains (c.error)) << result.error;
            EXPECT_EQ (result.bytes.getSize(), 0u);
        }
        EXPECT_EQ (pathsSince (before), c.asked);
        EXPECT_TRUE (otherOrigin.getLog().empty());
    }

    // Nothing listens on the port: refused at once.
    endpoints = OnlineEndpoints::forServer ("http://127.0.0.1:" + String (closedPort));
    const auto refused = SxHttpFetch::get ("http://127.0.0.1:" + String (closedPort) + "/a", Kind::list, endpoints);
    EXPECT_FALSE (refused.succeeded());
    EXPECT_EQ (refused.status, 0);
}

TEST_F (NewsTest, FetchSendsAPlainGetAndDecodesNothing)
{
    server.setRoute ("/plain", body ("text"));
    ASSERT_TRUE (SxHttpFetch::get (url ("/plain?x=1"), SxHttpFetch::Kind::list, endpoints).succeeded());

    const auto log = server.getLog();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].method, "GET");
    EXPECT_EQ (log[0].path, "/plain");
    EXPECT_EQ (log[0].query, "x=1");
    const auto request = RawHttpRequest::parse (server.getRequests()[0]);
    EXPECT_EQ (request.countHeaders ("Accept-Encoding"), 0) << "no automatic decompression";
    EXPECT_EQ (request.headerValue ("Host"), "127.0.0.1:" + std::to_string (server.getPort()));
}

TEST_F (NewsTest, ThreadsAFetchEndsWhenItsThreadIsAskedToExit)
{
    Route stall;
    stall.stall = true;
    server.setRoute ("/slow", stall);
    endpoints.deadlineMs = 60000;

    struct Fetcher : public Thread
    {
        Fetcher (const String& u, const OnlineEndpoints& e) : Thread ("fetch"), address (u), where (e) {}
        void run() override { result = SxHttpFetch::get (address, SxHttpFetch::Kind::list, where); }
        String address;
        OnlineEndpoints where;
        SxHttpFetch::Result result;
    } fetcher (url ("/slow"), endpoints);

    fetcher.startThread();
    ASSERT_TRUE (server.waitForRequests (1, 5000));
    fetcher.signalThreadShouldExit();
    ASSERT_TRUE (fetcher.waitForThreadToExit (10000)) << "well before the minute's deadline";
    EXPECT_EQ (fetcher.result.error, "stopped");
}

//==============================================================================
namespace
{
int freeLoopbackPort()
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    socklen_t length = sizeof (address);
    ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));
    ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
    ::close (fd);
    return ntohs (address.sin_port);
}

bool accepts (int port)
{
    const int fd = ::socket (AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    address.sin_port = htons ((uint16_t) port);
    const bool ok = ::connect (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address)) == 0;
    ::close (fd);
    return ok;
}

/** openssl's test server, serving the files of a folder over TLS, until it goes. */
class TlsFileServer
{
public:
    TlsFileServer (const File& folder, const File& certificate, const File& key) : port (freeLoopbackPort())
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addchdir_np (&actions, folder.getFullPathName().toRawUTF8());
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);

        const std::vector<std::string> args { "openssl", "s_server",
                                              "-quiet",  "-WWW",
                                              "-accept", std::to_string (port),
                                              "-cert",   certificate.getFullPathName().toStdString(),
                                              "-key",    key.getFullPathName().toStdString() };
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back (const_cast<char*> (arg.c_str()));
        argv.push_back (nullptr);

        if (posix_spawnp (&pid, "openssl", &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~TlsFileServer()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool waitUntilListening() const
    {
        return pid > 0 && pumpUntil ([this] { return accepts (port); }, 10000);
    }

    const int port;

private:
    pid_t pid = -1;
};

/** A self-signed certificate for the name, made by openssl in the folder; false when that failed. */
bool makeCertificate (const File& folder, const String& name, const String& subjectAltName)
{
    ChildProcess openssl;
    const StringArray args { "openssl",  "req",
                             "-x509",    "-newkey",
                             "rsa:2048", "-nodes",
                             "-days",    "2",
                             "-subj",    "/CN=" + name,
                             "-addext",  "subjectAltName=" + subjectAltName,
                             "-keyout",  folder.getChildFile ("key.pem").getFullPathName(),
                             "-out",     folder.getChildFile ("cert.pem").getFullPathName() };
    return openssl.start (args, 0) && openssl.waitForProcessToFinish (30000) && openssl.getExitCode() == 0;
}
} // namespace

TEST_F (NewsTest, HttpsFetchTrustsTheGivenCertificateOnlyForTheHostItNames)
{
    struct Case
    {
        const char* name;
        const char* subject;
        const char* altName;
        bool useCaFile;
        bool succeeds;
    };

    const Case cases[] = {
        { "certificate for 127.0.0.1, trusted", "127.0.0.1", "IP:127.0.0.1", true, true },
        { "certificate for another host", "other.example", "DNS:other.example", true, false },
        { "certificate not trusted", "127.0.0.1", "IP:127.0.0.1", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto folder = home.getChildFile ("tls").getNonexistentSibling();
        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile ("hello.txt").replaceWithText ("over tls"));
        ASSERT_TRUE (makeCertificate (folder, c.subject, c.altName));

        TlsFileServer tls (folder, folder.getChildFile ("cert.pem"), folder.getChildFile ("key.pem"));
        ASSERT_TRUE (tls.waitUntilListening());

        auto secure = OnlineEndpoints::forServer ("https://127.0.0.1:" + String (tls.port));
        secure.caFile = c.useCaFile ? folder.getChildFile ("cert.pem") : File();
        const auto result = SxHttpFetch::get ("https://127.0.0.1:" + String (tls.port) + "/hello.txt",
                                              SxHttpFetch::Kind::document, secure);

        EXPECT_EQ (result.succeeded(), c.succeeds) << result.error;
        EXPECT_EQ (result.bytes.toString(), c.succeeds ? "over tls" : "");
        if (! c.succeeds)
        {
            EXPECT_EQ (result.status, 0) << "nothing is read from a peer that is not trusted";
        }
    }
}

TEST (OnlineEndpoints, TheBuildsServerIsTheOneOriginAndAddressesAreComparedByOrigin)
{
    // The suite's environment names a loopback server; the build's own is read without it.
    const juce::String suiteServer (std::getenv (OnlineEndpoints::serverOverrideVariable));
    EXPECT_TRUE (suiteServer.startsWith ("http://127.0.0.1:"));
    const auto suite = OnlineEndpoints::fromBuildSettings();
    EXPECT_EQ (suite.newsListUrl, suiteServer + OnlineEndpoints::newsListPath);
    ASSERT_EQ (suite.allowedOrigins.size(), 1u);
    EXPECT_EQ (suite.allowedOrigins[0].host, "127.0.0.1");
    EXPECT_EQ (suite.deadlineMs, 30000);

    ::unsetenv (OnlineEndpoints::serverOverrideVariable);
    const auto build = OnlineEndpoints::fromBuildSettings();
    ::setenv (OnlineEndpoints::serverOverrideVariable, suiteServer.toRawUTF8(), 1);
    const auto list = OnlineOrigin::ofUrl (build.newsListUrl);
    ASSERT_TRUE (list.has_value());
    EXPECT_EQ (list->scheme, "https");
    EXPECT_EQ (list->port, 443);
    EXPECT_TRUE (build.newsListUrl.endsWith ("/news_inapp/desktop.newslist"));
    EXPECT_TRUE (build.isAllowed (build.newsListUrl));
    EXPECT_EQ (build.connectTimeoutMs, 10000);
    EXPECT_EQ (build.deadlineMs, 30000);

    const auto loopback = OnlineEndpoints::forServer ("http://127.0.0.1:8080");
    struct Case
    {
        const char* url;
        bool allowed;
    };
    for (const auto& c :
         { Case { "http://127.0.0.1:8080/a.nw", true }, Case { "HTTP://127.0.0.1:8080/a", true },
           Case { "http://127.0.0.1/a", false }, Case { "https://127.0.0.1:8080/a", false },
           Case { "http://localhost:8080/a", false }, Case { "http://127.0.0.1:8080@evil.example/a", false },
           Case { "http://u@127.0.0.1:8080/a", false }, Case { "file:///tmp/a", false },
           Case { "http://127.0.0.1:8080/a b", false }, Case { "", false } })
    {
        SCOPED_TRACE (c.url);
        EXPECT_EQ (loopback.isAllowed (c.url), c.allowed);
    }
}
