#pragma once

#include <juce_core/juce_core.h>

/** The news controller's way to the main controller. The bodies do nothing unless overridden. */
class SxNewsControllerCallback
{
public:
    virtual ~SxNewsControllerCallback() = default;

    /** The news list changed: total items shown and how many of them the user has not seen. */
    virtual void newsCountChanged (int total, int unseen) { juce::ignoreUnused (total, unseen); }

    /** Opens a page in the default browser. */
    virtual void openURL (const juce::String& url) { juce::ignoreUnused (url); }
};
