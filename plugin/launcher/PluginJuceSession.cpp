#include "plugin/launcher/PluginJuceSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

PluginJuceSession::PluginJuceSession()
{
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
