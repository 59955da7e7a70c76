/*
 * Keeps the one shared host pointer; setInstance replaces it without deleting the old host.
 */
#include "toolkit/SxToolkitHost.h"

SxToolkitHost* SxToolkitHost::instance = nullptr;

SxToolkitHost* SxToolkitHost::getInstance() noexcept { return instance; }

void SxToolkitHost::setInstance (SxToolkitHost* host) noexcept { instance = host; }
