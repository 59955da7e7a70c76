#pragma once

#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxCustomImageComponentCallback.h"
#include "toolkit/SxImageButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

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
