#pragma once

/** The system beep: rings the X server's bell on a display connection of its own, opened on first use.
    Every call is counted, so tests can see a beep; without a display it only counts. */
class SxBeep
{
public:
    /** Rings the bell once. Message thread. */
    static void beep();

    /** How many times beep was called since start-up or the last reset. */
    static int getCount() noexcept;
    static void resetCount() noexcept;
};
