#pragma once

namespace juce
{
class Component;
}

class SxTool;

/** How a canvas tool tells its owner about itself. */
class SxToolCallback
{
public:
    /** A control of the tool's options panel changed (the same operation as
        SxControlChangedCallback::controlChanged, so one override serves both). */
    virtual void controlChanged (juce::Component* control) {}

    /** The tool became active or inactive. */
    virtual void toolActivated (SxTool* tool, bool active) {}

protected:
    // Implementers are never deleted through this interface.
    ~SxToolCallback() = default;
};
