/*
 * Switches a canvas tool on and off through its button and turns the moves of two pointers into
 * zoom and pan. A click only asks the controller for a change; the active flag, the button images
 * and the listeners follow when setActive is called. The pinch keeps a midpoint and a distance
 * between events: a press sets them, each accepted drag step measures against them and then
 * replaces them, and a release clears them. The pointer positions themselves are read afresh from
 * the canvas's list on each event.
 */
#include "canvas/SxTool.h"

#include "canvas/CanvasHost.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/SxToolCallback.h"
#include "layers/LayerAppServices.h"

#include <cmath>

namespace
{
/** The pinch zoom runs only for hosts of group 5-7. */
bool pinchEnabled()
{
    auto* host = getCanvasHost();
    return host != nullptr && host->isHost (7);
}

/** The pointers the canvas lists right now include this event's source. */
bool isListed (const std::vector<SxPointerEvent>& events, const SxPointerEvent& event)
{
    for (auto& e : events)
        if (e.sourceIndex == event.sourceIndex)
            return true;

    return false;
}

/** Scale that fits the picture into the view, times factor on both axes; 0 without a picture. */
float fitScale (GenericAppDocument& canvas, float factor)
{
    const auto size = canvas.getImageSize();

    if (size.x <= 0.0f || size.y <= 0.0f)
        return 0.0f;

    // The smaller ratio wins, so the whole picture fits: a 1600 x 800 picture in an 800 x 600 view
    // gives min(0.5, 0.75) = 0.5, and with factor 0.85 it gives 0.425.
    return juce::jmin (factor * (float) canvas.getWidth() / size.x, factor * (float) canvas.getHeight() / size.y);
}
} // namespace

//==============================================================================
SxTool::SxTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
                const juce::Image& downImage)
    : juce::ImageButton (juce::String()), toolUIComponent (std::make_unique<SxComponent> ("toolUIComponent")),
      toolNormalImage (normalImage.createCopy()), toolOverImage (overImage.createCopy()),
      toolDownImage (downImage.createCopy())
{
    toolUIComponent->setBounds (juce::String ("0, 0, left + parent.width, top + parent.height"));
    setName (name);
    applyButtonImages();
    addListener (this);
}

SxTool::~SxTool()
{
    removeListener (this);

    // The options panel is owned apart from the children: never delete it twice when a strip has
    // handed it back to the tool itself.
    if (toolUIComponent->getParentComponent() == this)
        removeChildComponent (toolUIComponent.get());

    // This deletes whatever is still a child, which is why the panel had to be detached first.
    deleteAllChildren();
    toolUIComponent.reset();
}

void SxTool::applyButtonImages()
{
    const auto& normal = active ? toolDownImage : toolNormalImage;
    const auto& over = active ? toolDownImage : toolOverImage;
    // The final 0.0f is the hit-test alpha threshold: transparent parts of the image take clicks
    // too.
    setImages (false, true, true, normal, 1.0f, juce::Colours::transparentBlack, over, 1.0f,
               juce::Colours::transparentBlack, toolDownImage, 1.0f, juce::Colours::transparentBlack, 0.0f);
}

//==============================================================================
void SxTool::buttonClicked (juce::Button*)
{
    if (auto* services = getLayerAppServices())
        services->setCurrentTool (isActive() ? nullptr : this);
}

void SxTool::setActive (bool shouldBeActive)
{
    const bool wasActive = active;
    active = shouldBeActive;

    // The flag is already changed here, so a listener that asks isActive() gets the new state.
    for (auto* callback : toolCallbacks)
        if (callback != nullptr)
            callback->toolActivated (this, shouldBeActive);

    applyButtonImages();

    if (document == nullptr)
        return;

    // Requiring wasActive keeps a repeated deactivation from clearing the canvas's tool again.
    if (document->getCurrentTool() == this && wasActive && ! shouldBeActive)
        document->setCurrentTool (nullptr);

    if (! shouldBeActive)
        document->setMouseCursor (juce::MouseCursor::NormalCursor);
}

void SxTool::updateToolUI()
{
    // Only direct children of the panel are visited; a bound control nested deeper is not
    // refreshed.
    for (auto* child : toolUIComponent->getChildren())
        if (auto* bound = dynamic_cast<SxUpdateComponent*> (child))
            bound->updateFromModel();
}

void SxTool::repaintDocument()
{
    if (document != nullptr)
        document->repaintView (document->getLocalBounds());
}

void SxTool::timerCallback (int) {}

void SxTool::clearPinch() noexcept
{
    pinchMidpoint = QuadPoint();
    pinchDistance = 0.0f;
}

//==============================================================================
// Two-pointer pinch zoom

void SxTool::documentMouseDown (const SxPointerEvent& event)
{
    if (! pinchEnabled() || document == nullptr)
        return;

    // Clearing before the count check means that a third pointer going down ends a pinch under
    // way.
    clearPinch();
    const auto events = document->getActiveMouseEvents();

    if (events.size() != 2 || ! isListed (events, event))
        return;

    const auto mid = (events[0].position + events[1].position) * 0.5f;
    pinchMidpoint = QuadPoint (mid.x, mid.y);
    pinchDistance = events[0].pressPosition.getDistanceFrom (events[1].pressPosition);
}

void SxTool::documentMouseDrag (const SxPointerEvent& event)
{
    if (! pinchEnabled() || document == nullptr)
        return;

    const auto events = document->getActiveMouseEvents();

    // Only source 0 drives the steps; movement of the other pointer is picked up from the list at
    // the next drag of source 0.
    if (events.size() != 2 || event.sourceIndex != 0 || ! isListed (events, event) || ! hasPinchMidpoint())
        return;

    // A press distance of 0 would make the zoom infinite: such a step changes nothing.
    const float d = events[0].position.getDistanceFrom (events[1].position);
    const float z = d / pinchDistance * document->getZoom();

    if (! (pinchDistance > 0.0f) || ! std::isfinite (z))
        return;

    // The zoom is multiplied step by step, so the distance must move along with it: from 100 to
    // 150 pixels at zoom 1 gives 1.5, and the next step compares with 150. It is stored even when
    // the zoom is clamped below.
    pinchDistance = d;

    const float fit = fitScale (*document, 1.0f);
    // The limits are 3 and half the fitting scale: with a fit of 0.5, a z of 0.2 becomes 0.25.
    const float zoom = z > 3.0f ? 3.0f : (z < fit * 0.5f ? fit * 0.5f : z);
    document->setZoom (false, zoom);

    const auto a = events[0].getPosition(), b = events[1].getPosition();
    const QuadPoint m ((float) ((a.x + b.x) / 2), (float) ((a.y + b.y) / 2));
    QuadPoint delta ((float) (int) (m.x - pinchMidpoint.x), (float) (int) (m.y - pinchMidpoint.y));
    document->panBy (delta);
    pinchMidpoint = m;
}

void SxTool::documentMouseUp (const SxPointerEvent&)
{
    if (! pinchEnabled() || document == nullptr)
        return;

    // One pointer left means that one of the two was just released. A zoom at or below 85% of the
    // fitting scale then goes back to the fit: with a fit of 0.5, that is 0.425 or less.
    if (hasPinchMidpoint() && document->getActiveMouseEvents().size() == 1)
        if (fitScale (*document, 0.85f) >= document->getZoom())
            document->fitToView (true);

    clearPinch();
}

//==============================================================================
void unionRect (PixelRect& a, const PixelRect& b)
{
    // The marker's edges are inverted, so it is replaced whole instead of being merged.
    if (a == PixelRect::empty())
    {
        a = b;
        return;
    }

    a.left = juce::jmin (b.left, a.left);
    a.right = juce::jmax (b.right, a.right);
    a.top = juce::jmin (b.top, a.top);
    a.bottom = juce::jmax (b.bottom, a.bottom);
}
