#pragma once

// What the tile-panel tests share: the panel services installed, the product pack, a toolkit host, and
// real collage and background layers on coffee.png in a layer stack whose host counts undo states and
// renders, with their panels made by their own createPanels.

#include "harness/TestHarness.h"
#include "layers/BackgroundLayer.h"
#include "layers/LayerManager.h"
#include "layers/LayerPanelFactory.h"
#include "layers/LayerRefreshTarget.h"
#include "layers/PhotoJoiner.h"
#include "layers_support/TestLayerHost.h"
#include "panels/BackgroundLayerMainUI.h"
#include "panels/GenericImageList.h"
#include "panels/ImageListTestSupport.h"
#include "panels/LayerColorPicker.h"
#include "panels/PanelServices.h"
#include "panels/PhotoJoinerMainUI.h"
#include "panels/PhotoJoinerMainUI2.h"
#include "panels/PhotoJoinerMultiSelectUI.h"
#include "panels/PhotoJoinerSelectUI.h"
#include "toolkit/EditableNumber.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabelSegmentController.h"
#include "toolkit/SxLabelSlider.h"
#include "toolkit/SxLabelSliderButton.h"
#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit_support/RecordingHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace tessaly::test
{
struct CountingRefreshes : public LayerRefreshTarget
{
    void refreshFromLayer() override { ++count; }
    int count = 0;
};

/** Records what a panel tells its owner, by component name. */
struct RecordingOwner : public SxUIComponentCallback
{
    void controlChanged (juce::Component* control) override
    {
        reports.add (control != nullptr ? control->getName() : "<none>");
    }
    void imageListSelectionChanged (GenericImageList* list, int index) override
    {
        reports.add ((list != nullptr ? list->getName() : "<none>") + ":" + juce::String (index));
    }
    juce::StringArray reports;
};

/** The panel factory and image-list names installed, the product pack served, a toolkit host. */
struct PanelServicesInstalled
{
    PanelServicesInstalled()
    {
        PanelServices::installLayerPanelFactory();
        PanelServices::installImageListNameLookup();
    }
    ~PanelServicesInstalled()
    {
        PanelServices::uninstallImageListNameLookup();
        PanelServices::uninstallLayerPanelFactory();
    }

    ScopedPack pack { ScopedPack::productPack() };
    /** A headless toolkit host unless a test already put one on the desktop. */
    std::unique_ptr<RecordingHost> toolkitHost =
        SxToolkitHost::getInstance() == nullptr ? std::make_unique<RecordingHost>() : nullptr;
};

template <typename T>
T* find (juce::Component* root, const juce::String& name)
{
    return findNamedDescendant<T> (root, name);
}

/** A layer of type L on coffee.png (480 x 320) in a stack, with its panels made. */
template <typename L>
struct LayerOnPhoto : public PanelServicesInstalled
{
    LayerOnPhoto()
    {
        const auto file = juce::ImageFileFormat::loadFrom (getPhoto ("coffee.png"));
        photo = makeSxImage<SxImageRgbaBytes> (file);
        photo->resizeImage (480, 320, 1);
        host.photo = photo.get();
        manager.callback = &host;
        layer = new L();
        layer->layerCallback = &host;
        layer->refreshTargets.push_back (&refreshes);
        manager.appendLayer (layer);
        layer->createPanels();
    }

    ~LayerOnPhoto() { layer->releaseUI(); }

    /** Renders the layer on its own (the collage lays its tiles out the first time). */
    void render()
    {
        LayerRenderContext context;
        context.image = photo.get();
        context.sourceImage = photo.get();
        context.scale = 480.0f / 1024.0f;
        layer->render (context);
    }

    int renders() const { return (int) host.startRenderCalls.size() + host.requestRenderCount; }

    SxMainTabComponent* tab() const { return layer->getPanelTabs().empty() ? nullptr : layer->getPanelTabs().front(); }

    TestLayerHost host;
    SxImageRef<SxImageRgbaBytes> photo;
    LayerManager manager;
    L* layer = nullptr;
    CountingRefreshes refreshes;
};

using CollageOnPhoto = LayerOnPhoto<PhotoJoiner>;
using BackgroundOnPhoto = LayerOnPhoto<BackgroundLayer>;
} // namespace tessaly::test
