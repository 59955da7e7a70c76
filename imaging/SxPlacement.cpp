/*
 * Converts a placed quad to and from a nested record of named numbers, and refits it when the
 * image under it changes size. Saving copies the quad into a plain struct of doubles, and three
 * key tables drive both the writing and the reading of that struct. Loading runs the same path
 * backwards, then picks a scaling rule from the mode and from the image size found in the record.
 * Loading and moving both end in update(), after the last field has its new value.
 */
#include "imaging/SxPlacement.h"

#include "imaging/SxPropertySet.h"
#include "imaging/SxStoredFields.h"

#include <algorithm>
#include <cmath>
#include <memory>

//==============================================================================
const SxStoredPlacement::Fields& SxStoredPlacement::sizeFields()
{
    // Built on the first call, so code that runs during static initialisation can use the table as
    // well.
    static const Fields fields {
        { "origImageSize.x", &SxStoredPlacement::imageWidth },
        { "origImageSize.y", &SxStoredPlacement::imageHeight },
    };
    return fields;
}

const SxStoredPlacement::Fields& SxStoredPlacement::quadFields()
{
    static const Fields fields {
        { "transform.center.x", &SxStoredPlacement::centerX },
        { "transform.center.y", &SxStoredPlacement::centerY },
        { "transform.scale.x", &SxStoredPlacement::scaleX },
        { "transform.scale.y", &SxStoredPlacement::scaleY },
        { "transform.orientation", &SxStoredPlacement::orientation },
    };
    return fields;
}

const SxStoredPlacement::Fields& SxStoredPlacement::selectionFields()
{
    static const Fields fields { { "isSelected", &SxStoredPlacement::isSelected } };
    return fields;
}

SxStoredPlacement SxStoredPlacement::of (const SxPlacement& placement, double imageWidth, double imageHeight)
{
    SxStoredPlacement stored;
    stored.imageWidth = imageWidth;
    stored.imageHeight = imageHeight;
    stored.centerX = placement.center.x;
    stored.centerY = placement.center.y;
    stored.scaleX = placement.scale.x;
    stored.scaleY = placement.scale.y;
    stored.orientation = placement.orientation;
    stored.isSelected = placement.isSelected;
    return stored;
}

void SxStoredPlacement::write (SxPropertySet& record) const
{
    writeStoredFields (record, *this, sizeFields());
    writeStoredFields (record, *this, quadFields());
    writeStoredFields (record, *this, selectionFields());
}

void SxStoredPlacement::read (const SxPropertySet& record)
{
    readStoredFields (record, *this, sizeFields());
    readStoredFields (record, *this, quadFields());
    readStoredFields (record, *this, selectionFields());
}

//==============================================================================
void SxPlacement::moveWithReference (const SxTransform& newReference, const SxTransform& oldReference)
{
    // A reference axis of size 0 has no ratio: that axis of the size stays.
    if (oldReference.scale.x != 0.0f)
        scale.x = scale.x * newReference.scale.x / oldReference.scale.x;
    // The axes are independent. A height of 40 under a reference that grows from 100 to 150
    // becomes 40 * 150 / 100 = 60.
    if (oldReference.scale.y != 0.0f)
        scale.y = scale.y * newReference.scale.y / oldReference.scale.y;

    // The centre goes into the old reference's unit coordinates and back out through the new one.
    // Both calls change x and y in place, so their order matters.
    float x = center.x, y = center.y;
    oldReference.mapToUnit (x, y);
    newReference.mapFromUnit (x, y);
    // A degenerate old reference has no unit map; keep the centre rather than make it infinite.
    if (std::isfinite (x))
        center.x = x;
    // Tested apart from x, so one usable axis still moves when the other has no finite result.
    if (std::isfinite (y))
        center.y = y;

    // Adding the difference keeps the quad's own turn relative to the reference: 10 under a
    // reference going from 30 to 45 becomes 25.
    orientation += newReference.orientation - oldReference.orientation;
    update();
}

void SxPlacement::saveProperties (SxPropertySet& parent, const juce::String& key, float imageWidth, float imageHeight,
                                  RescaleMode mode) const
{
    // The image size is stored unscaled in every mode; only the quad's numbers change below.
    auto stored = SxStoredPlacement::of (*this, imageWidth, imageHeight);
    if (mode == rescalePerAxis)
    {
        // Thousandths of the image, worked out in floats.
        const float fx = 1000.0f / imageWidth, fy = 1000.0f / imageHeight;
        // For an image 500 wide fx is 2, so a centre at 125 is stored as 250. Loaded per axis on
        // an image 800 wide, that gives 250 * 0.8 = 200, the same quarter of the width.
        stored.centerX = center.x * fx;
        stored.centerY = center.y * fy;
        stored.scaleX = scale.x * fx;
        stored.scaleY = scale.y * fy;
    }

    SxPropertySet record;
    stored.write (record);
    storeNestedRecord (parent, key, record);
}

void SxPlacement::loadProperties (const SxPropertySet& parent, const juce::String& key, float currentWidth,
                                  float currentHeight, RescaleMode mode)
{
    SxStoredPlacement stored;
    stored.read (fetchNestedRecord (parent, key).value_or (SxPropertySet()));
    // The fitting is done in doubles and narrowed to float once, at the end.
    double cx = stored.centerX, cy = stored.centerY, zx = stored.scaleX, zy = stored.scaleY;
    const double angle = stored.orientation, ox = stored.imageWidth, oy = stored.imageHeight;
    const bool selected = stored.isSelected;

    const double curX = currentWidth, curY = currentHeight;
    // Records saved per axis hold thousandths, so their stored size must not be used for fitting.
    // A record whose size reads as 0 on either axis also takes the thousandths branch.
    if (mode != rescalePerAxis && ox != 0.0 && oy != 0.0)
    {
        // The stored layout is fitted into the current image and centred, whatever the mode.
        const double s = std::min (curX / ox, curY / oy);
        zx *= s;
        zy *= s;
        // A 400 x 200 layout on an 800 x 800 image has s = min (2, 4) = 2. A centre at (100, 50)
        // lands at (200, 300): y is 100 plus half of the 400 left over.
        cx = cx * s + (curX - s * ox) / 2.0;
        cy = cy * s + (curY - s * oy) / 2.0;
    }
    else
    {
        // Thousandths of a 1000 x 1000 reference.
        const double rx = curX / 1000.0, ry = curY / 1000.0;
        switch (mode)
        {
            case rescalePerAxis:
                cx *= rx;
                cy *= ry;
                zx *= rx;
                zy *= ry;
                break;
            case rescaleUniformLarger:
            case rescaleUniformSmaller:
            {
                // On a 2000 x 500 image the larger ratio is 2 and the smaller 0.5. Both scale from
                // the origin, without centring.
                const double s = mode == rescaleUniformLarger ? std::max (rx, ry) : std::min (rx, ry);
                cx *= s;
                cy *= s;
                zx *= s;
                zy *= s;
                break;
            }
            case rescaleFitAndCentre:
            {
                const double s = std::min (rx, ry);
                // On a 2000 x 500 image s is 0.5, so the reference covers 500 x 500 and the centre
                // moves right by (2000 - 500) / 2 = 750.
                cx = cx * s + (curX - 1000.0 * s) / 2.0;
                cy = cy * s + (curY - 1000.0 * s) / 2.0;
                zx *= s;
                zy *= s;
                break;
            }
            // Other modes keep the stored numbers unscaled.
            default:
                break;
        }
    }

    center = QuadPoint ((float) cx, (float) cy);
    scale = QuadPoint ((float) zx, (float) zy);
    orientation = angle;
    isSelected = selected;
    update();
}
