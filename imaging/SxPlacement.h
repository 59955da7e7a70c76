#pragma once

#include "imaging/SxSegment.h"
#include "imaging/SxTransform.h"

#include <juce_core/juce_core.h>

class SxPropertySet;

/** The placed quad of every tile, piece and shape record, with its selection flag and stored form. */
class SxPlacement : public SxTransform
{
public:
    SxPlacement() = default;
    SxPlacement (const SxPlacement&) = default;
    SxPlacement& operator= (const SxPlacement&) = default;
    ~SxPlacement() override = default;

    /** Moves centre, size and orientation along with a reference quad that changed from oldReference to
        newReference: the centre keeps its unit coordinates in the reference. Updates. */
    virtual void moveWithReference (const SxTransform& newReference, const SxTransform& oldReference);

    /** Writes the placement as a nested record under the key. Under rescalePerAxis the centre and size are
        stored in thousandths of the image. */
    virtual void saveProperties (SxPropertySet& parent, const juce::String& key, float imageWidth, float imageHeight,
                                 RescaleMode mode) const;

    /** Reads the nested record under the key and places it on an image of the current size. A missing or
        unreadable record gives a zero-size placement at (0, 0) that is not selected. Updates. */
    virtual void loadProperties (const SxPropertySet& parent, const juce::String& key, float currentWidth,
                                 float currentHeight, RescaleMode mode);

    bool isSelected = false;
};
