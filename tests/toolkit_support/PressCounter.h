#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tessaly::test
{
/** A component that counts the presses and releases it receives and runs onDown at each press; Base
    takes the same constructor arguments as its own. */
template <typename Base = juce::Component>
struct PressCounter : public Base
{
    using Base::Base;

    void mouseDown (const juce::MouseEvent&) override
    {
        ++downs;
        if (onDown)
            onDown();
    }
    void mouseUp (const juce::MouseEvent&) override { ++ups; }

    std::function<void()> onDown;
    int downs = 0, ups = 0;
};
} // namespace tessaly::test
