// A control plugin: names the control classes it provides. Built three
// times, as td.tvx, sp.tvx and we.tvx, each with its own class list.
extern "C" __attribute__((visibility("default"))) const char *tivor_control_classes()
{
    return TIVOR_PLUGIN_CLASSES;
}
