#pragma once

//==============================================================================
/** The names and texts of the program the plug-in starts; the identifiers and the program path are
    settings of the build. */
namespace PluginLaunchSettings
{
/** The program's application name. */
inline constexpr const char* AppToLaunchName = "Tessaly Pro";
/** Bundle identifiers of the program's two builds (not used to find or stop anything here). */
inline constexpr const char* AppToLaunchBundleId = TESSALY_PLUGIN_BUNDLE_ID;
inline constexpr const char* AppToLaunchBundleIdMAS = TESSALY_PLUGIN_BUNDLE_ID_STORE;
inline constexpr const char* BundleIdMAS = TESSALY_PLUGIN_BUNDLE_ID_STORE;

/** Where the install step put the program. */
inline constexpr const char* configuredProgramPath = TESSALY_PLUGIN_PROGRAM_PATH;

inline constexpr const char* appNotExecutableText =
    "Korvalab Plugin Application (App) Has the incorrect permissions and cannot be launched";
/** A store build has no counterpart here; the text is kept with its siblings. */
inline constexpr const char* storeNotExecutableText =
    "Korvalab Plugin Application (MAS) Has the incorrect permissions and cannot be launched";
inline constexpr const char* notExecutableText =
    "Korvalab Plugin Application Has the incorrect permissions and cannot be launched";
inline constexpr const char* notFoundText = "Korvalab Plugin Application not found";
} // namespace PluginLaunchSettings
