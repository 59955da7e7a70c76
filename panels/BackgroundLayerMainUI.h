#pragma once

#include "panels/GenericImageListCallback.h"
#include "panels/LayerPanelParts.h"
#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

/** The background layer's panel: the style (photo, colour, paper) and the controls of the chosen one.
    256 x 110. The layer binds the controls to its fields; the panel passes the reports on. */
class BackgroundLayerMainUI : public SxUIComponent,
                              public SxControlChangedCallback,
                              public GenericImageListCallback,
                              public juce::Slider::Listener,
                              public SxColorPickerCallback
{
public:
    BackgroundLayerMainUI();
    ~BackgroundLayerMainUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    /** Refreshes every bound control, then, once the style is bound, shows that style's controls. */
    void updateFromModel() override;
    void controlChanged (juce::Component* control) override;
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    void sliderValueChanged (juce::Slider* slider) override;
    void colorChanged (juce::Component* picker, juce::uint32 colour) override;

    /** The layer's backgroundStyleMode (not owned); none until the layer binds it. */
    int* stylePointer = nullptr;

    juce::Component* mainTab = nullptr;
    LayerPanelParts::BackgroundControls controls;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BackgroundLayerMainUI)
};
