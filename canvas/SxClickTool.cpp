/*
 * Reports the release of a press to the listener, with the point converted from view to image
 * coordinates, and stays silent for the rest of a press in which a pinch has ended.
 */
#include "canvas/SxClickTool.h"

#include "canvas/GenericAppDocument.h"

SxClickTool::SxClickTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
                          const juce::Image& downImage, SxClickToolCallback& clickListener)
    : SxTool (name, normalImage, overImage, downImage), listener (&clickListener)
{
}

SxClickTool::~SxClickTool() = default;

void SxClickTool::documentMouseDown (const SxPointerEvent& event)
{
    pinchHappened = false;
    SxTool::documentMouseDown (event);
}

void SxClickTool::documentMouseUp (const SxPointerEvent& event)
{
    if (document == nullptr)
        return;

    // Other pointers are still down, so the base tool gets this release and the flag silences the
    // last one.
    if (hasPinchMidpoint() && ! document->getActiveMouseEvents().empty())
    {
        SxTool::documentMouseUp (event);
        pinchHappened = true;
        return;
    }

    if (pinchHappened)
        return;

    const auto at = event.getPosition();
    const auto imagePoint = document->viewToImagePoint (QuadPoint ((float) at.x, (float) at.y));
    listener->addTileAtClick (this, imagePoint, event.isShiftDown());
}
