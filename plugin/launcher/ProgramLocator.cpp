/*
 * Finds the program to start, or the alert texts that say why there is none. fromThisProcess
 * gathers the inputs, and locateProgram tries them in a fixed order, judging each candidate with
 * inspect. The first runnable file wins. In the build and install places a file that exists but
 * cannot run ends the search, while on PATH it is passed over.
 */
#include "plugin/launcher/ProgramLocator.h"

#include "plugin/launcher/PluginLaunchSettings.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header is what lets other files link to it.
const char* const programFileName = "tessaly-pro";

namespace
{
enum class Presence
{
    missing,
    launchable,
    notLaunchable
};

Presence inspect (const juce::String& path)
{
    struct stat info
    {
    };

    // stat follows links, so a link is judged by its target and a dangling one counts as missing,
    // as does a path that cannot be reached.
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0)
        return Presence::missing;

    // Folders commonly carry the execute bit too, so X_OK alone would accept one.
    return S_ISREG (info.st_mode) && ::access (path.toRawUTF8(), X_OK) == 0 ? Presence::launchable
                                                                            : Presence::notLaunchable;
}

ProgramLocation found (const juce::String& path) { return { path, {}, {} }; }

ProgramLocation refused (const char* informativeText) { return { {}, "Permission Denied", informativeText }; }

/** <prefix>/bin/tessaly-pro when the module sits in the bundle layout of <prefix>'s install tree. */
juce::String installTreeProgram (const juce::String& modulePath)
{
    if (! modulePath.startsWithChar ('/'))
        return {};

    // Climbs one folder at a time: /opt/t/lib/tessaly-pro/plugins/A.plugin/Contents/Linux/A.so
    // makes lib /opt/t/lib, and the result is /opt/t/bin/tessaly-pro. The folder names must match
    // exactly, case included.
    const juce::File module (modulePath);
    const auto linuxFolder = module.getParentDirectory();
    const auto contents = linuxFolder.getParentDirectory();
    const auto bundle = contents.getParentDirectory();
    const auto plugins = bundle.getParentDirectory();
    const auto productLib = plugins.getParentDirectory();
    const auto lib = productLib.getParentDirectory();

    if (linuxFolder.getFileName() != "Linux" || contents.getFileName() != "Contents" ||
        ! bundle.getFileName().endsWith (".plugin") || plugins.getFileName() != "plugins" ||
        productLib.getFileName() != "tessaly-pro" || lib.getFileName() != "lib")
        return {};

    return lib.getParentDirectory().getChildFile ("bin").getChildFile (programFileName).getFullPathName();
}
} // namespace

ProgramLocatorInputs ProgramLocatorInputs::fromThisProcess()
{
    const auto* path = std::getenv ("PATH");
    return { PluginLaunchSettings::configuredProgramPath, getOwnModulePath(),
             path != nullptr ? juce::String::fromUTF8 (path) : juce::String() };
}

ProgramLocation locateProgram (const ProgramLocatorInputs& inputs)
{
    if (inputs.configuredProgram.startsWithChar ('/'))
    {
        switch (inspect (inputs.configuredProgram))
        {
            case Presence::launchable:
                return found (inputs.configuredProgram);
            case Presence::notLaunchable:
                return refused (PluginLaunchSettings::appNotExecutableText);
            case Presence::missing:
                // Leaves only the switch, so a missing file lets the search go on to the install
                // tree.
                break;
        }
    }

    if (const auto installed = installTreeProgram (inputs.pluginModule); installed.isNotEmpty())
    {
        switch (inspect (installed))
        {
            case Presence::launchable:
                return found (installed);
            case Presence::notLaunchable:
                return refused (PluginLaunchSettings::notExecutableText);
            case Presence::missing:
                break;
        }
    }

    // Relative and empty entries would make the host's working folder decide what runs.
    for (const auto& folder : juce::StringArray::fromTokens (inputs.searchPath, ":", ""))
        if (folder.startsWithChar ('/'))
            if (const auto candidate = juce::File (folder).getChildFile (programFileName).getFullPathName();
                inspect (candidate) == Presence::launchable)
                return found (candidate);

    // Also reached when PATH holds only a copy that cannot be run, so that case reads as not found
    // and not as a refused permission.
    return { {}, "Failed to Launch", PluginLaunchSettings::notFoundText };
}

juce::String getOwnModulePath()
{
    Dl_info info {};

    if (::dladdr (reinterpret_cast<void*> (&getOwnModulePath), &info) == 0 || info.dli_fname == nullptr)
        return {};

    // realpath may fill up to PATH_MAX bytes. The loader's name can be relative or a link, and
    // installTreeProgram needs an absolute path with the real folder names.
    char resolved[PATH_MAX];

    if (::realpath (info.dli_fname, resolved) == nullptr)
        return {};

    return juce::String::fromUTF8 (resolved);
}
