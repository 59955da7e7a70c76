#include "app/ProcessInspector.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** The whole of a small /proc file; empty when it does not open. */
juce::MemoryBlock readProcFile (const juce::String& path)
{
    juce::MemoryBlock bytes;
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return bytes;

    char buffer[4096];

    // A command line has no fixed size; a cap keeps a hostile one from filling memory.
    for (ssize_t got; bytes.getSize() < 256 * 1024 && (got = ::read (fd, buffer, sizeof (buffer))) > 0;)
        bytes.append (buffer, (size_t) got);

    ::close (fd);
    return bytes;
}

juce::String commandLineOf (pid_t pid)
{
    auto bytes = readProcFile ("/proc/" + juce::String ((int) pid) + "/cmdline");
    auto* data = static_cast<char*> (bytes.getData());

    // The arguments are NUL-separated; the last NUL ends the line.
    for (size_t i = 0; i + 1 < bytes.getSize(); ++i)
        if (data[i] == 0)
            data[i] = ' ';

    return juce::String::fromUTF8 (data, (int) juce::jmax ((size_t) 0, bytes.getSize() > 0 ? bytes.getSize() - 1 : 0));
}

juce::String executableOf (pid_t pid)
{
    char buffer[4096];
    const auto path = "/proc/" + juce::String ((int) pid) + "/exe";
    const auto length = ::readlink (path.toRawUTF8(), buffer, sizeof (buffer) - 1);
    return length > 0 ? juce::String::fromUTF8 (buffer, (int) length) : juce::String();
}
} // namespace

std::optional<ProcessInspector::Process> ProcProcessInspector::read (pid_t pid)
{
    struct stat info
    {
    };

    if (pid <= 0 || ::stat (("/proc/" + juce::String ((int) pid)).toRawUTF8(), &info) != 0)
        return std::nullopt;

    Process process;
    process.pid = pid;
    process.executable = executableOf (pid);
    process.commandLine = commandLineOf (pid);

    if (process.executable.isEmpty() && process.commandLine.isEmpty())
        return std::nullopt;

    return process;
}

std::optional<ProcessInspector::Process> ProcProcessInspector::getParent() const
{
    const auto parent = ::getppid();
    // A parent that ended hands the process to init (or a subreaper): that is no host.
    return parent > 1 ? read (parent) : std::nullopt;
}

std::vector<ProcessInspector::Process> ProcProcessInspector::getRunningProcesses() const
{
    std::vector<Process> processes;
    auto* folder = ::opendir ("/proc");

    if (folder == nullptr)
        return processes;

    const auto uid = ::getuid();

    while (auto* entry = ::readdir (folder))
    {
        const juce::String name (entry->d_name);

        if (! name.containsOnly ("0123456789"))
            continue;

        struct stat info
        {
        };

        if (::fstatat (::dirfd (folder), entry->d_name, &info, 0) != 0 || info.st_uid != uid)
            continue;

        if (auto process = read ((pid_t) name.getIntValue()))
            processes.push_back (std::move (*process));
    }

    ::closedir (folder);
    return processes;
}
