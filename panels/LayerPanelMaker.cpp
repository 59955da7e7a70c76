// The layers' settings panels, made for the layers below through the factory they call.

#include "layers/LayerPanelFactory.h"
#include "panels/BackgroundLayerMainUI.h"
#include "panels/GenericImageList.h"
#include "panels/LayerColorPicker.h"
#include "panels/PanelServices.h"
#include "panels/PhotoJoinerMainUI.h"
#include "panels/PhotoJoinerMainUI2.h"
#include "panels/PhotoJoinerMultiSelectUI.h"
#include "panels/PhotoJoinerSelectUI.h"
#include "panels/PuzzlePiecesMainUI2.h"
#include "panels/PuzzlePiecesMultiSelectUI.h"
#include "panels/PuzzlePiecesSelectUI.h"

namespace
{
// Creates each settings panel by kind, then reaches into it by component name to bind colours and
// find lists. It holds no state of its own, so one static instance serves all layers.
class LayerPanelMaker : public LayerPanelFactory
{
public:
    // The caller receives a raw pointer and no copy is kept here, so the panel's lifetime is up to
    // the caller and the parent it is added to.
    SxUIComponent* createPanel (LayerPanelKind kind, SxUIComponentCallback& owner) override
    {
        SxUIComponent* panel = nullptr;
        switch (kind)
        {
            case LayerPanelKind::tileMain:
                panel = new PhotoJoinerMainUI();
                break;
            case LayerPanelKind::tileBackground:
                panel = new PhotoJoinerMainUI2();
                break;
            case LayerPanelKind::tileSelect:
                panel = new PhotoJoinerSelectUI();
                break;
            case LayerPanelKind::tileMultiSelect:
                panel = new PhotoJoinerMultiSelectUI();
                break;
            case LayerPanelKind::backgroundLayerMain:
                panel = new BackgroundLayerMainUI();
                break;
            case LayerPanelKind::puzzleMultiSelect:
                panel = new PuzzlePiecesMultiSelectUI();
                break;
            case LayerPanelKind::puzzleSelect:
                panel = new PuzzlePiecesSelectUI();
                break;
            case LayerPanelKind::puzzleBackground:
                panel = new PuzzlePiecesMainUI2();
                break;
        }
        // A kind that matches no case leaves the panel null, and null is returned.
        if (panel != nullptr)
            panel->ownerCallback = &owner;
        return panel;
    }

    bool bindColour (juce::Component& panel, const juce::String& name, SxColourBytes* field) override
    {
        auto* picker = findNamedDescendant<LayerColorPicker> (&panel, name);
        if (picker == nullptr)
            return false;
        // A picker has two binding slots, bytes and packed word. Clearing the one not in use
        // leaves the picker tied to this field alone.
        picker->boundColour = nullptr;
        picker->bindColour (field);
        return true;
    }

    bool bindColour (juce::Component& panel, const juce::String& name, juce::uint32* field) override
    {
        auto* picker = findNamedDescendant<LayerColorPicker> (&panel, name);
        if (picker == nullptr)
            return false;
        // Without this, an earlier byte binding would win: updateFromModel applies boundBytes
        // after the base refresh, and selector changes would still be written to the old field.
        picker->bindColour (nullptr);
        picker->boundColour = field;
        return true;
    }

    // Stores the address, not the value, so the integer must outlive the panel's use of it. Panels
    // of other types are left alone.
    void setStylePointer (SxUIComponent& panel, int32_t* style) override
    {
        if (auto* tile = dynamic_cast<PhotoJoinerMainUI2*> (&panel))
            tile->stylePointer = style;
        else if (auto* background = dynamic_cast<BackgroundLayerMainUI*> (&panel))
            background->stylePointer = style;
    }

    GenericImageList* findImageList (juce::Component& panel, const juce::String& name) override
    {
        return findNamedDescendant<GenericImageList> (&panel, name);
    }

    void selectImageListItem (GenericImageList& list, const juce::String& itemName) override
    {
        list.setSelectedItemName (itemName);
    }
};

LayerPanelMaker maker;
LayerPanelFactory* previousFactory = nullptr;
bool installed = false;
} // namespace

namespace PanelServices
{
void installLayerPanelFactory()
{
    // A second install would record maker as its own predecessor, and uninstalling would then put
    // maker back instead of the earlier factory.
    if (installed)
        return;
    installed = true;
    previousFactory = setLayerPanelFactory (&maker);
}

void uninstallLayerPanelFactory()
{
    // Without a prior install, previousFactory is null, and going on would replace whatever
    // factory is currently set with null.
    if (! installed)
        return;
    installed = false;
    setLayerPanelFactory (previousFactory);
    previousFactory = nullptr;
}
} // namespace PanelServices
