#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** What a load of stored layer data could not take as it stood: warnings, skipped items and, when the
    load was refused as a whole, the reason. Readers fill it; callers may ignore it. */
class LayerLoadReport
{
public:
    struct SkippedItem
    {
        juce::String className;
        int index = -1;
    };

    bool isOk() const noexcept { return ! refused; }
    bool wasRefused() const noexcept { return refused; }
    const juce::String& getRefusalReason() const noexcept { return reason; }

    void refuse (const juce::String& why)
    {
        refused = true;
        reason = why;
    }

    void addWarning (const juce::String& text) { warnings.add (text); }
    const juce::StringArray& getWarnings() const noexcept { return warnings; }

    void addSkippedItem (const juce::String& className, int index) { skipped.push_back ({ className, index }); }
    const std::vector<SkippedItem>& getSkippedItems() const noexcept { return skipped; }

private:
    bool refused = false;
    juce::String reason;
    juce::StringArray warnings;
    std::vector<SkippedItem> skipped;
};
