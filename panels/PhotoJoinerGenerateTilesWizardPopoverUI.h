#pragma once

#include "panels/GenericImageListCallback.h"
#include "toolkit/SxColorPickerCallback.h"
#include "toolkit/SxComponent.h"

class GenericImageList;
class LayerColorPicker;
class SxImageButton;
class SxScroller;
class SxSlider;

/** The tile wizard's settings panel, 253 x 600: a title strip with the reset and grid buttons over a
    kinetic scroller that holds the generator's controls. It passes every report on to the wizard that
    owns it; the wizard binds the controls to the layer's settings. */
class PhotoJoinerGenerateTilesWizardPopoverUI : public SxUIComponent,
                                                public juce::Button::Listener,
                                                public GenericImageListCallback,
                                                public juce::Slider::Listener,
                                                public SxColorPickerCallback
{
public:
    PhotoJoinerGenerateTilesWizardPopoverUI();
    ~PhotoJoinerGenerateTilesWizardPopoverUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void buttonClicked (juce::Button* button) override;
    void imageListSelectionChanged (GenericImageList* list, int index) override;
    /** Only the fifteen generator sliders reach the wizard. */
    void sliderValueChanged (juce::Slider* slider) override;
    void colorChanged (juce::Component* picker, juce::uint32 colour) override;
    /** Refreshes every bound control, also those inside the scroller. */
    void updateFromModel() override;

    /** The slider row of that component name among the fifteen, or none. */
    SxSlider* findSlider (const juce::String& name) const;

    /** The names of the fifteen generator sliders, top to bottom. */
    static const juce::StringArray& sliderNames();

    juce::Component* mainTab = nullptr;
    SxImageButton* resetImageButton = nullptr;
    SxImageButton* gridImageButton = nullptr;
    SxScroller* scroller = nullptr;
    SxComponent* scrollerInsideComponent = nullptr;
    GenericImageList* aspectImageList = nullptr;
    GenericImageList* shapeImageList = nullptr;
    LayerColorPicker* paperFadeColorPicker = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PhotoJoinerGenerateTilesWizardPopoverUI)
};
