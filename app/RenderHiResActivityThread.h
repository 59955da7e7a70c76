#pragma once

#include "toolkit/ThreadedActivityWindow.h"

class LayerManager;
class SxImageRgbaBytes;
class StaticImageLayer;

/** The full-size render behind the modal busy panel: renders the whole stack from the prepared source
    image, rescales the layers back to the working image and, with the second pass, renders the
    preview again at working size. The caller reads the results after runThread has returned. */
class RenderHiResActivityThread : public ThreadedActivityWindow
{
public:
    /** The photo layer renders from source during the job and from working after it. */
    RenderHiResActivityThread (LayerManager& stack, bool secondPass, StaticImageLayer& photo, SxImageRgbaBytes* source,
                               SxImageRgbaBytes* working);
    ~RenderHiResActivityThread() override;

    /** The results, handed over to the caller (who then owns them); none when the job made none. */
    SxImageRgbaBytes* takeFullSizeResult() noexcept;
    SxImageRgbaBytes* takeSecondPassResult() noexcept;

    /** True once the job has rescaled the layers back to the working image. */
    bool hasRescaledBack() const noexcept { return rescaledBack; }

protected:
    void runJob() override;

private:
    LayerManager& stack;
    const bool secondPass;
    StaticImageLayer& photo;
    SxImageRgbaBytes* const source;
    SxImageRgbaBytes* const working;

    SxImageRgbaBytes* fullSizeResult = nullptr;
    SxImageRgbaBytes* secondPassResult = nullptr;
    bool rescaledBack = false;
};
