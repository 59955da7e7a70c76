#pragma once

#include "imaging/PixelRect.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManagerCallback.h"

#include <vector>

class SxImageRgbaBytes;
class SxTool;

/** Stands in for the main controller in the layer tests: implements every host interface of the
    layers, counts each call with its arguments, and is installed as the layers' app services while it
    lives. */
class TestLayerHost : public LayerAppServices, public LayerCallback, public LayerManagerCallback
{
public:
    TestLayerHost();
    ~TestLayerHost() override;

    struct StartRenderCall
    {
        bool showActivity = false;
        bool hasRegion = false;
        PixelRect region;
    };

    struct RenderRegionCall
    {
        PixelRect region;
        bool interactive = false;
    };

    // LayerAppServices and LayerCallback (one current tool, as in the controller)
    void setCurrentTool (SxTool* tool) override;
    SxTool* getCurrentTool() override;
    void renderRegion (const PixelRect& region, bool interactive) override;
    SxTool* getPanTool() override;
    bool usesToolTabBar() override;
    int getMaxLayerCount() override;
    bool showsOverlayOnLayerLoad() override;
    void beginWizard (juce::Component* wizard) override { beginWizardCalls.push_back (wizard); }
    void endWizard (juce::Component* panelTab) override { endWizardCalls.push_back (panelTab); }

    // LayerCallback
    SxImageRgbaBytes* getWorkingImage() override;
    SxImageRgbaBytes* getOriginalImage() override;
    void repaintDocument() override;
    void pushUndoState() override;

    // LayerManagerCallback
    void startRender (bool showActivity, const PixelRect* region) override;
    void requestRender() override;
    /** The longer side of the photo / 1024, or 1 without a photo. */
    float getImageScale() override;
    void layerSelectionChanged() override;

    /** The photo the host's scale and working image come from. */
    SxImageRgbaBytes* photo = nullptr;
    SxImageRgbaBytes* originalImage = nullptr;
    SxTool* currentTool = nullptr;
    SxTool* panTool = nullptr;
    int maxLayerCount = 6;
    bool toolTabBar = true;
    bool overlayOnLayerLoad = true;

    std::vector<SxTool*> setCurrentToolCalls;
    std::vector<juce::Component*> beginWizardCalls;
    std::vector<juce::Component*> endWizardCalls;
    std::vector<RenderRegionCall> renderRegionCalls;
    std::vector<StartRenderCall> startRenderCalls;
    int getCurrentToolCount = 0;
    int getPanToolCount = 0;
    int usesToolTabBarCount = 0;
    int getMaxLayerCountCount = 0;
    int showsOverlayOnLayerLoadCount = 0;
    int getWorkingImageCount = 0;
    int getOriginalImageCount = 0;
    int repaintDocumentCount = 0;
    int pushUndoStateCount = 0;
    int requestRenderCount = 0;
    int getImageScaleCount = 0;
    int layerSelectionChangedCount = 0;

private:
    LayerAppServices* previousServices;
};
