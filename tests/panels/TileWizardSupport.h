#pragma once

// What the tile wizard tests share: a real collage on coffee.png with its panels, the wizard factory
// installed, and a layer that counts its regenerations and hears its slide-in close.

#include "TilePanelsSupport.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxSharedRandom.h"
#include "layers/PhotoJoinerWizardFactory.h"
#include "panels/PhotoJoinerGenerateTilesWizard.h"
#include "panels/PhotoJoinerGenerateTilesWizardPopoverUI.h"
#include "toolkit/SxPanelComponent.h"
#include "toolkit/SxScroller.h"
#include "toolkit/SxSlideIn.h"
#include "toolkit/SxThreeImageButton.h"

#include <map>

namespace tessaly::test
{
/** The real collage layer, counting what the wizard and its slide-in make it do. */
struct CountingCollage : public PhotoJoiner
{
    void generateFromWizard (bool apply) override
    {
        ++generations;
        applyFlags.add (apply);
        fadeColoursSeen.push_back (settings->paperFadeColor);
        PhotoJoiner::generateFromWizard (apply);
    }
    void slideInClosed (SxSlideInComponent* s) override
    {
        closings.add ("closed");
        PhotoJoiner::slideInClosed (s);
    }
    void slideInDismissed (SxSlideInComponent* s) override
    {
        closings.add ("dismissed");
        PhotoJoiner::slideInDismissed (s);
    }

    int generations = 0;
    juce::Array<bool> applyFlags;
    std::vector<SxColourBytes> fadeColoursSeen;
    juce::StringArray closings;
};

/** Every field of a generator record as text, for comparing records field by field. */
inline std::map<std::string, std::string> fieldsOf (const AutoTileData& s)
{
    const auto f = [] (float v) { return juce::String (v, 6).toStdString(); };
    return { { "tileRatio", std::to_string (s.tileRatio) },
             { "tileSize", f (s.tileSize) },
             { "extraTiles", f (s.extraTiles) },
             { "tileSizeShift", f (s.tileSizeShift) },
             { "seed", f (s.seed) },
             { "imageVariation", f (s.imageVariation) },
             { "colorVariation", f (s.colorVariation) },
             { "imageShift", f (s.imageShift) },
             { "saturateShift", f (s.saturateShift) },
             { "tileRotation", f (s.tileRotation) },
             { "curl", f (s.curl) },
             { "photoShift", f (s.photoShift) },
             { "paperTexture", f (s.paperTexture) },
             { "paperTextureScale", f (s.paperTextureScale) },
             { "grain", f (s.grain) },
             { "paperFade", f (s.paperFade) },
             { "paperFadeColor", std::to_string (s.paperFadeColor.toPixel()) },
             { "tileShape", s.tileShape.toStdString() } };
}

/** The tile positions and sizes, for telling whether a layout changed. */
inline std::vector<juce::String> tileLayout (const PhotoJoiner& layer)
{
    std::vector<juce::String> out;
    for (auto* t : layer.tiles)
        out.push_back (juce::String (t->center.x) + "," + juce::String (t->center.y) + " " + juce::String (t->scale.x) +
                       "x" + juce::String (t->scale.y));
    return out;
}

/** The collage on coffee.png, laid out once by a render, with the panels' wizard factory installed. */
struct WizardOnCollage : public LayerOnPhoto<CountingCollage>
{
    WizardOnCollage()
    {
        PanelServices::installWizardFactory();
        seedSystemRandom (65);
        render();
    }
    ~WizardOnCollage()
    {
        // A wizard still open is cut off from the layer and taken down with its slide-in.
        if (layer != nullptr)
            layer->releaseUI();
        delete slideIn.getComponent();
        PanelServices::uninstallWizardFactory();
    }

    /** Presses "Auto Generate" in the main panel and returns the wizard it opened. */
    PhotoJoinerGenerateTilesWizard* open()
    {
        auto* button = find<juce::Button> (layer->mainPanel, "autoGenerateButton");
        if (button == nullptr)
            return nullptr;
        button->triggerClick();
        pumpUntil ([this] { return layer->tileWizard != nullptr; }, 2000);
        wizard = dynamic_cast<PhotoJoinerGenerateTilesWizard*> (layer->tileWizard.getComponent());
        slideIn = wizard != nullptr ? wizard->slideIn.getComponent() : nullptr;
        return wizard;
    }

    PhotoJoinerGenerateTilesWizardPopoverUI& popover() const { return *wizard->popover; }
    SxSlider* slider (const char* name) const { return popover().findSlider (name); }

    /** Waits until the slide-in has reported and deleted itself. */
    bool waitUntilGone() const
    {
        return pumpUntil ([this] { return slideIn == nullptr; }, 3000);
    }

    /** Opens the list, picks the item, lets the list close and its report arrive. */
    static void pick (GenericImageList& list, int index)
    {
        openAndSettle (list);
        list.buttonClicked (list.getItemButtons()[(size_t) index]);
        if (list.isOpen())
            list.closeList();
        finishClosing (list);
        list.timerCallback (GenericImageList::reportPickTimer);
        pumpFor (30);
    }

    /** Draws the collage as it stands into test-output. */
    juce::File writeCollage (const char* fileName)
    {
        render();
        pumpFor (20);
        return layer->workImage != nullptr ? writeImageForReview (layer->workImage->createJuceImage(), fileName)
                                           : juce::File();
    }

    int undos() const { return host.pushUndoStateCount; }

    PhotoJoinerGenerateTilesWizard* wizard = nullptr;
    juce::Component::SafePointer<SxSlideInComponent> slideIn;
};

/** The index of a named item of the resource group "Shapes", or -1. */
inline int shapeIndex (const juce::String& name) { return getResourceItemNames ("Shapes", false).indexOf (name); }
} // namespace tessaly::test
