#pragma once

#include "toolkit/SxSlider.h"

class SxColorComponent;
class SxLabel;

/** Told when a typed number is committed: by Return, then again when the editor loses the focus. */
class EditableNumberCallback
{
public:
    virtual ~EditableNumberCallback() = default;
    virtual void numberEntered (const juce::String& text, int number) = 0;
    virtual void numberEditingFinished (const juce::String& text, int number) = 0;
};

//==============================================================================
/** A click-to-edit integer field: a label that turns into a small editor of at most four characters
    from "0123456789+-"; Return or leaving the field commits the number, limited to the range. */
class EditableNumber : public SxComponent, public juce::Button::Listener, public juce::TextEditor::Listener
{
public:
    EditableNumber (const juce::String& initialText, EditableNumberCallback* callback);
    ~EditableNumber() override;

    /** Both limits cut toward zero. */
    virtual void setRange (double minimum, double maximum);
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}

    /** The editor's text read as atoi reads it, limited to the range. */
    virtual int getNumber();

    void textEditorTextChanged (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}

    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;

    bool isEditing() const;

    SxLabel* numberLabel;
    juce::TextEditor* editor;
    EditableNumberCallback* callback;
    SxColorComponent* hoverBox;
    SxColorComponent* editBox;
    juce::String initialText;
    int minimum = -100, maximum = 100;

private:
    void endEditing (bool byReturn);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditableNumber)
};

//==============================================================================
/** A labelled slider with a number field on its right. It writes its model on every step of a drag
    and tells its one owner's listener at the end of the drag or when a typed number is committed. */
class SxLabelSliderPro : public SxSlider, public EditableNumberCallback
{
public:
    SxLabelSliderPro (const juce::String& name, juce::Component* bubbleParent, const juce::String& caption);
    ~SxLabelSliderPro() override;

    void updateFromModel() override;
    /** Keeps this one listener (replacing an earlier one); it hears of changes through this row. */
    void addSliderListener (juce::Slider::Listener* listener) override;
    void sliderValueChanged (juce::Slider*) override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}

    void sliderDragEnded (juce::Slider*) override;
    void numberEditingFinished (const juce::String& text, int number) override;
    void numberEntered (const juce::String& text, int number) override { setValueFromNumber (text, number); }
    virtual void setValueFromNumber (const juce::String& text, int number);
    virtual void setValue (double value, juce::NotificationType notification);
    virtual void setRange (double minimum, double maximum, double step);
    virtual void setNumberRange (bool percent, double minimum, double maximum);
    virtual void refreshNumber();

    SxLabel* captionLabel;
    EditableNumber* numberField;
    bool percentMode = true;
    juce::Slider::Listener* sliderListener = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxLabelSliderPro)
};
