/*
 * Checks the toolkit's buttons mostly by forcing a button state, painting the button into a
 * software image and probing single pixels. Flat coloured artwork stands in for the real images
 * where a probe has to tell which slice, set or opacity was drawn. Names, labels, child bounds and
 * enablement are checked on the objects themselves. One test needs a real window: it sends mouse
 * input through the fixture and counts the calls that reach the host. The last test paints a sheet
 * of buttons in four looks and writes it out as a picture.
 */
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxMainMenuButton.h"
#include "toolkit/SxNotifyButton.h"
#include "toolkit/SxRoundRectangleButton.h"
#include "toolkit/SxThreeImageButton.h"
#include "toolkit/SxUiImages.h"

#include "PixelChecks.h"
#include "harness/TestHarness.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using tessaly::test::colourNear;
using tessaly::test::renderWithSoftwareRenderer;
using tessaly::test::samePixels;

namespace
{
juce::Image solid (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    image.clear (image.getBounds(), colour);
    return image;
}

// Forces the look without a mouse. The state stays set on the button afterwards, so a later render
// has to choose its own state.
juce::Image renderInState (juce::Button& button, juce::Button::ButtonState state)
{
    button.setState (state);
    return renderWithSoftwareRenderer (button);
}

// Red, green, blue as packed colours (alpha in the low byte).
constexpr juce::uint32 packedRed = 0x0000ffff, packedGreen = 0x00ff00ff, packedBlue = 0xff0000ff,
                       packedGrey = 0x808080ff;
} // namespace

TEST (SxRoundRectangleButton, DownHoverAndCornerLooks)
{
    // Both idle colours are the same grey, so red or blue in a picture can only come from the
    // pressed look: red from its outline, blue from its fill.
    SxRoundRectangleButton button ("applyButton", "Apply", "Apply the effect", 8, packedGrey, packedRed, packedGrey,
                                   packedBlue);
    button.setSize (100, 30);

    EXPECT_EQ (button.getComponentID(), "applyButton");
    EXPECT_EQ (button.getName(), "applyButton");
    EXPECT_EQ (button.getTooltip(), "Apply the effect");
    ASSERT_NE (button.getCaptionLabel(), nullptr);
    EXPECT_EQ (button.getCaptionLabel()->getName(), "applyButtonlabel");
    EXPECT_EQ (button.getCaptionLabel()->getBounds(), juce::Rectangle<int> (0, 0, 100, 30));

    const auto idle = renderInState (button, juce::Button::buttonNormal);
    const auto hovered = renderInState (button, juce::Button::buttonOver);
    const auto down = renderInState (button, juce::Button::buttonDown);

    EXPECT_TRUE (samePixels (idle, hovered)) << "hovering changes nothing";
    // The probe at (8, 15) is at mid height and far enough from the left edge to miss the outline,
    // so it reads the plain fill.
    EXPECT_TRUE (colourNear (down.getPixelAt (8, 15), juce::Colours::blue));
    EXPECT_TRUE (colourNear (idle.getPixelAt (8, 15), juce::Colour (0x80, 0x80, 0x80)));

    // The 1.5-px down outline covers three quarters of the edge pixel, the 1-px one half.
    EXPECT_GT (down.getPixelAt (0, 15).getRed(), 150);
    // If blue fills the rest of that pixel, three quarters of red give a red of about 191 and a
    // blue of about 64, well clear of both limits.
    EXPECT_LT (down.getPixelAt (0, 15).getBlue(), 120);
    EXPECT_EQ (idle.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

    // With a corner size of 0 the same corner pixel that was empty above must be painted.
    SxRoundRectangleButton square ("square", "", "", 0, packedGrey, packedRed, packedGrey, packedBlue);
    square.setSize (40, 20);
    EXPECT_GT (renderInState (square, juce::Button::buttonNormal).getPixelAt (0, 0).getAlpha(), 100);
    EXPECT_EQ (square.getNumChildComponents(), 0) << "no caption, no label";
    EXPECT_EQ (square.getCaptionLabel(), nullptr);
}

TEST (SxThreeImageButton, SlicesOpacityAndCaption)
{
    SxThreeImageButton button ("randomizeButton", "", 0);
    EXPECT_EQ (button.getCaptionLabel(), nullptr);
    EXPECT_EQ (button.getNumChildComponents(), 0);

    const auto white = juce::Colours::white;
    button.normalImages[0] = solid (12, 54, juce::Colours::red);
    // Pure green is written out because juce::Colours::green is the darker 0xff008000.
    button.normalImages[1] = solid (12, 54, juce::Colour (0xff00ff00));
    button.normalImages[2] = solid (12, 54, juce::Colours::blue);
    for (auto& image : button.pressedImages)
        image = solid (12, 54, white);

    // The slices are 54 px high and the button 27, so they are drawn at half scale and each end is
    // 6 px wide at both widths. Only the middle stretches: it covers x = 6 to 33 at width 40, and
    // 6 to 293 at width 300.
    for (int width : { 40, 300 })
    {
        SCOPED_TRACE ("width " + std::to_string (width));
        button.setSize (width, 27);
        const auto hovered = renderInState (button, juce::Button::buttonOver);

        for (int x : { 0, 5 })
            EXPECT_TRUE (colourNear (hovered.getPixelAt (x, 13), juce::Colours::red));
        // These are the first and last columns of the middle slice; together with the probes
        // beside them they pin both seams to the pixel.
        for (int x : { 6, width - 7 })
            EXPECT_TRUE (colourNear (hovered.getPixelAt (x, 13), juce::Colour (0xff00ff00)));
        for (int x : { width - 6, width - 1 })
            EXPECT_TRUE (colourNear (hovered.getPixelAt (x, 13), juce::Colours::blue));

        // Idle and down at 0.9, hovered at 1.
        EXPECT_NEAR (renderInState (button, juce::Button::buttonNormal).getPixelAt (20, 13).getAlpha(), 230, 2);
        const auto down = renderInState (button, juce::Button::buttonDown);
        // An opacity of 0.9 gives 0.9 * 255 = 229.5, so the tolerance covers rounding either way.
        EXPECT_NEAR (down.getPixelAt (20, 13).getAlpha(), 230, 2);
        // At x = 20 the normal set is pure green, with no red in it, so a red of 255 proves that
        // the white pressed set was drawn.
        EXPECT_EQ (down.getPixelAt (20, 13).getRed(), 255) << "the pressed set";
        EXPECT_EQ (hovered.getPixelAt (20, 13).getAlpha(), 255);
    }

    SxThreeImageButton captioned ("okButton", "OK", 0);
    ASSERT_NE (captioned.getCaptionLabel(), nullptr);
    EXPECT_EQ (captioned.getCaptionLabel()->getText(), "OK");
}

TEST (SxThreeImageButton, StyleOneLooksPressedOnlyWhileEnabled)
{
    // The comparisons below are of the shared pixel data behind the images, not of colours. They
    // hold because asking for the same name again yields the same data.
    const auto ordinary = SxUiImages::get ("button.three.normal.middle");
    const auto pressed = SxUiImages::get ("button.three.pressed.middle");

    SxThreeImageButton styled ("styled", "Go", 1);
    EXPECT_EQ (styled.normalImages[1].getPixelData(), pressed.getPixelData());
    styled.setEnabled (false);
    EXPECT_EQ (styled.normalImages[1].getPixelData(), ordinary.getPixelData());
    EXPECT_EQ (styled.pressedImages[1].getPixelData(), pressed.getPixelData());
    // The images have to follow the enablement here too, although the caller only knows the button
    // as a plain component.
    static_cast<juce::Component&> (styled).setEnabled (true); // through the base, as containers call it
    EXPECT_EQ (styled.normalImages[1].getPixelData(), pressed.getPixelData());

    // Style 0 is the counter-check: its normal images stay the ordinary ones whether it is enabled
    // or not.
    SxThreeImageButton plain ("plain", "Go", 0);
    EXPECT_EQ (plain.normalImages[1].getPixelData(), ordinary.getPixelData());
    plain.setEnabled (false);
    EXPECT_EQ (plain.normalImages[1].getPixelData(), ordinary.getPixelData());
}

TEST (SxMainMenuButton, SizeIconAndHighlightArtwork)
{
    SxMainMenuButton button ("openPhotoButton", solid (40, 30, juce::Colours::orange), "Open a photo");
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 51, 30));
    EXPECT_EQ (button.getName(), "openPhotoButton");
    ASSERT_NE (button.getIcon(), nullptr);
    EXPECT_EQ (button.getIcon()->getBounds().getCentre(), juce::Point<int> (25, 15));
    EXPECT_EQ (button.getIcon()->getWidth(), 20);
    // Both flags start as true, so a false afterwards can only have come from the icon. The icon
    // must let clicks through, or it would take them from the button beneath it.
    bool clicks = true, childClicks = true;
    button.getIcon()->getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // At rest the highlight is invisible; hovering shows it.
    const auto idle = renderInState (button, juce::Button::buttonNormal);
    const auto hovered = renderInState (button, juce::Button::buttonOver);
    // The icon is 20 px wide about x = 25 and so begins at x = 15; a probe at x = 3 sees the
    // highlight alone.
    EXPECT_EQ (idle.getPixelAt (3, 15).getAlpha(), 0);
    EXPECT_GT (hovered.getPixelAt (3, 15).getAlpha(), 0);

    // An icon centred anew would move to (40, 20) at this size.
    button.setSize (80, 40);
    EXPECT_EQ (button.getIcon()->getBounds().getCentre(), juce::Point<int> (25, 15)) << "the icon stays put";
}

TEST (SxNotifyButton, CountIsClampedAndTheBadgeFollowsIt)
{
    SxNotifyButton button ("newsButton", solid (40, 40, juce::Colours::white), "News");
    ASSERT_NE (button.getBadge(), nullptr);
    EXPECT_EQ (button.getBadge()->getBounds(), juce::Rectangle<int> (35, 14, 16, 16));
    EXPECT_FALSE (button.getBadge()->isVisible());
    EXPECT_EQ (button.getNumberLabel()->getName(), "numberLabel");

    struct Case
    {
        int requested, stored;
        bool shown;
        const char* text;
    };

    // The cases run in order on one button. -3 is raised to 0 and 12 is cut to 9, and the closing
    // 0 shows that a badge already visible is hidden again.
    const Case cases[] = { { -3, 0, false, "0" }, { 5, 5, true, "5" }, { 12, 9, true, "9" }, { 0, 0, false, "0" } };

    for (const auto& k : cases)
    {
        button.setCount (k.requested);
        EXPECT_EQ (button.getCount(), k.stored) << k.requested;
        EXPECT_EQ (button.getBadge()->isVisible(), k.shown) << k.requested;
        EXPECT_EQ (button.getNumberLabel()->isVisible(), k.shown) << k.requested;
        EXPECT_EQ (button.getNumberLabel()->getText(), k.text) << k.requested;
    }
}

// The one patch of the series that the buttons add.
TEST (ImageButtonPatch, SetScaleImageToFitRescalesAtTheNextSize)
{
    juce::ImageButton button;
    const auto image = solid (40, 40, juce::Colours::red);
    const auto none = juce::Colours::transparentBlack;
    // The second argument turns rescaling off and the third keeps the proportions. The transparent
    // overlays leave the red unchanged, so the probes can ask for the exact colour.
    button.setImages (false, false, true, image, 1.0f, none, image, 1.0f, none, image, 1.0f, none, 0.0f);
    button.setSize (80, 80);

    // Not rescaled: drawn at its own 40 x 40 in the middle.
    auto before = renderWithSoftwareRenderer (button);
    // Centred in 80 x 80, the image covers 20 to 59 both ways, so (75, 75) stays empty.
    EXPECT_EQ (before.getPixelAt (75, 75).getAlpha(), 0);
    EXPECT_EQ (before.getPixelAt (40, 40), juce::Colours::red);

    button.setScaleImageToFit (true);
    button.setSize (100, 100);
    auto after = renderWithSoftwareRenderer (button);
    // Scaled to 100 x 100, the image has to reach almost into the corners, where the unscaled one
    // would leave 30 px free on each side.
    EXPECT_EQ (after.getPixelAt (2, 2), juce::Colours::red);
    EXPECT_EQ (after.getPixelAt (97, 97), juce::Colours::red);
}

TEST (SxImageButton, NamedAfterConstructionAndRefreshesToNothing)
{
    SxImageButton button ("bevelButton");
    EXPECT_EQ (button.getName(), "bevelButton");
    // Nothing is asserted about this call; it only has to return without upsetting the button.
    static_cast<SxUpdateComponent&> (button).updateFromModel();

    // Its children go with it.
    button.addAndMakeVisible (new juce::Component());
}

// Adds nothing to the desktop fixture, which supplies main, ui and host; it gives the window tests
// of this button a suite name of their own.
class SxMainMenuButtonXvfb : public tessaly::test::DesktopHostTest
{
};

TEST_F (SxMainMenuButtonXvfb, MomentaryButtonReportsPressReleaseAndLeaving)
{
    SxMainMenuButton button ("showOriginalButton", solid (40, 40, juce::Colours::white), "Show the original");
    button.momentaryMode = true;
    main->addAndMakeVisible (button);
    button.setTopLeftPosition (800, 20);
    tessaly::test::pumpFor (50);

    // The pointer is moved onto the button first, so that the later move to (500, 400) counts as
    // leaving it.
    ui.move (button, { 20, 15 });
    ui.press (button, { 20, 15 });
    EXPECT_TRUE (button.isHeld);
    ui.release (button, { 20, 15 });
    EXPECT_TRUE (button.isHeld) << "a release keeps it held";
    ui.move (*main, { 500, 400 });
    tessaly::test::pumpFor (50);

    // Press, release and leaving each report once, which makes 3. The held flag outlasts the
    // release and is cleared only when the pointer leaves.
    EXPECT_EQ (host->countCalls ("controlChanged(showOriginalButton)"), 3);
    EXPECT_FALSE (button.isHeld);

    // The same gestures are repeated on the disabled button, so the total has to stay at 3.
    button.setEnabled (false);
    ui.move (button, { 20, 15 });
    ui.press (button, { 20, 15 });
    ui.release (button, { 20, 15 });
    ui.move (*main, { 500, 400 });
    tessaly::test::pumpFor (50);
    EXPECT_EQ (host->countCalls ("controlChanged(showOriginalButton)"), 3) << "a disabled button reports nothing";
    EXPECT_FALSE (button.isHeld);
    // The fixture's window outlives this local button, so the button is taken out while both still
    // exist.
    main->removeChildComponent (&button);
}

TEST (ButtonsSnapshot, EveryButtonIdleHoverDownAndDisabled)
{
    juce::Component sheet;
    sheet.setSize (4 * 130 + 10, 4 * 50 + 10);
    juce::OwnedArray<juce::Button> buttons;
    buttons.add (new SxRoundRectangleButton ("round", "Apply", "", 6, 0xd4c34fff, 0x818181ff, 0x272727ff, 0x313131ff));
    buttons.add (new SxThreeImageButton ("three", "Randomize", 0));
    buttons.add (new SxThreeImageButton ("threeStyled", "Done", 1));
    // The array owns the button; this pointer is kept to set the count and to recognise the button
    // in the loop, where it keeps its own size.
    auto* notify = new SxNotifyButton ("notify", SxUiImages::get ("tab.home.normal"), "");
    notify->setCount (3);
    buttons.add (notify);

    const juce::Button::ButtonState states[] = { juce::Button::buttonNormal, juce::Button::buttonOver,
                                                 juce::Button::buttonDown, juce::Button::buttonNormal };
    juce::Image sheetImage (juce::Image::ARGB, sheet.getWidth(), sheet.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (sheetImage);
    g.fillAll (juce::Colour (45, 45, 45));

    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < buttons.size(); ++column)
        {
            auto* b = buttons[column];
            if (b != notify)
                b->setSize (110, 27);
            // The last row reuses the normal state, so what sets it apart from the first is the
            // enablement alone.
            b->setEnabled (row != 3);
            const auto image = renderInState (*b, states[row]);
            g.drawImageAt (image, 10 + column * 130, 10 + row * 50);
        }

    // An empty File means that nothing was written. No pixels are compared here, so a changed look
    // does not fail this test.
    EXPECT_NE (tessaly::test::writeImageSnapshot (sheetImage, "buttons-idle-hover-down-disabled.png"), juce::File());
}
