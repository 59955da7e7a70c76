#pragma once

#include <juce_core/juce_core.h>

#include <vector>

//==============================================================================
/** Told by ColorHistoryAddon when a project's colours replace its list. */
class ColorHistoryCallback
{
public:
    virtual ~ColorHistoryCallback() = default;

    /** A copy of the new list (packed colours: alpha in the lowest byte, then red, green, blue);
        flags is 0. */
    virtual void colorHistoryChanged (std::vector<juce::uint32> colours, int flags) = 0;
};
