// The one place where the program installs what the libraries below it leave open. In order:
//   1. the canvas's layer rows as the layers' UI factory (installLayerItemFactory)
//   2. the toolkit checkbox as the presenter of a layer checkbox's state (setCheckboxStatePresenter)
//   3. the build's named resources, "icon_png" (setNamedResourceLookup)
//   4. the image lists' component names for the layers (PanelServices::installImageListNameLookup)
//   5. the news and the promotion from the build's server in the online slot (setOnlineSlot)
//   6. the layer rows' source-image wizard (PanelServices::installSourceWizardOpener)
//   7. the presets library's preset files as the preset slot's object (setPresetSlot)
//   8. the layers' settings panels (PanelServices::installLayerPanelFactory)
//   9. the information window as the layers' info opener (setSxInfoWizardOpener)
//  10. the collage layers' wizards (PanelServices::installWizardFactory)
// Later parts of the program add their factories here (wizards, the info opener). The named
// pictures go into the image table before main.

#include "app/EmbeddedImages.h"
#include "app/ProgramServices.h"

#include "app/PresetSlot.h"
#include "canvas/LayerItem.h"
#include "layers/LayerUIFactory.h"
#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"
#include "online/OnlineContent.h"
#include "online/SxInfoWizardController.h"
#include "panels/PanelServices.h"
#include "presets/PresetLibrary.h"
#include "toolkit/SxCheckbox.h"

#include <cstdlib>
#include <utility>

namespace
{
const bool namedPicturesRegistered = []
{
    registerEmbeddedImages (embeddedImageTable());
    return true;
}();

bool installed = false;
LayerUIFactory* previousLayerUIFactory = nullptr;
OnlineSlotFactory previousOnlineSlot;
PresetSlotFactory previousPresetSlot;
SxInfoWizardOpener* previousInfoWizardOpener = nullptr;

void presentCheckbox (juce::Component& control, bool checked)
{
    if (auto* checkbox = dynamic_cast<SxCheckbox*> (&control))
        checkbox->setChecked (checked);
    else if (auto* button = dynamic_cast<juce::Button*> (&control))
        button->setToggleState (checked, juce::dontSendNotification);
}
} // namespace

void installProgramServices()
{
    juce::ignoreUnused (namedPicturesRegistered);

    if (installed)
        return;

    installed = true;
    previousLayerUIFactory = getLayerUIFactory();
    installLayerItemFactory();
    setCheckboxStatePresenter (presentCheckbox);
    setNamedResourceLookup (findProgramResource);
    PanelServices::installImageListNameLookup();
    previousOnlineSlot = setOnlineSlot (makeOnlineSlot (OnlineEndpoints::fromBuildSettings()));
    PanelServices::installSourceWizardOpener();
    previousPresetSlot = setPresetSlot ([] { return std::make_unique<PresetLibrary>(); });
    PanelServices::installLayerPanelFactory();
    previousInfoWizardOpener = setSxInfoWizardOpener (&SxInfoWizardControllerOpener::getInstance());
    PanelServices::installWizardFactory();

    static const bool atExit = std::atexit (uninstallProgramServices) == 0;
    juce::ignoreUnused (atExit);
}

void uninstallProgramServices()
{
    if (! installed)
        return;

    installed = false;
    PanelServices::uninstallWizardFactory();
    setSxInfoWizardOpener (std::exchange (previousInfoWizardOpener, nullptr));
    PanelServices::uninstallLayerPanelFactory();
    setPresetSlot (std::exchange (previousPresetSlot, {}));
    PanelServices::uninstallSourceWizardOpener();
    setOnlineSlot (std::exchange (previousOnlineSlot, {}));
    PanelServices::uninstallImageListNameLookup();
    setNamedResourceLookup ({});
    setCheckboxStatePresenter ({});
    setLayerUIFactory (previousLayerUIFactory);
    previousLayerUIFactory = nullptr;
}
