#include "plugin/launcher/PluginJuceSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <dlfcn.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }

/** libX11 keeps its locale, input-method and resource tables for the life of the process and has no
    call that frees them. A host that is no X client itself would unload libX11 together with this
    module and strand those tables (and a later load would start over beside them), so once the
    framework may open a display, libX11 stays loaded for good. */
void keepWindowSystemLibraryLoaded()
{
    static bool kept = false;

    if (kept)
        return;

    Dl_info info {};

    if (::dladdr (reinterpret_cast<void*> (&::XSetErrorHandler), &info) != 0 && info.dli_fname != nullptr)
        kept = ::dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}
} // namespace

PluginJuceSession::PluginJuceSession()
{
    keepWindowSystemLibraryLoaded();

    const auto previous = ::XSetErrorHandler (ignoreXError);
    hostErrorHandler = reinterpret_cast<ErrorHandler> (previous);
    // Read and put straight back: only restored at the end, in case the framework replaced it.
    const auto previousIO = ::XSetIOErrorHandler (nullptr);
    ::XSetIOErrorHandler (previousIO);
    hostIOErrorHandler = reinterpret_cast<IOErrorHandler> (previousIO);

    framework = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

PluginJuceSession::~PluginJuceSession()
{
    framework.reset();
    ::XSetErrorHandler (reinterpret_cast<XErrorHandler> (hostErrorHandler));
    ::XSetIOErrorHandler (reinterpret_cast<XIOErrorHandler> (hostIOErrorHandler));
}
