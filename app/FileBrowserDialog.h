#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

//==============================================================================
/** Files whose extension is one of a list, in any letter case ("IMG.JPG" for "jpg"); every folder.
    The framework's wildcards are case-sensitive on Linux. */
class CaseInsensitiveFileFilter : public juce::FileFilter
{
public:
    explicit CaseInsensitiveFileFilter (const juce::StringArray& extensionsWithoutDots = {});

    void setExtensions (const juce::StringArray& extensionsWithoutDots);
    juce::StringArray getExtensions() const { return extensions; }

    bool isFileSuitable (const juce::File& file) const override;
    bool isDirectorySuitable (const juce::File&) const override { return true; }

private:
    juce::StringArray extensions;
};

//==============================================================================
/**
    The program's file dialog on Linux: a framework dialog window holding a file browser (a file to
    save, with the overwrite question, or a folder to choose), an optional accessory below it, and
    Cancel and OK buttons. It deletes itself after calling its completion once.

    The caller makes it modal (the controller's beginModalPanel); the completion runs after the
    window has left the screen.
*/
class FileBrowserDialog : public juce::DialogWindow
{
public:
    enum class Mode
    {
        saveFile,
        chooseFolder
    };

    struct Options
    {
        juce::String title;
        Mode mode = Mode::saveFile;
        /** Where the browser starts; the home folder when it does not exist. */
        juce::File startFolder;
        /** The name field's first text (save mode). */
        juce::String proposedName;
        /** The extensions listed (save mode); empty lists every file. */
        juce::StringArray extensions;
        /** Shown under the browser, owned by the dialog; may be null. */
        std::unique_ptr<juce::Component> accessory;
        juce::String okButtonText { "Save" };
    };

    /** ok, and the chosen file (save mode) or folder; an empty file on cancel. */
    using Completion = std::function<void (bool ok, const juce::File& chosen)>;

    /** Asks whether an existing file may be replaced and answers through the callback; an alert
        window unless a test puts in another. */
    using OverwriteQuestion = std::function<void (const juce::File& file, std::function<void (bool replace)> answer)>;

    FileBrowserDialog (Options options, Completion completion);
    ~FileBrowserDialog() override;

    /** Shows it centred over the component's window. */
    void showOver (juce::Component* owner);

    juce::FileBrowserComponent& getBrowser() noexcept { return *browser; }
    juce::Component* getAccessory() const noexcept { return accessory.get(); }
    juce::TextButton& getOkButton() noexcept { return okButton; }
    juce::TextButton& getCancelButton() noexcept { return cancelButton; }

    /** The name field's text. */
    juce::String getFileName() const;
    void setFileName (const juce::String& name);
    void setExtensions (const juce::StringArray& extensionsWithoutDots);

    /** The file OK would choose now: the name in the shown folder (save mode), or the folder. */
    juce::File getChosenFile() const;

    /** Tests answer the overwrite question here. */
    OverwriteQuestion askToOverwrite;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** The answer: OK (with the checks of the mode) or Cancel. */
    void confirm();
    void cancel();

private:
    class Content;
    void finish (bool ok, const juce::File& chosen);

    Mode mode;
    CaseInsensitiveFileFilter filter;
    std::unique_ptr<juce::FileBrowserComponent> browser;
    std::unique_ptr<juce::Component> accessory;
    juce::TextButton okButton, cancelButton { "Cancel" };
    std::unique_ptr<Content> content;
    Completion completion;
    bool finished = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileBrowserDialog)
};
