/*
 * Shows a colour swatch that opens a colour selector, either in a call-out over the main window or
 * in a "Select Color" panel. Edits in the selector and colours picked from the canvas both arrive
 * at changeListenerCallback, which updates the swatch, boundColour and the owner; setColorValue
 * goes the other way and tells nobody. The picker owns the selector and lends it to whichever
 * presentation is open, so discardPresentation detaches it before the panel is destroyed.
 * buttonClicked opens nothing while a presentation is still up.
 */
#include "toolkit/SxColorPicker.h"

#include "toolkit/SxAlert.h"
#include "toolkit/SxDialogPanelComponent.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxColorSelector.h"
#include "toolkit/SxSliderLookAndFeel.h"

namespace
{
constexpr int selectorFlags =
    juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace;
constexpr int selectorEdgeGap = 4;
constexpr int selectorColourSpaceGap = 7;

std::unique_ptr<SxColorSelector> makeSelector (bool withAlpha)
{
    auto selector =
        std::make_unique<SxColorSelector> (selectorFlags | (withAlpha ? juce::ColourSelector::showAlphaChannel : 0),
                                           selectorEdgeGap, selectorColourSpaceGap);
    selector->setLookAndFeel (getSharedSliderLookAndFeel());
    return selector;
}
} // namespace

juce::uint32 sx::packColour (juce::Colour c) noexcept
{
    // The low byte is alpha: opaque pure red packs to 0x0000FFFF. Widening before the shift keeps
    // blue << 24 out of the sign bit of an int.
    return (juce::uint32) c.getAlpha() | ((juce::uint32) c.getRed() << 8) | ((juce::uint32) c.getGreen() << 16) |
           ((juce::uint32) c.getBlue() << 24);
}

juce::Colour sx::unpackColour (juce::uint32 packed) noexcept
{
    return juce::Colour ((juce::uint8) (packed >> 8), (juce::uint8) (packed >> 16), (juce::uint8) (packed >> 24),
                         (juce::uint8) packed);
}

//==============================================================================
SxColorPicker::SxColorPicker (const juce::String& name, juce::Colour swatchColour, juce::Colour frame, bool spareFlag,
                              bool isPanelMode)
    : juce::Button (name), panelMode (isPanelMode), colour (swatchColour), frameColour (frame),
      selector (makeSelector (false)), spare (spareFlag)
{
    // The picker listens to itself, so its own click and the Done button's both arrive at
    // buttonClicked.
    addListener (this);

    // Listening from the start rather than from the first opening: the selector only changes while
    // it is shown or picked into, and never through setColorValue.
    selector->addChangeListener (this);
    repaint();
}

SxColorPicker::~SxColorPicker()
{
    // The host must drop its pointer to this picker first. The presentation goes next, while the
    // selector it shows is still alive, and with true because no close has ended its modal state
    // yet.
    clearCanvasIntercept();
    discardPresentation (true);
    removeListener (this);
    selector->removeChangeListener (this);
    selector->setLookAndFeel (nullptr);
}

void SxColorPicker::setColorValue (juce::uint32 packedColour)
{
    const auto c = sx::unpackColour (packedColour);
    // Sends no change message, so neither boundColour nor the owner hears of it. The selector
    // drops the alpha when it has no alpha control; colour keeps it for setAllowAlpha.
    selector->setCurrentColour (c, juce::dontSendNotification);
    colour = c;
    repaint();
}

juce::uint32 SxColorPicker::getColorValue() const { return sx::packColour (selector->getCurrentColour()); }

juce::uint32 SxColorPicker::getReportedColour() const
{
    const auto packed = getColorValue();
    // Without alpha the report is opaque: 0x11223300 would go out as 0x112233FF.
    return allowAlpha ? packed : (packed | 0xffu);
}

void SxColorPicker::updateFromModel()
{
    if (boundColour != nullptr)
        setColorValue (*boundColour);
}

void SxColorPicker::setAllowAlpha (bool shouldAllowAlpha)
{
    allowAlpha = shouldAllowAlpha;

    // An open call-out holds the selector itself, so it goes before the selector is replaced.
    if (callOut != nullptr)
    {
        clearCanvasIntercept();
        discardPresentation (true);
    }

    // The framework fixes a selector's controls at construction and forces alpha to 255 without the
    // alpha control, so the selector is made again with everything it had.
    auto replacement = makeSelector (allowAlpha);
    // When alpha becomes allowed, colour is the source because it may still hold an alpha the old
    // selector has dropped.
    replacement->setCurrentColour (allowAlpha ? colour : selector->getCurrentColour(), juce::dontSendNotification);
    replacement->setBounds (selector->getBounds());
    replacement->setLookAndFeel (&selector->getLookAndFeel());

    selector->removeChangeListener (this);
    replacement->addChangeListener (this);

    // A panel shown without a call-out stays open here, so the new selector takes the old one's
    // place at the same child index.
    if (auto* parent = selector->getParentComponent())
    {
        const int index = parent->getIndexOfChildComponent (selector.get());
        parent->removeChildComponent (selector.get());
        parent->addAndMakeVisible (replacement.get(), index);
    }

    selector->setLookAndFeel (nullptr);
    selector = std::move (replacement);
    repaint();
}

void SxColorPicker::paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown)
{
    const int w = getWidth();
    const int h = getHeight();
    const auto fill = allowAlpha ? colour : colour.withAlpha ((juce::uint8) 255);

    if (allowAlpha && colour.getAlpha() == 0)
    {
        for (int y = -1; y < h; y += 2)
            for (int x = -1; x < w; x += 2)
            {
                // Cells are 2 x 2 and start at -1, so the frame hides the cut ones at the left and
                // top. The cell at (-1, -1) gives 0 + 0, white; its right neighbour gives 1,
                // black.
                g.setColour ((((x + 1) / 2 + (y + 1) / 2) % 2 == 0) ? juce::Colours::white : juce::Colours::black);
                g.fillRect (x, y, 2, 2);
            }
    }
    else
    {
        g.setColour (fill);
        g.fillRect (0, 0, w, h);
    }

    if (isButtonDown)
    {
        g.setColour (juce::Colour ((juce::uint8) 51, (juce::uint8) 51, (juce::uint8) 51, (juce::uint8) 89));
        g.fillRect (0, 0, w, h);
    }
    else if (isMouseOverButton)
    {
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 89));
        g.fillRect (0, 0, w, h);
    }

    g.setColour (juce::Colours::black);

    if (frameColour == juce::Colours::black)
    {
        g.drawRect (0, 0, w, h, 1);
    }
    else
    {
        g.drawRect (1, 1, w - 2, h - 2, 1);
        g.setColour (frameColour);
        g.drawRect (0, 0, w, h, 1);
    }
}

bool SxColorPicker::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    // Escape acts as Done: it keeps and reports the current colour instead of restoring the
    // earlier one.
    if (doneButton != nullptr)
        buttonClicked (doneButton);

    return true;
}

void SxColorPicker::buttonClicked (juce::Button* button)
{
    if (button != nullptr && button == doneButton)
    {
        finishPanel();
        return;
    }

    auto* host = SxToolkitHost::getInstance();

    if (button != this || host == nullptr || callOut != nullptr || panel != nullptr)
        return;

    if (panelMode)
        openPanel (*host);
    else
        openCallOut (*host);
}

void SxColorPicker::openCallOut (SxToolkitHost& host)
{
    auto* window = host.getMainWindow();

    if (window == nullptr)
        return;

    // Sized before the box is built, because a call-out box lays itself out around its content's
    // size.
    selector->setBounds (0, 0, 300, 300);
    // A change broadcaster keeps a listener once, so repeating the constructor's registration does
    // not double the reports.
    selector->addChangeListener (this);

    callOut = new SxCallOutBox (*selector, window->getLocalArea (this, getLocalBounds()), window, false);
    callOut->isDismissing = false;
    callOut->backgroundOpacity = 1.0f;
    // Lets the canvas receive events although the box is modal; the intercept set below names this
    // picker as their taker, so a colour can be picked while the box is open.
    callOut->eyedropperActive = true;
    callOut->closeCallback = this;

    host.setCanvasMouseIntercept (this);
    host.beginModalPanel (callOut, 0);
}

void SxColorPicker::openPanel (SxToolkitHost& host)
{
    auto* main = host.getMainComponent();

    if (main == nullptr)
        return;

    const int width = main->getWidth();
    const int height = main->getHeight();
    // A main component 1024 wide gets a 320 x 405 panel in a call-out; one of 320 x 480 is covered
    // by a panel of its own size.
    const bool wide = width > 320;

    selector->setBounds (15, 15, width - 30, height - 30);
    selector->addChangeListener (this);

    auto dialog = std::make_unique<SxDialogPanelComponent>();
    dialog->setTitle ("Select Color");
    dialog->setSize (juce::jmin (width, 320), wide ? 405 : height);
    dialog->buildPanel();
    dialog->addAndMakeVisible (selector.get());
    // The third and fourth terms are the right and bottom edges. At 320 x 405 the selector ends at
    // y 365; at 320 x 480 it ends at 385, leaving room for Done, which spans 413 to 444.
    sx::setBounds (*selector, wide ? "15, 45, left + parent.width - 30, top + parent.height - 85"
                                   : "15, 45, left + parent.width - 30, top + parent.height - 140");

    doneButton = sx::createAlertButton ("sxAlertDoneButton", "alert.button.blue", "alert.button.pressed", "doneLabel",
                                        "Done", this);
    dialog->addAndMakeVisible (doneButton);
    sx::setBounds (*doneButton, "(parent.width / 2) - (width / 2), parent.height - " + juce::String (31) +
                                    " - 36, left + " + juce::String (97) + ", top + " + juce::String (31));

    for (auto* child : doneButton->getChildren())
        if (child->getName() == "doneLabel")
            child->setCentreRelative (0.5f, 0.47f);

    panel = std::move (dialog);

    if (wide)
    {
        // Closed only from outside (a click beside it or Escape), like the colour call-out.
        doneButton->setVisible (false);

        for (auto* child : doneButton->getChildren())
            child->setVisible (false);

        panelInCallOut = true;
        callOut = new SxCallOutBox (*panel, main->getLocalArea (this, getLocalBounds()), main, false);
        callOut->isDismissing = false;
        callOut->backgroundOpacity = 1.0f;
        callOut->eyedropperActive = false;
        callOut->closeCallback = this;
        host.beginModalPanel (callOut, 0);
        return;
    }

    panelInCallOut = false;
    main->addAndMakeVisible (panel.get());
    panel->addKeyListener (this);
    // Focus can be grabbed only once the panel is on screen and wants it; without focus, Escape
    // would not reach keyPressed.
    panel->setWantsKeyboardFocus (true);
    panel->grabKeyboardFocus();
}

void SxColorPicker::finishPanel()
{
    // The presentation is gone before the report, so the owner finds the picker closed. The
    // callback stays last because it may delete this picker.
    clearCanvasIntercept();
    discardPresentation (true);

    if (callback != nullptr)
        callback->colorChanged (this, getReportedColour());
}

void SxColorPicker::discardPresentation (bool endModal)
{
    if (callOut != nullptr)
    {
        // endModal is false when the box closed itself, since modalClickOutside has already ended
        // the modal state.
        if (auto* host = SxToolkitHost::getInstance(); host != nullptr && endModal)
            host->endModalPanel (callOut);

        // The box is deleted at the end of this block, after callOut is cleared, and before the
        // panel below, because its destructor still uses its content.
        std::unique_ptr<juce::Component> closing (callOut);
        callOut = nullptr;
    }

    if (panel != nullptr)
    {
        panel->removeKeyListener (this);
        // The selector belongs to the picker and must not go down with the panel.
        panel->removeChildComponent (selector.get());

        // A framework button does not delete its children: the caption goes with it here.
        if (doneButton != nullptr)
            doneButton->deleteAllChildren();

        doneButton = nullptr;
        panel.reset();
    }

    if (auto* parent = selector->getParentComponent())
        parent->removeChildComponent (selector.get());
}

void SxColorPicker::clearCanvasIntercept()
{
    // Leaves the intercept alone if another component has taken it over since.
    if (auto* host = SxToolkitHost::getInstance())
        if (host->getCanvasMouseIntercept() == this)
            host->setCanvasMouseIntercept (nullptr);
}

void SxColorPicker::changeListenerCallback (juce::ChangeBroadcaster*)
{
    colour = selector->getCurrentColour();
    repaint();

    if (boundColour != nullptr)
        *boundColour = getColorValue();

    // The owner may delete this picker from its callback: nothing may follow it.
    if (callback != nullptr)
        callback->colorChanged (this, getReportedColour());
}

void SxColorPicker::documentMouseUp (const juce::MouseEvent& e)
{
    auto* host = SxToolkitHost::getInstance();

    if (host == nullptr)
        return;

    const auto imagePoint = host->viewToImagePoint (e.position);
    const auto picture = host->getLastRenderedImageSize();

    // The far edges are outside: in a picture 640 wide, x 639.5 picks and 640 closes the selector.
    // With no rendered picture a release closes it too.
    if (! picture.has_value() || imagePoint.x < 0.0f || imagePoint.y < 0.0f ||
        imagePoint.x >= (float) picture->getWidth() || imagePoint.y >= (float) picture->getHeight())
    {
        closeSelector();
        return;
    }

    const auto packed = host->getColourAtViewPoint (e.getPosition());

    // A fully transparent pixel is ignored and the box stays open. Otherwise the notification
    // leads to changeListenerCallback, as for an edit in the selector.
    if ((packed & 0xffu) != 0)
        selector->setCurrentColour (sx::unpackColour (packed), juce::sendNotification);
}

void SxColorPicker::closeSelector()
{
    // Takes the same path as a click outside: the box ends its modal state, hides and calls
    // controlChanged, where it is deleted.
    if (callOut != nullptr)
        callOut->modalClickOutside();
}

void SxColorPicker::controlChanged (juce::Component* sender)
{
    if (sender == nullptr || sender != callOut)
        return;

    clearCanvasIntercept();

    juce::Component::SafePointer<juce::Component> self (this);

    // The "Select Color" panel reports once however it closes; in a call-out it has no Done button.
    if (callback != nullptr && (reportOnClose || panel != nullptr))
        callback->colorChanged (this, getReportedColour());

    // Deleting the box inside its own call is allowed because this callback is the last thing
    // modalClickOutside does.
    if (self != nullptr)
        discardPresentation (false);
}
