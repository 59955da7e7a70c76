#pragma once

#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxSlideInComponentCallback.h"

class SxPanelComponent;

/** A modal panel that slides in from the right over the settings column, shows a titled frame with
    the caller's content and one button, and slides out on the button or a click outside it. It
    reports to its callback once it is out of sight, then leaves the modal state and deletes itself. */
class SxSlideInComponent : public SxComponent, public juce::Button::Listener, public juce::MultiTimer
{
public:
    /** callback is required; a null one asserts and is then never called. */
    SxSlideInComponent (const juce::String& name, SxSlideInComponentCallback* callback);
    ~SxSlideInComponent() override;

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override;

    /** Adds the panel right of the settings column (or of its tab page holder when inTabController),
        makes it modal and slides it in. content (may be null) becomes the panel's grandchild. */
    virtual void showPanel (const juce::String& title, juce::Component* content, const juce::String& buttonCaption,
                            bool inTabController);

    /** Slides out and reports slideInClosed. */
    virtual void closePanel();

    /** Slides out and reports slideInDismissed. */
    void modalClickOutside() override;

    SxPanelComponent* getPanel() const noexcept { return panel; }
    SxComponent* getContentHolder() const noexcept { return contentHolder; }
    juce::Button* getCloseButton() const noexcept { return closeButton; }

    EaseComponentAnimator animator;
    SxSlideInComponentCallback* callback;

protected:
    /** Adds the panel to the settings column (or the tab page holder), builds its frame, content
        holder and button, and starts the slide in; showPanel then makes it modal. */
    void buildAndSlideIn (const juce::String& title, juce::Component* content, const juce::String& buttonCaption,
                          bool inTabController);
    /** Slides out in 500 ms; the report (timer 200 dismissed, 201 closed) and deletion follow after
        reportDelayMs. */
    void slideOut (int reportTimerId, int reportDelayMs = 550);

    SxPanelComponent* panel = nullptr;
    SxComponent* contentHolder = nullptr;
    juce::Button* closeButton = nullptr;
    int reportTimerId = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxSlideInComponent)
};

//==============================================================================
/** A slide-in that lets releases on the canvas through, so the document stays usable under it. */
class SxSlideInComponentDocumentActive : public SxSlideInComponent
{
public:
    using SxSlideInComponent::SxSlideInComponent;

    bool canModalEventBeSentToComponent (const juce::Component* target) override;
};
