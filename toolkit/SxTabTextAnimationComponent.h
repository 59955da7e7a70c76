#pragma once

#include "toolkit/SxComponent.h"
#include "toolkit/SxImageComponent.h"

class SxLabel;

/** The message bubble a tab click shows above the tab: it fades in, stays a second, fades out and
    then deletes itself together with the bubble. It is never added to a parent; the bubble goes
    into the main component. */
class SxTabTextAnimationComponent : public SxComponent, public juce::MultiTimer
{
public:
    enum TimerIds
    {
        fadeOutTimer = 101,
        deleteTimer = 103
    };

    SxTabTextAnimationComponent();
    ~SxTabTextAnimationComponent() override;

    /** 101: start fading out; 103: delete this object and the bubble. */
    void timerCallback (int timerID) override;

    virtual void setMessage (const juce::String& text);

    /** Fades the bubble in over ms from its current opacity and schedules the fade-out. */
    virtual void show (int ms);

    virtual void fadeOut (int ms);

    /** Places the bubble above the component (offset dy), inside the main component. */
    virtual void positionAbove (juce::Component* component, int dy);

    SxImageComponent* getBubble() const noexcept { return bubble.getComponent(); }
    SxLabel* getLabel() const noexcept { return label; }

    bool isFadingOut = false;
    int displayTime = 1000;
    juce::ComponentAnimator animator;

private:
    juce::Component::SafePointer<SxImageComponent> bubble;
    SxLabel* label = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabTextAnimationComponent)
};
