#include "layers/PuzzlePieces/PuzzlePiecesAdjustMoveImageCheckboxCallback.h"

#include "layers/LayerMessageRetry.h"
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
    auto* puzzle = dynamic_cast<PuzzlePieces*> (layer.get());
    if (puzzle == nullptr)
        return;

    // Never while the stack still renders: the generator that posted this may not have finished.
    if (retryAfterRender (*puzzle,
                          [again = layer] { (new PuzzlePiecesAdjustMoveImageCheckboxCallback (again))->post(); }))
        return;

    puzzle->showMoveImageChecked();
}
