#pragma once

namespace juce
{
class ComboBox;
}

/** Told when the selection of a toolkit combo box changes. */
class SxComboBoxCallback
{
public:
    virtual ~SxComboBoxCallback() = default;

    virtual void comboBoxChanged (juce::ComboBox* comboBox) {}
};
