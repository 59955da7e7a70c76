// A filter plug-in for the launcher's tests: its start step runs the progress window through the
// bridge and waits as the filter's start step does, then empties the rectangles; its finish step stops
// a program that still runs. It prints what it saw on standard error for the test to read.
#include "plugin/hostapi/FilterHostApi.h"
#include "plugin/launcher/PluginUIBridge.h"
#include "plugin/launcher/PluginsMainUIController.h"

#include <cstdio>
#include <unistd.h>

namespace
{
bool resultFlagExists() { return ::access ((getImagePathDirectory() + "/.KorvaData.dat").toRawUTF8(), F_OK) == 0; }

void start (FilterRecord& record)
{
    DoUI (false);

    for (int i = 0; i < 120 && ApplicationIsRunning() && ! resultFlagExists(); ++i)
        ::usleep (250 * 1000);

    std::fprintf (stderr, "probe: launches %d, result flag %d\n",
                  gpluginsMainUIController != nullptr ? gpluginsMainUIController->getLaunchCount() : -1,
                  (int) resultFlagExists());
    std::fflush (stderr);
    record.inRect = record.outRect = record.maskRect = Rect { 0, 0, 0, 0 };
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) void PluginMain (int16 selector, FilterRecord* record, intptr_t*,
                                                                     int16* result)
{
    if (selector == kFilterSelectorAbout)
        return;

    *result = kFilterNoErr;

    if (record->structSize != sizeof (FilterRecord) || record->version != kFilterRecordVersion)
    {
        *result = kFilterErrRecordMismatch;
        return;
    }

    if (selector == kFilterSelectorStart)
        start (*record);
    else if (selector == kFilterSelectorFinish && ApplicationIsRunning())
        KillApplication();
}
