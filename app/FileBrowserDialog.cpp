/*
 * Runs a file or folder dialog from first display to one final answer. The OK paths go through
 * confirm, which may first ask about overwriting, and the Cancel, Escape and close paths go
 * through cancel; both end in finish. That method accepts the first answer only, hides the window,
 * and leaves the deletion and the completion call to a later turn of the message loop. The filter
 * compares lower-case extensions and is used by the browser in save mode.
 */
#include "app/FileBrowserDialog.h"

CaseInsensitiveFileFilter::CaseInsensitiveFileFilter (const juce::StringArray& extensionsWithoutDots)
    : juce::FileFilter ({})
{
    setExtensions (extensionsWithoutDots);
}

void CaseInsensitiveFileFilter::setExtensions (const juce::StringArray& extensionsWithoutDots)
{
    extensions.clear();

    // Entries are stored without leading dots and in lower case, so ".JPG" and "jpg" end up as one
    // entry. isFileSuitable brings a file's extension to the same form before it compares.
    for (const auto& e : extensionsWithoutDots)
        extensions.addIfNotAlreadyThere (e.trimCharactersAtStart (".").toLowerCase());

    description = extensions.isEmpty() ? juce::String ("All files") : "*." + extensions.joinIntoString (", *.");
}

bool CaseInsensitiveFileFilter::isFileSuitable (const juce::File& file) const
{
    if (extensions.isEmpty())
        return true;

    return extensions.contains (file.getFileExtension().trimCharactersAtStart (".").toLowerCase());
}

//==============================================================================
class FileBrowserDialog::Content : public juce::Component
{
public:
    explicit Content (FileBrowserDialog& ownerToUse) : owner (ownerToUse)
    {
        // The dialog owns these components; this class only parents and arranges them, so they
        // must exist before it is constructed.
        addAndMakeVisible (*owner.browser);

        if (owner.accessory != nullptr)
            addAndMakeVisible (*owner.accessory);

        addAndMakeVisible (owner.cancelButton);
        addAndMakeVisible (owner.okButton);
        // The accessory's height is read here, so it needs its size before it is handed to the
        // dialog: one 60 high makes the content 500 high.
        setSize (640, 440 + (owner.accessory != nullptr ? owner.accessory->getHeight() : 0));
    }

    void resized() override
    {
        // Strips are cut from the bottom upwards and the browser takes what is left, so the order
        // of the cuts is the layout. At 640 by 440 without an accessory, the browser gets 624 by
        // 390.
        auto area = getLocalBounds().reduced (8);
        auto buttons = area.removeFromBottom (28);
        owner.okButton.setBounds (buttons.removeFromRight (90));
        buttons.removeFromRight (8);
        owner.cancelButton.setBounds (buttons.removeFromRight (90));
        area.removeFromBottom (6);

        if (owner.accessory != nullptr)
        {
            auto row = area.removeFromBottom (owner.accessory->getHeight());
            owner.accessory->setBounds (row.withSizeKeepingCentre (owner.accessory->getWidth(), row.getHeight()));
        }

        owner.browser->setBounds (area);
    }

private:
    FileBrowserDialog& owner;
};

//==============================================================================
FileBrowserDialog::FileBrowserDialog (Options options, Completion completionToUse)
    : juce::DialogWindow (options.title, juce::Colours::lightgrey, true, false), mode (options.mode),
      filter (options.extensions), accessory (std::move (options.accessory)), okButton (options.okButtonText),
      completion (std::move (completionToUse))
{
    const int flags = mode == Mode::saveFile
                          ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                juce::FileBrowserComponent::warnAboutOverwriting
                          : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;

    auto start = options.startFolder.isDirectory() ? options.startFolder
                                                   : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // Given a path that is not a folder, the browser shows its parent folder and puts the last
    // part in the name field.
    if (mode == Mode::saveFile && options.proposedName.isNotEmpty())
        start = start.getChildFile (options.proposedName);

    browser = std::make_unique<juce::FileBrowserComponent> (flags, start, mode == Mode::saveFile ? &filter : nullptr,
                                                            nullptr);

    okButton.onClick = [this] { confirm(); };
    cancelButton.onClick = [this] { cancel(); };
    okButton.addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    cancelButton.addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));

    askToOverwrite = [] (const juce::File& file, std::function<void (bool)> answer)
    {
        auto question = juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::WarningIcon)
                            .withTitle ("Replace File?")
                            .withMessage ("\"" + file.getFileName() + "\" already exists. Do you want to replace it?")
                            .withButton ("Replace")
                            .withButton ("Cancel");
        // With two buttons the alert gives 1 for the first and 0 for the second, so only "Replace"
        // answers true.
        juce::AlertWindow::showAsync (question, [answer] (int result) { answer (result == 1); });
    };

    // Content's constructor reads the browser, accessory and buttons, so it comes after they are
    // set up. The window then takes its size from the content.
    content = std::make_unique<Content> (*this);
    setContentNonOwned (content.get(), true);
    setResizable (true, false);
    setUsingNativeTitleBar (false);
}

// The content is a member and is destroyed before the window base class, so the window lets go of
// it first.
FileBrowserDialog::~FileBrowserDialog() { clearContentComponent(); }

void FileBrowserDialog::showOver (juce::Component* owner)
{
    auto* window = owner != nullptr ? owner->getTopLevelComponent() : nullptr;
    // The constructor told the base class not to put the window on the desktop, so it happens
    // here, before the window is placed and shown.
    addToDesktop (getDesktopWindowStyleFlags());

    if (window != nullptr)
        setCentrePosition (window->getScreenBounds().getCentre());
    else
        centreWithSize (getWidth(), getHeight());

    setVisible (true);
    toFront (true);
}

juce::String FileBrowserDialog::getFileName() const
{
    return mode == Mode::saveFile ? browser->getSelectedFile (0).getFileName() : juce::String();
}

void FileBrowserDialog::setFileName (const juce::String& name) { browser->setFileName (name); }

void FileBrowserDialog::setExtensions (const juce::StringArray& extensionsWithoutDots)
{
    filter.setExtensions (extensionsWithoutDots);
    browser->setFileFilter (&filter);
}

juce::File FileBrowserDialog::getChosenFile() const
{
    if (mode == Mode::chooseFolder)
    {
        const auto selected = browser->getSelectedFile (0);
        // With no folder selected, the folder being shown is the choice.
        return selected.isDirectory() ? selected : browser->getRoot();
    }

    // Only the last part of the name is used, so "sub/a.jpg" means a.jpg in the folder shown.
    return browser->getRoot().getChildFile (browser->getSelectedFile (0).getFileName());
}

void FileBrowserDialog::closeButtonPressed() { cancel(); }

bool FileBrowserDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
    {
        cancel();
        return true;
    }

    return juce::DialogWindow::keyPressed (key);
}

void FileBrowserDialog::confirm()
{
    if (finished)
        return;

    const auto chosen = getChosenFile();

    if (mode == Mode::saveFile && chosen.getFileName().isEmpty())
        return;

    if (mode == Mode::saveFile && chosen.existsAsFile() && askToOverwrite)
    {
        // The question is answered later, and the dialog may have been cancelled and deleted by
        // then, hence the safe pointer. A refusal leaves the dialog open for another name.
        juce::Component::SafePointer<FileBrowserDialog> safe (this);
        askToOverwrite (chosen,
                        [safe, chosen] (bool replace)
                        {
                            if (safe != nullptr && replace)
                                safe->finish (true, chosen);
                        });
        return;
    }

    finish (true, chosen);
}

void FileBrowserDialog::cancel() { finish (false, {}); }

void FileBrowserDialog::finish (bool ok, const juce::File& chosen)
{
    if (finished)
        return;

    // Set before anything else, so a second click or an Escape after OK cannot start another
    // answer.
    finished = true;
    setVisible (false);

    // The false argument also counts a dialog that has another modal component above it.
    if (isCurrentlyModal (false))
        exitModalState (ok ? 1 : 0);

    // Later, from the message loop: the button that answered is still inside its click here, and the
    // completion may delete what the dialog shows (the accessory's model), so the dialog goes first.
    juce::Component::SafePointer<FileBrowserDialog> safe (this);
    juce::MessageManager::callAsync (
        [safe, ok, chosen]
        {
            if (auto* dialog = safe.getComponent())
            {
                // The completion is a member, so it is moved out before the deletion that would
                // destroy it.
                auto done = std::move (dialog->completion);
                delete dialog;

                if (done)
                    done (ok, chosen);
            }
        });
}
