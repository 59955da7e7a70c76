// Finding the program: the build setting, the install tree around the plug-in's bundle, PATH; and the
// exchange folder the launch word carries, which must be the program's own.
#include "LauncherTestSupport.h"

#include "harness/TestHarness.h"
#include "imaging/SxPaths.h"
#include "plugin/launcher/PluginUIBridge.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

using namespace tessaly::plugintest;

namespace
{
/** A file with the given mode (0 leaves it missing). */
juce::String makeFile (const juce::File& file, int mode)
{
    // Mode 0 skips the writing and does not delete a file already there, so a caller that needs
    // the path empty must clear it first.
    if (mode != 0)
    {
        file.getParentDirectory().createDirectory();
        // The mode is set by chmod after the write, so the file ends up with exactly these bits
        // whatever the umask of the test run.
        file.replaceWithText ("#!/bin/sh\n");
        ::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode);
    }

    // The path comes back even when nothing was written, so a case can still name a candidate that
    // is missing.
    return file.getFullPathName();
}
} // namespace

TEST (LauncherLocator, FindsTheProgramInOrderAndSaysWhyItCannot)
{
    // The two refusals differ only in "(App)": the build setting's program gives the first, the
    // one in the install tree the second.
    const auto appText = "Korvalab Plugin Application (App) Has the incorrect permissions and cannot be launched";
    const auto plainText = "Korvalab Plugin Application Has the incorrect permissions and cannot be launched";

    struct Case
    {
        const char* name;
        // For configured, -1 makes a folder at that path instead of a file.
        int configured, installed, onPath; // file modes; 0 missing
        bool moduleInBundle;
        const char* expect; // "configured", "installed", "path", or the alert's message
        const char* text;
    };
    // A build setting or installed program that exists but cannot be run ends the search: with
    // 0644, 0755, 0755 the answer is "Permission Denied", although both later candidates would
    // run. A PATH entry with 0644 counts as not found instead.
    const Case cases[] = {
        { "build setting first", 0755, 0755, 0755, true, "configured", "" },
        { "build setting not executable", 0644, 0755, 0755, true, "Permission Denied", appText },
        { "build setting a folder", -1, 0755, 0755, true, "Permission Denied", appText },
        { "install tree next", 0, 0755, 0755, true, "installed", "" },
        { "install tree not executable", 0, 0600, 0755, true, "Permission Denied", plainText },
        { "module outside a bundle layout", 0, 0755, 0755, false, "path", "" },
        { "PATH last", 0, 0, 0755, true, "path", "" },
        { "PATH entry not executable", 0, 0, 0644, true, "Failed to Launch", "Korvalab Plugin Application not found" },
        { "nothing anywhere", 0, 0, 0, true, "Failed to Launch", "Korvalab Plugin Application not found" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StagedPrefix tree ("locator tree");
        // The staged tree may already hold a program, and makeFile leaves it alone for mode 0, so
        // the cases with installed 0 depend on this deletion.
        tree.program.deleteFile();
        const auto base = tree.root;

        const auto configured = base.getChildFile ("opt/build/tessaly-pro");
        // A folder normally carries execute bits, so this case fails if the locator tests only for
        // those and not for a regular file.
        if (c.configured == -1)
            configured.createDirectory();
        else
            makeFile (configured, c.configured);

        const auto installed = makeFile (tree.program, c.installed);
        const auto onPath = makeFile (base.getChildFile ("path b/tessaly-pro"), c.onPath);
        base.getChildFile ("path a").createDirectory(); // searched first, holds nothing

        ProgramLocatorInputs inputs;
        inputs.configuredProgram = configured.getFullPathName();
        // Nothing is created at the "elsewhere" path. That case has an installed program with 0755
        // and still expects "path", which shows that the install tree is found from the module's
        // location alone.
        inputs.pluginModule = c.moduleInBundle ? tree.module.getFullPathName()
                                               : base.getChildFile ("elsewhere/TessalyProPlugin.so").getFullPathName();
        // Relative and empty entries are never searched (they would be the host's working folder).
        inputs.searchPath = ":relative/bin:" + base.getChildFile ("path a").getFullPathName() + ":" +
                            base.getChildFile ("path b").getFullPathName();

        const auto location = locateProgram (inputs);
        const juce::String expect (c.expect);

        // These three words name the candidate that must win; any other value of expect is the
        // alert's message, checked together with its text.
        if (expect == "configured" || expect == "installed" || expect == "path")
        {
            EXPECT_TRUE (location.isLaunchable());
            EXPECT_EQ (location.program, expect == "configured" ? configured.getFullPathName()
                                                                : (expect == "installed" ? installed : onPath));
        }
        else
        {
            EXPECT_FALSE (location.isLaunchable());
            EXPECT_EQ (location.message, expect);
            EXPECT_EQ (location.informativeText, juce::String (c.text));
        }
    }
}

TEST (LauncherLocator, RelativePathEntriesAreNotSearched)
{
    StagedPrefix tree ("relative entries");
    const auto folder = tree.root.getChildFile ("cwd");
    // This program is executable, so a search that resolved "bin" against the working folder would
    // find it and fail the test.
    makeFile (folder.getChildFile ("bin/tessaly-pro"), 0755);
    const auto previous = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();

    // With the first two inputs empty, only the search path can supply a program. The working
    // folder belongs to the whole process, so it is put back before the expectation.
    const auto location = locateProgram ({ {}, {}, "bin::." });
    previous.setAsCurrentWorkingDirectory();

    EXPECT_FALSE (location.isLaunchable()) << location.program;
}

TEST (LauncherLocator, OwnModuleIsTheRealPathOfTheImageHoldingTheCode)
{
    // Linked into the test program, the code's module is the program itself, resolved.
    char resolved[PATH_MAX];
    // The assertion stops the test if realpath fails, before the unfilled buffer is read.
    ASSERT_NE (::realpath ("/proc/self/exe", resolved), nullptr);
    EXPECT_EQ (getOwnModulePath(), juce::String::fromUTF8 (resolved));
}

TEST (LauncherExchangeFolder, IsTheProgramsFolderInTheSameEnvironment)
{
    const auto home = tessaly::test::getTemporaryHome();
    // The name holds a space and a two-byte UTF-8 character, so a path that is split or converted
    // wrongly no longer matches.
    const auto odd = home.getChildFile (juce::String::fromUTF8 ("Data h\xc3\xa9me"));

    struct Case
    {
        const char* name;
        // An empty optional means the variable is unset, which is not the same as set to an empty
        // string.
        std::optional<juce::String> xdgDataHome, homeFolder;
        juce::String expected;
    };
    const Case cases[] = {
        { "XDG_DATA_HOME", odd.getFullPathName(), home.getFullPathName(), odd.getFullPathName() + "/KorvaLabCommon/" },
        { "with a trailing slash", odd.getFullPathName() + "/", home.getFullPathName(),
          odd.getFullPathName() + "/KorvaLabCommon/" },
        { "unset: HOME's .local/share", std::nullopt, odd.getFullPathName(),
          odd.getFullPathName() + "/.local/share/KorvaLabCommon/" },
        { "relative: ignored", juce::String ("relative/data"), odd.getFullPathName(),
          odd.getFullPathName() + "/.local/share/KorvaLabCommon/" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedEnvironment environment;
        if (c.xdgDataHome)
            environment.set ("XDG_DATA_HOME", *c.xdgDataHome);
        else
            environment.unset ("XDG_DATA_HOME");
        // homeFolder is dereferenced without a check, so each new case must give one.
        environment.set ("HOME", *c.homeFolder);

        // The result ends in a slash, while JUCE's getFullPathName gives none, so the second
        // comparison appends it.
        EXPECT_EQ (getImagePathDirectory(), c.expected);
        // The program's own rule, which reads the files the plug-in writes.
        EXPECT_EQ (getImagePathDirectory(), SxPaths::getExchangeFolder().getFullPathName() + "/");
    }
}
