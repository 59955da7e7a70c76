/*
 * Checks the free helper functions of the layer code: the render time text and its log line, the
 * two clock marks, the minimum and maximum functions and the cached CPU count. Several of these
 * helpers keep process-wide state, so the tests that swap the log writer, the locale or the CPU
 * count undo that before they end.
 */
#include "layers/LayerHelpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

TEST (LayerHelpers, RenderTimeTextHasSixDecimals)
{
    EXPECT_EQ (formatRenderTime (0.25, "Render Complete"), "Total: 0.250000 Render Complete");
    EXPECT_EQ (formatRenderTime (0.0, "x"), "Total: 0.000000 x");
    EXPECT_EQ (formatRenderTime (12.3456789, "Preview"), "Total: 12.345679 Preview");

    // The text must not follow the process's numeric locale.
    const std::string previous = std::setlocale (LC_NUMERIC, nullptr);
    // setlocale answers null where this locale is not installed, and the check is then skipped.
    // The old name is held in a string because a later setlocale call may overwrite the text it
    // returned.
    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr)
    {
        EXPECT_EQ (formatRenderTime (0.25, "Render Complete"), "Total: 0.250000 Render Complete");
        std::setlocale (LC_NUMERIC, previous.c_str());
    }
}

TEST (LayerHelpers, LogRenderTimeWritesTheSecondsSinceTheRenderStart)
{
    juce::StringArray written;
    setSystemLogWriter ([&written] (const juce::String& text) { written.add (text); });

    markRenderStart();
    juce::Thread::sleep (20);
    logRenderTime ("Render Complete");

    // The writer refers to the local array, so it must be gone before the test returns.
    setSystemLogWriter (nullptr);

    ASSERT_EQ (written.size(), 1);
    EXPECT_TRUE (written[0].startsWith ("Total: 0.0")) << written[0];
    EXPECT_TRUE (written[0].endsWith (" Render Complete")) << written[0];
    const double seconds = written[0].fromFirstOccurrenceOf ("Total: ", false, false).getDoubleValue();
    EXPECT_GE (seconds, 0.015);

    // The real sink is syslog(3); it must not fail without a log daemon.
    logRenderTime ("Render Complete");
}

TEST (LayerHelpers, ProfileMarkHoldsTheClockAtTheCall)
{
    const double before = readClockMs();
    markProfileStart();
    const double after = readClockMs();
    const double mark = getProfileStartMs();
    EXPECT_GE (mark, before);
    EXPECT_LE (mark, after);

    juce::Thread::sleep (20);
    markRenderStart();
    EXPECT_EQ (getProfileStartMs(), mark) << "only markProfileStart moves the profile mark";
    EXPECT_GE (readClockMs() - mark, 15.0) << "the clock counts milliseconds";

    markProfileStart();
    EXPECT_GE (getProfileStartMs() - mark, 15.0);
}

TEST (LayerHelpers, MinAndMaxAnswerTheSecondArgumentOnATie)
{
    // The two zeros compare equal, so only the sign bit shows which argument came back.
    EXPECT_TRUE (std::signbit (minFloat (0.0f, -0.0f)));
    EXPECT_FALSE (std::signbit (minFloat (-0.0f, 0.0f)));
    EXPECT_TRUE (std::signbit (maxFloat (0.0f, -0.0f)));
    EXPECT_EQ (minFloat (1.0f, 2.0f), 1.0f);
    EXPECT_EQ (maxFloat (1.0f, 2.0f), 2.0f);
    EXPECT_EQ (minInt (3, -4), -4);
    EXPECT_EQ (maxInt (3, -4), 3);
}

TEST (LayerHelpers, CpuCountIsCachedOnce)
{
    const int saved = programCpuCount.load();

    programCpuCount = -1;
    cacheCpuCount();
    EXPECT_EQ (programCpuCount.load(), juce::SystemStats::getNumCpus());

    // A count that is already filled in is kept: 3 stays 3 whatever the machine has, while the -1
    // above was replaced.
    programCpuCount = 3;
    cacheCpuCount();
    EXPECT_EQ (programCpuCount.load(), 3);

    programCpuCount = saved;
}
