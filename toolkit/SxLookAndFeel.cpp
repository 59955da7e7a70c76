#include "toolkit/SxLookAndFeel.h"

#include "toolkit/SxBeep.h"
#include "toolkit/SxToolkitHost.h"

SxMainLookAndFeel::SxMainLookAndFeel() = default;
SxMainLookAndFeel::~SxMainLookAndFeel() = default;

void SxMainLookAndFeel::playAlertSound()
{
    auto* host = SxToolkitHost::getInstance();

    if (host == nullptr || host->isAlertSoundEnabled())
        SxBeep::beep();
}
