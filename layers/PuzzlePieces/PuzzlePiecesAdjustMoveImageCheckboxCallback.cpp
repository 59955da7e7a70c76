#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"

#include "layers/PuzzlePieces/PuzzlePieces.h"

namespace
{
CheckboxStatePresenter& installedPresenter()
{
    static CheckboxStatePresenter presenter;
    return presenter;
}
} // namespace

void setCheckboxStatePresenter (CheckboxStatePresenter presenter) { installedPresenter() = std::move (presenter); }

void presentCheckboxState (juce::Component& checkbox, bool checked)
{
    if (auto& presenter = installedPresenter())
        presenter (checkbox, checked);
    else if (auto* button = dynamic_cast<juce::Button*> (&checkbox))
        button->setToggleState (checked, juce::dontSendNotification);
}

PuzzlePiecesAdjustMoveImageCheckboxCallback::PuzzlePiecesAdjustMoveImageCheckboxCallback (
    juce::WeakReference<Layer> puzzleLayer)
    : layer (std::move (puzzleLayer))
{
}

void PuzzlePiecesAdjustMoveImageCheckboxCallback::messageCallback()
{
    if (auto* puzzle = dynamic_cast<PuzzlePieces*> (layer.get()))
        puzzle->showMoveImageChecked();
}
