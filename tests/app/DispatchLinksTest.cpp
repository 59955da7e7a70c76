// The web links of the top bar and of the online content: which address reaches the browser opener,
// and that a failing or refused start changes nothing.

#include "DispatchTestSupport.h"

#include "support/FakeOpener.h"

#include <cstdlib>

using namespace tessaly::test;

namespace
{
struct LinksFixture : public ControllerTest
{
    // The base set-up comes first because it points the settings, data and cache folders at the
    // test's own home before the controller is created. The photo needs the initialised
    // controller's layer manager, and the controls are enabled once it is in place.
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller = std::make_unique<DispatchRecorder>();
        controller->runProductInfo = true;
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        openPhoto (*controller);
        controller->enableControls();
    }

    void TearDown() override
    {
        // The controller goes before the base tear-down, which restores the environment and
        // deletes the home folder, so it does not outlive its folders.
        controller.reset();
        ControllerTest::TearDown();
    }

    std::unique_ptr<DispatchRecorder> controller;
};

using DispatchLinks = LinksFixture;
} // namespace

TEST_F (DispatchLinks, EachLinkHandsItsAddressToTheOpenerAsItsOneArgument)
{
    ASSERT_TRUE (GenericAppComponent::getMakerWebHost().isNotEmpty()) << "this build names the maker's web host";
    // Spelled out here rather than taken from the controller, so the controller's own address is
    // checked against an independent value.
    const auto productPage =
        "https://" + GenericAppComponent::getMakerWebHost() + "/tessaly-pro/info-desktop.php?MAS=1";
    EXPECT_EQ (TessalyAppComponent::getProductInfoUrl(), productPage);
    // Also guards the table below: an empty products address would turn that case into one that
    // expects no start.
    ASSERT_TRUE (GenericAppComponent::isSecureSettingsAddress (GenericAppComponent::getMakerProductsUrl()));

    auto& c = *controller;
    SxNewsControllerCallback& news = c;
    SxAdvertisementCallback& promotion = c;

    struct Case
    {
        juce::String what;
        std::function<void()> open;
        // Empty means that the address must be refused.
        juce::String expected;
    };

    // The $(id), `ls`, & and ; would mean something to a shell, so these cases show that the
    // address arrives as plain text, unexpanded and unsplit.
    const std::vector<Case> cases {
        { "infoButton", [&] { c.controlChanged (c.findLayoutWidget ("infoButton")); }, productPage },
        { "productsButton",
          [&]
          {
              // The recorder records the products button; the controller's own operation opens the page.
              c.GenericAppComponent::showMakerProducts();
          },
          GenericAppComponent::getMakerProductsUrl() },
        { "news item", [&] { news.openURL ("https://news.example.org/item?id=7&x=$(id)"); },
          "https://news.example.org/item?id=7&x=$(id)" },
        { "promotion", [&] { promotion.openURL ("http://promo.example.org/a b"); }, {} },
        { "promotion", [&] { promotion.openURL ("https://promo.example.org/offer;id&`ls`"); },
          "https://promo.example.org/offer;id&`ls`" },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.what + " " + k.expected);
        // Made anew for each case, so that exactly one call can be expected every time.
        FakeOpener opener;
        const int children = c.getNumChildComponents();
        k.open();

        if (k.expected.isEmpty())
        {
            // A refusal gives no event to wait for, so the message loop runs for a fixed time in
            // which an unwanted start could show up.
            pumpFor (200);
            EXPECT_TRUE (opener.getCalls().isEmpty()) << "an address the opener refuses starts nothing";
        }
        else
        {
            ASSERT_TRUE (opener.waitForCallsAndNoChildren (1));
            ASSERT_EQ (opener.getCalls().size(), 1);
            // Compares the whole argument list, so an address split in two or an extra option
            // fails as well as a changed character.
            EXPECT_EQ (opener.getCalls()[0], juce::StringArray (k.expected));
        }

        EXPECT_EQ (c.getNumChildComponents(), children) << "nothing is shown";
    }
}

TEST_F (DispatchLinks, AFailingStartLeavesTheProgramAsItWas)
{
    auto& c = *controller;
    // As the whole search path, an empty folder leaves no program to be found by name.
    const auto emptyBin = home.getChildFile ("empty-bin");
    ASSERT_TRUE (emptyBin.createDirectory());
    // Copied before the change, because setenv may invalidate the text getenv points to. No
    // assertion that could leave the test early stands between the change and the restore.
    const juce::String previous (std::getenv ("PATH"));
    ::setenv ("PATH", emptyBin.getFullPathName().toRawUTF8(), 1);

    const int children = c.getNumChildComponents();
    const bool enabled = c.getControlsEnabled();
    c.openURL ("https://www.example.org/");
    c.controlChanged (c.findLayoutWidget ("infoButton"));
    pumpFor (100);

    ::setenv ("PATH", previous.toRawUTF8(), 1);
    EXPECT_EQ (c.getNumChildComponents(), children);
    EXPECT_EQ (c.getControlsEnabled(), enabled);
    // Together with the child count this rules out an error message, whether shown inside the
    // controller or as a modal window.
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (DispatchLinks, OnlyHttpsSettingsOpen)
{
    const std::vector<std::pair<juce::String, bool>> cases {
        { "", false },
        { "https://", false },
        { "http://www.example.org/", false },
        { "ftp://www.example.org/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "https://www.example.org/products/", true },
        { "HTTPS://www.example.org/", true },
    };

    for (const auto& [url, opens] : cases)
        EXPECT_EQ (GenericAppComponent::isSecureSettingsAddress (url), opens) << url;
}
