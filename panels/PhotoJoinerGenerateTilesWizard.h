#pragma once

#include "toolkit/SegmentControllerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxScaleToFillImageButtonCallback.h"

struct AutoTileData;
class PhotoJoinerGenerateTilesDelegate;
class PhotoJoinerGenerateTilesWizardPopoverUI;
class SxSlideInComponent;

/** The collage's automatic layout wizard: every setting of the tile generator, edited in place in the
    layer's settings record, with the layer laying the tiles out again after each change. It lives as
    the content of a slide-in, which deletes it when it closes. Message thread only. */
class PhotoJoinerGenerateTilesWizard : public SxComponent,
                                       public juce::Button::Listener,
                                       public SxControlChangedCallback,
                                       public SegmentControllerCallback,
                                       public SxUIComponentCallback,
                                       public SxScaleToFillImageButtonCallback
{
public:
    /** delegate (not owned) may be none: then the wizard regenerates nothing. */
    explicit PhotoJoinerGenerateTilesWizard (PhotoJoinerGenerateTilesDelegate* delegate);
    ~PhotoJoinerGenerateTilesWizard() override;

    /** Keeps settings (not owned; the trigger is not used), takes the bounds "0, 0, 253, parent.height"
        and builds the content once, bound to the record. */
    void attachSettings (juce::Component* trigger, AutoTileData* settings);

    /** Escape closes the slide-in as its "Apply" button does. */
    bool keyPressed (const juce::KeyPress& key) override;
    /** Nothing: the popover refreshes itself when the record changes under it. */
    void updateFromModel() override {}
    void controlChanged (juce::Component* control) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    /** No control of the wizard takes drops. */
    void imageFileDropped (const juce::String&) override {}

    /** Forgets the delegate and the settings, unbinds the sliders and clears the slide-in's callback:
        nothing reaches the layer or its record afterwards. */
    void forgetDelegate();

    /** The slide-in that shows the wizard (set by whoever shows it), or none. */
    juce::Component::SafePointer<SxSlideInComponent> slideIn;

    PhotoJoinerGenerateTilesDelegate* delegate;
    PhotoJoinerGenerateTilesWizardPopoverUI* popover = nullptr;
    AutoTileData* settings = nullptr;

private:
    void regenerate();
    /** Shows the record in the popover, the fade colour included (the picker is not bound). */
    void refreshPopover();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoJoinerGenerateTilesWizard)
};
