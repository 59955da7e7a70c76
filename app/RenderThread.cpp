#include "app/RenderThread.h"

#include "app/GenericAppComponent.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/LayerManager.h"

RenderPreviewCompleteMessage::RenderPreviewCompleteMessage (GenericAppComponent& owner, juce::uint32 renderSerial)
    : controller (&owner), serial (renderSerial)
{
}

void RenderPreviewCompleteMessage::messageCallback()
{
    if (auto* owner = controller.getComponent())
        owner->previewRenderFinished (serial);
}

//==============================================================================
RenderThread::RenderThread (LayerManager& stackToRender, const PixelRect& regionToRender, juce::uint32 renderSerial,
                            juce::MessageManager::MessageBase::Ptr completionMessage)
    : juce::Thread ("Rendering..."), region (regionToRender), serial (renderSerial), stack (stackToRender),
      completion (std::move (completionMessage))
{
}

RenderThread::~RenderThread()
{
    // The render is never cut short: its layers would be left half drawn.
    waitForThreadToExit (-1);
}

void RenderThread::run()
{
    result = SxImageRef<SxImageRgbaBytes>::retain (stack.renderLayers (&region, false, false));
    completion->post();
}
