// tessaly-render: renders a photo through the layer stack without the application (see RenderCommand).

#include "RenderCommand.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace
{
const char* const tunablesVariable = "GLIBC_TUNABLES";
const char* const hugePagesTunable = "glibc.malloc.hugetlb";

/** A render touches some hundred megabytes of fresh image buffers from many threads at once; in 4 KB pages
    the faults and their page-table lock cost a fifth of the run. The allocator asks for huge pages only when
    told at start-up, so the process starts itself once more with that setting, unless the caller chose one
    already. Returns only when it did not restart. */
void restartWithHugePages (char* argv[])
{
    const char* current = std::getenv (tunablesVariable);
    if (current != nullptr && std::strstr (current, hugePagesTunable) != nullptr)
        return;

    std::string tunables = current != nullptr && *current != '\0' ? std::string (current) + ":" : std::string();
    tunables += std::string (hugePagesTunable) + "=1";
    if (::setenv (tunablesVariable, tunables.c_str(), 1) != 0)
        return;

    ::execv ("/proc/self/exe", argv);

    // Not restarted: run as we are, and leave the environment as it came.
    if (current != nullptr)
        ::setenv (tunablesVariable, current, 1);
    else
        ::unsetenv (tunablesVariable);
}
} // namespace

int main (int argc, char* argv[])
{
    restartWithHugePages (argv);

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::MemoryOutputStream out, errors;
    const int status = RenderCommand::run (arguments, out, errors);
    std::fwrite (out.getData(), 1, out.getDataSize(), stdout);
    std::fwrite (errors.getData(), 1, errors.getDataSize(), stderr);
    return status;
}
