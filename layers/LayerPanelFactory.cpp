#include "layers/LayerPanelFactory.h"

#include "toolkit/SxMainTabComponent.h"
#include "toolkit/SxUiImages.h"

namespace
{
LayerPanelFactory* installedPanelFactory = nullptr;
}

LayerPanelFactory* setLayerPanelFactory (LayerPanelFactory* factory)
{
    return std::exchange (installedPanelFactory, factory);
}

LayerPanelFactory* getLayerPanelFactory() { return installedPanelFactory; }

void prepareAdjustTab (SxMainTabComponent& tab)
{
    tab.buildScroller (5, 3);
    const auto normal = SxUiImages::get ("tab.home.normal");
    const auto pressed = SxUiImages::get ("tab.home.pressed");
    // The tab sizes itself to half the first picture; setting it clears the page name, so the name follows.
    tab.addHomeTabButton (normal, pressed, pressed);
    tab.setName ("Adjust");
    tab.buildScroller (-3, 3);
}
