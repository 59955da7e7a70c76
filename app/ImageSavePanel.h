#pragma once

#include "app/ImageSavePanelModel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class FileBrowserDialog;

//==============================================================================
/** The save panel's 253 x 90 accessory: the format menu and the quality row of the model. */
class ImageSavePanelAccessory : public juce::Component
{
public:
    /** formatChanged runs after the model has taken a new menu choice. */
    ImageSavePanelAccessory (ImageSavePanelModel& model, std::function<void()> formatChanged);

    /** The controls show the model again. */
    void updateFromModel();

    void paint (juce::Graphics& g) override;

    juce::Label formatLabel { "formatLabel", "Format" }, qualityLabel { "qualityLabel", "Quality" },
        leastLabel { "leastLabel", "Least" }, bestLabel { "bestLabel", "Best" };
    juce::ComboBox formatMenu { "fileTypes" };
    juce::Slider qualitySlider { "compressionFactor" };

private:
    ImageSavePanelModel& model;
    std::function<void()> onFormatChanged;
};

//==============================================================================
/** Shows the save panel for a model; the controller's one way to ask for a file to save, which
    tests answer with a presenter of their own. */
class SavePanelPresenter
{
public:
    virtual ~SavePanelPresenter() = default;

    /** done(ok, file) is called once, from the message loop, unless the presenter goes first. */
    using Completion = std::function<void (bool ok, const juce::File& chosen)>;

    /** Configures the model and shows the panel over the owner's window; returns the shown panel
        (the component the caller makes modal), or none. */
    virtual juce::Component* show (ImageSavePanelModel& model, juce::Component& owner, Completion done) = 0;
};

/** The real panel: a FileBrowserDialog titled from the model, with the accessory under the browser. */
class DialogSavePanelPresenter : public SavePanelPresenter
{
public:
    ~DialogSavePanelPresenter() override;

    juce::Component* show (ImageSavePanelModel& model, juce::Component& owner, Completion done) override;

    /** The open dialog; none when it has answered. */
    FileBrowserDialog* getOpenDialog() const;

private:
    juce::Component::SafePointer<juce::Component> openDialog;
};
