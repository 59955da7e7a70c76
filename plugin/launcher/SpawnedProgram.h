#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <sys/types.h>

//==============================================================================
/**
    The program as the plug-in sees it: one child it started, watched and stopped through that child
    alone. The controller talks to this interface so that its schedule can be tested on a fake clock.
*/
class PluginProgram
{
public:
    virtual ~PluginProgram() = default;

    /** Starts the program with exactly these arguments (argv[0] is the path); an error text when the
        program could not be started. */
    virtual juce::String start (const juce::String& path, const juce::String& argument) = 0;

    /** True while the child has not exited. Reaps it once it has, and applies a pending SIGKILL. */
    virtual bool isRunning() = 0;

    /** Exit code of the child once it has gone (128 + signal when killed); -1 while running or unknown. */
    virtual int getExitCode() const = 0;

    /** Reads what the child wrote to its standard error so far without blocking; keeps the first bytes. */
    virtual void drainErrorOutput() = 0;

    /** The first bytes of the child's standard error, as UTF-8. */
    virtual juce::String getErrorText() const = 0;

    /** SIGTERM to the child, and SIGKILL once killDelaySeconds have passed without it exiting. True when
        a running child was signalled. */
    virtual bool terminate() = 0;

    /** Waits, at most until the SIGKILL deadline and a little beyond, for a terminated child to go, then
        reaps it. Does nothing when no termination was asked for. */
    virtual void finishTermination() = 0;
};

//==============================================================================
/**
    The child started by posix_spawn: a new session, standard input and output on /dev/null, standard
    error into a pipe the plug-in drains, no inherited descriptor above 2, the host's environment, no
    shell. Watched and signalled through a pidfd, so a process that merely carries the same name (or a
    reused pid) is never touched.
*/
class SpawnedProgram final : public PluginProgram
{
public:
    SpawnedProgram() = default;
    ~SpawnedProgram() override;

    juce::String start (const juce::String& path, const juce::String& argument) override;
    bool isRunning() override;
    int getExitCode() const override { return exitCode; }
    void drainErrorOutput() override;
    juce::String getErrorText() const override;
    bool terminate() override;
    void finishTermination() override;

    /** The child's pid, 0 before a start. */
    pid_t getPid() const noexcept { return pid; }

    /** Bytes of standard error kept for the failure alert. */
    static constexpr size_t maxErrorBytes = 300;
    /** From SIGTERM to SIGKILL. */
    static constexpr double killDelaySeconds = 3.0;

private:
    void reap (bool blocking);
    void closeErrorPipe();

    pid_t pid = 0;
    int pidfd = -1;
    int errorPipe = -1;
    bool exited = false;
    int exitCode = -1;
    std::string errorBytes;  // not a framework block: the controller outlives the framework's leak check
    double killDeadline = 0; // monotonic seconds; 0 when no termination was asked for
    bool killed = false;

    JUCE_DECLARE_NON_COPYABLE (SpawnedProgram)
};
