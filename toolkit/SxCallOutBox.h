#pragma once

#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

#if ! defined(TESSALY_JUCE_PATCH_0005_CALL_OUT_BOX_VERTICAL_ONLY)
#error "unpatched JUCE: CallOutBox has no vertical-only placement"
#endif

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/** The toolkit's pop-over: the framework's call-out box in the dark translucent style. It closes itself
    on a press or release outside it, on Escape, when it stops being shown, or when asked through
    modalClickOutside; closing ends its modal state through the host, hides it and tells closeCallback
    once. The owner deletes it when told (also from inside that call). */
class SxCallOutBox : public juce::CallOutBox, public SxControlChangedCallback, public juce::ComponentMovementWatcher
{
public:
    /** verticalOnly: placed only below or above the area (the framework's placement otherwise). The
        area is in the parent's coordinates. */
    SxCallOutBox (juce::Component& content, juce::Rectangle<int> areaToPointTo, juce::Component* parent,
                  bool verticalOnly);
    ~SxCallOutBox() override;

    void paint (juce::Graphics&) override;

    /** Escape (with any modifiers) closes the box. */
    bool keyPressed (const juce::KeyPress&) override;

    /** While the eyedropper is active, events reach the canvas although the box is modal. */
    bool canModalEventBeSentToComponent (const juce::Component*) override;

    /** Closes the box (see the class comment). While the host's quit flag is set, nothing happens. */
    void modalClickOutside() override;

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool wasMoved, bool wasResized) override;
    void componentPeerChanged() override;
    void componentVisibilityChanged() override;

    /** The shape painted: the content's area widened a little, with the arrow toward the target. */
    juce::Path getOutlinePath() const;

    SxControlChangedCallback* closeCallback = nullptr;
    float backgroundOpacity = 1.0f;
    bool isDismissing = false;
    bool eyedropperActive = false;

private:
    juce::Component& contentComponent;
    const juce::Rectangle<int> targetArea;
    const bool placedVerticallyOnly;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCallOutBox)
};

//==============================================================================
/** Told of an image file dropped on an SxScaleToFillImageButton. */
class SxScaleToFillImageButtonCallback
{
public:
    virtual ~SxScaleToFillImageButtonCallback() = default;
    virtual void imageFileDropped (const juce::String& path) {}
};

/** An image button whose image covers the whole button when it keeps proportions (cropped, never
    letter-boxed), and which can take dropped image files. */
class SxScaleToFillImageButton : public SxImageButton, public juce::FileDragAndDropTarget
{
public:
    explicit SxScaleToFillImageButton (const juce::String& name);
    ~SxScaleToFillImageButton() override;

    /** The framework's setImages, also kept here: the framework's drawing values are private, and this
        button draws with its own scaling. Owners call it on this class. */
    void setImages (bool resizeButtonNowToFitThisImage, bool rescaleImagesWhenButtonSizeChanges,
                    bool preserveImageProportions, const juce::Image& normalImage, float imageOpacityWhenNormal,
                    juce::Colour overlayColourWhenNormal, const juce::Image& overImage, float imageOpacityWhenOver,
                    juce::Colour overlayColourWhenOver, const juce::Image& downImage, float imageOpacityWhenDown,
                    juce::Colour overlayColourWhenDown, float hitTestAlphaThreshold = 0.0f);
    void setScaleImageToFit (bool shouldScaleImageToFit) override;

    void paintButton (juce::Graphics&, bool isMouseOverButton, bool isButtonDown) override;
    bool hitTest (int x, int y) override;

    /** The nine picture extensions, in any case, when drops are on and the list is not empty. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Hands the first file's full path to dropCallback. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** Where the image was last drawn (may reach outside the button). */
    juce::Rectangle<int> getImageBounds() const noexcept { return imageBounds; }

    bool acceptsFileDrops = false;
    SxScaleToFillImageButtonCallback* dropCallback = nullptr;

private:
    bool scaleToFit = false, keepProportions = true;
    float opacities[3] = { 1.0f, 1.0f, 1.0f };
    juce::Colour overlays[3];
    juce::uint8 alphaThreshold = 0;
    juce::Rectangle<int> imageBounds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxScaleToFillImageButton)
};

//==============================================================================
/** Told by an image well of what it loaded and cleared. */
class SxCustomImageComponentCallback
{
public:
    /** False: customImageLoaded gets a null image and only the path. */
    virtual bool wantsImageData() = 0;

    /** The decoded image (released after the call: take a reference to keep it) or null, and the path
        (empty when none exists or the well was cleared). */
    virtual void customImageLoaded (SxImageRgbaBytes* image, const juce::String& path) = 0;

    /** The open panel was cancelled. */
    virtual void customImageRemoved() = 0;

    /** The close button was pressed; customImageLoaded (null, "") follows. */
    virtual void customImageClosing() = 0;

protected:
    // Implementers are never deleted through this interface.
    ~SxCustomImageComponentCallback() = default;
};

/** An image well: a caption, a 50 x 50 thumbnail button that opens a file panel or takes a dropped
    picture, and a small close button that clears it. */
class SxCustomImageComponent : public SxComponent,
                               public SxControlChangedCallback,
                               public juce::Button::Listener,
                               public juce::FileDragAndDropTarget
{
public:
    explicit SxCustomImageComponent (const juce::String& caption);
    ~SxCustomImageComponent() override;

    void updateFromModel() override {}

    /** The thumbnail button opens the panel; the close button clears the well. */
    void buttonClicked (juce::Button*) override;

    /** Loads the first dropped file that has a picture extension and is a regular file. */
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    /** True when any file has one of the nine picture extensions, in any case. */
    bool isInterestedInFileDrag (const juce::StringArray& files) override;

    /** Shows the image (or, for null, the placeholder) as a 200 x 200 thumbnail covering the square. */
    void setRgbaImage (const SxImageRgbaBytes* image);

    /** As setRgbaImage, the mask shown as grey. */
    void setAlphaImage (const SxImageAlphaByte* mask);

    /** Decodes the file once; when it decodes, shows it and tells the listeners (when notify is set).
        A file that does not decode changes nothing. */
    void loadImageFile (const juce::String& path, bool notify);

    /** The modal open panel; a choice is loaded, a cancel reported as customImageRemoved. */
    void openImagePanel();

    /** Back to the placeholder; the listeners hear customImageLoaded (null, ""). */
    void clearImage();

    /** The thumbnail shown, or a null image while the placeholder shows. */
    juce::Image getThumbnail() const { return thumbnail; }

    std::vector<SxCustomImageComponentCallback*> listeners;
    bool hasImage = false;
    SxImageButton* closeButton = nullptr;
    juce::Label* captionLabel = nullptr;
    SxImageButton* imageButton = nullptr;

private:
    void showThumbnail (const juce::Image& image);

    juce::Image thumbnail;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxCustomImageComponent)
};
