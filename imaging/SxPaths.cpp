/*
 * Resolves the folders and files the program uses from environment variables, the account database
 * and the executable's location. The three XDG homes share one pattern, a variable holding an
 * absolute path or else a default below getHomeFolder, and the product, settings, temporary and
 * exchange folders hang below them. Nothing is cached, so a changed variable shows in the next
 * call. Most calls only build a path, but getTempFolder and getExchangeFolder also try to create
 * the folder they return.
 */
#include "imaging/SxPaths.h"

#include "imaging/GenericAppServices.h"
#include "imaging/ResourcePackFormat.h"
#include "imaging/SxPluginSessionMode.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** The variable's value when it is an absolute path; empty otherwise. */
juce::String absolutePathFromEnvironment (const char* name)
{
    const auto* value = std::getenv (name);

    // An empty value fails here too, since its first character is the terminator. A relative value
    // such as "data" counts as unset, so no path depends on the working directory.
    if (value == nullptr || value[0] != '/')
        return {};

    return juce::String::fromUTF8 (value);
}
} // namespace

juce::File SxPaths::getHomeFolder()
{
    auto home = absolutePathFromEnvironment ("HOME");

    if (home.isEmpty())
        if (const auto* account = ::getpwuid (::getuid()); account != nullptr && account->pw_dir != nullptr)
            home = juce::String::fromUTF8 (account->pw_dir);

    // With neither source giving an absolute path, the root folder stands in, so the defaults
    // become paths such as /.config.
    return home.startsWithChar ('/') ? juce::File (home) : juce::File ("/");
}

juce::File SxPaths::getDataHome()
{
    const auto dataHome = absolutePathFromEnvironment ("XDG_DATA_HOME");
    return dataHome.isNotEmpty() ? juce::File (dataHome) : getHomeFolder().getChildFile (".local/share");
}

juce::File SxPaths::getProductDataFolder()
{
    return getDataHome().getChildFile (getGenericAppServices().getProductName());
}

juce::File SxPaths::getConfigHome()
{
    const auto configHome = absolutePathFromEnvironment ("XDG_CONFIG_HOME");
    return configHome.isNotEmpty() ? juce::File (configHome) : getHomeFolder().getChildFile (".config");
}

juce::File SxPaths::getSettingsFolder()
{
    return getConfigHome().getChildFile (getGenericAppServices().getProductName());
}

juce::File SxPaths::getCacheHome()
{
    const auto cacheHome = absolutePathFromEnvironment ("XDG_CACHE_HOME");
    return cacheHome.isNotEmpty() ? juce::File (cacheHome) : getHomeFolder().getChildFile (".cache");
}

juce::File SxPaths::getTempFolder()
{
    const auto programName =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
    auto folder = getCacheHome().getChildFile (programName);

    // The process id keeps concurrent sessions of the same executable apart: process 4321 gets
    // "Plugin Sessions/4321" below the program's own folder.
    if (SxPluginSessionMode::isActive())
        folder = folder.getChildFile ("Plugin Sessions").getChildFile (juce::String ((int) ::getpid()));

    // As the framework's temporary folder: callers' own file operations report a folder that is missing.
    [[maybe_unused]] const auto created = folder.createDirectory();
    return folder;
}

// The mode applies only when mkdir makes the folder; one that already exists keeps its
// permissions.
juce::File SxPaths::getExchangeFolder()
{
    const auto folder = getDataHome().getChildFile ("KorvaLabCommon");

    // The host's pixels pass through here: only the user may look in, from the moment it exists.
    if (! folder.exists() && getDataHome().createDirectory().wasOk())
        ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);

    return folder;
}

bool SxPaths::createProductDataFolder() { return getProductDataFolder().createDirectory().wasOk(); }

juce::File SxPaths::findResourcePack()
{
    // A variable naming a file that does not exist is no error; the search goes on beside the
    // executable.
    if (const auto fromEnvironment = absolutePathFromEnvironment ("TESSALY_RESOURCE_PACK");
        fromEnvironment.isNotEmpty())
        if (juce::File file (fromEnvironment); file.existsAsFile())
            return file;

    const auto fileName = getGenericAppServices().getResourcePackName() + ResourcePackFormat::fileExtension;
    const auto programFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // Order decides when both exist. For a program in /opt/app/bin the second candidate lies in
    // /opt/app/share/tessaly-pro.
    for (auto& candidate : { programFolder.getChildFile (fileName),
                             programFolder.getChildFile ("../share/tessaly-pro").getChildFile (fileName) })
        if (candidate.existsAsFile())
            return candidate;

    return {};
}
