// The promotion end to end: the program's main window with the online slot's controllers on a
// loopback server, a real photo opened, the call-out at the products button clicked and dismissed.

#include "online/NotificationTestSupport.h"

#include "online/OnlineContent.h"

#include "app/ControllerTestSupport.h"
#include "app/SettingsFile.h"
#include "imaging/SxSettingsKeys.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxImageButton.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"
#include "support/FakeOpener.h"

using namespace juce;
using namespace tessaly::test;

namespace
{
/** A promotion picture as the maker would make one: a wide banner with a headline and a frame, so a
    stretched or cut picture shows. */
std::string bannerJpeg (int width, int height, const String& headline)
{
    Image picture (Image::RGB, width, height, true);
    {
        Graphics g (picture);
        g.setGradientFill (
            ColourGradient (Colour (0xff3b8ed0), 0, 0, Colour (0xff123456), (float) width, (float) height, false));
        g.fillAll();
        g.setColour (Colours::white);
        g.drawRect (picture.getBounds(), 12);
        g.drawEllipse (
            picture.getBounds().toFloat().withSizeKeepingCentre ((float) height * 0.5f, (float) height * 0.5f), 10.0f);
        g.setFont (Font (getTestTypeface (true)).withHeight ((float) juce::jmin (width, height) / 9.0f));
        g.drawText (headline, picture.getBounds().reduced (40), Justification::centredTop);
    }
    MemoryOutputStream out;
    SxJPEGImageFormat().writeImageToStream (picture, out);
    return { static_cast<const char*> (out.getData()), out.getDataSize() };
}

class NotificationWindowXvfb : public DisplayTest, public NotificationSandbox
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (! startedUp())
            return;
        setUpSandbox();

        previousSlot = setOnlineSlot (makeOnlineSlot (endpoints));
    }

    void TearDown() override
    {
        if (controller != nullptr)
        {
            // The layer messages held back during a render retry on short timers: they run before the end.
            for (int pass = 0; pass < 2; ++pass)
            {
                waitForRender();
                pumpFor (60);
            }
        }
        window.reset();
        controller.reset();
        if (! IsSkipped())
        {
            setOnlineSlot (previousSlot);
            tearDownSandbox();
        }
    }

    void serveBanner (const String& id, int width, int height)
    {
        serveNotification (id);
        LoopbackHttpServer::Route picture;
        picture.body = bannerJpeg (width, height, "Autumn puzzles are here");
        server.setRoute (("/pictures/" + id + ".jpg").toStdString(), picture);
    }

    /** The stored save counter, then the program's window. */
    void startProgram (int saveCount)
    {
        {
            auto stored = SettingsFile::openAppSettings();
            SxSettingsKeys::currentSaveCountV2.write (*stored, saveCount);
            ASSERT_TRUE (stored->saveIfNeeded());
        }

        controller = std::make_unique<Packed<>>();
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        window = std::make_unique<DesktopWindow> (*controller);
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && controller->isShowing(); }, 5000));
    }

    /** The photo's render has ended and taken its busy overlay away. */
    bool waitForRender()
    {
        return pumpUntil (
            [&]
            {
                return ! controller->isRendering() && ! controller->getLayerManager()->isRendering() &&
                       controller->getActivityOverlay() == nullptr;
            },
            60000);
    }

    SxAdvertisementClass* advertisement() const
    {
        for (auto* child : controller->getChildren())
            if (auto* found = dynamic_cast<SxAdvertisementClass*> (child))
                return found;
        return nullptr;
    }

    /** Waits for the notification's call-out to show. */
    SxCallOutBox* waitForCallOut()
    {
        SxCallOutBox* box = nullptr;
        pumpUntil (
            [&]
            {
                box = dynamic_cast<SxCallOutBox*> (Component::getCurrentlyModalComponent());
                return box != nullptr && box->isShowing() && advertisement()->getCallOut() == box;
            },
            20000);
        return box;
    }

    void expectClosedAndSeen (const String& id)
    {
        ASSERT_TRUE (pumpUntil ([&] { return advertisement()->getCallOut() == nullptr; }, 5000));
        EXPECT_EQ (advertisement()->getView(), nullptr);
        EXPECT_EQ (Component::getCurrentlyModalComponent(), nullptr);
        EXPECT_TRUE (controller->areControlsEnabled()) << "the controls are enabled again";
        EXPECT_TRUE (seenIDs().contains (id));
    }

    ScopedIconResource icon;
    FakeOpener opener; // what starts in place of the browser
    OnlineSlotFactory previousSlot;
    std::unique_ptr<Packed<>> controller;
    std::unique_ptr<DesktopWindow> window;
};
} // namespace

TEST_F (NotificationWindowXvfb, ANewPhotoShowsTheNotificationAtTheProductsButtonAndAClickOpensItsPage)
{
    if (! startedUp())
        return;

    serveBanner ("autumn-2026", 1024, 512);
    startProgram (6);
    ASSERT_NE (advertisement(), nullptr) << "the online slot makes the promotion's controller";

    ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
    auto* box = waitForCallOut();
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (controller->areControlsEnabled()) << "a modal panel while it is shown";
    ASSERT_TRUE (waitForRender());

    // The picture fills a view one pixel larger than its fit into 512 x 512, under the button.
    auto* view = advertisement()->getView();
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->getWidth(), 513);
    EXPECT_EQ (view->getHeight(), 257);
    auto* picture =
        dynamic_cast<SxImageButton*> (view->getNumChildComponents() == 1 ? view->getChildComponent (0) : nullptr);
    ASSERT_NE (picture, nullptr);
    EXPECT_EQ (picture->getName(), "mainImageButton");
    EXPECT_EQ (picture->getBounds(), view->getLocalBounds());

    auto* products = controller->findLayoutWidget ("productsButton");
    ASSERT_NE (products, nullptr);
    const auto buttonArea = controller->getLocalArea (products->getParentComponent(), products->getBounds());
    const auto boxArea = controller->getLocalArea (box, box->getLocalBounds());
    EXPECT_GE (boxArea.getY(), buttonArea.getCentreY()) << "under the button";
    EXPECT_LT (boxArea.getY(), buttonArea.getBottom() + 30);
    EXPECT_TRUE (boxArea.getX() <= buttonArea.getCentreX() && buttonArea.getCentreX() <= boxArea.getRight())
        << "the arrow can point at the button";

    pumpFor (300);
    const auto shot = writeSnapshot (*box->getTopLevelComponent(), "notification-callout.png", "online");
    EXPECT_TRUE (shot.existsAsFile());

    ui.realClick (*picture, picture->getLocalBounds().getCentre());
    ASSERT_TRUE (opener.waitForCallsAndNoChildren (1, 10000));
    EXPECT_EQ (opener.getCalls()[0], StringArray { "https://example.org/autumn-2026" });
    expectClosedAndSeen ("autumn-2026");

    // Seen: the next photo asks again but shows nothing.
    const auto before = server.getLog().size();
    ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
    ASSERT_TRUE (
        pumpUntil ([&] { return ! advertisement()->isDownloading() && ! advertisement()->isUpdatePending(); }, 20000));
    pumpFor (100);
    EXPECT_EQ (pathsSince (before), std::vector<std::string> { OnlineEndpoints::notificationPath });
    EXPECT_EQ (advertisement()->getCallOut(), nullptr);
}

TEST_F (NotificationWindowXvfb, AClickOutsideOrEscapeClosesTheCallOutAndMarksItSeen)
{
    if (! startedUp())
        return;

    startProgram (6);
    ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
    ASSERT_TRUE (
        pumpUntil ([&] { return ! advertisement()->isDownloading() && ! advertisement()->isUpdatePending(); }, 20000));
    ASSERT_TRUE (waitForRender());

    for (const bool outside : { true, false })
    {
        const String id = outside ? "outside-click" : "escape-key";
        SCOPED_TRACE (id);
        serveBanner (id, 512, 1024);

        controller->showAdvertisement();
        auto* box = waitForCallOut();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (advertisement()->getView()->getWidth(), 257);
        EXPECT_EQ (advertisement()->getView()->getHeight(), 513);
        pumpFor (200);

        if (outside)
        {
            const auto boxArea = controller->getLocalArea (box, box->getLocalBounds());
            const Point<int> away (boxArea.getX() > 300 ? 100 : 1200, 700);
            ui.click (*controller, away);
        }
        else
        {
            ui.key (*box, KeyPress (KeyPress::escapeKey));
        }

        expectClosedAndSeen (id);
        pumpFor (200);
        EXPECT_EQ (opener.getCalls().size(), 0) << "no page opens";
    }
}

TEST_F (NotificationWindowXvfb, TheSaveCounterGatesTheRequest)
{
    if (! startedUp())
        return;

    serveBanner ("gated", 300, 300);

    for (const int count : { 5, 6 })
    {
        SCOPED_TRACE (count);
        if (controller != nullptr)
            waitForRender();
        pumpFor (60);
        window.reset();
        controller.reset();
        const auto before = server.getLog().size();
        startProgram (count);

        ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
        ASSERT_TRUE (pumpUntil (
            [&] { return ! advertisement()->isDownloading() && ! advertisement()->isUpdatePending(); }, 20000));
        pumpFor (200);
        EXPECT_EQ (requestsTo (OnlineEndpoints::notificationPath, before), count >= 6 ? 1 : 0);
        EXPECT_EQ (advertisement()->getCallOut() != nullptr, count >= 6);
    }
}
