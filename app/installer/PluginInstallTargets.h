#pragma once

#include <array>

//==============================================================================
/** The hosts' plug-in folders. The Photoshop folder is a build setting (per user by default). */
namespace PluginInstallTargets
{
inline constexpr const char* photoshopTargetName = "Photoshop CC";
inline constexpr const char* makerSubfolderName = "KorvaLab_Plugins";

struct AffinityCandidate
{
    const char* name;
    const char* hostFolder;   // relative to the home folder
    const char* pluginFolder; // relative to the host folder
};

inline constexpr std::array<AffinityCandidate, 5> affinityCandidates { {
    { "Affinity V3", "Library/Application Support/Affinity", "Plugins/KorvaLab" },
    { "Affinity Photo 1 (App Store)", "Library/Containers/com.seriflabs.affinityphoto",
      "Data/Library/Application Support/Plugins/KorvaLab" },
    { "Affinity Photo 2 (App Store)", "Library/Containers/com.seriflabs.affinityphoto2",
      "Data/Library/Application Support/Plugins/KorvaLab" },
    { "Affinity Photo 1 (website)", "Library/Application Support/Affinity Photo", "Plugins/KorvaLab" },
    { "Affinity Photo 2 (website)", "Library/Application Support/Affinity Photo 2", "Plugins/KorvaLab" },
} };
} // namespace PluginInstallTargets
