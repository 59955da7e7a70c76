#pragma once

#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

namespace sx
{
/** The pill-shaped button of alerts and colour panels: a framework image button at half the size of
    its images (normal at 90 % opacity, full while hovered, the pressed image while held) with a
    centred caption label that lets clicks through. normalRole and pressedRole name embedded images
    ("alert.button.blue", "alert.button.dark", "alert.button.pressed"). The listener may be null. */
juce::ImageButton* createAlertButton (const juce::String& name, const juce::String& normalRole,
                                      const juce::String& pressedRole, const juce::String& captionName,
                                      const juce::String& caption, juce::Button::Listener* listener);
} // namespace sx

//==============================================================================
/** Draws an alert's message: 17-point text in near-white, wrapped into the component in at most 8
    lines, never squeezed sideways. */
class SxAlertPaintComponent : public SxComponent
{
public:
    SxAlertPaintComponent();

    void paint (juce::Graphics& g) override;

    /** The glyphs as paint draws them. */
    juce::GlyphArrangement createLayout() const;

    juce::String text;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxAlertPaintComponent)
};

//==============================================================================
/** A 600 x 200 sheet that slides down from the top of the main component with the icon, a title, a
    message and "OK". It is modal while open, reports to the callback (which may be null) 300 ms after
    the press with itself as sender, and deletes itself 600 ms after the press: its creator keeps at
    most a SafePointer to it. */
class SxAlertComponent : public SxComponent,
                         public juce::Button::Listener,
                         public juce::MultiTimer,
                         public SxControlChangedCallback
{
public:
    SxAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                      SxControlChangedCallback* callback);
    ~SxAlertComponent() override;

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override;

    juce::Button* getDoneButton() const noexcept { return doneButton; }
    SxAlertPaintComponent* getMessageComponent() const noexcept { return messageComponent; }

    EaseComponentAnimator animator;
    SxControlChangedCallback* callback = nullptr;

private:
    juce::Button* doneButton = nullptr;
    SxAlertPaintComponent* messageComponent = nullptr;
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxAlertComponent)
};

//==============================================================================
/** The question asked when the user quits during a host plug-in session: "Apply" (reported at once
    with its button as sender), "Quit" (its button, 300 ms later) and "Cancel" (the alert itself, 300 ms
    later). The modal state ends at the press; the alert deletes itself 600 ms after every answer, so
    owners hold it only through a SafePointer. */
class SxPluginAlertComponent : public SxComponent,
                               public juce::Button::Listener,
                               public juce::MultiTimer,
                               public SxControlChangedCallback
{
public:
    SxPluginAlertComponent (const juce::String& name, const juce::String& title, const juce::String& message,
                            SxControlChangedCallback* callback);
    ~SxPluginAlertComponent() override;

    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override;

    EaseComponentAnimator animator;
    juce::Button* applyButton = nullptr;
    juce::Button* quitButton = nullptr;
    juce::Button* cancelButton = nullptr;
    SxControlChangedCallback* callback = nullptr;

private:
    bool closing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPluginAlertComponent)
};

//==============================================================================
/** A notice that covers its parent (the main component when parent is null), fades in over fadeMs,
    stays 1.5 s, fades out and deletes itself; a click removes it at once. Not modal. */
class SxAlertFadeMessage : public SxComponent, public juce::MultiTimer, public SxControlChangedCallback
{
public:
    SxAlertFadeMessage (const juce::String& name, const juce::String& message, int fadeMs, juce::Component* parent);
    ~SxAlertFadeMessage() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void timerCallback (int timerId) override;

    EaseComponentAnimator animator;
    int fadeMs;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxAlertFadeMessage)
};
