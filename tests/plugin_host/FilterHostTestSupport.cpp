/*
 * Runs the filter host as a child process and turns what it leaves behind into values a test can
 * compare. runSampleHost prepares an empty work folder, completes the command line and hands it to
 * runProgram, which collects output and exit code. The JSON record is then parsed into the result,
 * where callResult and written look things up. documentFor and readRaw supply the two sides of a
 * pixel comparison.
 */
#include "FilterHostTestSupport.h"

namespace tessaly::test
{

// Gives the result of the first call with this name, or a void var when there is none. The record
// must hold the run with an array of calls.
juce::var HostRun::callResult (int runIndex, const char* name) const
{
    for (const auto& call : *run (runIndex)["calls"].getArray())
        if (call["name"].toString() == name)
            return call["result"];
    return {};
}

juce::String HostRun::written (int runIndex, const char* key) const
{
    return run (runIndex)["descriptorWritten"][key].toString();
}

juce::File hostWorkFolder (const juce::String& name)
{
    // Whatever an earlier run left is deleted, so a stale record or image cannot pass for the new
    // one.
    auto folder = getOutputFolder().getChildFile ("plugin-host").getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

HostRun runProgram (const juce::StringArray& command)
{
    HostRun result;
    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // The exit code keeps its initial -1 here, since nothing ran.
        ADD_FAILURE() << "could not start " << command[0];
        return result;
    }
    result.output = child.readAllProcessOutput();
    if (! child.waitForProcessToFinish (180000))
    {
        child.kill();
        ADD_FAILURE() << command[0] << " did not finish";
    }
    result.exitCode = (int) child.getExitCode();
    return result;
}

HostRun runSampleHost (const juce::String& folder, std::vector<std::string> arguments)
{
    const auto work = hostWorkFolder (folder);
    const auto recordFile = work.getChildFile ("record.json");
    juce::StringArray command { TESSALY_FILTER_HOST };
    if (std::find (arguments.begin(), arguments.end(), "--plugin") == arguments.end())
        command.addArray (juce::StringArray { "--plugin", TESSALY_SAMPLE_FILTER });
    if (std::find (arguments.begin(), arguments.end(), "--out") == arguments.end())
        command.addArray (juce::StringArray { "--out", work.getChildFile ("out.png").getFullPathName() });
    command.addArray (juce::StringArray { "--record", recordFile.getFullPathName(), "--raw-out",
                                          work.getChildFile ("out.raw").getFullPathName() });
    for (const auto& argument : arguments)
        command.add (juce::String::fromUTF8 (argument.c_str()));

    auto result = runProgram (command);
    if (recordFile.existsAsFile())
        result.record = juce::JSON::parse (recordFile);
    // This finds the caller's own --out or the default added above; the path is the argument after
    // it.
    const auto outAt = command.indexOf ("--out");
    result.out = juce::File (command[outAt + 1]);
    result.rawOut = work.getChildFile ("out.raw");
    return result;
}

filterhost::HostDocument documentFor (const filterhost::PngPixels& image, const std::string& layout)
{
    filterhost::HostDocument document;
    EXPECT_TRUE (filterhost::setLayout (document, layout));
    filterhost::loadPixels (document, image);
    return document;
}

std::vector<uint8_t> readRaw (const juce::File& file)
{
    // A file that cannot be read leaves the block empty and gives an empty vector.
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    return std::vector<uint8_t> (bytes, bytes + block.getSize());
}

} // namespace tessaly::test
