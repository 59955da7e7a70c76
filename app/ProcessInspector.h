#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <optional>
#include <vector>

//==============================================================================
/**
    What host detection may learn about other processes: the parent of this process, and the
    processes of this user that run now. Each is known by its executable's path and its command line
    (arguments joined by spaces).
*/
class ProcessInspector
{
public:
    struct Process
    {
        pid_t pid = -1;
        juce::String executable;
        juce::String commandLine;
    };

    virtual ~ProcessInspector() = default;

    /** This process's parent; none when it cannot be read (it ended, or /proc hides it). */
    virtual std::optional<Process> getParent() const = 0;

    /** Every process of this user that can be read, the caller's own included. */
    virtual std::vector<Process> getRunningProcesses() const = 0;
};

//==============================================================================
/** The inspector over /proc: the parent through /proc/<ppid>/exe and /proc/<ppid>/cmdline, and the
    running processes as the numbered folders of /proc owned by this user. Nothing is started. */
class ProcProcessInspector final : public ProcessInspector
{
public:
    std::optional<Process> getParent() const override;
    std::vector<Process> getRunningProcesses() const override;

    /** The process with that id, when it is readable (tests ask for their own children). */
    static std::optional<Process> read (pid_t pid);
};
