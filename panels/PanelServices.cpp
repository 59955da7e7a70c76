/*
 * Fills two global hooks with panel functions. Each install or uninstall overwrites its hook, so
 * repeating one changes nothing, and an uninstall empties the hook instead of restoring an earlier
 * value.
 */
#include "panels/PanelServices.h"

#include "layers/LayerImageListNames.h"
#include "panels/GenericImageList.h"
#include "panels/SelectSourceWizard.h"

#include "canvas/LayerItem.h"

namespace PanelServices
{
void installImageListNameLookup()
{
    setImageListNameLookup ([] (GenericImageList* list) { return list != nullptr ? list->getName() : juce::String(); });
}

void uninstallImageListNameLookup() { setImageListNameLookup ({}); }

void installSourceWizardOpener() { LayerItem::selectSourceWizardOpener() = openSelectSourceWizard; }

void uninstallSourceWizardOpener() { LayerItem::selectSourceWizardOpener() = nullptr; }
} // namespace PanelServices
