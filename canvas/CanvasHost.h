#pragma once

#include <juce_graphics/juce_graphics.h>

class LayerManager;

/** What the canvas, its tools and the layers panel need of the main controller beyond what
    LayerAppServices, LayerCallback and SxToolkitHost already carry. The controller implements it and
    installs it with setCanvasHost; until then none is installed and the canvas answers as a
    standalone product would without settings (no placeholder, checkerboard shown, no layer stack). */
class CanvasHost
{
public:
    virtual ~CanvasHost() = default;

    /** Host-type test: 0 standalone use, 7 the host group 5-7, other values compare with the host type. */
    virtual bool isHost (int type) = 0;

    /** Hook: false lets a host of group 5-7 show transparent pictures without the checkerboard. */
    virtual bool showsTransparencyCheckerboard() = 0;

    /** The colour of the four "backgroundColor" settings, drawn over the checkerboard; asked on every
        paint, so a change in the preferences shows at the next repaint. */
    virtual juce::Colour getCanvasBackgroundColour() = 0;

    /** The open document's layer stack (not owned), or none. */
    virtual LayerManager* getLayerManager() = 0;

    /** Hook: whether the layers can be saved as the default start-up layers. */
    virtual bool supportsDefaultLayerSettings() = 0;

    /** Rebuilds the working image and resets the layer stack ("Reset Layers" passes true). */
    virtual void setupWorkingImage (bool resetLayers) = 0;

    /** True unless the next render's busy overlay was suppressed; reading it clears the suppression. */
    virtual bool shouldShowBusyOverlay() = 0;

    /** Skips the busy overlay of the next render only (the layer row's visibility toggle). */
    virtual void suppressNextBusyOverlay() = 0;

    /** Hook called by the crop panel when its Apply button is pressed, before its owner hears of it. */
    virtual void cropApplied() = 0;

    /** Shows the "Too Many Layers" alert: adding would exceed the maximum number of layers. */
    virtual void showTooManyLayersAlert() = 0;
};

/** The installed host, or none. */
CanvasHost* getCanvasHost();

/** Installs the host (not owned; none to uninstall) and returns the one installed before. */
CanvasHost* setCanvasHost (CanvasHost* host);
