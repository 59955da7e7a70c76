#pragma once

#include "app/LaunchArguments.h"
#include "app/ProcessInspector.h"

#include <vector>

//==============================================================================
/**
    The hosts the program recognises from other processes, and the detection over them.

    A library host is recognised as this process's parent; a sandboxed host as a running process of
    this user whose container folder holds both exchange files. Each entry matches a process whose
    executable path or command line contains its text (ignoring case). No such host runs on Linux,
    so the table is empty unless a test fills it; the launch arguments alone make a plug-in session.
*/
class HostTable
{
public:
    struct Entry
    {
        enum class Kind
        {
            libraryHost,
            sandboxedHost
        };

        Kind kind = Kind::libraryHost;
        /** The host text the entry gives: "lightroom", "Affinity" or "Affinity2". */
        juce::String hostText;
        /** Looked for in the executable path and the command line, ignoring case. */
        juce::String processMatch;
        /** A sandboxed host's container folder, where its plug-in leaves the exchange files. */
        juce::File containerFolder;

        bool matches (const ProcessInspector::Process& process) const;
    };

    /** What detection found: the host text, the host type it gives and the command line after the
        launch keyword's letters (for a session, a leading space and the folder text). */
    struct Detection
    {
        juce::String hostText;
        int hostType = 0;
        juce::String commandLine;
    };

    /** The one table of the process. */
    static HostTable& get();

    std::vector<Entry> entries;

    /** The parent process, then the running sandboxed hosts, then the launch arguments, which
        decide last. */
    Detection detect (const LaunchArguments& launch, const ProcessInspector& inspector) const;

    /** True when the parent process matches a library-host entry. */
    bool parentIsLibraryHost (const ProcessInspector& inspector) const;

    /** The host type a host text gives (0 for none): "lightroom" 4, "photoshop" 2, "paintShop" 9
        (contained, ignoring case), "Affinity" 10 and "Affinity2" 11 (equal, ignoring case). */
    static int hostTypeForText (const juce::String& hostText);

    /** The text with every leading character that occurs in the keyword removed. */
    static juce::String stripLeadingKeywordLetters (const juce::String& text, const juce::String& keyword);
};
