// The source-image wizard opened from a test layer's row: its tool and slide-in, its content, the fit
// of a loaded image, its drawing on a real canvas, the two ways out and its lifetime.

#include "SelectSourceWizardTestSupport.h"

#include "harness/TestHarness.h"
#include "panels/RepaintDocumentCallback.h"
#include "toolkit/SxCustomImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxLayoutComponent.h"
#include "toolkit/SxPanelComponent.h"
#include "toolkit/SxThreeImageButton.h"
#include "toolkit/SxUiImages.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tessaly::test;

namespace
{
// Counts the calls instead of noting that they happened, so a test can tell one report from two
// and can show that no closing was reported.
struct CountingDelegate : public SelectSourceDelegate
{
    void sourceImageChosen() override { ++chosen; }
    void sourceWizardClosed() override { ++closed; }
    int chosen = 0, closed = 0;
};

/** The red channel of the canvas's view pixel over an image point. */
int redAt (const juce::Image& painted, const GenericAppDocument& canvas, QuadPoint imagePoint)
{
    // The view point is fractional, and the casts cut it down to the pixel that contains it. At a
    // view scale of 0.5, two neighbouring image points can share one pixel.
    const auto v = canvas.imageToViewPoint (imagePoint);
    return painted.getPixelAt ((int) v.x, (int) v.y).getRed();
}

/** An image point of the placement given in its unit square. */
QuadPoint inQuad (const SxTransform& quad, float u, float v)
{
    // mapFromUnit() overwrites its arguments with the image point. They are this function's own
    // copies, so the caller's values stay as they were.
    quad.mapFromUnit (u, v);
    return { u, v };
}

// Deletes an older file first, since juce::FileOutputStream would append to it. The stream closes
// when the function ends, so the caller gets back a file that is complete and can be assigned to a
// chooser in the same expression.
juce::File writePng (const juce::File& file, const SxImageRgbaBytes& image)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image.createJuceImage(), out);
    return file;
}
} // namespace

//==============================================================================
TEST (SelectSourceWizard, TheRowsButtonClearsTheToolThenMakesTheWizardsToolCurrent)
{
    WizardFixture f;
    // Tool changes made while the fixture was built are skipped, so the list below holds what
    // opening the wizard caused.
    const size_t before = f.host.setCurrentToolCalls.size();
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    auto* tool = wizard->getPlacementTool();
    ASSERT_NE (tool, nullptr);

    const std::vector<SxTool*> calls (f.host.setCurrentToolCalls.begin() + (long) before,
                                      f.host.setCurrentToolCalls.end());
    // With fewer than two entries the first and last call would be the same one or not exist, and
    // the two checks below could not both be meant.
    ASSERT_GE (calls.size(), 2u);
    EXPECT_EQ (calls.front(), nullptr) << "cleared before anything else";
    EXPECT_EQ (calls.back(), tool);
    EXPECT_EQ (f.host.currentTool, tool);
    EXPECT_EQ (f.canvas.getCurrentTool(), tool);
    EXPECT_EQ (tool->getDocument(), &f.canvas);
    EXPECT_EQ (tool->getCallback(), wizard);
    EXPECT_EQ (tool->getName(), "placementTool");
    EXPECT_EQ (tool->getTooltip(), "Use this to move around your source image.");
    EXPECT_EQ (sx::getBoundsExpression (*tool), "0, 0, left + 50, top + 27");
    // Active, the tool shows its pressed picture in every state.
    const auto normal = SxUiImages::get ("tool.sourceimage.normal"), down = SxUiImages::get ("tool.sourceimage.down");
    EXPECT_EQ (normal.getBounds(), juce::Rectangle<int> (0, 0, 100, 54));
    // If the two pictures were alike, the next check would pass whichever of them the tool used.
    EXPECT_FALSE (samePixels (normal, down));
    EXPECT_TRUE (samePixels (tool->getDownImage(), down));

    // Every option but the one the wizard sets is as a new tool has it.
    SxPlacementTool plain ("plain", {}, {}, {});
    EXPECT_TRUE (tool->clickEmptyTogglesSelection);
    // Pointers to members let one loop read the same option from both tools, so the expected
    // values follow the defaults of a new tool and are not written down here.
    for (auto option :
         { &SxPlacementTool::showEditBadge, &SxPlacementTool::showDeleteBadge, &SxPlacementTool::showDuplicateBadge,
           &SxPlacementTool::rubberBandEnabled, &SxPlacementTool::multiSelectEnabled,
           &SxPlacementTool::groupHandlesEnabled, &SxPlacementTool::sideHandlesEnabled,
           &SxPlacementTool::hoverOutlineEnabled, &SxPlacementTool::memberOutlinesEnabled })
        EXPECT_EQ (tool->*option, plain.*option);

    // This pointer is how the wizard gets to draw on the canvas: the canvas calls it while
    // painting. It has to be cleared when the wizard goes, which the closing tests check.
    EXPECT_EQ (f.canvas.paintCallback, wizard);
    EXPECT_EQ (wizard->getBoundsExpression(), "0, 0, 256, parent.height");
    EXPECT_EQ (wizard->getDelegate(), f.row.get());
}

TEST (SelectSourceWizard, ShowsInAModalSlideInOfTheTabPagesThatLetsTheCanvasThrough)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    auto* slideIn = wizard->getSlideIn();
    ASSERT_NE (slideIn, nullptr);

    EXPECT_EQ (slideIn->getName(), "maskSlideinComponent");
    EXPECT_NE (dynamic_cast<SxSlideInComponentDocumentActive*> (slideIn), nullptr);
    EXPECT_EQ (slideIn->callback, wizard);
    EXPECT_EQ (slideIn->getParentComponent(), f.toolkit.getTabPageHolder());
    EXPECT_EQ (wizard->getParentComponent(), slideIn->getContentHolder());
    EXPECT_EQ (slideIn->getPanel()->getTitle(), "Source Wizard");
    auto* apply = dynamic_cast<SxThreeImageButton*> (slideIn->getCloseButton());
    ASSERT_NE (apply, nullptr);
    EXPECT_EQ (apply->getCaptionLabel()->getText(), "Apply");
    EXPECT_EQ (f.toolkit.countCalls ("beginModalPanel(maskSlideinComponent"), 1);
    EXPECT_TRUE (slideIn->isCurrentlyModal());
    // The canvas stays reachable while the slide-in is modal, because the source is moved by
    // dragging it there. The settings column under the slide-in is blocked.
    EXPECT_TRUE (slideIn->canModalEventBeSentToComponent (&f.canvas));
    EXPECT_FALSE (slideIn->canModalEventBeSentToComponent (f.toolkit.getEffectControlComponent()));
    EXPECT_EQ (wizard->getWidth(), 256);
}

TEST (SelectSourceWizard, TheInfoTimerStopsItselfAndChangesNothingVisible)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    // Opening gives the wizard its place by expression; the explicit size makes sure that both
    // renderings below have pixels to compare.
    wizard->setSize (256, 400);
    EXPECT_TRUE (wizard->isTimerRunning (2000));
    EXPECT_EQ (wizard->getTimerInterval (2000), 500);

    const auto before = renderWithSoftwareRenderer (*wizard);
    const auto canvasBefore = paintCanvas (f.canvas);
    // The callback is called directly, which saves waiting for the 500 ms interval. It has to stop
    // its own timer, or it would fire again and again while the wizard is open.
    wizard->timerCallback (2000);
    EXPECT_FALSE (wizard->isTimerRunning (2000));
    EXPECT_TRUE (samePixels (renderWithSoftwareRenderer (*wizard), before));
    EXPECT_TRUE (samePixels (paintCanvas (f.canvas), canvasBefore));
}

TEST (SelectSourceWizard, BuildsTheImageWellRowInItsLayout)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);

    auto* layout = wizard->getLayout();
    ASSERT_NE (layout, nullptr);
    EXPECT_EQ (layout->getParentComponent(), wizard);
    EXPECT_EQ (sx::getBoundsExpression (*layout), "0, 0, left + parent.width, top + parent.height");
    EXPECT_EQ (layout->getController()->rowSpacing, -2);
    EXPECT_EQ (layout->getController()->topInset, 3);
    EXPECT_EQ (layout->getInnerComponent()->getWidth(), layout->getScroller()->getWidth()) << "style 1: full width";
    EXPECT_FALSE (layout->getScroller()->isVerticalScrollBarShown()) << "no scrolling";

    auto* chooser = wizard->getChooser();
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->getName(), "customImageComponent");
    EXPECT_EQ (chooser->captionLabel->getText(), "Source Image");
    EXPECT_TRUE (chooser->captionLabel->isVisible());
    // The whole list is compared, so a second registration of the wizard would fail here. It would
    // make each load arrive twice.
    EXPECT_EQ (chooser->listeners, std::vector<SxCustomImageComponentCallback*> { wizard });
    // The third and fourth parts give the right and bottom edges. In a row 256 wide the well runs
    // from x 196 to 246.
    EXPECT_EQ (sx::getBoundsExpression (*chooser), "parent.width - 60, 0, left + 50, top + 49");
    EXPECT_EQ (sx::getBoundsExpression (*chooser->imageButton), "0, 0, left + parent.width, top + parent.height");

    auto* row = chooser->getParentComponent();
    ASSERT_NE (row, nullptr);
    // The row has no name to search for, so it is reached as the well's parent.
    EXPECT_EQ (row->getName(), "");
    EXPECT_EQ (row->getHeight(), 60);
    EXPECT_TRUE (layout->getController()->isParentOf (row));

    auto* label = dynamic_cast<SxLabel*> (PanelFixture::find (*row, "imageLabel"));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "Load Custom Image");
    EXPECT_FLOAT_EQ (label->getFont().getHeight(), 12.0f);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::right));
    // The label ends at x 190, which leaves 6 pixels before the well in a row 256 wide. Its text
    // is right-justified and so sits next to the well.
    EXPECT_EQ (sx::getBoundsExpression (*label), "0, 15, left + 190, top + 20");
}

//==============================================================================
TEST (SelectSourceWizard, FitsTheSourceToTheWorkingImageInWholeSteps)
{
    // The sizes of the source and the working image go in; the placement's expected size and
    // centre come out, in pixels of the working image.
    struct Case
    {
        int sourceW, sourceH, workingW, workingH;
        QuadPoint size, centre;
    };
    // The fit counts steps between pixels, one less than the pixels, and divides in integers. For
    // 2000 x 1000 on 1400 x 933 the width is 1399, the height 1399 x 999 / 1999 = 699 and the top
    // (932 - 699) / 2 = 116. The placement adds the step back: 1400 x 700, centred at y 116 + 350
    // = 466. A source one pixel wide or high has no steps that way; it keeps its size and lies at
    // the origin.
    const Case cases[] = {
        { 4000, 1000, 1000, 1000, { 1000, 250 }, { 500, 500 } },
        { 1000, 4000, 1000, 1000, { 250, 1000 }, { 500, 500 } },
        { 2000, 1000, 1400, 933, { 1400, 700 }, { 700, 466 } },
        { 1, 1, 1000, 1000, { 1, 1 }, { 0.5f, 0.5f } },
        { 1, 300, 1000, 1000, { 1, 300 }, { 0.5f, 150 } },
        { 300, 1, 1000, 1000, { 300, 1 }, { 150, 0.5f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sourceW) + " x " + juce::String (c.sourceH) + " on " + juce::String (c.workingW) +
                      " x " + juce::String (c.workingH));
        // A fixture for each case, because the working image's size is fixed when it is built.
        WizardFixture f (false, c.workingW, c.workingH);
        auto* wizard = f.open();
        ASSERT_NE (wizard, nullptr);
        // Shows that the selection checked further down comes from the load.
        EXPECT_FALSE (wizard->getPlacement().isSelected) << "not selected before a load";

        const auto source = solidImage (c.sourceW, c.sourceH, 0xFFFFFFFFu);
        wizard->customImageLoaded (source.get(), "/somewhere/source.png");

        const auto& p = wizard->getPlacement();
        EXPECT_FLOAT_EQ (p.scale.x, c.size.x);
        EXPECT_FLOAT_EQ (p.scale.y, c.size.y);
        EXPECT_FLOAT_EQ (p.center.x, c.centre.x);
        EXPECT_FLOAT_EQ (p.center.y, c.centre.y);
        EXPECT_EQ (p.orientation, 0.0);
        EXPECT_TRUE (p.isSelected);
        // Corner 0 lies on the left edge and corner 3 on the bottom edge. The corners are stored
        // beside centre and scale, so a load has to bring them up to date too.
        EXPECT_FLOAT_EQ (p.corners[0].x, c.centre.x - c.size.x / 2.0f) << "corners follow";
        EXPECT_FLOAT_EQ (p.corners[3].y, c.centre.y + c.size.y / 2.0f);
    }
}

TEST (SelectSourceWizard, TheFitIsComputedIn64BitsForHugeSources)
{
    // 3e9 x 1.5e9 on 1000 x 1000: 999 x (1.5e9 - 1) overflows 32 bits.
    const auto fit = SelectSourceWizard::fitToWorkingImage (3000000000LL, 1500000000LL, 1000, 1000);
    EXPECT_EQ (fit.width, 999);
    // The LL suffixes keep the test's own product in 64 bits. It comes to 499, so the top is (999
    // - 499) / 2 = 250.
    EXPECT_EQ (fit.height, 999LL * 1499999999LL / 2999999999LL);
    EXPECT_EQ (fit.left, 0);
    EXPECT_EQ (fit.top, (999 - fit.height) / 2);

    // One pixel across means zero steps, so there is no ratio to scale by. The height stays at N -
    // 1 steps although it is far beyond the working image.
    const auto tall = SelectSourceWizard::fitToWorkingImage (1, 2000000000LL, 1000, 1000);
    EXPECT_EQ (tall.width, 0);
    EXPECT_EQ (tall.height, 1999999999LL) << "a 1 x N source keeps its size at the origin";
    EXPECT_EQ (tall.left, 0);
    EXPECT_EQ (tall.top, 0);
}

TEST (SelectSourceWizard, EachLoadTellsTheDelegateOnceAndASecondLoadReplacesAndRecentres)
{
    WizardFixture f;
    CountingDelegate delegate;
    // Built by hand and not through the row's button, so that the counting delegate receives the
    // reports.
    auto* wizard = new SelectSourceWizard (&delegate, &f.host);
    wizard->show (f.toolkit.getEffectControlComponent(), nullptr);

    const auto first = solidImage (400, 100, 0xFFFFFFFFu);
    wizard->customImageLoaded (first.get(), "");
    EXPECT_EQ (delegate.chosen, 1);
    EXPECT_EQ (wizard->getCustomImage()->getWidth(), 400);
    EXPECT_NE (wizard->getCustomImage(), first.get()) << "the wizard keeps a copy of its own";

    // Moved away, then a second image: the placement starts over, fitted to the new one.
    auto* tool = wizard->getPlacementTool();
    const auto centre = f.canvas.imageToViewPoint (wizard->getPlacement().center);
    // Press, drag and release go through the canvas, so it is the wizard's current tool that moves
    // the placement, as it would for a user.
    f.canvas.pointerDown (pointer (0, { centre.x, centre.y }, { centre.x, centre.y }));
    f.canvas.pointerDrag (pointer (0, { centre.x + 60.0f, centre.y + 20.0f }, { centre.x, centre.y }));
    f.canvas.pointerUp (pointer (0, { centre.x + 60.0f, centre.y + 20.0f }, { centre.x, centre.y }));
    ASSERT_EQ (f.canvas.getCurrentTool(), tool);
    // The canvas shows the image at half size: 60 view pixels are 120 image pixels, and the centre
    // moves from 500 to 620.
    EXPECT_FLOAT_EQ (wizard->getPlacement().center.x, 500.0f + 60.0f / 0.5f);

    const auto second = solidImage (100, 400, 0x00FF00FFu);
    wizard->customImageLoaded (second.get(), "");
    EXPECT_EQ (delegate.chosen, 2);
    EXPECT_EQ (wizard->getCustomImage()->getWidth(), 100);
    // The width is 247 steps, so the left edge is (999 - 247) / 2 = 376 and the centre 376 + 124 =
    // 500. Nothing is left of the earlier move to 620.
    EXPECT_FLOAT_EQ (wizard->getPlacement().center.x, 500.0f);
    EXPECT_FLOAT_EQ (wizard->getPlacement().center.y, 500.0f);
    EXPECT_FLOAT_EQ (wizard->getPlacement().scale.x, 248.0f) << "999 x 99 / 399 + 1";
    EXPECT_FLOAT_EQ (wizard->getPlacement().scale.y, 1000.0f);
    EXPECT_EQ (delegate.closed, 0) << "the wizard never reports its closing";

    // The wizard goes with the slide-in that holds it. This happens while the local delegate still
    // exists, so the wizard does not outlive the object it reports to.
    delete wizard->getSlideIn();
}

TEST (SelectSourceWizard, TheDisplayImageDrawsFromTheWizardsOwnPixels)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    const auto source = solidImage (8, 4, 0xFF000080u); // half-transparent blue, straight
    wizard->customImageLoaded (source.get(), "");

    auto* own = wizard->getCustomImage();
    ASSERT_NE (own, nullptr);
    const juce::Image::BitmapData pixels (wizard->getDisplayImage(), juce::Image::BitmapData::readOnly);
    // Equal addresses prove that the display image wraps the wizard's pixels. The wizard's image
    // therefore has to live as long as the display image is drawn.
    EXPECT_EQ (pixels.data, own->getRow (0)) << "premultiplied in place, not copied";
    // Premultiplying in place changes the pixels, so it must happen in the wizard's copy. Done on
    // the image passed in, it would darken the well's picture.
    EXPECT_EQ (source->getPixel (3, 2), 0xFF000080u) << "the well's image is left as it was";
    // Premultiplying scales the colours and leaves alpha alone, so the source's 0x80 is still
    // there.
    EXPECT_EQ (wizard->getDisplayImage().getPixelAt (3, 2).getAlpha(), 0x80);
}

//==============================================================================
TEST (SelectSourceWizard, DrawsTheSourceThroughItsPlacementAtThreeQuarters)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    f.canvas.setHideToolOverlay (true); // the wizard's drawing alone

    // Painted with the wizard attached but without an image. The same picture has to come out when
    // the callback is taken away.
    const auto plain = paintCanvas (f.canvas);
    f.canvas.paintCallback = nullptr;
    EXPECT_TRUE (samePixels (paintCanvas (f.canvas), plain)) << "nothing is drawn without an image";
    // Put back, or the paintings below would show the bare photo.
    f.canvas.paintCallback = wizard;

    const auto source = solidImage (200, 100, 0xFFFFFFFFu);
    wizard->customImageLoaded (source.get(), "");
    // 200 x 100 on 1000 x 1000: 1000 x 498 from y 251.
    const auto painted = paintCanvas (f.canvas);
    // White at three quarters over black gives 255 x 0.75 = 191.25. The tolerance of 1 allows for
    // rounding in the blend.
    for (float y : { 260.0f, 500.0f, 740.0f })
        for (float x : { 10.0f, 500.0f, 990.0f })
            EXPECT_NEAR (redAt (painted, f.canvas, { x, y }), 191, 1) << x << ", " << y;
    // These rows lie above and below the fitted image, where the black photo has to show
    // unchanged.
    for (float y : { 20.0f, 240.0f, 760.0f, 980.0f })
        EXPECT_EQ (redAt (painted, f.canvas, { 500.0f, y }), 0) << y;

    // A real corner drag of the wizard's tool turns the placement; the drawing turns with it.
    auto* tool = wizard->getPlacementTool();
    const auto corner = f.canvas.imageToViewPoint (wizard->getPlacement().corners[3]);
    const auto centre = f.canvas.imageToViewPoint (wizard->getPlacement().center);
    const juce::Point<float> press (corner.x, corner.y);
    // Turning the press point about the centre keeps its distance, so the drag asks for a rotation
    // and not for a new size.
    const auto turned = juce::Point<float> (centre.x, centre.y) +
                        (press - juce::Point<float> (centre.x, centre.y)).rotatedAboutOrigin (0.5f);
    f.canvas.pointerDown (pointer (0, press, press));
    // Four equal moves along the straight line to the turned point; the last one ends exactly on
    // it.
    for (int step = 1; step <= 4; ++step)
        f.canvas.pointerDrag (pointer (0, press + (turned - press) * ((float) step / 4.0f), press));
    f.canvas.pointerUp (pointer (0, turned, press));
    ASSERT_EQ (f.canvas.getCurrentTool(), tool);
    const auto& p = wizard->getPlacement();
    // A placement that had hardly turned would let the pixel checks below pass without testing
    // anything. The sign is left open.
    ASSERT_GT (std::abs (p.orientation), 0.3);

    const auto afterTurn = paintCanvas (f.canvas);
    for (auto [u, v] : { std::pair { 0.5f, 0.5f }, { 0.15f, 0.2f }, { 0.85f, 0.8f }, { 0.1f, 0.85f } })
        EXPECT_NEAR (redAt (afterTurn, f.canvas, inQuad (p, u, v)), 191, 1) << u << ", " << v;
    // Where the image lay before the turn but the turned quad does not reach: the black photo again.
    int uncovered = 0;
    // The samples run along two lines just inside the old top and bottom edges, where a turn
    // uncovers the photo. Points still inside the turned quad are skipped.
    for (float x = 20.0f; x < 1000.0f; x += 80.0f)
        for (float y : { 260.0f, 740.0f })
            if (! p.containsPoint ({ x, y }))
            {
                ++uncovered;
                EXPECT_EQ (redAt (afterTurn, f.canvas, { x, y }), 0) << x << ", " << y;
            }
    // Makes sure that the loop checked at least one point.
    EXPECT_GT (uncovered, 0);
}

TEST (SelectSourceWizard, ACancelledOpenPanelRemovesTheSource)
{
    WizardFixture f;
    AnsweringChooser chooser;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    f.canvas.setHideToolOverlay (true); // the wizard's drawing alone
    const auto plain = paintCanvas (f.canvas);

    const juce::TemporaryFile file (".png");
    chooser.answer = writePng (file.getFile(), *solidImage (200, 100, 0xFFFFFFFFu));
    // Goes through the well's own open panel, so choosing, decoding and the callback to the wizard
    // all take part.
    wizard->getChooser()->openImagePanel();
    ASSERT_NE (wizard->getCustomImage(), nullptr);
    EXPECT_EQ (wizard->getCustomImage()->getWidth(), 200);
    EXPECT_FALSE (samePixels (paintCanvas (f.canvas), plain));

    // An empty juce::File is what the chooser gives for a cancelled panel. It clears the source,
    // unlike a file that fails to load, which leaves the previous image in place.
    chooser.answer = juce::File();
    wizard->getChooser()->openImagePanel();
    EXPECT_EQ (chooser.asked, 2);
    EXPECT_EQ (wizard->getCustomImage(), nullptr);
    // The display image shares the wizard's pixels, so it has to be dropped together with them.
    EXPECT_FALSE (wizard->getDisplayImage().isValid());
    EXPECT_TRUE (samePixels (paintCanvas (f.canvas), plain));
}

TEST (SelectSourceWizard, TheWellsCloseButtonRemovesTheSource)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    f.canvas.setHideToolOverlay (true); // the wizard's drawing alone
    const auto plain = paintCanvas (f.canvas);
    const auto source = solidImage (200, 100, 0xFFFFFFFFu);
    wizard->customImageLoaded (source.get(), "");
    // The image was handed straight to the wizard and did not pass through the well, so the test
    // shows the well's button itself.
    wizard->getChooser()->closeButton->setVisible (true);

    wizard->getChooser()->buttonClicked (wizard->getChooser()->closeButton);
    EXPECT_EQ (wizard->getCustomImage(), nullptr);
    EXPECT_TRUE (samePixels (paintCanvas (f.canvas), plain));
}

TEST (SelectSourceWizard, BadLoadsKeepThePreviousImage)
{
    WizardFixture f;
    AnsweringChooser chooser;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    const auto source = solidImage (200, 100, 0xFFFFFFFFu);
    wizard->customImageLoaded (source.get(), "");
    // The address serves as identity: the same pointer afterwards means that the image was not
    // replaced, not even by an equal one.
    auto* kept = wizard->getCustomImage();
    const auto placement = wizard->getPlacement();

    // Three ways to fail: text under a picture's name, a JPEG that breaks off, and a path with no
    // file. The temporary files delete themselves.
    const juce::TemporaryFile garbage (".png"), truncated (".jpg");
    garbage.getFile().replaceWithText ("not a picture at all");
    ASSERT_TRUE (juce::File (TESSALY_PHOTOS_DIR).getChildFile ("truncated.jpg").copyFileTo (truncated.getFile()));
    for (auto& file :
         { garbage.getFile(), truncated.getFile(), juce::File (TESSALY_PHOTOS_DIR).getChildFile ("missing.png") })
    {
        wizard->getChooser()->loadImageFile (file.getFullPathName(), true);
        EXPECT_EQ (wizard->getCustomImage(), kept) << file.getFileName();
        EXPECT_EQ (wizard->getPlacement().center.x, placement.center.x);
    }

    // Without a photo there is nothing to fit to: the load changes nothing.
    f.host.photo = nullptr;
    const auto other = solidImage (30, 30, 0xFFFFFFFFu);
    wizard->customImageLoaded (other.get(), "");
    EXPECT_EQ (wizard->getCustomImage(), kept);
    EXPECT_EQ (wizard->getPlacement().scale.x, placement.scale.x);
}

TEST (SelectSourceWizard, TheToolsListIsTheOnePlacement)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    auto* tool = wizard->getPlacementTool();
    const auto list = wizard->getPlacementsForTool (tool);
    ASSERT_EQ (list.size(), 1u);
    EXPECT_EQ (list.front(), &wizard->getPlacement());
    // The tool passed in makes no difference, not even null: the wizard has a single placement to
    // offer.
    EXPECT_EQ (wizard->getPlacementsForTool (nullptr), list);
}

//==============================================================================
TEST (SelectSourceWizard, ApplyEscapeAndAnOutsideClickCloseItAlike)
{
    enum class Way
    {
        apply,
        escape,
        outside
    };
    // Each way gets a fixture of its own, since closing destroys the wizard.
    for (auto way : { Way::apply, Way::escape, Way::outside })
    {
        SCOPED_TRACE ((int) way);
        WizardFixture f;
        auto* wizard = f.open();
        ASSERT_NE (wizard, nullptr);
        const auto source = solidImage (200, 100, 0xFFFFFFFFu);
        wizard->customImageLoaded (source.get(), "");
        // Both pointers turn null on deletion, so they can be checked after the slide-out, when
        // the plain wizard pointer must no longer be used.
        juce::Component::SafePointer<SxSlideInComponent> slideIn (wizard->getSlideIn());
        juce::Component::SafePointer<juce::Component> wizardAlive (wizard);

        if (way == Way::apply)
            slideIn->buttonClicked (slideIn->getCloseButton());
        else if (way == Way::escape)
        {
            // A key the wizard does not use has to return false, so that it can travel on to other
            // components.
            EXPECT_FALSE (wizard->keyPressed (juce::KeyPress ('a')));
            EXPECT_TRUE (wizard->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        }
        else
            slideIn->modalClickOutside();

        EXPECT_EQ (f.host.currentTool, wizard->getPlacementTool()) << "the tool stays while it slides out";
        WizardFixture::finishSlideOut (slideIn, way != Way::outside);

        // The tool and the paint callback belong to the wizard, so the host and the canvas must
        // let go of them by the time it is deleted.
        EXPECT_EQ (f.host.currentTool, nullptr);
        EXPECT_EQ (f.canvas.getCurrentTool(), nullptr);
        EXPECT_EQ (f.canvas.paintCallback, nullptr);
        EXPECT_EQ (slideIn.getComponent(), nullptr);
        EXPECT_EQ (wizardAlive.getComponent(), nullptr);
        EXPECT_EQ (f.row->sourceWizard.getComponent(), nullptr);
        EXPECT_EQ (f.toolkit.countCalls ("endModalPanel(maskSlideinComponent"), 1);

        // Drops the repaints recorded during loading and sliding, so the one counted below is the
        // one posted at the end.
        f.canvas.repaints.clear();
        pumpFor (50);
        ASSERT_EQ (f.canvas.repaints.size(), 1u) << "one posted repaint";
        EXPECT_EQ (f.canvas.repaints.front(), f.canvas.getLocalBounds());
    }
}

TEST (SelectSourceWizard, TheRowDeletedFirstClosesTheWizard)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    juce::Component::SafePointer<SxSlideInComponent> slideIn (wizard->getSlideIn());

    f.row.reset();
    // The wizard is still alive while it slides out, so its pointer to the row has to be cleared
    // as the row goes.
    EXPECT_EQ (wizard->getDelegate(), nullptr);
    const auto source = solidImage (20, 10, 0xFFFFFFFFu);
    wizard->customImageLoaded (source.get(), ""); // no row to report to

    WizardFixture::finishSlideOut (slideIn, true);
    EXPECT_EQ (slideIn.getComponent(), nullptr);
    EXPECT_EQ (f.host.currentTool, nullptr);
    EXPECT_EQ (f.canvas.paintCallback, nullptr);
    pumpFor (20);
}

TEST (SelectSourceWizard, DeletedAnyWayItLeavesNothingPointingAtIt)
{
    WizardFixture f;
    auto* wizard = f.open();
    ASSERT_NE (wizard, nullptr);
    juce::Component::SafePointer<SxSlideInComponent> slideIn (wizard->getSlideIn());

    // Deleted with no closing step before it, so clearing the tool, the paint callback and the
    // row's pointer has to happen in destruction.
    delete slideIn.getComponent();
    EXPECT_EQ (f.row->sourceWizard.getComponent(), nullptr);
    EXPECT_EQ (f.host.currentTool, nullptr);
    EXPECT_EQ (f.canvas.getCurrentTool(), nullptr);
    EXPECT_EQ (f.canvas.paintCallback, nullptr);
    paintCanvas (f.canvas); // with ASan: nothing left to call
}

TEST (SelectSourceWizard, TheRepaintGoesToTheCanvasCurrentAtDelivery)
{
    RecordingHost toolkit;
    {
        // This canvas exists when the message is posted and is gone when it is delivered, so the
        // message must not hold on to it.
        auto first = std::make_unique<RecordingCanvas> (true);
        (new RepaintDocumentCallback())->post();
        first.reset();
        pumpFor (20); // no canvas: nothing, and nothing freed is touched
    }

    (new RepaintDocumentCallback())->post();
    // Created after the post and still the one to be repainted: the canvas is looked up when the
    // message arrives.
    RecordingCanvas later (true);
    later.setBounds (0, 0, 300, 200);
    // Setting the bounds can cause a repaint of its own, which must not be counted.
    later.repaints.clear();
    pumpFor (20);
    ASSERT_EQ (later.repaints.size(), 1u);
    EXPECT_EQ (later.repaints.front(), later.getLocalBounds());
}
