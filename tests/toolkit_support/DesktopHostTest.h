#pragma once

#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/UiDriver.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
/** A fixture with a RecordingHost whose window is on the desktop; skips without a display. A
    subclass's SetUp calls this one first and returns when startedUp() is false. */
class DesktopHostTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        host = std::make_unique<RecordingHost> (true);
        ASSERT_TRUE (host->waitUntilShowing());
        main = host->getMainComponent();
    }

    void TearDown() override { host.reset(); }

    bool startedUp() const { return ! IsSkipped() && ! HasFatalFailure(); }

    std::unique_ptr<RecordingHost> host;
    juce::Component* main = nullptr;
    UiDriver ui;
};
} // namespace tessaly::test
