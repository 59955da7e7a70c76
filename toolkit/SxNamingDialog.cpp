/*
 * Shows a panel that slides down from above the main component, asks for a name and slides back up
 * once a button or key has closed it. buttonClicked starts the slide-out and records the button,
 * and changeListenerCallback acts on that choice when the animation has ended. Ok posts a message
 * that gives the text to the callback and then deletes the dialog; Cancel deletes it without
 * telling the callback.
 */
#include "toolkit/SxNamingDialog.h"

#include "toolkit/SxEasing.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxToolkitHost.h"

SxNamingDialog::SxNamingDialog (const juce::String& name, SxNamingDialogCallback* callbackToUse,
                                const juce::String& prompt)
    : callback (callbackToUse)
{
    setName (name);

    auto* host = SxToolkitHost::getInstance();

    if (host != nullptr)
        if (auto* main = host->getMainComponent())
            main->addAndMakeVisible (this, -1);

    // Starts 400 wide and 150 high at y -151, so its bottom edge lies one pixel above the parent's
    // top.
    setBounds ("(parent.width / 2) - (width / 2), -151, left+400, top+150");
    setTitle ({});
    buildPanel();

    auto* label = new juce::Label ("savePresetLabel", prompt);
    label->setFont (juce::Font (12.0f, juce::Font::plain));
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setJustificationType (juce::Justification::centred);
    label->setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    label->setSize (190, 23);
    label->setCentreRelative (0.5f, 0.3f);

    nameBox = new juce::TextEditor ("presetNameBox");
    addAndMakeVisible (nameBox);
    sx::setBounds (*nameBox, "parent.width / 2 - (width / 2), 60, left+220, top+25");
    // Lets Escape and Return pass from the text box up to this dialog's keyPressed.
    nameBox->setEscapeAndReturnKeysConsumed (false);
    nameBox->setInputRestrictions (maximumLength, allowedCharacters);
    nameBox->grabKeyboardFocus();

    // The box ends at 60 + 25 = 85, so the buttons start at 97. In a width of 400, Cancel covers
    // 124 to 195 and Ok 205 to 276, leaving a gap of 10 around the centre.
    const int buttonY = nameBox->getBottom() + 12;

    doneButton = new SxRoundRectangleButton ("savePresetDoneButton", "Ok", {}, 3, 0xd4c34fff, 0xd4c34fff, 0xd4c451ff,
                                             0xc0b03dff);
    addAndMakeVisible (doneButton);
    doneButton->addListener (this);
    doneButton->setBounds (getWidth() / 2 + 5, buttonY, 71, 22);

    cancelButton = new SxRoundRectangleButton ("cancelPresetDoneButton", "Cancel", {}, 3, 0x4b4b4bff, 0x4b4b4bff,
                                               0xd4c34fff, 0x3b3b3bff);
    addAndMakeVisible (cancelButton);
    cancelButton->addListener (this);
    cancelButton->setBounds (getWidth() / 2 - 76, buttonY, 71, 22);

    // Drops the positioner so that a change of the parent's size can't pull the panel back to its
    // starting expression while it is being animated. The slide then ends at -151 + 150 - 24 =
    // -25, with the top 25 pixels still out of view.
    setPositioner (nullptr);
    const auto b = getBounds();
    animator.animateComponent (this, b.withY (b.getY() + b.getHeight() - 24), 450, false, SxEaseType::backOut, 1.0f,
                               0.0, 0.0);

    if (host != nullptr)
        host->beginModalPanel (this, 1);
}

SxNamingDialog::~SxNamingDialog()
{
    animator.removeChangeListener (this);

    // The base deletes the buttons later, when a focused button would still tell this listener.
    for (auto* button : { doneButton, cancelButton })
        if (button != nullptr)
            button->removeListener (this);
}

// Both keys take the same path as a click, so they have no effect during a slide, yet they are
// still consumed.
bool SxNamingDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress (juce::KeyPress::escapeKey))
    {
        buttonClicked (cancelButton);
        return true;
    }

    if (key == juce::KeyPress (juce::KeyPress::returnKey))
    {
        buttonClicked (doneButton);
        return true;
    }

    return false;
}

void SxNamingDialog::buttonClicked (juce::Button* button)
{
    // A set clickedButton means the dialog is already closing, so the first choice stands. Clicks
    // during the slide-in are dropped as well.
    if (button == nullptr || clickedButton != nullptr || animator.isAnimating (this))
        return;

    setPositioner (nullptr);
    const auto b = getBounds();
    // From y -25 this goes to -25 - 150 - 47 = -222, well clear of the parent's top edge.
    animator.animateComponent (this, b.withY (b.getY() - b.getHeight() - 47), 400, false, SxEaseType::backIn, 1.0f, 0.5,
                               0.5);
    juce::Component::unfocusAllComponents();
    clickedButton = button;

    // Listening only from now on: the animator's message about creating the slide-out task went out
    // to nobody, so the first message here is the one about its end.
    animator.addChangeListener (this);

    if (auto* host = SxToolkitHost::getInstance())
        host->endModalPanel (this);
}

void SxNamingDialog::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (clickedButton == nullptr || animator.isAnimating (this))
        return;

    animator.removeChangeListener (this);

    if (clickedButton == doneButton)
    {
        // The text has to be read before deleteAllChildren destroys the box. The pointers are
        // cleared too, because the destructor still visits both buttons and skips only null ones.
        // The dialog itself lives on until the message has run.
        auto* message = new SxNameDialogPassMessage (this, nameBox->getText());
        clickedButton = nullptr;
        nameBox = nullptr;
        doneButton = nullptr;
        cancelButton = nullptr;
        deleteAllChildren();
        message->post();
        return;
    }

    // The animator is still going through its listener list: the dialog (and the animator with it)
    // goes on the next turn of the message loop.
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<SxNamingDialog> (this)]
                                     { delete self.getComponent(); });
}

//==============================================================================
SxNameDialogPassMessage::SxNameDialogPassMessage (SxNamingDialog* dialogToPass, const juce::String& nameToPass)
    : dialog (dialogToPass), name (nameToPass)
{
}

void SxNameDialogPassMessage::messageCallback()
{
    // The dialog may have been deleted between posting and delivery; then neither the focus nor
    // the callback is touched.
    if (dialog == nullptr)
        return;

    if (auto* host = SxToolkitHost::getInstance())
        if (auto* canvas = host->getCanvasComponent())
            canvas->grabKeyboardFocus();

    // Runs after the canvas has taken the focus, so a callback can still move it elsewhere. The
    // name is passed on as typed, even when empty, and the dialog pointer is good only during the
    // call, since the dialog is deleted right after.
    if (auto* callback = dialog->callback)
        callback->namingDialogFinished (name, dialog.getComponent());

    delete dialog.getComponent();
}
