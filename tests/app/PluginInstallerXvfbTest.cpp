// The installer through the controller's command in a real window: the framework's alert windows,
// written as snapshots/app/installer-prompt.png and installer-results.png.
#include "ControllerTestSupport.h"

#include "app/installer/PluginInstallerFlow.h"
#include "toolkit_support/Snapshot.h"

using namespace tessaly::test;

namespace
{
// Returns null while no showing alert has the title, so it can be polled. The title is what tells
// the prompt from the results.
juce::AlertWindow* findAlert (const juce::String& title)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            if (alert->getName() == title && alert->isShowing())
                return alert;
    return nullptr;
}

// Looks at direct children only and compares the whole text; null when none matches.
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}

juce::StringArray buttonsLeftToRight (juce::Component& parent)
{
    std::vector<juce::TextButton*> buttons;
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);
    // Children come in the order they were added, which need not be that on screen, so they are
    // sorted by their left edge.
    std::sort (buttons.begin(), buttons.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    juce::StringArray texts;
    for (auto* b : buttons)
        texts.add (b->getButtonText());
    return texts;
}

class PluginInstallerXvfb : public WindowControllerTest<>
{
};

TEST_F (PluginInstallerXvfb, TheCommandShowsThePromptAndInstallUpdateReportsInTheFrameworkAlerts)
{
    const auto userHome = home.getChildFile ("user");
    userHome.getChildFile ("Library/Application Support/Affinity").createDirectory();
    // An unrelated item in one candidate's folder, so the report shows a failure too.
    const auto foreign = userHome.getChildFile ("Library/Application Support/Affinity Photo 2/Plugins/KorvaLab");
    // Also creates the Affinity Photo 2 host folder above it, which makes this a candidate for the
    // install.
    foreign.createDirectory();
    foreign.getChildFile ("TessalyProPlugin.plugin").replaceWithText ("an unrelated file");

    PluginInstallerInfo info;
    info.expectedIdentifier = "com.example.fixture.plugin";
    info.installTree = home.getChildFile ("tree");
    info.bundledPlugin = info.installTree.getChildFile ("lib/tessaly-pro/plugins/TessalyProPlugin.plugin");
    info.bundledPlugin.getChildFile ("Contents/Linux").createDirectory();
    // There is no CFBundleName here; the identifier alone marks the bundle.
    info.bundledPlugin.getChildFile ("Contents/Info.plist")
        .replaceWithText ("<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                          "<string>com.example.fixture.plugin</string></dict></plist>\n");
    info.bundledPlugin.getChildFile ("Contents/Linux/TessalyProPlugin.so").replaceWithText ("module");
    // Has to follow the writes above, since the hashes must be those of the finished files.
    for (auto name : { "Contents/Info.plist", "Contents/Linux/TessalyProPlugin.so" })
        info.manifest[name] = sha256OfFile (info.bundledPlugin.getChildFile (name).getFullPathName());
    // Both folders lie in the test's own tree, so the install does not touch the real home of
    // whoever runs it.
    info.homeFolder = userHome.getFullPathName();
    info.photoshopFolder = userHome.getChildFile (".local/share/Adobe/Plug-Ins/CC").getFullPathName();
    // Must be set before the command runs. The lambda holds its own copy of info and hands out a
    // new one on each call, so nothing the install changes comes back to this test.
    controller->pluginInstallerInfo = [info] { return info; };

    // Passing false invokes the command at once rather than through a message; the prompt is still
    // waited for, as it need not be showing on return.
    controller->getCommandManager()->invokeDirectly (16640, false);
    const auto promptTitle = "Tessaly Pro Photoshop/Affinity Plugin";
    ASSERT_TRUE (pumpUntil ([&] { return findAlert (promptTitle) != nullptr; }, 5000));
    auto* prompt = findAlert (promptTitle);
    // The three escaped bytes are the UTF-8 form of the ellipsis character, so the literal has to
    // go through fromUTF8.
    EXPECT_EQ (buttonsLeftToRight (*prompt).joinIntoString ("|"),
               juce::String::fromUTF8 ("Install / Update|Choose Folder\xe2\x80\xa6|Done"));
    EXPECT_LE (prompt->getWidth(), 800) << "the text wraps inside the alert";
    writeSnapshot (*prompt, "installer-prompt.png", "app");

    // triggerClick only posts the click; it takes effect while pumpUntil runs the message loop.
    findButton (*prompt, "Install / Update")->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return findAlert ("Plugin installation results") != nullptr; }, 5000));
    auto* results = findAlert ("Plugin installation results");
    EXPECT_LE (results->getWidth(), 800);
    writeSnapshot (*results, "installer-results.png", "app");
    // The Photoshop folder did not exist before, so the install had to create it. One refused
    // target must not keep the others from being served.
    EXPECT_TRUE (
        juce::File (info.photoshopFolder).getChildFile ("TessalyProPlugin.plugin/Contents/Info.plist").existsAsFile());
    EXPECT_EQ (foreign.getChildFile ("TessalyProPlugin.plugin").loadFileAsString(), "an unrelated file");

    findButton (*results, "OK")->triggerClick();
    // Looks the alert up again by title, because the results pointer may no longer be valid once
    // the alert is dismissed.
    EXPECT_TRUE (pumpUntil ([&] { return findAlert ("Plugin installation results") == nullptr; }, 5000));
}
} // namespace
