#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Hands a folder or a web page to the desktop's default application through `xdg-open`.

    The program is started with an argument vector (never through a shell), so what is opened cannot
    change what runs; the child is reaped on a thread of its own, so no zombie remains and the caller
    never waits for the desktop. Anything that does not pass the checks below starts no process.
    Both report failure to the caller and show nothing.
*/
namespace ExternalOpener
{
/** True for an absolute http or https URL with a host, free of spaces and control characters. */
bool isOpenableUrl (const juce::String& url);

/** Shows an existing folder in the file manager; false (and nothing started) when the folder is
    missing or is not a folder, or when xdg-open cannot be started. */
bool revealFolder (const juce::File& folder);

/** Opens an http or https URL in the default browser; false (and nothing started) when the URL is
    not openable (see isOpenableUrl) or when xdg-open cannot be started. */
bool openExternalUrl (const juce::String& url);
} // namespace ExternalOpener
