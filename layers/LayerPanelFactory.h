#pragma once

#include "imaging/SxLight.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class GenericImageList;
class SxMainTabComponent;
class SxUIComponent;
class SxUIComponentCallback;

/** The settings panels the effect layers place in their "Adjust" tab. */
enum class LayerPanelKind
{
    tileMain,            // the "Auto Generate" button (also the puzzle's main panel)
    tileBackground,      // the collage's background and tile-background controls
    tileSelect,          // the look of the selected tiles
    tileMultiSelect,     // the variations of a multiple selection
    backgroundLayerMain, // the background layer's style, paper and colour controls
    // Puzzle layer panels
    puzzleMultiSelect, // the rotation, location and image shifts of a multiple selection
    puzzleSelect,      // the look of the selected pieces and their front, back and grid buttons
    puzzleBackground   // texture, bevel and the pieces' background colour
};

/** Makes the layers' settings panels and does what only the panels' own types can do. This library
    sits below the panels, so the panels install the real maker at start-up; without one a layer makes
    no panels and every pointer to one stays none. */
class LayerPanelFactory
{
public:
    virtual ~LayerPanelFactory() = default;

    /** A new panel of that kind, sized and laid out, reporting to owner; the caller owns it. */
    virtual SxUIComponent* createPanel (LayerPanelKind kind, SxUIComponentCallback& owner) = 0;

    /** Binds the colour control of that name among the panel's descendants to a colour field; false
        when there is none. */
    virtual bool bindColour (juce::Component& panel, const juce::String& name, SxColourBytes* field) = 0;
    virtual bool bindColour (juce::Component& panel, const juce::String& name, juce::uint32* field) = 0;

    /** Gives a background panel the style field that decides which of its controls show. */
    virtual void setStylePointer (SxUIComponent& panel, int32_t* style) = 0;

    /** The image list of that name among the panel's descendants, or none. */
    virtual GenericImageList* findImageList (juce::Component& panel, const juce::String& name) = 0;

    /** Selects the item of that name in the list, without telling its owner. */
    virtual void selectImageListItem (GenericImageList& list, const juce::String& itemName) = 0;
};

/** Installs the factory (not owned; none removes it) and returns the one before. */
LayerPanelFactory* setLayerPanelFactory (LayerPanelFactory* factory);
LayerPanelFactory* getLayerPanelFactory();

/** Sets a layer's first tab up as the "Adjust" tab: its scroller, name and two-picture tab button. */
void prepareAdjustTab (SxMainTabComponent& tab);

/** The first descendant of root (depth first, root excluded) named name that is a T, or none. A
    labelled slider and the framework slider inside it share their name, so the type tells them apart. */
template <typename T>
T* findNamedDescendant (juce::Component* root, const juce::String& name)
{
    if (root == nullptr)
        return nullptr;

    for (auto* child : root->getChildren())
    {
        if (child->getName() == name)
            if (auto* found = dynamic_cast<T*> (child))
                return found;
        if (auto* found = findNamedDescendant<T> (child, name))
            return found;
    }
    return nullptr;
}
