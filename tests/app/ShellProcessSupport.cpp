/*
 * Starts real programs as child processes and watches them from outside, through their standard
 * error and through the X server. Output is gathered only while one of the two waits runs: they
 * drain the pipe in short slices with readAvailable and learn of the end from isRunning, which
 * collects the exit status once and keeps it. A ShellHome supplies the environment that start
 * merges over the test's own, and has to outlive the processes using it. Capturing, counting
 * children and sending the close request each open a display connection for the call, while
 * WindowManagerAtoms holds one open and has to exist before the program starts.
 */
#include "ShellProcessSupport.h"

#include "harness/TestHarness.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tessaly::test
{
// A test that stops halfway leaves its program running, so it is killed here, then waited for so
// that no zombie stays behind.
ShellProcess::~ShellProcess()
{
    if (isRunning())
    {
        sendSignal (SIGKILL);
        waitForExit (10000);
    }

    if (errorFd >= 0)
        ::close (errorFd);
}

bool ShellProcess::start (const juce::String& program, const juce::StringArray& arguments,
                          const std::map<juce::String, std::optional<juce::String>>& environment)
{
    std::map<juce::String, juce::String> variables;

    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const auto text = juce::String::fromUTF8 (*entry);
        // Split at the first equals sign, since a value may hold more of them: A=b=c gives the
        // name A and the value b=c.
        variables[text.upToFirstOccurrenceOf ("=", false, false)] = text.fromFirstOccurrenceOf ("=", false, false);
    }

    for (const auto& [name, value] : environment)
    {
        if (value)
            variables[name] = *value;
        else
            variables.erase (name);
    }

    std::vector<std::string> envText, argText;

    for (const auto& [name, value] : variables)
        envText.push_back ((name + "=" + value).toStdString());

    argText.push_back (program.toStdString());

    for (const auto& argument : arguments)
        argText.push_back (argument.toStdString());

    // These hold bare pointers into the strings above, so both text lists are complete before the
    // first pointer is taken; adding a string later could move the characters.
    std::vector<char*> envp, argv;

    for (auto& text : envText)
        envp.push_back (text.data());

    for (auto& text : argText)
        argv.push_back (text.data());

    envp.push_back (nullptr);
    argv.push_back (nullptr);

    int pipeFds[2];

    // O_CLOEXEC keeps both ends from leaking into started programs. The copy that dup2 puts on
    // descriptor 2 does not carry the flag, so the child keeps that one.
    if (::pipe2 (pipeFds, O_CLOEXEC) != 0)
        return false;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_adddup2 (&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
    const int result = ::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // The parent's own write end is closed next: while it stayed open, the read end would never
    // report the end of the output.
    posix_spawn_file_actions_destroy (&actions);
    ::close (pipeFds[1]);

    if (result != 0)
    {
        ::close (pipeFds[0]);
        // A failed spawn leaves pid unspecified, and isRunning and sendSignal take a negative one
        // to mean that there is no process.
        pid = -1;
        return false;
    }

    errorFd = pipeFds[0];
    return true;
}

void ShellProcess::readAvailable (int timeoutMs)
{
    if (errorFd < 0)
        return;

    pollfd waiting { errorFd, POLLIN, 0 };

    // Time up or a failed poll leaves the pipe open for the next call. A pipe whose writers are
    // gone counts as ready, so the read below then gets 0 and errorFd becomes -1.
    if (::poll (&waiting, 1, timeoutMs) <= 0)
        return;

    char buffer[4096];
    const auto got = ::read (errorFd, buffer, sizeof (buffer));

    if (got > 0)
        output += juce::String::fromUTF8 (buffer, (int) got);
    else
    {
        ::close (errorFd);
        errorFd = -1;
    }
}

bool ShellProcess::waitForOutput (const juce::String& text, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! output.contains (text))
    {
        // With the pipe closed and the process gone no more text can come, so the rest of the time
        // is not waited out.
        if (juce::Time::getMillisecondCounter() >= deadline || (errorFd < 0 && ! isRunning()))
            return output.contains (text);

        readAvailable (50);

        // Without a pipe readAvailable returns at once, so this pause keeps the loop from
        // spinning.
        if (errorFd < 0)
            juce::Thread::sleep (20);
    }

    return true;
}

bool ShellProcess::isRunning()
{
    // Once the status is collected the system may give the pid to another process, so it is not
    // asked about again.
    if (pid < 0 || status)
        return false;

    int raw = 0;

    if (::waitpid (pid, &raw, WNOHANG) == pid)
    {
        // An end by SIGKILL, signal 9, gives 137.
        status = WIFEXITED (raw) ? WEXITSTATUS (raw) : 128 + WTERMSIG (raw);
        return false;
    }

    return true;
}

std::optional<int> ShellProcess::waitForExit (int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return std::nullopt;

        // Reading goes on during the wait, because a child blocked on a full pipe would never end.
        readAvailable (20);

        if (errorFd < 0)
            juce::Thread::sleep (20);
    }

    // Picks up text written between the last read and the end, without waiting for more.
    readAvailable (0);
    return status;
}

void ShellProcess::sendSignal (int signal)
{
    // A pid of -1 would make kill signal every process the user may reach, and a collected pid may
    // belong to someone else by now.
    if (pid > 0 && ! status)
        ::kill (pid, signal);
}

//==============================================================================
ShellHome::ShellHome (const juce::String& name)
{
    // Taking a free name keeps two homes of the same name from sharing folders.
    root = getTemporaryHome().getChildFile ("shell-" + name).getNonexistentSibling();

    for (const auto* folder : { "config", "data", "cache", "runtime" })
        root.getChildFile (folder).createDirectory();

    ::chmod (root.getChildFile ("runtime").getFullPathName().toRawUTF8(), 0700);
}

ShellHome::~ShellHome() { root.deleteRecursively(); }

std::map<juce::String, std::optional<juce::String>> ShellHome::environment() const
{
    return { { "HOME", root.getFullPathName() },
             { "XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName() },
             { "XDG_DATA_HOME", root.getChildFile ("data").getFullPathName() },
             { "XDG_CACHE_HOME", root.getChildFile ("cache").getFullPathName() },
             { "XDG_RUNTIME_DIR", root.getChildFile ("runtime").getFullPathName() },
             { "TESSALY_LOG_STDERR", juce::String ("1") },
             { "TESSALY_RESOURCE_PACK", std::nullopt } };
}

juce::File ShellHome::settingsFile() const
{
    return root.getChildFile ("config").getChildFile ("Tessaly Pro").getChildFile ("Tessaly Pro.plist");
}

juce::File ShellHome::exchangeFolder() const { return root.getChildFile ("data").getChildFile ("KorvaLabCommon"); }

//==============================================================================
juce::String listWindows()
{
    juce::ChildProcess lister;

    if (! lister.start (juce::StringArray { "xwininfo", "-root", "-tree" }))
        return {};

    return lister.readAllProcessOutput();
}

bool waitForWindowNamed (const juce::String& name, int timeoutMs)
{
    // The quotes and the colon demand the whole name as xwininfo prints it, so coffee.png does not
    // match a window called my coffee.png.
    const auto quoted = "\"" + name + "\":";
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The look comes before the time check, so even a timeout of 0 gets one.
    do
    {
        if (listWindows().contains (quoted))
            return true;

        juce::Thread::sleep (100);
    } while (juce::Time::getMillisecondCounter() < deadline);

    return false;
}

namespace
{
    // Closes the connection on every return path. Opening can fail, so users check display for
    // null first.
    struct DisplayConnection
    {
        explicit DisplayConnection (const char* name = nullptr) : display (XOpenDisplay (name)) {}
        ~DisplayConnection()
        {
            if (display != nullptr)
                XCloseDisplay (display);
        }
        Display* display;
    };

    // Searches depth first, a window before its children, and returns the first exact match or 0.
    Window findWindowNamed (Display* display, Window parent, const char* name)
    {
        XTextProperty property {};

        if (XGetWMName (display, parent, &property) != 0 && property.value != nullptr)
        {
            const bool match = std::string ((const char*) property.value, property.nitems) == name;
            XFree (property.value);

            if (match)
                return parent;
        }

        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
            return 0;

        Window found = 0;

        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findWindowNamed (display, children[i], name);

        if (children != nullptr)
            XFree (children);

        return found;
    }
} // namespace

juce::Image captureRootWindow (const char* displayName)
{
    DisplayConnection connection (displayName);

    if (connection.display == nullptr)
        return {};

    auto* display = connection.display;
    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes {};
    XGetWindowAttributes (display, root, &attributes);
    auto* image =
        XGetImage (display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, attributes.width, attributes.height, false);
    juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x)
        {
            // Red is taken from bits 16 to 23, green from 8 to 15 and blue from the lowest eight,
            // the usual 24-bit layout: 0xff8000 gives 255, 128, 0.
            const auto value = XGetPixel (image, x, y);
            pixels.setPixelColour (x, y,
                                   juce::Colour ((juce::uint8) ((value >> 16) & 0xff),
                                                 (juce::uint8) ((value >> 8) & 0xff), (juce::uint8) (value & 0xff)));
        }

    XDestroyImage (image);
    return result;
}

int countChildWindows (const juce::String& windowName, const char* displayName)
{
    DisplayConnection connection (displayName);

    if (connection.display == nullptr)
        return -1;

    const auto window =
        findWindowNamed (connection.display, DefaultRootWindow (connection.display), windowName.toRawUTF8());

    if (window == 0)
        return -1;

    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (connection.display, window, &root, &parent, &children, &count) == 0)
        return -1;

    // Only the count is wanted, but Xlib allocated the list and leaves freeing it to the caller.
    if (children != nullptr)
        XFree (children);

    return (int) count;
}

WindowManagerAtoms::WindowManagerAtoms()
{
    auto* connection = XOpenDisplay (nullptr);
    display = connection;

    if (connection == nullptr)
        return;

    // False makes the server create a missing atom instead of only looking it up.
    for (const auto* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
        XInternAtom (connection, name, False);

    XSync (connection, False);
}

WindowManagerAtoms::~WindowManagerAtoms()
{
    if (display != nullptr)
        XCloseDisplay (static_cast<Display*> (display));
}

bool sendCloseRequest (const juce::String& windowName)
{
    DisplayConnection connection;

    if (connection.display == nullptr)
        return false;

    auto* display = connection.display;
    const auto window = findWindowNamed (display, DefaultRootWindow (display), windowName.toRawUTF8());

    if (window == 0)
        return false;

    // The window must have said it takes part in the protocol, as a window manager checks.
    const auto deleteAtom = XInternAtom (display, "WM_DELETE_WINDOW", False);
    Atom* protocols = nullptr;
    int count = 0;
    bool takesPart = false;

    if (XGetWMProtocols (display, window, &protocols, &count) != 0)
    {
        for (int i = 0; i < count; ++i)
            takesPart = takesPart || protocols[i] == deleteAtom;

        XFree (protocols);
    }

    if (! takesPart)
        return false;

    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it selected.
    XSendEvent (display, window, False, NoEventMask, &event);
    XFlush (display);
    // True means only that the request was sent; the caller still has to wait for the program to
    // end.
    return true;
}

juce::String getProgramPath() { return TESSALY_PROGRAM; }
} // namespace tessaly::test
