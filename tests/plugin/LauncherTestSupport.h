#pragma once

#include "plugin/launcher/PluginsMainUIController.h"

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

namespace tessaly::plugintest
{

//==============================================================================
/** Whole milliseconds, moved only by the test. */
class FakeClock final : public SessionClock
{
public:
    explicit FakeClock (juce::int64 startMs = 100000) : ms (startMs) {}
    double now() override { return (double) ms / 1000.0; }
    void advance (juce::int64 byMs) { ms += byMs; }
    juce::int64 ms;
};

//==============================================================================
/** One alert the recording answerer was asked, and the answers it gives, in turn per message. */
struct RecordedAlert
{
    std::string message, informativeText;
    std::vector<std::string> buttons;
};

class RecordingAnswerer
{
public:
    RecordingAnswerer();
    ~RecordingAnswerer();

    /** The button pressed for the next alerts with this message (default: the first). */
    void answer (const std::string& message, std::vector<std::string> buttonsInTurn);

    std::vector<RecordedAlert> alerts;

private:
    static int ask (void* context, const char* message, const char* informativeText, const char* const* buttons,
                    int numButtons);
    std::map<std::string, std::vector<std::string>> planned;
};

//==============================================================================
/** Sets environment variables for a scope, restoring what was there. */
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ~ScopedEnvironment();
    void set (const char* name, const juce::String& value);
    void unset (const char* name);

private:
    void remember (const char* name);
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

//==============================================================================
/**
    A temporary install tree: <prefix>/bin/tessaly-pro is a copy of tessaly-fake-editor, and the
    plug-in's module path is the bundle's place under <prefix>/lib/tessaly-pro/plugins. The prefix
    name holds a space and a non-ASCII letter, as users' folders do.
*/
struct StagedPrefix
{
    explicit StagedPrefix (const juce::String& name = juce::String::fromUTF8 ("Staged pr\xc3\xa9"
                                                                              "fix"));
    ~StagedPrefix();

    juce::File root, program, module, records;

    ProgramLocatorInputs locatorInputs() const;

    /** The JSON records the fake editor wrote, oldest first. */
    juce::Array<juce::var> readRecords() const;
};

/** Writes a small valid request and the flag into the exchange folder, as the start step does. */
void stageExchangeFiles();

/** Removes the request, the flag and the result flag from the exchange folder. */
void clearExchangeFiles();

/** Standard error without the version line a Debug build of the framework prints at start. */
juce::String withoutFrameworkBanner (const juce::String& text);

/** True once the process is gone for good: reaped, no zombie left. */
bool processIsGone (int pid);

} // namespace tessaly::plugintest
