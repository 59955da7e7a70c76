/*
 * Routes a checkbox's displayed state through one replaceable, program-wide function, and turns
 * the delivered message into a call on the puzzle layer.
 */
#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"

namespace
{
CheckboxStatePresenter& installedPresenter()
{
    // Constructed empty on first call, so installing works even during another source file's
    // static initialisation.
    static CheckboxStatePresenter presenter;
    return presenter;
}
} // namespace

void setCheckboxStatePresenter (CheckboxStatePresenter presenter) { installedPresenter() = std::move (presenter); }

void presentCheckboxState (juce::Component& checkbox, bool checked)
{
    // An empty function tests false; then a component that is no juce::Button stays unchanged.
    if (auto& presenter = installedPresenter())
        presenter (checkbox, checked);
    else if (auto* button = dynamic_cast<juce::Button*> (&checkbox))
        button->setToggleState (checked, juce::dontSendNotification);
}

PuzzlePiecesAdjustMoveImageCheckboxCallback::PuzzlePiecesAdjustMoveImageCheckboxCallback (
    juce::WeakReference<Layer> puzzleLayer)
    : LayerMessage (std::move (puzzleLayer))
{
}

void PuzzlePiecesAdjustMoveImageCheckboxCallback::deliver (PuzzlePieces& puzzle) { puzzle.showMoveImageChecked(); }
