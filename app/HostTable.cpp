/*
 * Works out which host this process is running under and what remains of the command line once a
 * launch keyword is taken off. Detection goes from weak evidence to strong: the parent process,
 * then the sandboxed entries if the parent did not match, then the launch arguments, which replace
 * either result. The type number is derived at the end from whichever text survived. The methods
 * read the shared entries without changing them, and their order decides which running sandboxed
 * host wins.
 */
#include "app/HostTable.h"

#include "app/exchange/ExchangeSession.h"

bool HostTable::Entry::matches (const ProcessInspector::Process& process) const
{
    // JUCE finds an empty text in any string, so without the first test an entry with no
    // processMatch would match every process.
    return processMatch.isNotEmpty() && (process.executable.containsIgnoreCase (processMatch) ||
                                         process.commandLine.containsIgnoreCase (processMatch));
}

HostTable& HostTable::get()
{
    static HostTable table;
    return table;
}

bool HostTable::parentIsLibraryHost (const ProcessInspector& inspector) const
{
    const auto parent = inspector.getParent();

    if (! parent)
        return false;

    for (const auto& entry : entries)
        if (entry.kind == Entry::Kind::libraryHost && entry.matches (*parent))
            return true;

    return false;
}

HostTable::Detection HostTable::detect (const LaunchArguments& launch, const ProcessInspector& inspector) const
{
    Detection found;

    if (parentIsLibraryHost (inspector))
    {
        found.hostText = "lightroom";
    }
    else
    {
        std::vector<ProcessInspector::Process> running;
        bool listed = false;

        for (const auto& entry : entries)
        {
            if (entry.kind != Entry::Kind::sandboxedHost)
                continue;

            const ExchangeSessionFiles files (entry.containerFolder);

            if (! files.image.existsAsFile() || ! files.flag.existsAsFile())
                continue;

            // std::exchange returns the old flag, so the process list is fetched for the first
            // entry that has both files and reused for later ones; if no entry has them, it is not
            // fetched.
            if (! std::exchange (listed, true))
                running = inspector.getRunningProcesses();

            const bool isRunning =
                std::any_of (running.begin(), running.end(), [&entry] (const auto& p) { return entry.matches (p); });

            if (isRunning)
            {
                found.hostText = entry.hostText;
                break;
            }
        }
    }

    found.commandLine = launch.arguments.joinIntoString (" ");

    // Only the shell's session rule makes a session: a path that merely contains the keyword is a path.
    if (launch.isPluginSession())
    {
        // Replaces whatever the process search found, and hostType below follows the replaced
        // text.
        found.hostText = LaunchArguments::sessionKeyword;
        found.commandLine = stripLeadingKeywordLetters (found.commandLine, LaunchArguments::sessionKeyword);
    }
    else if (launch.isPhotosLaunch())
    {
        found.hostText = LaunchArguments::photosKeyword;
        found.commandLine = stripLeadingKeywordLetters (found.commandLine, LaunchArguments::photosKeyword);
    }

    found.hostType = hostTypeForText (found.hostText);
    return found;
}

int HostTable::hostTypeForText (const juce::String& hostText)
{
    if (hostText.isEmpty())
        return 0;
    if (hostText.containsIgnoreCase ("lightroom"))
        return 4;
    if (hostText.containsIgnoreCase ("photoshop"))
        return 2;
    if (hostText.containsIgnoreCase ("paintShop"))
        return 9;
    // Equality matters here: a contains test would catch "Affinity2" too and return 10 before the
    // next test could give 11.
    if (hostText.equalsIgnoreCase ("Affinity"))
        return 10;
    if (hostText.equalsIgnoreCase ("Affinity2"))
        return 11;
    return 0;
}

juce::String HostTable::stripLeadingKeywordLetters (const juce::String& text, const juce::String& keyword)
{
    int start = 0;

    // Works on a set of characters, not a prefix: with keyword "abc", the text "cab /x" loses
    // three characters and becomes " /x", because the space stops the loop. If no character stops
    // it, the result is empty.
    while (start < text.length() && keyword.containsChar (text[start]))
        ++start;

    return text.substring (start);
}
