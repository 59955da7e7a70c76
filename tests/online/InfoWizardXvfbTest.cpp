// The paged information window inside the program's main window, clicked, dropped on and signed up
// through for real; the sign-up talks to a loopback server.

#include "online/NewsTestSupport.h"

#include "online/SxInfoWizardController.h"

#include "imaging/SxSettingsKeys.h"

#include "app/ControllerTestSupport.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "layers/SxInfoWizardOpener.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxThreeImageButton.h"
#include "toolkit/SxUiImages.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"
#include "support/FakeOpener.h"

using namespace juce;
using namespace tessaly::test;

namespace
{


// The program's component with its resource pack read from the built product file. Each request
// opens a fresh stream, so readers do not share a position.
struct PackedController : public TessalyAppComponent
{
    std::unique_ptr<InputStream> getResourcePackStream() override
    {
        return std::make_unique<FileInputStream> (File (TESSALY_PRODUCT_PACK_FILE));
    }
};

// Searches depth first, starting with the parent itself, and gives the first match or null. Where
// a name occurs twice, the start component decides which one is found, so the tests begin at the
// wizard or at its holder.
Component* findNamed (Component& parent, const String& name)
{
    if (parent.getName() == name)
        return &parent;
    for (auto* child : parent.getChildren())
        if (auto* found = findNamed (*child, name))
            return found;
    return nullptr;
}

/** A test page: a colour with a big page number, so a snapshot shows which page is up. */
Image numberedPage (int number, Colour colour)
{
    // Twice the default 600 x 400 page area in both directions, so it is scaled without
    // distortion.
    Image page (Image::RGB, 1200, 800, true);
    Graphics g (page);
    g.setGradientFill (ColourGradient (colour.brighter (0.3f), 0, 0, colour.darker (0.5f), 1200, 800, false));
    g.fillAll();
    g.setColour (Colours::white);
    g.setFont (Font (getTestTypeface (true)).withHeight (220.0f));
    g.drawText ("Page " + String (number), page.getBounds(), Justification::centred);
    return page;
}

/** Left half red, right half blue. */
Image twoColourPage()
{
    // A tenth of the 680-wide window it is painted into, so the colour edge at 34 lands at 340
    // after stretching.
    Image page (Image::ARGB, 68, 48, true);
    page.clear ({ 0, 0, 34, 48 }, Colours::red);
    page.clear ({ 34, 0, 34, 48 }, Colours::blue);
    return page;
}

// Runs the real controller in a desktop window inside the news sandbox. A test opens a wizard
// through open() or a layer, drives it with real input, and waits with closedAndDeleted() before
// it opens another. Members are set up after startedUp() alone, so each test has to ask that first
// and return without touching them.
class InfoWizardXvfb : public DisplayTest, public NewsSandbox
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (! startedUp())
            return;
        setUpSandbox();
        // Installed before the controller exists, so a layer that asks for an information window
        // reaches the real one; the opener it replaces is kept for TearDown.
        previousOpener = setSxInfoWizardOpener (&SxInfoWizardControllerOpener::getInstance());

        controller = std::make_unique<PackedController>();
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        window = std::make_unique<DesktopWindow> (*controller);
        // The window may reach the display some time after its construction, and real clicks need
        // a peer and a visible component.
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && controller->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        // A skipped test did not set these things up, so there is nothing to undo.
        if (! IsSkipped())
        {
            // A window still open goes with the main window.
            window.reset();
            // The window refers to the controller and therefore goes first, above. A wizard left
            // open is a child of the controller, so the modal count is checked after this.
            controller.reset();
            EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
            setSxInfoWizardOpener (previousOpener);
            tearDownSandbox();
        }
    }

    // Searches the main window's direct children. Null means that no wizard is up, which the tests
    // rely on both after a refused opening and after a closing.
    SxInfoWizardController* findWizard() const
    {
        // The newest first.
        for (int i = controller->getNumChildComponents(); --i >= 0;)
            if (auto* wizard = dynamic_cast<SxInfoWizardController*> (controller->getChildComponent (i)))
                return wizard;
        return nullptr;
    }

    PropertiesFile& settings() { return *controller->getAppSettingsFile(); }

    /** The window as a caller makes it; the window or null when it did not stay. */
    SxInfoWizardController* open (const std::vector<Image>& pages, const String& name, bool forceOpen,
                                  const String& url = {}, float width = 600.0f, float height = 400.0f,
                                  bool urlButton = true)
    {
        const float size[2] = { width, height };
        // The result is dropped on purpose: the window places itself in the main window and is
        // deleted there, and one that may not show does not stay. Looking it up afterwards avoids
        // keeping a pointer to something already gone.
        new SxInfoWizardController (pages, name, forceOpen, url, nullptr, size, urlButton);
        return findWizard();
    }

    /** Waits until the window has gone (it is deleted after the closing event has returned) and
        nothing is modal any more (a dropped photo's opening is, for a while). */
    bool closedAndDeleted (Component::SafePointer<SxInfoWizardController>& wizard)
    {
        // The SafePointer is taken by reference and turns null on deletion. The last condition
        // also rules out a second wizard left behind it.
        return pumpUntil ([&] { return wizard == nullptr && Component::getNumCurrentlyModalComponents() == 0; },
                          20000) &&
               findWizard() == nullptr;
    }

    // Opens the photo and waits for its rendering to end, so later steps meet a main window that
    // is at rest. A failure here leaves this helper but not the calling test.
    void openCoffee()
    {
        ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
        ASSERT_TRUE (pumpUntil ([&] { return ! controller->isAnyRenderRunning(); }, 20000));
        pumpFor (300);
    }

    // Gives the first puzzle layer of the layer manager, or null if there is none.
    PuzzlePiecesPro* findPuzzle()
    {
        for (auto* layer : controller->getLayerManager()->layers)
            if (auto* puzzle = dynamic_cast<PuzzlePiecesPro*> (layer))
                return puzzle;
        return nullptr;
    }

    ScopedIconResource icon;
    FakeOpener browser;
    SxInfoWizardOpener* previousOpener = nullptr;
    // Declared before the window so that, should TearDown not release them, the window is still
    // destroyed first.
    std::unique_ptr<PackedController> controller;
    std::unique_ptr<DesktopWindow> window;
};
} // namespace

//==============================================================================
TEST_F (InfoWizardXvfb, EachNameShowsOnceUnlessForced)
{
    if (! startedUp())
        return;

    // One row of what is stored under the name and what must follow. An empty stored value means
    // the key is absent, which differs from false.
    struct Case
    {
        const char* name;
        std::optional<bool> stored;
        bool forceOpen;
        bool shows;
    };
    // A window shows when it is forced or when the stored value, true if absent, allows it. Stored
    // false without force is the one row that stays closed. The last name has a slash, a non-ASCII
    // letter, a space and quotes, which its settings key has to survive.
    const Case cases[] = {
        { "welcome", std::nullopt, false, true }, // never shown: the default lets it open
        { "welcome", false, false, false },       { "welcome", false, true, true },
        { "welcome", true, false, true },         { "odd name/\xc3\xa4#1 \"x\"", std::nullopt, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (String::fromUTF8 (c.name) + " stored " + (c.stored ? String ((int) *c.stored) : "none") +
                      " forced " + String ((int) c.forceOpen));
        const auto name = String::fromUTF8 (c.name);
        const auto key = SxSettingsKeys::infoWizardShouldOpen.nameFor (name);
        if (c.stored)
            settings().setValue (key, *c.stored);
        else
            settings().removeValue (key);

        // Counted before opening, so that a refused window which stayed behind as a child would be
        // noticed.
        const int childrenBefore = controller->getNumChildComponents();
        Component::SafePointer<SxInfoWizardController> wizard (
            open ({ numberedPage (1, Colours::teal) }, name, c.forceOpen));

        if (! c.shows)
        {
            EXPECT_EQ (wizard, nullptr);
            EXPECT_EQ (controller->getNumChildComponents(), childrenBefore) << "nothing left behind";
            EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
            continue;
        }

        ASSERT_NE (wizard, nullptr);
        EXPECT_EQ (Component::getCurrentlyModalComponent(), wizard.getComponent());
        EXPECT_FALSE (controller->getControlsEnabled());
        EXPECT_TRUE (settings().containsKey (key));
        // The default passed is true, so a missing key could not pass for a stored false. This
        // holds for the forced row as well.
        EXPECT_FALSE (settings().getBoolValue (key, true)) << "written false on showing";

        wizard->modalClickOutside();
        // Deletion follows later, and the next row must not find this window still modal.
        ASSERT_TRUE (closedAndDeleted (wizard));
    }
}

TEST_F (InfoWizardXvfb, TheFailureWindowOfTheCustomShapeOpensThroughTheSeamWithOnePage)
{
    if (! startedUp())
        return;

    openCoffee();
    auto* puzzle = findPuzzle();
    ASSERT_NE (puzzle, nullptr);

    // A picture with no shape in it: the puzzle layer's failure window.
    Component button ("addCustomShapeButton");
    puzzle->customShapeLoaded (new SxImageAlphaByte (200, 120), &button);

    Component::SafePointer<SxInfoWizardController> wizard (findWizard());
    ASSERT_NE (wizard, nullptr);
    // Half of 680 is 340, so the window is centred on half the effect panel's left edge: a panel
    // at 1000 would give 1000 / 2 - 340 = 160. The height is the 477 of the page plus 35 for the
    // bar.
    EXPECT_EQ (wizard->getBoundsExpression(), "((effectControlComponent.left) / 2) - 340, "
                                              "((presetControlComponent.top) / 2) - 230, left + 680, top + 477 + 35");
    auto* effects = findNamed (*controller, "effectControlComponent");
    ASSERT_NE (effects, nullptr);
    // The same sums with the components' actual positions, which checks that the expression was
    // applied and not just stored.
    EXPECT_EQ (wizard->getBounds(),
               Rectangle<int> (effects->getX() / 2 - 340,
                               controller->findChildWithID ("presetControlComponent")->getY() / 2 - 230, 680,
                               477 + 35));
    EXPECT_EQ (wizard->getNumPages(), 1);
    for (auto* part : { "rightButton", "leftButton", "wizardPageHolderComp", "PageButton0", "urlButton" })
        EXPECT_EQ (findNamed (*wizard, part), nullptr) << part << ": one page and no address";
    EXPECT_EQ (Component::getCurrentlyModalComponent(), wizard.getComponent());
    // The key is spelled out here, not built with the settings helper, so a change in how it is
    // formed fails this test.
    EXPECT_FALSE (settings().getBoolValue ("SxInfoWizardControllerShouldOpen_failedToLoadCustomShapeWizard", true));

    pumpFor (300);
    const auto shot = writeSnapshot (*wizard->getTopLevelComponent(), "info-window-one-page.png", "online");
    EXPECT_TRUE (shot.existsAsFile());

    // The bar does nothing; a click on the page closes the window.
    ui.realClick (*wizard, { 340, wizard->getHeight() - 10 });
    // Closing happens after the click has returned, so checking at once would pass even if the bar
    // had closed the window.
    pumpFor (200);
    ASSERT_NE (wizard, nullptr);
    EXPECT_TRUE (wizard->isVisible());
    ui.realClick (*wizard, { 340, 200 });
    ASSERT_TRUE (closedAndDeleted (wizard));
    EXPECT_TRUE (controller->getControlsEnabled());

    // A second request of a name already shown, not forced, shows nothing.
    SxInfoWizardRequest again;
    again.name = "failedToLoadCustomShapeWizard";
    again.pages.add (numberedPage (1, Colours::teal));
    again.width = 680;
    again.height = 477;
    // The answer is true although no window appears, so the result of this call does not tell
    // whether one is showing.
    EXPECT_TRUE (openSxInfoWizard (again));
    EXPECT_EQ (findWizard(), nullptr);
    EXPECT_EQ (Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (InfoWizardXvfb, AnEmptyPageListIsOneEmptyPageThatAClickCloses)
{
    if (! startedUp())
        return;

    // Forced open, with a width below and a height above what is allowed, so one window checks
    // both limits.
    Component::SafePointer<SxInfoWizardController> wizard (open ({}, "empty", true, {}, 0.0f, 5000.0f));
    ASSERT_NE (wizard, nullptr);
    EXPECT_EQ (wizard->getWidth(), 1) << "a page area below 1 is brought up to 1";
    EXPECT_EQ (wizard->getHeight(), controller->getHeight()) << "and one above the main window down to it";
    EXPECT_EQ (findNamed (*wizard, "rightButton"), nullptr);
    EXPECT_EQ (findNamed (*wizard, "wizardPageHolderComp"), nullptr);
    // One pixel of width is no target for a click. At 300 x 235 the page area is 200 high above
    // the 35 of the bar, and (150, 100) is its middle.
    wizard->setSize (300, 235);
    pumpFor (200);
    ui.realClick (*wizard, { 150, 100 });
    ASSERT_TRUE (closedAndDeleted (wizard));
}

TEST_F (InfoWizardXvfb, AWindowStillOpenGoesWithTheMainWindow)
{
    if (! startedUp())
        return;

    Component::SafePointer<SxInfoWizardController> wizard (
        open ({ numberedPage (1, Colours::teal), numberedPage (2, Colours::olive) }, "quit", true));
    ASSERT_NE (wizard, nullptr);
    // Released in TearDown's order but with the wizard still modal. TearDown then finds both
    // pointers empty and goes on to check that nothing modal remains.
    window.reset();
    controller.reset();
    EXPECT_EQ (wizard, nullptr);
}

TEST_F (InfoWizardXvfb, PaintsTheStretchedPageInsideTheRoundedFrame)
{
    if (! startedUp())
        return;

    Component::SafePointer<SxInfoWizardController> wizard (open ({ twoColourPage() }, "paint", true, {}, 680, 477));
    ASSERT_NE (wizard, nullptr);
    ASSERT_EQ (wizard->getWidth(), 680);
    ASSERT_EQ (wizard->getHeight(), 512);

    // A software image keeps its pixels in ordinary memory. Calling paint directly leaves child
    // components out, so the probes see what the window itself draws.
    Image picture (Image::ARGB, 680, 512, true, SoftwareImageType());
    {
        Graphics g (picture);
        wizard->paint (g);
    }
    writeImageSnapshot (picture, "info-window-paint.png", "online");

    const auto grey = Colour::greyLevel (0.23f);
    struct Probe
    {
        int x, y;
        Colour expected;
        const char* what;
    };
    // Probes on either side of each edge. With an inset of 2 in 680 x 512, the columns run from 2
    // to 677 and the rows end at 509. The page takes rows up to 476 and the bar starts at 477. The
    // colour probes at 100 and 580 stay far from the blended edge at 340.
    const Probe probes[] = {
        { 0, 0, Colours::transparentBlack, "outside the rounded corner" },
        { 4, 4, Colours::transparentBlack, "the corner is round" },
        { 1, 256, Colours::transparentBlack, "outside the 2-pixel inset" },
        { 2, 256, Colours::white, "the stroke, inside the clip" },
        { 677, 256, Colours::white, "the stroke on the right" },
        { 100, 200, Colours::red, "the page's left half" },
        { 580, 200, Colours::blue, "the page's right half, stretched" },
        { 500, 476, Colours::blue, "the page ends 35 pixels above the bottom" },
        { 100, 477, grey, "the bar: grey 0.23" },
        { 340, 500, grey, "the bar" },
        { 340, 509, Colours::white, "the bottom stroke" },
    };
    for (const auto& p : probes)
        EXPECT_EQ (picture.getPixelAt (p.x, p.y).getARGB(), p.expected.getARGB())
            << p.what << " at " << p.x << ", " << p.y;

    wizard->modalClickOutside();
    ASSERT_TRUE (closedAndDeleted (wizard));

    // An empty page draws nothing: the grey shows.
    Component::SafePointer<SxInfoWizardController> empty (open ({ Image() }, "paint", true, {}, 300, 200));
    // The name "paint" has been shown already; it opens again because it is forced.
    ASSERT_NE (empty, nullptr);
    Image blank (Image::ARGB, 300, 235, true, SoftwareImageType());
    {
        Graphics g (blank);
        empty->paint (g);
    }
    // The centre of the 300 x 200 page area, where a page would have covered the grey.
    EXPECT_EQ (blank.getPixelAt (150, 100).getARGB(), grey.getARGB());

    empty->modalClickOutside();
    ASSERT_TRUE (closedAndDeleted (empty));
}

TEST_F (InfoWizardXvfb, ThreePagesStepByArrowsAndClicksAndTheLastPageClickCloses)
{
    if (! startedUp())
        return;

    openCoffee();
    Component::SafePointer<SxInfoWizardController> wizard (
        open ({ numberedPage (1, Colour (0xff2a6fb0)), numberedPage (2, Colour (0xffb0602a)),
                numberedPage (3, Colour (0xff3a9a4a)) },
              "tips", true, "https://example.org/infoPage/tips"));
    ASSERT_NE (wizard, nullptr);
    EXPECT_EQ (wizard->getBounds().getWidth(), 600);
    EXPECT_EQ (wizard->getBounds().getHeight(), 435);

    auto* holder = findNamed (*wizard, "wizardPageHolderComp");
    ASSERT_NE (holder, nullptr);
    // Three dots 19 apart and 9 wide take 2 x 19 + 9 = 47 pixels, and the expression centres that
    // width.
    EXPECT_EQ (sx::getBoundsExpression (*holder),
               "(parent.width / 2) - (47 / 2), parent.height - 35, left + 47, top + 35");
    // The exact left edge is 276.5, so either neighbouring whole pixel is accepted.
    EXPECT_NEAR (holder->getX(), 300 - 23.5, 0.5) << "centred under the page";
    EXPECT_EQ (holder->getY(), 400);
    EXPECT_EQ (holder->getWidth(), 47);
    EXPECT_EQ (holder->getHeight(), 35);

    std::vector<SxImageComponent*> dots;
    for (int i = 0; i < 3; ++i)
    {
        dots.push_back (dynamic_cast<SxImageComponent*> (findNamed (*holder, "PageButton" + String (i))));
        ASSERT_NE (dots.back(), nullptr);
        EXPECT_EQ (dots.back()->getX(), 19 * i);
        EXPECT_EQ (dots.back()->getWidth(), 9);
    }
    EXPECT_EQ (findNamed (*holder, "PageButton3"), nullptr);

    auto* left = dynamic_cast<SxImageButton*> (findNamed (*wizard, "leftButton"));
    auto* right = dynamic_cast<SxImageButton*> (findNamed (*wizard, "rightButton"));
    auto* more = dynamic_cast<SxThreeImageButton*> (findNamed (*wizard, "urlButton"));
    ASSERT_TRUE (left != nullptr && right != nullptr && more != nullptr);
    // The bar starts at 435 - 35 = 400. The left arrow begins 10 pixels in and the right one ends
    // at 590, 10 from the other side; the address button ends at 539, 10 before the right arrow.
    EXPECT_EQ (left->getBounds(), Rectangle<int> (10, 400, 41, 30));
    EXPECT_EQ (right->getBounds(), Rectangle<int> (600 - 51, 400, 41, 30));
    EXPECT_EQ (more->getBounds(), Rectangle<int> (600 - 161, 404, 100, 23));
    EXPECT_EQ (more->caption, "More Info...");

    // Comparing juce images compares the pixel data they share, not their content, so this must be
    // the very picture that the dots were given.
    const auto selected = SxUiImages::get ("infowizard.dot.selected");
    // Sums up page, dots and arrows in one string. "0:o.. ->" reads as page 0, first dot selected,
    // left arrow disabled and right arrow enabled.
    const auto state = [&]
    {
        String s = String (wizard->getCurrentPage()) + ":";
        for (auto* dot : dots)
            s << (dot->getImage() == selected ? "o" : ".");
        return s + (left->isEnabled() ? " <" : " -") + (right->isEnabled() ? ">" : "-");
    };
    EXPECT_EQ (state(), "0:o.. ->");

    pumpFor (300);
    ui.realClick (*right, right->getLocalBounds().getCentre());
    // The click arrives through the message loop, so the page changes some time after realClick
    // has returned.
    ASSERT_TRUE (pumpUntil ([&] { return wizard->getCurrentPage() == 1; }, 3000));
    EXPECT_EQ (state(), "1:.o. <>");
    pumpFor (300);
    const auto shot = writeSnapshot (*wizard->getTopLevelComponent(), "info-window-three-pages.png", "online");
    EXPECT_TRUE (shot.existsAsFile());

    // The bar outside its buttons does nothing, at its middle or between the arrows and the dots.
    for (int x : { 150, 300, 420 })
        ui.realClick (*wizard, { x, wizard->getHeight() - 4 });
    // The clicks fall between the left arrow's end at 51 and the dots near 277, in the middle, and
    // between the dots' end near 324 and the address button at 439.
    pumpFor (200);
    EXPECT_EQ (state(), "1:.o. <>");

    ui.realClick (*left, left->getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return wizard->getCurrentPage() == 0; }, 3000));
    EXPECT_EQ (state(), "0:o.. ->");

    ui.realClick (*wizard, { 300, 200 });
    ui.realClick (*wizard, { 300, 200 });
    // Two clicks on the page lead from 0 to 2, so a page click steps forward just as the right
    // arrow does.
    ASSERT_TRUE (pumpUntil ([&] { return wizard->getCurrentPage() == 2; }, 3000));
    EXPECT_EQ (state(), "2:..o <-");
    // Triggers the button without the mouse. The click is delivered later, hence the wait before
    // the state is read.
    right->triggerClick();
    pumpFor (100);
    EXPECT_EQ (state(), "2:..o <-") << "no page after the last";

    // An "infoPage" address goes to the browser.
    ui.realClick (*more, more->getLocalBounds().getCentre());
    ASSERT_TRUE (browser.waitForCallsAndNoChildren (1, 10000));
    EXPECT_EQ (browser.getCalls()[0], StringArray { "https://example.org/infoPage/tips" });
    // Following the address leaves the window open; it takes the page click below to close it.
    ASSERT_NE (wizard, nullptr);

    ui.realClick (*wizard, { 300, 200 });
    ASSERT_TRUE (closedAndDeleted (wizard));
}

TEST_F (InfoWizardXvfb, AnyOtherAddressShowsTheProductInformation)
{
    if (! startedUp())
        return;

    // This address lacks the "infoPage" part that the tips page had, which is what sends the click
    // elsewhere.
    Component::SafePointer<SxInfoWizardController> wizard (
        open ({ numberedPage (1, Colours::teal) }, "other", true, "https://example.org/news"));
    ASSERT_NE (wizard, nullptr);
    auto* more = dynamic_cast<SxThreeImageButton*> (findNamed (*wizard, "urlButton"));
    ASSERT_NE (more, nullptr);
    pumpFor (300);
    ui.realClick (*more, more->getLocalBounds().getCentre());
    ASSERT_TRUE (browser.waitForCallsAndNoChildren (1, 10000));
    EXPECT_EQ (browser.getCalls()[0], StringArray { controller->getProductInfoUrl() });
    // Makes sure that the two addresses differ, without which the check above would prove nothing.
    EXPECT_NE (controller->getProductInfoUrl(), "https://example.org/news");

    wizard->modalClickOutside();
    ASSERT_TRUE (closedAndDeleted (wizard));
}

TEST_F (InfoWizardXvfb, AReleaseOutsideOrADropClosesItAndTheDropReachesTheMainWindow)
{
    if (! startedUp())
        return;

    openCoffee();
    // Tells which photo is open by its width, 600 for the first and 451 for the dropped one; 0
    // means that none is open.
    const auto photoWidth = [&]
    {
        auto* original = controller->getOriginalImage();
        return original != nullptr ? original->getWidth() : 0;
    };
    const int coffeeWidth = photoWidth();
    ASSERT_EQ (coffeeWidth, 600);

    // A real click on the canvas, outside the window.
    {
        Component::SafePointer<SxInfoWizardController> wizard (open ({ numberedPage (1, Colours::teal) }, "a", true));
        ASSERT_NE (wizard, nullptr);
        pumpFor (300);
        // The position is relative to the main window, 40 to the right of the wizard and 20 below
        // it, so the press lands on what lies behind.
        ui.realClick (*controller, { wizard->getRight() + 40, wizard->getBottom() + 20 });
        ASSERT_TRUE (closedAndDeleted (wizard));
        EXPECT_TRUE (controller->getControlsEnabled());
    }

    // Drops through the window's peer, as the desktop hands them over: true when the window closed.
    const auto drop = [&] (const StringArray& files, bool wanted)
    {
        Component::SafePointer<SxInfoWizardController> wizard (open ({ numberedPage (1, Colours::teal) }, "a", true));
        EXPECT_NE (wizard, nullptr);
        // A fatal assertion cannot be used in a lambda that returns a value, so null is handled by
        // hand.
        if (wizard == nullptr)
            return false;
        pumpFor (200);
        ComponentPeer::DragInfo info;
        info.files = files;
        // The peer expects window coordinates, not those of the wizard.
        info.position = window->getLocalPoint (wizard, wizard->getLocalBounds().getCentre());
        auto* peer = window->getPeer();
        // The move goes first, as in a real drag, so that the peer has looked for a target under
        // the pointer before the drop.
        peer->handleDragMove (info);
        peer->handleDragDrop (info);
        if (wanted)
            return closedAndDeleted (wizard);

        pumpFor (500);
        // Noted before the tidying up below, which closes the window itself and would spoil the
        // answer.
        const bool closed = wizard == nullptr;
        if (wizard != nullptr)
        {
            // Ends the drag that the peer may still be tracking, so the next drop starts afresh.
            peer->handleDragExit (info);
            wizard->modalClickOutside();
            EXPECT_TRUE (closedAndDeleted (wizard));
        }
        return closed;
    };

    // A name the main window takes that is no file: the window closes, the main window opens nothing.
    const auto folder = getTemporaryHome().getChildFile ("holiday.png");
    // A folder with a picture's name: it passes a look at the extension but cannot be opened as a
    // photo.
    ASSERT_TRUE (folder.createDirectory());
    EXPECT_TRUE (drop ({ folder.getFullPathName() }, true));
    pumpFor (300);
    EXPECT_EQ (photoWidth(), coffeeWidth);

    // A file nobody wants is not dropped on the window at all.
    const auto text = getTemporaryHome().getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("not a photo"));
    EXPECT_FALSE (drop ({ text.getFullPathName() }, false));
    EXPECT_EQ (photoWidth(), coffeeWidth);

    EXPECT_TRUE (drop ({ getPhoto ("chelsea.png").getFullPathName() }, true));
    EXPECT_EQ (photoWidth(), 451) << "the dropped photo opens";
    // Waits for the new photo's rendering before the teardown begins; the result is not checked.
    pumpUntil ([&] { return ! controller->isAnyRenderRunning(); }, 20000);
}

//==============================================================================
namespace
{
// Adds a sign-up form to a wizard and directs it at the sandbox's loopback server. Tests set the
// server's route first, then call openSignUpPage(), and read the outcome from the server's log,
// the window's children and the stored setting.
class InfoWizardSignUpXvfb : public InfoWizardXvfb
{
protected:
    /** A window whose page carries the sign-up form, sending to the loopback server. */
    SxInfoWizardController* openSignUpPage()
    {
        auto* wizard =
            open ({ numberedPage (1, Colours::darkslateblue), numberedPage (2, Colours::teal) }, "signup", true);
        if (wizard == nullptr)
            return nullptr;

        // Both are set before the form exists, so no submission can go out to another server.
        wizard->signUpServer = origin();
        wizard->signUpEndpoints = endpoints;
        // Kept in the fixture for typing and replaced on each call, so it is to be used just while
        // the window of the latest call is open.
        editor = new TextEditor ("emailEditor");
        editor->setBounds (150, 150, 300, 28);
        auto* submit = new TextButton ("submitButton");
        submit->setButtonText ("Sign up");
        submit->setBounds (460, 150, 100, 28);
        wizard->attachSignUpForm (editor, submit, new Label ("signUpNote", "Our newsletter"));
        return wizard;
    }

    // A missing key reads as not signed up, so a test need not store anything beforehand.
    bool signedUp() { return settings().getBoolValue ("SxInfoWizardPageSignedUp", false); }

    TextEditor* editor = nullptr;
};
} // namespace

TEST_F (InfoWizardSignUpXvfb, TheAddressGoesOutOnTheWorkerAndRegisteredFollowsTheServersYes)
{
    if (! startedUp())
        return;

    LoopbackHttpServer::Route yes;
    yes.body = "OK";
    yes.contentType = "text/plain";
    // Holding the answer back for 1.5 seconds leaves time to look at the window after the request
    // has arrived but before its result.
    yes.delayMs = 1500;
    server.setRoute (SxInfoWizardController::signUpPath, yes);

    Component::SafePointer<SxInfoWizardController> wizard (openSignUpPage());
    ASSERT_NE (wizard, nullptr);
    pumpFor (300);
    ui.realClick (*editor, { 20, 14 });
    // Without a window manager the click's focus may come late; the keys need it.
    if (! pumpUntil ([&] { return editor->hasKeyboardFocus (false); }, 2000))
        editor->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (false); }, 2000));
    // The plus and the at sign are there for the query check further down.
    ui.type (*editor, "a+b@example.org");
    ASSERT_EQ (editor->getText(), "a+b@example.org");
    auto* submit = findNamed (*wizard, "submitButton");
    ui.realClick (*submit, submit->getLocalBounds().getCentre());

    // The message thread runs on while the server holds its answer back.
    ASSERT_TRUE (pumpUntil ([&] { return ! server.getLog().empty(); }, 5000));
    // The request is in the server's log while its answer is still held back, so the window must
    // report it as running.
    EXPECT_TRUE (wizard->isSigningUp());
    EXPECT_EQ (findNamed (*wizard, "sxInfoWizardFadeMessage"), nullptr) << "nothing before the answer";
    EXPECT_FALSE (signedUp());

    const auto log = server.getLog();
    ASSERT_EQ (log.size(), 1u);
    EXPECT_EQ (log[0].method, "GET");
    EXPECT_EQ (log[0].path, SxInfoWizardController::signUpPath);
    // The plus must become %2B, since a bare one in a query is commonly read as a space; the at
    // sign becomes %40 and the space in the product name %20.
    EXPECT_EQ (log[0].query, "email=a%2Bb%40example.org&message=Tessaly%20Pro");

    ASSERT_TRUE (pumpUntil ([&] { return findNamed (*wizard, "sxInfoWizardFadeMessage") != nullptr; }, 10000));
    // The setting must already be stored by the time the message is up.
    EXPECT_TRUE (signedUp());
    auto* label = dynamic_cast<Label*> (findNamed (*wizard, "SxAlertFadeMessageLabel"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Registered");
    pumpFor (900);
    writeSnapshot (*wizard->getTopLevelComponent(), "info-window-registered.png", "online");

    wizard->modalClickOutside();
    ASSERT_TRUE (closedAndDeleted (wizard));
}

TEST_F (InfoWizardSignUpXvfb, AFailedSignUpShowsNothing)
{
    if (! startedUp())
        return;

    // One way for a sign-up to fail; each must leave the window without a message and the setting
    // unset.
    struct Case
    {
        const char* what;
        int status;
        bool stall;
        bool refused;
    };
    // The last two rows keep status 200, so it is the stall or the refusal that makes them fail
    // and not the status.
    const Case cases[] = {
        { "a 500", 500, false, false },
        { "a stall past the deadline", 200, true, false },
        { "a refused connection", 200, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LoopbackHttpServer::Route answer;
        answer.status = c.status;
        answer.stall = c.stall;
        server.setRoute (SxInfoWizardController::signUpPath, answer);

        Component::SafePointer<SxInfoWizardController> wizard (openSignUpPage());
        ASSERT_NE (wizard, nullptr);
        // Shortened so that the stalled row gives up well within the 10 seconds waited for below.
        wizard->signUpEndpoints.deadlineMs = 1500;
        if (c.refused)
        {
            // A port that was just free: nothing listens there.
            juce::StreamingSocket probe;
            // Port 0 lets the system pick a free one. Closing the socket again leaves a number on
            // which a connection is refused.
            ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
            const int port = probe.getBoundPort();
            probe.close();
            wizard->signUpServer = "http://127.0.0.1:" + String (port);
            // Replaces the endpoints as a whole, including the deadline set above, which a refused
            // connection does not depend on.
            wizard->signUpEndpoints = OnlineEndpoints::forServer (wizard->signUpServer);
        }

        editor->setText ("someone@example.org");
        editor->grabKeyboardFocus();
        ASSERT_TRUE (pumpUntil ([&] { return editor->hasKeyboardFocus (false); }, 2000));
        // Submits with the return key, where the successful sign-up clicks the button, so both
        // ways are covered.
        ui.key (*editor, KeyPress (KeyPress::returnKey));
        // A quick failure may be over before isSigningUp() is first seen, so a logged request
        // counts as a start too. A refused connection reaches no server and can leave neither
        // trace.
        ASSERT_TRUE (pumpUntil ([&] { return wizard->isSigningUp(); }, 2000) || ! server.getLog().empty() || c.refused);
        ASSERT_TRUE (pumpUntil ([&] { return ! wizard->isSigningUp(); }, 10000));
        // Gives a message time to appear, so that its absence below means something.
        pumpFor (300);
        EXPECT_EQ (findNamed (*wizard, "sxInfoWizardFadeMessage"), nullptr);
        EXPECT_FALSE (signedUp());

        wizard->modalClickOutside();
        ASSERT_TRUE (closedAndDeleted (wizard));
        // Drops this row's answer before the next row sets its own.
        server.clearRoutes();
    }
}

TEST_F (InfoWizardSignUpXvfb, ClosingWhileTheRequestRunsEndsItWithTheWindow)
{
    if (! startedUp())
        return;

    LoopbackHttpServer::Route stall;
    // The server takes the request but does not answer, so it is still running when the window
    // closes.
    stall.stall = true;
    server.setRoute (SxInfoWizardController::signUpPath, stall);

    Component::SafePointer<SxInfoWizardController> wizard (openSignUpPage());
    ASSERT_NE (wizard, nullptr);
    editor->setText ("someone@example.org");
    // Submits directly; typing and focus play no part in this test.
    wizard->submitEmail();
    ASSERT_TRUE (pumpUntil ([&] { return ! server.getLog().empty(); }, 5000));
    // Confirms that the request is under way, since otherwise the closing below would have nothing
    // to interrupt.
    ASSERT_TRUE (wizard->isSigningUp());

    const auto started = Time::getMillisecondCounter();
    wizard->modalClickOutside();
    ASSERT_TRUE (closedAndDeleted (wizard));
    // Needed beside the wait above, which would accept a closing that took up to 20 seconds.
    EXPECT_LT (Time::getMillisecondCounter() - started, 4000u) << "the stalled request does not hold the window";
    // Lets anything the ended request may still have posted run, now that the window is gone,
    // before the setting is read.
    pumpFor (200);
    EXPECT_FALSE (signedUp());
}
