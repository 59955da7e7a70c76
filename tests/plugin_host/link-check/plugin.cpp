// The smallest plug-in: built and installed when the link check passes.
extern "C" __attribute__ ((visibility ("default"))) void PluginMain() {}
