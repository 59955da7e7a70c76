#pragma once

#include "layers/Layer.h"
#include "toolkit/SxUIComponentCallback.h"

class SxUIComponent;

/** The effect layer directly above the photo that replaces it with a background: the photo itself
    (style 0), a plain colour of adjustable opacity (style 1) or a tinted paper of the resource group
    "ScrapbookPapers" (style 2). The layers above draw over it. */
class BackgroundLayer : public Layer, public SxUIComponentCallback
{
public:
    enum Style
    {
        styleImage = 0,
        styleColour = 1,
        stylePaper = 2
    };

    BackgroundLayer();
    ~BackgroundLayer() override;

    juce::String getClassName() const override { return "BackgroundLayer"; }

    /** The paper list's pick; any other list only records the edit and renders. */
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    Layer* createNewInstance() override;
    void initDefaults() override;
    /** The background is never randomised. */
    void randomize() override;
    juce::String getDefaultName() override;
    juce::Component* createToolBar (juce::Component* parent) override;
    bool usesAlternatePanelLayout() override;
    /** The "Adjust" tab with the background panel bound to the layer's fields, made through the
        installed panel factory (none without one). */
    void createPanels() override;
    /** Deletes the panel tabs with the panel, and forgets the panel and its paper list. */
    void releaseUI() override;
    void controlChanged (juce::Component* sender) override;
    void refreshPanels() override;
    void rebuildDefaultPresets() override;
    void saveProperties (SxPropertySet& set, const LayerSaveOptions& options) override;
    void loadProperties (SxPropertySet& set, const LayerSaveOptions& options,
                         LayerLoadReport* report = nullptr) override;
    void resetForNewSourceImage (SxImageRgbaBytes* newSourceImage, bool flag) override;
    void rescaleToImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    void rescaleFromImage (SxImageRgbaBytes* from, SxImageRgbaBytes* to) override;
    bool isBackgroundLayer() override;
    void render (LayerRenderContext& context) override;
    /** Directly above the photo the region holds the background alone; elsewhere the running image
        with the background over it. */
    SxImageRgbaBytes* renderIfDirty (LayerRenderContext& context) override;

    virtual void backgroundHookA();
    virtual int backgroundHookB();

    /** Picks the index-th paper of "ScrapbookPapers"; an index outside the group keeps the paper. True
        when a paper was chosen. */
    bool choosePaper (int index);

    /** Where a paper of the given size is drawn to cover an image of the given size, centred, its
        overflow cut off on both sides (in doubles); a paper with a zero side keeps its own rectangle. */
    static PixelRect getPaperRectangle (int paperWidth, int paperHeight, int width, int height);

    /** Colours are packed as pixels are: alpha in the low byte, then red, green and blue. */
    static juce::uint32 packColour (juce::uint8 alpha, juce::uint8 red, juce::uint8 green, juce::uint8 blue);

    //==============================================================================
    int32_t backgroundStyleMode = styleColour;
    juce::uint32 backgroundColor = 0xffffffffu;
    float backgroundStrength = 1.0f;
    juce::String backgroundPaper = "PaperTexture_01";
    juce::uint32 backgroundPaperColor = 0xffffffffu;
    float backgroundPaperTintStrength = 0.0f;
    /** The rendered background at the running image's size, owned. */
    SxImageRgbaBytes* backgroundImage = nullptr;
    /** The panel's paper list while the panel exists (set by the panel's builder). */
    GenericImageList* paperList = nullptr;
    /** The settings panel while the layer's UI exists; owned by its panel tab. */
    SxUIComponent* panel = nullptr;

private:
    void fillWithColour();
    void drawPaper();
};
