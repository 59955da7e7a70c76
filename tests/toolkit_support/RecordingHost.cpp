/*
 * Answers the toolkit's host calls from plain fields and a small window tree, and appends text to
 * a shared list so that a test can check which requests came and in what order. The constructor
 * paints the image, builds the window round it and then installs the host, keeping the one it
 * replaced; the destructor puts that one back before the window goes. The modal calls drive JUCE's
 * own modal stack and set two flags from it. Painting and colour lookup share one pan and zoom, so
 * a view point finds the pixel drawn there.
 */
#include "toolkit_support/RecordingHost.h"

#include "harness/TestHarness.h"

namespace tessaly::test
{
namespace
{
    // Each pixel tells its own position: red is x, green is y and blue is their sum cut to eight
    // bits. At (199, 149) the sum is 348, so blue is 92. Full alpha keeps the colours exact when
    // they are read back.
    juce::Image makeCanvasImage()
    {
        juce::Image image (juce::Image::ARGB, 200, 150, true, juce::SoftwareImageType());

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                image.setPixelAt (
                    x, y, juce::Colour ((juce::uint8) x, (juce::uint8) y, (juce::uint8) (x + y), (juce::uint8) 255));

        return image;
    }

    struct CanvasStandIn : public juce::Component
    {
        explicit CanvasStandIn (RecordingHost& h) : juce::Component ("canvas"), host (h)
        {
            setComponentID ("canvas");
            setWantsKeyboardFocus (true); // the real canvas takes the keys once a sheet has gone
        }

        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            // Scaling comes before the pan, so the pan is in view units. With zoom 2 and pan (10,
            // 20), image point (5, 5) lands at (20, 30). viewToImagePoint must stay the inverse of
            // this.
            g.drawImageTransformed (
                host.canvasImage,
                juce::AffineTransform::scale (host.canvasZoom).translated (host.canvasPan.x, host.canvasPan.y));
        }

        // Read afresh at each paint, so a changed pan, zoom or image shows at the next repaint.
        // The host owns the window that holds this canvas, so the reference stays valid.
        RecordingHost& host;
    };
} // namespace

//==============================================================================
struct RecordingHost::Window : public juce::DocumentWindow
{
    // The last argument keeps the base class from creating a peer; the host's constructor decides
    // whether the window gets one.
    explicit Window (RecordingHost& host)
        : juce::DocumentWindow ("Tessaly test window", juce::Colours::black, 0, false), canvas (host)
    {
        setUsingNativeTitleBar (false);
        setTitleBarHeight (0);

        main.setName ("mainComponent");
        main.setComponentID ("mainComponent");
        main.setSize (1000, 700);

        settings.setName ("effectControlComponent");
        settings.setComponentID ("effectControlComponent");
        pages.setName ("tabPageHolder");
        pages.setComponentID ("tabPageHolder");

        main.addAndMakeVisible (canvas);
        main.addAndMakeVisible (settings);
        settings.addAndMakeVisible (pages);
        // The canvas and the settings column fill the main component's width: 744 + 256 = 1000.
        // The pages start 40 down in the column and reach its bottom: 40 + 660 = 700.
        canvas.setBounds (0, 0, 744, 700);
        settings.setBounds (744, 0, 256, 700);
        pages.setBounds (0, 40, 256, 660);

        // The content is a member, so the window must not delete it. Passing true sizes the window
        // to fit the content.
        setContentNonOwned (&main, true);
        setTopLeftPosition (40, 40);
    }

    juce::Component main;
    CanvasStandIn canvas;
    juce::Component settings, pages;
};

//==============================================================================
RecordingHost::RecordingHost (bool onDesktop) : canvasImage (makeCanvasImage())
{
    window = std::make_unique<Window> (*this);

    if (onDesktop)
    {
        window->addToDesktop();
        window->setVisible (true);
    }
    else
    {
        // Without a peer the window counts as visible but not as showing, so isShowing() stays
        // false for the whole tree.
        window->setVisible (true);
    }

    previousHost = SxToolkitHost::getInstance();
    SxToolkitHost::setInstance (this);
}

RecordingHost::~RecordingHost()
{
    // If another host has been installed since, it is left in place. Hosts that nest must be
    // destroyed in reverse order for each to restore the one before it.
    if (SxToolkitHost::getInstance() == this)
        SxToolkitHost::setInstance (previousHost);

    window.reset();
}

bool RecordingHost::waitUntilShowing()
{
    // Only a host built with onDesktop true can meet this condition, as the other kind has no
    // peer.
    return pumpUntil ([this] { return window->getPeer() != nullptr && window->isShowing(); }, 5000);
}

juce::String RecordingHost::describe (const juce::Component* c)
{
    if (c == nullptr)
        return "null";

    return c->getName().isNotEmpty() ? c->getName() : juce::String ("unnamed");
}

int RecordingHost::countCalls (const juce::String& prefix) const
{
    int n = 0;

    // Matching the start lets a test ignore the arguments: "controlChanged(" counts the call for
    // every sender.
    for (auto& call : calls)
        if (call.startsWith (prefix))
            ++n;

    return n;
}

//==============================================================================
void RecordingHost::beginModalPanel (juce::Component* panel, int newAlertSound)
{
    calls.add ("beginModalPanel(" + describe (panel) + ", " + juce::String (newAlertSound) + ")");
    alertSound = newAlertSound != 0;

    // The panel takes no keyboard focus here and is not deleted when dismissed, so it stays its
    // owner's. A null panel enters no modal state but still disables the controls.
    if (panel != nullptr)
        panel->enterModalState (false, nullptr, false);

    controlsEnabled = false;
}

void RecordingHost::endModalPanel (juce::Component* panel)
{
    calls.add ("endModalPanel(" + describe (panel) + ")");

    // The panel must leave the modal state before the count below, or it would be counted itself
    // and the controls would stay disabled. Null skips this step and only brings the flags up to
    // date, for a panel that has already left.
    if (panel != nullptr)
        panel->exitModalState (1);

    // JUCE's count takes in every modal component, not just those begun through this host. With
    // two nested panels, ending one leaves a count of 1 and the controls disabled; ending the
    // other gives 0 and sets both flags.
    if (juce::Component::getNumCurrentlyModalComponents() > 0)
    {
        alertSound = false;
        return;
    }

    alertSound = true;
    controlsEnabled = true;
}

juce::Component* RecordingHost::getMainComponent() { return &window->main; }
juce::Component* RecordingHost::getMainWindow() { return window.get(); }
juce::Component* RecordingHost::getEffectControlComponent() { return &window->settings; }
juce::Component* RecordingHost::getTabPageHolder() { return &window->pages; }
juce::Component* RecordingHost::getCanvasComponent() { return &window->canvas; }

void RecordingHost::setCanvasMouseIntercept (GenericAppDocumentMouseInterceptCallback* newIntercept)
{
    calls.add (newIntercept != nullptr ? "setCanvasMouseIntercept(set)" : "setCanvasMouseIntercept(null)");
    intercept = newIntercept;
}

juce::Point<float> RecordingHost::viewToImagePoint (juce::Point<float> viewPoint)
{
    // Undoes the canvas transform in reverse order: (20, 30) less the pan is (10, 10), and halved
    // is (5, 5). The zoom must not be zero.
    return (viewPoint - canvasPan) / canvasZoom;
}

juce::uint32 RecordingHost::getColourAtViewPoint (juce::Point<int> viewPoint)
{
    if (! canvasImage.isValid())
        return 0;

    const auto p = viewToImagePoint (viewPoint.toFloat());
    // Floor, not a plain cast, which rounds towards zero: view x 9 maps to -0.5, which must become
    // -1 and fall outside the image, not 0 and hit its first column.
    const int x = (int) std::floor (p.x), y = (int) std::floor (p.y);

    if (! canvasImage.getBounds().contains (x, y))
        return 0;

    const auto c = canvasImage.getPixelAt (x, y);
    // Alpha is the lowest byte, then red, green and blue. Pixel (5, 5) of the gradient gives
    // 0x0A0505FF. Its pixels are opaque, so none of them can equal the 0 returned for a point
    // outside.
    return (juce::uint32) c.getAlpha() | ((juce::uint32) c.getRed() << 8) | ((juce::uint32) c.getGreen() << 16) |
           ((juce::uint32) c.getBlue() << 24);
}

std::optional<juce::Rectangle<int>> RecordingHost::getLastRenderedImageSize()
{
    // Clearing hasRendered lets a test act as if nothing had been rendered yet, even though the
    // image exists.
    if (! hasRendered || ! canvasImage.isValid())
        return std::nullopt;

    return canvasImage.getBounds();
}

void RecordingHost::hideActivityOverlay() { calls.add ("hideActivityOverlay()"); }
void RecordingHost::backgroundJobStarted() { calls.add ("backgroundJobStarted()"); }
void RecordingHost::backgroundJobEnded() { calls.add ("backgroundJobEnded()"); }
void RecordingHost::controlChanged (juce::Component* sender)
{
    calls.add ("controlChanged(" + describe (sender) + ")");
}

void RecordingHost::createTooltipWindow() { calls.add ("createTooltipWindow()"); }
void RecordingHost::removeTooltipWindow() { calls.add ("removeTooltipWindow()"); }
void RecordingHost::setUseImageLocation (bool useImageLocation)
{
    calls.add ("setUseImageLocation(" + juce::String (useImageLocation ? "true" : "false") + ")");
}
void RecordingHost::rebuildDefaultPresets() { calls.add ("rebuildDefaultPresets()"); }
void RecordingHost::showSettingsSaveFailure (const juce::File& file)
{
    calls.add ("showSettingsSaveFailure(" + file.getFileName() + ")");
}
} // namespace tessaly::test
