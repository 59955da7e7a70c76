// What the plug-in build helper makes: the exported names, the bundle folder, and the configure-time
// refusal of a plug-in that links the program's libraries.

#include "FilterHostTestSupport.h"

#include "imaging/SxPlistReader.h"

using namespace tessaly::test;

namespace
{
// Lists the names that the file exports through its dynamic symbol table. Imports are left out by
// --defined-only, so calls into libc and the like do not show. The check on the exit code is an
// EXPECT, because an ASSERT cannot stand in a function that returns a value.
juce::StringArray definedDynamicSymbols (const juce::String& file)
{
    const auto run = runProgram ({ "nm", "-D", "--defined-only", file });
    EXPECT_EQ (run.exitCode, 0) << run.output;
    juce::StringArray names;
    // The name is the last token of a line: "0000000000001139 T PluginMain" gives "PluginMain".
    // Blank lines hold no name and are skipped.
    for (const auto& line : juce::StringArray::fromLines (run.output))
        if (line.isNotEmpty())
            names.add (juce::StringArray::fromTokens (line, " ", "").strings.getLast());
    return names;
}
} // namespace

TEST (FilterPluginBuild, SampleExportsExactlyItsEntryPoint)
{
    // The whole list is compared, so one more exported symbol fails the test just as a missing
    // PluginMain does.
    EXPECT_EQ (definedDynamicSymbols (TESSALY_SAMPLE_FILTER), juce::StringArray ("PluginMain"));
}

TEST (FilterPluginBuild, HostCarriesNoFramework)
{
    // With -C the names are demangled, which is what makes a search for "juce::" meaningful.
    const auto run = runProgram ({ "nm", "-C", TESSALY_FILTER_HOST });
    ASSERT_EQ (run.exitCode, 0) << run.output.substring (0, 400);
    EXPECT_FALSE (run.output.contains ("juce::"));
}

TEST (FilterPluginBuild, BundleFolderHoldsTheModuleAndAPlistTheProgramReads)
{
    const juce::File contents = juce::File (TESSALY_PLUGIN_BUNDLE_ROOT).getChildFile ("SampleFilter.plugin/Contents");
    // File equality compares paths only, so the existence of the module is checked separately.
    EXPECT_EQ (juce::File (TESSALY_SAMPLE_FILTER), contents.getChildFile ("Linux/SampleFilter.so"));
    EXPECT_TRUE (contents.getChildFile ("Linux/SampleFilter.so").existsAsFile());
    EXPECT_TRUE (juce::File (TESSALY_PLUGIN_BUNDLE_ROOT).getFullPathName().endsWith ("/lib/tessaly-pro/plugins"));

    const auto plist = SxPlistReader::parse (contents.getChildFile ("Info.plist").loadFileAsString());
    ASSERT_NE (plist, nullptr);
    auto* dict = plist->getChildByName ("dict");
    ASSERT_NE (dict, nullptr);
    // The reader keeps the white space between elements as text items.
    juce::Array<juce::XmlElement*> items;
    for (auto* item : dict->getChildIterator())
        if (! item->isTextElement())
            items.add (item);
    // A plist dict alternates key and value elements, so items 0 and 1 make the first pair, 2 and
    // 3 the next. The bound i + 1 keeps a key without a value from reading past the end.
    juce::StringPairArray values;
    for (int i = 0; i + 1 < items.size(); i += 2)
        values.set (items[i]->getAllSubText(), items[i + 1]->getAllSubText());
    EXPECT_EQ (values["CFBundleIdentifier"], "org.tessaly.tests.SampleFilter");
    EXPECT_EQ (values["CFBundleName"], "SampleFilter");
    EXPECT_EQ (values["CFBundleExecutable"], "SampleFilter.so");
}

TEST (FilterPluginBuild, LinkCheckRefusesProgramLibrariesAndACleanBundleInstalls)
{
    struct Case
    {
        const char* link;
        bool configures;
        // Text that the refusal must contain; not looked at when the case configures.
        const char* named;
    };
    const Case cases[] = {
        { "tessaly_juce", true, "" },
        { "tessaly_imaging", false, "tessaly_imaging" },
        { "plugin_helper", false, "tessaly_layers" }, // through a helper's private link
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.link);
        // The folder name carries the link value, so the cases do not share a CMake cache.
        const auto build = hostWorkFolder (juce::String ("link-check-") + c.link);
        const auto run =
            runProgram ({ TESSALY_CMAKE_COMMAND, "-S", TESSALY_LINK_CHECK_DIR, "-B", build.getFullPathName(), "-G",
                          "Ninja", "-DTESSALY_SOURCE_DIR=" TESSALY_SOURCE_DIR, juce::String ("-DLINK=") + c.link });
        EXPECT_EQ (run.exitCode == 0, c.configures) << run.output;
        if (c.configures)
        {
            // The bundle installs under the prefix in the layout hosts look for.
            const auto prefix = build.getChildFile ("prefix");
            const auto built = runProgram ({ TESSALY_CMAKE_COMMAND, "--build", build.getFullPathName() });
            ASSERT_EQ (built.exitCode, 0) << built.output;
            const auto installed = runProgram (
                { TESSALY_CMAKE_COMMAND, "--install", build.getFullPathName(), "--prefix", prefix.getFullPathName() });
            ASSERT_EQ (installed.exitCode, 0) << installed.output;
            const auto contents = prefix.getChildFile ("lib/tessaly-pro/plugins/CheckFilter.plugin/Contents");
            EXPECT_TRUE (contents.getChildFile ("Linux/CheckFilter.so").existsAsFile());
            EXPECT_TRUE (
                contents.getChildFile ("Info.plist").loadFileAsString().contains ("org.tessaly.tests.CheckFilter"));
            // The export check again, this time on the installed module.
            EXPECT_EQ (definedDynamicSymbols (contents.getChildFile ("Linux/CheckFilter.so").getFullPathName()),
                       juce::StringArray ("PluginMain"));
        }
        else
        {
            EXPECT_TRUE (run.output.contains ("filter plug-in check_plugin links the program's own libraries"))
                << run.output;
            // In the plugin_helper case the library named is not the one passed as LINK, so this
            // passes only if the check follows links of links.
            EXPECT_TRUE (run.output.contains (c.named)) << run.output;
        }
    }
}
