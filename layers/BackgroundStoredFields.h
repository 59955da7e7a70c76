#pragma once

#include "imaging/SxStoredFields.h"

/** The background settings that the background layer and the collage layers both store, in the order
    they are written: Layer names them alike (colours packed or as bytes). Numbers are read under the
    layer's rule, colour channels as whole numbers. */
template <typename Layer, SxStoredRead numbers>
const SxStoredFields<Layer>& backgroundStoredFields()
{
    constexpr auto channels = SxStoredRead::wholeNumberLowByte;
    static const SxStoredFields<Layer> fields {
        { "backgroundStyleMode", &Layer::backgroundStyleMode, 0.0, numbers, 1.0 },
        { "backgroundColor", &Layer::backgroundColor, 0.0, channels },
        { "backgroundStrength", &Layer::backgroundStrength, 0.0, numbers, 1.0 },
        { "backgroundPaper", &Layer::backgroundPaper },
        { "backgroundPaperColor", &Layer::backgroundPaperColor, 0.0, channels },
        { "backgroundPaperTintStrength", &Layer::backgroundPaperTintStrength, 0.0, numbers },
    };
    return fields;
}
