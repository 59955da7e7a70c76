/*
 * Keeps a list of overlapping pages and switches between them by opacity, in step with a tab bar.
 * Pages and tabs are added in the same order, so one index serves for both. showPage turns a page
 * into its index and goes through setCurrentPage, which selects the tab, swaps the opacities,
 * stores the index if asked and finally tells the page's callback.
 */
#include "toolkit/SxMainTabController.h"

#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxMainTabComponentCallback.h"
#include "toolkit/SxTabPageMemory.h"
#include "toolkit/SxTabSegmentController.h"

SxMainTabController::SxMainTabController() : SxComponent (juce::String()) {}

// The pages belong to their layer: take them out before the base deletes the children.
SxMainTabController::~SxMainTabController()
{
    for (auto* page : pages)
        removeChildComponent (page);
}

void SxMainTabController::clearPages()
{
    removeAllChildren();
    pages.clear();

    if (tabBar != nullptr)
        tabBar->clearTabs();

    // Back to no page, so that index 0 counts as a change for the next set of pages.
    currentPage = -1;
}

void SxMainTabController::addPage (SxMainTabComponent* page)
{
    if (page == nullptr)
        return;

    pages.push_back (page);
    addAndMakeVisible (page);
    // Setting the page's own name again copies it into the tab's message text before the tab is
    // handed over below.
    page->setName (page->pageName);
    page->setBounds ("0, 0, parent.width, parent.height");
    page->setAlpha (0.0f);

    if (tabBar != nullptr)
        tabBar->addTab (page->handOverHomeTab());
}

void SxMainTabController::layoutTabs()
{
    if (tabBar != nullptr)
        tabBar->layoutTabs();
}

void SxMainTabController::showPage (SxMainTabComponent* page)
{
    if (! juce::isPositiveAndBelow (currentPage, (int) pages.size()) || pages[(size_t) currentPage] != page)
    {
        const auto found = std::find (pages.begin(), pages.end(), page);

        if (found != pages.end())
            setCurrentPage ((int) (found - pages.begin()), true);
    }
}

void SxMainTabController::setCurrentPage (int index, bool remember)
{
    // With three pages and page 0 current, 1 and 2 pass, while 0, 3 and -1 return without touching
    // the tabs or the memory.
    if (index == currentPage || ! juce::isPositiveAndBelow (index, (int) pages.size()))
        return;

    if (tabBar != nullptr)
        tabBar->selectTab (index, false, true);

    // Switched by opacity: a page at 0 is neither drawn nor given the mouse.
    if (juce::isPositiveAndBelow (currentPage, (int) pages.size()))
        pages[(size_t) currentPage]->setAlpha (0.0f);

    auto* page = pages[(size_t) index];
    page->setAlpha (1.0f);
    currentPage = index;

    if (remember && pageMemory != nullptr)
        pageMemory->setRememberedPanelPage (index);

    // Called last, so a callback that asks for the current page already gets the new one.
    if (page->pageCallback != nullptr)
        page->pageCallback->mainTabComponentBecameCurrent (page);
}
