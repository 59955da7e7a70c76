#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>

/** Stores the current time in the program-wide profile start mark. */
void markProfileStart();

/** Stores the current time in the render start mark; the controller's render start calls it. */
void markRenderStart();

/** The current time in milliseconds (framework clock). */
double readClockMs();

/** The profile start mark, in milliseconds of readClockMs. */
double getProfileStartMs();

/** "Total: <seconds> <label>" with the seconds as "%f" prints them, whatever the locale. */
juce::String formatRenderTime (double seconds, const juce::String& label);

/** Writes the seconds since the render start mark with the label to the system log. */
void logRenderTime (const juce::String& label);

/** Where logRenderTime writes; syslog(3) unless replaced (tests listen here). None restores syslog. */
void setSystemLogWriter (std::function<void (const juce::String&)> writer);

/** Sets programCpuCount to the number of CPUs when it is still -1. */
void cacheCpuCount();

/** The program-wide CPU count the lighting passes read; -1 until cacheCpuCount runs. */
extern std::atomic<int> programCpuCount;

/** False: this is a desktop program. */
bool isTabletDevice();

/** The smaller or larger of two values; on equal values the second argument. */
inline int minInt (int a, int b) { return a < b ? a : b; }
inline int maxInt (int a, int b) { return a > b ? a : b; }
inline float minFloat (float a, float b) { return a < b ? a : b; }
inline float maxFloat (float a, float b) { return a > b ? a : b; }
