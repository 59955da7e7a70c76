#pragma once

#include "canvas/SxTool.h"
#include "imaging/PixelRect.h"
#include "imaging/SxPlacement.h"
#include "imaging/SxPropertySet.h"
#include "layers/LayerRenderContext.h"
#include "layers/LayerSaveOptions.h"
#include "panels/GenericImageListCallback.h"
#include "toolkit/SegmentControllerCallback.h"
#include "toolkit/SxComboBoxCallback.h"
#include "toolkit/SxControlChangedCallback.h"
#include "toolkit/SxMainTabComponentCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class LayerCallback;
class LayerEffectItem;
class LayerItem;
class LayerLoadReport;
class LayerManager;
class LayerRefreshTarget;
class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxMainTabComponent;

/** The blend mode of a layer, stored as "compositeMode". */
enum CompositeMode : int32_t
{
    compositeNormal = 0,
    compositeDarken = 1,
    compositeMultiply = 2,
    compositeColorBurn = 3,
    compositeLighten = 4,
    compositeScreen = 5,
    compositeColorDodge = 6,
    compositeOverlay = 7,
    compositeSoftLight = 8,
    compositeHardLight = 9,
    compositeVividLight = 10,
    compositeLinearLight = 11
};

/** Base of every layer of the document's layer stack, and of sub-layers.

    A layer keeps its output in renderBuffer and renders again only when it is dirty or the running
    image changed size. Layers are made by prototype (createNewInstance) and copied through their
    stored form (copyFrom). The layer classes live in the global namespace: their names are written
    into stored stacks. */
class Layer : public GenericImageListCallback,
              public SegmentControllerCallback,
              public juce::Button::Listener,
              public SxControlChangedCallback,
              public juce::Slider::Listener,
              public juce::MultiTimer,
              public SxMainTabComponentCallback,
              public SxComboBoxCallback
{
public:
    Layer();
    ~Layer() override;

    /** The name of the most-derived class, as written into stored stacks. */
    virtual juce::String getClassName() const { return "Layer"; }

    void imageListSelectionChanged (GenericImageList* list, int index) override;
    virtual void deleteTools();
    virtual Layer* createNewInstance();
    virtual void copyFrom (Layer* other);
    /** The layers panel's row of this layer, not built yet (the caller builds and owns it); none while
        no layer-UI factory is installed. */
    virtual LayerItem* createLayerItem();
    virtual bool usesCompositeModeItem();
    /** Drops the sub-layers' and items' user interface, the controller's current tool when it is one
        of this layer's, and the panel tabs with their children. Called before the layer is removed. */
    virtual void releaseUI();
    virtual void spareHookA();
    virtual bool hasOpacitySlider();
    virtual bool hasSourceImageButton();
    virtual void initDefaults();
    virtual void spareHookB();
    virtual void randomize();
    virtual void randomizeAll();
    virtual juce::String getDefaultName();
    virtual juce::String getPresetFolderName();
    virtual juce::String getDisplayName();

    /** The layer takes ownership of the tool. With makeFirstActive the first tool becomes active. */
    virtual void addTool (std::unique_ptr<SxTool> tool, bool makeFirstActive);
    /** Hands the tool back to the caller; none when the layer does not hold it. */
    virtual std::unique_ptr<SxTool> removeTool (SxTool* tool);
    virtual SxTool* getActiveTool();
    virtual bool hasTools();
    virtual void spareHookC();
    /** Lets every item add its tools; the layer itself has no tool bar (none). */
    virtual juce::Component* createToolBar (juce::Component* parent);
    virtual bool canActivateTool();
    virtual void setActiveTool (SxTool* tool);
    virtual void spareHookD();
    virtual void addItem (LayerEffectItem* item);
    virtual void removeItem (LayerEffectItem* item);
    /** Builds the settings pages: the earlier tools go (deleteTools), then createPanelTabs. */
    virtual void createPanels();
    virtual void panelsShown();
    virtual bool usesAlternatePanelLayout();
    /** Appends getPanelTabCount tabs (at least one) named "0", "1", ..., 256 x 1000, only the first
        visible. The controller installs them; the layer owns them until releaseUI. */
    virtual void createPanelTabs();
    virtual int getPanelTabCount();

    void controlChanged (juce::Component* sender) override;
    void buttonClicked (juce::Button* button) override;
    void timerCallback (int timerID) override;
    void segmentChanged (int index, juce::Component* controller) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void comboBoxChanged (juce::ComboBox* comboBox) override;

    virtual void refreshPanels();
    virtual void pushUndoState();
    virtual std::vector<SxMainTabComponent*> getPanelTabs();
    virtual SxTool* getPanTool();
    virtual void* spareHookF();
    virtual bool hasPresets();
    virtual void rebuildDefaultPresets();

    virtual void saveProperties (SxPropertySet& set, const LayerSaveOptions& options);
    /** Reads the stored keys; what the data did not allow is added to the report when one is given. */
    virtual void loadProperties (SxPropertySet& set, const LayerSaveOptions& options,
                                 LayerLoadReport* report = nullptr);

    virtual void invalidate();
    virtual void resetForNewSourceImage (SxImageRgbaBytes* newSourceImage, bool flag);
    virtual void releaseCachedImages();
    virtual SxImageRgbaBytes* prepareSourceImage (SxImageRgbaBytes* image);
    virtual void spareHookG();
    virtual void rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    /** Asks for a render after a change; region none means the whole image. */
    virtual void requestRender (const PixelRect* region = nullptr);
    virtual bool isBackgroundLayer();
    virtual bool isSelected();
    virtual void setSelected (bool shouldBeSelected);
    virtual int getInitialPanelTabIndex();
    virtual int getDefaultPanelTabIndex();
    virtual bool isVisible();
    virtual void setVisible (bool shouldBeVisible);
    virtual bool isDirty();
    virtual void setDirty (bool shouldBeDirty);

    virtual void render (LayerRenderContext& context);
    virtual void compositeInto (LayerRenderContext& context, SxImageRgbaBytes* layerImage,
                                SxImageRgbaBytes* destination);
    /** The layer's output for this render; it belongs to the layer. */
    virtual SxImageRgbaBytes* renderIfDirty (LayerRenderContext& context);
    virtual void ensureRenderBuffer (LayerRenderContext& context);
    virtual void releaseRenderBuffer();
    virtual bool isAlwaysRendered();
    virtual bool needsOverlayPass();
    virtual SxImageRgbaBytes* renderOverlay (LayerRenderContext& context);
    virtual void releaseOverlayBuffer();
    virtual void paintOnDocument (juce::Graphics& g, juce::Component* canvas, juce::Rectangle<float> visibleArea,
                                  juce::Rectangle<float> imageBounds);
    virtual bool keyPressed (const juce::KeyPress& key);
    virtual bool keyStateChanged();
    virtual void performPenGesture();
    virtual SxPropertySet& getSharedProperties();
    virtual void renderRegionNow (PixelRect region, bool interactive);
    virtual void renderWholeImageNow (bool interactive);
    virtual void ensureSpareBuffer (LayerRenderContext& context);
    virtual void spareHookI();
    virtual bool acceptsSubLayersBefore();
    virtual bool acceptsSubLayersAfter();
    /** 0: applied to the parent's input; 1: applied to its output. */
    virtual int getSubLayerOrder();
    /** Whether a sub-layer's row shows its "BEFORE" or "AFTER" stage. */
    virtual bool showsStageLabel();
    virtual bool spareHookJ();
    virtual bool supportsSubLayers();
    virtual SxImageRgbaBytes* getInputImage (LayerRenderContext& context);
    virtual SxImageRgbaBytes* getInputImageWithSubLayers (LayerRenderContext& context);
    /** The layer takes ownership of the sub-layer. */
    virtual void appendSubLayer (Layer* subLayer);
    virtual void insertSubLayer (Layer* subLayer, int afterIndex);
    /** Takes the sub-layer out without deleting it. */
    virtual void removeSubLayer (Layer* subLayer);
    virtual void rescaleSubLayersToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void rescaleSubLayersFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to);
    virtual void notifySubLayers (int message, int value, void* data);
    virtual void applySubLayersBefore (LayerRenderContext& context, SxImageRgbaBytes* image);
    virtual void applySubLayersAfter (LayerRenderContext& context, SxImageRgbaBytes* image);

    static void setLayerManagerRecursive (Layer* layer, LayerManager* manager);
    static void setLayerCallbackRecursive (Layer* layer, LayerCallback* callback);
    static bool canAcceptSubLayer (Layer* layer, Layer* candidate);

    /** Releases the holder's reference to an image buffer and forgets it. */
    static void releaseImage (SxImageRgbaBytes*& image);

    //==============================================================================
    int32_t compositeMode = compositeNormal;
    float opacity = 1.0f;
    bool opacitySliderShown = false;
    bool sourceImageButtonShown = false;
    juce::String name;
    SxTool* activeTool = nullptr;
    std::vector<std::unique_ptr<SxTool>> tools;
    std::vector<LayerEffectItem*> items;
    std::vector<SxMainTabComponent*> panelTabs;
    std::vector<LayerRefreshTarget*> refreshTargets;
    int32_t panelTabIndex = -1;
    SxImageRgbaBytes* renderBuffer = nullptr;
    SxImageRgbaBytes* overlayBuffer = nullptr;
    SxImageRgbaBytes* spareBuffer = nullptr;
    /** Placement of the layer as a whole: centre (0, 0), size 1 x 1, orientation 0. */
    SxPlacement placement;
    LayerCallback* layerCallback = nullptr;
    LayerManager* layerManager = nullptr;
    LayerRenderContext renderContext;
    SxImageRgbaBytes* inputCache = nullptr;
    SxImageRgbaBytes* inputCacheSource = nullptr;
    bool subLayersRescaled = false;
    bool selected = false;
    bool visible = true;
    bool dirty = true;
    bool dependsOnLowerLayers = true;
    bool includeInLayerPresets = true;
    bool subLayersShown = true;
    std::vector<Layer*> subLayers;
    Layer* parentLayer = nullptr;

private:
    void dropInputCache();
    void ensureBuffer (SxImageRgbaBytes*& buffer, const LayerRenderContext& context);

    /** Stands in for the manager's shared set while the layer is in no stack. */
    SxPropertySet detachedSharedProperties;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Layer)
    JUCE_DECLARE_NON_COPYABLE (Layer)
};
