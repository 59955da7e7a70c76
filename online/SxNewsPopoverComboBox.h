#pragma once

#include "toolkit/SxPopoverComboBox.h"

#include <memory>

//==============================================================================
/** The news pop-over: picture rows of one row height each, straight below one another with a
    separator under each, on a white ground, in a transparent container that the call-out holds. */
class SxNewsPopoverComboBox : public SxPopoverComboBox
{
public:
    SxNewsPopoverComboBox (const juce::String& name, int listWidth, int maxListHeight, bool verticalOnly);
    ~SxNewsPopoverComboBox() override;

    void showPopover (juce::Component* pointAt) override { buildContent (pointAt); }

    /** Lays the rows out and opens the call-out at the anchor (a list without rows opens nothing and
        reports popoverClosed on a later message). */
    void buildContent (juce::Component* anchor);

    /** The call-out's content: list width x list height. */
    juce::Component* getContainer() const noexcept { return container.get(); }

private:
    std::unique_ptr<juce::Component> container;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxNewsPopoverComboBox)
};
