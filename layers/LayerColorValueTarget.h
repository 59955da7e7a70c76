#pragma once

#include "imaging/SxLight.h"

/** A colour control of a layer panel, as the layer sets it from its model (without notifying). */
class LayerColorValueTarget
{
public:
    virtual void setColorValue (SxColourBytes colour) = 0;
    /** The colour it shows, which the layer reads when the control reports a change. */
    virtual SxColourBytes getColorValue() const = 0;

protected:
    // Implementers are never deleted through this interface.
    ~LayerColorValueTarget() = default;
};
