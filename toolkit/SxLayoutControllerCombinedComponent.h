#pragma once

#include "toolkit/SxComponent.h"

/** One row of a layout made of two or three controls side by side; owns them. */
class SxLayoutControllerCombinedComponent : public SxComponent
{
public:
    explicit SxLayoutControllerCombinedComponent (const juce::String& name = {});

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLayoutControllerCombinedComponent)
};
