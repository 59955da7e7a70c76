#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

// The canvas sits above the toolkit; its intercept interface is header-only, so nothing of the
// canvas is linked.
#include "canvas/GenericAppDocumentMouseInterceptCallback.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxColorSelector.h"

#include <memory>

class SxToolkitHost;

namespace sx
{
/** Packs a colour as alpha | red << 8 | green << 16 | blue << 24. */
juce::uint32 packColour (juce::Colour colour) noexcept;

/** The colour of a packed value. */
juce::Colour unpackColour (juce::uint32 packed) noexcept;
} // namespace sx

//==============================================================================
/** A colour swatch bound to a packed model colour. A click opens the selector next to it; every change
    there is written to the model and reported at once, and while it is open a release on the canvas
    picks the displayed pixel under the mouse. */
class SxColorPicker : public GenericAppDocumentMouseInterceptCallback,
                      public juce::Button,
                      public SxUpdateComponent,
                      public juce::ChangeListener,
                      public juce::Button::Listener,
                      public SxControlChangedCallback,
                      public juce::KeyListener
{
public:
    /** spareFlag is kept and never read; panelMode shows the selector in a "Select Color" panel. */
    SxColorPicker (const juce::String& name, juce::Colour swatchColour, juce::Colour frameColour, bool spareFlag,
                   bool panelMode);
    ~SxColorPicker() override;

    /** The eyedropper: a release on the displayed picture takes its pixel; beside it, it closes. */
    void documentMouseUp (const juce::MouseEvent&) override;

    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void controlChanged (juce::Component* sender) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void updateFromModel() override;
    virtual void setAllowAlpha (bool shouldAllowAlpha);

    /** Shows the colour in the swatch and the selector; writes and reports nothing. */
    void setColorValue (juce::uint32 packedColour);

    /** The selector's colour, packed. */
    juce::uint32 getColorValue() const;

    bool isAlphaAllowed() const noexcept { return allowAlpha; }
    juce::Colour getSwatchColour() const noexcept { return colour; }
    SxColorSelector* getSelector() const noexcept { return selector.get(); }

    /** Closes an open selector (as a click outside it would). */
    void closeSelector();

    SxColorPickerCallback* callback = nullptr;
    SxCallOutBox* callOut = nullptr;
    const bool panelMode;
    bool reportOnClose = false;
    bool panelInCallOut = false;
    juce::Colour colour;
    juce::Colour frameColour;
    std::unique_ptr<SxColorSelector> selector;
    std::unique_ptr<juce::Component> panel;
    juce::Button* doneButton = nullptr;
    juce::uint32* boundColour = nullptr;
    bool allowAlpha = false;

private:
    juce::uint32 getReportedColour() const;
    void openCallOut (SxToolkitHost& host);
    void openPanel (SxToolkitHost& host);
    void finishPanel();
    void discardPresentation (bool endModal);
    void clearCanvasIntercept();

    const bool spare;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxColorPicker)
};
