/*
 * Keeps a row of tabs in step with the pages of a page holder: a tab's place in the list, its name
 * and its page index are the same number. Tabs are added first and then laid out in a strip, which
 * also selects the first one. A click goes through selectTab, which swaps the looks and switches
 * the page. For a new set of tabs, clearTabs must run before layoutTabs.
 */
#include "toolkit/SxTabSegmentController.h"

#include "toolkit/SxColorComponent.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxTabTextAnimationComponent.h"

SxTabSegmentController::SxTabSegmentController() : SxComponent (juce::String()) {}

SxTabSegmentController::~SxTabSegmentController() { clearTabs(); }

SxTabSegmentButton* SxTabSegmentController::getTab (int index) const
{
    return juce::isPositiveAndBelow (index, (int) tabs.size()) ? tabs[(size_t) index] : nullptr;
}

void SxTabSegmentController::addTab (SxTabSegmentButton* tab)
{
    if (tab == nullptr)
        return;

    tab->addListener (this);
    // The name is the position the tab is about to take, so the third tab becomes "2".
    // buttonClicked turns it back into an index, so it must not be changed later.
    tab->setName (juce::String ((int) tabs.size()));
    tabs.push_back (tab);
}

void SxTabSegmentController::selectTab (int index, bool notify, bool remember)
{
    if (! juce::isPositiveAndBelow (index, (int) tabs.size()))
        return;

    if (selectedTab != nullptr)
    {
        selectedTab->showUnselectedImages();
        selectedTab->setInterceptsMouseClicks (true, true);
    }

    // The selected tab takes no clicks, so clicking it again does nothing.
    selectedTab = tabs[(size_t) index];
    selectedTab->showSingleImage (selectedTab->selectedImage);
    selectedTab->setInterceptsMouseClicks (false, false);

    // Switching pages tells the page memory and the page's callback, which may delete this bar.
    const juce::Component::SafePointer<SxTabSegmentController> self (this);

    if (notify && pageController != nullptr)
        pageController->setCurrentPage (index, remember);

    if (self != nullptr)
        repaint();
}

void SxTabSegmentController::buttonClicked (juce::Button* button)
{
    auto* tab = dynamic_cast<SxTabSegmentButton*> (button);

    // Without a page holder a click is ignored altogether, and the mark does not move either.
    if (pageController == nullptr || tab == nullptr || tab == selectedTab)
        return;

    const int index = tab->getName().getIntValue();

    // Deletes itself (and the bubble) when its timeline has run.
    auto* bubble = new SxTabTextAnimationComponent();
    bubble->setMessage (tab->messageText);
    bubble->positionAbove (tab, -5);
    bubble->show (300);

    // Comes last because the page switch may delete this bar and its tabs, which the bubble has
    // needed until now.
    selectTab (index, true, true);
}

void SxTabSegmentController::clearTabs()
{
    // Each tab is deleted here once; the strip, their parent, goes after them.
    for (auto* tab : tabs)
    {
        tab->removeListener (this);
        delete tab;
    }

    tabs.clear();
    // The pointer would otherwise refer to a deleted tab, which paint and selectTab would use.
    selectedTab = nullptr;

    if (strip != nullptr)
    {
        removeChildComponent (strip);
        delete strip;
        strip = nullptr;
    }
}

void SxTabSegmentController::layoutTabs()
{
    if (tabs.empty() || strip != nullptr)
        return;

    const int w = tabs.front()->selectedImage.getWidth() / 2;
    const int n = (int) tabs.size();
    // Each tab takes its width plus one gap. Three tabs of 40 with a gap of 14 give 162, so a
    // centred strip in a bar 300 wide starts at 150 - 81 = 69.
    const int d = n * (w + tabGap);

    strip = new SxComponent (juce::String());
    addAndMakeVisible (strip);
    strip->setBounds (
        centred ? juce::String::formatted ("(parent.width / 2) - (%d), 0, left + %d, top + parent.height", d / 2, d)
                : juce::String::formatted ("0, 0, left + %d, top + parent.height", d));

    // Half a gap goes before the first tab and half after the last: the tabs above sit at 7, 61
    // and 115. The strip's width is based on the first tab, so the tabs should be equally wide.
    int x = tabGap / 2;

    for (auto* tab : tabs)
    {
        strip->addAndMakeVisible (tab);
        tab->setTopLeftPosition (x, (int) ((strip->getHeight() - tab->getHeight()) * 0.5));
        x += tab->getWidth() + tabGap;
    }

    if (selectedTab == nullptr)
        selectedTab = tabs.front();

    strip->setVisible (stripShown());
    // Switches the page holder to the first page but does not have it remembered, so laying out
    // leaves the user's remembered page alone.
    selectTab (0, true, false);
}

void SxTabSegmentController::paint (juce::Graphics& g)
{
    g.fillAll (SxColorComponent::colourFromPacked (backgroundColour));

    if (selectedTab == nullptr || strip == nullptr || (showsTabs && tabs.size() < 2))
        return;

    g.setColour (SxColorComponent::colourFromPacked (selectedTabColour));
    // The tab's x is relative to the strip, so the strip's x is added. The second tab above gets a
    // block from 61 + 69 - 7 = 123, 54 wide, which includes half a gap on each side.
    g.fillRect (selectedTab->getX() + strip->getX() - tabGap / 2, 0, selectedTab->getWidth() + tabGap,
                strip->getHeight());
}
