// Never compiled: the link check runs at configure time.
extern "C" void PluginMain() {}
