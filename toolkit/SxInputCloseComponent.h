#pragma once

#include "toolkit/SxComponent.h"

/** A component that is modal from its construction and closes itself on the first click outside it:
    it leaves the modal state, tells its modelInputCallback and deletes itself. The creator adds it
    to a parent and places it; nothing else closes it. */
class SxInputCloseComponent : public SxComponent
{
public:
    explicit SxInputCloseComponent (const juce::String& name);
    ~SxInputCloseComponent() override;

    /** Leaves the modal state, reports, then deletes this component: nothing of it may be used after. */
    void modalClickOutside() override;

private:
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxInputCloseComponent)
};
