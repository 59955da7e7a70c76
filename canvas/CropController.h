#pragma once

#include "imaging/PixelRect.h"
#include "toolkit/SegmentControllerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

class CropInsideComponent;
class SxImageRgbaBytes;
class SxScrollingSegmentController;

/** The crop panel shown in a call-out: a titled dark panel with the framed photo, a "Custom"/"Square"
    choice and an Apply button. The owner sets the source image and itself as owner, sizes the panel and
    builds its interface once; it reads the normalised rectangle back on Apply. The panel changes no
    image itself. */
class CropController : public SxComponent,
                       public juce::Button::Listener,
                       public SxControlChangedCallback,
                       public SegmentControllerCallback
{
public:
    CropController();
    ~CropController() override;

    //==============================================================================
    /** Escape without modifiers posts the cancel (CancelCropDialogMessage) and returns true; any other
        key, Escape with a modifier too, returns false. */
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override {}
    void parentHierarchyChanged() override;
    void visibilityChanged() override;

    /** Restores a crop: selects the segment, sets the picture's aspect mode, then the rectangle. */
    virtual void setCropRectangle (const PixelRect& normalised, int aspectMode);
    /** The normalised frame, with the picture's aspect mode in aspectMode. */
    virtual PixelRect getCropRectangle (int& aspectMode);
    /** Apply first calls the canvas host's cropApplied; every button is then reported to the owner. */
    void buttonClicked (juce::Button*) override;
    virtual void setAspectMode (int mode);

    void segmentChanged (int index, juce::Component* controller) override;

    //==============================================================================
    /** Builds the children (called once by the owner, after the source, the owner and the size are set)
        and takes the keyboard focus. */
    void buildUserInterface();

    /** True when the source has pixels to show. */
    bool hasSourcePixels() const noexcept;

    CropInsideComponent* getCropPicture() const noexcept { return cropPicture; }
    juce::ImageButton* getApplyButton() const noexcept { return applyButton; }
    SxScrollingSegmentController* getAspectSegment() const noexcept { return aspectSegment; }

    /** Not owned: told about the Apply button (and, without a call-out around the panel, Escape). */
    SxControlChangedCallback* owner = nullptr;
    /** Not owned; set before the interface is built. */
    SxImageRgbaBytes* sourceImage = nullptr;

private:
    void takeFocusWhenShown();

    CropInsideComponent* cropPicture = nullptr;
    juce::ImageButton* applyButton = nullptr;
    SxScrollingSegmentController* aspectSegment = nullptr;
    // A framework button does not delete its children.
    std::unique_ptr<juce::Label> applyCaption;
    bool focusWhenShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CropController)
};
