#pragma once

class SxPopoverComboBox;

/** Told which row of a pop-over list was chosen, or that the list was dismissed. */
class SxPopoverComboBoxCallback
{
public:
    virtual void popoverItemChosen (SxPopoverComboBox* popover, int index) = 0;
    virtual void popoverClosed (SxPopoverComboBox* popover) {}

protected:
    // Implementers are never deleted through this interface.
    ~SxPopoverComboBoxCallback() = default;
};
