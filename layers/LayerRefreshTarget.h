#pragma once

/** Something Layer::refreshPanels refreshes besides the layer's panel tabs. */
class LayerRefreshTarget
{
public:
    virtual ~LayerRefreshTarget() = default;

    virtual void refreshFromLayer() = 0;
};
