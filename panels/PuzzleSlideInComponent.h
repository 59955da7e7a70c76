#pragma once

#include "toolkit/SxSlideIn.h"

/** The slide-in that holds the puzzle wizard. Unlike the toolkit's, it is not modal: it puts the main
    window into wizard mode, so the canvas under it keeps taking presses (the layout tool moves shapes
    there). "Close" tells the callback at once; the slide-in deletes itself, with the wizard, 1000 ms
    after its slide-out starts. */
class PuzzleSlideInComponent : public SxSlideInComponent
{
public:
    using SxSlideInComponent::SxSlideInComponent;
    ~PuzzleSlideInComponent() override;

    using SxSlideInComponent::showPanel;

    /** Tells the callback slideInClosed, then slides out. */
    void closePanel() override;
    /** Builds the panel with a "Close" button over the settings column and enters wizard mode. */
    virtual void showPanel (const juce::String& title, juce::Component* content);
    /** Slides out in 500 ms, ends wizard mode, and reports slideInDismissed and deletes itself after
        1000 ms. */
    virtual void slideOut();
    void modalClickOutside() override;

private:
    bool inWizardMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuzzleSlideInComponent)
};
