#pragma once

#include <juce_core/juce_core.h>

/** The in-app promotion's way to the main controller. The body does nothing unless overridden. */
class SxAdvertisementCallback
{
public:
    virtual ~SxAdvertisementCallback() = default;

    /** Opens a page in the default browser. */
    virtual void openURL (const juce::String& url) { juce::ignoreUnused (url); }
};
