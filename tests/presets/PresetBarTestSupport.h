#pragma once

// The preset bar inside a real controller and window: what the bar asks of the controller, finding its
// pieces, and the window fixture.

#include "PresetTestSupport.h"
#include "presets/PresetManager.h"
#include "toolkit/SxComponent.h"

namespace tessaly::test
{
namespace
{
    /** Records what the bar asks of the controller, then lets the controller do it. */
    template <typename Base>
    struct Recording : public Base
    {
        std::vector<int> styles, categories;
        int randomized = 0, saveDialogs = 0, changed = 0;
        juce::StringArray chosen;

        void styleChosen (int index) override { styles.push_back (index); }
        void selectCategory (int index, int styleIndex, bool keep) override
        {
            EXPECT_EQ (styleIndex, 0);
            EXPECT_TRUE (keep);
            categories.push_back (index);
        }
        void randomizeSettings() override { ++randomized; }
        void showSavePresetDialog() override { ++saveDialogs; }
        void presetsChanged() override { ++changed; }
        void presetChosen (const juce::String& path) override { chosen.add (path); }
    };

    PresetManager& barOf (GenericAppComponent& controller)
    {
        // A docked bar leaves its component ID to the dock and goes by its own name.
        auto* bar = dynamic_cast<PresetManager*> (controller.findChildWithID ("presetControlComponent"));
        if (bar == nullptr)
            for (auto* child : controller.getChildren())
                if (child->getName() == "presetManagerPanel")
                    bar = dynamic_cast<PresetManager*> (child);
        EXPECT_NE (bar, nullptr);
        return *bar;
    }

    juce::Component* find (juce::Component& root, const juce::String& nameOrId)
    {
        if (root.getName() == nameOrId || root.getComponentID() == nameOrId)
            return &root;
        for (auto* child : root.getChildren())
            if (auto* found = find (*child, nameOrId))
                return found;
        return nullptr;
    }

    juce::String expressionOf (juce::Component& root, const juce::String& nameOrId)
    {
        auto* c = find (root, nameOrId);
        return c != nullptr ? sx::getBoundsExpression (*c) : "<missing " + nameOrId + ">";
    }

    /** Ends the slide at once (the end state is what counts) and runs the timer that stores it. */
    void finishSlide (PresetManager& bar, int timer)
    {
        bar.getAnimator().cancelAllAnimations (true);
        bar.timerCallback (timer);
    }
} // namespace

/** The packed controller with the preset slot filled and its whole user interface, in a real 1280 x 800
    window. At the end it waits until no render runs, so no held-back layer message outlives it. */
template <typename Controller>
class PresetBarXvfbBase : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        slot = std::make_unique<ScopedPresetSlot>();
        pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
        controller = std::make_unique<Packed<Controller>>();
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        window = std::make_unique<DesktopWindow> (*controller);
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && controller->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        if (controller != nullptr)
        {
            settle();
            deleteUnansweredAlerts (*controller);
            window.reset();
            controller.reset();
        }
        pack.reset();
        slot.reset();
        ControllerTest::TearDown();
    }

    void settle()
    {
        const auto idle = [this]
        { return ! controller->isRendering() && ! controller->getLayerManager()->isRendering(); };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    }

    PresetManager& bar() { return barOf (*controller); }

    std::unique_ptr<ScopedPresetSlot> slot;
    std::unique_ptr<ScopedPack> pack;
    std::unique_ptr<Packed<Controller>> controller;
    std::unique_ptr<DesktopWindow> window;
};

} // namespace tessaly::test
