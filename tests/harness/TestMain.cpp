// The one main of every test program: a private home, pinned fonts, then JUCE on the main thread.

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    tessaly::test::prepareEnvironment();

    // Treated as a standalone application, JUCE installs its non-fatal X error handlers and calls
    // XInitThreads; without them a bare X server ends the process on its first BadAtom.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        tessaly::test::TestLookAndFeel lookAndFeel;
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

        result = RUN_ALL_TESTS();

        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        tessaly::test::releaseTestTypefaces();
    }

    tessaly::test::cleanUpEnvironment();
    return result;
}
