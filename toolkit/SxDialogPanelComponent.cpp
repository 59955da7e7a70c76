/*
 * Puts a strip on a panel only when buildDialogStrip is called; the same inset image serves as all
 * three parts of the tile.
 */
#include "toolkit/SxDialogPanelComponent.h"

#include "toolkit/HorizontalTileComponent.h"
#include "toolkit/SxUiImages.h"

SxDialogPanelComponent::SxDialogPanelComponent() : SxPanelComponent (false, false) {}

void SxDialogPanelComponent::buildDialogStrip()
{
    const auto inset = SxUiImages::get ("panel.inset.centre");
    auto* strip = new HorizontalTileComponent (inset, inset, inset);
    addAndMakeVisible (strip);
    sx::setBounds (*strip, "0, 0, left+parent.width, top+27");
}
