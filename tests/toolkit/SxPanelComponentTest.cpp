/*
 * Checks the layout of the framed panels: the panel with its title, strips and insets, the dialog
 * strip, and the activity box with its label and indicator. A panel gets its size and title,
 * builds its parts once, and is then compared part by part with fixed rectangles. The parts are
 * found through the container by name or by position, so the order in which they are added matters
 * to these tests. Later size changes must move the same parts without another build. Some states
 * are also drawn to image files.
 */
#include "toolkit/HorizontalTileComponent.h"
#include "toolkit/SxActivityContainer.h"
#include "toolkit/SxDialogPanelComponent.h"
#include "toolkit/SxPanelComponent.h"
#include "toolkit/SxUiImages.h"

#include "PixelChecks.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using juce::Rectangle;

namespace
{
// Depth-first search that includes the root and returns the first match, or null when there is
// none. A parent is tested before its children, and earlier children before later ones.
juce::Component* findNamed (juce::Component& root, const juce::String& name)
{
    if (root.getName() == name)
        return &root;

    for (auto* child : root.getChildren())
        if (auto* found = findNamed (*child, name))
            return found;

    return nullptr;
}

// The frame's parts in the order buildPanel adds them to mainContainer (title strip first).
struct Frame
{
    juce::Component* body = nullptr;
    juce::Component* bottom = nullptr;
    juce::Component* topInset = nullptr;
    juce::Component* centreInset = nullptr;
    juce::Component* fill = nullptr;
};

// Needs a panel that has been built: without the container every field stays null, which callers
// check before using the parts. The pointers belong to the panel and remain usable after a resize.
Frame frameOf (SxPanelComponent& panel)
{
    auto* container = findNamed (panel, "mainContainer");
    Frame f;

    if (container == nullptr)
        return f;

    // The title strip is child 0 when present and moves the others up by one. Counted from first,
    // the body is 0, the bottom strip 1 and the fill 4. The two insets lie between and are looked
    // up by name.
    const int first = panel.noTitleStrip ? 0 : 1;
    f.body = container->getChildComponent (first);
    f.bottom = container->getChildComponent (first + 1);
    f.topInset = findNamed (*container, "topInsetImgComp");
    f.centreInset = findNamed (*container, "centerInsetImgComp");
    f.fill = container->getChildComponent (first + 4);
    return f;
}
} // namespace

TEST (SxPanelComponent, FrameGeometryAt300By405)
{
    struct Case
    {
        // The expected heights follow from the 405 total. The body is 405 - 27 - 27 = 351 with a
        // title strip and 405 - 27 = 378 without. The bottom gap takes another 10 from the centre
        // inset and fill, 351 - 10 = 341, and then both start at y 27 even when there is no title
        // strip.
        bool noTitleStrip, bottomGap;
        Rectangle<int> body, bottom, topInset, centreInset, fill;
        const char* snapshot;
    };

    const Case cases[] = {
        { false,
          false,
          { 0, 27, 300, 351 },
          { 0, 378, 300, 27 },
          { 3, 30, 294, 27 },
          { 3, 27, 294, 351 },
          { 5, 27, 290, 351 },
          "panel-plain.png" },
        { true,
          false,
          { 0, 0, 300, 378 },
          { 0, 378, 300, 27 },
          { 3, 23, 294, 27 },
          { 3, 23, 294, 378 },
          { 5, 23, 290, 378 },
          "panel-no-title.png" },
        { false,
          true,
          { 0, 27, 300, 351 },
          { 0, 378, 300, 27 },
          { 3, 30, 294, 27 },
          { 3, 27, 294, 341 },
          { 5, 27, 290, 341 },
          "panel-bottom-gap.png" },
        { true,
          true,
          { 0, 0, 300, 378 },
          { 0, 378, 300, 27 },
          { 3, 23, 294, 27 },
          { 3, 27, 294, 341 },
          { 5, 27, 290, 341 },
          "panel-no-title-bottom-gap.png" },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (k.snapshot);
        SxPanelComponent panel (k.noTitleStrip, k.bottomGap);
        panel.setTitle ("Save Preset");
        panel.setSize (300, 405);
        panel.buildPanel();

        const auto f = frameOf (panel);
        ASSERT_NE (f.body, nullptr);
        EXPECT_EQ (f.body->getBounds(), k.body);
        EXPECT_EQ (f.bottom->getBounds(), k.bottom);
        EXPECT_EQ (f.topInset->getBounds(), k.topInset);
        EXPECT_EQ (f.centreInset->getBounds(), k.centreInset);
        EXPECT_EQ (f.fill->getBounds(), k.fill);
        // With the gap the fill ends at 27 + 341 = 368, which leaves 405 - 368 = 37: the 27 of the
        // bottom strip plus the gap of 10.
        EXPECT_EQ (k.bottomGap ? 405 - f.fill->getBottom() : 27, k.bottomGap ? 37 : 27);
        EXPECT_TRUE (f.body->isOpaque() && f.bottom->isOpaque() && f.fill->isOpaque());

        auto* label = panel.getTitleLabel();
        ASSERT_NE (label, nullptr);
        EXPECT_EQ (label->getName(), "SxPanelComponentTitleLabel");
        EXPECT_EQ (label->getText(), "Save Preset");

        if (k.noTitleStrip)
        {
            EXPECT_EQ (label->getParentComponent(), nullptr) << "made, never shown";
            // Body, bottom strip, two insets and fill make five. The title strip is left out
            // altogether, not just hidden.
            EXPECT_EQ (findNamed (panel, "mainContainer")->getNumChildComponents(), 5);
        }
        else
        {
            EXPECT_EQ (label->getParentComponent(), &panel);
            // The label keeps 55 pixels free on either side: 55 + 190 + 55 = 300.
            EXPECT_EQ (label->getBounds(), Rectangle<int> (55, 3, 190, 23));
            EXPECT_EQ (label->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
        }

        // The frame follows the panel's size.
        panel.setSize (400, 300);
        // The bottom strip sticks to the lower edge, 300 - 27 = 273, and takes the full new width.
        // The pointer comes from before the resize, so this also shows that the parts are moved
        // and not made again.
        EXPECT_EQ (f.bottom->getBounds(), Rectangle<int> (0, 273, 400, 27));
        // Back to the first size so that the snapshot shows the geometry checked above.
        panel.setSize (300, 405);
        tessaly::test::writeSnapshot (panel, k.snapshot);
    }
}

TEST (SxPanelComponent, TitleBeforeAndAfterBuilding)
{
    SxPanelComponent panel (false, false);
    panel.setSize (300, 200);
    panel.setTitle ("First");
    // The label does not exist before the build. The panel keeps the title itself and gives it to
    // the label later.
    EXPECT_EQ (panel.getTitleLabel(), nullptr);

    panel.buildPanel();
    EXPECT_EQ (panel.getTitleLabel()->getText(), "First");

    panel.setTitle ("Second");
    EXPECT_EQ (panel.getTitleLabel()->getText(), "Second");
    EXPECT_EQ (panel.getTitle(), "Second");

    SxPanelComponent hidden (true, false);
    // Built without a size, and still the label is made and takes new titles although it is never
    // on show.
    hidden.buildPanel();
    hidden.setTitle ("Never shown");
    EXPECT_EQ (hidden.getTitleLabel()->getText(), "Never shown");
    EXPECT_FALSE (hidden.getTitleLabel()->isShowing());
}

// Below the frame's own size the parts keep their anchors and their sizes stop at zero, and the panel
// still draws.
TEST (SxPanelComponent, SmallerThanItsStripsStillLaysOut)
{
    struct Case
    {
        int width, height;
        Rectangle<int> bottom, fill;
    };

    // The fill is the panel less 10 across and 64 down (title strip, bottom strip and gap).
    const Case cases[] = {
        { 0, 0, { 0, -27, 0, 27 }, { 5, 27, 0, 0 } },
        { 20, 30, { 0, 3, 20, 27 }, { 5, 27, 10, 0 } },
        { 4, 60, { 0, 33, 4, 27 }, { 5, 27, 0, 0 } },
        { 12, 70, { 0, 43, 12, 27 }, { 5, 27, 2, 6 } },
    };

    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.width) + " x " + juce::String (k.height));
        SxPanelComponent panel (false, true);
        panel.setSize (k.width, k.height);
        panel.buildPanel();
        const auto f = frameOf (panel);
        ASSERT_NE (f.fill, nullptr);
        EXPECT_EQ (f.bottom->getBounds(), k.bottom);
        EXPECT_EQ (f.fill->getBounds(), k.fill);
        // Nothing is compared here. Drawing only has to get through parts with no width or height.
        tessaly::test::renderWithSoftwareRenderer (panel);
    }
}

TEST (SxDialogPanelComponent, DialogStripIsThreeCentreInsetImages)
{
    SxDialogPanelComponent dialog;
    dialog.setSize (320, 200);
    dialog.buildDialogStrip();

    ASSERT_EQ (dialog.getNumChildComponents(), 1);
    auto* strip = dynamic_cast<HorizontalTileComponent*> (dialog.getChildComponent (0));
    ASSERT_NE (strip, nullptr);
    EXPECT_EQ (strip->getBounds(), Rectangle<int> (0, 0, 320, 27));

    const auto inset = SxUiImages::get ("panel.inset.centre");
    // This compares the pixel data pointers, not colours: the three parts must share the one
    // stored image instead of holding copies.
    for (auto* image : { &strip->leftImage, &strip->middleImage, &strip->rightImage })
        EXPECT_EQ (image->getPixelData(), inset.getPixelData());
}

TEST (SxActivityContainer, BoxLabelAndIndicatorGeometry)
{
    SxActivityContainer box;
    EXPECT_EQ (box.getBounds(), Rectangle<int> (0, 0, 236, 169));

    auto* label = box.getStatusLabel();
    EXPECT_EQ (label->getName(), "SxActivityContainerTitleLabel");
    // The label is wider than the 236 box and hangs over evenly on both sides: (236 - 300) / 2 =
    // -32, which puts its centre at 118, half the box width.
    EXPECT_EQ (label->getBounds(), Rectangle<int> (-32, 124, 300, 23));
    EXPECT_EQ (label->getBounds().getCentreX(), 118);
    EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (box.getIndicator()->getBounds(), Rectangle<int> (65, 15, 100, 100));

    box.setStatusText ("Rendering...");
    EXPECT_EQ (label->getText(), "Rendering...");

    box.startIndicator();
    EXPECT_TRUE (box.getIndicator()->isTimerRunning());
    // Called by hand because no message loop runs here to fire the timer. Three steps turn the
    // indicator away from its starting position for the snapshot.
    for (int i = 0; i < 3; ++i)
        box.getIndicator()->timerCallback();
    tessaly::test::writeSnapshot (box, "activity-spinning.png");

    box.stopIndicator();
    EXPECT_FALSE (box.getIndicator()->isTimerRunning());
    box.setShowFinishedImage (true);
    EXPECT_TRUE (box.getIndicator()->isShowingFinishedImage());
    box.setStatusText ("Done");
    tessaly::test::writeSnapshot (box, "activity-finished.png");
}
