// The program's entry: classify the launch, hand it to a running instance or become the one, then
// run the framework's application. The process never ends by returning from here.
#include "app/GenericApplication.h"
#include "app/LaunchArguments.h"
#include "app/ProcessEnd.h"
#include "app/SingleInstance.h"

#if TESSALY_SHELL_TEST_BUILD
#include <fcntl.h>
#include <unistd.h>

namespace
{
// The test build's witness: its destructor would only run if the process ended by returning.
struct StaticDestructorWitness
{
    ~StaticDestructorWitness()
    {
        if (const char* path = std::getenv ("TESSALY_TEST_DESTRUCTOR_MARKER"))
        {
            const int fd = ::open (path, O_WRONLY | O_CREAT | O_TRUNC, 0644);

            if (fd >= 0)
                ::close (fd);
        }
    }
} staticDestructorWitness;
} // namespace
#endif

juce::JUCEApplicationBase* createTessalyApp() { return new TessalyApp(); }

int main (int argc, char* argv[])
{
    const auto launch = LaunchArguments::classify (argc, argv);
    LaunchArguments::setForProcess (launch);

    // Held for the life of the process; the process ends by _exit, so it is never destroyed.
    static auto* instance = new SingleInstance();

    // A session (and a Photos launch) runs on its own, whatever else runs.
    if (launch.kind == LaunchArguments::Kind::paths)
    {
        if (const auto folder = SingleInstance::findRuntimeFolder())
        {
            const auto role = instance->start (*folder, launch.paths);

            if (role == SingleInstance::Role::handedOver)
                endProcess (0);

            if (role == SingleInstance::Role::first)
                GenericApplication::setSingleInstance (instance);
        }
    }

    juce::JUCEApplicationBase::createInstance = &createTessalyApp;
    const int status = juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
    endProcess (status);
}
