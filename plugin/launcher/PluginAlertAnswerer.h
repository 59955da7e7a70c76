#pragma once

/*
    The plug-in's test entry: a host under test installs an answerer that is asked in place of every
    alert the plug-in would show, and records them. Real hosts never call it. Plain C, so that the test
    host (which links no framework) can look it up with dlsym.
*/

#ifdef __cplusplus
extern "C"
{
#endif

    /** Called once per alert: the message, the informative text and the buttons (the default first).
        Returns the index of the button to press; an index out of range presses the last button. */
    typedef int (*TessalyPluginAlertAnswerer) (void* context, const char* message, const char* informativeText,
                                               const char* const* buttons, int numButtons);

    /** Installs the answerer (null removes it). Exported unmangled under this name. */
    void TessalyPluginSetAlertAnswerer (TessalyPluginAlertAnswerer answerer, void* context);

#define kTessalyPluginAlertAnswererEntry "TessalyPluginSetAlertAnswerer"

#ifdef __cplusplus
} // extern "C"
#endif
