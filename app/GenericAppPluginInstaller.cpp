/*
 * Runs the plug-in install prompt and supplies its folder chooser. The prompt calls back for a
 * folder, and the answer travels through a callback from either an injected chooser or a file
 * browser dialog. That dialog is bracketed by beginModalPanel and endModalPanel, which hold the
 * controls disabled meanwhile.
 */
#include "app/FileBrowserDialog.h"
#include "app/GenericAppComponent.h"

void GenericAppComponent::showPluginInstaller()
{
    // The generic controller has nothing to install; a product with a plug-in answers hasPluginInstaller.
    if (! hasPluginInstaller())
        return;

    PluginInstallerUi ui;
    ui.alerts = messageBoxes.get();
    // The callbacks can outlive this component, so they test a pointer that turns null on its
    // deletion.
    juce::Component::SafePointer<GenericAppComponent> safe (this);
    ui.chooseFolder =
        [safe] (const PluginInstallerUi::FolderPanel& panel, std::function<void (bool, const juce::File&)> done)
    {
        if (safe == nullptr)
            return;
        if (safe->pluginInstallerFolderChooser)
            return safe->pluginInstallerFolderChooser (panel, std::move (done));

        FileBrowserDialog::Options options;
        options.title = panel.title;
        options.mode = FileBrowserDialog::Mode::chooseFolder;
        options.startFolder = panel.startFolder;
        options.okButtonText = panel.prompt;
        auto message = std::make_unique<juce::Label> (juce::String(), panel.message);
        message->setJustificationType (juce::Justification::topLeft);
        message->setSize (560, 48);
        options.accessory = std::move (message);
        // The dialog's callback is built before the dialog exists, so it shares this holder,
        // filled in after construction.
        auto dialogHolder = std::make_shared<juce::Component::SafePointer<juce::Component>>();
        auto* dialog = new FileBrowserDialog (std::move (options),
                                              [safe, dialogHolder, done] (bool ok, const juce::File& chosen)
                                              {
                                                  if (safe != nullptr)
                                                      safe->endModalPanel (dialogHolder->getComponent());
                                                  // The answer is delivered even if the controller has
                                                  // gone.
                                                  done (ok, chosen);
                                              });
        *dialogHolder = dialog;
        dialog->showOver (safe.getComponent());
        safe->beginModalPanel (dialog, 0);
    };
    showPluginInstallPrompt (pluginInstallerInfo ? pluginInstallerInfo() : PluginInstallerInfo::forThisProgram(), ui);
}
