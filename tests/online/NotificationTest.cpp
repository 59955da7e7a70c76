// The promotion without a window: what is requested, shown and recorded against a loopback server,
// the reminders, the black list and damaged or unsafe files.

#include "online/NotificationTestSupport.h"

#include <sys/stat.h>

using namespace juce;
using namespace tessaly::test;

namespace
{
// The black lists in these tests are matched against this identifier, so changing it changes which
// cases are hidden.
const String identifier = "com.korvalab.tessalypro";

class Notification : public testing::Test, public NotificationSandbox
{
protected:
    void SetUp() override { setUpSandbox(); }
    void TearDown() override { tearDownSandbox(); }

    // The advertisement holds the address of the fixture's browser, so it must be destroyed before
    // the fixture is. Each call gives a new object with empty records, which stands for a new
    // start of the program.
    std::unique_ptr<RecordingAdvertisement> makeAdvertisement()
    {
        auto advertisement = std::make_unique<RecordingAdvertisement> (identifier, endpoints);
        advertisement->callback = &browser;
        return advertisement;
    }
};
} // namespace

//==============================================================================
TEST_F (Notification, ADownloadedNotificationIsShownOnceAndItsIdRecordedAsSeen)
{
    serveNotification ("spring-2026_a");
    auto advertisement = makeAdvertisement();

    ASSERT_TRUE (request (*advertisement));
    EXPECT_EQ (advertisement->shown, StringArray ({ "spring-2026_a" }));
    // The log proves the order too: the document is fetched first, because it holds the picture's
    // address.
    EXPECT_EQ (pathsSince (0),
               (std::vector<std::string> { OnlineEndpoints::notificationPath, "/pictures/spring-2026_a.jpg" }));
    ASSERT_EQ (advertisement->shownSizes.size(), 1u);
    EXPECT_EQ (advertisement->shownSizes[0], std::make_pair (600, 300));
    EXPECT_FALSE (seenList().exists()) << "seen only once it is closed";

    // Closing is the step that writes the seen list; up to here the file did not exist.
    advertisement->closeNotification();
    String root;
    EXPECT_EQ (seenIDs (&root), StringArray ({ "spring-2026_a" }));
    EXPECT_EQ (root, "KorvaNotificationMaster");
    const auto text = seenList().loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Carriage returns are removed first, so the check holds for either line ending. Each id is a
    // key with the string "1" as its value, indented by four spaces.
    EXPECT_TRUE (text.removeCharacters ("\r").contains ("<key>spring-2026_a</key>\n    <string>1</string>")) << text;

    // Seen: the document is asked for again, its picture is not, and nothing is shown.
    const auto before = server.getLog().size();
    ASSERT_TRUE (request (*advertisement));
    EXPECT_EQ (pathsSince (before), std::vector<std::string> { OnlineEndpoints::notificationPath });
    // The record of shown ids is cumulative, so a size of 1 means the second request added
    // nothing.
    EXPECT_EQ (advertisement->shown.size(), 1);

    // So does a new controller (the next start of the program).
    auto next = makeAdvertisement();
    // This object starts without any memory of the first one, so the id must have been read back
    // from the seen list on disk.
    ASSERT_TRUE (request (*next));
    EXPECT_TRUE (next->shown.isEmpty());
    // Counts over the whole test: three requests by two controllers fetched the picture once.
    EXPECT_EQ (requestsTo ("/pictures/spring-2026_a.jpg"), 1);
}

TEST_F (Notification, TheDocumentDecidesWhetherItIsShown)
{
    struct Case
    {
        const char* id;
        const char* blacklist;
        bool shown;
    };

    // An entry hides the notification when it occurs anywhere in the identifier, ignoring case and
    // outer spaces. "  TESSALYPRO " becomes "tessalypro", which ends "com.korvalab.tessalypro",
    // while neither "other.app" nor "lumeral" occurs in it.
    const Case cases[] = {
        { "n1", "", true },
        { "n2", "other.app, lumeral", true },
        { "n3", "  TESSALYPRO ", false }, // a fragment in any case and with spaces
        { "n4", "other.app,KorvaLab.Tessaly", false },
        { "n5", "a,,b", false },       // an empty entry hides it everywhere
        { "n6", "other,", false },     // so does a trailing comma
        { "", "", false },             // no id: nothing to show or record
        { "../../escape", "", false }, // an id that cannot name a file
        { "a/b", "", false },
        { "x y", "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (String (c.id) + " | " + c.blacklist);
        // Removes the seen list written by the previous shown case, so each case starts with
        // nothing recorded.
        SxPaths::getProductDataFolder().deleteRecursively();
        serveNotification (c.id, c.blacklist);
        auto advertisement = makeAdvertisement();

        // A true result means that the request ran to its end, not that something was shown;
        // hidden cases have to pass here too.
        ASSERT_TRUE (request (*advertisement));
        EXPECT_EQ (advertisement->shown.size(), c.shown ? 1 : 0);
        EXPECT_TRUE (seenIDs().isEmpty()) << "nothing is recorded before a close";
        if (c.shown)
        {
            advertisement->closeNotification();
            EXPECT_EQ (seenIDs(), StringArray (c.id));
        }
    }

    // A black-listed one is not worth its picture.
    const auto before = server.getLog().size();
    serveNotification ("n7", "tessaly");
    auto advertisement = makeAdvertisement();
    ASSERT_TRUE (request (*advertisement));
    // The black list is applied as soon as the document is read, so the log holds the document's
    // path and no picture request.
    EXPECT_EQ (pathsSince (before), std::vector<std::string> { OnlineEndpoints::notificationPath });
}

TEST_F (Notification, DownloadFaultsShowNothingAndTheNextRequestTriesAgain)
{
    // One object goes through each fault in turn, so the successful request at the end also proves
    // that no failure leaves it stuck.
    auto advertisement = makeAdvertisement();

    // No document, a document that is no plist, a picture that does not decode, a picture elsewhere.
    LoopbackHttpServer::Route missing;
    missing.status = 404;
    server.setRoute (OnlineEndpoints::notificationPath, missing);
    ASSERT_TRUE (request (*advertisement));

    LoopbackHttpServer::Route garbage;
    // The text stops inside an element, so it is not well-formed XML and no part of it may be
    // used, although an id can be seen in it.
    garbage.body = "<plist><dict><key>notificationID</key><string>x";
    server.setRoute (OnlineEndpoints::notificationPath, garbage);
    ASSERT_TRUE (request (*advertisement));

    serveNotification ("broken");
    LoopbackHttpServer::Route notAPicture;
    notAPicture.body = "GIF89a but not really";
    // serveNotification has just published a valid picture on this path; this route replaces it,
    // so the document is good and only the decoding fails.
    server.setRoute ("/pictures/broken.jpg", notAPicture);
    ASSERT_TRUE (request (*advertisement));

    LoopbackHttpServer::Route elsewhere;
    // The document itself comes from the loopback server, but its picture address names another
    // host.
    elsewhere.body = notificationDocument ("far", "http://192.0.2.1/far.jpg", "https://example.org/far");
    server.setRoute (OnlineEndpoints::notificationPath, elsewhere);
    ASSERT_TRUE (request (*advertisement));

    EXPECT_TRUE (advertisement->shown.isEmpty());
    // A failed notification must not be recorded as seen, or it would stay hidden once its
    // download worked.
    EXPECT_FALSE (seenList().exists());

    serveNotification ("works");
    ASSERT_TRUE (request (*advertisement));
    EXPECT_EQ (advertisement->shown, StringArray ({ "works" }));
}

TEST_F (Notification, ARequestWhileADownloadRunsIsIgnored)
{
    serveNotification ("slow");
    auto route = LoopbackHttpServer::Route();
    route.body = notificationDocument ("slow", url ("/pictures/slow.jpg"), "https://example.org/slow");
    // The delay keeps the first download running long enough for the second check to fall inside
    // it. The document is replaced after serveNotification, which also supplies the picture.
    route.delayMs = 600;
    server.setRoute (OnlineEndpoints::notificationPath, route);

    auto advertisement = makeAdvertisement();
    advertisement->checkForNotification();
    ASSERT_TRUE (advertisement->isDownloading());
    // The pointer is compared afterwards: a second check that made a new notification would take
    // away the one the running worker is filling.
    auto* first = advertisement->getCurrentNotification();
    advertisement->checkForNotification();
    EXPECT_EQ (advertisement->getCurrentNotification(), first) << "the notification the worker fills stays";

    ASSERT_TRUE (
        pumpUntil ([&] { return ! advertisement->isDownloading() && ! advertisement->isUpdatePending(); }, 20000));
    EXPECT_EQ (requestsTo (OnlineEndpoints::notificationPath), 1);
    EXPECT_EQ (advertisement->shown, StringArray ({ "slow" }));
}

//==============================================================================
TEST_F (Notification, RemindersAreShownLastFirstBeforeAnyDownloadAndTheirFilesDeleted)
{
    serveNotification ("online");
    writeReminder ("a-first", "a-first", 300, 300, "tessaly,,"); // a reminder's black list is never applied
    writeReminder ("b-second", "b-second", 400, 200);
    writeReminderPicture ("b-second", 1024, 512); // replaces the picture inside the reminder
    // In character order this name falls between the other two, so going from last to first it is
    // met after "b-second" and must not block "a-first".
    reminderFolder().getChildFile ("a0-broken.korvaNotification").replaceWithText ("<plist><dict><key>");

    auto advertisement = makeAdvertisement();
    ASSERT_TRUE (request (*advertisement));
    EXPECT_EQ (advertisement->shown, StringArray ({ "b-second" }));
    ASSERT_EQ (advertisement->shownSizes.size(), 1u);
    // The reminder holds a 400 by 200 picture and the separate file one of 1024 by 512, so the
    // recorded size tells which was used.
    EXPECT_EQ (advertisement->shownSizes[0], std::make_pair (1024, 512)) << "the .korvaPicture";
    // Both files are gone while the notification is still open; deletion does not wait for the
    // close, so a reminder is not offered twice.
    EXPECT_FALSE (reminderFolder().getChildFile ("b-second.korvaNotification").exists());
    EXPECT_FALSE (reminderFolder().getChildFile ("b-second.korvaPicture").exists());
    EXPECT_TRUE (reminderFolder().getChildFile ("a-first.korvaNotification").existsAsFile());
    EXPECT_TRUE (pathsSince (0).empty()) << "a reminder needs no download";
    advertisement->closeNotification();

    ASSERT_TRUE (request (*advertisement));
    // One request takes one reminder. The list grows from "b-second" to both names because the
    // record is cumulative.
    EXPECT_EQ (advertisement->shown, StringArray ({ "b-second", "a-first" }));
    EXPECT_EQ (advertisement->shownSizes[1], std::make_pair (300, 300)) << "the picture inside the reminder";
    EXPECT_FALSE (reminderFolder().getChildFile ("a-first.korvaNotification").exists());
    EXPECT_TRUE (pathsSince (0).empty());
    advertisement->closeNotification();
    // The ids are expected in name order, although "b-second" was closed first.
    EXPECT_EQ (seenIDs(), StringArray ({ "a-first", "b-second" }));

    // The reminders are used up (the one that does not parse was skipped): the download follows.
    ASSERT_TRUE (request (*advertisement));
    EXPECT_EQ (advertisement->shown, StringArray ({ "b-second", "a-first", "online" }));
}

TEST_F (Notification, AReminderWithoutAPictureHasItFetchedAndOneWhosePictureFailsIsDropped)
{
    serveNotification ("online", {}, 640, 320);
    // Sizes of 0 leave the reminder without a picture of its own, so its address is used. Nothing
    // is served on this path.
    writeReminder ("a-fails", "a-fails", 0, 0, {}, url ("/pictures/missing.jpg"));
    // Borrows the picture published for "online", so a recorded size of 640 by 320 shows that it
    // was fetched.
    writeReminder ("b-fetched", "b-fetched", 0, 0, {}, url ("/pictures/online.jpg"));

    auto advertisement = makeAdvertisement();
    ASSERT_TRUE (request (*advertisement));
    EXPECT_EQ (advertisement->shown, StringArray ({ "b-fetched" }));
    EXPECT_EQ (advertisement->shownSizes[0], std::make_pair (640, 320));
    EXPECT_EQ (pathsSince (0), std::vector<std::string> { "/pictures/online.jpg" }) << "no document for a reminder";
    advertisement->closeNotification();

    // Its files are gone before the picture is asked for: dropped, never shown.
    ASSERT_TRUE (request (*advertisement));
    // The failed reminder uses up this request: nothing is shown and the download does not step in
    // until the next one.
    EXPECT_EQ (advertisement->shown.size(), 1);
    EXPECT_FALSE (reminderFolder().getChildFile ("a-fails.korvaNotification").exists());

    ASSERT_TRUE (request (*advertisement));
    EXPECT_EQ (advertisement->shown, StringArray ({ "b-fetched", "online" }));
}

TEST_F (Notification, UnsafeOrDamagedFilesAreSkippedAndADamagedSeenListReplacedWhole)
{
    // A link to a reminder elsewhere, a folder with a reminder's name, and one over 8 MB.
    const auto outside = home.getChildFile ("outside.korvaNotification");
    {
        SxPropertySet set;
        set.setStringValue ("notificationID", "linked");
        const auto jpeg = jpegBytes (64, 64, Colours::red);
        // The linked file is a complete reminder with a decodable picture, so if the link were
        // followed, "linked" would be shown.
        set.setStringValue ("image", MemoryBlock (jpeg.data(), jpeg.size()).toBase64Encoding());
        ASSERT_TRUE (outside.replaceWithText (set.createPlistXml()->toString()));
    }
    ASSERT_TRUE (reminderFolder().createDirectory().wasOk());
    ASSERT_TRUE (outside.createSymbolicLink (reminderFolder().getChildFile ("linked.korvaNotification"), true));
    ASSERT_TRUE (reminderFolder().getChildFile ("folder.korvaNotification").createDirectory().wasOk());
    {
        const auto big = writeReminder ("big", "big", 64, 64);
        FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        // Writing starts at the end of the valid reminder. Trailing spaces are allowed in XML, so
        // the file still parses and only its size, now its old length plus the limit, rules it
        // out.
        out.setPosition (big.getSize());
        out.writeRepeatedByte (' ', (size_t) SxAdvertisementClass::maxFileBytes);
    }

    // A reminder whose picture file is a link: the picture inside the reminder is used instead.
    writeReminder ("plain", "plain", 200, 100);
    const auto elsewhere = home.getChildFile ("elsewhere.jpg");
    // This picture is 900 by 900 and the one inside the reminder 200 by 100, so the size shown
    // below reveals whether the link was followed.
    const auto jpeg = jpegBytes (900, 900, Colours::red);
    ASSERT_TRUE (elsewhere.replaceWithData (jpeg.data(), jpeg.size()));
    ASSERT_TRUE (elsewhere.createSymbolicLink (reminderFolder().getChildFile ("plain.korvaPicture"), true));

    // A seen list that does not parse counts as empty.
    ASSERT_TRUE (seenList().getParentDirectory().createDirectory().wasOk());
    // The broken list names "plain" on purpose. If it were read in part, that reminder would count
    // as seen and would not be shown.
    ASSERT_TRUE (seenList().replaceWithText ("<?xml version=\"1.0\"?><plist><dict><key>plain</key>"));

    serveNotification ("online");
    auto advertisement = makeAdvertisement();
    ASSERT_TRUE (request (*advertisement));
    // "plain" comes last by name, so it is taken before the three unusable entries are reached;
    // the final request in this test has to pass over those.
    EXPECT_EQ (advertisement->shown, StringArray ({ "plain" }));
    ASSERT_EQ (advertisement->shownSizes.size(), 1u);
    EXPECT_EQ (advertisement->shownSizes[0], std::make_pair (200, 100));
    EXPECT_TRUE (outside.existsAsFile()) << "a link is never followed";
    EXPECT_TRUE (elsewhere.existsAsFile());
    // Skipped entries are left where they are: the link, the folder and the oversized file are
    // neither used nor deleted.
    EXPECT_TRUE (reminderFolder().getChildFile ("linked.korvaNotification").isSymbolicLink());
    EXPECT_TRUE (reminderFolder().getChildFile ("folder.korvaNotification").isDirectory());
    EXPECT_TRUE (reminderFolder().getChildFile ("big.korvaNotification").existsAsFile());

    advertisement->closeNotification();
    EXPECT_EQ (seenIDs(), StringArray ({ "plain" })) << "the damaged list replaced by a whole one";

    // No other reminder was taken: the next request downloads.
    ASSERT_TRUE (request (*advertisement));
    // With "plain" used up, only the unusable entries remain, and they must not keep the request
    // from going on to the download.
    EXPECT_EQ (advertisement->shown, StringArray ({ "plain", "online" }));
}

// Needs no sandbox, as viewSizeFor is static and works from the two numbers alone.
TEST (NotificationView, ThePictureIsFittedInto512AndTheViewIsOnePixelLarger)
{
    struct Case
    {
        int width, height, viewWidth, viewHeight;
    };

    // The longer side is scaled to 512, up or down, and then one pixel is added to each side. So
    // 1024 by 512 becomes 512 by 256 and gives 513 by 257, and 300 by 300 grows to 513 by 513. For
    // 513 by 512 the short side is 512 * 512 / 513, about 511, plus one. In the last case the
    // width shrinks to 0, and the added pixel keeps the view from being empty.
    const Case cases[] = {
        { 1024, 512, 513, 257 }, { 512, 1024, 257, 513 }, { 300, 300, 513, 513 },
        { 513, 512, 513, 512 },  { 512, 513, 512, 513 },  { 1, 40000, 1, 513 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (String (c.width) + " x " + String (c.height));
        const auto size = SxAdvertisementClass::viewSizeFor (c.width, c.height);
        EXPECT_EQ (size.getWidth(), c.viewWidth);
        EXPECT_EQ (size.getHeight(), c.viewHeight);
    }
}
