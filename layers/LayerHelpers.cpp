/*
 * Keeps program-wide timing marks, the CPU count and a replaceable log writer. A render start mark
 * is stored first; logRenderTime later turns the elapsed milliseconds into seconds and passes the
 * text on.
 */
#include "layers/LayerHelpers.h"

#include <syslog.h>

#include <mutex>

std::atomic<int> programCpuCount { -1 };

namespace
{
std::atomic<double> profileStartMs { 0.0 };
std::atomic<double> renderStartMs { 0.0 };

std::mutex logWriterLock;
std::function<void (const juce::String&)> logWriter;

// The text goes through "%s" so that a percent sign in a label is not read as a format.
void writeToSystemLog (const juce::String& text) { ::syslog (LOG_NOTICE, "%s", text.toRawUTF8()); }
} // namespace

double readClockMs() { return juce::Time::getMillisecondCounterHiRes(); }

void markProfileStart() { profileStartMs.store (readClockMs()); }

void markRenderStart() { renderStartMs.store (readClockMs()); }

double getProfileStartMs() { return profileStartMs.load(); }

juce::String formatRenderTime (double seconds, const juce::String& label)
{
    // "%f" would follow the process locale; six decimals with a full stop is the log's form.
    return "Total: " + juce::String (seconds, 6) + " " + label;
}

void logRenderTime (const juce::String& label)
{
    const auto text = formatRenderTime ((readClockMs() - renderStartMs.load()) / 1000.0, label);

    std::function<void (const juce::String&)> writer;
    {
        // Copies under the lock and calls after it, so a writer may itself call setSystemLogWriter
        // without deadlock.
        const std::lock_guard<std::mutex> lock (logWriterLock);
        writer = logWriter;
    }

    if (writer)
        writer (text);
    else
        writeToSystemLog (text);
}

void setSystemLogWriter (std::function<void (const juce::String&)> writer)
{
    const std::lock_guard<std::mutex> lock (logWriterLock);
    logWriter = std::move (writer);
}

void cacheCpuCount()
{
    // Swaps only while the count is still -1, so a value set earlier stays.
    int expected = -1;
    programCpuCount.compare_exchange_strong (expected, juce::SystemStats::getNumCpus());
}

bool isTabletDevice() { return false; }
