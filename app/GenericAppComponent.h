#pragma once

#include "app/ColorHistoryAddon.h"
#include "app/MessageBoxPresenter.h"
#include "app/OnlineSlot.h"
#include "app/PhotoWriter.h"
#include "app/PresetSlot.h"
#include "app/RenderThread.h"
#include "app/SettingsFile.h"
#include "app/SxUndo.h"
#include "app/installer/PluginInstallerFlow.h"
#include "app/StyleCategory.h"
#include "app/ProcessInspector.h"
#include "app/exchange/ExchangeSession.h"
#include "canvas/CanvasHost.h"
#include "canvas/LayerControllerDelegate.h"
#include "imaging/GenericAppServices.h"
#include "imaging/PhotoMetadata.h"
#include "imaging/PixelRect.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerCallback.h"
#include "layers/LayerManagerCallback.h"
#include "online/SxAdvertisementCallback.h"
#include "online/SxNewsControllerCallback.h"
#include "presets/PresetManagerCallback.h"
#include "toolkit/EaseComponentAnimator.h"
#include "toolkit/EaseComponentAnimatorLinkedBottomToTopComponent.h"
#include "toolkit/SegmentControllerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxNamingDialog.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxTabPageMemory.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxToolStripModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

class GenericAppDocument;
class ImageSavePanelModel;
class SavePanelPresenter;
class Layer;
class LayerController;
class LayerManager;
class SxActivityContainer;
class SxCallOutBox;
class CropController;
class SxGlobalRandomizeHintGlow;
class SxImageAlphaByte;
class SxImageRgbaBytes;
class SxMainLookAndFeel;
class SxMainTabController;
class SxNotifyButton;
class SxPluginAlertComponent;
class SxTool;
class SxToolTabController;
class StaticImageLayer;
struct SxDoubleSettingsKey;
class GenericAppComponentStretchableLayoutResizerBar;


//==============================================================================
/**
    The one main controller: the main window's content, the owner of the document (original and
    working image, layer stack), of the settings files, the canvas and the user interface, and the
    receiver of every call the layers, panels, presets, online content and background jobs send up.

    It is generic across the product family: every difference between products is a virtual hook
    below with the generic answer, and the product's subclass overrides the hooks it needs. Hooks
    are asked only after construction, so the subclass's answers are the ones that count.

    Construction needs no window or display. The constructor makes this object the process-wide
    controller (getGenericAppComponent) and installs it as the library's services, the layers'
    services, the toolkit's host and the canvas host; the destructor puts back what was installed
    before. Message thread only.
*/
// juce::ImageComponent brings the settable tooltip client.
class GenericAppComponent : public juce::ImageComponent,
                            public LayerManagerCallback,
                            public LayerCallback,
                            public PresetManagerCallback,
                            public juce::MultiTimer,
                            public juce::Button::Listener,
                            public juce::FileDragAndDropTarget,
                            public juce::MenuBarModel,
                            public juce::ApplicationCommandTarget,
                            public SegmentControllerCallback,
                            public SxNamingDialogCallback,
                            // The toolkit's host is the controller's SxControlChangedCallback.
                            public SxToolkitHost,
                            public SxModelInputCallback,
                            public juce::ComponentListener,
                            public LayerControllerDelegate,
                            public ColorHistoryAddon,
                            public SxAdvertisementCallback,
                            public SxNewsControllerCallback,
                            public GenericAppServices,
                            public LayerAppServices,
                            public CanvasHost,
                            public SxToolStripModel
{
public:
    /** The version this build stores as "lastVersionNumber". */
    static constexpr int runningVersionNumber = 65566;

    GenericAppComponent();
    ~GenericAppComponent() override;

    //==============================================================================
    // Framework overrides
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;

    //==============================================================================
    // Shutdown and the version hooks
    virtual void shutdown();
    /** Not -1: a stored version below it (and below the running one) forces the factory presets in again. */
    virtual int getPresetReinstallVersion();
    /** Not -1: a stored version below it empties the product data folder at start-up. */
    virtual int getSettingsResetVersion();
    virtual bool hasFullHeightEffectPanel();
    juce::String getResourcePackName() override;
    std::unique_ptr<juce::InputStream> getResourcePackStream() override;

    //==============================================================================
    // Preset side (filled by the preset files and preset application)
    virtual juce::StringArray getRandomPresetGroups();
    virtual juce::String loadNonXmlTextFile (const juce::File& file);
    void presetChosen (const juce::String& path) override;
    void presetsChanged() override;
    virtual void presetLoaded();
    virtual bool compressesPresets();
    void styleChosen (int index) override;
    void randomizeSettings() override;
    virtual int pickRandomStyleIndex();
    virtual void randomizePreset();
    virtual void loadRandomPreset();
    virtual bool keepsRandomizeButtonWithLayers();
    virtual bool showsRandomizeHint();
    virtual juce::String getRandomizeButtonText();
    virtual juce::String getSpecialRandomizeButtonText();
    virtual void randomizeSpecial();
    virtual bool hasNewRecipeButton();
    virtual void newRecipe();
    /** Batch mode: opens the queued photo, sets up the working image and saves it. */
    virtual void processQueuedImage();
    virtual void saveCurrentSettingsAsDefaults();

    //==============================================================================
    // Start-up
    /** Settings files, layer stack and prototypes, canvas, colour history, version hooks. */
    virtual void initialise();
    virtual void appEventReceived();
    virtual void applicationResumed();
    virtual bool canDetectHost();
    virtual bool skipsHostDetection();
    virtual bool usesAlternateHostExchange();
    virtual bool finishesAlternateApply();
    virtual void resolveSessionFolder();
    virtual bool openSessionFiles();
    /** Runs once the window shows: keyboard focus, the preset bar and effect panel, the batch step. */
    virtual void appHasStarted();
    virtual void reloadHostImage();
    /** True when quitting may go ahead now; in a plug-in session asks "Quit or Apply?" and answers false. */
    virtual bool confirmQuit();
    /** 1: any plug-in session; 7: the host group 5-7; any other kind compares with the host type. */
    bool isHost (int kind) override;
    virtual void registerLayerTypes();
    virtual bool isLayerBased();
    virtual bool refreshesLayersAfterRandomPreset();
    bool supportsDefaultLayerSettings() override;
    virtual bool supportsProjects();
    virtual bool supportsNewProject();
    /** Copies the factory presets in when missing or when forced. */
    virtual void installFactoryPresets (bool force);
    virtual bool usesPresetGroups();
    virtual bool enablesProjectsGroup();
    virtual bool usesPresetBarDock();
    /** Most layers above the photo the layers panel and the layer-preset loader allow. */
    int getMaxLayerCount() override;
    virtual bool hasCropButton();
    virtual void prepareForSave();
    juce::String getProductName() override;
    virtual juce::String getBundleIdentifier();
    virtual bool hasPresetFolder();
    void cropApplied() override;
    bool showsTransparencyCheckerboard() override;
    virtual juce::String getProjectExtension();

    //==============================================================================
    // Timers, naming dialogs and rendering (filled by the timers and render scheduling)
    void timerCallback (int timerID) override;
    void namingDialogFinished (const juce::String& name, SxNamingDialog* dialog) override;
    /** The render-busy flag. */
    bool isRendering() override;
    bool shouldShowBusyOverlay() override;
    void suppressNextBusyOverlay() override;
    bool showsOverlayOnLayerLoad() override;
    virtual bool previewsEnabled();
    /** The longer side of the photo layer's image / 1024 (1 without a photo). */
    float getImageScale() override;
    void requestRender() override;
    virtual bool supportsManualRedraw();
    virtual void renderNow();
    void startRender (bool showActivity, const PixelRect* region) override;
    virtual void showRenderedImage();
    void renderRegion (const PixelRect& region, bool interactive) override;
    virtual void renderComplete();
    void repaintDocument() override;
    /** True while a preview or full-size render or a background job runs: the commands that render
        wait until it is false. */
    bool isAnyRenderRunning() const;
    /** The completion of the preview render with this serial (RenderPreviewCompleteMessage). */
    void previewRenderFinished (juce::uint32 renderSerial);

    //==============================================================================
    // Opening a photo and the working image
    virtual void chooseImageToOpen();
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    virtual void enterPhotosSession();
    virtual void openFiles (const juce::StringArray& paths);
    virtual bool capsOriginalSize();
    virtual int getMaxImageDimension();
    virtual bool openImage (const juce::File& file, bool fromSystem);
    virtual juce::Rectangle<int> getWorkingImageBounds();
    virtual bool prefersSmoothResampling();
    virtual bool sharpensWorkingImage();
    virtual void addDefaultLayers();
    virtual bool isPluginSession();
    virtual void convertHostProfileToSrgb();
    virtual void convertSrgbToHostProfile();
    void setupWorkingImage (bool resetLayers) override;
    virtual void workingImageChanged();
    SxImageRgbaBytes* getOriginalImage() override;
    SxImageRgbaBytes* getWorkingImage() override;
    virtual void savePhoto();
    virtual void printImage();
    /** Enables the controls, takes the keyboard focus and repaints the canvas. */
    virtual void endBusyState();
    virtual void setDocumentImage (SxImageRgbaBytes* image);
    virtual void undo();
    virtual void redo();
    void pushUndoState() override;

    //==============================================================================
    // Online content
    virtual void showAdvertisement();
    virtual void startNewsCheck();
    void newsCountChanged (int total, int unseen) override;

    //==============================================================================
    // Window, tools and controls
    virtual bool hasOriginalButton();
    bool usesToolTabBar() override;
    SxTool* getPanTool() override;
    void removeTooltipWindow() override;
    void createTooltipWindow() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    /** Does nothing without a working image or during a wizard; else enables the window's controls. */
    virtual void enableControls();
    /** Disables the controls except "getPhotoButton". */
    virtual void disableControls();
    /** Makes the tool (or none) the canvas's current tool, when the selected layer allows it. */
    void setCurrentTool (SxTool* tool) override;
    SxTool* getCurrentTool() override;
    virtual void showOriginal (bool on);
    void buttonClicked (juce::Button* button) override;
    void controlChanged (juce::Component* sender) override;
    virtual void showRandomizeHintGlow();
    virtual void hideRandomizeHintGlows();
    virtual void updateRandomizeHintGlowBounds();
    virtual void createUserInterface();
    virtual void userInterfaceCreated();

    //==============================================================================
    // Modal state
    /** The panel becomes the modal component; alertSound 1 makes blocked clicks beep. */
    void beginModalPanel (juce::Component* panel, int alertSound) override;
    /** The panel (may be null) stops being modal; the controls come back when nothing stays modal. */
    void endModalPanel (juce::Component* panel) override;
    /** A slide-in wizard takes the window over (not modal). */
    void beginWizard (juce::Component* wizard) override;
    /** The wizard gives the window back; panelTab is not used. */
    void endWizard (juce::Component* panelTab = nullptr) override;

    //==============================================================================
    // Pages, presets dialogs, preferences, installer
    virtual void showMakerProducts();
    virtual void showProductInfo();
    virtual bool hasProductTips();
    virtual void showProductTips();
    virtual bool hasSecondProductTips();
    virtual void showSecondProductTips();
    void openURL (const juce::String& url) override;
    virtual void showSavePresetDialog();
    void showSaveLayerPresetDialog() override;
    virtual void savePreset (const juce::String& path, bool layersOnly);
    void rebuildDefaultPresets() override;
    /** Deletes what the product data folder holds (the folder stays). */
    virtual void resetApplicationFolder();
    virtual void showPreferences();
    virtual void selectAll();
    virtual void showPluginInstaller();
    virtual bool hasPluginInstaller();

    //==============================================================================
    // Menus and commands (filled by the command table)
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int menuItemID, int topLevelMenuIndex) override;
    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    //==============================================================================
    // Command table and keyboard (GenericAppCommands.cpp)
    /** The controller's command ids: every menu item and shortcut is one of them. */
    enum AppCommandID : juce::CommandID
    {
        commandSavePreset = 8192,
        commandSavePhoto = 8193,
        commandUndo = 8194,
        commandRedo = 8195,
        commandCut = 8196,
        commandCopy = 8197,
        commandPaste = 8198,
        commandPasteAndMatchStyle = 8199,
        commandDelete = 8200,
        commandSelectAll = 8201,
        commandPreferences = 8208,
        commandGetPhoto = 8209,
        commandPrint = 8210,
        commandZoomIn = 12289,
        commandZoomOut = 12290,
        commandFitInWindow = 12291,
        commandActualSize = 12292,
        commandTab = 12293,
        commandProductInfo = 16385,
        commandMakerProducts = 16386,
        commandProductTips = 16388,
        commandCheckForUpdates = 16389,
        commandRevealPresetFolder = 16390,
        commandSecondProductTips = 16391,
        commandAbout = 16392,
        commandPluginInstaller = 16640,
        commandDefineDefaults = 16641,
        commandResetDefaults = 16642,
        commandOpenProject = 20480,
        commandSaveProject = 20481,
        commandNewProject = 20482,
        commandPenGesture = 69889
    };
    /** Builds and shows the About box (command 16392); filled by the About box. */
    virtual void showAboutBox();
    /** The tool Ctrl+A and the end of a space-pan go to first; no product makes one yet. */
    juce::Component::SafePointer<SxTool> mainPlacementTool;
    /** Set while holding Space has made the pan tool current; the tool to restore afterwards. */
    bool spacePanActive = false;
    juce::Component::SafePointer<SxTool> spacePanRestoreTool;
    /** The layer keys go to: the selected one when layer-based, else the first effect layer. */
    Layer* getKeyLayer();

    //==============================================================================
    // Style categories and effect controls
    std::vector<juce::Image> getCategoryIcons() override;
    std::vector<juce::String> getCategoryNames() override;
    /** The category list, in the order the categories were added. */
    virtual const std::vector<StyleCategory>& getStyleCategories();
    void selectCategoryByName (const juce::String& name, int styleIndex, bool keepSettings) override;
    void selectCategory (int index, int styleIndex, bool keepSettings) override;
    void refreshPresetPreviews() override;
    void fillAddLayerMenu (SxPopoverComboBox* popover) override;
    void addLayerMenuItemChosen (SxPopoverComboBox* popover, int index) override;
    void showLayerControls (Layer* layer) override;
    /** Puts a layer made from the prototype into the stack and returns the layer placed. */
    virtual Layer* addLayer (Layer* prototype, bool requestRenderAfter);
    /** A new, bound, dirty copy of the prototype with random settings, not in the stack. */
    Layer* createLayerFromPrototype (Layer* prototype) override;
    /** Places style index of the current category (out of range: nothing). */
    virtual void selectStyle (int index, bool requestRenderAfter);

    //==============================================================================
    // Host session and projects (filled by host detection, photo output and projects)
    virtual void applyHostMask();
    virtual void applyHostSessionSettings();
    /** Renders the stack at the original's size for output, behind a modal busy panel; waits for a
        running preview first. The result belongs to the controller; none without a photo or when the
        job ended without one. */
    virtual SxImageRgbaBytes* renderFullResolution();
    virtual bool rerendersPreviewAfterFullRender();
    virtual void projectLoaded (SxPropertySet& project);
    virtual void loadProjectImageProperties (SxPropertySet& project);
    virtual void saveProjectImageProperties (SxPropertySet& project);
    virtual bool saveProject (const juce::File& file);
    virtual void openProjectAskingToSave (const juce::File& file);
    virtual bool openProject (const juce::File& file);
    virtual void openProjectCommand();
    virtual void saveProjectCommand();
    virtual void newProjectCommand();
    virtual juce::ApplicationCommandManager* getCommandManager();

    //==============================================================================
    // Style categories (not virtual)
    /** Appends a category with a copy of the icon; it becomes the current category. */
    void addStyleCategory (const juce::String& name, const juce::Image& icon);
    /** Adds the prototype (owned by the layer registry) to the current category; the first call
        makes the category named after the product, with the "icon_png" resource as its icon. */
    void addStyle (Layer* prototype);
    int getCurrentCategoryIndex() const noexcept { return currentCategoryIndex; }
    /** The current category, or none while there is none. */
    StyleCategory* getCurrentCategory();
    /** Makes a new layer of the style current in the stack and fills the effect panel for it. */
    virtual void buildStyleControls (Layer* prototype, bool requestRenderAfter);

    //==============================================================================
    // Effect controls and the add-layer menu (GenericAppEffects.cpp)
    /** The page holder's memory of the shown page, kept in a layer's panelTabIndex. */
    class LayerPageMemory : public SxTabPageMemory
    {
    public:
        void setLayer (Layer* layerToUse);
        Layer* getLayer() const;
        int getRememberedPanelPage() const override;
        void setRememberedPanelPage (int pageIndex) override;

    private:
        juce::WeakReference<Layer> layer;
    };

    struct PopoverDeleter
    {
        void operator() (SxPopoverComboBox* popover) const;
    };

    /** The effect panel's title label as the window layout made it, or none. */
    juce::Label* findEffectTitleLabel() const;
    /** The second add-layer list (a sub-category's styles) until the next opens or the controller goes. */
    SxPopoverComboBox* getSubCategoryPopover() const noexcept { return subCategoryPopover.get(); }

    LayerPageMemory layerPageMemory;
    std::unique_ptr<SxPopoverComboBox, PopoverDeleter> subCategoryPopover;

private:
    /** The holder's pages and tabs become the layer's, its initial page shown. */
    void installLayerPanels (Layer* layer);
    void setEffectTitle (Layer* layer);
    /** The layer makes its tools: the strip shows them, or (without a strip) its tool bar is centred in
        the tool area. False when there is nothing to show: no strip and no tool bar. */
    bool showLayerTools (Layer* layer);
    /** The tool area's children go; tools inside them stay with their layers. */
    void deleteToolAreaChildren();
    /** The page holder in the effect panel, made and linked with the tab bar when missing. */
    SxMainTabController* ensureTabPageHolder();
    /** The style the add-layer text names: the first in category order, own styles before sub-categories'. */
    Layer* findStyleByDefaultName (const juce::String& name) const;
    void openSubCategoryPopover (const StyleCategory& subCategory);
    bool isOpenAddLayerPopover (SxPopoverComboBox* popover) const;

public:
    //==============================================================================
    // Modal state and overlay
    /** Shows the busy box centred on the canvas, with a spinner (busy) or the finished image. */
    void showActivityOverlay (const juce::String& text, bool busy, bool show);
    void hideActivityOverlay() override;
    SxActivityContainer* getActivityOverlay() const noexcept { return activityOverlay.get(); }
    bool isWizardActive() const noexcept { return wizardActive; }
    juce::Component* getActiveWizard() const noexcept { return activeWizard.getComponent(); }
    bool getControlsEnabled() const noexcept { return controlsEnabled; }
    /** The plug-in session's quit question while it is shown. */
    SxPluginAlertComponent* getPluginQuitAlert() const noexcept;

    //==============================================================================
    // SxToolkitHost
    bool isAlertSoundEnabled() const override { return alertSound; }
    /** The controls-enabled flag: false from the first modal panel until the last has ended, and
        while no photo is open. */
    bool areControlsEnabled() const override { return controlsEnabled; }
    juce::Component* getMainComponent() override { return this; }
    juce::Component* getMainWindow() override;
    juce::Component* getEffectControlComponent() override { return effectControlComponent; }
    juce::Component* getTabPageHolder() override;
    juce::Component* getCanvasComponent() override;
    GenericAppDocumentMouseInterceptCallback* getCanvasMouseIntercept() override;
    void setCanvasMouseIntercept (GenericAppDocumentMouseInterceptCallback* intercept) override;
    juce::Point<float> viewToImagePoint (juce::Point<float> viewPoint) override;
    juce::uint32 getColourAtViewPoint (juce::Point<int> viewPoint) override;
    std::optional<juce::Rectangle<int>> getLastRenderedImageSize() override { return lastRenderedImageSize; }
    bool isQuitRequested() const override { return quitRequested; }
    void backgroundJobStarted() override;
    void backgroundJobEnded() override;
    juce::PropertiesFile* getAppSettingsFile() override { return appSettings.get(); }
    void setUseImageLocation (bool shouldUseImageLocation) override;
    void showSettingsSaveFailure (const juce::File& file) override;

    //==============================================================================
    // CanvasHost
    juce::Colour getCanvasBackgroundColour() override;
    LayerManager* getLayerManager() override { return layerManager.get(); }
    void showTooManyLayersAlert() override;

    //==============================================================================
    GenericAppDocument* getCanvas() const noexcept { return canvas.get(); }
    SettingsFile* getDefaultLayerSettingsFile() const noexcept { return defaultLayerSettings.get(); }
    int getStoredVersionNumber() const noexcept { return storedVersionNumber; }
    bool getUseImageLocation() const noexcept { return useImageLocation; }

    /** The photo layer at the bottom of the stack, or none (empty stack, another layer first). */
    static StaticImageLayer* firstStaticImageLayer (LayerManager* stack);

    //==============================================================================
    // Start-up values
    /** 0 standalone, 2 Photoshop-type, 3 Aperture, 4 Lightroom, 5-7 one group, 8 Photos, 9 PaintShop,
        10 and 11 Affinity Photo. */
    int hostType = 0;
    bool quitRequested = false;
    int storedVersionNumber = 0;
    int runningVersion = 0;
    bool useImageLocation = false;
    bool batchMode = false;

    // Text fields
    juce::String queuedImagePath;

    //==============================================================================
    // Document
    SxImageRgbaBytes* originalImage = nullptr;
    SxImageRgbaBytes* workingImage = nullptr;
    SxImageRgbaBytes* renderedImage = nullptr;
    SxImageRgbaBytes* fullSizeRenderResult = nullptr;
    SxImageRgbaBytes* secondPassImage = nullptr;
    std::function<void()> renderCompletionCallback;
    juce::MemoryBlock hostColourProfile;
    std::unique_ptr<GenericAppDocument> canvas;
    std::unique_ptr<SxMainLookAndFeel> mainLookAndFeel;
    std::unique_ptr<SxActivityContainer> activityOverlay;
    juce::String pendingPresetPath;
    std::optional<juce::Rectangle<int>> lastRenderedImageSize;

    // Busy flags
    bool rendering = false;
    bool suppressOverlayOnce = false;
    bool hostApplyInProgress = false;
    /** Set by the first completed preview of a Photos session (timer 304 then loads its settings). */
    bool photosFollowUpStarted = false;

    // Render scheduling (app/GenericAppRender.cpp)
    /** The one running preview render, until its completion message has shown it. */
    std::unique_ptr<RenderThread> renderThread;
    juce::uint32 lastRenderSerial = 0;
    /** Requests that arrived while a render or a background job ran: one union, started afterwards. */
    bool renderRequestPending = false;
    bool pendingRequestShowsOverlay = false;
    PixelRect pendingRenderRegion;
    /** Background jobs (activity windows) running now; nested loops may stack them. */
    int backgroundJobDepth = 0;
    /** The host session is applying its recorded settings: styles are placed without their panels. */
    bool applyingRecordedSettings = false;

    //==============================================================================
    // User interface (made by the window layout; none until then)
    juce::Component* effectControlComponent = nullptr;
    SxMainTabController* tabPageHolder = nullptr;
    SxToolTabController* toolTabController = nullptr;
    LayerController* layerController = nullptr;
    /** The preset bar's component as the layout placed it. */
    juce::Component* presetBarComponent = nullptr;
    juce::Button* effectPanelToggleButton = nullptr;
    SxNotifyButton* newsButton = nullptr;
    SxTool* panTool = nullptr;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    /** The top-bar buttons that enableControls and disableControls switch, by component name. */
    std::vector<juce::Button*> topBarButtons;


    //==============================================================================
    // Window layout
    /** The layers panel, splitter bar and lower effect area, when all exist (layer-based only). */
    bool hasSplitLayout() const noexcept;
    /** Lays the three stacked parts of the effect panel out by layerSplitLayout; stores the sizes when asked. */
    void layOutEffectPanel (bool storeSizes);
    /** A stored splitter size, or its default when it is not a usable proportion. */
    double readSplitterSize (const SxDoubleSettingsKey& key) const;
    /** The widget of the window with that component name or ID (direct children first). */
    juce::Component* findLayoutWidget (const juce::String& nameOrID) const;
    /** Deletes the widgets createUserInterface made (run before the stack they show goes). */
    void releaseUserInterface();
    // SxToolStripModel over the stack and the controller's tools
    std::vector<SxTool*> getApplicationTools() override;
    bool hasSelectedLayer() override;
    std::vector<SxTool*> getSelectedLayerTools() override;
    SxTool* getSelectedLayerActiveTool() override;

    juce::Component* topBar = nullptr;
    juce::Component* topBarShadow = nullptr;
    juce::Component* lowerEffectArea = nullptr;
    juce::Component* toolStrip = nullptr;
    juce::Component* toolArea = nullptr;
    juce::Component* arrowRightButton = nullptr;
    juce::Component* leftArrowButton = nullptr;
    juce::Component* randomizeEffectButton = nullptr;
    juce::Component* presetPlaceholder = nullptr;
    GenericAppComponentStretchableLayoutResizerBar* splitterBar = nullptr;
    juce::StretchableLayoutManager layerSplitLayout;
    /** The preset slot's object and the online slot's controllers, when the program filled the slots. */
    std::unique_ptr<PresetOperations> presetOperations;
    std::unique_ptr<OnlineControllers> onlineControllers;
    std::unique_ptr<SxTool> ownedPanTool;
    /** The children createUserInterface added to the controller, oldest first (their own children go with them). */
    std::vector<std::unique_ptr<juce::Component>> layoutWidgets;

    //==============================================================================
    // Modal and edit state
    bool controlsEnabled = false;
    bool wizardActive = false;
    juce::Component::SafePointer<juce::Component> activeWizard;
    bool showingOriginal = false;
    float cropRectangle[4] {};
    int cropAspectMode = 0;
    bool alertSound = false;
    std::vector<StyleCategory> styleCategories;
    int currentCategoryIndex = 0;
    int currentSubCategoryIndex = -1;
    juce::Component::SafePointer<SxTool> currentTool;

    //==============================================================================
    // Host session
    juce::String exchangeRequestFile { ".\\.KorvaImg.dat" };
    juce::String exchangeFlagFile { ".\\.KorvaFlag.dat" };
    juce::String exchangeResultFlagFile { ".\\.KorvaData.dat" };
    juce::String exchangeActionFile { ".\\.KorvaActionData.dat" };
    juce::Component::SafePointer<SxPluginAlertComponent> pluginQuitAlert;
    SxImageAlphaByte* hostMask = nullptr;
    SxImageAlphaByte* workingHostMask = nullptr;

    //==============================================================================
    // Plug-in session (GenericAppSession.cpp) -- begin h-host block
    /** The request as read at the 325 ms reload: its header, the host's pixel block (the bytes an
        unselected pixel keeps) and mask; none before it or outside a session. */
    std::optional<ExchangeRequest> hostRequest;
    /** The request's name and its action-data length, read at start-up (0: the user edits). */
    juce::String hostRequestName;
    juce::int32 hostActionDataLength = 0;
    /** Detection's view of other processes; the /proc inspector unless a test puts one in. */
    std::unique_ptr<ProcessInspector> processInspector;
    /** Wraps the stream the result is written through (tests inject a failing one). */
    ExchangeStreamFilter exchangeWriteFilter;
    /** Why the last apply to the host failed, as its alert said; empty after a success. */
    juce::String lastHostWriteError;
    /** The status texts the replay's activity window showed, in order. */
    juce::StringArray replayStatusTexts;

    /** Sets hostType from the parent process, running hosts and the launch arguments. */
    void detectHost();
    /** The session's four files in the resolved folder. */
    ExchangeSessionFiles getSessionFiles() const;
    /** Deletes the images and masks of the document, the canvas letting go first; then, unless
        headerOnly, reads and checks the whole request (a failure ends with 174). */
    void readHostImage (const juce::String& path, bool headerOnly);
    /** One line on standard error naming the reason, then the process ends with 174. */
    [[noreturn]] void exitOnSessionFileFailure (const juce::String& reason);
    /** Renders, converts and writes the result to the host, then ends the process with 0; false,
        with an alert and nothing raised, when nothing rendered or the write failed. */
    bool applyToPhotoshopHost();

private:
    /** The replay's full-size render: the stack already at the original's size. */
    SxImageRgbaBytes* renderRecordedSettings();
    /** Loads the recorded action into the stack; false (stack as before) when it gives no effect layer. */
    bool loadRecordedAction();
    /** The exclusive lock on the exchange folder's session file, held until the process ends. */
    int sessionLockFd = -1;

public:
    // end h-host block

    // Host plug-in installer (GenericAppPluginInstaller.cpp) -- begin h-installer block
    /** Shows the installer's folder panels; the program's folder dialog unless a test puts in another. */
    std::function<void (const PluginInstallerUi::FolderPanel&, std::function<void (bool ok, const juce::File& folder)>)>
        pluginInstallerFolderChooser;
    /** The installer's record; this program's bundle and folders unless a test points it at a fixture. */
    std::function<PluginInstallerInfo()> pluginInstallerInfo;
    // end h-installer block

    //==============================================================================
    // Framework objects
    std::unique_ptr<LayerManager> layerManager;
    std::unique_ptr<SettingsFile> appSettings;
    std::unique_ptr<SettingsFile> defaultLayerSettings;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    EaseComponentAnimator animator;
    EaseComponentAnimatorLinkedBottomToTopComponent linkedAnimator;

    //==============================================================================
    // Projects, the timers and the pending preset (GenericAppProject.cpp, GenericAppTimers.cpp)
    /** Asks the open-project question and shows the "Default Settings" notice; the native box by default. */
    std::unique_ptr<MessageBoxPresenter> messageBoxes = std::make_unique<NativeMessageBoxPresenter>();
    /** The document's resolution in dots per inch, as a project stores it. */
    float documentResolutionX = 72.0f;
    float documentResolutionY = 72.0f;
    /** The name the main window shows for the document, and the file it stands for. */
    juce::Value documentTitle;
    juce::File representedFile;
    /** Set by the first document shown in this process; never cleared. */
    bool firstDocumentShown = false;
    /** Why the last project open or save failed, as its alert said; empty after a success. */
    juce::String lastProjectError;
    /** The ".photosData" file of a Photos session (timer 304 loads it as a preset). */
    juce::String photosSettingsPath;
    /** Timer 300 met a running render: pendingPresetPath loads once the render has finished. */
    bool presetWaitsForRender = false;
    /** Called when a render has finished: a preset that waited for it loads now. */
    void resumePresetAfterRender();

private:
    /** One alert naming the file and the reason. */
    void showProjectAlert (const juce::String& name, const juce::String& title, const juce::File& file,
                           const juce::String& reason);
    /** Timer 300: loads pendingPresetPath as a full or a layer preset. */
    void loadPendingPreset();
    /** The layers panel shows the model again and scrolls to its selection. */
    void refreshLayersFromModel();
    /** Timer steps that move window widgets. */
    void closeEffectPanelStep();
    void openEffectPanelStep();
    void closePreferencesStep();

public:
    /** The preferences panel waiting for timer 601 to delete it; none otherwise. */
    juce::Component::SafePointer<juce::Component> pendingPreferencesPanel;
    /** The naming dialog timer 400 places; none otherwise. */
    juce::Component::SafePointer<juce::Component> namingDialog;

    //==============================================================================
    // Applying and saving presets from the main window (GenericAppPresetOperations.cpp)
    /** The naming dialog opened last: only its answer is taken. */
    juce::Component::SafePointer<SxNamingDialog> currentNamingDialog;
    /** Whether the last naming dialog that finished asked for a layer preset; read when the replace
        question is answered. */
    bool pendingLayersOnly = false;
    /** True while a preset save job runs: a second save or a preset choice meanwhile is ignored. */
    bool presetSaveRunning = false;
    /** Opens the naming dialog of that component name and prompt and makes it the current one. */
    void openPresetNamingDialog (const juce::String& dialogName, const juce::String& prompt);
    /** Writes the preset (through the save job when layer-based) and shows a failure afterwards. */
    void runPresetSave (const juce::String& name, bool layersOnly);
    /** A random style with randomized layers, rendered and recorded, previews refreshed later: the
        randomize button of a product without layers, and timer 301. */
    void applyRandomStyle();

    //==============================================================================
    // Control dispatch, crop, effect-panel slide, preferences sheet, About box and the hint glow
    // (GenericAppDispatch.cpp, GenericAppCrop.cpp, GenericAppAbout.cpp, GenericAppHintGlow.cpp)
    /** A new crop panel for the crop button (the toolkit's CropController). */
    virtual std::unique_ptr<CropController> makeCropPanel();
    /** The crop call-out while a crop is open; none otherwise. */
    SxCallOutBox* getCropCallOut() const noexcept;
    /** The crop panel inside the call-out while a crop is open; none otherwise. */
    CropController* getCropPanel() const noexcept;
    /** The unedited photo the open crop works on; none otherwise. */
    SxImageRgbaBytes* getCropSourceImage() const noexcept;
    /** The preferences sheet while it is shown (until "Done" starts its slide out); none otherwise. */
    juce::Component* getPreferencesPanel() const noexcept;
    /** The open About box; none otherwise. */
    juce::Component* getAboutBox() const noexcept;
    /** The glow of "randomizeButton" (0), "randomizeSpecialButton" (1) or "newRecipeButton" (2), once made. */
    SxGlobalRandomizeHintGlow* getRandomizeHintGlow (int index) const noexcept;
    /** The maker's web host (a build setting; empty when the build names none). */
    static juce::String getMakerWebHost();
    /** The address behind "productsButton" (a build setting). */
    static juce::String getMakerProductsUrl();
    /** True for an https address: the pages of the build's settings open only then. */
    static bool isSecureSettingsAddress (const juce::String& url);

    struct DispatchParts;
    struct DispatchPartsDeleter
    {
        void operator() (DispatchParts* parts) const;
    };
    /** What the dispatch, the crop and the About box own; made on first use. */
    std::unique_ptr<DispatchParts, DispatchPartsDeleter> dispatchParts;
    DispatchParts& getDispatchParts();

private:
    void startCrop();
    void applyCrop();
    void cropDismissed();
    void hideEffectPanel();
    void showEffectPanel();
    void closePreferences();
    /** The plug-in quit alert's answers: Apply and Quit act only in a plug-in session. */
    void pluginAlertAnswered (juce::Component* sender, const juce::String& name);

public:
    //==============================================================================
    // Opening photos, the working image and undo (GenericAppOpen.cpp, GenericAppUndo.cpp)
    /** True for a dropped name that opens as a project ("jhp" or the project extension, any case). */
    bool isProjectFileName (const juce::String& path);
    /** True for a name a drop accepts: the photo endings or a project. */
    bool isAcceptedDropName (const juce::String& path);

    /** The document's history of snapshots. */
    SxUndo undoHistory;
    /** The open photo's camera metadata (its EXIF block) for the photo writers; its resolution is
        also the document resolution (documentResolutionX and Y), which projects restore. */
    PhotoMetadata photoMetadata;
    /** Full path of the photo last opened. */
    juce::String imagePath;
    /** Set by the shell's launch classification when the program runs as a Photos editing extension. */
    bool photosLaunch = false;
    /** Read by the shell at start-up; its floor until then. */
    int maxTextureSize = 2048;
    /** Why the last photo was refused, as the alert said it; empty after a photo opened. */
    juce::String lastOpenError;
    /** The Photos session's apply button. */
    std::unique_ptr<SxRoundRectangleButton> savePhotoButton;

private:
    void showOpenFailure (const juce::File& file, const juce::String& reason);
    /** A running preview render uses the stack and the images: it ends before they change. */
    void waitForRenderToFinish();
    void rebuildLayerStack (bool resetLayers);
    void resetSingleEffect (bool resetLayers);
    /** The stored "startupLayerSettings" as the new stack; false when there is none to load. */
    bool loadStartupLayerSettings (bool resetLayers);
    void bindPrototypes (bool resetLayers, bool tellOfNewImage);
    void showNewDocument (bool resetLayers);
    void endBusyStateOnFirstDocument();
    void releaseEffectLayerPanels();
    void refreshLayerPanel();
    void applyUndoSnapshot (SxPropertySet snapshot);

public:
    //==============================================================================
    // Preset files (GenericAppPresetFiles.cpp): the members forward to the preset slot's object
    /** The preset slot's object, made on first use (start-up installs the factory presets before the
        window layout exists); none while the program left the slot empty. Message thread. */
    PresetOperations* getPresetOperations();
    /** A stored set in the plist XML form; the empty set when the file is not such a file. */
    SxPropertySet loadPropertySetFromXmlFile (const juce::File& file);
    /** Message thread, posted by a preset save: the bar rebuilds (timer 500, 400 ms), the list forgets
        the preview it rendered of path, and preview rendering restarts (timer 3005, 2000 ms). */
    void presetFileWritten (const juce::String& path);
    /** Shows "Preset Not Saved" when the last savePreset failed; the save job calls it once it ended.
        True when an alert was shown. */
    bool showPresetSaveFailure (const juce::String& name);
    /** What the last savePreset gave; written by the save job's worker, read after it ended. */
    juce::Result lastPresetSave = juce::Result::ok();

public:
    //==============================================================================
    // Printing (GenericAppPrint.cpp)
    /** The same print operation as printImage, its page written to this PDF file instead of showing
        the print dialog; paperName is a paper name as the print system knows it ("iso_a4"). */
    void exportPrintToPdf (const juce::File& pdf, const juce::String& paperName);
    /** True from the start of a print operation until its end (the dialog is open meanwhile). */
    bool isPrinting() const noexcept;
    /** The orientation the running print operation's page setup started with; false without one. */
    bool printStartsLandscape() const noexcept;
    /** Why the last print did not happen, as its alert said; empty after a print that went through. */
    juce::String lastPrintError;

    struct PrintSession;
    struct PrintSessionDeleter
    {
        void operator() (PrintSession* session) const;
    };

private:
    void runPrintOperation (const juce::File* exportPdf, const juce::String& paperName);
    void printOperationDone (bool failed, const juce::String& error);
    void showPrintFailure (const juce::String& message);

    /** The running print operation; it outlives its end briefly (deleted from the message loop). */
    std::unique_ptr<PrintSession, PrintSessionDeleter> printSession;
    // End of printing

public:
    //==============================================================================
    // Photo output (GenericAppSave.cpp)
    /** The save panel's completion: answer 1 stores the chosen folder as "LastDirectoryForSave" and
        hands a copy of the full-size result to the encode thread, which writes the chosen file; every
        answer deletes the result and brings the tooltip window back. */
    virtual void savePanelFinished (ImageSavePanelModel& panel, int answer, const juce::File& chosen);
    /** The standalone save: render, then the save panel (no panel without a result). */
    void saveStandalonePhoto();
    /** A library host's write-back over its photo path, then the end of the process; false (the
        session stays open, an alert says why) when nothing rendered or the photo was not written. */
    bool writeLibraryHostPhoto();
    /** Waits until every photo handed to the encode thread is written (the process end waits too). */
    static void waitForPhotoEncodes();
    /** Shows the save panel: the real dialog unless a test puts in another. */
    void setSavePanelPresenter (std::unique_ptr<SavePanelPresenter> presenter);
    SavePanelPresenter& getSavePanelPresenter();
    /** The panel while it is shown; none otherwise. */
    ImageSavePanelModel* getActiveSavePanel() const noexcept;
    /** Stores an encoded photo: the atomic file writer unless a test puts in another. */
    PhotoWriter::FileStore photoFileStore;
    /** Why the last photo output failed, as its alert said; empty after a photo was written. */
    juce::String lastPhotoWriteError;

    struct PhotoOutput;
    struct PhotoOutputDeleter
    {
        void operator() (PhotoOutput* output) const;
    };

private:
    void showPhotoWriteFailure (const juce::String& message);
    std::unique_ptr<PhotoOutput, PhotoOutputDeleter> photoOutput;
    PhotoOutput& getPhotoOutput();
    // End of photo output

public:
    //==============================================================================
    // Preset preview rendering (GenericAppPresetPreviews.cpp)
    /** Stops and deletes the preview thread, then has the preset slot make a new pass over the bar's
        presets for the open photo and starts it at the framework's default priority. Message thread. */
    virtual void startPresetPreviewThread();
    /** Asks a running preview pass to end after its current preset, waits for it without a time
        limit and deletes it; nothing to do without one. Any thread. */
    void stopPresetPreviewThread();
    /** The last pass made, running or ended; none after a stop. Message thread. */
    juce::Thread* getPresetPreviewThread() const noexcept { return presetPreviewThread.get(); }

private:
    std::unique_ptr<juce::Thread> presetPreviewThread;
    // The preset writer stops the pass from its worker while the message thread may start one.
    juce::CriticalSection presetPreviewThreadLock;
    // End of preset preview rendering

public:
private:
    /** A copy of the prototype with random settings, bound to this stack and this controller. */
    Layer* makeBoundCopy (Layer* prototype);

    /** The controls enableControls and disableControls switch, except "getPhotoButton". */
    void setControlsEnabled (bool enabled);

    /** Joins a running preview render and shows its result; with startPending the pending request
        follows at once. */
    void finishPreviewRender (bool startPending);
    void addPendingRenderRequest (const PixelRect& region, bool showOverlay);
    void startPendingRender();
    /** Blends the working image over the preview through the working host mask (Photoshop-type hosts). */
    void blendHostMaskIntoPreview (const PixelRect* region);

protected:
    /** Waits for the preview thread and lets it go. The most-derived controller calls it in its own
        destructor: the thread calls this controller's virtuals, which must still be that class's. */
    void stopRenderThreadForDestruction();

private:
    // Preview hand-over from the render thread
    /** Hands the preview thread its picture job when it renders the whole image. */
    void preparePictureJob (RenderThread& thread, const PixelRect& region);
    /** Swaps in the picture the finished thread made; false (nothing changed) when it made none or the
        canvas would not show it as the composing path does. */
    bool showPreparedPicture (RenderThread& thread);
    /** The preview and display image shown before the last swap: the next picture is written into them. */
    SxImageRef<SxImageRgbaBytes> spareRenderedImage;
    juce::Image spareDisplayImage;
    /** The last preview's thread, shown and done with but perhaps not yet returned. */
    std::unique_ptr<RenderThread> retiredRenderThread;

    GenericAppServices* previousAppServices = nullptr;
    LayerAppServices* previousLayerServices = nullptr;
    SxToolkitHost* previousToolkitHost = nullptr;
    CanvasHost* previousCanvasHost = nullptr;
    juce::LookAndFeel* previousDefaultLookAndFeel = nullptr;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GenericAppComponent)
};

/** The process-wide controller: the first one constructed while it lives, else none. */
GenericAppComponent* getGenericAppComponent() noexcept;
