#pragma once

#include "toolkit/ActivityIndicator.h"
#include "toolkit/SxComponent.h"

/** The small busy box: a background, a spinning indicator and a status line beneath it. */
class SxActivityContainer : public SxComponent
{
public:
    SxActivityContainer();
    ~SxActivityContainer() override;

    void startIndicator();
    void stopIndicator();
    void setShowFinishedImage (bool shouldShow);

    /** Shows the text in the status label. */
    void setStatusText (const juce::String& text);

    juce::Label* getStatusLabel() const noexcept { return statusLabel; }
    ActivityIndicator* getIndicator() const noexcept { return indicator; }

private:
    juce::Label* statusLabel = nullptr;
    ActivityIndicator* indicator = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxActivityContainer)
};
