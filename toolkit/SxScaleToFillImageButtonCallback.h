#pragma once

#include <juce_core/juce_core.h>

/** Told of an image file dropped on an SxScaleToFillImageButton. */
class SxScaleToFillImageButtonCallback
{
public:
    virtual ~SxScaleToFillImageButtonCallback() = default;
    virtual void imageFileDropped (const juce::String& path) {}
};
