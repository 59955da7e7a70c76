#pragma once

#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/UiDriver.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
/** A fixture for tests that put a window on the desktop; skips without a display. A subclass's SetUp
    calls this one first and returns when startedUp() is false. */
class DisplayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";
    }

    bool startedUp() const { return ! IsSkipped() && ! HasFatalFailure(); }

    UiDriver ui;
};

/** A fixture with a RecordingHost whose window is on the desktop; skips without a display. A
    subclass's SetUp calls this one first and returns when startedUp() is false; its TearDown takes its
    own components off the window before it calls this one. */
class DesktopHostTest : public DisplayTest
{
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (! startedUp())
            return;

        host = std::make_unique<RecordingHost> (true);
        ASSERT_TRUE (host->waitUntilShowing());
        main = host->getMainComponent();
    }

    void TearDown() override { host.reset(); }

    std::unique_ptr<RecordingHost> host;
    juce::Component* main = nullptr;
};
} // namespace tessaly::test
