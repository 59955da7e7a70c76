// The news download against a loopback server: the cache, the counts, what is requested and what is
// not, the product lists, download faults and damaged cache files.

#include "online/NewsTestSupport.h"

#include "online/SxSetupNewsObjects.h"

#include "imaging/SxPlistReader.h"
#include "toolkit/SxImageButton.h"

#include <algorithm>

using namespace juce;
using namespace tessaly::test;

namespace
{
// Serves a list, item documents and pictures from a loopback server, runs controllers against it,
// and judges each run by three records: the recorder's calls, the files in the news folder and the
// paths in the server log. Calls and log pile up over the runs of a test, so a step clears the
// calls and notes the log size first, then asks pathsSince for what came later. The news folder
// outlives a controller, which lets a second one, or runStart, stand for the next start of the
// program. Routes must be set before the run that uses them.
bool contains (const std::vector<std::string>& paths, const std::string& path)
{
    return std::find (paths.begin(), paths.end(), path) != paths.end();
}

// Gives nullopt when the reader finds no XML, so a test can tell a damaged file from an empty set;
// rootName is then left as it was. The root tells the two kinds of file apart: KorvaNews for a
// stored item, KorvaNotificationMaster for the viewed list.
std::optional<SxPropertySet> readSet (const File& file, String* rootName = nullptr)
{
    const auto xml = SxPlistReader::parse (file.loadFileAsString());
    if (xml == nullptr)
        return std::nullopt;
    if (rootName != nullptr)
        *rootName = xml->getTagName();
    SxPropertySet set;
    set.restoreFromPlistXml (*xml);
    return set;
}
} // namespace

//==============================================================================
TEST_F (NewsTest, AListOfTwoItemsIsCachedCountedOrderedAndNotFetchedAgain)
{
    serveItem (42);
    // Teal sets this picture apart from that of 42, so the orange pixel checked further down also
    // shows that the two pictures were not mixed up.
    serveItem (7, {}, {}, Colours::teal);
    // The empty line in the middle and the \r\n at the end must not count as items: the list has
    // two links, and the count has to stay at two.
    serveList (itemLine (42) + "\n\n" + itemLine (7) + "\r\n");

    auto controller = makeController();
    ASSERT_TRUE (runDownload (*controller));
    // The first number is the items shown, the second those not yet viewed. The whole array is
    // compared, so a second report from the same download would fail too.
    EXPECT_EQ (recorder.calls, StringArray ({ "count 2/2" }));

    // The names are in text order, where "42" comes before "7". A News.plist would be listed here
    // as well, so this also shows that a download alone writes no viewed list.
    EXPECT_EQ (cacheFiles(), StringArray ({ "42.newsObject", "7.newsObject" }));
    // Stops the test on a wrong size, since the next two lines would index past the end.
    ASSERT_EQ (controller->getShownItems().size(), 2u);
    EXPECT_EQ (controller->getShownItems()[0]->newsID, 42);
    EXPECT_EQ (controller->getShownItems()[1]->newsID, 7);
    for (auto& item : controller->getShownItems())
    {
        ASSERT_NE (item->imageButton, nullptr);
        EXPECT_EQ (item->imageButton->getName(), "mainImageButton");
    }

    // The stored form: root, encoding, line width and the seven keys.
    const auto file = newsFolder().getChildFile ("42.newsObject");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    String root;
    const auto stored = readSet (file, &root);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (root, "KorvaNews");
    EXPECT_EQ (stored->getValue ("newsID"), "42");
    // The stored address is the whole line of the list, not the name cut from it.
    EXPECT_EQ (stored->getValue ("newsURL"), String (itemLine (42)));
    EXPECT_EQ (stored->getValue ("imageURL"), url ("/pictures/42.jpg"));
    EXPECT_EQ (stored->getValue ("navigateToURL"), "https://example.org/42");
    // Item 42 is served without product lists, so only the presence of the two keys is checked:
    // they are written even when there is nothing to put in them.
    EXPECT_TRUE (stored->containsKey ("blacklistString"));
    EXPECT_TRUE (stored->containsKey ("whitelistString"));
    MemoryBlock jpeg;
    // This is JUCE's own text form of a memory block, which starts with the byte count and a dot.
    // A standard Base64 decoder would not read it.
    ASSERT_TRUE (jpeg.fromBase64Encoding (stored->getValue ("image")));
    const auto picture = ImageFileFormat::loadFrom (jpeg.getData(), jpeg.getSize());
    // 750 by 254 is twice the 375 by 127 of a pop-over row.
    EXPECT_EQ (picture.getWidth(), 750);
    EXPECT_EQ (picture.getHeight(), 254);
    const auto pixel = picture.getPixelAt (300, 100);
    // JPEG is lossy, so each channel may be off by up to 3.
    EXPECT_NEAR (pixel.getRed(), Colours::orange.getRed(), 3) << "the cached picture is the item's";
    EXPECT_NEAR (pixel.getGreen(), Colours::orange.getGreen(), 3);
    EXPECT_NEAR (pixel.getBlue(), Colours::orange.getBlue(), 3);

    // A second start with the same list asks for the list only; the cache gives the pictures.
    const auto before = server.getLog().size();
    recorder.calls.clear();
    // The first controller still holds its items in memory. A new one has to get them from the
    // folder, which is what this part is about.
    auto second = makeController();
    ASSERT_TRUE (runDownload (*second));
    EXPECT_EQ (pathsSince (before), std::vector<std::string> { OnlineEndpoints::newsListPath });
    EXPECT_EQ (recorder.calls, StringArray ({ "count 2/2" }));
    ASSERT_EQ (second->getShownItems().size(), 2u);
    EXPECT_EQ (second->getShownItems()[0]->image.getWidth(), 750);
    EXPECT_EQ (second->getShownItems()[1]->navigateToURL, "https://example.org/7");

    // A list without 7 deletes its cache file.
    serveList (itemLine (42));
    recorder.calls.clear();
    ASSERT_TRUE (runStart());
    EXPECT_EQ (recorder.calls, StringArray ({ "count 1/1" }));
    EXPECT_EQ (cacheFiles(), StringArray ({ "42.newsObject" }));
}

// The ids are picked so that sorting them as text would fail: the largest text first would give
// 64, 3, 15, 120, while the numbers give 120, 64, 15, 3.
TEST_F (NewsTest, ItemsAreShownLargestIdFirstWhateverTheListOrder)
{
    for (int id : { 3, 120, 15, 64 })
        serveItem (id);
    // A lone \r stands between 120 and 15. If it did not end a line, those two would run together
    // and four items would not come out.
    serveList (itemLine (3) + "\n" + itemLine (120) + "\r" + itemLine (15) + "\n" + itemLine (64));

    auto controller = makeController();
    ASSERT_TRUE (runDownload (*controller));

    std::vector<int> ids;
    for (auto& item : controller->getShownItems())
        ids.push_back (item->newsID);
    EXPECT_EQ (ids, (std::vector<int> { 120, 64, 15, 3 }));
}

//==============================================================================
TEST_F (NewsTest, BlackAndWhiteListsDecideByFragmentsOfTheBundleIdentifier)
{
    // One served item and one program identity: the two lists go into the document of item 9, the
    // identifier is what the start is run as, and shown is the expected verdict.
    struct Case
    {
        const char* blacklist;
        const char* whitelist;
        const char* identifier;
        bool shown;
    };

    // A list is split at commas, and each entry is trimmed and looked for inside the identifier,
    // ignoring case. "other.app, KorvaLab.TessalyPro" gives two fragments, and the second is found
    // in com.korvalab.tessalypro, so the item is hidden. An empty entry is found in any text,
    // which is why "a,,b" matches com.example.anything. A list that is empty as a whole decides
    // nothing.
    const Case cases[] = {
        { "", "", "com.korvalab.tessalypro", true },
        { "  TESSALY ", "", "com.korvalab.tessalypro", false }, // case and spaces do not matter
        { "other.app, KorvaLab.TessalyPro", "", "com.korvalab.tessalypro", false },
        { "other.app", "", "com.korvalab.tessalypro", true },
        { "", "lumeral", "com.korvalab.tessalypro", false }, // a white list names others
        { "", " lumeral ,  TessalyPro ", "com.korvalab.tessalypro", true },
        { "a,,b", "", "com.korvalab.tessalypro", false }, // an empty entry hides it everywhere
        { "other,", "", "com.example.anything", false },  // so does a trailing comma
        { "", "a,,b", "com.example.anything", true },     // and lets it through everywhere
        { "", "lumeral,", "com.example.anything", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (String (c.blacklist) + " | " + c.whitelist + " | " + c.identifier);
        // A case that shows item 9 leaves its file behind, and a cached item is not fetched again.
        // Without this the next case would be judged by the lists of the one before.
        newsFolder().deleteRecursively();
        recorder.calls.clear();
        serveItem (9, c.blacklist, c.whitelist);
        serveList (itemLine (9));

        ASSERT_TRUE (runStart (c.identifier));
        // A hidden item is left out of both numbers, and the next check shows that it is not
        // stored either.
        EXPECT_EQ (lastCall(), c.shown ? "count 1/1" : "count 0/0");
        EXPECT_EQ (newsFolder().getChildFile ("9.newsObject").existsAsFile(), c.shown);
    }
}

// Works on text alone, so it needs neither the sandbox nor the server. The name also becomes the
// name of the cache file (42.nw is kept as 42.newsObject), so a component that is not a plain name
// comes back empty.
TEST (NewsNames, ALineGivesItsLastPathComponentWithoutExtensionAndItsLeadingDigits)
{
    struct Case
    {
        const char* line;
        const char* name;
        int id;
    };

    // The query and the fragment go first, then the extension: "7-spring_sale.newsitem?x=1#top"
    // leaves "7-spring_sale", whose leading digits give 7. Without leading digits the id is 0, and
    // a number too large for an int stops at 2147483647 instead of wrapping round. Of a path with
    // "../" steps only the last component counts.
    const Case cases[] = {
        { "https://a.example/news/42.nw", "42", 42 },
        { "https://a.example/n/7-spring_sale.newsitem?x=1#top", "7-spring_sale", 7 },
        { "https://a.example/n/summer.nw", "summer", 0 },
        { "https://a.example/n/99999999999999.nw", "99999999999999", 2147483647 },
        { "https://a.example/n/../../etc/passwd", "passwd", 0 },
        { "https://a.example/n/..%2F..%2Fx.nw", "", 0 }, // not a plain name: skipped
        { "https://a.example/n/a b.nw", "", 0 },
        { "https://a.example/n/", "", 0 },
        { "https://a.example/n/.nw", "", 0 },
        { "https://a.example/n/x.tar.gz", "", 0 }, // "x.tar": a dot stays in the name
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.line);
        EXPECT_EQ (SxNewsObject::nameOfUrl (c.line), c.name);
        // Id 0 does not mean that a line was refused: "summer" has it too. Only the empty name
        // says so.
        EXPECT_EQ (SxNewsObject::idOfName (SxNewsObject::nameOfUrl (c.line)), c.id);
    }

    // Plain digits, but 65 of them: a name can also be refused for its length alone.
    const auto longName = String::repeatedString ("1", 65);
    EXPECT_EQ (SxNewsObject::nameOfUrl ("https://a.example/" + longName + ".nw"), "");
    // \r\n, \r and \n each end a line. Lines with nothing but spaces are dropped and the others
    // trimmed, so " d " comes out as "d".
    EXPECT_EQ (SxSetupNewsObjects::splitLines ("a\r\n\r\nb\rc\n  \n d \n"), StringArray ({ "a", "b", "c", "d" }));
}

//==============================================================================
TEST_F (NewsTest, DownloadFaultsKeepTheCacheAndRequestNothingTheyShouldNot)
{
    // The cache holds item 5 from an earlier start; each case's list names it again.
    serveItem (5);
    serveList (itemLine (5));
    ASSERT_TRUE (runStart());
    ASSERT_EQ (cacheFiles(), StringArray ({ "5.newsObject" }));

    // Same address, different port, and therefore another origin. It has no routes, as only its
    // log matters, and it lives through all the cases so that a request from any one of them would
    // show.
    LoopbackHttpServer otherOrigin;
    ASSERT_TRUE (otherOrigin.isRunning());
    const auto elsewhere = "http://127.0.0.1:" + std::to_string (otherOrigin.getPort());

    // The server is destroyed when the lambda returns, which leaves a port that was free a moment
    // ago and has no listener now. A made-up number could belong to some running service.
    const auto closedPort = []
    {
        LoopbackHttpServer gone;
        return gone.getPort();
    }();

    const std::string list = OnlineEndpoints::newsListPath;
    // A list that arrives without item 5 would delete its cache file, as the first test shows.
    // Naming 5 in front keeps "count 1/1" the right answer even where the list itself is accepted.
    const auto withFive = [&] (const std::string& more) { return itemLine (5) + "\n" + more; };
    // Sets both routes of item 9. Without a second argument the picture is a valid red JPEG, so a
    // case that breaks the document leaves the picture intact.
    const auto item9 = [&] (const std::string& document, const std::string& picture = {})
    {
        LoopbackHttpServer::Route route;
        route.body = document;
        server.setRoute ("/news/9.nw", route);
        LoopbackHttpServer::Route image;
        image.body = picture.empty() ? jpegBytes (40, 40, Colours::red) : picture;
        server.setRoute ("/pictures/9.jpg", image);
    };
    const auto picture9 = url ("/pictures/9.jpg");

    // One fault and the requests it may lead to. The setUp functions hold references to locals of
    // this test, so the cases must not outlive its body.
    struct Case
    {
        const char* name;
        // Runs after the good routes for item 5 and the list are in place, so it only replaces
        // what it wants to break.
        std::function<void()> setUp;
        std::vector<std::string> requested; ///< paths after the list (which is always asked for)
        // Only the stalling case shortens this, so that its wait ends after 1.2 seconds.
        int deadlineMs = 5000;
        // Sends the run to the closed port instead of the server, whose log then stays empty.
        bool refusedPort = false;
    };

    const std::vector<Case> cases = {
        { "list answered 404",
          [&]
          {
              LoopbackHttpServer::Route r;
              r.status = 404;
              server.setRoute (list, r);
          },
          {} },
        { "list answered 500",
          [&]
          {
              LoopbackHttpServer::Route r;
              r.status = 500;
              r.body = withFive ("");
              server.setRoute (list, r);
          },
          {} },
        { "connection refused", [&] {}, {}, 5000, true },
        { "list stalls past the deadline",
          [&]
          {
              LoopbackHttpServer::Route r;
              // The request is taken but never answered, so nothing but the deadline can end the
              // wait.
              r.stall = true;
              server.setRoute (list, r);
          },
          {},
          1200 },
        { "list over its cap", [&] { serveList (withFive (std::string (256 * 1024, 'x'))); }, {} },
        { "list cut short",
          [&]
          {
              LoopbackHttpServer::Route r;
              r.body = withFive (itemLine (9));
              // What did arrive must not be used as a shorter list: items named after the cut
              // would look withdrawn and lose their cache files. No document is asked for after
              // it.
              r.cutAfterBytes = 130;
              server.setRoute (list, r);
          },
          {} },
        { "lines of other schemes and origins",
          [&]
          {
              // None of these may be requested. The first three differ in scheme and the fourth in
              // port; the last has the right host and port but carries a user and password.
              serveList (withFive ("file:///etc/9.nw\ndata:text/plain,9.nw\nftp://127.0.0.1/9.nw\n" + elsewhere +
                                   "/news/9.nw\n"
                                   "http://user:pw@127.0.0.1:" +
                                   std::to_string (server.getPort()) + "/news/9.nw"));
          },
          {} },
        { "document over its cap",
          [&]
          {
              serveList (withFive (itemLine (9)));
              // Spaces after the root element are valid XML, so the document is well formed and
              // can only be refused for its size. The expected paths end with it: its picture is
              // not asked for.
              item9 (newsDocument (9, picture9, "https://example.org/9") + std::string (64 * 1024, ' '));
          },
          { "/news/9.nw" } },
        { "document that is not XML",
          [&]
          {
              serveList (withFive (itemLine (9)));
              item9 ("<plist><dict><key>newsID</key><str");
          },
          { "/news/9.nw" } },
        { "document with a DOCTYPE",
          [&]
          {
              serveList (withFive (itemLine (9)));
              auto doc = newsDocument (9, picture9, "https://example.org/9");
              // Goes directly before the root element, where XML allows it, so the document stays
              // well formed and is refused for the declaration itself. The text must contain
              // "<plist": insert throws if find comes back with npos.
              doc.insert (doc.find ("<plist"), "<!DOCTYPE plist [<!ENTITY x \"y\">]>\n");
              item9 (doc);
          },
          { "/news/9.nw" } },
        { "pictures of other schemes and origins",
          [&]
          {
              // The three documents come from the right server and are all fetched. What they name
              // as a picture is a local file, another origin and inline data, so no picture path
              // follows them in the expected requests.
              serveList (withFive (itemLine (9) + "\n" + itemLine (10) + "\n" + itemLine (11)));
              item9 (newsDocument (9, "file:///etc/hostname", "https://example.org/9"));
              LoopbackHttpServer::Route d10;
              d10.body = newsDocument (10, elsewhere + "/p.jpg", "x");
              server.setRoute ("/news/10.nw", d10);
              LoopbackHttpServer::Route d11;
              d11.body = newsDocument (11, "data:image/jpeg;base64,AAAA", "x");
              server.setRoute ("/news/11.nw", d11);
          },
          { "/news/9.nw", "/news/10.nw", "/news/11.nw" } },
        { "picture that does not decode",
          [&]
          {
              serveList (withFive (itemLine (9)));
              // The document is good, so the picture is requested; only its bytes show that it is
              // unusable, and then the whole item is left out.
              item9 (newsDocument (9, picture9, "https://example.org/9"), "not a picture at all");
          },
          { "/news/9.nw", "/pictures/9.jpg" } },
        { "picture over its cap",
          [&]
          {
              serveList (withFive (itemLine (9)));
              // One byte over 8 MiB, that is 8,388,609 bytes.
              item9 (newsDocument (9, picture9, "https://example.org/9"), std::string (8 * 1024 * 1024 + 1, 'j'));
          },
          { "/news/9.nw", "/pictures/9.jpg" } },
        { "list redirected to another origin",
          [&]
          {
              LoopbackHttpServer::Route r;
              // The redirect is not followed: the list is asked for once here, and the log of the
              // other server stays empty.
              r.redirectTo = elsewhere + list;
              server.setRoute (list, r);
          },
          {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The order counts: drop the routes of the last case, put the good ones in place, let
        // setUp replace some, and only then note the log size and run.
        server.clearRoutes();
        serveItem (5);
        serveList (itemLine (5));
        c.setUp();
        const auto before = server.getLog().size();

        // Built anew for each case, so that a closed port or a short deadline does not carry over
        // into the next one.
        endpoints = OnlineEndpoints::forServer (c.refusedPort ? "http://127.0.0.1:" + String (closedPort) : origin());
        endpoints.deadlineMs = c.deadlineMs;
        recorder.calls.clear();
        ASSERT_TRUE (runStart());

        EXPECT_EQ (recorder.calls, StringArray ({ "count 1/1" })) << "the cached item is shown";
        // Covers both directions: a failed list does not remove 5, and a failed item leaves no 9,
        // 10 or 11 behind.
        EXPECT_EQ (cacheFiles(), StringArray ({ "5.newsObject" }));

        auto expected = c.requested;
        // With the refused port nothing reaches this server, not even the request for the list.
        if (! c.refusedPort)
            expected.insert (expected.begin(), list);
        EXPECT_EQ (pathsSince (before), expected);
        EXPECT_TRUE (otherOrigin.getLog().empty()) << "another origin is never asked";
    }

    EXPECT_FALSE (contains (server.getRequestedPaths(), "/etc/9.nw"));
}

//==============================================================================
TEST_F (NewsTest, DamagedCacheFilesAndViewedListsAreSkippedOrReadAsEmpty)
{
    serveItem (42);
    serveItem (7);
    serveList (itemLine (42) + "\n" + itemLine (7));
    ASSERT_TRUE (runStart());
    ASSERT_EQ (cacheFiles(), StringArray ({ "42.newsObject", "7.newsObject" }));

    // 7's file is cut in half, 42's picture text is garbage, and the viewed list is not XML.
    const auto seven = newsFolder().getChildFile ("7.newsObject");
    const auto text = seven.loadFileAsString();
    // Half of the text leaves its elements unclosed, so this file fails as XML.
    ASSERT_TRUE (seven.replaceWithText (text.substring (0, text.length() / 2)));
    const auto fortyTwo = newsFolder().getChildFile ("42.newsObject");
    auto stored = readSet (fortyTwo);
    ASSERT_TRUE (stored.has_value());
    stored->setStringValue ("image", "!!!!not base64 at all");
    // Written back in the controller's own form with only the picture text changed. The file still
    // parses, and the damage shows only when the picture is read.
    ASSERT_TRUE (fortyTwo.replaceWithText (SxNewsController::plistText (*stored, "KorvaNews")));
    ASSERT_TRUE (newsFolder().getChildFile ("News.plist").replaceWithText ("<plist><dict><key>42Viewed"));
    // No list names item 1. Its file is there to show that a stray one is passed over as well.
    ASSERT_TRUE (newsFolder().getChildFile ("1.newsObject").replaceWithText ("\x01\x02 garbage"));

    // The list does not arrive: nothing is removed, and nothing damaged is shown.
    server.clearRoutes();
    LoopbackHttpServer::Route down;
    // A list that did arrive would lead to deleting 1.newsObject, which it does not name. With 503
    // the run depends on the folder alone.
    down.status = 503;
    server.setRoute (OnlineEndpoints::newsListPath, down);
    recorder.calls.clear();
    auto controller = makeController();
    ASSERT_TRUE (runDownload (*controller));
    EXPECT_EQ (recorder.calls, StringArray ({ "count 0/0" }));
    EXPECT_EQ (cacheFiles(), StringArray ({ "1.newsObject", "42.newsObject", "7.newsObject", "News.plist" }));

    // Opening the (empty) list replaces the damaged viewed list whole.
    controller->markAllNewsViewed();
    String root;
    // The file parses again although there was no item to mark: it is written even for an empty
    // list.
    EXPECT_TRUE (readSet (newsFolder().getChildFile ("News.plist"), &root).has_value());
    EXPECT_EQ (root, "KorvaNotificationMaster");
}

// Two limits follow each other. A list above the byte cap is dropped whole, however good its lines
// are; one below it is cut after its first 100 items.
TEST_F (NewsTest, AHugeListIsCutAtItsCapAndAtAHundredItems)
{
    struct Case
    {
        const char* name;
        std::string list;
        size_t documentsAsked;
    };

    std::string hundredThousand, longLineUnderCap, megabyteLine = std::string (1024 * 1024, 'a') + "\n";
    // Each line ends in a path of at least 13 characters, such as /news/1000.nw, so the text is
    // well over 1.3 MB.
    for (int i = 0; i < 100000; ++i)
        hundredThousand += itemLine (1000 + i) + "\n";
    // 200 KiB and 150 short lines stay below the cap, so here only the limit on items can act.
    longLineUnderCap = std::string (200 * 1024, 'a') + "\n";
    for (int i = 0; i < 150; ++i)
    {
        longLineUnderCap += itemLine (1000 + i) + "\n";
        megabyteLine += itemLine (1000 + i) + "\n";
    }

    const Case cases[] = {
        { "100,000 lines: over the cap, no list", hundredThousand, 0 },
        { "a line of 1 MB: over the cap, no list", megabyteLine, 0 },
        { "a long line and 150 items under the cap: the first 100", longLineUnderCap, 100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        serveList (c.list);
        const auto before = server.getLog().size();
        recorder.calls.clear();
        ASSERT_TRUE (runStart());
        EXPECT_EQ (recorder.calls, StringArray ({ "count 0/0" })) << "no document is served";

        const auto asked = pathsSince (before);
        // One request for the list and one for each document. It also guards the access to
        // asked[1] and asked.back().
        ASSERT_EQ (asked.size(), 1 + c.documentsAsked);
        if (c.documentsAsked > 0)
        {
            // The long line is not an address and does not use up one of the 100 places: the
            // documents run from 1000 to 1000 + 99 = 1099.
            EXPECT_EQ (asked[1], "/news/1000.nw");
            EXPECT_EQ (asked.back(), "/news/1099.nw");
        }
    }
}

//==============================================================================
TEST_F (NewsTest, ThreadsTheUpdateRunsOnTheMessageThreadAfterTheWorkerHasEnded)
{
    for (int id : { 11, 12, 13 })
        serveItem (id);
    serveList (itemLine (11) + "\n" + itemLine (12) + "\n" + itemLine (13));

    auto controller = makeController();
    // Started directly instead of through runDownload, so that the state before the update step
    // can be looked at.
    controller->startNewsDownload();
    EXPECT_TRUE (controller->isDownloading());
    // The message loop has not run since the start, so the update cannot have happened yet,
    // however fast the worker was.
    EXPECT_TRUE (controller->getShownItems().empty()) << "nothing is shown before the update step";

    ASSERT_TRUE (pumpUntil ([&] { return ! recorder.calls.isEmpty(); }, 20000));
    EXPECT_FALSE (controller->isDownloading()) << "the worker has ended and is gone";
    EXPECT_TRUE (recorder.onMessageThread);
    EXPECT_EQ (recorder.calls, StringArray ({ "count 3/3" }));
    for (auto& item : controller->getShownItems())
        EXPECT_NE (item->imageButton, nullptr);

    // A controller deleted while its worker waits on a silent server ends the worker.
    LoopbackHttpServer::Route stall;
    stall.stall = true;
    server.setRoute (OnlineEndpoints::newsListPath, stall);
    const auto asked = server.getLog().size();
    auto leaving = makeController();
    leaving->startNewsDownload();
    // Waits until the request is in the log, so that the worker is really held up by the server
    // when its controller goes.
    ASSERT_TRUE (pumpUntil ([&] { return server.getLog().size() > asked; }, 5000));
    leaving.reset();
    // Gives a message that the worker may have posted the time to arrive. Without it the check
    // below could pass only because nothing was delivered yet.
    pumpFor (50);
    // The one call left is "count 3/3" from the first controller; the recorder was not cleared in
    // between.
    EXPECT_EQ (recorder.calls.size(), 1) << "a deleted controller reports nothing";
}
