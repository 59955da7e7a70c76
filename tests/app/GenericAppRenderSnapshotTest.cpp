// The real default stack (photo, background, puzzle) through the controller's preview and full-size
// renders, written under snapshots/app/ in the build tree for a person to look at.

#include "ControllerTestSupport.h"
#include "RenderTestPeer.h"

#include "canvas/GenericAppDocument.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxImageLoading.h"
#include "imaging/WorkingImageFit.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerRegistry.h"
#include "layers/LayerTypeRegistration.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace tessaly::test;

namespace
{
/** The product pack as the program finds it, for one test. */
struct ScopedProductPack
{
    ScopedProductPack() : environment ("TESSALY_RESOURCE_PACK", TESSALY_PRODUCT_PACK_FILE) { resetResourceIndex(); }
    ~ScopedProductPack() { resetResourceIndex(); }
    ScopedEnvironment environment;
};

juce::Image toJuceImage (const SxImageRgbaBytes& image)
{
    juce::Image picture (juce::Image::ARGB, image.width, image.height, true);
    auto area = PixelRect::wholeImage (image.width, image.height);
    image.copyToJuceImage (picture, area, false);
    return picture;
}

/** Mean absolute difference of the colour channels over every pixel of two images of one size. */
double meanDifference (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    double total = 0.0;

    for (int y = 0; y < a.height; ++y)
    {
        const auto* rowA = a.getRow (y);
        const auto* rowB = b.getRow (y);

        for (int x = 0; x < a.width * 4; ++x)
            if (x % 4 != 0)
                total += std::abs ((int) rowA[x] - (int) rowB[x]);
    }

    return total / ((double) a.width * a.height * 3.0);
}

using GenericAppRenderSnapshot = ControllerTest;
} // namespace

TEST_F (GenericAppRenderSnapshot, TheDefaultStackRendersTheSamePictureInThePreviewAndAtFullSize)
{
    ScopedProductPack pack;
    TessalyAppComponent controller;
    controller.initialise();
    controller.setSize (1400, 1000);
    ASSERT_FALSE (getResourceGroups().empty()) << TESSALY_PRODUCT_PACK_FILE;

    // building.jpg scaled up three times, so the working image is smaller than the original.
    juce::String reason;
    auto* photo = loadImageFile (getPhoto ("building.jpg").getFullPathName(), &reason);
    ASSERT_NE (photo, nullptr) << reason;
    auto* original = new SxImageRgbaBytes (*photo);
    original->resizeImage (photo->width * 3, photo->height * 3, 1);
    photo->decRef();

    auto* working = makeWorkingImage (*original, { 0, 0, 1400, 1400 }, 1);
    RenderTestPeer::openImages (controller, original, working);

    // One layout every run: the layers draw their settings from the system generator.
    seedSystemRandom (20261227);

    for (const auto* name : { "BackgroundLayer", "PuzzlePiecesPro" })
    {
        auto* layer = createLayerFromClassName (name);
        ASSERT_NE (layer, nullptr) << name;
        RenderTestPeer::append (controller, layer);
    }

    controller.startRender (true, nullptr);
    ASSERT_TRUE (RenderTestPeer::waitUntilIdle (controller, 120000));
    ASSERT_NE (controller.renderedImage, nullptr);
    const auto preview = SxImageRef<SxImageRgbaBytes>::adopt (controller.renderedImage->clone());
    EXPECT_EQ (preview->width, working->width);
    EXPECT_EQ (controller.getCanvas()->getImage(), controller.renderedImage);

    auto* full = controller.renderFullResolution();
    ASSERT_NE (full, nullptr);
    EXPECT_EQ (full->width, original->width);
    EXPECT_EQ (full->height, original->height);

    const auto folder = getSnapshotFolder ("app");
    const auto writePng = [&] (const SxImageRgbaBytes& image, const char* fileName)
    {
        auto file = folder.getChildFile (fileName);
        file.deleteFile();
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (toJuceImage (image), out));
    };
    writePng (*preview, "render-preview.png");
    writePng (*full, "render-full.png");

    // The same picture: the full-size result brought down to the preview's size is close to it, and
    // both differ clearly from the bare photo (the puzzle is there).
    SxImageRgbaBytes reduced (*full);
    reduced.resizeImage (preview->width, preview->height, 1);
    const double toPreview = meanDifference (reduced, *preview);
    const double toPhoto = meanDifference (*preview, *working);
    std::cout << "mean difference: full-size to preview " << toPreview << ", preview to photo " << toPhoto << "\n";
    EXPECT_LT (toPreview, 6.0);
    EXPECT_GT (toPhoto, 2.0 * toPreview);

    // The second pass is what the canvas shows now: the preview again.
    EXPECT_LT (meanDifference (*controller.renderedImage, *preview), 1.0);

    // Layer messages the job held back are retried on timers: let them run, so none is left at exit.
    ASSERT_TRUE (RenderTestPeer::waitUntilIdle (controller, 120000));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
}
