#pragma once

namespace juce
{
class Component;
}

class GenericImageList;

/** How the tile wizard reaches the layer whose generator settings it edits. */
class PhotoJoinerGenerateTilesDelegate
{
public:
    virtual void controlChanged (juce::Component* control) {}
    virtual void imageListSelectionChanged (GenericImageList* list, int index) {}
    /** Lay the tiles out again from the settings. The wizard always passes false: its "Apply" button only
        closes it, the tiles already showing the last change. */
    virtual void generateFromWizard (bool apply) = 0;

protected:
    // Implementers are never deleted through this interface.
    ~PhotoJoinerGenerateTilesDelegate() = default;
};
