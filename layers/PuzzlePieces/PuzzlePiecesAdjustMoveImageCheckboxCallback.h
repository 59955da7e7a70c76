#pragma once

#include "layers/Layer.h"

#include <functional>

/** Shows a checkbox checked or not without reporting a change; the toolkit installs the one that matches
    its checkbox. Without one a framework button shows the state as its toggle. */
using CheckboxStatePresenter = std::function<void (juce::Component& checkbox, bool checked)>;

/** Installs the presenter (an empty function removes it). */
void setCheckboxStatePresenter (CheckboxStatePresenter presenter);

/** Shows the state through the installed presenter. */
void presentCheckboxState (juce::Component& checkbox, bool checked);

/** Posted by the piece generator after it built the pieces: on the message thread the layer's
    "moveImageCheckbox" shows its moveImageChecked state. A layer gone by then is skipped. */
class PuzzlePiecesAdjustMoveImageCheckboxCallback : public juce::CallbackMessage
{
public:
    explicit PuzzlePiecesAdjustMoveImageCheckboxCallback (juce::WeakReference<Layer> puzzleLayer);
    ~PuzzlePiecesAdjustMoveImageCheckboxCallback() override = default;

    void messageCallback() override;

    juce::WeakReference<Layer> layer;
};
