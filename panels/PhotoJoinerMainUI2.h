#pragma once

#include "panels/GenericImageListCallback.h"
#include "panels/LayerPanelParts.h"
#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxControlChangedCallback.h"

/** The collage's background panel: the tile-background colour, and the collage's background as the
    photo, a plain colour with a strength, or a tinted paper. 256 x 144. The layer binds the controls
    to its fields; the panel passes the reports on and shows the controls of the bound style. */
class PhotoJoinerMainUI2 : public SxUIComponent,
                           public SxColorPickerCallback,
                           public SxControlChangedCallback,
                           public GenericImageListCallback,
                           public juce::Slider::Listener
{
public:
    PhotoJoinerMainUI2();
    ~PhotoJoinerMainUI2() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    /** Refreshes every bound control, then, once the style is bound, shows that style's controls. */
    void updateFromModel() override;
    void colorChanged (juce::Component* picker, juce::uint32 colour) override;
    void controlChanged (juce::Component* control) override;
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    void sliderValueChanged (juce::Slider* slider) override;

    /** The layer's backgroundStyleMode (not owned); none until the layer binds it. */
    int* stylePointer = nullptr;

    juce::Component* mainTab = nullptr;
    LayerColorPicker* tileBackgroundColorPicker = nullptr;
    juce::Label* tileBackgroundLabel = nullptr;
    LayerPanelParts::BackgroundControls controls;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoJoinerMainUI2)
};
