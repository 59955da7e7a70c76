#include "canvas/CancelCropDialogMessage.h"

#include "canvas/CropController.h"
#include "toolkit/SxCallOutBox.h"

CancelCropDialogMessage::CancelCropDialogMessage (SxControlChangedCallback* ownerToTell, CropController* cropPanel)
    : owner (ownerToTell), panel (cropPanel)
{
}

void CancelCropDialogMessage::messageCallback()
{
    if (panel == nullptr)
        return;

    // The path a click outside takes: the owner hears the dismissal, never the Apply button.
    if (auto* callOut = panel->findParentComponentOfClass<SxCallOutBox>())
    {
        callOut->modalClickOutside();
        return;
    }

    if (owner != nullptr)
        owner->controlChanged (panel.getComponent());
}
