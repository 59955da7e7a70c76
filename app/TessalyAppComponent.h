#pragma once

#include "app/GenericAppComponent.h"

//==============================================================================
/** This product's controller: a layer-based puzzle editor with a tool strip, six layers at most and a
    host plug-in installer. It only answers the product hooks; it adds no state. */
class TessalyAppComponent : public GenericAppComponent
{
public:
    TessalyAppComponent() = default;
    ~TessalyAppComponent() override;

    void initialise() override;
    void createUserInterface() override;

    /** The program's prototypes (once per run), with the puzzle prototype as the one style. */
    void registerLayerTypes() override;

    juce::String getResourcePackName() override;
    bool canDetectHost() override;
    bool isLayerBased() override;
    int getMaxLayerCount() override;
    juce::String getProductName() override;
    juce::String getBundleIdentifier() override;
    juce::Rectangle<int> getWorkingImageBounds() override;
    bool usesToolTabBar() override;
    bool hasPluginInstaller() override;
    /** The pack's "Layer_Presets" group into the effect presets folder (through the preset slot). */
    void installFactoryPresets (bool force) override;

    /** A background layer under the generic default style. */
    void addDefaultLayers() override;

    // Photo output
    /** Saves only with a visible effect layer; otherwise the "NoLayerAlert" and nothing rendered. */
    void savePhoto() override;
    /** True when a visible layer other than the photo and the background layers is in the stack
        (by the layers' class names; the user's own names play no part). */
    bool hasVisibleEffectLayer();

    // Product information page
    /** Opens getProductInfoUrl in the browser. */
    void showProductInfo() override;
    /** "https://" + the maker's web host + the product's page; empty without a web host. */
    static juce::String getProductInfoUrl();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TessalyAppComponent)
};
