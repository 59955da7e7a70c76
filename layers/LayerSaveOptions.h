#pragma once

#include <cstdint>

/** Flags passed through every layer save and load. */
struct LayerSaveOptions
{
    /** Undo snapshots: child sets and attached image objects instead of text. */
    uint8_t inMemory = 0;
    uint8_t presetPreview = 0;
    /** Layer::copyFrom: attached image objects. */
    uint8_t forCopy = 0;
    uint8_t layerPreset = 0;
};
