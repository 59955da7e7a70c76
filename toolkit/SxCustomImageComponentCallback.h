#pragma once

#include <juce_core/juce_core.h>

class SxImageRgbaBytes;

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
