#pragma once

#include "toolkit/SxComponent.h"

/** The framed background of dialogs, alerts, colour call-outs and slide-ins: a title strip with a
    centred title, a body frame with inset shading and a dark fill, and a bottom strip, all stretched
    from embedded images. Callers set the title, then call buildPanel once; their own content goes
    into the panel itself, above the frame. */
class SxPanelComponent : public SxComponent
{
public:
    /** noTitleStrip: start the body at the top (the title label is made but never shown).
        bottomGap: end the centre inset and fill 10 pixels higher, leaving room for a button. */
    SxPanelComponent (bool noTitleStrip, bool bottomGap);
    ~SxPanelComponent() override;

    /** Stores the title; shows it at once when the title label exists. */
    void setTitle (const juce::String& text);
    const juce::String& getTitle() const noexcept { return title; }

    /** Builds the frame into a child "mainContainer". */
    virtual void buildPanel();

    /** Builds the title strip into container and the title label onto the panel. */
    virtual void buildTitleStrip (juce::Component* container);

    /** The title label, or null before buildPanel. */
    juce::Label* getTitleLabel() const noexcept { return titleLabel; }

    //==============================================================================
    juce::uint8 noTitleStrip;
    juce::uint8 bottomGap;

private:
    juce::String title;
    juce::Label* titleLabel = nullptr;

    // Holds the label while it is not a child (no title strip), so it is still deleted once.
    std::unique_ptr<juce::Label> unshownTitleLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPanelComponent)
};
