#pragma once

#include "imaging/SxMaskFilters.h"

/** The bevel profile of the cut-out outlines: a straight rise over the first fifth, then flat. */
class SxBevelStraightSoft : public SxBevelCallback
{
public:
    SxBevelStraightSoft() = default;
    ~SxBevelStraightSoft() override = default;

    /** value / 0.2 below 0.2, else 1; NaN gives 1. Column, row and scale do not matter. */
    float bevelProfile (float value, float column, float row, float scale) override;
};
