#include "toolkit/SxCallOutBox.h"

#include "toolkit/SxToolkitHost.h"

#include <utility>

using namespace juce;

SxCallOutBox::SxCallOutBox (Component& content, Rectangle<int> areaToPointTo, Component* parent, bool verticalOnly)
    : CallOutBox (content, areaToPointTo, parent, verticalOnly), ComponentMovementWatcher (this),
      contentComponent (content), targetArea (areaToPointTo), placedVerticallyOnly (verticalOnly)
{
}

SxCallOutBox::~SxCallOutBox()
{
    // The content belongs to the owner and lives on.
    removeChildComponent (&contentComponent);
}

Path SxCallOutBox::getOutlinePath() const
{
    // The framework keeps its own outline private; this is the same bubble: the content's area widened
    // by 4.5, with an arrow 16 x 0.7 wide to the side of the box that faces the target.
    constexpr float gap = 4.5f;
    constexpr float arrowWidth = 16.0f * 0.7f;
    const auto body = getLocalArea (&contentComponent, contentComponent.getLocalBounds().toFloat()).expanded (gap);
    // The area and this box's position are both in the parent's (or the screen's) coordinates.
    const auto target = targetArea.toFloat().translated ((float) -getX(), (float) -getY());

    Point<float> tip = body.getCentre();

    if (target.getBottom() <= body.getY())
        tip = { target.getCentreX(), target.getBottom() };
    else if (! placedVerticallyOnly && target.getRight() <= body.getX())
        tip = { target.getRight(), target.getCentreY() };
    else if (! placedVerticallyOnly && target.getX() >= body.getRight())
        tip = { target.getX(), target.getCentreY() };
    else if (target.getY() >= body.getBottom())
        tip = { target.getCentreX(), target.getY() };

    Path path;
    auto& lf = const_cast<SxCallOutBox*> (this)->getLookAndFeel();
    path.addBubble (body, getLocalBounds().toFloat(), tip, lf.getCallOutBoxCornerSize (*this), arrowWidth);
    return path;
}

void SxCallOutBox::paint (Graphics& g)
{
    const auto outline = getOutlinePath();
    g.setColour (Colour::greyLevel (0.23f).withAlpha (backgroundOpacity));
    g.fillPath (outline);
    g.setColour (Colours::white.withAlpha (0.8f));
    g.strokePath (outline, PathStrokeType (2.0f));
}

bool SxCallOutBox::keyPressed (const KeyPress& key)
{
    if (key.getKeyCode() != KeyPress::escapeKey)
        return false;

    // The owner may delete this box while it closes.
    modalClickOutside();
    return true;
}

bool SxCallOutBox::canModalEventBeSentToComponent (const Component* component)
{
    if (! eyedropperActive || component == nullptr)
        return false;

    auto* host = SxToolkitHost::getInstance();
    return host != nullptr && component == host->getCanvasComponent();
}

void SxCallOutBox::modalClickOutside()
{
    auto* host = SxToolkitHost::getInstance();

    // While the program quits, a close changes nothing, so a later close path still works.
    if (isDismissing || (host != nullptr && host->isQuitRequested()))
        return;

    isDismissing = true;

    if (host != nullptr)
        host->endModalPanel (this);

    setVisible (false);

    // The owner may delete this box here: nothing follows.
    if (auto* owner = std::exchange (closeCallback, nullptr))
        owner->controlChanged (this);
}

void SxCallOutBox::componentMovedOrResized (bool, bool) {}

void SxCallOutBox::componentPeerChanged() {}

void SxCallOutBox::componentVisibilityChanged()
{
    if (isShowing() || isDismissing)
        return;

    // Hidden itself: closes now. Gone from view because a parent went (a window taken apart): the
    // framework's movement watcher is still inside its callback and writes to this box afterwards,
    // so the close, which lets the owner delete the box, runs once the watcher has returned.
    if (! isVisible())
    {
        modalClickOutside();
        return;
    }

    juce::MessageManager::callAsync (
        [box = juce::Component::SafePointer<SxCallOutBox> (this)]
        {
            if (box != nullptr && ! box->isShowing() && ! box->isDismissing)
                box->modalClickOutside();
        });
}
