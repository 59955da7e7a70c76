#pragma once

#include "online/OnlineEndpoints.h"

#include "layers/SxInfoWizardOpener.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class GenericAppComponent;
class SxImageButton;
class SxImageComponent;
class SxInfoWizardControllerEmailThread;
class SxThreeImageButton;

//==============================================================================
/**
    A modal, paged picture window over the main window: full-size pages with arrows, page dots and an
    optional "More Info..." button. Each name shows once unless forced (the application settings
    remember it). It shows itself as the main controller's modal panel and deletes itself when closed
    (a click on the last page, a release outside it or a file drop); the caller keeps no pointer.

    A page may carry a newsletter sign-up form (attachSignUpForm); this product makes none.
    Message thread only.
*/
class SxInfoWizardController final : public SxComponent,
                                     public juce::Button::Listener,
                                     public juce::FileDragAndDropTarget,
                                     public juce::TextEditor::Listener,
                                     private juce::ComponentListener
{
public:
    /** pages: the page images; size: width and height of the page area (the window adds the button
        bar); reserved is not used. When the name was shown before and forceOpen is false, the object
        deletes itself before the constructor returns. */
    SxInfoWizardController (const std::vector<juce::Image>& pages, const juce::String& name, bool forceOpen,
                            const juce::String& moreInfoURL, void* reserved, const float* size, bool showUrlButton);
    ~SxInfoWizardController() override;

    //==============================================================================
    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    /** A release outside the window while it is modal closes it. */
    void modalClickOutside() override;

    /** Repaints and rebuilds the rounded outline from the bounds. */
    void paintFrame();
    void buttonClicked (juce::Button* button) override;
    /** The dot of the current page selected, the others not. */
    void updatePageButtons();
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    /** Sends the entered address to the newsletter on a worker; "Registered" shows once it is taken. */
    void submitEmail();
    /** As the main controller answers. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    /** Closes the window and hands the drop to the main controller. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    /** Puts a sign-up form on the window: the address editor, the button that sends it (its name
        must be "submitButton") and one further component that fades with them. Owned by the window. */
    void attachSignUpForm (juce::TextEditor* editor, juce::Button* submitButton, juce::Component* note);

    /** The page shown, from 0. */
    int getCurrentPage() const noexcept { return currentPage; }
    int getNumPages() const noexcept { return (int) pages.size(); }
    /** True while a sign-up request is on its way. */
    bool isSigningUp() const;

    /** The sign-up's address on the server, from the build's settings. */
    static juce::String getSignUpUrl (const juce::String& serverOrigin, const juce::String& email,
                                      const juce::String& productName);

    static constexpr int buttonBarHeight = 35;
    static constexpr const char* signUpPath = "/style/js/newsletterparams.php";

    /** Where the sign-up goes: the build's server unless changed before submitEmail. */
    juce::String signUpServer;
    OnlineEndpoints signUpEndpoints;

private:
    friend class SxInfoWizardControllerEmailThread;

    /** Ends the modal state and deletes the window once the current event has returned. */
    void close();
    void showPage (int page);
    void componentBeingDeleted (juce::Component& component) override;
    void signUpFinished (int status);
    GenericAppComponent* getController() const;

    int currentPage = 0;
    int barHeight = buttonBarHeight;
    std::vector<juce::Image> pages;
    SxImageButton* rightButton = nullptr;
    SxImageButton* leftButton = nullptr;
    SxThreeImageButton* urlButton = nullptr;
    juce::TextEditor* emailEditor = nullptr;
    juce::Component* signUpButton = nullptr;
    juce::Component* signUpNote = nullptr;
    std::vector<SxImageComponent*> pageDots;
    SxComponent* pageHolder = nullptr;
    EaseComponentAnimator animator;
    juce::Path outline;
    juce::String moreInfoURL;
    bool closing = false;
    std::unique_ptr<SxInfoWizardControllerEmailThread> emailThread;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SxInfoWizardController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxInfoWizardController)
};

//==============================================================================
/** The newsletter sign-up's request: one GET on its own thread, whose answer goes back to the window
    on the message thread (nothing when the window has gone). */
class SxInfoWizardControllerEmailThread : public juce::Thread
{
public:
    SxInfoWizardControllerEmailThread (SxInfoWizardController& wizard, const juce::String& email,
                                       const juce::String& productName);
    ~SxInfoWizardControllerEmailThread() override;

    void run() override;

    const juce::String email, productName;

private:
    juce::WeakReference<SxInfoWizardController> wizard;
    const juce::String url;
    const OnlineEndpoints endpoints;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxInfoWizardControllerEmailThread)
};

//==============================================================================
/** The program's information-window opener: turns a layer's request into a window. */
class SxInfoWizardControllerOpener : public SxInfoWizardOpener
{
public:
    void openInfoWizard (const SxInfoWizardRequest& request) override;

    /** The one the program installs. */
    static SxInfoWizardControllerOpener& getInstance();
};
