/*
 * Gives a settings page its tab and keeps track of who must delete it. The page owns the tab until
 * handOverHomeTab passes it to a tab bar; after that the page only watches it through a safe
 * pointer, which turns null when the bar deletes it. The page name and the tab's message text are
 * kept equal by setName, and the row methods register widgets for refresh before passing them to
 * the controller.
 */
#include "toolkit/SxMainTabComponent.h"

#include "toolkit/SxUiImages.h"

SxMainTabComponent::SxMainTabComponent (int style, bool scrollingWanted) : SxLayoutComponent (style, scrollingWanted)
{
    const auto normal = SxUiImages::get ("tab.home.normal");
    const auto pressed = SxUiImages::get ("tab.home.pressed");

    auto* tab = new SxTabSegmentButton ("SxHomeTabButton");
    tab->setUpImages (normal, pressed, pressed);
    tab->messageText = pageName;
    homeTabButton = tab;
}

SxMainTabComponent::~SxMainTabComponent()
{
    if (! tabBarOwnsHomeTab)
        delete homeTabButton.getComponent();
}

void SxMainTabComponent::setName (const juce::String& newName)
{
    SxLayoutComponent::setName (newName);
    pageName = newName;

    if (auto* tab = homeTabButton.getComponent())
        tab->messageText = newName;
}

SxTabSegmentButton* SxMainTabComponent::handOverHomeTab()
{
    // With no tab left the flag stays false and null is returned, so ownership is claimed for the
    // bar only when there is something to own.
    tabBarOwnsHomeTab = homeTabButton != nullptr;
    return homeTabButton.getComponent();
}

void SxMainTabComponent::addHomeTabButton (const juce::Image& normal, const juce::Image& pressed,
                                           const juce::Image& selected)
{
    // A tab bar that holds the old tab deletes it itself.
    if (! tabBarOwnsHomeTab)
        delete homeTabButton.getComponent();

    // The new tab starts without message text and the page name is cleared below, so setName has
    // to be called again before the page is added to a holder.
    auto* tab = new SxTabSegmentButton ("SxHomeTabButton");
    tab->setUpImages (normal, pressed, selected, 0.9f);
    homeTabButton = tab;
    tabBarOwnsHomeTab = false;
    pageName = {};
}

void SxMainTabComponent::addMarkedRow (juce::Component* row)
{
    addToRefreshList (row);
    getController()->addMarkedRow (row);
}

void SxMainTabComponent::addTriple (juce::Component* first, juce::Component* second, juce::Component* third,
                                    bool keepOwnBounds)
{
    for (auto* c : { first, second, third })
        addToRefreshList (c);

    getController()->addTriple (first, second, third, keepOwnBounds);
}

SxSlider* SxMainTabComponent::findRowByName (const juce::String& name) { return getController()->findRowByName (name); }
