#pragma once

#include "imaging/SxImageRgbaBytes.h"

namespace juce
{
class Component;
}

class GenericImageList;

/** How the puzzle's auto-generate wizard reaches the layer whose settings it edits. */
class PuzzlePiecesWizardDelegate
{
public:
    /** Lay the pieces out again from the settings: a preview, or with apply the wizard's "Apply". */
    virtual void generateFromWizard (bool apply) = 0;
    /** The wizard's slide-in was closed or dismissed without Apply. */
    virtual void puzzleWizardClosed() = 0;
    virtual void controlChanged (juce::Component* control) { juce::ignoreUnused (control); }
    virtual void imageListSelectionChanged (GenericImageList* list, int index) { juce::ignoreUnused (list, index); }
    /** A custom shape the user chose, as an 8-bit mask handed over to the delegate. */
    virtual void customShapeLoaded (SxImageAlphaByte* mask, juce::Component* button)
    {
        juce::ignoreUnused (button);
        SxImageRef<SxImageAlphaByte>::adopt (mask).reset();
    }
    virtual ~PuzzlePiecesWizardDelegate() = default;
};
