#pragma once

#include "plugin/hostapi/FilterHostApi.h"

#include <juce_core/juce_core.h>

class PluginsMainUIController;

//==============================================================================
// The plain functions through which the filter's start, continue and finish steps drive the
// progress window and the program it started.

/** The most recently created controller (set as its window is about to run, never cleared). */
extern PluginsMainUIController* gpluginsMainUIController;

/** A UI-hooks suite the host lent for the window; DoUI releases it through the basic suite. */
struct PluginUIHooksSuite
{
    const char* name = nullptr;
    int32 version = 0;
    const void* suite = nullptr;
};
extern PluginUIHooksSuite gUIHooksSuite;
/** The host's basic suite, as the filter's entry stored it. */
extern SPBasicSuite* gUIBasicSuite;

/** Runs a whole session on a new controller; 0. */
int initializeCocoaUI (bool setTitle);
/** initializeCocoaUI, then releases a lent UI-hooks suite; the low byte of the result. */
uint8 DoUI (bool setTitle);

/** Hides the current controller's window; 0, or kFilterErrNoController. */
OSErr closeCocoaUI();
uint8 CloseUI();

OSErr uiIncreaseProgressBar();
uint8 IncreaseProgressBar();

/** The child of the current controller has not exited. */
bool CocoaApplicationIsRunning();
bool ApplicationIsRunning();

/** SIGTERM to that child; true when it was running. */
bool CocoaKillApplication();
bool KillApplication();

/** After KillApplication: waits for the child to go, giving it the SIGKILL it is due once it has
    ignored the SIGTERM for its grace time, and reaps it. Bounded; returns at once when no kill was asked. */
void FinishKillingApplication();

/** The exchange folder, as the program resolves it: $XDG_DATA_HOME/KorvaLabCommon/ (default
    ~/.local/share/KorvaLabCommon/) for every host. */
juce::String getImagePathDirectory();
