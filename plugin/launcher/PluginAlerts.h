#pragma once

#include "plugin/launcher/PluginAlertAnswerer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

//==============================================================================
/** One alert of the plug-in: a message, its informative text and the buttons, the default first. */
struct PluginAlert
{
    juce::String message, informativeText;
    juce::StringArray buttons { "OK" };
};

//==============================================================================
/**
    The plug-in's alerts, none of which stops the session's loop: framework alert windows answered
    through the loop, or, without a display, answered at once with the default button; either way the
    alert is also a line on standard error. An installed answerer (the test entry) is asked instead,
    and its answer is handed back at the next delivery, as a click would be.
*/
class PluginAlerts
{
public:
    PluginAlerts() = default;
    ~PluginAlerts();

    using Answer = std::function<void (int buttonIndex)>;

    /** True: framework windows; false: standard error. */
    void setUseWindows (bool shouldUseWindows) noexcept { useWindows = shouldUseWindows; }

    void show (const PluginAlert& alert, Answer onAnswer);

    /** Hands the answerer's answers to their callbacks (the loop calls it after each dispatch). */
    void deliverAnswers();

    /** True while an alert waits for its answer. */
    bool hasPending() const;

    /** Closes every open alert and drops every waiting answer, without calling back. */
    void dismissAll();

    /** The alert windows now open, oldest first. */
    juce::Array<juce::AlertWindow*> getOpenWindows() const;

    /** The process-wide answerer of the test entry; null when none. */
    static void setAnswerer (TessalyPluginAlertAnswerer answerer, void* context) noexcept;

private:
    struct Waiting
    {
        int buttonIndex;
        Answer onAnswer;
    };

    bool useWindows = false;
    std::vector<Waiting> answered;
    std::vector<juce::Component::SafePointer<juce::AlertWindow>> windows;
    std::shared_ptr<bool> liveness = std::make_shared<bool> (true); // false for windows already dismissed

    JUCE_DECLARE_NON_COPYABLE (PluginAlerts)
};
