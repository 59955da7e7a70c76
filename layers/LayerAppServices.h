#pragma once

namespace juce
{
class Component;
}

struct PixelRect;
class SxTool;

/** What layers need of the main controller beyond LayerCallback. The controller implements it and
    installs it with setLayerAppServices; until then none is installed and the layers skip these calls. */
class LayerAppServices
{
public:
    virtual ~LayerAppServices() = default;

    /** Deactivates the previous current tool and makes this one (or none) current. */
    virtual void setCurrentTool (SxTool* tool) = 0;
    virtual SxTool* getCurrentTool() = 0;
    /** A synchronous render of the region on the message thread. */
    virtual void renderRegion (const PixelRect& region, bool interactive) = 0;
    /** The shared pan tool used while Space is held. */
    virtual SxTool* getPanTool() = 0;
    virtual bool usesToolTabBar() = 0;
    /** Maximum number of effect layers; -1 means no limit. */
    virtual int getMaxLayerCount() = 0;
    virtual bool showsOverlayOnLayerLoad() = 0;
    /** A slide-in wizard of a layer takes the window over: controls, tool strip and preset bar are
        disabled until endWizard. The wizard is not made modal. */
    virtual void beginWizard (juce::Component* wizard) { (void) wizard; }
    /** Ends the wizard mode a slide-in wizard began (controls, tool strip and preset bar enabled again);
        panelTab is the layer's panel tab or none. */
    virtual void endWizard (juce::Component* panelTab) { (void) panelTab; }
};

/** The installed services, or none. */
LayerAppServices* getLayerAppServices();

/** Installs the services (not owned; none to uninstall) and returns the ones installed before. */
LayerAppServices* setLayerAppServices (LayerAppServices* services);
