/*
 * Runs a panel through a chain of timers: it is built beyond the parent's right edge, slides in,
 * is bound to its final place, and on closing slides out, reports and deletes itself. The button
 * and a click outside both end in slideOut and differ in the timer id they pass, which later picks
 * the callback method. Bounds come in turn from an expression positioner and from the animator, so
 * the positioner is dropped before each animation.
 */
#include "toolkit/SxSlideIn.h"

#include "toolkit/SxEasing.h"
#include "toolkit/SxPanelComponent.h"
#include "toolkit/SxThreeImageButton.h"
#include "toolkit/SxToolkitHost.h"

namespace
{
// The ids share one timerCallback. None of them is 0, because reportTimerId uses 0 for "no report
// chosen yet".
enum TimerIds
{
    slideInTimer = 50,
    bindTimer = 51,
    dismissedTimer = 200,
    closedTimer = 201
};
} // namespace

SxSlideInComponent::SxSlideInComponent (const juce::String& name, SxSlideInComponentCallback* callbackToUse)
    : SxComponent (name), callback (callbackToUse)
{
    jassert (callback != nullptr);
}

SxSlideInComponent::~SxSlideInComponent()
{
    for (int id : { slideInTimer, bindTimer, dismissedTimer, closedTimer })
        stopTimer (id);

    // The base deletes the button later, when a focused button would still tell this listener.
    if (closeButton != nullptr)
        closeButton->removeListener (this);
}

void SxSlideInComponent::showPanel (const juce::String& title, juce::Component* content,
                                    const juce::String& buttonCaption, bool inTabController)
{
    buildAndSlideIn (title, content, buttonCaption, inTabController);

    if (auto* host = SxToolkitHost::getInstance())
        host->beginModalPanel (this, 0);
}

void SxSlideInComponent::buildAndSlideIn (const juce::String& title, juce::Component* content,
                                          const juce::String& buttonCaption, bool inTabController)
{
    auto* host = SxToolkitHost::getInstance();

    if (host != nullptr)
        if (auto* parent = inTabController ? host->getTabPageHolder() : host->getEffectControlComponent())
            parent->addAndMakeVisible (this);

    // The left edge starts at the parent's full width, so in a parent 300 wide the panel waits at
    // 300 to 600, just out of sight.
    setBounds ("parent.width, 0, left + parent.width, top+parent.height");

    panel = new SxPanelComponent (false, true);
    addAndMakeVisible (panel);
    sx::setBounds (*panel, "0, 0, left + parent.width, top + parent.height");
    panel->setTitle (title);
    panel->buildPanel();

    contentHolder = new SxComponent ("PanelInsideComponent");
    addAndMakeVisible (contentHolder);
    // The four terms are left, top, right and bottom. With a parent 400 high the holder runs from
    // 33 to 367, which leaves the bottom strip free for the button at 370 to 393.
    contentHolder->setBounds ("0, 33, parent.width, parent.height - 33");

    if (content != nullptr)
        contentHolder->addAndMakeVisible (content);

    closeButton = new SxThreeImageButton ("closeButton", buttonCaption, 0);
    addAndMakeVisible (closeButton);
    sx::setBounds (*closeButton, "(parent.width / 2) - (100 / 2), parent.height - 30, left + 100, top + 23");
    closeButton->addListener (this);

    // The slide starts from the message loop, so showPanel has already asked for the modal state
    // when the panel begins to move.
    startTimer (slideInTimer, 100);
}

void SxSlideInComponent::timerCallback (int timerId)
{
    // A MultiTimer repeats until stopped, so stopping it first makes each step run once. It also
    // has to come before the cases that delete this object.
    stopTimer (timerId);

    switch (timerId)
    {
        case slideInTimer:
        {
            // With the positioner left in place, a change of the parent's size would put the panel
            // back at its starting expression beyond the right edge.
            setPositioner (nullptr);
            animator.animateComponent (this, { 0, 0, getWidth(), getHeight() }, 300, false, SxEaseType::backOut, 1.0f,
                                       0.5, 0.5);
            // Waits 50 ms longer than the 300 ms slide, so the new binding does not cut into the
            // animation.
            startTimer (bindTimer, 350);
            break;
        }

        case bindTimer:
        {
            int columnWidth = 0;

            if (auto* host = SxToolkitHost::getInstance())
                if (auto* column = host->getEffectControlComponent())
                    columnWidth = column->getWidth();

            // From here the panel follows its parent again. With a parent of 320 and a column of
            // 300 the left edge rests at 20.
            setBounds ("parent.width - " + juce::String (columnWidth) + ", 0, left + parent.width, top+parent.height");
            break;
        }

        case dismissedTimer:
        case closedTimer:
        {
            // The callback may delete this panel. The safe pointer then turns null, and no member
            // may be touched after that.
            juce::Component::SafePointer<SxSlideInComponent> self (this);

            if (callback != nullptr)
            {
                if (timerId == closedTimer)
                    callback->slideInClosed (this);
                else
                    callback->slideInDismissed (this);
            }

            auto* host = SxToolkitHost::getInstance();

            // An owner that deleted the panel in the report took its modal state with it; the
            // controller still has to hear that it ended.
            if (self == nullptr)
            {
                if (host != nullptr)
                    host->endModalPanel (nullptr);

                return;
            }

            // The modal state ends while the panel still exists; the deletion comes last because
            // nothing may use the object after it.
            if (host != nullptr)
                host->endModalPanel (this);

            delete this;
            break;
        }

        default:
            break;
    }
}

void SxSlideInComponent::buttonClicked (juce::Button* button)
{
    // The button is recognised by the name given in buildAndSlideIn, so the two strings must stay
    // equal.
    if (button != nullptr && button->getName() == "closeButton")
        closePanel();
}

void SxSlideInComponent::closePanel() { slideOut (closedTimer); }

void SxSlideInComponent::modalClickOutside() { slideOut (dismissedTimer); }

void SxSlideInComponent::slideOut (int timerId, int reportDelayMs)
{
    // A second close while sliding out restarts the slide but keeps the first report.
    if (reportTimerId == 0)
        reportTimerId = timerId;

    // A close during the slide in must cancel both pending steps, or one of them would bring the
    // panel back into view.
    stopTimer (slideInTimer);
    stopTimer (bindTimer);
    setPositioner (nullptr);

    const auto destination = animator.getComponentDestination (this);
    // The bound panel is as wide as its parent, so an x of width plus 1 lies just past the
    // parent's right edge: 301 for a width of 300.
    animator.animateComponent (this, { getWidth() + 1, 0, destination.getWidth(), destination.getHeight() }, 500, false,
                               SxEaseType::backOut, 1.0f, 0.5, 0.5);
    // The default 550 ms outlasts the 500 ms slide. Closing again restarts this wait as well, so
    // the report moves back with the slide.
    startTimer (reportTimerId, reportDelayMs);
}

//==============================================================================
bool SxSlideInComponentDocumentActive::canModalEventBeSentToComponent (const juce::Component* target)
{
    // The canvas is matched by identity, so a child of the canvas is not let through, and without
    // a host nothing is.
    auto* host = SxToolkitHost::getInstance();
    return host != nullptr && target != nullptr && target == host->getCanvasComponent();
}
