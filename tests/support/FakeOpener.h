#pragma once

// A stand-in for the desktop's xdg-open, first on PATH for a test's scope: each run writes the
// arguments it was given to a file of its own, so a test sees exactly what a real start received.

#include "harness/TestHarness.h"

#include <juce_core/juce_core.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>

namespace tessaly::test
{
class FakeOpener
{
public:
    FakeOpener()
    {
        folder = getTemporaryHome().getNonexistentChildFile ("fake-opener", "", false);
        folder.getChildFile ("bin").createDirectory();
        folder.getChildFile ("calls").createDirectory();

        // The record is written under a temporary name and renamed, so a test never reads half of one.
        const auto calls = folder.getChildFile ("calls").getFullPathName();
        const auto script = folder.getChildFile ("bin/xdg-open");
        script.replaceWithText ("#!/bin/sh\n"
                                "out='" +
                                    calls +
                                    "'/call.$$\n"
                                    "for f in /proc/$$/fd/*; do readlink \"$f\"; done > \"$out.files\"\n"
                                    "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > "
                                    "\"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n",
                                false, false, nullptr);
        script.setExecutePermission (true);

        if (auto* old = std::getenv ("PATH"))
            previousPath = old, hadPath = true;
        const auto path = folder.getChildFile ("bin").getFullPathName().toStdString() +
                          (hadPath ? ":" + previousPath : std::string());
        ::setenv ("PATH", path.c_str(), 1);
    }

    ~FakeOpener()
    {
        if (hadPath)
            ::setenv ("PATH", previousPath.c_str(), 1);
        else
            ::unsetenv ("PATH");
        folder.deleteRecursively();
    }

    /** The argument lists of every finished run, in no particular order. */
    juce::Array<juce::StringArray> getCalls() const
    {
        juce::Array<juce::StringArray> result;
        for (const auto& file : folder.getChildFile ("calls").findChildFiles (juce::File::findFiles, false, "call.*"))
        {
            if (file.getFileName().endsWith (".tmp") || file.getFileName().endsWith (".files"))
                continue;

            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            const auto text = bytes.toString();
            const auto count = text.upToFirstOccurrenceOf ("\n", false, false).getIntValue();

            juce::StringArray arguments;
            const auto* data = static_cast<const char*> (bytes.getData());
            const auto size = bytes.getSize();
            size_t start = (size_t) text.indexOfChar ('\n') + 1;
            for (size_t i = start; i < size; ++i)
                if (data[i] == '\0')
                {
                    arguments.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                    start = i + 1;
                }

            if (arguments.size() == count)
                result.add (arguments);
            else
                result.add (juce::StringArray { "<argument count " + juce::String (count) + " does not match>" });
        }
        return result;
    }

    /** What the runs had open (the targets of their file descriptors), one line each. */
    juce::StringArray getOpenFiles() const
    {
        juce::StringArray lines;
        for (const auto& file : folder.getChildFile ("calls").findChildFiles (juce::File::findFiles, false, "*.files"))
            lines.addLines (file.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

    /** Waits until the record count reaches `count` and no child of this process remains, running
        or as a zombie; false when that does not happen within the timeout. */
    bool waitForCallsAndNoChildren (int count, int timeoutMs = 20000) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        while (std::chrono::steady_clock::now() < end)
        {
            if (getCalls().size() >= count && countChildren() == 0)
                return true;
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        return false;
    }

    /** Children of this process in /proc, zombies included. */
    static int countChildren()
    {
        int children = 0;
        const auto self = juce::String ((int) ::getpid());
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            if (! entry.getFileName().containsOnly ("0123456789"))
                continue;

            // "pid (name) state ppid ...": the name may hold spaces, so read after its closing bracket.
            const auto stat = entry.getChildFile ("stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
            if (fields.size() > 1 && fields[1] == self)
                ++children;
        }
        return children;
    }

    juce::File folder;

private:
    std::string previousPath;
    bool hadPath = false;
};
} // namespace tessaly::test
