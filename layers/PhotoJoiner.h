#pragma once

#include "canvas/SxClickTool.h"
#include "canvas/SxClickToolCallback.h"
#include "canvas/SxLightTool.h"
#include "canvas/SxLightToolCallback.h"
#include "canvas/SxPlacementTool.h"
#include "canvas/SxPlacementToolCallback.h"
#include "canvas/SxToolCallback.h"
#include "imaging/SxLight.h"
#include "layers/Layer.h"
#include "layers/PhotoJoinerPlacement.h"
#include "panels/PhotoJoinerGenerateTilesDelegate.h"
#include "toolkit/SxSlideInComponentCallback.h"
#include "toolkit/SxUIComponentCallback.h"

#include <memory>
#include <mutex>
#include <vector>

class SxCheckbox;
class SxShading;

/** Replaces rect by the smallest rectangle of its proportions that covers bounds, centred on bounds;
    a rect of no width or height stays. Inclusive rectangles. */
void coverRect (PixelRect& rect, const PixelRect& bounds);

/** The tile-collage layer: a list of tiles, each showing part of the photo or a picture of its own,
    laid out from its generator settings and drawn over a background.

    Tools, controls and panels are made by the layer's user interface; while it has made none, every pointer
    to one is none and every operation here checks it before use. The tools are owned through Layer::tools and
    held here without ownership; the UI narrows their types when it makes them. */
class PhotoJoiner : public Layer,
                    public SxPlacementToolCallback,
                    public SxToolCallback,
                    public SxLightToolCallback,
                    public SxClickToolCallback,
                    public SxUIComponentCallback,
                    public PhotoJoinerGenerateTilesDelegate,
                    public SxSlideInComponentCallback
{
public:
    PhotoJoiner();
    ~PhotoJoiner() override;

    juce::String getClassName() const override { return "PhotoJoiner"; }

    //==============================================================================
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    Layer* createNewInstance() override;
    void initDefaults() override;
    void randomize() override;
    juce::String getDefaultName() override;
    void controlChanged (juce::Component* control) override;
    void refreshPanels() override;
    void rebuildDefaultPresets() override;
    void saveProperties (SxPropertySet& set, const LayerSaveOptions& options) override;
    /** Refuses (report) a record whose counts exceed the caps; the tiles are then left as they were. */
    void loadProperties (SxPropertySet& set, const LayerSaveOptions& options,
                         LayerLoadReport* report = nullptr) override;
    void resetForNewSourceImage (SxImageRgbaBytes* newSourceImage, bool flag) override;
    void releaseCachedImages() override;
    void rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    bool keyPressed (const juce::KeyPress& key) override;
    /** Makes the placement, move-image, add (hasAddTileTool) and light tools with their option controls
        through the installed layer-UI factory (none without one), then makes the placement tool active. */
    juce::Component* createToolBar (juce::Component* parent) override;
    /** Forgets, without deleting, every tool, control and panel the user interface made. */
    void releaseUI() override;
    /** The "Adjust" tab with the main, multi-selection, selection and background panels, bound to the
        layer's fields, made through the installed panel factory (none without one). */
    void createPanels() override;
    /** Deletes the tools with the controls of their option panels, and forgets both. */
    void deleteTools() override;
    void render (LayerRenderContext& context) override;
    SxImageRgbaBytes* renderIfDirty (LayerRenderContext& context) override;

    //==============================================================================
    virtual void updateSelectionPanels (bool immediate);
    virtual bool usesOwnBackground();
    virtual bool hasAddTileTool();
    virtual PhotoJoinerPlacement* createPlacement();
    void generateFromWizard (bool apply) override;
    void lightToolLightChanged (SxLight* light) override;
    void lightSelectionChanged (SxLight* light) override;
    void slideInClosed (SxSlideInComponent* slideIn) override;
    void slideInDismissed (SxSlideInComponent* slideIn) override;
    std::vector<SxPlacement*> getPlacementsForTool (SxPlacementTool* tool) override;
    virtual std::vector<PhotoJoinerPlacement*> getSelectedTiles();
    void placementChanged (SxPlacementTool* tool, SxPlacement* placement, const SxPlacement& before,
                           bool finished) override;
    /** index must be valid (its callers pass 0 with tiles present). */
    virtual void selectTile (int index);
    void tileSelectionChanged (SxPlacementTool* tool, SxPlacement* placement = nullptr) override;
    void addTileAtClick (SxClickTool* tool, const QuadPoint& imagePoint, bool shiftDown) override;
    void deletePlacementsForTool (SxPlacementTool* tool) override;
    virtual void photoJoinerSpareHook();
    /** Fills workImage with the background of the chosen style. */
    virtual void updateBackgroundImage (LayerRenderContext& context);

    /** Gives every selected tile the picture at path, resized once to cover the working image and shared
        by them; an empty path (cancelled) or a file that gives no picture changes nothing. */
    virtual void applyCustomImage (const juce::String& path);

    //==============================================================================
    /** Replaces the tiles with a new layout from settings on the working image. */
    void generateTiles();
    /** Makes the tile of one layout cell and appends it; draws from sharedRandom. */
    PhotoJoinerPlacement* addTile (int index, QuadPoint centre, QuadPoint size);
    /** Gives a new tile the settings' look; its curl takes the next sharedRandom draw. */
    void applySettingsLook (PhotoJoinerPlacement& tile);
    /** The last steps of a layout: the first tile selected, then the list shuffled with sharedRandom draws. */
    void selectFirstAndShuffleTiles();
    void updateAllTiles();

    /** Keeps workImage when it has the running image's size, else makes a new all-zero one. */
    void ensureWorkImage (LayerRenderContext& context);
    /** The tile's curl height at an image point: 0 on its centre lines, greatest at its corners. */
    float curlHeightAt (const PhotoJoinerPlacement& tile, QuadPoint point) const;
    /** The paper fade of a tile pixel (alpha in the low byte) at an image point; one sharedRandom draw. */
    juce::uint32 applyPaperFade (const PhotoJoinerPlacement& tile, QuadPoint point, juce::uint32 pixel) const;
    /** curlHeightAt and applyPaperFade for a point the caller has already mapped to the tile's unit square. */
    float curlHeightAtUnitPoint (const PhotoJoinerPlacement& tile, float u, float v) const;
    juce::uint32 applyPaperFadeAtUnitPoint (const PhotoJoinerPlacement& tile, float u, float v,
                                            juce::uint32 pixel) const;
    /** The alpha alone of applyPaperFadeAtUnitPoint, for a pixel whose colours nobody reads; the same draw. */
    juce::uint8 applyPaperFadeToAlphaAtUnitPoint (const PhotoJoinerPlacement& tile, float u, float v,
                                                  juce::uint8 alpha) const;

    /** What the last render drew for each tile, in drawing order (read by tests). */
    struct TileRenderTrace
    {
        int grainChoice = 0;
        float gamma = 1.0f;
        float saturationFactor = 0.0f;
        float textureOffset[2] { 0.0f, 0.0f };
        PixelRect shadowBounds;
    };
    std::vector<TileRenderTrace> lastRenderTrace;
    void deleteAllTiles();

    /** What the last generation or load could not do as asked (empty when all went well). */
    juce::String lastGenerationProblem;

    //==============================================================================
    static constexpr int maxStoredTiles = 100000;
    static constexpr int maxLayoutCells = 100000;

    SxPlacementTool* placementTool = nullptr;
    /** The move-image tool (a centre-resize placement tool). */
    SxPlacementTool* moveImageTool = nullptr;
    SxClickTool* addPlacementTool = nullptr;
    int32_t backgroundStyleMode = 1;
    SxColourBytes backgroundColor { 255, 255, 255, 255 };
    float backgroundStrength = 1.0f;
    juce::String backgroundPaper { "PaperTexture_01" };
    SxColourBytes backgroundPaperColor { 255, 255, 255, 255 };
    float backgroundPaperTintStrength = 0.0f;
    SxColourBytes tileBackgroundColor { 255, 255, 255, 255 };
    bool tilesLeaveImage = false;
    SxLightTool* lightTool = nullptr;
    std::unique_ptr<SxShading> shading;
    juce::Component* mainPanel = nullptr;
    juce::Component* backgroundPanel = nullptr;
    juce::Component* multiSelectPanel = nullptr;
    /** The per-tile panel; tileSelectionChanged finds its controls by name among its descendants. */
    juce::Component* selectPanel = nullptr;
    bool selectFirstTilePending = false;
    SxCheckbox* moveImageCheckbox = nullptr;
    juce::Component* editImageToolButton = nullptr;
    juce::Component* deleteImageButton = nullptr;
    std::vector<PhotoJoinerPlacement*> tiles;
    /** Held while a render makes the tiles (they start from none). The canvas paints the tools' overlay on
        its own thread, beside the render: the tools' list of placements is none until the tiles are made,
        never a list that is being filled. */
    std::mutex tilesBeingMade;
    bool moveImageChecked = false;
    /** The open tile wizard; its slide-in deletes it, which this reads as closed. */
    juce::Component::SafePointer<juce::Component> tileWizard;
    std::unique_ptr<AutoTileData> settings;
    bool generateTilesPending = true;
    float tileSizeShiftAmount = 0.1f;
    float tileRotationShiftAmount = 0.1f;
    float tileLocationShiftAmount = 0.1f;
    float imageShiftAmount = 0.1f;
    float tileInset = 0.0f;
    float dropShadowHeight = 0.5f;
    float dropShadowStrength = 0.5f;
    SxImageRgbaBytes* workImage = nullptr;

    /** A new shading with the collage's lights: ambient alpha 191, one light 0.3 / 0.5 / 5 / 4. */
    static std::unique_ptr<SxShading> makeCollageShading();

protected:
    /** Width and height of the working image, (0, 0) without one. */
    QuadPoint getWorkingSize();

private:
    void forgetTools();
    /** Cuts an open tile wizard off from this layer and forgets it. */
    void releaseTileWizard();

    template <typename Tool>
    static bool isTool (const Tool* asked, const Tool* held)
    {
        return asked != nullptr && asked == held;
    }

    JUCE_DECLARE_NON_COPYABLE (PhotoJoiner)
};
