#pragma once

/** Whoever remembers which settings page was last shown for a set of panels (the layer that owns them). */
class SxTabPageMemory
{
public:
    virtual ~SxTabPageMemory() = default;

    /** The remembered page index, or -1 when none was remembered. */
    virtual int getRememberedPanelPage() const = 0;
    virtual void setRememberedPanelPage (int pageIndex) = 0;
};
