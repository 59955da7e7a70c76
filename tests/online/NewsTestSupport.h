/*
 * Gives a news test a temporary home, a controlled environment and a loopback HTTP server, then
 * runs a news controller against them. The serve functions publish a list, item documents and
 * generated JPEG pictures; their absolute addresses contain the server's port, so the sandbox must
 * be set up first. A controller from makeController reports into one shared recorder, and
 * runDownload knows a download has ended when that recorder grows. runStart drops its controller
 * afterwards, so two starts in one test share the files under the home but no controller state.
 */
#pragma once

#include "online/OnlineEndpoints.h"
#include "online/SxNewsController.h"
#include "online/SxNewsControllerCallback.h"
#include "online/SxNewsObject.h"

#include "app/SettingsTestSupport.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPropertySet.h"
#include "support/LoopbackHttpServer.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::test
{
//==============================================================================
/** A JPEG of one colour. */
inline std::string jpegBytes (int width, int height, juce::Colour colour)
{
    // The image is created without clearing, so its pixels are undefined until the clear on the
    // next line fills the whole area.
    juce::Image picture (juce::Image::RGB, width, height, false);
    picture.clear (picture.getBounds(), colour);
    juce::MemoryOutputStream out;
    SxJPEGImageFormat().writeImageToStream (picture, out);
    // The length is passed explicitly because JPEG data contains zero bytes, at which a plain C
    // string would end.
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

/** A news document in the stored-set form, as the maker's server gives it. */
inline std::string newsDocument (int id, const juce::String& imageUrl, const juce::String& navigateUrl,
                                 const juce::String& blacklist = {}, const juce::String& whitelist = {})
{
    SxPropertySet set;
    set.setIntValue ("newsID", id);
    set.setStringValue ("imageURL", imageUrl);
    set.setStringValue ("navigateToURL", navigateUrl);
    set.setStringValue ("blacklistString", blacklist);
    set.setStringValue ("whitelistString", whitelist);
    return set.createPlistXml()->toString().toStdString();
}

/** Tells what the news controller reported, and on which thread. */
struct RecordingNewsCallback : public SxNewsControllerCallback
{
    // Records the report as text, so 2 items with 1 unseen become "count 2/1" and a test can
    // compare whole sequences of calls.
    void newsCountChanged (int total, int unseen) override
    {
        calls.add ("count " + juce::String (total) + "/" + juce::String (unseen));
        // Once a report has come on another thread the flag stays false, whatever thread later
        // reports use. Calls to openURL do not affect it.
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    void openURL (const juce::String& url) override { calls.add ("open " + url); }

    juce::StringArray calls;
    bool onMessageThread = true;
};

//==============================================================================
/** An empty home, no proxies, and a loopback server the endpoints point at; fixtures call
    setUpSandbox first and tearDownSandbox last. */
class NewsSandbox
{
protected:
    // Returns void because gtest's ASSERT macros need that. The order matters: the environment is
    // redirected before a test makes its controller, and the endpoints are built last from the
    // running server's port.
    void setUpSandbox()
    {
        // A sibling name not yet in use keeps files left by an earlier run out of this test.
        home = getTemporaryHome().getChildFile ("news").getNonexistentSibling();
        ASSERT_TRUE (home.createDirectory());

        // Each variable gets its own folder named after the part behind the first underscore:
        // XDG_CONFIG_HOME points to "CONFIG_HOME" under the home.
        for (auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
            environment.push_back (std::make_unique<ScopedEnvironment> (
                variable, home.getChildFile (juce::String (variable).fromFirstOccurrenceOf ("_", false, false))
                              .getFullPathName()));

        // Both spellings are unset, since HTTP clients differ in which one they read. A proxy
        // taken from the developer's environment would otherwise receive the loopback requests.
        for (auto* variable : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
            environment.push_back (std::make_unique<ScopedEnvironment> (variable, std::nullopt));
        environment.push_back (std::make_unique<ScopedEnvironment> ("no_proxy", juce::String ("127.0.0.1,localhost")));

        ASSERT_TRUE (server.isRunning());
        endpoints = OnlineEndpoints::forServer (origin());
        // These limits stay well below the 20000 ms that runDownload waits, so a stalled request
        // can fail and be reported before the test gives up.
        endpoints.connectTimeoutMs = 2000;
        endpoints.deadlineMs = 5000;
    }

    void tearDownSandbox()
    {
        // The overrides are dropped before the folders they name are deleted.
        environment.clear();
        home.deleteRecursively();
    }

    juce::String origin() const { return "http://127.0.0.1:" + juce::String (server.getPort()); }
    juce::String url (const juce::String& path) const { return origin() + path; }
    juce::File newsFolder() const { return SxPaths::getProductDataFolder().getChildFile ("News"); }

    /** The list at its path. */
    void serveList (const std::string& text)
    {
        LoopbackHttpServer::Route route;
        route.body = text;
        route.contentType = "text/plain";
        server.setRoute (OnlineEndpoints::newsListPath, route);
    }

    /** "/news/<id>.nw" and its picture "/pictures/<id>.jpg", linking to "https://example.org/<id>". */
    void serveItem (int id, const juce::String& blacklist = {}, const juce::String& whitelist = {},
                    juce::Colour colour = juce::Colours::orange)
    {
        LoopbackHttpServer::Route document;
        // The document names its picture by absolute address on this server, so both routes must
        // use the same id.
        document.body = newsDocument (id, url ("/pictures/" + juce::String (id) + ".jpg"),
                                      "https://example.org/" + juce::String (id), blacklist, whitelist);
        document.contentType = "application/xml";
        server.setRoute ("/news/" + std::to_string (id) + ".nw", document);

        LoopbackHttpServer::Route picture;
        picture.body = jpegBytes (750, 254, colour);
        picture.contentType = "image/jpeg";
        server.setRoute ("/pictures/" + std::to_string (id) + ".jpg", picture);
    }

    std::string itemLine (int id) const { return url ("/news/" + juce::String (id) + ".nw").toStdString(); }

    /** A controller of the test's product, callback the recorder. */
    std::unique_ptr<SxNewsController> makeController (const juce::String& bundleIdentifier = "com.korvalab.tessalypro")
    {
        auto controller =
            std::make_unique<SxNewsController> (SxNewsProduct { "Tessaly Pro", bundleIdentifier }, endpoints);
        // The controller gets the address of a fixture member, so it must not outlive the fixture.
        // Controllers that are locals of a test body are gone before TearDown runs.
        controller->callback = &recorder;
        return controller;
    }

    /** Starts the download and waits for its report; false when none came. */
    bool runDownload (SxNewsController& controller)
    {
        // The count is taken before the start, so a report that arrives while startNewsDownload is
        // still running is noticed too. Any new recorder entry ends the wait, an opened address
        // included.
        const int before = recorder.calls.size();
        controller.startNewsDownload();
        return pumpUntil ([&] { return recorder.calls.size() > before; }, 20000);
    }

    /** One start of the program: a new controller's download. */
    bool runStart (const juce::String& bundleIdentifier = "com.korvalab.tessalypro")
    {
        auto controller = makeController (bundleIdentifier);
        return runDownload (*controller);
    }

    /** The cache files' names, sorted. */
    juce::StringArray cacheFiles() const
    {
        juce::StringArray names;
        // The search is recursive and gives paths relative to the news folder, so a file in a
        // subfolder shows as one.
        for (const auto& file : newsFolder().findChildFiles (juce::File::findFiles, true, "*"))
            names.add (file.getRelativePathFrom (newsFolder()));
        // Directory order depends on the file system; the case-sensitive sort makes the result
        // comparable with a fixed list.
        names.sort (false);
        return names;
    }

    /** The paths requested since the log held `from` entries. */
    std::vector<std::string> pathsSince (size_t from) const
    {
        // Both iterators must come from one vector, hence the local variable. The start is clamped
        // to its size, so with 3 logged paths a `from` of 5 gives an empty result.
        auto paths = server.getRequestedPaths();
        return { paths.begin() + (std::ptrdiff_t) std::min (from, paths.size()), paths.end() };
    }

    juce::String lastCall() const
    {
        return recorder.calls.isEmpty() ? juce::String() : recorder.calls.strings.getLast();
    }

    juce::File home;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
    LoopbackHttpServer server;
    OnlineEndpoints endpoints;
    RecordingNewsCallback recorder;
};

/** Each test in its own sandbox. */
class NewsTest : public testing::Test, public NewsSandbox
{
protected:
    void SetUp() override { setUpSandbox(); }
    void TearDown() override { tearDownSandbox(); }
};
} // namespace tessaly::test
