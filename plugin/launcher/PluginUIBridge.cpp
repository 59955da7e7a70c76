/*
 * Runs one modal session of the progress window per call and keeps its controller afterwards, so
 * that later calls can still ask about the child process or stop it. DoUI goes through
 * initializeCocoaUI, which starts the framework, makes a new controller the current one and blocks
 * in its init. The other session calls reach that controller through gpluginsMainUIController;
 * before the first session they return an error code or false, or do nothing.
 */
#include "plugin/launcher/PluginUIBridge.h"

#include "plugin/launcher/PluginJuceSession.h"
#include "plugin/launcher/PluginsMainUIController.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

PluginsMainUIController* gpluginsMainUIController = nullptr;
PluginUIHooksSuite gUIHooksSuite;
SPBasicSuite* gUIBasicSuite = nullptr;

namespace
{
/** Owns the current controller: it stays until the next session replaces it. */
std::unique_ptr<PluginsMainUIController> currentController;

// Keeps the low eight bits: 258 becomes 2 and -1 becomes 255.
uint8 lowByte (int value) { return (uint8) (value & 0xff); }

// An unset, empty or relative value gives an empty string, so the caller falls back in all three
// cases.
juce::String absoluteFromEnvironment (const char* name)
{
    const auto* value = std::getenv (name);
    return value != nullptr && value[0] == '/' ? juce::String::fromUTF8 (value) : juce::String();
}
} // namespace

int initializeCocoaUI (bool setTitle)
{
    // Declared first so that it is destroyed last: the framework is up while the previous
    // controller is destroyed and the new session runs. The new controller outlives it, but init
    // has closed the window by then.
    PluginJuceSession framework;

    auto controller = std::make_unique<PluginsMainUIController> (PluginsMainUIController::bridgeServices());
    currentController = std::move (controller);
    gpluginsMainUIController = currentController.get();
    gpluginsMainUIController->init (setTitle);
    return 0;
}

uint8 DoUI (bool setTitle)
{
    const auto result = initializeCocoaUI (setTitle);

    if (gUIHooksSuite.suite != nullptr && gUIHooksSuite.name != nullptr && gUIBasicSuite != nullptr &&
        gUIBasicSuite->ReleaseSuite != nullptr)
    {
        gUIBasicSuite->ReleaseSuite (gUIHooksSuite.name, gUIHooksSuite.version);
        // Forgetting the suite keeps a second DoUI from releasing it again.
        gUIHooksSuite = {};
    }

    return lowByte (result);
}

OSErr closeCocoaUI()
{
    if (gpluginsMainUIController == nullptr)
        return kFilterErrNoController;

    gpluginsMainUIController->closeUI();
    return kFilterNoErr;
}

uint8 CloseUI() { return lowByte (closeCocoaUI()); }

OSErr uiIncreaseProgressBar()
{
    if (gpluginsMainUIController == nullptr)
        return kFilterErrNoController;

    gpluginsMainUIController->increaseProgressBar();
    return kFilterNoErr;
}

uint8 IncreaseProgressBar() { return lowByte (uiIncreaseProgressBar()); }

bool CocoaApplicationIsRunning()
{
    return gpluginsMainUIController != nullptr && gpluginsMainUIController->applicationIsRunning();
}

bool ApplicationIsRunning() { return CocoaApplicationIsRunning(); }

bool CocoaKillApplication()
{
    return gpluginsMainUIController != nullptr && gpluginsMainUIController->killApplication();
}

bool KillApplication() { return CocoaKillApplication(); }

void FinishKillingApplication()
{
    if (gpluginsMainUIController != nullptr)
        if (auto* program = gpluginsMainUIController->getProgram())
            program->finishTermination();
}

juce::String getImagePathDirectory()
{
    auto dataHome = absoluteFromEnvironment ("XDG_DATA_HOME");

    if (dataHome.isEmpty())
    {
        auto home = absoluteFromEnvironment ("HOME");

        if (home.isEmpty())
            if (const auto* account = ::getpwuid (::getuid());
                account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/')
                home = juce::String::fromUTF8 (account->pw_dir);

        // HOME=/home/u/ gives /home/u/.local/share; with no usable home the result is
        // /.local/share.
        dataHome = (home.isEmpty() ? juce::String ("/") : home).trimCharactersAtEnd ("/") + "/.local/share";
    }

    return dataHome.trimCharactersAtEnd ("/") + "/KorvaLabCommon/";
}
