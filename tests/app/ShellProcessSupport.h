#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/types.h>

#include <map>
#include <optional>

namespace tessaly::test
{
//==============================================================================
/** A real child process with an environment of its own and its standard error read as it comes. */
class ShellProcess
{
public:
    ShellProcess() = default;
    ~ShellProcess();

    /** Starts the program with these arguments; the variables replace or (empty optional) remove
        those of the test's own environment. */
    bool start (const juce::String& program, const juce::StringArray& arguments,
                const std::map<juce::String, std::optional<juce::String>>& environment);

    /** Reads standard error until the text appears or the time is up; true when it appeared. */
    bool waitForOutput (const juce::String& text, int timeoutMs);
    /** The exit status once the process has ended within the time, else none (128 + signal for a
        signal's end). */
    std::optional<int> waitForExit (int timeoutMs);
    bool isRunning();
    void sendSignal (int signal);

    const juce::String& getOutput() const noexcept { return output; }
    pid_t getPid() const noexcept { return pid; }

private:
    void readAvailable (int timeoutMs);

    pid_t pid = -1;
    int errorFd = -1;
    std::optional<int> status;
    juce::String output;
};

/** A home with its own HOME, XDG_* and a private XDG_RUNTIME_DIR, removed at the end. */
struct ShellHome
{
    explicit ShellHome (const juce::String& name);
    ~ShellHome();

    /** The environment a process started in this home gets. */
    std::map<juce::String, std::optional<juce::String>> environment() const;
    juce::File settingsFile() const;
    juce::File exchangeFolder() const;

    juce::File root;
};

//==============================================================================
/** The names of the top-level windows, as `xwininfo -root -tree` lists them. */
juce::String listWindows();

/** Waits until a window with this name is listed; true when it was. */
bool waitForWindowNamed (const juce::String& name, int timeoutMs);

/** The root window's pixels (XGetImage) on that display (null: $DISPLAY), or a null image when
    it cannot be opened. */
juce::Image captureRootWindow (const char* displayName = nullptr);

/** How many child windows the top-level window of this name has on that display (null: $DISPLAY);
    -1 when there is no such window. The window's OpenGL surface is one. */
int countChildWindows (const juce::String& windowName, const char* displayName = nullptr);

/** Makes the atoms of the window-manager protocols exist while it lives, as a window manager would:
    the framework only takes part in the protocols whose atoms exist when it starts, a bare Xvfb has
    none, and it forgets them when its last client leaves, so the connection stays open. */
class WindowManagerAtoms
{
public:
    WindowManagerAtoms();
    ~WindowManagerAtoms();

private:
    void* display = nullptr;
};

/** Sends the close request a window manager sends (WM_DELETE_WINDOW) to the top-level window of
    this name; false when there is no such window. */
bool sendCloseRequest (const juce::String& windowName);

/** The program under test. */
juce::String getProgramPath();
} // namespace tessaly::test
