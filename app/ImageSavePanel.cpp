/*
 * Puts the controls of a save panel over an ImageSavePanelModel and shows them inside a file
 * dialog. A menu choice goes into the model first, the controls are then read back from it, and a
 * callback brings the dialog's extension and file name into line. The accessory and that callback
 * hold the model by reference, so it must outlive the dialog. The presenter tracks the dialog
 * through a SafePointer and deletes it on destruction if it still exists.
 */
#include "app/ImageSavePanel.h"

#include "app/FileBrowserDialog.h"

namespace
{
using Element = ImageSavePanelModel::Element;

void setUpLabel (juce::Label& label, bool small)
{
    label.setEditable (false);
    label.setJustificationType (juce::Justification::centredLeft);
    // The frames are tight, the small ones 11 high, so JUCE's default label border would take room
    // from the text.
    label.setBorderSize ({});
    label.setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    label.setFont (juce::Font (small ? 10.0f : 13.0f));
}
} // namespace

ImageSavePanelAccessory::ImageSavePanelAccessory (ImageSavePanelModel& modelToUse, std::function<void()> formatChanged)
    : model (modelToUse), onFormatChanged (std::move (formatChanged))
{
    setSize (ImageSavePanelModel::accessoryWidth, ImageSavePanelModel::accessoryHeight);

    for (auto* label : { &formatLabel, &qualityLabel })
        setUpLabel (*label, false);

    for (auto* label : { &leastLabel, &bestLabel })
        setUpLabel (*label, true);

    // Item ids start at 1 because a ComboBox keeps 0 for "nothing selected"; the model works with
    // zero-based indices, so the code below uses the index calls.
    formatMenu.addItemList (ImageSavePanelModel::getFormatItems(), 1);
    formatMenu.onChange = [this]
    {
        // The model must take the choice first: both the refresh and the callback read the format,
        // extension and label it derives.
        model.selectFormatIndex (formatMenu.getSelectedItemIndex());
        updateFromModel();

        if (onFormatChanged)
            onFormatChanged();
    };

    qualitySlider.setSliderStyle (juce::Slider::LinearHorizontal);
    qualitySlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // An interval of 0 lets the slider move continuously; the range is the one setQuality clamps
    // to.
    qualitySlider.setRange (0.0, 100.0, 0.0);
    qualitySlider.setValue (model.getQuality(), juce::dontSendNotification);
    qualitySlider.onValueChange = [this] { model.setQuality (qualitySlider.getValue()); };

    addAndMakeVisible (formatLabel);
    addAndMakeVisible (formatMenu);
    addAndMakeVisible (qualityLabel);
    addAndMakeVisible (qualitySlider);
    addAndMakeVisible (leastLabel);
    addAndMakeVisible (bestLabel);

    formatLabel.setBounds (ImageSavePanelModel::getFrame (Element::formatLabel));
    formatMenu.setBounds (ImageSavePanelModel::getFrame (Element::formatMenu));
    qualityLabel.setBounds (ImageSavePanelModel::getFrame (Element::qualityLabel));
    qualitySlider.setBounds (ImageSavePanelModel::getFrame (Element::qualitySlider));
    leastLabel.setBounds (ImageSavePanelModel::getFrame (Element::leastLabel));
    bestLabel.setBounds (ImageSavePanelModel::getFrame (Element::bestLabel));
    updateFromModel();
}

void ImageSavePanelAccessory::updateFromModel()
{
    // Sent without notification because this refresh also runs inside the menu's onChange, and
    // showing the model's state is not a new choice by the user.
    formatMenu.setSelectedItemIndex (model.getSelectedFormatIndex(), juce::dontSendNotification);
    qualitySlider.setValue (model.getQuality(), juce::dontSendNotification);
    bestLabel.setText (model.getBestLabel(), juce::dontSendNotification);

    // The list type is spelled out because labels and a slider have no common pointer type to
    // deduce.
    for (auto* c : std::initializer_list<juce::Component*> { &qualityLabel, &qualitySlider, &leastLabel, &bestLabel })
        c->setVisible (model.isQualityVisible());

    // The tick marks belong to this component, not to the slider, so they have to be redrawn when
    // the quality row appears or goes.
    repaint();
}

void ImageSavePanelAccessory::paint (juce::Graphics& g)
{
    if (! qualitySlider.isVisible())
        return;

    // Eleven tick marks under the slider's track, one every ten.
    const auto track = qualitySlider.getBounds().toFloat();
    // The thumb's centre stops one radius short of each end, so the ticks are inset by the same
    // amount to line up with it.
    const float inset = (float) getLookAndFeel().getSliderThumbRadius (qualitySlider);
    g.setColour (juce::Colours::darkgrey);

    for (int i = 0; i <= 10; ++i)
    {
        // For the slider at x 71 and 160 wide, a thumb radius of 8 would put tick 0 at 79, tick 5
        // at 151 and tick 10 at 223.
        const float x = track.getX() + inset + (track.getWidth() - 2.0f * inset) * (float) i / 10.0f;
        g.drawLine (x, track.getBottom() - 4.0f, x, track.getBottom(), 1.0f);
    }
}

//==============================================================================
DialogSavePanelPresenter::~DialogSavePanelPresenter() { delete openDialog.getComponent(); }

FileBrowserDialog* DialogSavePanelPresenter::getOpenDialog() const
{
    // The member is a pointer to a plain Component, hence the cast; once the dialog is deleted the
    // SafePointer is null, and so is the result.
    return dynamic_cast<FileBrowserDialog*> (openDialog.getComponent());
}

juce::Component* DialogSavePanelPresenter::show (ImageSavePanelModel& model, juce::Component& owner, Completion done)
{
    // Has to come before the options are filled: it selects the current format's item and settles
    // the extension and name read below.
    model.configure();

    FileBrowserDialog::Options options;
    options.title = model.getTitle();
    options.mode = FileBrowserDialog::Mode::saveFile;
    options.startFolder = model.getDirectory();
    options.proposedName = model.getNameFieldStringValue();
    options.extensions = { model.getExtension() };

    // The accessory reaches the dialog through this holder, which the dialog outlives.
    auto dialogHolder = std::make_shared<juce::Component::SafePointer<FileBrowserDialog>>();
    options.accessory =
        std::make_unique<ImageSavePanelAccessory> (model,
                                                   [&model, dialogHolder]
                                                   {
                                                       // The accessory is built before the dialog that
                                                       // receives it, so the holder is empty at first and
                                                       // is filled after construction; until then a format
                                                       // change has no dialog to update.
                                                       if (auto* dialog = dialogHolder->getComponent())
                                                       {
                                                           dialog->setExtensions ({ model.getExtension() });
                                                           // Fetches what the user has typed, so the extension
                                                           // goes on that text and not on the model's older
                                                           // name. With "cat.jpg" typed and PNG picked, the
                                                           // model takes "cat.jpg", turns it into "cat.png" and
                                                           // hands that back to the dialog.
                                                           model.nameFieldEdited (dialog->getFileName());
                                                           // The model took the format before the name: put the new extension on the name.
                                                           model.fileTypeChanged();
                                                           dialog->setFileName (model.getNameFieldStringValue());
                                                       }
                                                   });

    auto* dialog = new FileBrowserDialog (std::move (options), std::move (done));
    *dialogHolder = dialog;
    // This pointer does not keep the dialog alive; it turns null if the dialog is deleted
    // elsewhere, which keeps the destructor from deleting it twice.
    openDialog = dialog;
    dialog->showOver (&owner);
    return dialog;
}
