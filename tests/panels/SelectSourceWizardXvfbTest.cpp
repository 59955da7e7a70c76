// The source-image wizard in a real window: the canvas in the toolkit host's window, the image well's
// open panel answered, real drags through the X server that move and turn the drawn picture while the
// slide-in is modal, the click outside that dismisses it, and the snapshot a person looks at.

#include "SelectSourceWizardTestSupport.h"

#include "harness/TestHarness.h"
#include "imaging/SxImageLoading.h"
#include "toolkit/SxCustomImageComponent.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
juce::File photo (const char* name) { return juce::File (TESSALY_PHOTOS_DIR).getChildFile (name); }

juce::Point<int> viewOf (const GenericAppDocument& canvas, QuadPoint imagePoint)
{
    const auto v = canvas.imageToViewPoint (imagePoint);
    return { juce::roundToInt (v.x), juce::roundToInt (v.y) };
}

class SourceWizardXvfb : public DisplayTest
{
protected:
    void openOn (SxImageRef<SxImageRgbaBytes> workingImage)
    {
        f = std::make_unique<WizardFixture> (true, std::move (workingImage));
        ASSERT_TRUE (f->toolkit.waitUntilShowing());
        // The real canvas lies over the host's stand-in, where the program's canvas is.
        f->toolkit.getMainComponent()->addAndMakeVisible (f->canvas);
        f->canvas.setBounds (0, 0, 744, 700);
        wizard = f->open();
        ASSERT_NE (wizard, nullptr);
        slideIn = wizard->getSlideIn();
        // Slid in and bound to the column.
        pumpFor (800);
        ASSERT_NE (slideIn.getComponent(), nullptr);
        ASSERT_TRUE (slideIn->isShowing());
    }

    /** A real click on the well's picture button, the open panel answered with the file. */
    void loadThroughTheWell (const juce::File& file)
    {
        chooser.answer = file;
        auto* button = wizard->getChooser()->imageButton;
        ui.realClick (*button, button->getLocalBounds().getCentre());
        ASSERT_TRUE (pumpUntil ([this] { return chooser.asked > 0 && wizard->getCustomImage() != nullptr; }, 3000));
    }

    /** A real press, steps of motion and release on the canvas through the X server. */
    void realDrag (juce::Point<int> from, juce::Point<int> to, int steps = 8)
    {
        ui.realMove (f->canvas, from);
        ui.realPress (f->canvas, from);
        for (int i = 1; i <= steps; ++i)
            ui.realMove (f->canvas, from + (to - from) * i / steps);
        ui.realRelease (f->canvas, to);
        pumpFor (50);
    }

    void TearDown() override
    {
        if (f != nullptr)
            f->toolkit.getMainComponent()->removeChildComponent (&f->canvas);
        f.reset();
    }

    AnsweringChooser chooser;
    std::unique_ptr<WizardFixture> f;
    SelectSourceWizard* wizard = nullptr;
    juce::Component::SafePointer<SxSlideInComponent> slideIn;
};
} // namespace

TEST_F (SourceWizardXvfb, ARealDragMovesTheDrawnImageByTheDragOverTheZoomAndACornerDragTurnsIt)
{
    openOn (solidImage (1000, 1000, 0x000000FFu));
    if (! startedUp())
        return;

    const juce::TemporaryFile file (".png");
    {
        juce::FileOutputStream out (file.getFile());
        juce::PNGImageFormat().writeImageToStream (solidImage (200, 100, 0xFFFFFFFFu)->createJuceImage(), out);
    }
    loadThroughTheWell (file.getFile());
    EXPECT_EQ (wizard->getCustomImage()->getWidth(), 200);
    f->canvas.setHideToolOverlay (true); // read the wizard's drawing alone

    // The canvas shows 1000 x 1000 at zoom 0.5 from (40, 30): a drag of (60, 20) view pixels is (120, 40).
    const auto centre = viewOf (f->canvas, wizard->getPlacement().center);
    realDrag (centre, centre + juce::Point<int> (60, 20));
    // Within half a view pixel: the X server delivers whole pixels.
    EXPECT_NEAR (wizard->getPlacement().center.x, 620.0f, 1.0f);
    EXPECT_NEAR (wizard->getPlacement().center.y, 540.0f, 1.0f);

    const auto moved = paintCanvas (f->canvas);
    auto red = [&] (const juce::Image& painted, QuadPoint p)
    {
        const auto v = viewOf (f->canvas, p);
        return painted.getPixelAt (v.x, v.y).getRed();
    };
    EXPECT_NEAR (red (moved, { 1000.0f - 20.0f, 540.0f }), 191, 1) << "the right edge went with it";
    EXPECT_EQ (red (moved, { 60.0f, 540.0f }), 0) << "the left strip it left is the photo again";
    EXPECT_EQ (red (moved, { 620.0f, 270.0f }), 0) << "above the moved band";
    EXPECT_NEAR (red (moved, { 620.0f, 300.0f }), 191, 1);

    // A corner turned about the centre by about 0.4 rad.
    const auto corner = wizard->getPlacement().corners[3];
    const auto c = wizard->getPlacement().center;
    const juce::Point<float> arm (corner.x - c.x, corner.y - c.y);
    const auto turnedArm = arm.rotatedAboutOrigin (0.4f);
    realDrag (viewOf (f->canvas, corner), viewOf (f->canvas, { c.x + turnedArm.x, c.y + turnedArm.y }), 12);
    const auto& p = wizard->getPlacement();
    EXPECT_GT (std::abs (p.orientation), 0.3);
    EXPECT_LT (std::abs (p.orientation), 0.5);

    const auto turned = paintCanvas (f->canvas);
    for (auto [u, v] : { std::pair { 0.5f, 0.5f }, { 0.2f, 0.25f }, { 0.8f, 0.75f } })
    {
        float x = u, y = v;
        p.mapFromUnit (x, y);
        EXPECT_NEAR (red (turned, { x, y }), 191, 1) << u << ", " << v;
    }
}

TEST_F (SourceWizardXvfb, AClickOutsideDismissesItAndLeavesNothingBehind)
{
    openOn (solidImage (1000, 1000, 0x000000FFu));
    if (! startedUp())
        return;
    juce::Component::SafePointer<juce::Component> alive (wizard);

    // Above the tab pages, in the settings column: neither the slide-in nor the canvas.
    auto* column = f->toolkit.getEffectControlComponent();
    ui.realClick (*column, { 30, 10 });
    ASSERT_TRUE (pumpUntil ([&] { return slideIn.getComponent() == nullptr; }, 3000));

    EXPECT_EQ (alive.getComponent(), nullptr);
    EXPECT_EQ (f->row->sourceWizard.getComponent(), nullptr);
    EXPECT_EQ (f->host.currentTool, nullptr);
    EXPECT_EQ (f->canvas.paintCallback, nullptr);
    EXPECT_EQ (f->toolkit.countCalls ("endModalPanel(maskSlideinComponent"), 1);
    EXPECT_FALSE (juce::Component::getCurrentlyModalComponent() != nullptr);
}

TEST_F (SourceWizardXvfb, SnapshotOfAPhotoWithTheTurnedSourceOverIt)
{
    auto building = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (photo ("building.jpg").getFullPathName()));
    ASSERT_NE (building, nullptr);
    openOn (building);
    if (! startedUp())
        return;
    f->canvas.fitToView (false);

    loadThroughTheWell (photo ("chelsea.png"));
    const auto& p = wizard->getPlacement();
    const auto corner = p.corners[2];
    const juce::Point<float> arm (corner.x - p.center.x, corner.y - p.center.y);
    const auto turnedArm = arm.rotatedAboutOrigin (-0.3f) * 0.8f;
    realDrag (viewOf (f->canvas, corner), viewOf (f->canvas, { p.center.x + turnedArm.x, p.center.y + turnedArm.y }),
              12);
    EXPECT_GT (std::abs (p.orientation), 0.2);

    const auto painted = paintCanvas (f->canvas, juce::Colours::black);
    const auto file = writeImageSnapshot (painted, "source-wizard.png", "panels");
    EXPECT_TRUE (file.existsAsFile());

    // The photo shows through the 75 % picture: the middle is three quarters cat, one quarter building.
    const auto middle = viewOf (f->canvas, p.center);
    const auto shown = painted.getPixelAt (middle.x, middle.y);
    const auto under = f->canvas.getDisplayImage().getPixelAt ((int) p.center.x, (int) p.center.y);
    const auto cat = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (photo ("chelsea.png").getFullPathName()));
    ASSERT_NE (cat, nullptr);
    const auto catWord = cat->getPixel (cat->getWidth() / 2, cat->getHeight() / 2);
    const int catRed = (int) ((catWord >> 8) & 0xFF), catGreen = (int) ((catWord >> 16) & 0xFF);
    // The cat is resampled under a turn, so its middle is only near the file's middle pixel.
    EXPECT_NEAR (shown.getRed(), 0.75 * catRed + 0.25 * under.getRed(), 14);
    EXPECT_NEAR (shown.getGreen(), 0.75 * catGreen + 0.25 * under.getGreen(), 14);
    EXPECT_NE (shown.getARGB(), under.getARGB());
}
