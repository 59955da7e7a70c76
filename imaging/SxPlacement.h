#pragma once

#include "imaging/SxSegment.h"
#include "imaging/SxTransform.h"

#include <juce_core/juce_core.h>

#include <vector>

class SxPlacement;
class SxPropertySet;
template <typename Record>
struct SxStoredField;

/** The numbers of a placement record as they are stored, before they are fitted to an image: the
    image size it was stored for, its quad and its selection flag. Every placement record starts with
    these keys; the three tables let a record keep the order it has always written them in. */
struct SxStoredPlacement
{
    double imageWidth = 0.0;
    double imageHeight = 0.0;
    double centerX = 0.0;
    double centerY = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;
    double orientation = 0.0;
    bool isSelected = false;

    using Fields = std::vector<SxStoredField<SxStoredPlacement>>;
    /** "origImageSize.x", "origImageSize.y". */
    static const Fields& sizeFields();
    /** "transform.center.*", "transform.scale.*", "transform.orientation". */
    static const Fields& quadFields();
    /** "isSelected". */
    static const Fields& selectionFields();

    /** The placement's quad and flag, stored for an image of that size. */
    static SxStoredPlacement of (const SxPlacement& placement, double imageWidth, double imageHeight);

    /** Writes size, quad and selection, in that order. */
    void write (SxPropertySet& record) const;

    /** Reads size, quad and selection; a value that is absent or not a finite number reads as 0. */
    void read (const SxPropertySet& record);
};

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
