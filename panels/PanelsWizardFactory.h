#pragma once

#include "layers/PhotoJoinerWizardFactory.h"

/** The panels' wizards for the collage layers: the tile wizard shown in a slide-in over the settings
    column, and the lookup of a wizard's image lists. */
class PanelsWizardFactory : public PhotoJoinerWizardFactory
{
public:
    juce::Component* openTileWizard (PhotoJoinerGenerateTilesDelegate& delegate, AutoTileData& settings,
                                     SxSlideInComponentCallback& slideInCallback) override;
    void releaseTileWizard (juce::Component& wizard) override;
    int getSelectedListIndex (juce::Component& wizard, const juce::String& listName) override;

    // Puzzle wizard
    juce::Component* openPuzzleWizard (PuzzlePiecesWizardDelegate& delegate, PuzzleAutoTileData& settings) override;
    std::unique_ptr<SxPlacementTool> createLayoutPlacementTool (SxPlacementToolCallback& callback) override;
};
