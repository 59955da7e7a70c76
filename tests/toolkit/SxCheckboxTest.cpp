/*
 * Covers a checkbox made of a caption label with an image button in front: its layout, the
 * rounding of the picture's position, the tint of the checked picture and its toggling. A click
 * reaches the image button, the box flips its state, and then the owner is told; the recorder
 * reads the state inside that callback to prove the order. Setting the state from code takes the
 * same box through no report at all. Clicks are delivered through the message loop, so tests pump
 * it before they look. The last test uses real pointer input on a display; the others render in
 * software.
 */
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxCheckboxImageButton.h"

#include "PixelChecks.h"
#include "harness/TestHarness.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using tessaly::test::colourNear;

namespace
{
struct ClickCounter : SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override
    {
        senders.push_back (sender);
        if (auto* box = dynamic_cast<SxCheckbox*> (sender))
            stateAtReport = box->isChecked();
    }
    std::vector<juce::Component*> senders;
    bool stateAtReport = false;
};

// Smallest rectangle round the non-transparent pixels left of maxX, or an empty one if there are
// none. The first hit starts the box instead of being joined to it. Passing 26 stops the scan just
// before the caption.
juce::Rectangle<int> paintedBoundingBox (const juce::Image& image, int maxX)
{
    juce::Rectangle<int> box;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < maxX; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                box = box.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : box.getUnion ({ x, y, 1, 1 });
    return box;
}

// triggerClick only posts the click, so the loop must run before the state changes.
void click (SxCheckbox& box)
{
    box.getImageButton()->triggerClick();
    tessaly::test::pumpFor (20);
}
} // namespace

TEST (SxCheckbox, LayoutAndTheDrawnBox)
{
    SxCheckbox box ("showTooltips", "Show Tooltips", nullptr);
    EXPECT_EQ (box.getBounds(), juce::Rectangle<int> (0, 0, 190, 31));
    EXPECT_EQ (box.getName(), "showTooltips");
    EXPECT_EQ (box.getImageButton()->getName(), "showTooltips");
    EXPECT_EQ (box.getImageButton()->getBounds(), box.getLocalBounds());
    EXPECT_EQ (box.getCaptionLabel()->getName(), "SxPanelComponentTitleLabel");
    EXPECT_EQ (box.getCaptionLabel()->getBounds(), juce::Rectangle<int> (26, 1, 164, 30));
    // The button covers the whole checkbox, so being in front of the label lets it receive clicks
    // on the caption too.
    EXPECT_EQ (box.getIndexOfChildComponent (box.getImageButton()), 1) << "the box button is in front";

    const auto image = tessaly::test::renderWithSoftwareRenderer (box);
    EXPECT_EQ (box.getImageButton()->getImageBounds(), juce::Rectangle<int> (6, 6, 20, 20));
    EXPECT_EQ (paintedBoundingBox (image, 26), juce::Rectangle<int> (6, 6, 20, 20));
    tessaly::test::writeSnapshot (box, "checkbox-off.png");

    box.setChecked (true);
    tessaly::test::writeSnapshot (box, "checkbox-on.png");

    // An empty caption keeps the label at its usual place and size.
    SxCheckbox empty ("emptyCaption", "", nullptr);
    EXPECT_EQ (empty.getCaptionLabel()->getBounds(), juce::Rectangle<int> (26, 1, 164, 30));
    EXPECT_EQ (empty.getCaptionLabel()->getText(), "");
}

// Third case traced: 40 x 20 fits the width unscaled, then 0.65 gives 26 x 13. The offsets are (40
// - 26) / 2 = 7 and (100 - 13) / 2 = 43.5, rounded to the even 44. A button without size yields an
// empty rectangle.
TEST (SxCheckbox, ImageGeometryRoundsHalvesToEven)
{
    struct Case
    {
        juce::Rectangle<int> button;
        int imageW, imageH;
        juce::Rectangle<int> expected;
    };

    // 31 high: 31 x 0.65 = 20.15 -> 20, offset 5.5 -> 6. 26 high: 16.9 -> 17, offset 4.5 -> 4 (not 5).
    // A wide image in a tall button is fitted to the width: 40 x 20 into 40 x 100.
    const Case cases[] = {
        { { 0, 0, 190, 31 }, 32, 32, { 6, 6, 20, 20 } },
        { { 0, 0, 190, 26 }, 32, 32, { 4, 4, 17, 17 } },
        { { 0, 0, 40, 100 }, 40, 20, { 7, 44, 26, 13 } },
        { { 0, 0, 0, 0 }, 32, 32, {} },
    };

    for (const auto& k : cases)
        EXPECT_EQ (SxCheckboxImageButton::computeImageBounds (k.button, k.imageW, k.imageH), k.expected)
            << k.button.toString();
}

TEST (SxCheckbox, ImagesOutlineAndTint)
{
    SxCheckbox box ("box", "Box", nullptr);
    const auto turquoise = juce::Colour (81, 196, 212);
    EXPECT_EQ (box.uncheckedImage.getWidth(), 32);
    EXPECT_TRUE (colourNear (box.uncheckedImage.getPixelAt (1, 16), turquoise, 8)) << "2-px outline";
    EXPECT_TRUE (colourNear (box.uncheckedImage.getPixelAt (16, 1), turquoise, 8));
    EXPECT_FALSE (colourNear (box.uncheckedImage.getPixelAt (16, 16), turquoise, 30)) << "the inside is the box";

    // A grey ramp with varying alpha.
    juce::Image ramp (juce::Image::ARGB, 256, 1, true, juce::SoftwareImageType());
    for (int x = 0; x < 256; ++x)
        ramp.setPixelAt (x, 0, juce::Colour ((juce::uint8) x, (juce::uint8) x, (juce::uint8) x, (juce::uint8) 255));
    // Replaces one grey with a translucent red. Its brightest channel is 200, while its average
    // would be only about 73, so the expected mix tells which of the two is used.
    ramp.setPixelAt (200, 0, juce::Colour ((juce::uint8) 200, (juce::uint8) 10, (juce::uint8) 10, (juce::uint8) 128));

    // Brightness up to 51 becomes pure turquoise, and from there it blends evenly to white at 255:
    // (153 - 51) / 204 = 0.5 and (200 - 51) / 204 = 0.73.
    const auto tinted = SxCheckbox::tintChecked (ramp);
    for (int x : { 0, 30, 51 })
        EXPECT_TRUE (colourNear (tinted.getPixelAt (x, 0), turquoise)) << x;
    EXPECT_TRUE (colourNear (tinted.getPixelAt (153, 0), turquoise.interpolatedWith (juce::Colours::white, 0.5f)));
    EXPECT_TRUE (colourNear (tinted.getPixelAt (255, 0), juce::Colours::white));
    EXPECT_NEAR (tinted.getPixelAt (200, 0).getAlpha(), 128, 1) << "alpha kept";
    EXPECT_TRUE (colourNear (tinted.getPixelAt (200, 0).withAlpha ((juce::uint8) 255),
                             turquoise.interpolatedWith (juce::Colours::white, 0.73f), 3))
        << "the brightest channel decides";
}

TEST (SxCheckbox, StateClicksAndReports)
{
    ClickCounter counter;
    SxCheckbox box ("useSaveLocationCheckbox", "Last Saved Location", &counter);
    EXPECT_FALSE (box.isChecked());

    box.setChecked (true);
    EXPECT_TRUE (box.isChecked());
    EXPECT_TRUE (counter.senders.empty()) << "setChecked is silent";
    // Compares the shared pixel storage, not the colours: while the box is checked, the pressed
    // picture is the very same unchecked image.
    EXPECT_EQ (box.getImageButton()->getDownImage().getPixelData(), box.uncheckedImage.getPixelData())
        << "pressing shows what the release gives";

    click (box);
    EXPECT_FALSE (box.isChecked());
    ASSERT_EQ (counter.senders.size(), 1u);
    EXPECT_EQ (counter.senders[0], &box);
    EXPECT_FALSE (counter.stateAtReport) << "the state is already toggled when the owner is told";

    click (box);
    EXPECT_TRUE (box.isChecked());
    EXPECT_EQ (counter.senders.size(), 2u);

    // Without an owner a click must still toggle.
    SxCheckbox silent ("silent", "Silent", nullptr);
    click (silent);
    EXPECT_TRUE (silent.isChecked());
}

TEST (SxCheckboxXvfb, AClickOnTheCaptionToggles)
{
    TESSALY_REQUIRE_DISPLAY();
    tessaly::test::RecordingHost host (true);
    ASSERT_TRUE (host.waitUntilShowing());
    tessaly::test::UiDriver driver;
    ClickCounter counter;

    SxCheckbox box ("shouldCloseImageListCheckbox", "Check to Auto-Close", &counter);
    host.getMainComponent()->addAndMakeVisible (box);
    box.setTopLeftPosition (780, 100);
    tessaly::test::pumpFor (50);

    // x 120 lies on the caption, which starts at 26. The second click at x 12 hits the drawn box,
    // which spans 6 to 26. Both must toggle.
    driver.click (box, { 120, 15 });
    tessaly::test::pumpFor (50);
    EXPECT_TRUE (box.isChecked());
    EXPECT_EQ (counter.senders.size(), 1u);

    driver.click (box, { 12, 15 });
    tessaly::test::pumpFor (50);
    EXPECT_FALSE (box.isChecked());
    host.getMainComponent()->removeChildComponent (&box);
}
