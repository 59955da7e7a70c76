#pragma once

#include <juce_core/juce_core.h>

namespace sx
{
/** True when the name ends in one of the nine picture extensions an image button or image well takes
    (".jpg", ".png", ".jpeg", ".tif", ".tiff", ".nef", ".cr2", ".psd", ".bmp"), in any case. */
bool hasPictureExtension (const juce::String& fileName);
} // namespace sx
