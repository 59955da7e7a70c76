// Pictures of the canvas for a person to look at: snapshots/canvas/ in the build tree.

#include "CanvasTestSupport.h"

#include "harness/TestHarness.h"
#include "imaging/SxImageLoading.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
/** The canvas in a dark window area, as the main window shows it. */
struct SnapshotFixture
{
    // gtest's fatal assertions cannot stand in a constructor, so a photo that fails to load leaves
    // image null and the canvas empty. Each test therefore checks image before it uses the rest of
    // the fixture.
    explicit SnapshotFixture (const juce::String& photo)
    {
        window.setSize (800, 600);
        window.addAndMakeVisible (canvas);
        canvas.setBounds (window.getLocalBounds());
        image = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (getPhoto (photo).getFullPathName()));
        if (image != nullptr)
            canvas.setImage (image.get());
    }

    struct Window : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (52, 53, 57)); }
    };

    CanvasTestHost host;
    Window window;
    GenericAppDocument canvas { false };
    SxImageRef<SxImageRgbaBytes> image;
};
} // namespace

TEST (CanvasSnapshot, FitShowsShadowAndCheckerboardThroughAlpha)
{
    SnapshotFixture f ("chicky_512.png");
    ASSERT_NE (f.image, nullptr);
    f.canvas.fitToView (false);

    const auto file = writeSnapshot (f.window, "canvas-fit.png", "canvas");
    ASSERT_TRUE (file.existsAsFile());

    // The photo's top row and left column are at alpha 191: what lies under the picture shows through
    // there, and only there.
    ASSERT_EQ (f.image->getPixel (10, 0) & 0xffu, 191u);
    // The low byte of a packed pixel is its alpha. (10, 10) is opaque and serves as the
    // counterpart to (10, 0).
    ASSERT_EQ (f.image->getPixel (10, 10) & 0xffu, 255u);
    const auto r = f.canvas.getImageViewBounds();
    // Both samples share a column eleven view pixels in, clear of the translucent left column.
    // They differ in row alone, one on the top edge and one inside.
    const int x = (int) r.left + 11, edge = (int) r.top, inside = (int) r.top + 11;
    const auto withChecks = renderWithSoftwareRenderer (f.window);
    // The two renders differ in nothing but this colour, so a changed pixel proves that the
    // background shows through it and an unchanged one that the picture covers it.
    f.host.backgroundColour = juce::Colours::red;
    const auto withRed = renderWithSoftwareRenderer (f.window);
    EXPECT_NE (withChecks.getPixelAt (x, edge), withRed.getPixelAt (x, edge));
    EXPECT_EQ (withChecks.getPixelAt (x, inside), withRed.getPixelAt (x, inside));

    // Four pixels right of the picture, the window's flat fill would give equal brightness, so the
    // strict comparison needs something darker painted there.
    EXPECT_LT (withChecks.getPixelAt ((int) r.right + 4, (int) r.bottom - 40).getBrightness(),
               juce::Colour (52, 53, 57).getBrightness())
        << "the shadow darkens the window right of the picture";
}

TEST (CanvasSnapshot, OverlayAndMaskOverThePicture)
{
    SnapshotFixture f ("coffee.png");
    ASSERT_NE (f.image, nullptr);
    f.canvas.fitToView (false);

    const int w = f.image->width, h = f.image->height;
    auto overlay = makeSxImage<SxImageRgbaBytes> (w, h);
    PixelRect band { 0.0f, (float) h * 0.7f, (float) w - 1.0f, (float) h * 0.8f };
    // Packed from the high byte down as blue 0x3f, green 0x7f, red 0xff, alpha 0xc0.
    overlay->fillRect (band, 0x3f7fffc0u); // a translucent orange band
    f.canvas.setOverlayImage (overlay.get(), nullptr);

    SxImageAlphaByte mask (w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // A soft disc over the cup's pale inside.
            const float d = std::hypot ((float) x - (float) w * 0.47f, (float) y - (float) h * 0.25f);
            // Full strength holds up to 0.3625 of the radius (400 * (1 - 0.3625) = 255) and fades
            // to 0 at 0.22 of the height; halfway out the value is 200. The clamp must come before
            // the cast, since the formula goes negative outside the disc.
            mask.getRow (y)[x] = (juce::uint8) juce::jlimit (0.0f, 255.0f, 400.0f * (1.0f - d / ((float) h * 0.22f)));
        }
    f.canvas.setMaskOverlay (&mask, nullptr);

    EXPECT_TRUE (writeSnapshot (f.window, "canvas-overlay-mask.png", "canvas").existsAsFile());
    const auto shot = renderWithSoftwareRenderer (f.window);
    const auto centre = f.canvas.imageToViewPoint (QuadPoint ((float) w * 0.47f, (float) h * 0.25f));
    const auto bandPoint = f.canvas.imageToViewPoint (QuadPoint ((float) w * 0.1f, (float) h * 0.75f));
    const auto tinted = shot.getPixelAt ((int) centre.x, (int) centre.y);
    const auto banded = shot.getPixelAt ((int) bandPoint.x, (int) bandPoint.y);

    // Taking both overlays off and rendering again gives the baseline; the sample points stay
    // valid because the view does not move.
    f.canvas.setMaskOverlay (nullptr, nullptr);
    f.canvas.setOverlayImage (nullptr, nullptr);
    const auto plain = renderWithSoftwareRenderer (f.window);
    const auto untinted = plain.getPixelAt ((int) centre.x, (int) centre.y);
    EXPECT_LT (tinted.getGreen(), untinted.getGreen() - 20) << "red over the mask's centre";
    EXPECT_GE (tinted.getRed() + 2, untinted.getRed());
    // The band is the overlay colour at alpha 0xc0 over the picture.
    const auto under = plain.getPixelAt ((int) bandPoint.x, (int) bandPoint.y);
    const float a = 192.0f / 255.0f;
    // Source-over blending: with a red of 100 under the band the result is 0.753 * 255 + 0.247 *
    // 100, about 217.
    EXPECT_NEAR (banded.getRed(), a * 255.0f + (1.0f - a) * under.getRed(), 6.0f);
    EXPECT_NEAR (banded.getGreen(), a * 127.0f + (1.0f - a) * under.getGreen(), 6.0f);
    EXPECT_NEAR (banded.getBlue(), a * 63.0f + (1.0f - a) * under.getBlue(), 6.0f);
}

TEST (CanvasSnapshot, ZoomEightShowsSinglePixelsLarge)
{
    SnapshotFixture f ("chicky_512.png");
    ASSERT_NE (f.image, nullptr);
    f.canvas.fitToView (false);
    // 8 is a step of the zoom ladder, so the form without animation lands on it exactly.
    f.canvas.zoomAboutPoint (QuadPoint (400.0f, 300.0f), 8.0f, false);
    ASSERT_FLOAT_EQ (f.canvas.getZoom(), 8.0f);

    EXPECT_TRUE (writeSnapshot (f.window, "canvas-zoom8.png", "canvas").existsAsFile());

    // Inside one image pixel's 8 x 8 block the colour hardly changes.
    const auto shot = renderWithSoftwareRenderer (f.window);
    const auto p = f.canvas.viewToImagePoint (QuadPoint (400.0f, 300.0f));
    // Flooring finds the image pixel under the view centre, and mapping it back gives its block's
    // top-left corner. Offsets 3 and 4 lie in the middle of the 8 x 8 block, away from its borders
    // with the neighbours.
    const auto block = f.canvas.imageToViewPoint (QuadPoint (std::floor (p.x), std::floor (p.y)));
    const auto a = shot.getPixelAt ((int) block.x + 3, (int) block.y + 3);
    const auto b = shot.getPixelAt ((int) block.x + 4, (int) block.y + 4);
    EXPECT_NEAR (a.getRed(), b.getRed(), 12);
    EXPECT_NEAR (a.getGreen(), b.getGreen(), 12);
}
