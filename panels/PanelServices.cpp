#include "panels/PanelServices.h"

#include "layers/LayerImageListNames.h"
#include "panels/GenericImageList.h"

namespace PanelServices
{
void installImageListNameLookup()
{
    setImageListNameLookup ([] (GenericImageList* list) { return list != nullptr ? list->getName() : juce::String(); });
}

void uninstallImageListNameLookup() { setImageListNameLookup ({}); }
} // namespace PanelServices
