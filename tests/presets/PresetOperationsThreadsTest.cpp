// The preset save job: the writer runs on a worker while the message thread shows the busy panel and
// refuses every other preset request until the job has ended.

#include "PresetOperationsTestSupport.h"

#include "toolkit/SxActivityContainer.h"

namespace tessaly::test
{
namespace
{
    /** Holds the writer on its worker until the message thread has looked at the window. */
    struct HeldSaveController : public OperationsController
    {
        void savePreset (const juce::String& name, bool layersOnly) override
        {
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            inJob = true;
            released.wait (20000);
            OperationsController::savePreset (name, layersOnly);
        }

        std::atomic<bool> inJob { false }, onMessageThread { true };
        juce::WaitableEvent released;
    };

    /** What the message thread sees while the writer is held. */
    struct DuringTheJob : private juce::Timer
    {
        DuringTheJob (HeldSaveController& c, juce::File presetToChoose) : controller (c), preset (presetToChoose)
        {
            startTimer (5);
        }
        ~DuringTheJob() override { stopTimer(); }

        void timerCallback() override
        {
            if (! controller.inJob)
                return;

            stopTimer();
            controlsEnabled = controller.getControlsEnabled();
            if (auto* canvas = controller.getCanvas())
                for (auto* child : canvas->getChildren())
                    if (auto* panel = dynamic_cast<SxActivityContainer*> (child);
                        panel != nullptr && panel->isVisible())
                        statusTexts.add (panel->getStatusLabel()->getText());

            // A thumbnail and the save button meanwhile: neither may start anything.
            const auto layers = controller.getLayerManager()->layers.size();
            controller.presetChosen (preset.getFullPathName());
            controller.showSavePresetDialog();
            refused = ! controller.isTimerRunning (300) && controller.currentNamingDialog == nullptr &&
                      controller.getLayerManager()->layers.size() == layers;
            looked = true;
            controller.released.signal();
        }

        HeldSaveController& controller;
        juce::File preset;
        bool looked = false, controlsEnabled = true, refused = false;
        juce::StringArray statusTexts;
    };
} // namespace

struct PresetSaveJobThreads : public PresetOperationsFixture
{
    HeldSaveController& startHeld()
    {
        auto held = std::make_unique<Packed<HeldSaveController>>();
        auto* raw = held.get();
        controller.reset (held.release());
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        boxes = new AnsweredMessageBoxes();
        controller->messageBoxes.reset (boxes);
        return *raw;
    }
};

TEST_F (PresetSaveJobThreads, TheWriterRunsOnTheWorkerBehindTheBusyPanel)
{
    auto& held = startHeld();
    openAndSettle ("chelsea.png");
    const auto other = home.getChildFile ("Other.pre");
    ASSERT_TRUE (other.replaceWithText ("not loaded"));
    DuringTheJob observer (held, other);

    saveThroughDialog ("Autumn", false);

    EXPECT_TRUE (observer.looked);
    EXPECT_FALSE (held.onMessageThread);
    EXPECT_FALSE (observer.controlsEnabled);
    EXPECT_EQ (observer.statusTexts, juce::StringArray ("Saving Preset..."));
    EXPECT_TRUE (observer.refused);
    EXPECT_TRUE (effectFolder().getChildFile ("Autumn.pre").existsAsFile());
    EXPECT_FALSE (held.presetSaveRunning);
    EXPECT_TRUE (held.getControlsEnabled());
    EXPECT_TRUE (alerts().isEmpty()) << alerts().joinIntoString (", ");
}
} // namespace tessaly::test
