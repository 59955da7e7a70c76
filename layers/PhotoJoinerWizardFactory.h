#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
class Component;
}

struct AutoTileData;
struct PuzzleAutoTileData;
class PhotoJoinerGenerateTilesDelegate;
class PuzzlePiecesWizardDelegate;
class SxPlacementToolCallback;
class SxSlideInComponentCallback;
class SxPlacementTool;
class SxTool;

/** Opens the collage's tile wizard. The panels and toolkit install the real one; without one the
    "autoGenerateButton" opens nothing. */
class PhotoJoinerWizardFactory
{
public:
    virtual ~PhotoJoinerWizardFactory() = default;

    /** A new wizard that edits settings in place and reports to the delegate, shown as the content of a
        new slide-in named "textSxSlideInComponent" (title "Auto Generate", button "Apply", flag 0) that
        reports its closing to slideInCallback and owns the wizard. Returns the wizard, or none; the slide-in
        deletes it when it closes, so callers hold it by a SafePointer. */
    virtual juce::Component* openTileWizard (PhotoJoinerGenerateTilesDelegate& delegate, AutoTileData& settings,
                                             SxSlideInComponentCallback& slideInCallback) = 0;

    /** Makes a tile or puzzle wizard this factory opened forget its delegate (and a tile wizard its
        slide-in's callback), so a layer that goes away while it is open is never reached again. */
    virtual void releaseTileWizard (juce::Component& wizard) { juce::ignoreUnused (wizard); }

    /** The puzzle's wizard over settings (edited in place), reporting to the delegate, shown titled
        "Auto Generate" in a new slide-in named "puzzleSlideInComponent" that owns it and deletes it when
        it closes. Returns the wizard's component, whose descendants include "inverseButton",
        "inverseLabel" and "conformShapeImageList", or none. */
    virtual juce::Component* openPuzzleWizard (PuzzlePiecesWizardDelegate& delegate, PuzzleAutoTileData& settings)
    {
        juce::ignoreUnused (delegate, settings);
        return nullptr;
    }

    /** The selected index (-1 for none) of the image list of that name inside a wizard this factory opened. */
    virtual int getSelectedListIndex (juce::Component& wizard, const juce::String& listName)
    {
        juce::ignoreUnused (wizard, listName);
        return -1;
    }

    /** The puzzle's layout tool "layoutPlacementTool" bound to callback: select-all shortcut on, resize
        handles off, hover outline on, presses outside every placement reported. None without a canvas. */
    virtual std::unique_ptr<SxPlacementTool> createLayoutPlacementTool (SxPlacementToolCallback& callback)
    {
        juce::ignoreUnused (callback);
        return nullptr;
    }
};

/** Installs the factory (not owned; none removes it) and returns the one before. */
PhotoJoinerWizardFactory* setPhotoJoinerWizardFactory (PhotoJoinerWizardFactory* factory);
PhotoJoinerWizardFactory* getPhotoJoinerWizardFactory();
