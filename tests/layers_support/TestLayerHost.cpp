/*
 * Stands in for the layers' host by recording each request and answering from plain public fields
 * that a test sets beforehand. Construction installs the object as the layers' app services and
 * keeps the one it replaced, and destruction puts that one back, so hosts that overlap must end in
 * the reverse order of their creation. Calls whose arguments matter are appended to vectors in the
 * order they arrive, while the others raise a counter before they answer.
 */
#include "layers_support/TestLayerHost.h"

#include "imaging/SxImageRgbaBytes.h"

#include <algorithm>

TestLayerHost::TestLayerHost() : previousServices (setLayerAppServices (this)) {}

TestLayerHost::~TestLayerHost() { setLayerAppServices (previousServices); }

void TestLayerHost::setCurrentTool (SxTool* tool)
{
    setCurrentToolCalls.push_back (tool);
    currentTool = tool;
}

SxTool* TestLayerHost::getCurrentTool()
{
    ++getCurrentToolCount;
    return currentTool;
}

void TestLayerHost::renderRegion (const PixelRect& region, bool interactive)
{
    renderRegionCalls.push_back ({ region, interactive });
}

SxTool* TestLayerHost::getPanTool()
{
    ++getPanToolCount;
    return panTool;
}

bool TestLayerHost::usesToolTabBar()
{
    ++usesToolTabBarCount;
    return toolTabBar;
}

int TestLayerHost::getMaxLayerCount()
{
    ++getMaxLayerCountCount;
    return maxLayerCount;
}

bool TestLayerHost::showsOverlayOnLayerLoad()
{
    ++showsOverlayOnLayerLoadCount;
    return overlayOnLayerLoad;
}

SxImageRgbaBytes* TestLayerHost::getWorkingImage()
{
    ++getWorkingImageCount;
    return photo;
}

SxImageRgbaBytes* TestLayerHost::getOriginalImage()
{
    ++getOriginalImageCount;
    return originalImage;
}

void TestLayerHost::repaintDocument() { ++repaintDocumentCount; }

void TestLayerHost::pushUndoState() { ++pushUndoStateCount; }

void TestLayerHost::startRender (bool showActivity, const PixelRect* region)
{
    StartRenderCall call;
    call.showActivity = showActivity;
    call.hasRegion = region != nullptr;
    // The region is copied because the pointer need not outlive the call; for null, hasRegion
    // stays false and region keeps its default.
    if (region != nullptr)
        call.region = *region;
    startRenderCalls.push_back (call);
}

void TestLayerHost::requestRender() { ++requestRenderCount; }

float TestLayerHost::getImageScale()
{
    ++getImageScaleCount;

    if (photo == nullptr)
        return 1.0f;

    // The cast comes before the division, so fractions survive: 2048 x 1024 gives 2.0 and 512 x
    // 300 gives 0.5.
    return (float) std::max (photo->width, photo->height) / 1024.0f;
}

void TestLayerHost::layerSelectionChanged() { ++layerSelectionChangedCount; }
