#pragma once

#include "toolkit/SegmentControllerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxScaleToFillImageButtonCallback.h"
#include "toolkit/SxSlideInComponentCallback.h"
#include "toolkit/SxUIComponentCallback.h"

struct AutoTileData;
class SxImageAlphaByte;
class SxImageRgbaBytes;
class PuzzlePiecesWizardDelegate;
class PuzzlePiecesWizardPopoverUI;

/** The puzzle wizard: style, size, cut-out and conform shapes, edited in place in the layer's settings
    record, with a preview after every change and the final layout 400 ms after "Apply". It lives in a
    PuzzleSlideInComponent, which deletes it. Message thread only. */
class PuzzlePiecesWizard : public SxComponent,
                           public juce::Button::Listener,
                           public SxControlChangedCallback,
                           public SegmentControllerCallback,
                           public SxUIComponentCallback,
                           public SxScaleToFillImageButtonCallback,
                           public SxSlideInComponentCallback,
                           public juce::MultiTimer
{
public:
    /** delegate (not owned) may be none: then nothing is reported. */
    explicit PuzzlePiecesWizard (PuzzlePiecesWizardDelegate* delegate);
    ~PuzzlePiecesWizard() override;

    /** Keeps settings (not owned), takes the bounds "0, 0, 253, parent.height" and builds the content. */
    void attachSettings (AutoTileData* settings);
    /** Creates the popover once, binds the size slider and shows the record in the lists. */
    void buildContent();

    void updateFromModel() override {}
    void controlChanged (juce::Component* control) override;
    void slideInClosed (SxSlideInComponent* slideIn) override;
    void slideInDismissed (SxSlideInComponent* slideIn) override;
    void timerCallback (int timerId) override;
    void buttonClicked (juce::Button* button) override { controlChanged (button); }
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    /** Reads the file as a picture and keeps nothing; no button reports to it. */
    void imageFileDropped (const juce::String& path) override;
    /** Escape closes the wizard as "Close" does. */
    bool keyPressed (const juce::KeyPress& key) override;

    /** Forgets the delegate and the record and stops the pending load and generation: nothing reaches
        the layer afterwards. */
    void forgetDelegate();

    /** The 8-bit mask of a picture: per pixel (red + green + blue) / 3 rounded down, alpha ignored. None
        when the mask cannot be allocated. */
    static SxImageAlphaByte* makeShapeMask (const SxImageRgbaBytes& picture);

    PuzzlePiecesWizardDelegate* delegate;
    PuzzlePiecesWizardPopoverUI* popover = nullptr;
    AutoTileData* settings = nullptr;
    juce::String chosenImagePath;
    juce::Component::SafePointer<juce::Component> chosenButton;

private:
    void preview();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PuzzlePiecesWizard)
};
