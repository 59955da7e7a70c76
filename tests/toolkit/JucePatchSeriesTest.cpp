// The configure step that copies the installed framework modules and applies our patch series, and
// the compile-time guard against targets that still see the unpatched headers.

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using juce::File;
using juce::String;
using juce::StringArray;

namespace
{
struct RunResult
{
    // Stays at -1, with empty output, when the process cannot be started. The tests that expect a
    // failing command also look for a message in the output, so a failed start does not pass for
    // the failure they want.
    int exitCode = -1;
    String output;
};

RunResult run (const StringArray& args)
{
    juce::ChildProcess process;

    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    RunResult r;
    // The output is drained before waiting. A child that fills the pipe would otherwise block
    // while this side waits for it to end.
    r.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

// A tiny module tree and patches against it, in a scratch folder of the temporary home.
class JucePatchSeries : public testing::Test
{
protected:
    void SetUp() override
    {
        // A folder name not yet in use, so leftovers of an earlier run cannot affect the result.
        scratch = tessaly::test::getTemporaryHome().getChildFile ("patch-series").getNonexistentSibling();
        installed = scratch.getChildFile ("installed");
        work = scratch.getChildFile ("build/juce");
        ASSERT_TRUE (installed.getChildFile ("juce_fake").createDirectory());
        source = installed.getChildFile ("juce_fake/juce_Thing.h");
        // Line endings are fixed to "\n" here and in the patches, because a patch has to match the
        // text it changes.
        ASSERT_TRUE (source.replaceWithText ("one\ntwo\nthree\n", false, false, "\n"));
        // With the file and then its folder read-only, a step that tried to write to the installed
        // tree would normally be refused rather than pass unnoticed.
        source.setReadOnly (true, true);
        installed.getChildFile ("juce_fake").setReadOnly (true, true);

        first = writePatch ("0001-two.patch", "two", "TWO");
        // Its context line is "TWO", which exists only after the first patch, so the series works
        // in this order alone.
        second = writePatch ("0002-three.patch", "three", "THREE", "TWO");
    }

    void TearDown() override
    {
        // Write permission has to come back first, since files inside a read-only folder cannot be
        // deleted.
        installed.setReadOnly (false, true);
        scratch.deleteRecursively();
    }

    // A unified diff that changes one line of juce_Thing.h (context: the line before it).
    File writePatch (const String& name, const String& from, const String& to, const String& before = {})
    {
        const auto contextBefore = before.isNotEmpty() ? before : String ("one");
        const bool isThird = from == "three";
        String text;
        text << "--- a/juce_fake/juce_Thing.h\n+++ b/juce_fake/juce_Thing.h\n";
        text << (isThird ? "@@ -2,2 +2,2 @@\n" : "@@ -1,3 +1,3 @@\n");
        text << " " << contextBefore << "\n-" << from << "\n+" << to << "\n";
        if (! isThird)
            text << " three\n";
        auto f = scratch.getChildFile ("patches/" + name);
        f.getParentDirectory().createDirectory();
        f.replaceWithText (text, false, false, "\n");
        return f;
    }

    RunResult prepare (const juce::Array<File>& patches)
    {
        StringArray list;
        for (auto& p : patches)
            list.add (p.getFullPathName());

        // CMake takes -D definitions into account only when they come before -P. The semicolons
        // make PATCHES a CMake list in the order given, and as the arguments are passed as an
        // array, no shell splits them there.
        return run ({ TESSALY_CMAKE_COMMAND, "-DMODULES_DIR=" + installed.getFullPathName(),
                      "-DWORK_DIR=" + work.getFullPathName(), "-DMODULES=juce_fake",
                      "-DPATCHES=" + list.joinIntoString (";"), "-P",
                      String (TESSALY_SOURCE_DIR) + "/cmake/TessalyJucePatches.cmake" });
    }

    File copied() const { return work.getChildFile ("modules/juce_fake/juce_Thing.h"); }

    File scratch, installed, work, source, first, second;
};

TEST_F (JucePatchSeries, AppliesInOrderToTheCopyAndOnlyReadsTheInstalledTree)
{
    const auto r = prepare ({ first, second });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    EXPECT_EQ (copied().loadFileAsString(), "one\nTWO\nTHREE\n");
    EXPECT_EQ (source.loadFileAsString(), "one\ntwo\nthree\n");
    // The two entries are the juce_fake folder and its header.
    EXPECT_EQ (installed.findChildFiles (File::findFilesAndDirectories, true).size(), 2) << "nothing added there";

    // Nothing outside the build folder: the scratch folder holds only the inputs and build/.
    StringArray top;
    for (auto& f : scratch.findChildFiles (File::findFilesAndDirectories, false))
        top.add (f.getFileName());
    // Directory listings come in no fixed order, so the names are sorted before they are compared.
    top.sort (false);
    EXPECT_EQ (top.joinIntoString (","), "build,installed,patches");
    EXPECT_EQ (work.getChildFile ("modules/juce_fake").findChildFiles (File::findFiles, false).size(), 1)
        << "no backup or reject files";
}

TEST_F (JucePatchSeries, APatchThatNoLongerAppliesStopsAndIsNamed)
{
    // Neither "six" nor "seven" occurs in the header, so this hunk fails after the two good
    // patches, when a partly patched copy could already exist.
    auto stale = writePatch ("0003-stale.patch", "seven", "SEVEN", "six");
    const auto r = prepare ({ first, second, stale });

    EXPECT_NE (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains ("0003-stale.patch")) << r.output;
    EXPECT_TRUE (r.output.contains ("does not apply")) << r.output;
    EXPECT_FALSE (copied().exists()) << "no half-patched copy is left to build from";
}

TEST_F (JucePatchSeries, TouchingAPatchRecopiesAndRepatches)
{
    ASSERT_EQ (prepare ({ first, second }).exitCode, 0);
    // The edit serves as a marker: it survives if the copy is kept and disappears if the module is
    // copied again.
    copied().replaceWithText ("edited by hand\n", false, false, "\n");

    // Same series: the copy is kept.
    ASSERT_EQ (prepare ({ first, second }).exitCode, 0);
    EXPECT_EQ (copied().loadFileAsString(), "edited by hand\n");

    // A changed patch: copied afresh and patched again.
    second = writePatch ("0002-three.patch", "three", "Three", "TWO");
    // The paths are the same as before and only the content of the second patch differs, so
    // comparing the list of names would miss the change.
    ASSERT_EQ (prepare ({ first, second }).exitCode, 0);
    EXPECT_EQ (copied().loadFileAsString(), "one\nTWO\nThree\n");
}

//==============================================================================
RunResult compileToolkitHeaderAgainst (const String& modulesFolder)
{
    auto file = tessaly::test::getTemporaryHome().getChildFile ("uses-toolkit.cpp");
    file.replaceWithText ("#include \"toolkit/SxComponent.h\"\nint main() { return 0; }\n");

    // Checks the code without producing or linking anything. The modules folder is the one
    // argument that differs between the two calls in the test below.
    return run ({ TESSALY_CXX_COMPILER, "-std=c++17", "-fsyntax-only", "-DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1",
                  "-DJUCE_STANDALONE_APPLICATION=1", "-DNDEBUG=1", "-I" + modulesFolder, "-I" TESSALY_SOURCE_DIR,
                  file.getFullPathName() });
}

TEST (JucePatchSeriesGuard, ATargetThatSeesTheInstalledHeadersDoesNotCompile)
{
    const auto unpatched = compileToolkitHeaderAgainst (TESSALY_INSTALLED_JUCE_MODULES);
    EXPECT_NE (unpatched.exitCode, 0);
    EXPECT_TRUE (unpatched.output.contains ("unpatched JUCE")) << unpatched.output;

    // The control case: the same source has to compile against the patched copy, which shows that
    // the first failure came from the headers and not from the snippet or its flags.
    const auto patched = compileToolkitHeaderAgainst (TESSALY_JUCE_COPY);
    EXPECT_EQ (patched.exitCode, 0) << patched.output;
}
} // namespace
