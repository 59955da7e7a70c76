/*
 * Puts an alert's question and passes the index of the chosen button to a callback. If an answerer
 * is installed, it is asked at once in place of everything else; otherwise the text goes to
 * stderr, and then either the default button is taken or a modal window opens. Answers made
 * without a window are only queued, so their callbacks wait for deliverAnswers(), while a window's
 * callback runs when its modal state ends. The answerer is shared by all instances; queue, windows
 * and liveness flag belong to one.
 */
#include "plugin/launcher/PluginAlerts.h"

#include <cstdio>

namespace
{
// The context is passed back as it came, so it must stay valid for as long as the answerer is
// installed.
TessalyPluginAlertAnswerer installedAnswerer = nullptr;
void* installedContext = nullptr;
} // namespace

extern "C" __attribute__ ((visibility ("default"))) void
TessalyPluginSetAlertAnswerer (TessalyPluginAlertAnswerer answerer, void* context)
{
    PluginAlerts::setAnswerer (answerer, context);
}

void PluginAlerts::setAnswerer (TessalyPluginAlertAnswerer answerer, void* context) noexcept
{
    installedAnswerer = answerer;
    installedContext = context;
}

PluginAlerts::~PluginAlerts() { dismissAll(); }

void PluginAlerts::show (const PluginAlert& alert, Answer onAnswer)
{
    // At least 1, so that an alert without buttons answers 0 and not -1.
    const auto numButtons = juce::jmax (1, alert.buttons.size());

    if (installedAnswerer != nullptr)
    {
        std::vector<std::string> texts;
        std::vector<const char*> pointers;

        for (const auto& button : alert.buttons)
            texts.push_back (button.toStdString());
        // A second loop, because growing texts may move its strings and leave earlier c_str()
        // pointers dangling.
        for (const auto& text : texts)
            pointers.push_back (text.c_str());

        const auto chosen =
            installedAnswerer (installedContext, alert.message.toRawUTF8(), alert.informativeText.toRawUTF8(),
                               pointers.data(), (int) pointers.size());
        // With two buttons, an answer of 5 or -1 becomes 1, the last button.
        answered.push_back ({ chosen >= 0 && chosen < numButtons ? chosen : numButtons - 1, std::move (onAnswer) });
        return;
    }

    // Also beside a window: the host's log then says what a session that waits for a click waits for.
    std::fprintf (stderr, "%s: %s\n", alert.message.toRawUTF8(), alert.informativeText.toRawUTF8());
    std::fflush (stderr);

    if (! useWindows)
    {
        answered.push_back ({ 0, std::move (onAnswer) });
        return;
    }

    auto* window = new juce::AlertWindow (alert.message, alert.informativeText,
                                          alert.buttons.size() > 1 ? juce::MessageBoxIconType::QuestionIcon
                                                                   : juce::MessageBoxIconType::InfoIcon);

    for (int i = 0; i < alert.buttons.size(); ++i)
    {
        // Return presses the default button, Escape the last one.
        const auto key =
            i == 0 ? juce::KeyPress (juce::KeyPress::returnKey)
                   : (i == alert.buttons.size() - 1 ? juce::KeyPress (juce::KeyPress::escapeKey) : juce::KeyPress());
        window->addButton (alert.buttons[i], i, key);
    }

    // The window deletes itself once dismissed, which turns this entry null; the entry itself
    // stays until dismissAll().
    windows.emplace_back (window);
    window->setAlwaysOnTop (true);
    // The framework answers a deleted modal window with 0 later on: a dismissed alert must not press
    // its default button.
    window->enterModalState (true,
                             juce::ModalCallbackFunction::create (
                                 [live = liveness, callback = std::move (onAnswer)] (int index)
                                 {
                                     if (*live && callback != nullptr)
                                         callback (index);
                                 }),
                             true);
}

void PluginAlerts::deliverAnswers()
{
    // Taken out first, so a callback that shows another alert adds to a fresh queue, delivered by
    // the next call, and does not disturb this loop.
    auto ready = std::move (answered);
    answered.clear();

    for (auto& waiting : ready)
        if (waiting.onAnswer != nullptr)
            waiting.onAnswer (waiting.buttonIndex);
}

bool PluginAlerts::hasPending() const
{
    if (! answered.empty())
        return true;

    for (const auto& window : windows)
        if (window != nullptr)
            return true;

    return false;
}

void PluginAlerts::dismissAll()
{
    answered.clear();
    *liveness = false;
    // Callbacks of the old windows keep the flag just cleared; later alerts need a new one to be
    // answered.
    liveness = std::make_shared<bool> (true);

    for (auto& window : windows)
        if (auto* open = window.getComponent())
            delete open; // deleting a modal component ends its modal state without its callback

    windows.clear();
}

juce::Array<juce::AlertWindow*> PluginAlerts::getOpenWindows() const
{
    juce::Array<juce::AlertWindow*> open;

    for (const auto& window : windows)
        if (window != nullptr)
            open.add (window.getComponent());

    return open;
}
