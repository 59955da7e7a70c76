// The pulsing hint around the randomize buttons after a new photo (when the product shows it).

#include "app/GenericAppComponent.h"
#include "app/GenericAppDispatchParts.h"

namespace
{
constexpr int randomizeHintTimer = 8400;
constexpr int glowMargin = 12;
// The position ties each name to the glow of the same index. Entry 0 decides for all: without a
// shown randomizeButton no glow starts, and hiding it ends the others.
constexpr const char* glowButtonNames[] = { "randomizeButton", "randomizeSpecialButton", "newRecipeButton" };

bool isShownButton (const juce::Component* button)
{
    return button != nullptr && button->isVisible() && button->getAlpha() > 0.0f;
}
} // namespace

SxGlobalRandomizeHintGlow* GenericAppComponent::getRandomizeHintGlow (int index) const noexcept
{
    // Only looks up and never creates, so callers get null until showRandomizeHintGlow has made
    // that glow.
    if (dispatchParts == nullptr || index < 0 || index >= (int) dispatchParts->glows.size())
        return nullptr;

    return dispatchParts->glows[(size_t) index].get();
}

void GenericAppComponent::showRandomizeHintGlow()
{
    if (! showsRandomizeHint() || ! isShownButton (findLayoutWidget (glowButtonNames[0])))
        return;

    auto& glows = getDispatchParts().glows;

    for (size_t i = 0; i < glows.size(); ++i)
    {
        auto* button = findLayoutWidget (glowButtonNames[i]);

        if (! isShownButton (button))
            continue;

        // Made on first use and kept for later hints; hiding stops the glow but does not delete
        // it.
        if (glows[i] == nullptr)
        {
            glows[i] = std::make_unique<SxGlobalRandomizeHintGlow>();
            addChildComponent (glows[i].get());
        }

        updateRandomizeHintGlowBounds();
        glows[i]->toBehind (button);
        glows[i]->startOn (button);
    }
}

void GenericAppComponent::hideRandomizeHintGlows()
{
    stopTimer (randomizeHintTimer);

    if (dispatchParts == nullptr)
        return;

    for (auto& glow : dispatchParts->glows)
    {
        if (glow == nullptr)
            continue;

        // The pulse is stopped before restore(), so no later tick can change what was restored.
        glow->stopTimer();
        glow->restore();
        glow->setVisible (false);
    }
}

void GenericAppComponent::updateRandomizeHintGlowBounds()
{
    auto* first = getRandomizeHintGlow (0);
    auto* randomize = findLayoutWidget (glowButtonNames[0]);

    if (first == nullptr || randomize == nullptr)
        return;

    if (! isShownButton (randomize))
    {
        hideRandomizeHintGlows();
        return;
    }

    for (int i = 0; i < 3; ++i)
    {
        auto* glow = getRandomizeHintGlow (i);
        auto* button = findLayoutWidget (glowButtonNames[i]);

        if (glow == nullptr || button == nullptr || button->getParentComponent() == nullptr)
            continue;

        // A button's bounds are relative to its parent, so they are converted to this component
        // first. With the margin, a 170 by 24 button gets a glow of 194 by 48.
        glow->setBounds (getLocalArea (button->getParentComponent(), button->getBounds()).expanded (glowMargin));

        // Stacking order exists only between siblings, hence the check for a shared parent.
        if (glow->getParentComponent() == button->getParentComponent())
            glow->toBehind (button);
    }
}
