/*
 * Answers the product hooks of GenericAppComponent with fixed values and sets up the layer
 * prototypes and the starting layers. Prototypes must be registered before the default layers are
 * added, because both steps look them up by class name and pass on silently when none matches.
 */
#include "app/TessalyAppComponent.h"

#include "layers/Layer.h"
#include "layers/LayerRegistry.h"
#include "layers/LayerTypeRegistration.h"

// Stops the thread while this class's overrides are still in force; after this body, virtual calls
// reach the base versions.
TessalyAppComponent::~TessalyAppComponent() { stopRenderThreadForDestruction(); }

void TessalyAppComponent::initialise() { GenericAppComponent::initialise(); }

void TessalyAppComponent::createUserInterface() { GenericAppComponent::createUserInterface(); }

void TessalyAppComponent::registerLayerTypes()
{
    GenericAppComponent::registerLayerTypes();
    ::registerLayerTypes();

    // Runs after both registrations, so a prototype from either can be found.
    for (auto* prototype : getLayerPrototypes())
    {
        if (prototype->getClassName() == "PuzzlePiecesPro")
        {
            addStyle (prototype);
            break;
        }
    }
}

juce::String TessalyAppComponent::getResourcePackName() { return "Tessaly"; }
bool TessalyAppComponent::canDetectHost() { return true; }
bool TessalyAppComponent::isLayerBased() { return true; }
int TessalyAppComponent::getMaxLayerCount() { return 6; }
juce::String TessalyAppComponent::getProductName() { return "Tessaly Pro"; }
juce::String TessalyAppComponent::getBundleIdentifier() { return "com.korvalab.tessalypro"; }
juce::Rectangle<int> TessalyAppComponent::getWorkingImageBounds() { return { 0, 0, 1400, 1400 }; }
bool TessalyAppComponent::usesToolTabBar() { return true; }
bool TessalyAppComponent::hasPluginInstaller() { return true; }

void TessalyAppComponent::addDefaultLayers()
{
    // The background goes in before the base class adds its own default layers.
    for (auto* prototype : getLayerPrototypes())
    {
        if (prototype->getClassName() == "BackgroundLayer")
        {
            addLayer (prototype, false);
            break;
        }
    }

    GenericAppComponent::addDefaultLayers();
}
