#pragma once

#include "toolkit/SxComponent.h"

#include <vector>

class SxMainTabComponent;
class SxTabPageMemory;
class SxTabSegmentController;

/** The holder of a layer's settings pages: all pages overlap and the current one is the only one at
    opacity 1, so it alone is drawn and takes the mouse. The pages belong to their layer. */
class SxMainTabController : public SxComponent, public juce::MultiTimer
{
public:
    SxMainTabController();
    ~SxMainTabController() override;

    /** Removes every page (deleting none) and the tabs. */
    virtual void clearPages();

    /** Adds the page at opacity 0 and hands its tab to the tab bar. */
    virtual void addPage (SxMainTabComponent* page);

    virtual void layoutTabs();

    /** Shows a held page; others are ignored. */
    virtual void showPage (SxMainTabComponent* page);

    /** Makes the page at index current; with remember, the page memory stores it. */
    virtual void setCurrentPage (int index, bool remember);

    void timerCallback (int) override {}

    int getCurrentPage() const noexcept { return currentPage; }
    const std::vector<SxMainTabComponent*>& getPages() const noexcept { return pages; }

    /** Not owned: where the shown page is remembered (the layer). */
    SxTabPageMemory* pageMemory = nullptr;

    /** Not owned; set before any page is shown. */
    SxTabSegmentController* tabBar = nullptr;

private:
    int currentPage = -1;
    std::vector<SxMainTabComponent*> pages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainTabController)
};
