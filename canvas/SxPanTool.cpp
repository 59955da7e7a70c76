#include "canvas/SxPanTool.h"

#include "canvas/GenericAppDocument.h"

#include <algorithm>
#include <cmath>

namespace
{
bool isListed (const std::vector<SxPointerEvent>& events, const SxPointerEvent& event)
{
    return std::any_of (events.begin(), events.end(),
                        [&event] (const SxPointerEvent& e) { return e.sourceIndex == event.sourceIndex; });
}

juce::Point<int> integerMidpoint (const SxPointerEvent& a, const SxPointerEvent& b)
{
    return (a.getPosition() + b.getPosition()) / 2;
}

/** min (0.85 x view / image) over both axes; 0 without a picture. */
float fit85 (GenericAppDocument& canvas)
{
    const auto size = canvas.getImageSize();

    if (size.x <= 0.0f || size.y <= 0.0f)
        return 0.0f;

    return juce::jmin (0.85f * (float) canvas.getWidth() / size.x, 0.85f * (float) canvas.getHeight() / size.y);
}
} // namespace

SxPanTool::SxPanTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
                      const juce::Image& downImage)
    : SxTool (name, normalImage, overImage, downImage)
{
}

SxPanTool::~SxPanTool() = default;

void SxPanTool::documentMouseDown (const SxPointerEvent& event)
{
    lastPoint.reset();

    if (document == nullptr)
        return;

    const auto events = document->getActiveMouseEvents();

    if (events.size() == 2 && isListed (events, event))
    {
        lastPoint = integerMidpoint (events[0], events[1]);
        panPinchDistance = events[0].pressPosition.getDistanceFrom (events[1].pressPosition);
    }
    else if (events.size() == 1)
    {
        lastPoint = event.getPosition();
    }
}

void SxPanTool::documentMouseDrag (const SxPointerEvent& event)
{
    if (! lastPoint.has_value() || document == nullptr)
        return;

    const auto events = document->getActiveMouseEvents();

    // Single-pointer pan, once past the threshold.
    if ((event.dragDistance > dragThreshold || dragging) && events.size() == 1)
    {
        dragging = true;
        const auto position = event.getPosition();
        QuadPoint delta ((float) (position.x - lastPoint->x), (float) (position.y - lastPoint->y));
        document->panBy (delta);
        lastPoint = position;
        return;
    }

    // Pinch: source 0 drives it.
    if (events.size() != 2 || event.sourceIndex != 0 || ! isListed (events, event))
        return;

    // A press distance of 0 (or a non-finite zoom) would make the zoom infinite: such a step is skipped.
    const float d = events[0].position.getDistanceFrom (events[1].position);
    const float z = d / panPinchDistance * document->getZoom();

    if (! (panPinchDistance > 0.0f) || ! std::isfinite (z))
        return;

    panPinchDistance = d;
    document->setZoom (false, juce::jlimit (0.125f, 3.0f, z));

    const auto m = integerMidpoint (events[0], events[1]);
    QuadPoint delta ((float) (m.x - lastPoint->x), (float) (m.y - lastPoint->y));
    document->panBy (delta);
    lastPoint = m;
}

void SxPanTool::documentMouseUp (const SxPointerEvent& event)
{
    if (document != nullptr)
    {
        const float fit = fit85 (*document);
        const float zoom = document->getZoom();

        if (event.clickCount >= 2)
        {
            // A double click fits the picture, unless it is within 0.1 of the 85 % fit already: then it
            // zooms to twice that fit about the clicked point.
            if (zoom >= fit + 0.1f || zoom <= fit - 0.1f)
                document->fitToView (true);
            else
            {
                const auto at = event.getPosition();
                document->zoomAboutPoint (QuadPoint ((float) at.x, (float) at.y), 2.0f * fit, true);
            }
        }
        else if (lastPoint.has_value() && document->getActiveMouseEvents().size() == 1 && fit >= zoom)
        {
            // A pinch ended with one pointer still down.
            document->fitToView (true);
        }
    }

    panPinchDistance = 0.0f;
    lastPoint.reset();
    dragging = false;
}
