#include "canvas/CanvasHost.h"

#include <atomic>

namespace
{
// Atomic like the other installed services: installing and reading may happen on different threads.
std::atomic<CanvasHost*> installedHost { nullptr };
} // namespace

CanvasHost* getCanvasHost() { return installedHost.load(); }

CanvasHost* setCanvasHost (CanvasHost* host) { return installedHost.exchange (host); }
