#pragma once

#include "toolkit/SxMainMenuButton.h"

/** A main-menu button with a small count badge (1 to 9) in its bottom right corner. */
class SxNotifyButton : public SxMainMenuButton
{
public:
    SxNotifyButton (const juce::String& name, const juce::Image& icon, const juce::String& tooltip);
    ~SxNotifyButton() override;

    /** Clamps to 0..9 and shows the badge for counts above 0. */
    virtual void setCount (int newCount);

    int getCount() const noexcept { return count; }
    juce::ImageComponent* getBadge() const noexcept { return badge; }
    juce::Label* getNumberLabel() const noexcept { return numberLabel; }

private:
    int count = 0;
    juce::ImageComponent* badge = nullptr;
    juce::Label* numberLabel = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxNotifyButton)
};
