#include "toolkit/SxBeep.h"

#include <atomic>
#include <cstdlib>

// Xlib's macros clash with the framework's names, so this file includes no framework header.
#include <X11/Xlib.h>

namespace
{
std::atomic<int> beepCount { 0 };

Display* bellDisplay()
{
    // Opened once and kept: the bell is rung from the message thread only.
    static Display* display = []() -> Display*
    {
        const char* name = std::getenv ("DISPLAY");

        if (name == nullptr || *name == 0)
            return nullptr;

        return XOpenDisplay (name);
    }();

    return display;
}
} // namespace

void SxBeep::beep()
{
    ++beepCount;

    if (auto* display = bellDisplay())
    {
        XBell (display, 0);
        XFlush (display);
    }
}

int SxBeep::getCount() noexcept { return beepCount.load(); }
void SxBeep::resetCount() noexcept { beepCount = 0; }
