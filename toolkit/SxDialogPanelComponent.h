#pragma once

#include "toolkit/SxPanelComponent.h"

/** A panel without its own strips that can add a single one-image strip along its top. */
class SxDialogPanelComponent : public SxPanelComponent
{
public:
    SxDialogPanelComponent();

    /** Adds a 27-pixel strip of the centre-inset image along the top. */
    virtual void buildDialogStrip();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxDialogPanelComponent)
};
