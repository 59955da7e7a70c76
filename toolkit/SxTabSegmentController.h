#pragma once

#include "toolkit/SxComponent.h"
#include "toolkit/SxTabSegmentButton.h"

#include <vector>

class SxMainTabController;

/** The tab bar of the settings column: it holds (and owns) the pages' tabs, marks the selected one
    with a dark block and switches the page holder when another tab is clicked. */
class SxTabSegmentController : public SxComponent, public juce::Button::Listener
{
public:
    SxTabSegmentController();
    ~SxTabSegmentController() override;

    /** Takes the tab (and its ownership); its name becomes its index. A null tab is ignored. */
    virtual void addTab (SxTabSegmentButton* tab);

    /** Marks the tab; with notify, switches the page holder to it (remembering it when asked). */
    virtual void selectTab (int index, bool notify, bool remember);

    void buttonClicked (juce::Button* button) override;

    /** Deletes every tab and the strip. */
    virtual void clearTabs();

    /** Builds the strip once (clearTabs first to lay out again) and selects the first tab. */
    virtual void layoutTabs();

    void paint (juce::Graphics& g) override;

    SxComponent* getStrip() const noexcept { return strip; }
    int getNumTabs() const noexcept { return (int) tabs.size(); }
    SxTabSegmentButton* getTab (int index) const;

    bool centred = true;
    int tabGap = 14;
    bool showsTabs = true;
    juce::uint32 selectedTabColour = 0x343434ff;
    juce::uint32 backgroundColour = 0xffffff00;
    SxMainTabController* pageController = nullptr;
    SxTabSegmentButton* selectedTab = nullptr;

private:
    bool stripShown() const noexcept { return showsTabs && tabs.size() >= 2; }

    SxComponent* strip = nullptr;
    std::vector<SxTabSegmentButton*> tabs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxTabSegmentController)
};
