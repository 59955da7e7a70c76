// The picture setters (in place, partial, reference counts, lock), the placeholder, the colour under a
// view point, the placement transform and a worker thread handing pictures over.

#include "CanvasTestSupport.h"

#include "harness/TestHarness.h"

#include "imaging/SxTransform.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
// The repaint list is emptied last, so a test sees only the repaints it causes and not those of
// the setup.
struct PictureFixture
{
    PictureFixture() : image (makeGradientImage (100, 60))
    {
        host.canvas = &canvas;
        canvas.setSize (400, 300);
        canvas.setImage (image.get());
        canvas.repaints.clear();
    }

    CanvasTestHost host;
    RecordingCanvas canvas;
    SxImageRef<SxImageRgbaBytes> image;
};

/** Counts the change messages of a framework image. */
struct ChangeCounter : public juce::ImagePixelData::Listener
{
    // Holding the pixel data by reference keeps it alive until the destructor has taken the
    // listener off again, even if the canvas changes to another framework image meanwhile. This is
    // also why the deletion message needs no handling.
    explicit ChangeCounter (const juce::Image& i) : data (i.getPixelData()) { data->listeners.add (this); }
    ~ChangeCounter() override { data->listeners.remove (this); }
    void imageDataChanged (juce::ImagePixelData*) override { ++changes; }
    void imageDataBeingDeleted (juce::ImagePixelData*) override {}

    juce::ImagePixelData::Ptr data;
    int changes = 0;
};

// Puts the colour into the buffer's own word order, so framework images and SxImage buffers can be
// compared directly.
juce::uint32 displayWord (const juce::Image& image, int x, int y) { return wordOf (image.getPixelAt (x, y)); }
} // namespace

TEST (CanvasPictures, SameSizeSetImageCopiesInPlace)
{
    PictureFixture f;
    // Copies of a juce::Image share their pixels, so this one follows every copy made in place. It
    // also keeps the old pixel data alive, so that after the size change the new data cannot turn
    // up at the same address and pass for the old.
    const auto first = f.canvas.getDisplayImage();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (displayWord (first, 30, 40), f.image->getPixel (30, 40));

    // Channels up to 127 survive the premultiplied copy exactly.
    // Rendered into the same buffer, then handed over again: same framework image, new pixels.
    ChangeCounter changes (first);
    f.image->setPixel (0x7f1020ffu, 30, 40);
    f.canvas.setImage (f.image.get());
    EXPECT_EQ (f.canvas.getDisplayImage().getPixelData(), first.getPixelData());
    EXPECT_EQ (displayWord (f.canvas.getDisplayImage(), 30, 40), 0x7f1020ffu);
    // One hand-over gives one change message, not one for each row or pixel.
    EXPECT_EQ (changes.changes, 1);

    // Another buffer of the same size: still in place.
    auto other = makeGradientImage (100, 60);
    other->fill (0x204060ffu);
    f.canvas.setImage (other.get());
    EXPECT_EQ (f.canvas.getDisplayImage().getPixelData(), first.getPixelData());
    EXPECT_EQ (displayWord (f.canvas.getDisplayImage(), 0, 0), 0x204060ffu);

    // A new size: a new framework image.
    auto bigger = makeGradientImage (120, 60);
    f.canvas.setImage (bigger.get());
    EXPECT_NE (f.canvas.getDisplayImage().getPixelData(), first.getPixelData());
    EXPECT_EQ (f.canvas.getDisplayImage().getWidth(), 120);

    f.canvas.setImage (nullptr);
    EXPECT_FALSE (f.canvas.getDisplayImage().isValid());
    EXPECT_EQ (f.canvas.getImage(), nullptr);
}

TEST (CanvasPictures, RefreshImageRegionCopiesAndRepaintsOnlyTheRegion)
{
    PictureFixture f;
    f.canvas.setView (2.0f, { 5.0f, 7.0f });
    // A real copy is needed here, since a plain juce::Image would share its pixels with the canvas
    // and change along with it.
    const auto before = f.canvas.getDisplayImage().createCopy();

    // The whole buffer changes although only a part is reported, so anything copied beyond the
    // region shows up in the count of pixels changed outside.
    f.image->fill (0x336699ffu);
    f.canvas.repaints.clear();
    f.canvas.refreshImageRegion ({ 10.5f, 20.2f, 30.7f, 40.9f });

    ASSERT_EQ (f.canvas.repaints.size(), 1u);
    // The fractions are cut off, leaving columns 10 to 30 and rows 20 to 40, 21 pixels each way.
    // At zoom 2 that begins at 5 + 10 * 2 = 25 and 7 + 20 * 2 = 47 and is 42 wide; the expected
    // rectangle is 2 px larger.
    EXPECT_EQ (f.canvas.repaints[0], juce::Rectangle<int> (25, 47, 44, 44));

    const auto& shown = f.canvas.getDisplayImage();
    int changedOutside = 0, unchangedInside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const bool inside = x >= 10 && x <= 30 && y >= 20 && y <= 40;
            const bool changed = shown.getPixelAt (x, y) != before.getPixelAt (x, y);
            changedOutside += (! inside && changed) ? 1 : 0;
            unchangedInside += (inside && ! changed) ? 1 : 0;
        }
    EXPECT_EQ (changedOutside, 0);
    EXPECT_EQ (unchangedInside, 0);

    // The replacement goes before the copy.
    auto replacement = makeSxImage<SxImageRgbaBytes> (100, 60);
    f.canvas.setReplacementImage (replacement.get());
    f.canvas.refreshImageRegion ({ 0.0f, 0.0f, 3.0f, 3.0f });
    EXPECT_EQ (f.canvas.getReplacementImage(), nullptr);
    // Down to the test's own reference: the partial refresh drops the replacement completely, not
    // only inside the region.
    EXPECT_EQ (replacement->getReferenceCount(), 1);
}

TEST (CanvasPictures, DirtyRectanglesOutsideTheImageCopyNothing)
{
    PictureFixture f;
    const auto before = f.canvas.getDisplayImage().createCopy();
    f.image->fill (0x112233ffu);
    f.canvas.repaints.clear();

    // In order: right of the picture, above and left of it, below it, a rectangle whose left edge
    // lies beyond its right one, and one with an edge that is not a number. The last must be
    // rejected before it is turned into an integer, as that conversion is undefined in C++.
    const PixelRect outside[] = { { 200.0f, 10.0f, 220.0f, 20.0f },
                                  { -30.0f, -30.0f, -1.0f, -1.0f },
                                  { 10.0f, 70.0f, 20.0f, 90.0f },
                                  { 20.0f, 10.0f, 10.0f, 20.0f },
                                  { NAN, 0.0f, 10.0f, 10.0f } };
    for (const auto& r : outside)
        f.canvas.refreshImageRegion (r);

    EXPECT_TRUE (f.canvas.repaints.empty());
    for (int y = 0; y < 60; y += 3)
        for (int x = 0; x < 100; x += 3)
            ASSERT_EQ (f.canvas.getDisplayImage().getPixelAt (x, y), before.getPixelAt (x, y)) << x << ", " << y;

    // Partly outside: clipped, the part inside copied.
    f.canvas.refreshImageRegion ({ 90.0f, 50.0f, 500.0f, 500.0f });
    EXPECT_EQ (displayWord (f.canvas.getDisplayImage(), 99, 59), 0x112233ffu);
    EXPECT_EQ (displayWord (f.canvas.getDisplayImage(), 89, 59), wordOf (before.getPixelAt (89, 59)));

    // Without an image: nothing, no crash.
    f.canvas.setImage (nullptr);
    f.canvas.refreshImageRegion ({ 0.0f, 0.0f, 10.0f, 10.0f });
}

TEST (CanvasPictures, ReplacementHoldsOneReference)
{
    PictureFixture f;
    auto a = makeSxImage<SxImageRgbaBytes> (100, 60);
    auto b = makeSxImage<SxImageRgbaBytes> (50, 30);
    a->fill (0x00007fffu);

    f.canvas.setReplacementImage (a.get());
    // One reference belongs to the test's handle and one to the canvas.
    EXPECT_EQ (a->getReferenceCount(), 2);
    const auto firstImage = f.canvas.getReplacementDisplayImage();
    EXPECT_EQ (displayWord (firstImage, 5, 5), 0x00007fffu);

    // The same picture again is copied again into its framework image.
    a->fill (0x007f00ffu);
    f.canvas.setReplacementImage (a.get());
    // Setting the held picture again must not add a second reference, nor may it give up the only
    // one the canvas has.
    EXPECT_EQ (a->getReferenceCount(), 2);
    EXPECT_EQ (f.canvas.getReplacementDisplayImage().getPixelData(), firstImage.getPixelData());
    EXPECT_EQ (displayWord (f.canvas.getReplacementDisplayImage(), 5, 5), 0x007f00ffu);

    // Another picture: referenced, the old one released.
    f.canvas.setReplacementImage (b.get());
    EXPECT_EQ (a->getReferenceCount(), 1);
    EXPECT_EQ (b->getReferenceCount(), 2);
    EXPECT_EQ (f.canvas.getReplacementDisplayImage().getWidth(), 50);

    f.canvas.setReplacementImage (nullptr);
    EXPECT_EQ (b->getReferenceCount(), 1);
    EXPECT_FALSE (f.canvas.getReplacementDisplayImage().isValid());

    // With none held, null does nothing, not even a repaint.
    f.canvas.repaints.clear();
    // Compare setImage and the first null above: the setter returns early when there is nothing to
    // take away, so callers may clear it repeatedly at no cost.
    f.canvas.setReplacementImage (nullptr);
    EXPECT_TRUE (f.canvas.repaints.empty());

    // setImage clears it; destruction releases what is held.
    f.canvas.setReplacementImage (a.get());
    f.canvas.setImage (f.image.get());
    EXPECT_EQ (a->getReferenceCount(), 1);
    {
        // False keeps this canvas from becoming the current one. Its scope ends before the last
        // two counts are read, so they show what its destructor gave back.
        GenericAppDocument shortLived (false);
        shortLived.setReplacementImage (a.get());
        shortLived.setOverlayImage (b.get(), nullptr);
        EXPECT_EQ (a->getReferenceCount(), 2);
        EXPECT_EQ (b->getReferenceCount(), 2);
    }
    EXPECT_EQ (a->getReferenceCount(), 1);
    EXPECT_EQ (b->getReferenceCount(), 1);
}

TEST (CanvasPictures, OverlayDirtyRectangleCopiesOnlyThatPart)
{
    PictureFixture f;
    auto overlay = makeSxImage<SxImageRgbaBytes> (100, 60);
    overlay->fill (0x000000ffu);
    f.canvas.setOverlayImage (overlay.get(), nullptr);
    EXPECT_EQ (overlay->getReferenceCount(), 2);

    overlay->fill (0x7f7f7fffu);
    PixelRect dirty { 10.0f, 10.0f, 19.0f, 14.0f };
    // The view is set before the list is cleared, so a repaint caused by the new zoom cannot be
    // mistaken for one from the overlay.
    f.canvas.setView (4.0f, { 3.0f, 5.0f });
    f.canvas.repaints.clear();
    f.canvas.setOverlayImage (overlay.get(), &dirty);

    const auto& shown = f.canvas.getOverlayDisplayImage();
    EXPECT_EQ (displayWord (shown, 10, 10), 0x7f7f7fffu);
    EXPECT_EQ (displayWord (shown, 19, 14), 0x7f7f7fffu);
    // One column right of the dirty part and, on the next line, one row below it: both edges of
    // the rectangle are included, and nothing past them is copied.
    EXPECT_EQ (displayWord (shown, 20, 14), 0x000000ffu);
    EXPECT_EQ (displayWord (shown, 10, 15), 0x000000ffu);
    ASSERT_FALSE (f.canvas.repaints.empty());
    EXPECT_FALSE (f.canvas.repaintedArea().contains (f.canvas.getLocalBounds())) << "only the dirty part";
    // The dirty part is 10 x 5 pixels, which at zoom 4 is 40 x 20 in the view, starting at 3 + 10
    // * 4 and 5 + 10 * 4.
    EXPECT_TRUE (f.canvas.repaintedArea().contains (juce::Rectangle<int> (3 + 40, 5 + 40, 40, 20)))
        << "all of the dirty pixels as the view shows them";

    // A dirty rectangle outside copies nothing; no dirty rectangle copies everything.
    PixelRect away { 300.0f, 300.0f, 310.0f, 310.0f };
    f.canvas.setOverlayImage (overlay.get(), &away);
    EXPECT_EQ (displayWord (shown, 20, 14), 0x000000ffu);
    f.canvas.setOverlayImage (overlay.get(), nullptr);
    EXPECT_EQ (displayWord (f.canvas.getOverlayDisplayImage(), 20, 14), 0x7f7f7fffu);

    f.canvas.setOverlayImage (nullptr, nullptr);
    EXPECT_EQ (overlay->getReferenceCount(), 1);
}

TEST (CanvasPictures, MaskOverlayTintBufferFollowsTheMask)
{
    PictureFixture f;
    SxImageAlphaByte small (100, 60), large (200, 80);
    small.getRow (3)[4] = 255;

    f.canvas.setMaskOverlay (&small, nullptr);
    ASSERT_NE (f.canvas.getMaskTint(), nullptr);
    const auto* firstTint = f.canvas.getMaskTint();
    EXPECT_EQ (firstTint->width, 100);
    // The framework image stores the colour multiplied by its alpha, so the red is kept as 0x59
    // and becomes 0xff again on reading.
    EXPECT_EQ (displayWord (f.canvas.getMaskTintDisplayImage(), 4, 3), 0x0000ff59u);

    // The same mask, changed, with a dirty rectangle: only that part is redrawn.
    small.getRow (3)[4] = 0;
    small.getRow (30)[40] = 255;
    PixelRect dirty { 35.0f, 25.0f, 45.0f, 35.0f };
    f.canvas.setMaskOverlay (&small, &dirty);
    EXPECT_EQ (f.canvas.getMaskTint(), firstTint) << "the buffer is kept";
    EXPECT_EQ (f.canvas.getMaskTint()->getPixel (40, 30), 0x0000ff59u);
    EXPECT_EQ (f.canvas.getMaskTint()->getPixel (4, 3), 0x0000ff59u) << "outside the dirty rectangle: untouched";

    // Another mask of another size: a tint buffer of the new size.
    large.getRow (70)[150] = 255;
    f.canvas.setMaskOverlay (&large, nullptr);
    EXPECT_EQ (f.canvas.getMaskTint()->width, 200);
    EXPECT_EQ (f.canvas.getMaskTint()->height, 80);
    EXPECT_EQ (f.canvas.getMaskTintDisplayImage().getWidth(), 200);
    EXPECT_EQ (f.canvas.getMaskTint()->getPixel (150, 70), 0x0000ff59u);
    // This pixel was tinted for the small mask, and the large one is 0 there, so a leftover would
    // be seen.
    EXPECT_EQ (f.canvas.getMaskTint()->getPixel (40, 30), 0u) << "cleared before the new mask";

    f.canvas.setMaskOverlay (nullptr, nullptr);
    EXPECT_EQ (f.canvas.getMaskTint(), nullptr);
    EXPECT_FALSE (f.canvas.getMaskTintDisplayImage().isValid());
    EXPECT_EQ (f.canvas.getMaskOverlay(), nullptr);
}

// Whether there is a placeholder is settled in the constructor, from the flag passed in and the
// host type. That is why the host has to exist first and its type is changed before the last
// canvas is built.
TEST (CanvasPictures, PlaceholderOnlyForTheStandaloneCurrentCanvasUntilTheFirstPicture)
{
    CanvasTestHost host;
    {
        GenericAppDocument canvas (true);
        EXPECT_EQ (GenericAppDocument::getCurrentCanvas(), &canvas);
        auto* placeholder = canvas.getPlaceholder();
        ASSERT_NE (placeholder, nullptr);
        EXPECT_EQ (placeholder->getParentComponent(), &canvas);
        canvas.setSize (800, 600);
        EXPECT_EQ (placeholder->getWidth(), 273);
        EXPECT_EQ (placeholder->getHeight(), 273);
        // A tolerance of 1 is needed because an odd side of 273 cannot be centred exactly in an
        // even width of 800.
        EXPECT_NEAR (placeholder->getBounds().getCentreX(), 400, 1) << "centred";
        EXPECT_NEAR (placeholder->getBounds().getCentreY(), 300, 1);
        canvas.setSize (1001, 401);
        EXPECT_NEAR (placeholder->getBounds().getCentreX(), 500, 1) << "and follows the canvas";
        EXPECT_NEAR (placeholder->getBounds().getCentreY(), 200, 1);

        // Both start out true, so the checks fail if the call leaves them alone. Clicks have to
        // pass through the placeholder to the canvas below.
        bool self = true, children = true;
        placeholder->getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self);
        EXPECT_FALSE (children);

        // It draws the embedded picture, without a working image.
        const auto out = paintCanvas (canvas);
        // With the canvas at 1001 x 401 the placeholder spans about columns 364 to 637, so this
        // point lies inside it, though not at its centre.
        EXPECT_GT (out.getPixelAt (400, 200).getAlpha(), 0);

        auto image = makeGradientImage (10, 10);
        canvas.setImage (image.get());
        EXPECT_EQ (canvas.getPlaceholder(), nullptr);
        EXPECT_EQ (canvas.getNumChildComponents(), 0);
        canvas.setImage (nullptr);
        EXPECT_EQ (canvas.getPlaceholder(), nullptr) << "gone for good";
    }
    EXPECT_EQ (GenericAppDocument::getCurrentCanvas(), nullptr);

    GenericAppDocument notCurrent (false);
    EXPECT_EQ (notCurrent.getPlaceholder(), nullptr);
    EXPECT_EQ (GenericAppDocument::getCurrentCanvas(), nullptr);

    host.hostType = 2;
    GenericAppDocument inHost (true);
    EXPECT_EQ (inHost.getPlaceholder(), nullptr);
}

TEST (CanvasPictures, ColourAtViewPointIsTheBufferWord)
{
    PictureFixture f;
    f.canvas.setView (2.0f, { 10.0f, 20.0f });

    // Bytes A, R, G, B from the lowest address.
    f.image->getRow (7)[4 * 5 + 0] = 0x80;
    f.image->getRow (7)[4 * 5 + 1] = 0x11;
    f.image->getRow (7)[4 * 5 + 2] = 0x22;
    f.image->getRow (7)[4 * 5 + 3] = 0x33;
    // Dividing by the zoom gives (11.5 / 2, 15.9 / 2) = (5.75, 7.95), which is cut down to pixel
    // (5, 7); rounding would pick (6, 8).
    EXPECT_EQ (f.canvas.getColourAtViewPoint ({ 10.0f + 5 * 2 + 1.5f, 20.0f + 7 * 2 + 1.9f }), 0x33221180u);

    EXPECT_EQ (f.canvas.getColourAtViewPoint ({ 10.0f + 99 * 2 + 1.0f, 30.0f }), f.image->getPixel (99, 5));
    EXPECT_EQ (f.canvas.getColourAtViewPoint ({ 10.0f + 100 * 2, 30.0f }), 0u) << "just right of the picture";
    EXPECT_EQ (f.canvas.getColourAtViewPoint ({ 10.0f + 50.0f, 20.0f + 60 * 2 }), 0u) << "just below it";
    // This is column -0.5, which a plain cast to int would turn into column 0. It has to be
    // recognised as outside before the fraction is cut off.
    EXPECT_EQ (f.canvas.getColourAtViewPoint ({ 9.0f, 30.0f }), 0u) << "left of it";
    EXPECT_EQ (f.canvas.getColourAtViewPoint ({ -50.0f, -50.0f }), 0u);
    EXPECT_EQ (f.canvas.getColourAtViewPoint ({ NAN, 30.0f }), 0u);

    f.canvas.setImage (nullptr);
    EXPECT_EQ (f.canvas.getColourAtViewPoint ({ 30.0f, 30.0f }), 0u);
}

TEST (CanvasPictures, PlacementTransformMapsTheImageOntoTheQuad)
{
    PictureFixture f;
    f.canvas.setView (2.0f, { 10.0f, 20.0f });

    SxTransform quad;
    quad.center = { 300.0f, 200.0f };
    quad.scale = { 100.0f, 50.0f };
    quad.orientation = juce::MathConstants<double>::pi / 6.0;
    // Works out the corners from centre, scale and orientation, so it has to follow the
    // assignments; the transform and the expected points below both depend on it.
    quad.update();

    const auto t = f.canvas.getPlacementTransform (quad, 200, 100);

    // Image corners (0,0), (0,h), (w,0), (w,h) go to quad corners 0, 1, 2, 3 in the view.
    const juce::Point<float> imageCorners[] = {
        { 0.0f, 0.0f }, { 0.0f, 100.0f }, { 200.0f, 0.0f }, { 200.0f, 100.0f }
    };
    for (int i = 0; i < 4; ++i)
    {
        auto p = imageCorners[i];
        t.transformPoint (p.x, p.y);
        // The quad is given in image coordinates, so its corners go through the zoom and pan
        // before they are compared with the transformed points.
        const auto expected = f.canvas.imageToViewPoint (quad.corners[i]);
        EXPECT_NEAR (p.x, expected.x, 1e-3) << "corner " << i;
        EXPECT_NEAR (p.y, expected.y, 1e-3) << "corner " << i;
    }

    juce::Image frameworkImage (juce::Image::ARGB, 200, 100, true);
    const auto same = f.canvas.getPlacementTransform (quad, frameworkImage);
    // This overload takes the size from the framework image and must reach the very same numbers,
    // so the comparison is exact. A scale entry and a shift entry stand for the rest.
    EXPECT_EQ (same.mat00, t.mat00);
    EXPECT_EQ (same.mat12, t.mat12);
    EXPECT_TRUE (f.canvas.getPlacementTransform (quad, 0, 100).isIdentity()) << "no size, no transform";
}

//==============================================================================
namespace
{
/** Hands pictures to the canvas from its own thread, as the render thread does. */
struct HandOverThread : public juce::Thread
{
    // The jobs below capture the test's locals by reference, so the thread has to be stopped
    // before those go out of scope.
    explicit HandOverThread (std::function<void()> job) : juce::Thread ("canvas hand-over"), work (std::move (job)) {}
    void run() override { work(); }
    std::function<void()> work;
};
} // namespace

TEST (CanvasPicturesThreads, SetImageFromAWorkerThreadPaintsTheNewPicture)
{
    PictureFixture f;
    auto next = makeGradientImage (100, 60);
    next->fill (0x7f3f1fffu);
    auto overlay = makeSxImage<SxImageRgbaBytes> (100, 60);
    SxImageAlphaByte mask (100, 60);

    std::atomic<bool> done { false };
    HandOverThread worker (
        [&]
        {
            // The setters run in a row on the worker, each taking the lock for itself. Overlay and
            // mask are handed over and then withdrawn, so that only the new picture is left to be
            // painted.
            f.canvas.setImage (next.get());
            f.canvas.refreshImageRegion ({ 0.0f, 0.0f, 9.0f, 9.0f });
            f.canvas.setOverlayImage (overlay.get(), nullptr);
            f.canvas.setMaskOverlay (&mask, nullptr);
            f.canvas.setOverlayImage (nullptr, nullptr);
            f.canvas.setMaskOverlay (nullptr, nullptr);
            done = true;
        });
    worker.startThread();

    // The worker needs the message thread to take the lock.
    ASSERT_TRUE (pumpUntil ([&] { return done.load(); }, 5000));
    worker.stopThread (1000);

    EXPECT_EQ (f.canvas.getImage(), next.get());
    // With zoom 1 and no pan, view and image coordinates are the same.
    f.canvas.setView (1.0f, { 0.0f, 0.0f });
    const auto out = paintCanvas (f.canvas, juce::Colours::white);
    EXPECT_EQ (wordOf (out.getPixelAt (50, 30)), 0x7f3f1fffu);
    EXPECT_EQ (overlay->getReferenceCount(), 1);
}

TEST (CanvasPicturesThreads, ALockNotGainedChangesNothing)
{
    PictureFixture f;
    // The size differs from the fixture's picture, so a setImage that went through would have made
    // a new framework image, and the comparison of pixel data below would show it.
    auto next = makeGradientImage (30, 30);
    auto replacement = makeSxImage<SxImageRgbaBytes> (100, 60);
    const auto shown = f.canvas.getDisplayImage();

    std::atomic<bool> done { false };
    HandOverThread worker (
        [&]
        {
            // A thread asked to stop does not wait for the lock: the setters return untouched.
            juce::Thread::getCurrentThread()->signalThreadShouldExit();
            f.canvas.setImage (next.get());
            f.canvas.setReplacementImage (replacement.get());
            done = true;
        });
    worker.startThread();
    // The message thread keeps handling messages here, so the lock could be had. The setters give
    // up because of the stop signal, not because the lock was out of reach.
    ASSERT_TRUE (pumpUntil ([&] { return done.load(); }, 5000));
    worker.stopThread (1000);

    EXPECT_EQ (f.canvas.getImage(), f.image.get());
    EXPECT_EQ (f.canvas.getDisplayImage().getPixelData(), shown.getPixelData());
    EXPECT_EQ (f.canvas.getReplacementImage(), nullptr);
    // The replacement was not even referenced: the setter gives up before it touches the counts.
    EXPECT_EQ (replacement->getReferenceCount(), 1);
}
