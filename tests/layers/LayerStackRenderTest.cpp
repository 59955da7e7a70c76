/*
 * Checks what renderLayers returns and which layers it runs. An image passes from the photo up
 * through the fill layers, each taking the result from below and keeping its own in a buffer that
 * later renders can reuse. The tests vary visibility, dirty marks, the full size mode, overlays
 * and the render context, then compare buffer pointers and render counts. The last argument of
 * renderLayers decides ownership: with false the result stays with the stack, with true the caller
 * must take it over, which the tests do through adopt.
 */
#include "layers_support/TestLayerHost.h"
#include "TestLayers.h"

#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t photoColour = 0xff404040u;

/** A stack over a 16 x 8 photo with the given colour-fill layers above it. */
struct Stack
{
    // Colours are given from the bottom up, so the last one belongs to the top layer and is
    // normally the colour of the result.
    explicit Stack (std::initializer_list<uint32_t> colours = {}) : photo (makeImage (16, 8, photoColour))
    {
        host.photo = photo.get();
        manager.callback = &host;
        photoLayer = new StaticImageLayer();
        photoLayer->sourceImage = photo.get();
        manager.appendLayer (photoLayer);

        for (auto colour : colours)
        {
            auto* layer = new FillLayer (colour);
            fills.push_back (layer);
            manager.appendLayer (layer);
        }
    }

    TestLayerHost host;
    // decltype only takes the return type of makeImage; no image is made here. The photo stands
    // before the manager so that it outlives the layers that point to it.
    decltype (makeImage (1, 1)) photo;
    LayerManager manager;
    StaticImageLayer* photoLayer = nullptr;
    std::vector<FillLayer*> fills;
};


} // namespace

TEST (LayerStackRender, PhotoAloneIsThePhotoOrACopyOfIt)
{
    Stack stack;
    EXPECT_EQ (stack.manager.renderLayers (nullptr, false, false), stack.photo.get());

    // The photo is not the stack's to give away, so a caller who is to own the result gets a copy.
    // Pixel (15, 7) is the last one of 16 x 8, which shows that the copy is complete.
    const auto copy = SxImageRef<SxImageRgbaBytes>::adopt (stack.manager.renderLayers (nullptr, false, true));
    ASSERT_NE (copy.get(), nullptr);
    EXPECT_NE (copy.get(), stack.photo.get());
    EXPECT_EQ (copy->width, 16);
    EXPECT_EQ (copy->getPixel (15, 7), photoColour);
}

TEST (LayerStackRender, HiddenLayersAreSkippedUnlessAlwaysRendered)
{
    Stack stack ({ 0xff0000ffu, 0xff00ff00u });
    for (auto* fill : stack.fills)
        fill->visible = false;

    EXPECT_EQ (stack.manager.renderLayers (nullptr, false, false), stack.photo.get());
    EXPECT_EQ (stack.fills[0]->renderCount, 0);
    EXPECT_EQ (stack.fills[1]->renderCount, 0);

    // This flag outweighs visible. The layer renders although it is hidden, and the hidden one
    // below it is still skipped.
    stack.fills[1]->alwaysRendered = true;
    auto* result = stack.manager.renderLayers (nullptr, false, false);
    EXPECT_EQ (result, stack.fills[1]->renderBuffer);
    EXPECT_EQ (result->getPixel (0, 0), 0xff00ff00u);
    EXPECT_EQ (stack.fills[0]->renderCount, 0);
}

TEST (LayerStackRender, OnlyDirtyLayersRenderAgain)
{
    Stack stack ({ 0xff0000ffu, 0xff00ff00u });
    auto* first = stack.manager.renderLayers (nullptr, false, false);
    EXPECT_EQ (first, stack.fills[1]->renderBuffer);

    stack.fills[1]->setDirty (true);
    auto* second = stack.manager.renderLayers (nullptr, false, false);
    // The top layer renders again into the same buffer, fed from the buffer that the clean layer
    // below kept from the first run.
    EXPECT_EQ (second, first);
    EXPECT_EQ (stack.fills[0]->renderCount, 1);
    EXPECT_EQ (stack.fills[1]->renderCount, 2);
    // The photo is 16 pixels wide, so the scale is 16 / 1024 = 0.015625. A float holds that
    // exactly, and the plain comparison is enough.
    EXPECT_EQ (stack.fills[0]->renderContext.scale, 16.0f / 1024.0f);
    EXPECT_EQ (stack.fills[0]->renderContext.sourceImage, stack.photo.get());
    EXPECT_EQ (stack.fills[1]->renderContext.image, stack.fills[0]->renderBuffer);
}

TEST (LayerStackRender, GiveResultHandsOverTheTopBuffer)
{
    Stack stack ({ 0xff0000ffu, 0xff00ff00u });
    stack.manager.renderLayers (nullptr, false, false);
    auto* topBuffer = stack.fills[1]->renderBuffer;

    const auto result = SxImageRef<SxImageRgbaBytes>::adopt (stack.manager.renderLayers (nullptr, false, true));
    // No copy is made here: the layer gives up its buffer and stays clean. A missing buffer
    // therefore has to count as a reason to render, or the next call would have nothing to return.
    EXPECT_EQ (result.get(), topBuffer);
    EXPECT_EQ (stack.fills[1]->renderBuffer, nullptr);
    EXPECT_FALSE (stack.fills[1]->dirty);
    EXPECT_EQ (stack.fills[1]->renderCount, 1);

    // Clean, but without a buffer: it renders again.
    auto* next = stack.manager.renderLayers (nullptr, false, false);
    EXPECT_EQ (stack.fills[1]->renderCount, 2);
    EXPECT_EQ (next, stack.fills[1]->renderBuffer);
    EXPECT_EQ (stack.fills[0]->renderCount, 1);
}

TEST (LayerStackRender, FullSizeRenderKeepsOnlyTheTopBuffers)
{
    {
        // Photo and one fill make two layers, the case in which the full size mode frees nothing.
        Stack stack ({ 0xff0000ffu });
        stack.manager.fullSizeRender = true;
        stack.manager.renderLayers (nullptr, false, false);
        EXPECT_NE (stack.fills[0]->renderBuffer, nullptr) << "two layers release nothing";
    }
    {
        // With four layers each lower fill loses its buffer, and only the buffer that is returned
        // remains.
        Stack stack ({ 0xff0000ffu, 0xff00ff00u, 0xffff0000u });
        stack.manager.fullSizeRender = true;
        auto* result = stack.manager.renderLayers (nullptr, false, false);
        EXPECT_EQ (stack.fills[0]->renderBuffer, nullptr);
        EXPECT_EQ (stack.fills[1]->renderBuffer, nullptr);
        EXPECT_EQ (stack.fills[2]->renderBuffer, result);
        EXPECT_EQ (stack.fills[2]->renderContext.fullSizeRender, true);
    }
    {
        Stack stack ({ 0xff0000ffu, 0xff00ff00u, 0xffff0000u });
        stack.manager.renderLayers (nullptr, false, false);
        for (auto* fill : stack.fills)
            EXPECT_NE (fill->renderBuffer, nullptr) << "previews keep every buffer";
    }
    {
        // The hidden top layer never takes over the image, so the buffer of fill 1 is the result
        // and has to stay, while fill 0 below it is freed.
        Stack stack ({ 0xff0000ffu, 0xff00ff00u, 0xffff0000u });
        stack.fills[2]->visible = false;
        stack.manager.fullSizeRender = true;
        stack.manager.renderLayers (nullptr, false, false);
        EXPECT_EQ (stack.fills[0]->renderBuffer, nullptr);
        EXPECT_NE (stack.fills[1]->renderBuffer, nullptr) << "a hidden layer above frees nothing";
    }
}

TEST (LayerStackRender, TheOverlayResultBecomesTheImage)
{
    Stack stack ({ 0xff0000ffu, 0xff00ff00u });
    stack.fills[0]->overlayColour = 0xffffffffu;

    auto* result = stack.manager.renderLayers (nullptr, false, false);
    // The overlay comes from the lower fill, yet it replaces the output of the upper one, which
    // has rendered too.
    EXPECT_EQ (result, stack.fills[0]->overlayBuffer);
    EXPECT_EQ (stack.fills[0]->overlayCount, 1);
    EXPECT_EQ (stack.fills[1]->renderCount, 1);

    // The overlay buffer stays with its layer, so the caller gets a copy, unlike a top render
    // buffer, which is handed over.
    const auto copy = SxImageRef<SxImageRgbaBytes>::adopt (stack.manager.renderLayers (nullptr, false, true));
    EXPECT_NE (copy.get(), stack.fills[0]->overlayBuffer);
    EXPECT_EQ (copy->getPixel (3, 3), 0xffffffffu);
    EXPECT_NE (stack.fills[1]->renderBuffer, nullptr) << "with an overlay the buffers stay";
}

TEST (LayerStackRender, APendingContextIsUsedOnceWithTheWholePhotoAsRegion)
{
    Stack stack ({ 0xff0000ffu });

    LayerRenderContext pending;
    // These values differ from what the manager would fill in itself, so each check below shows
    // which source was used.
    pending.scale = 7.0f;
    pending.previewFlag = true;
    pending.region = PixelRect { 1.0f, 1.0f, 2.0f, 2.0f };
    stack.manager.setPendingRenderContext (pending);

    stack.manager.renderLayers (nullptr, false, false);
    const auto& used = stack.fills[0]->renderContext;
    EXPECT_EQ (used.scale, 7.0f);
    EXPECT_TRUE (used.previewFlag);
    // The pending region from 1 to 2 is not used. Without a region argument the whole photo
    // counts, with inclusive edges 0 to 15 and 0 to 7.
    EXPECT_EQ (used.region.left, 0.0f);
    EXPECT_EQ (used.region.top, 0.0f);
    EXPECT_EQ (used.region.right, 15.0f);
    EXPECT_EQ (used.region.bottom, 7.0f);
    EXPECT_EQ (stack.host.getImageScaleCount, 1);

    // The pending context is used up by now, so scale and preview flag are back to the usual
    // values, and interactive follows the second argument.
    stack.manager.renderLayers (nullptr, true, false);
    EXPECT_EQ (stack.fills[0]->renderContext.scale, 16.0f / 1024.0f);
    EXPECT_FALSE (stack.fills[0]->renderContext.previewFlag);
    EXPECT_TRUE (stack.fills[0]->renderContext.interactive);
}

TEST (LayerStackRender, AGivenRegionIsClippedByThePhotoLayer)
{
    Stack stack ({ 0xff0000ffu });
    const PixelRect region { 4.0f, -3.0f, 40.0f, 5.0f };
    stack.manager.renderLayers (&region, true, false);

    const auto& used = stack.fills[0]->renderContext;
    // The left edge at 4 and the bottom at 5 lie inside the 16 x 8 photo and stay; -3 becomes 0
    // and 40 becomes 15. The layers above receive the clipped region and the photo layer's mask
    // through the context.
    EXPECT_EQ (used.region.left, 4.0f);
    EXPECT_EQ (used.region.top, 0.0f);
    EXPECT_EQ (used.region.right, 15.0f);
    EXPECT_EQ (used.region.bottom, 5.0f);
    EXPECT_EQ (used.regionMask, stack.photoLayer->regionMask.get());
    EXPECT_TRUE (used.interactive);
}

TEST (LayerStackRender, EmptyStacksMissingHostsAndMissingPhotosGiveNone)
{
    TestLayerHost host;
    LayerManager empty;
    empty.callback = &host;
    EXPECT_EQ (empty.renderLayers (nullptr, false, true), nullptr);

    Stack noCallback ({ 0xff0000ffu });
    noCallback.manager.callback = nullptr;
    EXPECT_EQ (noCallback.manager.renderLayers (nullptr, false, false), nullptr);
    EXPECT_EQ (noCallback.fills[0]->renderCount, 0);

    Stack noPhoto ({ 0xff0000ffu });
    noPhoto.photoLayer->sourceImage = nullptr;
    const PixelRect region { 0.0f, 0.0f, 3.0f, 3.0f };
    // Without a region the whole photo is meant, so the missing photo is tried both with and
    // without one. No fill may run on an absent image.
    EXPECT_EQ (noPhoto.manager.renderLayers (nullptr, false, true), nullptr);
    EXPECT_EQ (noPhoto.manager.renderLayers (&region, false, true), nullptr);
    EXPECT_EQ (noPhoto.fills[0]->renderCount, 0);
    // The early way out must end the rendering state as well, since edits are refused for as long
    // as it lasts.
    EXPECT_FALSE (noPhoto.manager.isRendering());
}
