#pragma once

#include <juce_core/juce_core.h>

class Layer;
class SxPopoverComboBox;

/** The layers panel's way to the main controller: a layer's controls, the add-layer list and the
    layer preset dialog. The bodies here are the defaults the controller keeps. */
class LayerControllerDelegate
{
public:
    virtual ~LayerControllerDelegate() = default;

    /** Never called by the panel. */
    virtual int unusedDelegateHook() { return 0; }
    virtual Layer* createLayerFromPrototype (Layer* prototype)
    {
        juce::ignoreUnused (prototype);
        return nullptr;
    }
    /** Fills the effect panel for the layer; none empties it. */
    virtual void showLayerControls (Layer* layer) { juce::ignoreUnused (layer); }
    virtual void fillAddLayerMenu (SxPopoverComboBox* popover) { juce::ignoreUnused (popover); }
    virtual void addLayerMenuItemChosen (SxPopoverComboBox* popover, int index) { juce::ignoreUnused (popover, index); }
    virtual void showSaveLayerPresetDialog() {}
    virtual juce::StringArray getExtraDuplicateMenuItems() { return {}; }
    virtual bool isExtraDuplicateMenuItemActive (int index)
    {
        juce::ignoreUnused (index);
        return true;
    }
    virtual void extraDuplicateMenuItemChosen (int index) { juce::ignoreUnused (index); }
};
