/*
 * Shows a series of page pictures in a modal window over the main component and remembers by name
 * that it was shown. The constructor decides whether to open, then builds the dots, arrows and
 * link button and enters the modal state. Clicks and arrows lead to showPage, which keeps
 * currentPage, the dots and the arrows in step; close ends the modal state and leaves the deletion
 * to a later message. An attached sign-up form sends its address through
 * SxInfoWizardControllerEmailThread, whose answer returns to signUpFinished on the message thread.
 */
#include "online/SxInfoWizardController.h"

#include "online/SxHttpFetch.h"

#include "app/GenericAppComponent.h"
#include "imaging/SxSettingsKeys.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxThreeImageButton.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

#include <cmath>
#include <cstdlib>

namespace
{
namespace keys = SxSettingsKeys;

// Distance from one page dot to the next: 9 pixels of dot and a gap of 10.
constexpr int dotPitch = 19;

/** A size as the bounds expression wants it: whole numbers without a fraction. */
juce::String plainNumber (float value)
{
    // 640.0 becomes "640", while 640.5 keeps its fraction. The limit keeps the value well within
    // the integer's range.
    if (std::floor (value) == value && std::abs (value) < 1.0e9f)
        return juce::String ((juce::int64) value);
    return juce::String (value);
}

juce::PropertiesFile* appSettings()
{
    // Null without a host or a settings file; callers then go on without remembering anything.
    auto* host = SxToolkitHost::getInstance();
    return host != nullptr ? host->getAppSettingsFile() : nullptr;
}

void setArrowImages (SxImageButton& button, const juce::String& role)
{
    const auto image = SxUiImages::get (role);
    // One picture serves the three states; only the middle one, with the mouse over the button, is
    // drawn at an opacity of 0.8.
    button.setImages (false, true, true, image, 1.0f, {}, image, 0.8f, {}, image, 1.0f, {});
}

/** The sign-up's server: the one the test suite or an offline install names, else the build's. */
juce::String defaultSignUpServer()
{
    if (const auto* other = std::getenv (OnlineEndpoints::serverOverrideVariable); other != nullptr && *other != 0)
        return juce::String::fromUTF8 (other).trimCharactersAtEnd ("/");

    return juce::String (TESSALY_ONLINE_SIGNUP_SCHEME) + "://" + TESSALY_ONLINE_SERVER;
}

OnlineEndpoints signUpEndpointsFor (const juce::String& server)
{
    // The sign-up server can differ from the content's in scheme or host, and SxHttpFetch refuses
    // an origin that is not listed, so it is added here. A server that does not parse adds
    // nothing, and the request is then refused.
    auto endpoints = OnlineEndpoints::fromBuildSettings();
    if (const auto origin = OnlineOrigin::ofUrl (server + "/"); origin && ! endpoints.isAllowed (server + "/"))
        endpoints.allowedOrigins.push_back (*origin);
    return endpoints;
}
} // namespace

//==============================================================================
SxInfoWizardController::SxInfoWizardController (const std::vector<juce::Image>& pagesToShow, const juce::String& name,
                                                bool forceOpen, const juce::String& moreInfoURLToUse, void*,
                                                const float* size, bool showUrlButton)
    : SxComponent (juce::String()), moreInfoURL (moreInfoURLToUse)
{
    auto* controller = getController();
    auto* settings = appSettings();
    // Without settings there is no record of an earlier showing, so the window opens.
    const bool shouldOpen = settings == nullptr || keys::infoWizardShouldOpen.read (*settings, name);

    // Nowhere to show it, or shown before: nothing stays behind.
    if (controller == nullptr || ! (forceOpen || shouldOpen))
    {
        delete this;
        return;
    }

    pages = pagesToShow;
    controller->addAndMakeVisible (this, -1);
    // Lets componentBeingDeleted notice the end of the main window.
    controller->addComponentListener (this);

    // Both are set before a form can be submitted, as the sign-up thread takes them over when it
    // is made.
    signUpServer = defaultSignUpServer();
    signUpEndpoints = signUpEndpointsFor (signUpServer);

    // A page area that is empty or larger than the main window is brought inside it.
    float width = size != nullptr && std::isfinite (size[0]) ? size[0] : 0.0f;
    float height = size != nullptr && std::isfinite (size[1]) ? size[1] : 0.0f;
    // A main window without a size yet sets no limit, so the requested size stands.
    const float maxWidth = controller->getWidth() > 0 ? (float) controller->getWidth() : width;
    const float maxHeight =
        controller->getHeight() > barHeight ? (float) (controller->getHeight() - barHeight) : height;
    // The inner jmax keeps the upper limit from falling below 1. In a main window 1000 wide, 1400
    // becomes 1000; a NaN has become 0 above and ends as 1.
    width = juce::jlimit (1.0f, juce::jmax (1.0f, maxWidth), width);
    height = juce::jlimit (1.0f, juce::jmax (1.0f, maxHeight), height);

    // The height is the page area plus the button bar. The offsets of 340 and 230 are fixed, so a
    // different page size moves the right and lower edges only.
    sx::setBounds (*this, "((effectControlComponent.left) / 2) - 340, ((presetControlComponent.top) / 2) - 230, "
                          "left + " +
                              plainNumber (width) + ", top + " + plainNumber (height) + " + " +
                              juce::String (barHeight));

    const int n = getNumPages();
    // A single page gets neither dots nor arrows, which is why showPage tests the arrow pointers.
    if (n > 1)
    {
        // The last dot has no gap after it: three pages give 19 * 3 - 10 = 47, with dots at 0, 19
        // and 38, the last ending at 47.
        const int holderWidth = dotPitch * n - 10;
        pageHolder = new SxComponent ("wizardPageHolderComp");
        addAndMakeVisible (pageHolder);
        sx::setBounds (*pageHolder, juce::String::formatted ("(parent.width / 2) - (%d / 2), parent.height - %d, "
                                                             "left + %d, top + %d",
                                                             holderWidth, barHeight, holderWidth, barHeight));

        for (int i = 0; i < n; ++i)
        {
            auto* dot = new SxImageComponent (juce::String::formatted ("PageButton%d", i));
            dot->setImage (SxUiImages::get (i == 0 ? "infowizard.dot.selected" : "infowizard.dot.unselected"),
                           juce::RectanglePlacement::stretchToFit);
            // The dots only show the position and do not react to clicks.
            dot->setInterceptsMouseClicks (false, false);
            pageHolder->addAndMakeVisible (dot);
            sx::setBounds (
                *dot, juce::String::formatted ("%d, (parent.height / 2) - (9/2) - 2, left + 9, top + 9", dotPitch * i));
            pageDots.push_back (dot);
        }

        const int arrowTop = barHeight / 2 + 18;

        // buttonClicked tells the buttons apart by name, so the names given here and below have to
        // match the ones it compares.
        rightButton = new SxImageButton ("rightButton");
        setArrowImages (*rightButton, "infowizard.arrow.right");
        addAndMakeVisible (rightButton);
        sx::setBounds (*rightButton, juce::String::formatted (
                                         "parent.width - 51, parent.height - %d, left + 41, top + 30", arrowTop));
        rightButton->addListener (this);

        leftButton = new SxImageButton ("leftButton");
        setArrowImages (*leftButton, "infowizard.arrow.left");
        addAndMakeVisible (leftButton);
        sx::setBounds (*leftButton, juce::String::formatted ("10, parent.height - %d, left + 41, top + 30", arrowTop));
        leftButton->addListener (this);
        // The state showPage would set for the first page, which is shown without calling it.
        leftButton->setEnabled (false);
    }

    // Without an address the button would have nowhere to go, so there is none.
    if (showUrlButton && moreInfoURL.isNotEmpty())
    {
        urlButton = new SxThreeImageButton ("urlButton", "More Info...", 0);
        addAndMakeVisible (urlButton);
        sx::setBounds (*urlButton, juce::String::formatted (
                                       "parent.width - 51 - 100 - 10, parent.height - %d, left + 100, top + 23",
                                       barHeight / 2 + 14));
        urlButton->addListener (this);
    }

    if (settings != nullptr)
    {
        // Recorded on opening, not on closing, so the window counts as shown even if the program
        // quits while it is up. A forced opening is recorded as well.
        keys::infoWizardShouldOpen.write (*settings, name, false);
        settings->saveIfNeeded();
    }

    // Comes last, when the layout and the buttons are complete.
    controller->beginModalPanel (this, 0);
}

SxInfoWizardController::~SxInfoWizardController()
{
    // Asks the thread to exit and waits up to five seconds; the fetch's progress callback sees the
    // request and ends the download early.
    if (emailThread != nullptr)
        emailThread->stopThread (5000);
    emailThread.reset();

    if (auto* parent = getParentComponent())
        parent->removeComponentListener (this);
}

GenericAppComponent* SxInfoWizardController::getController() const
{
    // Null when there is no host or when it is not the application's main component, so callers
    // test the result.
    return dynamic_cast<GenericAppComponent*> (SxToolkitHost::getInstance());
}

//==============================================================================
void SxInfoWizardController::mouseDown (const juce::MouseEvent& event)
{
    // Clicks in the button bar are ignored, so one that just misses an arrow does not turn the
    // page.
    if (closing || event.y >= getHeight() - barHeight)
        return;

    // On the last page a click closes the window, as it does when there are no pages.
    if (currentPage < getNumPages() - 1)
        showPage (currentPage + 1);
    else
        close();
}

void SxInfoWizardController::paint (juce::Graphics& g)
{
    g.setOpacity (1.0f);
    g.saveState();
    // Clipping to the rounded outline cuts the corners off the page picture; the saved state is
    // restored at the end to lift the clip.
    g.reduceClipRegion (outline);
    g.setColour (juce::Colour::greyLevel (0.23f));
    g.fillPath (outline);

    // An index out of range or an invalid picture leaves the grey background showing.
    if (currentPage >= 0 && currentPage < getNumPages())
        if (const auto& page = pages[(size_t) currentPage]; page.isValid())
            g.drawImage (page, 0, 0, getWidth(), getHeight() - barHeight, 0, 0, page.getWidth(), page.getHeight());

    g.setColour (juce::Colours::white);
    // The stroke is centred on the outline and the clip hides its outer half, so about 1.5 pixels
    // remain visible.
    g.strokePath (outline, juce::PathStrokeType (3.0f));
    g.restoreState();
}

void SxInfoWizardController::resized() { paintFrame(); }

void SxInfoWizardController::modalClickOutside() { close(); }

void SxInfoWizardController::componentBeingDeleted (juce::Component& component)
{
    // The main window goes while the window shows (the program quits): it goes with it.
    if (&component == getParentComponent())
    {
        component.removeComponentListener (this);
        delete this;
    }
}

// Draws nothing itself: it rebuilds the outline that paint fills and strokes, so it has to run
// after each change of size.
void SxInfoWizardController::paintFrame()
{
    repaint();

    const auto area = getLocalBounds().toFloat().reduced (2.0f);
    // A window less than 4 pixels wide or high would give a negative size after the reduction,
    // which is raised to 0 here.
    const auto frame = area.withSize (juce::jmax (0.0f, area.getWidth()), juce::jmax (0.0f, area.getHeight()));
    outline.clear();
    outline.addRoundedRectangle (frame, 10.0f);
}

//==============================================================================
void SxInfoWizardController::buttonClicked (juce::Button* button)
{
    const int n = getNumPages();
    // Brings the page into range before it is used; without pages it becomes 0.
    currentPage = juce::jlimit (0, juce::jmax (0, n - 1), currentPage);
    const auto name = button != nullptr ? button->getName() : juce::String();

    if (name == "rightButton")
    {
        if (currentPage < n - 1)
            showPage (currentPage + 1);
    }
    else if (name == "leftButton")
    {
        if (currentPage > 0)
            showPage (currentPage - 1);
    }
    else if (name == "urlButton")
    {
        if (auto* controller = getController())
        {
            // Only an address containing "infoPage" is opened as it is; for others the controller
            // shows its own product information.
            if (moreInfoURL.contains ("infoPage"))
                controller->openURL (moreInfoURL);
            else
                controller->showProductInfo();
        }
    }
    else if (name == "submitButton")
    {
        submitEmail();
    }
    else
    {
        // An unknown button, or null, just refreshes the current page.
        showPage (currentPage);
    }
}

void SxInfoWizardController::showPage (int page)
{
    // The page is not checked here; the callers above keep it in range, and paint tests it again
    // before using it as an index.
    currentPage = page;

    if (leftButton != nullptr)
        leftButton->setEnabled (currentPage > 0);
    if (rightButton != nullptr)
        rightButton->setEnabled (currentPage < getNumPages() - 1);

    updatePageButtons();
    repaint();
}

void SxInfoWizardController::updatePageButtons()
{
    const auto selected = SxUiImages::get ("infowizard.dot.selected");
    const auto unselected = SxUiImages::get ("infowizard.dot.unselected");

    // Sets each dot again, so it does not matter which page was shown before. Without dots the
    // loop does nothing.
    for (size_t i = 0; i < pageDots.size(); ++i)
        pageDots[i]->setImage ((int) i == currentPage ? selected : unselected, juce::RectanglePlacement::stretchToFit);
}

void SxInfoWizardController::textEditorTextChanged (juce::TextEditor&) {}

void SxInfoWizardController::textEditorFocusLost (juce::TextEditor&) {}

void SxInfoWizardController::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // Return in the field submits just as the button does.
    editor.giveAwayKeyboardFocus();
    submitEmail();
}

//==============================================================================
void SxInfoWizardController::attachSignUpForm (juce::TextEditor* editor, juce::Button* submitButton,
                                               juce::Component* note)
{
    // Each of the three may be null, and only those given are added and listened to. Without an
    // editor submitEmail does nothing.
    emailEditor = editor;
    signUpButton = submitButton;
    signUpNote = note;

    for (auto* component :
         { static_cast<juce::Component*> (editor), static_cast<juce::Component*> (submitButton), note })
        if (component != nullptr)
            addAndMakeVisible (component);

    if (editor != nullptr)
        editor->addListener (this);
    // The button has to be named "submitButton", or buttonClicked will only refresh the page
    // instead of submitting.
    if (submitButton != nullptr)
        submitButton->addListener (this);
}

// A finished thread that has not been deleted yet does not count, so another address can be sent.
bool SxInfoWizardController::isSigningUp() const { return emailThread != nullptr && emailThread->isThreadRunning(); }

juce::String SxInfoWizardController::getSignUpUrl (const juce::String& serverOrigin, const juce::String& email,
                                                   const juce::String& productName)
{
    // Passing true puts the two parameters into the address, escaped, so special characters in an
    // e-mail address cannot break up the query.
    return juce::URL (serverOrigin + signUpPath)
        .withParameter ("email", email)
        .withParameter ("message", productName)
        .toString (true);
}

void SxInfoWizardController::submitEmail()
{
    // One request at a time; a second press while it runs changes nothing.
    if (emailEditor == nullptr || isSigningUp())
        return;

    auto* controller = getController();
    const auto productName = controller != nullptr ? controller->getProductName() : juce::String();

    // Whatever is left here has finished running, since isSigningUp was false above.
    if (emailThread != nullptr)
        emailThread->stopThread (1000);
    // The editor's text is read here because a component may be used only on the message thread.
    emailThread = std::make_unique<SxInfoWizardControllerEmailThread> (*this, emailEditor->getText(), productName);
    emailThread->startThread();
}

void SxInfoWizardController::signUpFinished (int status)
{
    // A failed request arrives as 0 and changes nothing, so the form stays up for another try.
    if (status != 200)
        return;

    if (auto* settings = appSettings())
    {
        keys::infoWizardPageSignedUp.write (*settings, true);
        settings->saveIfNeeded();
    }

    new SxAlertFadeMessage ("sxInfoWizardFadeMessage", "Registered", 800, this);

    for (auto* component : { static_cast<juce::Component*> (emailEditor), signUpButton, signUpNote })
        if (component != nullptr)
            animator.fadeOut (component, 1000);
}

//==============================================================================
bool SxInfoWizardController::isInterestedInFileDrag (const juce::StringArray& files)
{
    // The window covers part of the main component, so file drags over it are answered on that
    // component's behalf.
    auto* controller = getController();
    return controller != nullptr && controller->isInterestedInFileDrag (files);
}

void SxInfoWizardController::filesDropped (const juce::StringArray& files, int x, int y)
{
    auto* controller = getController();
    // The drop position is relative to this window and is converted to the controller's
    // coordinates before the window closes.
    const auto position =
        controller != nullptr ? controller->getLocalPoint (this, juce::Point<int> (x, y)) : juce::Point<int> (x, y);
    close();

    // The window is deleted only once this event has returned, but nothing here touches it again.
    if (controller != nullptr)
        controller->filesDropped (files, position.x, position.y);
}

void SxInfoWizardController::close()
{
    // Page clicks, clicks outside and file drops can all lead here; only the first one takes
    // effect.
    if (closing)
        return;

    // Set before the modal state ends, so that a nested call returns at once.
    closing = true;

    if (auto* controller = getController())
        controller->endModalPanel (this);
    else if (isCurrentlyModal (false))
        exitModalState (0);

    // Hidden immediately, since the deletion waits for a later message. If the main component's
    // end deletes the window before that, the SafePointer is null and the delete does nothing.
    setVisible (false);

    // Deleting here would pull the window out from under the framework's event dispatch.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<juce::Component> (this)]
                                     { delete safe.getComponent(); });
}

//==============================================================================
SxInfoWizardControllerEmailThread::SxInfoWizardControllerEmailThread (SxInfoWizardController& owner,
                                                                      const juce::String& address,
                                                                      const juce::String& product)
    : juce::Thread ("SxInfoWizardControllerEmailThread"), email (address), productName (product), wizard (&owner),
      url (SxInfoWizardController::getSignUpUrl (owner.signUpServer, address, product)),
      endpoints (owner.signUpEndpoints)
{
}

// Stops the thread before the members go, because run reads the address and the endpoints from
// them.
SxInfoWizardControllerEmailThread::~SxInfoWizardControllerEmailThread() { stopThread (5000); }

void SxInfoWizardControllerEmailThread::run()
{
    // The answer's text is not used: only whether the server took the address.
    const auto result = SxHttpFetch::get (url, SxHttpFetch::Kind::document, endpoints);
    // Success implies status 200. Any failure becomes 0, including another status or an answer
    // over the 64 KB cap for documents.
    const int status = result.succeeded() ? result.status : 0;

    // Asked to stop, the thread posts no answer, as the window is being deleted or has given the
    // request up.
    if (threadShouldExit())
        return;

    // The answer is handled on the message thread, where the window may already be gone; target
    // then yields null and the answer is dropped.
    juce::MessageManager::callAsync (
        [target = wizard, status]
        {
            if (auto* window = target.get())
                window->signUpFinished (status);
        });
}

//==============================================================================
void SxInfoWizardControllerOpener::openInfoWizard (const SxInfoWizardRequest& request)
{
    const std::vector<juce::Image> pages (request.pages.begin(), request.pages.end());
    // The constructor only reads this array while it runs, so a local one is enough.
    const float size[2] = { (float) request.width, (float) request.height };

    // The window owns itself from here on.
    new SxInfoWizardController (pages, request.name, request.forceOpen, request.moreInfoUrl, nullptr, size,
                                request.showMoreInfoButton);
}

SxInfoWizardControllerOpener& SxInfoWizardControllerOpener::getInstance()
{
    // Created at the first call and kept until the program ends; C++ makes that first creation
    // thread-safe.
    static SxInfoWizardControllerOpener opener;
    return opener;
}
