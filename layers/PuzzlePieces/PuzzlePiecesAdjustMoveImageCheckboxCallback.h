#pragma once

#include "layers/Layer.h"
#include "layers/LayerMessage.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"

#include <functional>

/** Shows a checkbox checked or not without reporting a change; the toolkit installs the one that matches
    its checkbox. Without one a framework button shows the state as its toggle. */
using CheckboxStatePresenter = std::function<void (juce::Component& checkbox, bool checked)>;

/** Installs the presenter (an empty function removes it). */
void setCheckboxStatePresenter (CheckboxStatePresenter presenter);

/** Shows the state through the installed presenter. */
void presentCheckboxState (juce::Component& checkbox, bool checked);

/** Posted by the piece generator after it built the pieces; delivered (see LayerMessage), the layer's
    "moveImageCheckbox" shows its moveImageChecked state. The retry while the stack renders matters here:
    the generator that posted this may not have finished. */
class PuzzlePiecesAdjustMoveImageCheckboxCallback
    : public LayerMessage<PuzzlePiecesAdjustMoveImageCheckboxCallback, PuzzlePieces>
{
public:
    explicit PuzzlePiecesAdjustMoveImageCheckboxCallback (juce::WeakReference<Layer> puzzleLayer);
    ~PuzzlePiecesAdjustMoveImageCheckboxCallback() override = default;

    void deliver (PuzzlePieces& puzzle);
};
