// The program the process-end tests start: it changes a settings key, registers end steps that
// write what they see into a log file, and ends through endProcess. The parent points HOME and
// the XDG folders at a temporary folder.
//
//   tessaly-process-end-helper end <status> <log file> <marker file>
//   tessaly-process-end-helper return <log file> <marker file>   (returns from main instead)
//
// A static object writes the marker file from its destructor, which only a normal return runs.
#include "app/ProcessEnd.h"
#include "app/SettingsFile.h"
#include "imaging/SxSettingsKeys.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace
{

juce::File logFile;
// Plain bytes and a system call: other statics (the framework's too) may be gone when it is written.
char markerPath[4096] {};

void logLine (const juce::String& line) { logFile.appendText (line + "\n", false, false, "\n"); }

struct WritesMarkerWhenDestroyed
{
    ~WritesMarkerWhenDestroyed()
    {
        if (markerPath[0] == 0)
            return;

        const int fd = ::open (markerPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0)
        {
            static constexpr char text[] = "static destructor ran\n";
            [[maybe_unused]] const auto written = ::write (fd, text, sizeof (text) - 1);
            ::close (fd);
        }
    }
};

WritesMarkerWhenDestroyed staticObject;

juce::File appSettingsFile() { return SettingsFile::getFileFor ("Tessaly Pro"); }

} // namespace

int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    const bool ends = mode == "end" && argc == 5;

    if (! ends && ! (mode == "return" && argc == 4))
        return 2;

    const int status = ends ? juce::String (argv[2]).getIntValue() : 0;
    logFile = juce::File (juce::String::fromUTF8 (argv[ends ? 3 : 2]));
    const char* marker = argv[ends ? 4 : 3];
    if (std::strlen (marker) >= sizeof (markerPath))
        return 2;
    std::strcpy (markerPath, marker);

    const juce::ScopedJuceInitialiser_GUI framework;

    // Left open: the process ends without destructors, as the program's own files do.
    auto* settings = SettingsFile::openAppSettings().release();
    SxSettingsKeys::windowSavedState.write (*settings, "changed 100 ms before the end");
    juce::Thread::sleep (100);

    addEndStep (
        []
        {
            const auto document = juce::parseXML (appSettingsFile());
            const bool saved = document != nullptr && document->toString().contains ("changed 100 ms before the end");
            logLine (saved ? "first: settings already saved" : "first: settings not saved yet");
        });
    addEndStep (
        []
        {
            logLine ("second: throws");
            throw std::runtime_error ("a failing end step");
        });
    addEndStep (
        []
        {
            logLine ("third: calls endProcess (99)");
            endProcess (99);
        });
    addEndStep (
        []
        {
            logLine ("fourth");
            // Registered while the end runs: still runs, after this one.
            addEndStep ([] { logLine ("fifth: added by the fourth"); });
        });

    if (! ends)
    {
        delete settings;
        return 0;
    }

    endProcess (status);
}
