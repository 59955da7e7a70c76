/*
 * Keeps one process-wide opener in an atomic pointer and passes requests to it.
 */
#include "layers/SxInfoWizardOpener.h"

#include <atomic>

namespace
{
std::atomic<SxInfoWizardOpener*> installedOpener { nullptr };
}

SxInfoWizardOpener* setSxInfoWizardOpener (SxInfoWizardOpener* opener) { return installedOpener.exchange (opener); }

SxInfoWizardOpener* getSxInfoWizardOpener() { return installedOpener.load(); }

bool openSxInfoWizard (const SxInfoWizardRequest& request)
{
    // Loaded once, so the null test and the call use the same pointer.
    auto* opener = getSxInfoWizardOpener();
    if (opener == nullptr)
        return false;
    opener->openInfoWizard (request);
    return true;
}
