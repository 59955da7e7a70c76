// A whole-image preview hands the canvas a picture its thread made: the preview and the canvas's
// display hold the same bytes as when the message thread composed and copied them, on real photos,
// with one thread or many, for Photoshop-type hosts too; buffers still held elsewhere are never
// written into.

#include "ControllerTestSupport.h"
#include "RenderTestPeer.h"

#include "imaging/SxParallelRows.h"
#include "layers/TestLayers.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tessaly::test;

namespace
{
/** Alpha 0x80 in the low byte: the fill lets the blend through the host mask mix real colours. */
constexpr juce::uint32 translucentFill = 0x2080c080u;

SxImageRgbaBytes* loadPhoto (const char* name)
{
    juce::String reason;
    auto* photo = loadImageFile (getPhoto (name).getFullPathName(), &reason);
    EXPECT_NE (photo, nullptr) << name << ": " << reason;
    return photo;
}

bool sameBytes (const SxImageRgbaBytes& a, const SxImageRgbaBytes& b)
{
    return a.width == b.width && a.height == b.height &&
           std::memcmp (a.pixels, b.pixels, (size_t) a.width * (size_t) a.height * 4) == 0;
}

struct ScopedThreadLimit
{
    explicit ScopedThreadLimit (int limit) { setParallelRowThreadLimit (limit); }
    ~ScopedThreadLimit() { setParallelRowThreadLimit (0); }
};

class PreviewPictureTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller = std::make_unique<TessalyAppComponent>();
        controller->initialise();
        controller->setSize (1024, 768);
    }

    void TearDown() override
    {
        controller.reset();
        ControllerTest::TearDown();
    }

    /** The photo as the document; with a host mask, a translucent fill over it and a mask that rises
        from 0 at the left to 255 at the right. */
    void open (const char* photoName, bool withHostMask)
    {
        auto* photo = loadPhoto (photoName);
        ASSERT_NE (photo, nullptr);
        RenderTestPeer::openImages (*controller, photo->clone(), photo);

        if (! withHostMask)
            return;

        RenderTestPeer::append (*controller, new FillLayer (translucentFill));
        auto* mask = new SxImageAlphaByte (photo->width, photo->height);

        for (int y = 0; y < mask->height; ++y)
            for (int x = 0; x < mask->width; ++x)
                mask->pixels[(size_t) y * (size_t) mask->width + (size_t) x] =
                    (juce::uint8) (x * 255 / juce::jmax (1, mask->width - 1));

        SxImageRef<SxImageAlphaByte>::adopt (std::exchange (controller->workingHostMask, mask)).reset();
    }

    /** Another photo of the same size into the working image, as an edit would change what renders. */
    void replaceWorkingPixels (const char* photoName)
    {
        const auto photo = SxImageRef<SxImageRgbaBytes>::adopt (loadPhoto (photoName));
        ASSERT_NE (photo, nullptr);
        ASSERT_EQ (photo->width, controller->workingImage->width);
        controller->workingImage->copyFrom (*photo);
    }

    /** A preview of every layer again, of the region (none: the whole image), until it is shown. */
    void preview (const PixelRect* region)
    {
        controller->getLayerManager()->invalidateAllLayers();
        controller->startRender (true, region);
        ASSERT_TRUE (RenderTestPeer::waitUntilIdle (*controller));
        ASSERT_NE (controller->renderedImage, nullptr);
        ASSERT_EQ (controller->getCanvas()->getImage(), controller->renderedImage);
    }

    /** What composing on the message thread shows: a preview of all but the last row is composed
        there once its thread has rendered. */
    void composedPreview (SxImageRef<SxImageRgbaBytes>& shown, juce::Image& display)
    {
        const auto& working = *controller->workingImage;
        const PixelRect allButLastRow (0.0f, 0.0f, (float) (working.width - 1), (float) (working.height - 2));
        preview (&allButLastRow);
        shown = SxImageRef<SxImageRgbaBytes>::adopt (controller->renderedImage->clone());
        display = controller->getCanvas()->getDisplayImage().createCopy();
    }

    std::unique_ptr<TessalyAppComponent> controller;
};

using GenericAppPreviewPictureThreads = PreviewPictureTest;
} // namespace

TEST_F (GenericAppPreviewPictureThreads, ShowsWhatComposingOnTheMessageThreadShowed)
{
    struct Case
    {
        int threads;
        int hostType;
    };

    for (const auto& c : { Case { 1, 0 }, Case { 0, 0 }, Case { 1, 2 }, Case { 0, 2 } })
    {
        SCOPED_TRACE (juce::String::formatted ("thread limit %d, host type %d", c.threads, c.hostType));
        const ScopedThreadLimit limit (c.threads);
        controller->hostType = c.hostType;
        open ("chicky_512.png", c.hostType != 0);

        // Each photo after the first is written into the buffers of the picture before the last; the
        // last one changes the size.
        for (const auto* step : { "chicky_512.png", "baboon.jpg", "astronaut.png", "chicky_512.png", "building.jpg" })
        {
            SCOPED_TRACE (step);

            if (std::strcmp (step, "building.jpg") == 0)
                open (step, c.hostType != 0);
            else
                replaceWorkingPixels (step);

            SxImageRef<SxImageRgbaBytes> composed;
            juce::Image composedDisplay;
            composedPreview (composed, composedDisplay);

            // Composing refreshed the display image in place; the thread's picture is another image.
            const auto* composedInto = controller->getCanvas()->getDisplayImage().getPixelData();
            preview (nullptr);
            EXPECT_NE (controller->getCanvas()->getDisplayImage().getPixelData(), composedInto);
            EXPECT_TRUE (sameBytes (*controller->renderedImage, *composed));
            EXPECT_EQ (firstDifferentPixel (controller->getCanvas()->getDisplayImage(), composedDisplay), "");
            EXPECT_EQ (controller->getLastRenderedImageSize(),
                       juce::Rectangle<int> (composed->width, composed->height));
        }
    }
}

TEST_F (GenericAppPreviewPictureThreads, PicturesHeldElsewhereAreNeverWrittenInto)
{
    open ("chicky_512.png", false);
    preview (nullptr);

    // What an undo snapshot or a framework image copy would keep of the first preview.
    const auto heldPreview = SxImageRef<SxImageRgbaBytes>::retain (controller->renderedImage);
    const auto heldPreviewBytes = SxImageRef<SxImageRgbaBytes>::adopt (heldPreview->clone());
    const juce::Image heldDisplay = controller->getCanvas()->getDisplayImage();
    const auto heldDisplayBytes = heldDisplay.createCopy();

    // The second preview shows other buffers; the third would write into the first's.
    for (const auto* step : { "baboon.jpg", "astronaut.png" })
    {
        SCOPED_TRACE (step);
        replaceWorkingPixels (step);
        preview (nullptr);
        EXPECT_NE (controller->renderedImage, heldPreview.get());
        EXPECT_NE (controller->getCanvas()->getDisplayImage().getPixelData(), heldDisplay.getPixelData());
    }

    EXPECT_TRUE (sameBytes (*heldPreview, *heldPreviewBytes));
    EXPECT_EQ (firstDifferentPixel (heldDisplay, heldDisplayBytes), "");

    // And the third preview is right all the same.
    auto* stackResult = controller->getLayerManager()->renderLayers (nullptr, false, false);
    ASSERT_NE (stackResult, nullptr);
    EXPECT_TRUE (sameBytes (*controller->renderedImage, *stackResult));
}
