/*
 * Keeps snapshots in a fixed array, where index marks the current one and top the newest that can
 * be reached. Steps only move index and hand out copies, while a push makes its own slot the top.
 */
#include "app/SxUndo.h"

SxUndo::SxUndo() = default;

SxUndo::~SxUndo() = default;

void SxUndo::clear()
{
    for (auto& snapshot : snapshots)
        snapshot = SxPropertySet();

    index = -1;
    top = -1;
    firstObjects.clear();
    secondObjects.clear();
    firstObjectNames.clear();
    secondObjectNames.clear();
}

void SxUndo::push (const SxPropertySet& snapshot)
{
    const int old = index;
    index = old + 1;

    // When full, the slots move down by one: slots 1 to 4 become 0 to 3 and the new snapshot takes
    // slot 4.
    if (old >= slotCount - 1)
    {
        index = slotCount - 1;

        for (int slot = 0; slot < slotCount - 1; ++slot)
            snapshots[(size_t) slot] = snapshots[(size_t) slot + 1];
    }

    snapshots[(size_t) index] = snapshot;
    top = index;
}

SxPropertySet SxUndo::stepBack()
{
    // An empty history has nothing to step back to and stays empty.
    if (index < 0)
        return {};

    const int old = index;

    if (old < 1)
    {
        index = 0;
        return {};
    }

    index = old - 1;
    return snapshots[(size_t) index];
}

SxPropertySet SxUndo::stepForward()
{
    if (index >= top)
        return {};

    ++index;
    return snapshots[(size_t) index];
}
