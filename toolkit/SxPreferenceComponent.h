#pragma once

#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

class SxCheckbox;
class SxLabelColorPicker;

/** The preferences sheet's content, laid out for 450 x 235: where the save panel starts, whether
    tooltips show, the canvas background colour and a button that rebuilds the factory presets.

    Its state comes from the host's user settings file when it is built; every change is written
    there and saved at once (there is no apply step). A save that fails keeps the change in memory and
    is reported once per panel through the host. Message thread only. */
class SxPreferenceComponent : public SxComponent,
                              public juce::Button::Listener,
                              public SxControlChangedCallback,
                              public SxColorPickerCallback
{
public:
    SxPreferenceComponent();
    ~SxPreferenceComponent() override;

    /** "Done" goes on to the host's controlChanged; "rebuildButton" rebuilds the default presets. */
    void buttonClicked (juce::Button* button) override;

    /** A checkbox or the colour row changed: store it, save, and repaint the main component. */
    void controlChanged (juce::Component* sender) override;

    /** The colour row's value: alpha | red << 8 | green << 16 | blue << 24. */
    juce::uint32 backgroundColour = 0;

    SxCheckbox* useImageLocationCheckbox = nullptr;
    SxCheckbox* useSaveLocationCheckbox = nullptr;
    SxCheckbox* showTooltipsCheckbox = nullptr;

    SxLabelColorPicker* getColourRow() const noexcept { return colourRow; }
    juce::Button* getRebuildButton() const noexcept { return rebuildButton; }
    juce::Button* getDoneButton() const noexcept { return doneButton; }

private:
    void saveSettings (juce::PropertiesFile& settings);

    SxLabelColorPicker* colourRow = nullptr;
    juce::Button* rebuildButton = nullptr;
    juce::Button* doneButton = nullptr;
    bool saveFailureReported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxPreferenceComponent)
};
