/*
 * Builds two modal alert sheets and a fading notice. A sheet's constructor places it above the top
 * edge, fills it and calls slideIn; a press goes through beginClosing, which slides it out, and
 * numbered one-shot timers do the rest. Timer 1 re-centres the sheet, 2 and 20 report an answer,
 * and 3 deletes the alert, so alerts must be created with new. The notice runs its own chain of
 * timers 1, 2 and 3 for fade in, fade out and deletion.
 */
#include "toolkit/SxAlert.h"

#include "toolkit/SxDialogPanelComponent.h"
#include "toolkit/SxEasing.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

namespace
{
const juce::Colour alertTextColour (250, 250, 250);

// Both alerts start as a 600 x 200 sheet centred above the main component's top edge, on a plain
// dialog panel.
void placeSheet (juce::Component& alert)
{
    // The index -1 puts the sheet in front of the main component's other children. Without a host
    // or a main component it stays without a parent.
    if (auto* host = SxToolkitHost::getInstance())
        if (auto* main = host->getMainComponent())
            main->addAndMakeVisible (alert, -1);

    // At -201 with a height of 200 the bottom edge lies at -1, just out of sight.
    sx::setBounds (alert, "(parent.width / 2) - (width / 2), -201, left + 600, top + 200");

    auto* background = new SxDialogPanelComponent();
    alert.addAndMakeVisible (background);
    sx::setBounds (*background, "0, 0, left + parent.width, top + parent.height");
    background->buildPanel();
}

void addIcon (juce::Component& alert, const juce::String& bounds)
{
    auto* icon = new SxImageComponent ({});
    icon->setImage (SxUiImages::get ("app.icon"), juce::RectanglePlacement::stretchToFit);
    alert.addAndMakeVisible (icon);
    sx::setBounds (*icon, bounds);
}

// The label is returned so that a caller can place further parts below it, as the plug-in alert
// does with its buttons.
juce::Label* addLabel (juce::Component& alert, const juce::String& text, juce::Justification justification,
                       const juce::String& bounds)
{
    auto* label = new juce::Label ("SxAlertLabel", text);
    label->setColour (juce::Label::textColourId, alertTextColour);
    label->setJustificationType (justification);
    alert.addAndMakeVisible (label);
    sx::setBounds (*label, bounds);
    return label;
}

// Slides the sheet down until only its top 25 pixels stay above the edge, then makes it modal with
// blocked clicks beeping.
void slideIn (juce::Component& alert, EaseComponentAnimator& animator, juce::MultiTimer& timers)
{
    // Any positioner is dropped first, so that none moves the sheet while the animator does.
    alert.setPositioner (nullptr);
    const auto b = alert.getBounds();
    // From the starting position this gives -201 + 200 - 24 = -25, the same top that keepCentred
    // uses. The two must agree or the sheet jumps when the slide ends.
    animator.animateComponent (&alert, b.withY (b.getY() + b.getHeight() - 24), 300, false, SxEaseType::backOut, 1.0f,
                               0.5, 0.5);
    // Matches the 300 ms of the slide, so the centring expression returns once the movement is
    // over.
    timers.startTimer (1, 300);

    if (auto* host = SxToolkitHost::getInstance())
        host->beginModalPanel (&alert, 1);
}

void slideOut (juce::Component& alert, EaseComponentAnimator& animator)
{
    alert.setPositioner (nullptr);
    const auto b = alert.getBounds();
    // From -25 the target is -25 - 200 - 47 = -272, which puts the bottom edge at -72, well clear
    // of the top.
    animator.animateComponent (&alert, b.withY (b.getY() - b.getHeight() - 47), 300, false, SxEaseType::backIn, 1.0f,
                               0.5, 0.5);
}

void keepCentred (juce::Component& alert)
{
    // Setting the bounds as an expression again ties the sheet to the parent's width, which the
    // plain bounds of the animation did not.
    sx::setBounds (alert, "(parent.width / 2) - (width / 2), -25, left + 600, top + 200");
}

void endModal (juce::Component& alert)
{
    if (auto* host = SxToolkitHost::getInstance())
        host->endModalPanel (&alert);
}

// The timers both alerts share: 1 keeps the slid-in sheet centred, 3 deletes the alert. True when
// the timer was one of them (after 3 the alert is gone).
bool handleSheetTimer (juce::Component& alert, int timerId)
{
    // After timer 3 the reference is dead, so a caller must return at once on true and read no
    // member.
    if (timerId == 1)
        keepCentred (alert);
    else if (timerId == 3)
        delete &alert;
    else
        return false;

    return true;
}

// An answer slides the sheet out, once: false while it is already closing or still sliding in.
bool beginClosing (juce::Component& alert, EaseComponentAnimator& animator, bool& closing)
{
    // A press during the slide-in is ignored without setting closing, so a later press still
    // counts. Once closing is set it is never cleared, which keeps a second press from restarting
    // the timers or reporting twice.
    if (closing || animator.isAnimating (&alert))
        return false;

    closing = true;
    slideOut (alert, animator);
    return true;
}
} // namespace

//==============================================================================
juce::ImageButton* sx::createAlertButton (const juce::String& name, const juce::String& normalRole,
                                          const juce::String& pressedRole, const juce::String& captionName,
                                          const juce::String& caption, juce::Button::Listener* listener)
{
    const auto normal = SxUiImages::get (normalRole);
    const auto pressed = SxUiImages::get (pressedRole);

    auto* button = new juce::ImageButton (name);
    // The first flag stops the button from taking the full image size; the next two let the images
    // scale in proportion to the button, whose half size is set below.
    button->setImages (false, true, true, normal, 0.9f, juce::Colours::transparentBlack, normal, 1.0f,
                       juce::Colours::transparentBlack, pressed, 1.0f, juce::Colours::transparentBlack, 0.0f);
    button->setSize (normal.getWidth() / 2, normal.getHeight() / 2);

    if (listener != nullptr)
        button->addListener (listener);

    auto* label = new juce::Label (captionName, caption);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, alertTextColour);
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    button->addAndMakeVisible (label);
    // The caption needs its size and its parent before it can be centred; 0.45 puts it slightly
    // above the middle of the button.
    label->setSize (190, 23);
    label->setCentreRelative (0.5f, 0.45f);

    return button;
}

namespace
{
// A framework button does not delete its children: the caption goes with it here.
void deleteAlertButton (juce::Component* button)
{
    if (button == nullptr)
        return;

    // This has to come before the delete, since afterwards the caption could no longer be reached
    // through its parent.
    button->deleteAllChildren();
    delete button;
}
} // namespace

//==============================================================================
SxAlertPaintComponent::SxAlertPaintComponent() : SxComponent (juce::String()) {}

juce::GlyphArrangement SxAlertPaintComponent::createLayout() const
{
    // The layout is made anew for the current size on each call, so nothing needs refreshing when
    // the text or the bounds change.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font (17.0f, juce::Font::plain), text, 0.0f, 0.0f, (float) getWidth(),
                          (float) getHeight(), juce::Justification::left, 8, 1.0f);
    return glyphs;
}

void SxAlertPaintComponent::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.setColour (alertTextColour);
    createLayout().draw (g);
}

//==============================================================================
SxAlertComponent::SxAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                                    SxControlChangedCallback* callbackToUse)
    : SxComponent (juce::String()), callback (callbackToUse)
{
    setName (name);
    // The sheet is placed before its contents, because their expressions refer to its width and
    // height. slideIn comes last, when the sheet is complete.
    placeSheet (*this);
    addIcon (*this, "20, 55, left + 120, top + 120");
    addLabel (*this, title, juce::Justification::centred, "(parent.width / 2) - (190 / 2), 35, left + 190, top + 23");

    messageComponent = new SxAlertPaintComponent();
    messageComponent->text = message;
    addAndMakeVisible (messageComponent);
    sx::setBounds (*messageComponent, "150, 55, left + parent.width - 150 - 15, top + 90");

    doneButton = sx::createAlertButton ("sxAlertDoneButton", "alert.button.blue", "alert.button.pressed", "doneLabel",
                                        "OK", this);
    addAndMakeVisible (doneButton);
    sx::setBounds (*doneButton, "(parent.width / 2) - (97 / 2), parent.height - 31 - 20, left + 97, top + 31");

    slideIn (*this, animator, *this);
}

SxAlertComponent::~SxAlertComponent()
{
    stopTimer (1);
    stopTimer (2);
    stopTimer (3);
    // Deleting the button here also takes it out of the child list, so the base class, which
    // deletes the remaining children afterwards, does not meet it again.
    deleteAlertButton (doneButton);
}

void SxAlertComponent::timerCallback (int timerId)
{
    // Framework timers repeat until stopped, so each one is stopped on arrival and acts once. It
    // must happen first, as the alert may be gone further down.
    stopTimer (timerId);

    if (handleSheetTimer (*this, timerId) || timerId != 2)
        return;

    // The modal state ends before the report, so the callback already runs without this sheet
    // blocking input.
    endModal (*this);

    if (callback != nullptr)
        callback->controlChanged (this); // may delete this alert: nothing follows
}

void SxAlertComponent::buttonClicked (juce::Button*)
{
    if (! beginClosing (*this, animator, closing))
        return;

    // The report waits for the 300 ms slide-out, and deletion follows 300 ms later. If the
    // callback deletes the alert itself, the destructor stops timer 3 and no second deletion
    // happens.
    startTimer (2, 300);
    startTimer (3, 600);
}

//==============================================================================
SxPluginAlertComponent::SxPluginAlertComponent (const juce::String& name, const juce::String& title,
                                                const juce::String& message, SxControlChangedCallback* callbackToUse)
    : SxComponent (juce::String()), callback (callbackToUse)
{
    setName (name);
    placeSheet (*this);
    // The last two terms are the right and bottom edges, not a size: 40 to 170 makes the icon 130
    // pixels square.
    addIcon (*this, "40, 40, 170, 170");
    addLabel (*this, title, juce::Justification::left, "220, 35, left + 190, top + 23");
    auto* messageLabel = addLabel (*this, message, juce::Justification::left, "220, 55, 600, top + 70");

    const auto blue = SxUiImages::get ("alert.button.blue");
    const auto dark = SxUiImages::get ("alert.button.dark");
    // The message label must already have its bounds here. Its bottom is 55 + 70 = 125, so the
    // buttons start at 135.
    const juce::String row (messageLabel->getBottom() + 10);
    // bw and bh are half the blue image, while W is the full width of the dark one, that is, two
    // dark buttons side by side. If both images were 200 wide, on the 600 sheet Apply would span
    // 470 to 570, Quit 360 to 460 and Cancel 200 to 300.
    const juce::String bw (blue.getWidth() / 2), bh (blue.getHeight() / 2), W (dark.getWidth());
    const auto size = ", left + " + bw + ", top + " + bh;

    applyButton = sx::createAlertButton ("pluginQuitAlertApplyButton", "alert.button.blue", "alert.button.pressed",
                                         "doneLabel", "Apply", this);
    quitButton = sx::createAlertButton ("pluginQuitAlertQuitButton", "alert.button.dark", "alert.button.pressed",
                                        "quitLabel", "Quit", this);
    cancelButton = sx::createAlertButton ("pluginQuitAlertCancelButton", "alert.button.dark", "alert.button.pressed",
                                          "cancelLabel", "Cancel", this);

    for (auto* b : { applyButton, quitButton, cancelButton })
        addAndMakeVisible (b);

    sx::setBounds (*applyButton, "parent.width - " + bw + " - 30, " + row + size);
    sx::setBounds (*quitButton, "parent.width - " + W + " - 40, " + row + size);
    sx::setBounds (*cancelButton, "0 + " + W + ", " + row + size);

    slideIn (*this, animator, *this);
}

SxPluginAlertComponent::~SxPluginAlertComponent()
{
    // The ids must cover each timer this class starts, including 20 for the delayed Quit.
    for (int id : { 1, 2, 3, 20 })
        stopTimer (id);

    for (auto* b : { applyButton, quitButton, cancelButton })
        deleteAlertButton (b);
}

void SxPluginAlertComponent::timerCallback (int timerId)
{
    stopTimer (timerId);

    // The order of the two tests matters. The sheet timers run even when there is no callback, so
    // the alert still deletes itself, and after a deletion the callback member is not read.
    if (handleSheetTimer (*this, timerId) || callback == nullptr)
        return;

    if (timerId == 2)
        callback->controlChanged (this);
    else if (timerId == 20)
        callback->controlChanged (quitButton);
}

void SxPluginAlertComponent::buttonClicked (juce::Button* button)
{
    if (! beginClosing (*this, animator, closing))
        return;

    // Modality ends at the press here, so whatever the callback opens, even at once for Apply, is
    // not blocked by this sheet.
    endModal (*this);

    // Every answer ends with the alert deleting itself; a report may run a nested loop in which
    // that happens, so nothing of the alert is touched after a report.
    startTimer (3, 600);

    if (button == applyButton)
    {
        if (callback != nullptr)
            callback->controlChanged (applyButton);
    }
    else if (button == quitButton)
    {
        // Quit and Cancel are held back until the sheet has slid out; the separate timer number
        // lets timerCallback tell them apart and pick the sender.
        startTimer (20, 300);
    }
    else
    {
        startTimer (2, 300);
    }
}

//==============================================================================
SxAlertFadeMessage::SxAlertFadeMessage (const juce::String& name, const juce::String& message, int fadeMsToUse,
                                        juce::Component* parent)
    : SxComponent (juce::String()), fadeMs (fadeMsToUse)
{
    setName (name);

    if (parent == nullptr)
        if (auto* host = SxToolkitHost::getInstance())
            parent = host->getMainComponent();

    if (parent != nullptr)
        parent->addAndMakeVisible (this, -1);

    sx::setBounds (*this, "0, 0, left + parent.width, top + parent.height");
    // The notice starts invisible and stays so until the first timer begins the fade.
    setAlpha (0.0f);

    const auto plateImage = SxUiImages::get ("activity.background");
    auto* plate = new SxImageComponent ({});
    plate->setImage (plateImage, juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (plate);
    plate->setSize (plateImage.getWidth() / 2, plateImage.getHeight() / 2);
    plate->setCentreRelative (0.5f, 0.45f);

    auto* label = new juce::Label ("SxAlertFadeMessageLabel", message);
    label->setFont (juce::Font (26.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, alertTextColour);
    label->setJustificationType (juce::Justification::centred);
    plate->addAndMakeVisible (label);
    label->setSize (190, 40);
    label->setCentreRelative (0.5f, 0.5f);

    // The fade starts from the message loop, after the constructor has returned.
    startTimer (1, 1);
}

SxAlertFadeMessage::~SxAlertFadeMessage()
{
    for (int id : { 1, 2, 3 })
        stopTimer (id);

    // The label sits on the plate, an image component that does not delete its children.
    for (auto* child : getChildren())
        child->deleteAllChildren();
}

// Each step arms the next. With a fade of 500 ms, timer 2 comes after 500 + 1500 = 2000 ms,
// counting the fade-in and the time on screen, and timer 3 another 500 ms later.
void SxAlertFadeMessage::timerCallback (int timerId)
{
    stopTimer (timerId);

    switch (timerId)
    {
        case 1:
            animator.fadeIn (this, fadeMs);
            startTimer (2, fadeMs + 1500);
            break;

        case 2:
            animator.fadeOut (this, fadeMs);
            // A fade of 0 still gets a 1 ms timer, so the deletion comes in a callback of its own.
            startTimer (3, juce::jmax (1, fadeMs));
            break;

        case 3:
            delete this;
            break;

        default:
            break;
    }
}

// A click may come at any stage; the destructor stops whichever timer is pending, so timer 3
// cannot delete the notice again.
void SxAlertFadeMessage::mouseDown (const juce::MouseEvent&)
{
    // The framework's mouse dispatch checks for deletion after the handler returns.
    delete this;
}
