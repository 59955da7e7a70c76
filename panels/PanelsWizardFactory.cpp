/*
 * Opens wizards inside slide-ins and hands them back as plain components, so the calling layers
 * need not know their types. The caller later passes that component to getSelectedListIndex to
 * read a choice, or to releaseTileWizard to cut its link with the delegate. The slide-in owns the
 * wizard, so the caller must not delete the returned pointer or use it after the slide-in has
 * gone.
 */
#include "panels/PanelsWizardFactory.h"

#include "canvas/LayerToolMakers.h"
#include "canvas/SxPlacementTool.h"
#include "layers/PuzzlePieces/PuzzleAutoTileData.h"
#include "panels/GenericImageList.h"
#include "panels/PanelServices.h"
#include "panels/PhotoJoinerGenerateTilesWizard.h"
#include "panels/PuzzlePiecesWizard.h"
#include "panels/PuzzleSlideInComponent.h"
#include "toolkit/SxSlideIn.h"

namespace
{
// Searches depth first and returns the first match, testing a child before its descendants. The
// root itself is not tested.
GenericImageList* findList (juce::Component& root, const juce::String& name)
{
    for (auto* child : root.getChildren())
    {
        if (auto* list = dynamic_cast<GenericImageList*> (child); list != nullptr && child->getName() == name)
            return list;
        if (auto* found = findList (*child, name))
            return found;
    }
    return nullptr;
}

PanelsWizardFactory factory;
bool installed = false;
PhotoJoinerWizardFactory* previousFactory = nullptr;
} // namespace

juce::Component* PanelsWizardFactory::openTileWizard (PhotoJoinerGenerateTilesDelegate& delegate,
                                                      AutoTileData& settings,
                                                      SxSlideInComponentCallback& slideInCallback)
{
    auto* wizard = new PhotoJoinerGenerateTilesWizard (&delegate);
    wizard->attachSettings (nullptr, &settings);

    // The slide-in deletes itself, and the wizard with it, once it has slid out.
    auto* slideIn = new SxSlideInComponent ("textSxSlideInComponent", &slideInCallback);
    // Set before the panel is shown, so the wizard knows its slide-in from the moment it appears.
    wizard->slideIn = slideIn;
    slideIn->showPanel ("Auto Generate", wizard, "Apply", false);
    return wizard;
}

// Makes either kind of wizard forget its delegate and deletes nothing, as the wizard may outlive
// the delegate while it slides out. Other components are ignored.
void PanelsWizardFactory::releaseTileWizard (juce::Component& wizard)
{
    if (auto* tileWizard = dynamic_cast<PhotoJoinerGenerateTilesWizard*> (&wizard))
        tileWizard->forgetDelegate();
    else if (auto* puzzleWizard = dynamic_cast<PuzzlePiecesWizard*> (&wizard))
        puzzleWizard->forgetDelegate();
}

juce::Component* PanelsWizardFactory::openPuzzleWizard (PuzzlePiecesWizardDelegate& delegate,
                                                        PuzzleAutoTileData& settings)
{
    auto* wizard = new PuzzlePiecesWizard (&delegate);
    // The slide-in deletes itself, and the wizard with it, 1000 ms after it starts sliding out.
    auto* slideIn = new PuzzleSlideInComponent ("puzzleSlideInComponent", wizard);
    slideIn->showPanel ("Auto Generate", wizard);
    wizard->attachSettings (&settings);
    return wizard;
}

std::unique_ptr<SxPlacementTool> PanelsWizardFactory::createLayoutPlacementTool (SxPlacementToolCallback& callback)
{
    return LayerToolMakers::makePlacementTool (LayerPlacementToolKind::layoutPlacement, "layoutPlacementTool",
                                               callback);
}

int PanelsWizardFactory::getSelectedListIndex (juce::Component& wizard, const juce::String& listName)
{
    auto* list = findList (wizard, listName);
    // -1 is returned when the wizard holds no list of that name.
    return list != nullptr ? list->getSelectedIndex() : -1;
}

namespace PanelServices
{
void installWizardFactory()
{
    // Keeps previousFactory pointing at the factory found by the first install; a second pass
    // would overwrite it with this one.
    if (installed)
        return;
    installed = true;
    previousFactory = setPhotoJoinerWizardFactory (&factory);
}

void uninstallWizardFactory()
{
    if (! installed)
        return;
    installed = false;
    setPhotoJoinerWizardFactory (previousFactory);
    previousFactory = nullptr;
}
} // namespace PanelServices
