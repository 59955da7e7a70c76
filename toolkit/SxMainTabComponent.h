#pragma once

#include "canvas/SxToolCallback.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxLayoutComponent.h"
#include "toolkit/SxTabSegmentButton.h"

class SxMainTabComponentCallback;
class SxSlider;

/** One settings page: a layout container that also carries the page's tab. Added to a page holder,
    it hands the tab to the tab bar, which owns it from then on. */
class SxMainTabComponent : public SxLayoutComponent, public SxToolCallback, public SxControlChangedCallback
{
public:
    SxMainTabComponent (int style, bool scrollingWanted);
    ~SxMainTabComponent() override;

    /** Also makes the text the tab's message and the page name. */
    void setName (const juce::String& newName) override;

    void paint (juce::Graphics&) override {}
    void resized() override {}
    void modalClickOutside() override {}

    /** One override for both interfaces; pages keep it empty. */
    void controlChanged (juce::Component*) override {}

    //==============================================================================
    // The row operations of the layout component already register bound widgets for refresh, as a
    // page's must; only the two a page adds are declared here.

    /** Replaces the default tab (deleting it unless a tab bar already holds it). */
    virtual void addHomeTabButton (const juce::Image& normal, const juce::Image& pressed, const juce::Image& selected);
    virtual void addMarkedRow (juce::Component* row);
    virtual void addTriple (juce::Component* first, juce::Component* second, juce::Component* third,
                            bool keepOwnBounds = false);

    /** The first row of that name that is a slider, or null. */
    virtual SxSlider* findRowByName (const juce::String& name);

    /** The tab for a tab bar, which owns it from now on. */
    SxTabSegmentButton* handOverHomeTab();

    /** The page's tab (null once a tab bar that held it has deleted it). */
    SxTabSegmentButton* getHomeTabButton() const noexcept { return homeTabButton.getComponent(); }

    juce::String pageName;

    /** Not owned; told when the page becomes current. */
    SxMainTabComponentCallback* pageCallback = nullptr;

private:
    juce::Component::SafePointer<SxTabSegmentButton> homeTabButton;
    bool tabBarOwnsHomeTab = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxMainTabComponent)
};
