#include "imaging/SxPlacement.h"

#include "imaging/SxPropertySet.h"

#include <algorithm>
#include <cmath>
#include <memory>

void SxPlacement::moveWithReference (const SxTransform& newReference, const SxTransform& oldReference)
{
    // A reference axis of size 0 has no ratio: that axis of the size stays.
    if (oldReference.scale.x != 0.0f)
        scale.x = scale.x * newReference.scale.x / oldReference.scale.x;
    if (oldReference.scale.y != 0.0f)
        scale.y = scale.y * newReference.scale.y / oldReference.scale.y;

    float x = center.x, y = center.y;
    oldReference.mapToUnit (x, y);
    newReference.mapFromUnit (x, y);
    // A degenerate old reference has no unit map; keep the centre rather than make it infinite.
    if (std::isfinite (x))
        center.x = x;
    if (std::isfinite (y))
        center.y = y;

    orientation += newReference.orientation - oldReference.orientation;
    update();
}

void SxPlacement::saveProperties (SxPropertySet& parent, const juce::String& key, float imageWidth, float imageHeight,
                                  RescaleMode mode) const
{
    QuadPoint c = center, z = scale;
    if (mode == rescalePerAxis)
    {
        const float fx = 1000.0f / imageWidth, fy = 1000.0f / imageHeight;
        c = QuadPoint (c.x * fx, c.y * fy);
        z = QuadPoint (z.x * fx, z.y * fy);
    }

    SxPropertySet record;
    record.setFloatValue ("origImageSize.x", imageWidth);
    record.setFloatValue ("origImageSize.y", imageHeight);
    record.setFloatValue ("transform.center.x", c.x);
    record.setFloatValue ("transform.center.y", c.y);
    record.setFloatValue ("transform.scale.x", z.x);
    record.setFloatValue ("transform.scale.y", z.y);
    record.setFloatValue ("transform.orientation", (float) orientation);
    record.setIntValue ("isSelected", isSelected ? 1 : 0);

    std::unique_ptr<juce::XmlElement> xml (record.createPlistXml());
    parent.setValue (key, xml.get());
}

void SxPlacement::loadProperties (const SxPropertySet& parent, const juce::String& key, float currentWidth,
                                  float currentHeight, RescaleMode mode)
{
    SxPropertySet record;
    if (auto xml = parent.getXmlValue (key))
        record.restoreFromPlistXml (*xml);

    double cx = record.getDoubleValue ("transform.center.x", 0.0);
    double cy = record.getDoubleValue ("transform.center.y", 0.0);
    double zx = record.getDoubleValue ("transform.scale.x", 0.0);
    double zy = record.getDoubleValue ("transform.scale.y", 0.0);
    const double angle = record.getDoubleValue ("transform.orientation", 0.0);
    const double ox = record.getDoubleValue ("origImageSize.x", 0.0);
    const double oy = record.getDoubleValue ("origImageSize.y", 0.0);
    const bool selected = record.getIntValue ("isSelected", 0) != 0;

    const double curX = currentWidth, curY = currentHeight;
    if (mode != rescalePerAxis && ox != 0.0 && oy != 0.0)
    {
        // The stored layout is fitted into the current image and centred, whatever the mode.
        const double s = std::min (curX / ox, curY / oy);
        zx *= s;
        zy *= s;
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
                cx = cx * s + (curX - 1000.0 * s) / 2.0;
                cy = cy * s + (curY - 1000.0 * s) / 2.0;
                zx *= s;
                zy *= s;
                break;
            }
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
