// The news end to end: the program's main window with the online slot's controllers on a loopback
// server, clicked for real.

#include "online/NewsTestSupport.h"

#include "online/OnlineContent.h"
#include "online/SxNewsPopoverComboBox.h"

#include "app/ControllerTestSupport.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxNotifyButton.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"
#include "support/FakeOpener.h"

using namespace juce;
using namespace tessaly::test;

namespace
{
// Takes the resource pack from the file that TESSALY_PRODUCT_PACK_FILE names. Each call opens a
// new stream, which the caller owns.
struct PackedController : public TessalyAppComponent
{
    std::unique_ptr<InputStream> getResourcePackStream() override
    {
        return std::make_unique<FileInputStream> (File (TESSALY_PRODUCT_PACK_FILE));
    }
};

/** The controller tests' way to give the controller a photo. */
struct PhotoOpening : public ControllerTest
{
    using ControllerTest::openPhoto;
};

// Searches depth first, the parent before its children, and returns the first match or null. When
// a name occurs twice, the earlier branch wins, so callers pass the narrowest parent they have.
Component* findNamed (Component& parent, const String& name)
{
    if (parent.getName() == name)
        return &parent;
    for (auto* child : parent.getChildren())
        if (auto* found = findNamed (*child, name))
            return found;
    return nullptr;
}

/** A news picture as the maker would make one: a banner with a headline. */
std::string bannerJpeg (const String& headline, Colour colour)
{
    Image picture (Image::RGB, 750, 254, true);
    {
        // The inner block ends the Graphics context before the picture is encoded, so the drawing
        // is complete by then.
        Graphics g (picture);
        g.setGradientFill (ColourGradient (colour.brighter (0.4f), 0, 0, colour.darker (0.6f), 750, 254, false));
        g.fillAll();
        g.setColour (Colours::white);
        g.setFont (Font (getTestTypeface (true)).withHeight (64.0f));
        g.drawText (headline, picture.getBounds().reduced (30), Justification::centredLeft);
    }
    MemoryOutputStream out;
    SxJPEGImageFormat().writeImageToStream (picture, out);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

// Joins a real display with the news sandbox. Both are set up only when the display test has
// started, so SetUp and TearDown have to agree on that condition.
class NewsWindowXvfb : public DisplayTest, public NewsSandbox
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (! startedUp())
            return;
        setUpSandbox();

        // The slot is made from the endpoints, so it must follow setUpSandbox, which fills in the
        // port. It must also be in place before a test creates its controller.
        previousSlot = setOnlineSlot (makeOnlineSlot (endpoints));
    }

    void TearDown() override
    {
        // The window was built around the controller and goes first; the controller goes before
        // the slot is restored and its home folder deleted.
        window.reset();
        controller.reset();
        // A skipped test never replaced the slot, so previousSlot is still empty and must not be
        // installed.
        if (! IsSkipped())
        {
            setOnlineSlot (previousSlot);
            tearDownSandbox();
        }
    }

    void serveBanner (int id, const String& headline, Colour colour)
    {
        // serveItem publishes a plain picture under the same path, so it has to run first; the
        // banner's route then takes its place.
        serveItem (id);
        LoopbackHttpServer::Route picture;
        picture.body = bannerJpeg (headline, colour);
        server.setRoute ("/pictures/" + std::to_string (id) + ".jpg", picture);
    }

    ScopedIconResource icon;
    FakeOpener browser; // what starts in place of the browser
    OnlineSlotFactory previousSlot;
    std::unique_ptr<PackedController> controller;
    std::unique_ptr<DesktopWindow> window;
};
} // namespace

TEST_F (NewsWindowXvfb, TheBadgeCountsTheNewsAClickListsThemAndChoosingOneOpensItsPage)
{
    if (! startedUp())
        return;

    serveBanner (42, "Spring puzzles", Colour (0xff2a7ab0));
    serveBanner (7, "New tile papers", Colour (0xffb0582a));
    // The blank line between the addresses and the carriage return at the end must not count as
    // items: the badge below is expected to show 2.
    serveList (itemLine (42) + "\n\n" + itemLine (7) + "\r\n");

    controller = std::make_unique<PackedController>();
    controller->initialise();
    controller->createUserInterface();
    controller->setSize (1280, 800);
    window = std::make_unique<DesktopWindow> (*controller);
    // The window system shows windows asynchronously, so the test pumps messages until the window
    // has a peer and the controller is showing.
    ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && controller->isShowing(); }, 5000));

    auto* newsButton = dynamic_cast<SxNotifyButton*> (findNamed (*controller, "newsButton"));
    ASSERT_NE (newsButton, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return newsButton->isVisible() && newsButton->getCount() == 2; }, 20000))
        << "visible " << newsButton->isVisible() << ", badge " << newsButton->getCount();

    // The window's buttons take clicks once a photo is open.
    PhotoOpening::openPhoto (*controller, 1024, 683);
    controller->workingImage->fill (
        0x786a5affu); // opaque slate (bytes alpha, red, green, blue), so the window reads as in use
    controller->getCanvas()->setImage (controller->workingImage);
    controller->enableControls();
    ASSERT_TRUE (newsButton->isEnabled());
    pumpFor (300);
    ui.realClick (*newsButton, newsButton->getLocalBounds().getCentre());
    SxCallOutBox* box = nullptr;
    ASSERT_TRUE (pumpUntil (
        [&]
        {
            // The lookup is repeated at each poll because the box appears some time after the
            // click. With no modal component the cast gives null, and the wait goes on.
            box = dynamic_cast<SxCallOutBox*> (Component::getCurrentlyModalComponent());
            return box != nullptr && box->getName() == "newsPopoverBox" && box->isShowing();
        },
        5000));
    pumpFor (300);

    // The box is not laid out in the controller's coordinates, so its area is converted before it
    // is compared with the button's.
    const auto boxArea = controller->getLocalArea (box, box->getLocalBounds());
    // 254 is the height of one served picture, so the box must reach at least one full banner
    // below the button, while its top starts less than 10 pixels under it.
    EXPECT_GE (boxArea.getBottom(), newsButton->getBottom() + 254) << "the list is under the button";
    EXPECT_LT (boxArea.getY(), newsButton->getBottom() + 10);

    const auto shot = writeSnapshot (*box->getTopLevelComponent(), "news-popover.png", "online");
    EXPECT_TRUE (shot.existsAsFile());

    // The first row is the newest item; a real click on it hands its page to the browser.
    auto* firstRow = dynamic_cast<SxImageButton*> (findNamed (*box, "0"));
    // Rows are found by name, and "0" is the first. The search starts at the box, so a component
    // of that name elsewhere in the window cannot match.
    ASSERT_NE (firstRow, nullptr);
    ui.realClick (*firstRow, { 180, 60 });
    // Two items were unseen, yet after choosing one the badge is expected to be 0, not 1.
    ASSERT_TRUE (pumpUntil ([&] { return newsButton->getCount() == 0; }, 5000));
    ASSERT_TRUE (browser.waitForCallsAndNoChildren (1, 10000));
    // Item 42 stands first in the served list, so its page is the one expected from the first row.
    EXPECT_EQ (browser.getCalls()[0], StringArray { "https://example.org/42" }) << "the address as one argument";
    EXPECT_TRUE (newsButton->isVisible());
    EXPECT_EQ (Component::getCurrentlyModalComponent(), nullptr);
}
