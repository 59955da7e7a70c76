#pragma once

#include <juce_events/juce_events.h>

#include <memory>

//==============================================================================
/**
    The framework for one session on the host's calling thread: started here, shut down at the end.
    The host's X error handlers are saved first and put back last; in between a handler of ours keeps
    an X error (a bare server raises them) from ending the host.
*/
class PluginJuceSession
{
public:
    PluginJuceSession();
    ~PluginJuceSession();

private:
    using ErrorHandler = int (*) (void*, void*);
    using IOErrorHandler = int (*) (void*);

    ErrorHandler hostErrorHandler = nullptr;
    IOErrorHandler hostIOErrorHandler = nullptr;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> framework;

    JUCE_DECLARE_NON_COPYABLE (PluginJuceSession)
};
