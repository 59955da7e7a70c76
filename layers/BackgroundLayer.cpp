/*
 * Draws a backdrop from the source image, a flat colour or a paper texture and lays it over the
 * result of the lower layers. render paints the chosen style into backgroundImage, which is kept
 * between calls; renderIfDirty repaints it only when needed but composes the requested region of
 * renderBuffer anew on each call. The panel's controls are given the addresses of the layer's
 * fields, and controlChanged and imageListSelectionChanged then record an undo state and request a
 * render.
 */
#include "layers/BackgroundLayer.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxToneFilters.h"
#include "layers/BackgroundStoredFields.h"
#include "layers/LayerCallback.h"
#include "layers/LayerPanelFactory.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxSlider.h"

#include <cmath>

namespace
{
const char* const paperGroup = "ScrapbookPapers";

/** The background layer reads its stored numbers as they are. */
const SxStoredFields<BackgroundLayer>& storedFields()
{
    return backgroundStoredFields<BackgroundLayer, SxStoredRead::asStored>();
}

/** trunc(strength x 255) as an alpha byte; values outside 0..1 (outside input) are held to the range. */
juce::uint8 alphaFromStrength (float strength)
{
    const float value = strength * 255.0f;
    // The negated test also sends NaN to 0. Both limits are checked before the cast, which is
    // undefined for values that do not fit. Strength 0.5 gives 127.5 and so 127.
    if (! (value > 0.0f))
        return 0;
    return value >= 255.0f ? (juce::uint8) 255 : (juce::uint8) (int) value;
}
} // namespace

BackgroundLayer::BackgroundLayer()
{
    dependsOnLowerLayers = false;
    initDefaults();
}

BackgroundLayer::~BackgroundLayer() { releaseImage (backgroundImage); }

// Alpha is the lowest byte, followed by red, green and blue, so opaque red is 0x0000ffff.
// fillWithColour depends on this order when it replaces the alpha.
juce::uint32 BackgroundLayer::packColour (juce::uint8 alpha, juce::uint8 red, juce::uint8 green, juce::uint8 blue)
{
    return (juce::uint32) alpha | ((juce::uint32) red << 8) | ((juce::uint32) green << 16) |
           ((juce::uint32) blue << 24);
}

//==============================================================================
void BackgroundLayer::imageListSelectionChanged (GenericImageList* list, int index)
{
    if (list != nullptr && list == paperList)
        choosePaper (index);

    // These run for any list, and also when choosePaper refused the index and the paper stayed the
    // same.
    pushUndoState();
    requestRender();
}

// The index counts in the order getResourceItemNames returns, so the panel's list must show the
// papers in that order. The choice is kept as a name, which is also what refreshPanels selects by.
bool BackgroundLayer::choosePaper (int index)
{
    const auto names = getResourceItemNames (paperGroup, false);

    // StringArray answers an empty name out of range: that would clear the paper.
    if (! juce::isPositiveAndBelow (index, names.size()))
        return false;

    backgroundPaper = names[index];
    return true;
}

Layer* BackgroundLayer::createNewInstance() { return new BackgroundLayer(); }

void BackgroundLayer::initDefaults()
{
    backgroundStyleMode = styleColour;
    backgroundColor = 0xffffffffu;
    backgroundStrength = 1.0f;
    backgroundPaper = "PaperTexture_01";
    backgroundPaperColor = 0xffffffffu;
    backgroundPaperTintStrength = 0.0f;

    Layer::initDefaults();
}

void BackgroundLayer::randomize() { refreshPanels(); }

juce::String BackgroundLayer::getDefaultName() { return "Background Layer"; }

juce::Component* BackgroundLayer::createToolBar (juce::Component*) { return nullptr; }

bool BackgroundLayer::usesAlternatePanelLayout() { return true; }

void BackgroundLayer::controlChanged (juce::Component*)
{
    pushUndoState();
    requestRender();
    refreshPanels();
}

void BackgroundLayer::refreshPanels()
{
    Layer::refreshPanels();

    // loadProperties and randomize may get here while no panel exists, so both pointers are tested
    // before the list is touched.
    if (panel != nullptr && paperList != nullptr)
        if (auto* factory = getLayerPanelFactory())
            factory->selectImageListItem (*paperList, backgroundPaper);
}

void BackgroundLayer::createPanels()
{
    const auto tabsBefore = panelTabs.size();
    Layer::createPanels();

    // A panel of an earlier call goes once (its tab's layout forgets deleted rows).
    delete panel;
    panel = nullptr;
    paperList = nullptr;

    // Picks the first tab that the base call appended, or tab 0 if the number of tabs did not
    // grow. The test below covers the case of no tab at all.
    const auto first = panelTabs.size() > tabsBefore ? tabsBefore : 0;
    auto* factory = getLayerPanelFactory();
    if (factory == nullptr || first >= panelTabs.size() || panelTabs[first] == nullptr)
        return;

    auto& tab = *panelTabs[first];
    prepareAdjustTab (tab);

    panel = factory->createPanel (LayerPanelKind::backgroundLayerMain, *this);
    tab.addRow (panel);
    tab.setSpaceAbove (panel, -10);

    // Controls are found by name, and a slider or segment control that the panel lacks is skipped.
    // Each gets the address of a field, so the fields must stay in place while the panel is in
    // use.
    if (auto* segment = findNamedDescendant<SxLabelSegmentController> (panel, "imageStyleSegmentController"))
        segment->setValuePointer (&backgroundStyleMode);
    if (auto* row = findNamedDescendant<SxSlider> (panel, "backgroundColorStrengthSlider"))
        row->setValuePointer (&backgroundStrength);
    factory->bindColour (*panel, "tileBackgroundColorPicker2", &backgroundColor);
    if (auto* row = findNamedDescendant<SxSlider> (panel, "imageBackgroundColorSlider"))
        row->setValuePointer (&backgroundPaperTintStrength);
    factory->bindColour (*panel, "paperTintColorPicker", &backgroundPaperColor);
    factory->setStylePointer (*panel, &backgroundStyleMode);
    paperList = factory->findImageList (*panel, "backgroundPaperImageList");

    tab.layoutRows();
    tab.relayout();
    // This has to follow the assignment of paperList, or the stored paper would not be selected in
    // the new list.
    refreshPanels();
}

void BackgroundLayer::releaseUI()
{
    Layer::releaseUI();
    // With both pointers null, refreshPanels leaves the list alone and a later createPanels has no
    // old panel to delete.
    panel = nullptr;
    paperList = nullptr;
}

void BackgroundLayer::rebuildDefaultPresets() {}

//==============================================================================
void BackgroundLayer::saveProperties (SxPropertySet& set, const LayerSaveOptions& options)
{
    Layer::saveProperties (set, options);

    writeStoredFields (set, *this, storedFields());
}

void BackgroundLayer::loadProperties (SxPropertySet& set, const LayerSaveOptions& options, LayerLoadReport* report)
{
    readStoredFields (set, *this, storedFields());

    // The fields are read first because the list selection is taken from backgroundPaper.
    refreshPanels();
    Layer::loadProperties (set, options, report);
}

void BackgroundLayer::resetForNewSourceImage (SxImageRgbaBytes* newSourceImage, bool flag)
{
    Layer::resetForNewSourceImage (newSourceImage, flag);
}

// The layer's own settings hold no positions or sizes, so a new image size changes none of them;
// render replaces backgroundImage when its size no longer matches.
void BackgroundLayer::rescaleToImage (SxImageRgbaBytes*, SxImageRgbaBytes*) {}

void BackgroundLayer::rescaleFromImage (SxImageRgbaBytes*, SxImageRgbaBytes*) {}

bool BackgroundLayer::isBackgroundLayer() { return true; }

void BackgroundLayer::backgroundHookA() {}

int BackgroundLayer::backgroundHookB() { return 0; }

//==============================================================================
PixelRect BackgroundLayer::getPaperRectangle (int paperWidth, int paperHeight, int width, int height)
{
    // A zero height would divide by zero here, and a zero width would make the aspect 0 and the
    // division by it fail.
    if (paperWidth == 0 || paperHeight == 0)
        return PixelRect::wholeImage (paperWidth, paperHeight);

    // The paper keeps its proportions and covers the whole image, overhanging on one axis. It is
    // first fitted to the width; if that leaves the height short, it is fitted to the height.
    const double aspect = (double) paperWidth / (double) paperHeight;
    double drawnWidth = (double) width;
    double drawnHeight = (double) width / aspect;

    if ((double) height > (double) width / aspect)
    {
        drawnWidth = (double) height * aspect;
        drawnHeight = (double) height;
    }

    // Half the overhang goes to each side, and right and bottom are inclusive. A 200 x 100 paper
    // on a 100 x 100 image is drawn 200 wide from -50, giving (-50, 0, 149, 99).
    const double offsetX = -(drawnWidth - (double) width) / 2.0;
    const double offsetY = -(drawnHeight - (double) height) / 2.0;
    return { (float) offsetX, (float) offsetY, (float) (offsetX + drawnWidth - 1.0),
             (float) (offsetY + drawnHeight - 1.0) };
}

void BackgroundLayer::fillWithColour()
{
    // The strength takes the place of the alpha stored in the colour, which the mask removes.
    backgroundImage->fill ((backgroundColor & 0xffffff00u) | alphaFromStrength (backgroundStrength));
}

void BackgroundLayer::drawPaper()
{
    const auto paper = SxImageRef<SxImageRgbaBytes>::adopt (loadResourceRgba (paperGroup, backgroundPaper));

    // A paper the pack does not hold (or cannot decode) falls back to the colour.
    if (paper == nullptr)
    {
        fillWithColour();
        return;
    }

    // A paper with a zero side draws nothing: the rest must not keep an earlier style's pixels.
    if (paper->width == 0 || paper->height == 0)
        backgroundImage->clear();

    const auto destination =
        getPaperRectangle (paper->width, paper->height, backgroundImage->width, backgroundImage->height);

    backgroundImage->resampleRect (*paper, PixelRect::wholeImage (paper->width, paper->height), destination, 1);

    // The tint is applied after the resampling, to the pixels already drawn. backgroundStrength
    // has no effect on a drawn paper, only on the colour fallback.
    colorizeImageRect (*backgroundImage, backgroundPaperColor, nullptr, backgroundPaperTintStrength);
}

void BackgroundLayer::render (LayerRenderContext& context)
{
    Layer::render (context);

    const int width = context.image != nullptr ? context.image->width : 0;
    const int height = context.image != nullptr ? context.image->height : 0;

    // The buffer is reused while its size matches, so each style has to overwrite or clear what an
    // earlier one left.
    if (backgroundImage == nullptr || backgroundImage->width != width || backgroundImage->height != height)
    {
        releaseImage (backgroundImage);
        backgroundImage = new SxImageRgbaBytes (width, height);
    }

    switch (backgroundStyleMode)
    {
        case styleImage:
            if (context.sourceImage != nullptr)
                backgroundImage->copyFrom (*context.sourceImage);
            break;

        case styleColour:
            fillWithColour();
            break;

        case stylePaper:
            if (backgroundPaper.isEmpty())
                fillWithColour();
            else
                drawPaper();
            break;

        default:
            // An unknown style draws nothing; cleared, so the result does not depend on earlier styles.
            backgroundImage->clear();
            break;
    }
}

SxImageRgbaBytes* BackgroundLayer::renderIfDirty (LayerRenderContext& context)
{
    if (context.image == nullptr)
        return nullptr;

    // Only the repaint of backgroundImage is skipped when nothing changed. The code below reads
    // renderBuffer in either case, so the render call must leave one allocated.
    if (dirty || renderBuffer == nullptr || renderBuffer->width != context.image->width ||
        renderBuffer->height != context.image->height)
    {
        render (context);
        dirty = false;
    }

    // Clipping works on a copy, so the caller's context.region keeps its value.
    auto region = context.region;
    clipRectToBounds (region, PixelRect::wholeImage (renderBuffer->width, renderBuffer->height));

    // When the incoming image is the source photo itself, the region starts out as zeros, so the
    // photo does not show through a translucent backdrop. Otherwise the lower layers' result is
    // copied in and stays visible where the backdrop's alpha is below 255.
    if (context.image == context.sourceImage)
        renderBuffer->fillRect (region, 0);
    else
        renderBuffer->copyRect (*context.image, region, region.left, region.top);

    if (backgroundImage != nullptr)
        renderBuffer->compositeOver (*backgroundImage, &region);

    return renderBuffer;
}
