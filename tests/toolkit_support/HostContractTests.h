#pragma once

// The modal bookkeeping every toolkit host keeps, and the window tree a host with its layout provides.
// A test file instantiates the suites with a factory:
//   INSTANTIATE_TEST_SUITE_P (MyHost, SxToolkitHostContract, testing::Values (HostFactory { ... }));
//   INSTANTIATE_TEST_SUITE_P (MyHost, SxToolkitHostWindowContract, testing::Values (HostFactory { ... }));

#include "toolkit/SxToolkitHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tessaly::test
{
struct HostFactory
{
    std::string name;
    std::function<std::unique_ptr<SxToolkitHost>()> make;
};

inline std::ostream& operator<< (std::ostream& out, const HostFactory& f) { return out << f.name; }

class SxToolkitHostContract : public testing::TestWithParam<HostFactory>
{
protected:
    void SetUp() override
    {
        host = GetParam().make();
        ASSERT_NE (host, nullptr);
        host->getMainComponent()->addChildComponent (first);
        host->getMainComponent()->addChildComponent (second);
    }

    void TearDown() override
    {
        first.exitModalState (0);
        second.exitModalState (0);
        host.reset();
    }

    std::unique_ptr<SxToolkitHost> host;
    juce::Component first { "first" }, second { "second" };
};

TEST_P (SxToolkitHostContract, NestedPanelsKeepControlsDisabledUntilBothEnd)
{
    host->beginModalPanel (&first, 1);
    EXPECT_TRUE (first.isCurrentlyModal());
    EXPECT_FALSE (host->areControlsEnabled());
    EXPECT_TRUE (host->isAlertSoundEnabled());

    host->beginModalPanel (&second, 0);
    EXPECT_FALSE (host->isAlertSoundEnabled());
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &second);

    host->endModalPanel (&second);
    EXPECT_FALSE (host->areControlsEnabled()) << "one panel is still modal";
    EXPECT_FALSE (host->isAlertSoundEnabled()) << "cleared while one panel remains";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), &first);

    host->endModalPanel (&first);
    EXPECT_TRUE (host->areControlsEnabled());
    EXPECT_TRUE (host->isAlertSoundEnabled());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_P (SxToolkitHostContract, EndingNothingWithNothingModalEnablesControls)
{
    host->beginModalPanel (&first, 0);
    first.exitModalState (0); // the panel left the modal state on its own
    EXPECT_FALSE (host->isAlertSoundEnabled());

    host->endModalPanel (nullptr);
    EXPECT_TRUE (host->isAlertSoundEnabled());
    EXPECT_TRUE (host->areControlsEnabled());
}

/** The same fixture for the window tree, which a host provides once its window layout exists. */
class SxToolkitHostWindowContract : public SxToolkitHostContract
{
};

TEST_P (SxToolkitHostWindowContract, ProvidesTheWindowTree)
{
    auto* main = host->getMainComponent();
    ASSERT_NE (main, nullptr);
    ASSERT_NE (host->getMainWindow(), nullptr);
    EXPECT_TRUE (host->getMainWindow()->isParentOf (main));
    ASSERT_NE (host->getEffectControlComponent(), nullptr);
    EXPECT_EQ (host->getEffectControlComponent()->getName(), "effectControlComponent");
    EXPECT_TRUE (main->isParentOf (host->getEffectControlComponent()));
    ASSERT_NE (host->getCanvasComponent(), nullptr);
    EXPECT_TRUE (main->isParentOf (host->getCanvasComponent()));
    EXPECT_EQ (SxToolkitHost::getInstance(), host.get());
}
} // namespace tessaly::test
