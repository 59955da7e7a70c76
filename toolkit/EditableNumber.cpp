/*
 * Turns a label into a small text editor on click, and joins such a field to a slider. Ending the
 * edit copies the text to the label, hides the editor and reports the text with its limited number
 * to the callback. The slider row is that callback: it converts the number to a slider value, and
 * every refresh writes the slider's value back into both label and editor. Owners hear of a change
 * at the end of a drag or when editing finishes, not on each step.
 */
#include "toolkit/EditableNumber.h"

#include "toolkit/SxColorComponent.h"
#include "toolkit/SxLabel.h"

#include <cmath>
#include <cstdlib>

namespace
{
const juce::Colour captionColour (250, 250, 250), hoverCaptionColour (87, 195, 211);
// Right and bottom count from the box's own left and top, so in a parent of 36 by 18 the box is 36
// by 18.
const char* const fillParent = "0, 0, left + parent.width, top + parent.height";

SxColorComponent* addBox (juce::Component& field, juce::uint32 colour)
{
    auto* box = new SxColorComponent();
    box->setColorValue (colour);
    field.addAndMakeVisible (box);
    sx::setBounds (*box, fillParent);
    return box;
}
} // namespace

EditableNumber::EditableNumber (const juce::String& text, EditableNumberCallback* callbackToUse)
    : SxComponent (juce::String()), callback (callbackToUse), initialText (text)
{
    // Children added later lie in front, so both boxes come first and stay behind the text.
    hoverBox = addBox (*this, 0x414141ff);
    editBox = addBox (*this, 0xffffffff);
    editBox->setVisible (false);

    numberLabel = new SxLabel ({}, initialText);
    addAndMakeVisible (numberLabel);
    sx::setBounds (*numberLabel, fillParent);
    numberLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    numberLabel->setJustificationType (juce::Justification::right);
    numberLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    // The label covers the whole field and receives the clicks itself; listening to it brings them
    // to mouseUp.
    numberLabel->addMouseListener (this, true);

    editor = new juce::TextEditor ("EditableNumberTextEditor");
    editor->setMultiLine (false, true);
    editor->addListener (this);
    editor->setBorder ({ 0, 0, 0, 0 });
    editor->setText (initialText, false);
    addChildComponent (editor);
    sx::setBounds (*editor, fillParent);
    editor->applyFontToAllText (editor->getFont().withHeight (12.0f));
    editor->setSelectAllWhenFocused (true);
    // Four characters are enough for the default limits, such as "-100" or "+100".
    editor->setInputRestrictions (4, "0123456789+-");
}

EditableNumber::~EditableNumber()
{
    // The children are not deleted here, so they must forget this object first, or a later event
    // would call into a destroyed listener.
    editor->removeListener (this);
    numberLabel->removeMouseListener (this);
}

void EditableNumber::setRange (double newMinimum, double newMaximum)
{
    minimum = (int) newMinimum;
    maximum = (int) newMaximum;
}

int EditableNumber::getNumber()
{
    // "+12" reads as 12, "5-3" as 5, and an empty text or a lone sign as 0, which is then limited
    // like any other number.
    const int n = std::atoi (editor->getText().toRawUTF8());
    // If the limits are reversed, the upper one is raised to the minimum: 10 and 5 always give 10.
    return juce::jlimit (minimum, juce::jmax (minimum, maximum), n);
}

bool EditableNumber::isEditing() const { return editor->isVisible(); }

void EditableNumber::mouseUp (const juce::MouseEvent&)
{
    // The editor starts from the label's text and must be visible before it can take the focus.
    // Taking the focus selects everything, so typing replaces the old number.
    editBox->setVisible (true);
    editor->setText (numberLabel->getText(), true);
    editor->setVisible (true);
    editor->grabKeyboardFocus();
}

void EditableNumber::textEditorReturnKeyPressed (juce::TextEditor&) { endEditing (true); }
void EditableNumber::textEditorFocusLost (juce::TextEditor&) { endEditing (false); }

void EditableNumber::endEditing (bool byReturn)
{
    const auto text = editor->getText();
    // The label takes the text as typed, not yet limited: "999" stays until a refresh overwrites
    // it.
    numberLabel->setText (text, juce::dontSendNotification);
    editor->setVisible (false);

    // The callback may refresh the field; nothing of it is read after the report but the box.
    juce::Component::SafePointer<EditableNumber> self (this);

    if (callback != nullptr)
    {
        if (byReturn)
            callback->numberEntered (text, getNumber());
        else
            callback->numberEditingFinished (text, getNumber());
    }

    // The callback may also have deleted the field, in which case self is null.
    if (self != nullptr)
        editBox->setVisible (false);
}

//==============================================================================
SxLabelSliderPro::SxLabelSliderPro (const juce::String& name, juce::Component* bubbleParent,
                                    const juce::String& caption)
    : SxSlider (name, bubbleParent)
{
    setBounds ("0, 0, left + parent.width, top + 34");

    captionLabel = new SxLabel ("SxLabelSliderProLabel", caption);
    captionLabel->setFont (juce::Font (12.0f, juce::Font::plain));
    captionLabel->setColour (juce::Label::textColourId, captionColour);
    addAndMakeVisible (captionLabel);
    captionLabel->setBounds (0, 0, 80, 23);
    captionLabel->setJustificationType (juce::Justification::right);
    captionLabel->setInterceptsMouseClicks (false, false);
    captionLabel->addMouseListener (this, false);

    // In a row 300 wide the slider spans 80 to 259, leaving 4 pixels before the number field,
    // which starts at 263.
    sx::setBounds (*slider, "80, -4, parent.width - 41, top + 34");

    numberField = new EditableNumber ("+0", this);
    addAndMakeVisible (numberField);
    numberField->setBounds ("parent.width - 1 - 36, 2, left + 36, top + 18");
    numberField->hoverBox->setVisible (false);
    // The number label, editor and slider take the mouse over their own areas, so the row listens
    // to them to keep its hover look there.
    numberField->numberLabel->addMouseListener (this, false);
    numberField->editor->addMouseListener (this, false);
    slider->addMouseListener (this, false);

    // Values are reported during the drag so that the number keeps up with the thumb; the owner's
    // listener is told separately in sliderDragEnded.
    slider->setChangeNotificationOnlyOnRelease (false);
    slider->setPopupDisplayEnabled (false, false, nullptr);
}

SxLabelSliderPro::~SxLabelSliderPro()
{
    captionLabel->removeMouseListener (this);
    numberField->numberLabel->removeMouseListener (this);
    numberField->editor->removeMouseListener (this);
    slider->removeMouseListener (this);
}

void SxLabelSliderPro::updateFromModel()
{
    // The base class runs first because the number is read from the slider.
    SxSlider::updateFromModel();
    refreshNumber();
}

void SxLabelSliderPro::addSliderListener (juce::Slider::Listener* listener) { sliderListener = listener; }

void SxLabelSliderPro::sliderValueChanged (juce::Slider*) { refreshNumber(); }

void SxLabelSliderPro::sliderDragEnded (juce::Slider*)
{
    if (sliderListener != nullptr)
        sliderListener->sliderValueChanged (slider);
}

void SxLabelSliderPro::numberEditingFinished (const juce::String& text, int number)
{
    // The value is set before the listener is told, so the listener does not find the old one.
    // Return alone takes the numberEntered path, which does not tell the listener.
    setValueFromNumber (text, number);

    if (sliderListener != nullptr)
        sliderListener->sliderValueChanged (slider);
}

void SxLabelSliderPro::setValueFromNumber (const juce::String&, int number)
{
    // A typed 25 becomes 0.25 in percent mode and 25.0 otherwise.
    slider->setValue (percentMode ? number / 100.0 : (double) number, juce::sendNotificationAsync);
    updateFromModel();
}

void SxLabelSliderPro::setValue (double value, juce::NotificationType notification)
{
    slider->setValue (value, notification);
    // Refreshes directly, since a call with dontSendNotification brings no sliderValueChanged to
    // do it.
    refreshNumber();
}

void SxLabelSliderPro::setRange (double newMinimum, double newMaximum, double step)
{
    slider->setRange (newMinimum, newMaximum, step);
    // A maximum of 1.0 or less selects percent mode, so a range of -1 to 1 is typed and shown as
    // -100 to 100, while -50 to 50 stays as it is.
    setNumberRange (newMaximum <= 1.0, newMinimum, newMaximum);
    refreshNumber();
}

void SxLabelSliderPro::setNumberRange (bool percent, double newMinimum, double newMaximum)
{
    percentMode = percent;
    slider->setRange (newMinimum, newMaximum, 0.0);
    const int scale = percentMode ? 100 : 1;
    numberField->setRange ((double) ((int) newMinimum * scale), (double) ((int) newMaximum * scale));
}

void SxLabelSliderPro::refreshNumber()
{
    if (slider == nullptr)
        return;

    // In percent mode 0.125 shows as 13 and -0.125 as -13; otherwise the fraction is cut off, so
    // 7.9 shows as 7.
    const double v = slider->getValue();
    // Halves go away from zero here, unlike the slider bubble.
    const int n = percentMode ? (int) std::round (v * 100.0) : (int) v;
    const auto text = juce::String (n);
    // Both texts are set without notification, so a refresh is not taken for an edit.
    numberField->numberLabel->setText (text, juce::dontSendNotification);
    numberField->editor->setText (text, false);
}

void SxLabelSliderPro::mouseMove (const juce::MouseEvent&)
{
    captionLabel->setColour (juce::Label::textColourId, hoverCaptionColour);
    numberField->hoverBox->setVisible (true);
}

void SxLabelSliderPro::mouseExit (const juce::MouseEvent&)
{
    // Moving from one listened-to child to another also ends the hover look; the next mouseMove
    // turns it on again.
    numberField->hoverBox->setVisible (false);
    captionLabel->setColour (juce::Label::textColourId, captionColour);
}
