#pragma once

#include "canvas/SxToolCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxMainTabControllerCallback.h"

#include <vector>

class SxImageComponent;
class SxToolStripModel;

/** The strip of canvas tools above the effect panel: the application-wide tools' 24 x 24 buttons,
    then the selected layer's, a thin separator, and an options area showing the current tool's
    option panel.

    The strip owns only what it makes (the blocking cover, the separator, the options area). The tool
    buttons and their panels belong to their layers or the controller: they are held as safe pointers,
    removed but never deleted, so a tool its layer deletes while shown simply drops out. Message
    thread only. */
class SxToolTabController : public SxComponent,
                            public SxToolCallback,
                            public SxControlChangedCallback,
                            public SxMainTabControllerCallback
{
public:
    /** owner: not owned, may be null (the strip then stays empty). */
    explicit SxToolTabController (SxToolStripModel* owner);
    ~SxToolTabController() override;

    /** Does nothing (both callbacks' operation). */
    void controlChanged (juce::Component* control) override;

    /** A shown tool became active or inactive: empties the options area, then, when active, shows the
        tool's option panel (an application-wide tool also becomes the strip's current tool). */
    void toolActivated (SxTool* tool, bool active) override;

    /** Called when a wizard begins (false) and ends (true); does nothing. */
    virtual void setToolsAvailable (bool available);

    /** Lays the strip out anew for the owner's current tools and selection. */
    virtual void buildToolStrip (bool showLayerTools, bool showOptions);

    /** While disabled, a cover over the whole strip takes every click. */
    void setEnabled (bool shouldBeEnabled) override;

    //==============================================================================
    SxTool* getCurrentTool() const noexcept;
    SxComponent* getOptionsArea() const noexcept { return optionsArea; }
    SxImageComponent* getSeparator() const noexcept { return separator; }
    SxComponent* getBlockingComponent() const noexcept { return blockingComponent; }

private:
    using ToolPointer = juce::Component::SafePointer<juce::Component>;

    /** Takes every tool button and option panel off the strip without deleting them. */
    void removeForeignChildren();
    void showOptionsOf (SxTool* tool);
    /** Gives the option panel back first: the area owns only itself. */
    void deleteSeparatorAndOptionsArea();

    SxComponent* blockingComponent = nullptr;
    SxComponent* optionsArea = nullptr;
    SxImageComponent* separator = nullptr;
    SxToolStripModel* owner = nullptr;
    ToolPointer currentTool;
    /** The buttons placed by the last build. */
    std::vector<ToolPointer> placedTools;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxToolTabController)
};
