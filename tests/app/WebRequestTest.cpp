// What the program's web requests put on the wire, read back from a real loopback server's socket.

#include "app/WebRequest.h"
#include "harness/TestHarness.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <regex>

using namespace tessaly::test;

namespace
{
// Each test gets its own fixture object and so its own server, whose recorded requests and
// connection count hold nothing from other tests.
class WebRequests : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (server.isRunning()); }

    /** Sends the request, reads the whole answer, and returns what the server received. */
    RawHttpRequest send (const juce::URL& url, bool usePost, const juce::String& headers = {})
    {
        WebRequest::Options options;
        options.usePost = usePost;
        options.extraHeaders = headers;
        options.timeOutMs = 5000;
        int status = 0;
        // status is declared before the stream, so it outlives the stream that was opened with its
        // address.
        options.statusCode = &status;

        // The server keeps the requests of a test, so a new one is recognised by the count: in the
        // third multipart round before is 2 and the wait is for 3.
        const auto before = server.getRequests().size();
        auto stream = WebRequest::open (url, options);
        EXPECT_NE (stream, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the null case is
        // reported above and skipped here.
        if (stream != nullptr)
        {
            EXPECT_EQ (stream->readEntireStreamAsString(), "ok");
        }
        EXPECT_EQ (status, 200);
        EXPECT_TRUE (server.waitForRequests (before + 1, 5000));

        const auto requests = server.getRequests();
        // If nothing new arrived, an empty request goes back, and the caller's checks fail instead
        // of passing on the previous request.
        return requests.size() > before ? RawHttpRequest::parse (requests.back()) : RawHttpRequest {};
    }

    juce::URL formUrl() const
    {
        // The values hold a space and an ampersand. Left as it is, the ampersand would split n
        // into two parameters, so 1&2 has to travel as 1%262.
        return juce::URL (server.getUrl ("/notify"))
            .withParameter ("product", "Tessaly Pro")
            .withParameter ("n", "1&2");
    }

    LoopbackHttpServer server;
};
} // namespace

TEST_F (WebRequests, AGetCarriesNoContentHeadersAndNoAddedLine)
{
    const auto request = send (formUrl(), false);

    EXPECT_EQ (request.requestLine, "GET /notify?product=Tessaly%20Pro&n=1%262 HTTP/1.1");
    EXPECT_EQ (request.countHeaders ("Content-Type"), 0);
    EXPECT_EQ (request.countHeaders ("Content-length"), 0);
    EXPECT_EQ (request.countHeaders ("Connection"), 0);
    EXPECT_EQ (request.countHeaders ("Host"), 1);
    EXPECT_EQ (request.headerValue ("Host"), "127.0.0.1:" + std::to_string (server.getPort()));
    for (const auto& line : request.headerLines)
        EXPECT_FALSE (line.empty());
    EXPECT_TRUE (request.body.empty());
}

TEST_F (WebRequests, AnUrlEncodedPostCarriesContentTypeLengthAndKeepAliveInThatOrder)
{
    const auto request = send (formUrl(), true);

    // The parameters move out of the URL: the request line has no query and the body carries the
    // same encoded text.
    EXPECT_EQ (request.requestLine, "POST /notify HTTP/1.1");
    EXPECT_EQ (request.body, "product=Tessaly%20Pro&n=1%262");

    const auto type = request.indexOfHeader ("Content-Type");
    const auto length = request.indexOfHeader ("Content-length");
    const auto connection = request.indexOfHeader ("Connection");
    // A missing header must stop the test here, because the three positions are used as indexes
    // below.
    ASSERT_GE (type, 0);
    ASSERT_GE (length, 0);
    ASSERT_GE (connection, 0);
    EXPECT_LT (type, length);
    EXPECT_LT (length, connection);

    EXPECT_EQ (request.headerLines[(size_t) type], "Content-Type: application/x-www-form-urlencoded");
    // The count is of the encoded bytes: 29 for this body, 24 up to and including "n=" and 5 for
    // "1%262".
    EXPECT_EQ (request.headerLines[(size_t) length], "Content-length: " + std::to_string (request.body.size()));
    EXPECT_EQ (request.headerLines[(size_t) connection], "Connection: keep-alive");
    EXPECT_EQ (request.countHeaders ("Content-Type"), 1);
    EXPECT_EQ (request.countHeaders ("Content-length"), 1);
    EXPECT_EQ (request.countHeaders ("Connection"), 1);

    // Exactly one Host line, libcurl's from the URL; none of the maker's.
    EXPECT_EQ (request.countHeaders ("Host"), 1);
    EXPECT_EQ (request.headerValue ("Host"), "127.0.0.1:" + std::to_string (server.getPort()));
}

TEST_F (WebRequests, CallerHeadersAreKeptExceptAHostLine)
{
    struct Case
    {
        const char* headers;
        const char* expectedType;
    };
    // A content type from the caller, in whatever letter case and on the first or second line,
    // replaces the form default. The trailing line break of the second case must not turn into a
    // blank line, which would push the headers after it into the body. The last case names no
    // type, so the default stays while its Host line is dropped.
    const Case cases[] = {
        { "content-type: text/plain", "text/plain" },
        { "CONTENT-TYPE: application/json\r\n", "application/json" },
        { "X-Product: Tessaly\r\nContent-Type: text/xml", "text/xml" },
        { "Host: evil.example\r\nX-Product: Tessaly", "application/x-www-form-urlencoded" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.headers);
        const auto request = send (juce::URL (server.getUrl ("/p")).withPOSTData ("a=1"), true, c.headers);
        EXPECT_EQ (request.countHeaders ("Content-Type"), 1);
        EXPECT_EQ (request.headerValue ("Content-Type"), c.expectedType);
        EXPECT_EQ (request.countHeaders ("Host"), 1);
        EXPECT_EQ (request.headerValue ("Host"), "127.0.0.1:" + std::to_string (server.getPort()));
        EXPECT_EQ (request.headerValue ("Connection"), "keep-alive");
        EXPECT_EQ (request.body, "a=1");
    }
}

TEST_F (WebRequests, AMultipartPostHasALowerCaseHexBoundaryAndEndsTheBody)
{
    const juce::MemoryBlock picture ("PNG-bytes", 9);
    const auto url = juce::URL (server.getUrl ("/upload"))
                         .withParameter ("name", "sea")
                         .withDataToUpload ("picture", "sea.png", picture, "image/png");

    for (int attempt = 0; attempt < 3; ++attempt) // three draws of the boundary
    {
        const auto request = send (url, true);
        const auto type = request.headerValue ("Content-Type");
        const std::string prefix = "multipart/form-data; boundary=";
        ASSERT_EQ (type.rfind (prefix, 0), 0u) << type;
        const auto boundary = type.substr (prefix.size());

        // The first digit may not be 0, so a boundary such as 0a1 fails where a1 passes.
        EXPECT_TRUE (std::regex_match (boundary, std::regex ("[1-9a-f][0-9a-f]*"))) << boundary;
        EXPECT_EQ (request.countHeaders ("Content-Type"), 1);
        EXPECT_EQ (request.headerValue ("Connection"), "keep-alive");
        EXPECT_EQ (request.countHeaders ("Content-Length"), 1);
        EXPECT_EQ (request.headerValue ("Content-Length"), std::to_string (request.body.size()));
        EXPECT_EQ (request.countHeaders ("Host"), 1);

        // The boundary comes from the header just received, so the body matches only if both use
        // the same draw. The length checked above includes the line break after the closing
        // boundary.
        const auto expectedBody =
            "--" + boundary + "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nsea\r\n--" + boundary +
            "\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"sea.png\"\r\n" +
            "Content-Type: image/png\r\nContent-Transfer-Encoding: binary\r\n\r\nPNG-bytes\r\n--" + boundary + "--\r\n";
        EXPECT_EQ (request.body, expectedBody);
    }
}

TEST_F (WebRequests, AServerThatClosesOrStaysSilentGivesNoStreamWithinTheTimeOut)
{
    struct Case
    {
        const char* name;
        LoopbackHttpServer::Behaviour behaviour;
    };
    const Case cases[] = {
        { "accepts and closes at once", LoopbackHttpServer::Behaviour::closeAtOnce },
        { "accepts and never answers", LoopbackHttpServer::Behaviour::staySilent },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.setBehaviour (c.behaviour);

        WebRequest::Options options;
        options.usePost = true;
        // One second is the limit under test; the 5 seconds allowed below leave room for a slow
        // machine and still fail a call that far outlasts its limit.
        options.timeOutMs = 1000;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto stream = WebRequest::open (formUrl(), options);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

        EXPECT_EQ (stream, nullptr);
        EXPECT_LT (elapsed, 5000.0);
    }
}

TEST_F (WebRequests, OnlyHttpAndHttpsUrlsAreOpened)
{
    const auto local = getTemporaryHome().getChildFile ("local.txt");
    // The file really exists, so a null stream does not come from there being nothing to read.
    ASSERT_TRUE (local.replaceWithText ("local"));

    for (const auto& text : { juce::URL (local).toString (false), juce::String ("ftp://127.0.0.1/x") })
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (WebRequest::open (juce::URL (text), {}), nullptr);
    }
    EXPECT_EQ (server.getConnectionCount(), 0);
}
