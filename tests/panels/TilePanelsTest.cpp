// The collage's four settings panels and the background layer's panel, made by the real layers'
// createPanels on coffee.png, and driven control by control.

#include "TilePanelsSupport.h"

#include "imaging/ResourcePack.h"
#include "toolkit/SxUiImages.h"

#include <cmath>

using namespace tessaly::test;

namespace
{
// The first cast that succeeds names the control, so a type that derives from another one in the
// chain has to be tried ahead of it. A null pointer fails each cast and, like a type not listed
// here, comes out as "component".
juce::String kindOf (juce::Component* c)
{
    if (dynamic_cast<SxLabelSliderPro*> (c) != nullptr)
        return "SxLabelSliderPro";
    if (dynamic_cast<SxLabelSliderButton*> (c) != nullptr)
        return "SxLabelSliderButton";
    if (dynamic_cast<SxLabelSlider*> (c) != nullptr)
        return "SxLabelSlider";
    // The cast asks for LayerColorPicker but the word returned is that of its base class, because
    // the tables below name pickers by the base. A bare SxColorPicker would not match here and
    // would fall through to "component".
    if (dynamic_cast<LayerColorPicker*> (c) != nullptr)
        return "SxColorPicker";
    if (dynamic_cast<SxLabelSegmentController*> (c) != nullptr)
        return "SxLabelSegmentController";
    if (dynamic_cast<GenericImageList*> (c) != nullptr)
        return "GenericImageList";
    if (dynamic_cast<SxRoundRectangleButton*> (c) != nullptr)
        return "SxRoundRectangleButton";
    if (dynamic_cast<SxImageButton*> (c) != nullptr)
        return "SxImageButton";
    if (dynamic_cast<SxImageComponent*> (c) != nullptr)
        return "SxImageComponent";
    if (dynamic_cast<juce::Label*> (c) != nullptr)
        return "label";
    return "component";
}

// Gives the text the tables compare against. Kinds without text of their own, such as pickers,
// image lists and image buttons, end at the empty string, which is why their rows in the tables
// carry "" as caption.
juce::String captionOf (juce::Component* c)
{
    if (auto* s = dynamic_cast<SxLabelSliderPro*> (c))
        return s->captionLabel->getText();
    // A row with a button has two texts, joined by " / " so one table column can hold both: "Size
    // Shift" on the label and "Apply" on the button read "Size Shift / Apply".
    if (auto* s = dynamic_cast<SxLabelSliderButton*> (c))
        return s->captionLabel->getText() + " / " + s->sliderButton->caption;
    if (auto* s = dynamic_cast<SxLabelSlider*> (c))
        return s->captionLabel->getText();
    if (auto* s = dynamic_cast<SxLabelSegmentController*> (c))
        return s->captionLabel->getText();
    if (auto* b = dynamic_cast<SxRoundRectangleButton*> (c))
        return b->caption;
    if (auto* l = dynamic_cast<juce::Label*> (c))
        return l->getText();
    return {};
}

// One control as it should stand inside "mainTab". The two range fields default to zero, so
// entries for controls that are not sliders can simply stop after the bounds.
struct Expected
{
    const char* name;
    const char* kind;
    const char* caption;
    // Relative to "mainTab", not to the panel. Positions may lie outside the parent: the
    // tileSelect strip at x = -8 with width 254 runs from -8 to 246 over a tab 235 wide.
    juce::Rectangle<int> bounds;
    double minimum = 0.0, maximum = 0.0; // a slider's range; 0..0 for no slider
};

// One panel kind with its whole expected layout. The outer size and the tab's rectangle are kept
// apart because the tab can be inset and reach past the panel: at y = 4 with height 144 it ends at
// 148 in a panel 144 high.
struct PanelCase
{
    LayerPanelKind kind;
    juce::Point<int> size;
    juce::Rectangle<int> mainTab;
    std::vector<Expected> children; // of "mainTab", in creation order
};

// Some controls share one place on purpose: the strength and tint sliders both sit at { 5, 63,
// 184, 40 }, and two pickers at { 200, 68, 24, 24 }. The background style decides which of them is
// visible, so equal bounds in a table are not a slip. The order of the entries matters, since they
// are matched to children by index.
const PanelCase panelCases[] = {
    { LayerPanelKind::tileMain,
      { 256, 58 },
      { 0, 0, 235, 58 },
      { { "autoGenerateButton", "SxRoundRectangleButton", "Auto Generate", { 32, 18, 176, 24 } } } },
    { LayerPanelKind::tileBackground,
      { 256, 144 },
      { 6, 4, 235, 144 },
      { { "tileBackgroundColorPicker", "SxColorPicker", "", { 200, 104, 24, 24 } },
        { "label2", "label", "Tile Background", { 41, 102, 150, 24 } },
        { "imageStyleSegmentController", "SxLabelSegmentController", "Choose a Background Style", { 3, 14, 186, 51 } },
        { "backgroundPaperImageList", "GenericImageList", "", { 197, 32, 30, 30 } },
        { "backgroundColorStrengthSlider", "SxLabelSlider", "Strength", { 5, 63, 184, 40 }, 0.0, 1.0 },
        { "imageBackgroundColorSlider", "SxLabelSlider", "Paper Tint", { 5, 63, 184, 40 }, 0.0, 1.0 },
        { "tileBackgroundColorPicker2", "SxColorPicker", "", { 200, 68, 24, 24 } },
        { "paperTintColorPicker", "SxColorPicker", "", { 200, 68, 24, 24 } } } },
    { LayerPanelKind::tileSelect,
      { 235, 348 },
      { 0, 0, 235, 348 },
      { { "contrastSliderPro", "SxLabelSliderPro", "Exposure", { 0, 96, 235, 24 }, 0.0, 1.0 },
        { "colorSliderPro", "SxLabelSliderPro", "Colorize", { 0, 161, 235, 24 }, 0.0, 1.0 },
        { "curlSlider", "SxLabelSliderPro", "Curl", { 0, 222, 235, 24 }, 0.0, 1.0 },
        { "paperTextureSlider", "SxLabelSliderPro", "Texture", { 0, 255, 235, 24 }, 0.0, 1.0 },
        { "label", "label", "Photo Settings", { 0, 13, 235, 24 } },
        { "sxImageComponent", "SxImageComponent", "", { -8, 48, 254, 47 } },
        { "bringToFrontButton", "SxImageButton", "", { 53, 54, 24, 24 } },
        { "sendToBackButton", "SxImageButton", "", { 106, 54, 24, 24 } },
        { "dividerBar", "SxImageComponent", "", { 1, 1, 235, 2 } },
        { "cloneImageButton", "SxImageButton", "", { 164, 54, 24, 24 } },
        { "saturationSlider", "SxLabelSliderPro", "Saturation", { 0, 191, 235, 24 }, -1.0, 1.0 },
        { "paperTextureScaleSlider", "SxLabelSliderPro", "Texture Scale", { 0, 288, 235, 24 }, 0.0, 1.0 },
        { "paperFadeSlider", "SxLabelSlider", "", { 74, 123, 118, 40 }, 0.0, 1.0 },
        { "paperFadeColorPicker", "SxColorPicker", "", { 206, 127, 24, 24 } },
        { "label2", "label", "Exp. Color", { 1, 132, 78, 24 } },
        { "grainSlider", "SxLabelSliderPro", "Film Grain", { 0, 316, 235, 24 }, 0.0, 1.0 } } },
    { LayerPanelKind::tileMultiSelect,
      { 235, 180 },
      { 0, 0, 235, 180 },
      { { "tileSizeSlider", "SxLabelSliderButton", "Size Shift / Apply", { 0, 41, 235, 24 }, 0.0, 1.0 },
        { "tileRotationSlider", "SxLabelSliderButton", "Rotation Shift / Apply", { 0, 75, 235, 24 }, 0.0, 1.0 },
        { "imageShiftSlider", "SxLabelSliderButton", "Image Shift / Apply", { 0, 143, 235, 24 }, 0.0, 1.0 },
        { "tileLocationSlider", "SxLabelSliderButton", "Location Shift / Apply", { 0, 109, 235, 24 }, 0.0, 1.0 },
        { "label", "label", "Multiple Photo Selection Variation", { 0, 9, 235, 24 } },
        { "sxImageComponent", "SxImageComponent", "", { 1, 1, 235, 2 } } } },
    { LayerPanelKind::backgroundLayerMain,
      { 256, 110 },
      { 6, 4, 235, 110 },
      { { "imageStyleSegmentController", "SxLabelSegmentController", "Choose a Background Style", { 3, 14, 186, 51 } },
        { "backgroundPaperImageList", "GenericImageList", "", { 197, 32, 30, 30 } },
        { "backgroundColorStrengthSlider", "SxLabelSlider", "Strength", { 5, 63, 184, 40 }, 0.0, 1.0 },
        { "imageBackgroundColorSlider", "SxLabelSlider", "Paper Tint", { 5, 63, 184, 40 }, 0.0, 1.0 },
        { "tileBackgroundColorPicker2", "SxColorPicker", "", { 200, 68, 24, 24 } },
        { "paperTintColorPicker", "SxColorPicker", "", { 200, 68, 24, 24 } } } },
};
} // namespace

//==============================================================================
TEST (TilePanels, EachPanelHasItsChildrenInOrderWithKindCaptionPlaceAndRange)
{
    // Both locals come before the panels, so they are destroyed after them. A panel keeps a
    // pointer to its owner, which therefore has to outlive it.
    PanelServicesInstalled services;
    RecordingOwner owner;

    for (const auto& expected : panelCases)
    {
        // The factory hands back a raw pointer that the caller owns; the unique_ptr deletes the
        // panel at the end of each pass, before the next kind is made.
        std::unique_ptr<SxUIComponent> panel (getLayerPanelFactory()->createPanel (expected.kind, owner));
        ASSERT_NE (panel, nullptr);
        SCOPED_TRACE ((int) expected.kind);
        EXPECT_EQ (panel->ownerCallback, &owner);
        EXPECT_EQ (panel->getName(), "");
        EXPECT_EQ (juce::Point<int> (panel->getWidth(), panel->getHeight()), expected.size);

        // Moved away and back, so resized, not the constructor, places them.
        for (auto* child : panel->getChildren())
            for (auto* grandChild : child->getChildren())
                grandChild->setBounds (1000, 1000, 1, 1);
        // The framework calls resized only when the size really changes, so setting the present
        // size again would leave the controls at 1000, 1000. One extra pixel of height forces a
        // change, and going back to the expected size lays everything out a second time at the
        // size the table describes.
        panel->setSize (panel->getWidth(), panel->getHeight() + 1);
        panel->setSize (expected.size.x, expected.size.y);

        // An ASSERT and not an EXPECT, because the next line takes child 0 and then uses it
        // without a check.
        ASSERT_EQ (panel->getNumChildComponents(), 1);
        auto* mainTab = panel->getChildComponent (0);
        EXPECT_EQ (mainTab->getName(), "mainTab");
        EXPECT_EQ (mainTab->getBounds(), expected.mainTab);

        // Equal counts keep the index in the loop below within both lists. A missing control stops
        // the test here instead of leading to a null child.
        ASSERT_EQ (mainTab->getNumChildComponents(), (int) expected.children.size());
        for (size_t i = 0; i < expected.children.size(); ++i)
        {
            const auto& e = expected.children[i];
            auto* child = mainTab->getChildComponent ((int) i);
            // Adds the control's name to failure messages. Together with the kind traced above it
            // tells which of the many rows was wrong.
            SCOPED_TRACE (e.name);
            EXPECT_EQ (child->getName(), e.name);
            EXPECT_EQ (kindOf (child), e.kind);
            EXPECT_EQ (captionOf (child), e.caption);
            EXPECT_EQ (child->getBounds(), e.bounds);
            // Entries left at 0..0 fail this test and skip the slider checks. A range such as
            // -1..1 passes, so saturation is covered too.
            if (e.maximum > e.minimum)
            {
                // The search uses the row's own name, so the framework slider within a labelled
                // row has to answer to the same name as the row around it. Listeners and layers
                // that look sliders up by name depend on that.
                auto* slider = find<juce::Slider> (child, e.name);
                ASSERT_NE (slider, nullptr);
                EXPECT_EQ (slider->getMinimum(), e.minimum);
                EXPECT_EQ (slider->getMaximum(), e.maximum);
                // For the collage's panels the tooltip has to be empty. The second half of the
                // condition lets the background layer's panel through with whatever text it has;
                // the exact words are compared in the next test.
                EXPECT_TRUE (slider->getTooltip().isEmpty() || expected.kind == LayerPanelKind::backgroundLayerMain);
            }
        }
    }
}

// Checks how values are stepped and shown, apart from the layout. Nothing here may reach the
// owner, since each value is set without notification.
TEST (TilePanels, PlainSlidersStepByHundredthsAndSaturationShowsPlusMinusHundred)
{
    PanelServicesInstalled services;
    RecordingOwner owner;
    std::unique_ptr<SxUIComponent> select (getLayerPanelFactory()->createPanel (LayerPanelKind::tileSelect, owner));
    std::unique_ptr<SxUIComponent> multi (getLayerPanelFactory()->createPanel (LayerPanelKind::tileMultiSelect, owner));

    // Only the first entry spells out std::pair. The list's element type is deduced from it, and
    // the plain braces that follow are converted to that type.
    for (auto [panel, name] : { std::pair { select.get(), "paperFadeSlider" },
                                { multi.get(), "tileSizeSlider" },
                                { multi.get(), "imageShiftSlider" } })
        EXPECT_DOUBLE_EQ (find<juce::Slider> (panel, name)->getInterval(), 0.01) << name;

    auto* saturation = find<SxLabelSliderPro> (select.get(), "saturationSlider");
    // The field shows the value times one hundred without a percent sign: -1.0 gives "-100" and
    // 0.25 gives "25". Both ends of the range are tried as well as a value between them.
    for (auto [value, shown] : { std::pair { -1.0, "-100" }, { 1.0, "100" }, { 0.25, "25" } })
    {
        saturation->setValue (value, juce::dontSendNotification);
        EXPECT_EQ (saturation->numberField->numberLabel->getText(), shown);
    }
    // Covers the making of both panels as well as the three silent changes: neither may report to
    // the owner.
    EXPECT_TRUE (owner.reports.isEmpty());

    // The background layer's sliders carry their tooltips; the collage's carry none.
    std::unique_ptr<SxUIComponent> background (
        getLayerPanelFactory()->createPanel (LayerPanelKind::backgroundLayerMain, owner));
    EXPECT_EQ (find<juce::Slider> (background.get(), "backgroundColorStrengthSlider")->getTooltip(),
               "How transparent is the background. More opaque is to the right and transparent to the left.");
    EXPECT_EQ (find<juce::Slider> (background.get(), "imageBackgroundColorSlider")->getTooltip(),
               "Tint the paper by moving to the right or leave default coloring by moving to the left.");
}

//==============================================================================
TEST (TilePanels, CreatePanelsBuildsTheAdjustTabWithTheFourRowsInOrder)
{
    // The fixture has already built the panels when the test body starts, so the members of the
    // layer can be read at once.
    CollageOnPhoto c;
    auto* tab = c.tab();
    ASSERT_NE (tab, nullptr);
    EXPECT_EQ (tab->getName(), "Adjust");
    auto* tabButton = tab->getHomeTabButton();
    ASSERT_NE (tabButton, nullptr);
    const auto picture = SxUiImages::get ("tab.home.normal");
    // The tab button takes half the pixel size of its picture, in whole numbers: a picture 90 by
    // 61 pixels would give a button 45 by 30.
    EXPECT_EQ (tabButton->getWidth(), picture.getWidth() / 2);
    EXPECT_EQ (tabButton->getHeight(), picture.getHeight() / 2);
    EXPECT_TRUE (tabButton->pressedImage.isValid());

    // The members have general types, so the casts pin down which class stands behind each one.
    // Two panels swapped between members would still lie in the tab but would fail here.
    ASSERT_NE (dynamic_cast<PhotoJoinerMainUI*> (c.layer->mainPanel), nullptr);
    ASSERT_NE (dynamic_cast<PhotoJoinerMultiSelectUI*> (c.layer->multiSelectPanel), nullptr);
    ASSERT_NE (dynamic_cast<PhotoJoinerSelectUI*> (c.layer->selectPanel), nullptr);
    ASSERT_NE (dynamic_cast<PhotoJoinerMainUI2*> (c.layer->backgroundPanel), nullptr);
    // isParentOf looks through the whole chain of parents, so the panels may sit inside row
    // containers and need not be direct children of the tab.
    for (auto* panel :
         { c.layer->mainPanel, c.layer->multiSelectPanel, c.layer->selectPanel, c.layer->backgroundPanel })
        EXPECT_TRUE (tab->isParentOf (panel));
    // With no selection made yet the multi-selection row starts fully transparent. Transparency,
    // and not only the visible flag, is therefore part of how a row is hidden.
    EXPECT_EQ (c.layer->multiSelectPanel->getAlpha(), 0.0f);

    // Both selection rows shown: the rows read top to bottom in their order, the background row 10
    // pixels up over the one above it.
    c.render();
    // Both selection rows have to be laid out before positions can be compared, and the
    // multi-selection row needs more than one selected tile.
    for (auto* tile : c.layer->tiles)
        tile->isSelected = true;
    c.layer->updateSelectionPanels (true);
    // Rows can have different parents, so their own getY values are not comparable. Each row's
    // rectangle is converted to the tab's coordinates first.
    const auto top = [tab] (juce::Component* row) { return tab->getLocalArea (row, row->getLocalBounds()).getY(); };
    const auto bottom = [tab] (juce::Component* row)
    { return tab->getLocalArea (row, row->getLocalBounds()).getBottom(); };
    EXPECT_LT (top (c.layer->mainPanel), top (c.layer->multiSelectPanel));
    EXPECT_LT (top (c.layer->multiSelectPanel), top (c.layer->selectPanel));
    EXPECT_LT (top (c.layer->selectPanel), top (c.layer->backgroundPanel));
    EXPECT_LT (top (c.layer->backgroundPanel), bottom (c.layer->selectPanel));
    // Each side is an overlap, the bottom of the upper row minus the top of the lower one, and is
    // negative where there is a gap. If ordinary rows were 4 pixels apart, the right side would be
    // -4 + 10 = 6, so the background row would begin 6 pixels above the end of the selection row.
    EXPECT_EQ (bottom (c.layer->selectPanel) - top (c.layer->backgroundPanel),
               bottom (c.layer->mainPanel) - top (c.layer->multiSelectPanel) + 10);
}

// Rebuilding has to delete the old panels and not merely detach them, and releasing has to clear
// the layer's pointers so that later calls find null and not a dead component.
TEST (TilePanels, ASecondCreatePanelsReplacesThePanelsAndReleaseUIForgetsThem)
{
    CollageOnPhoto c;
    // A SafePointer turns null when its component is deleted. Comparing plain addresses before and
    // after would prove nothing, because a new panel may be allocated where an old one was.
    juce::Component::SafePointer<juce::Component> before[] = { c.layer->mainPanel, c.layer->multiSelectPanel,
                                                               c.layer->selectPanel, c.layer->backgroundPanel };
    c.layer->createPanels();
    for (auto& panel : before)
        EXPECT_EQ (panel.getComponent(), nullptr);
    // The list is filled from the members after the rebuild, so it holds the new pointers, not
    // those saved above.
    for (auto* panel :
         { c.layer->mainPanel, c.layer->multiSelectPanel, c.layer->selectPanel, c.layer->backgroundPanel })
        EXPECT_NE (panel, nullptr);

    c.layer->releaseUI();
    for (auto* panel :
         { c.layer->mainPanel, c.layer->multiSelectPanel, c.layer->selectPanel, c.layer->backgroundPanel })
        EXPECT_EQ (panel, nullptr);
    c.layer->updateSelectionPanels (true); // no tab, no panels: nothing happens

    BackgroundOnPhoto b;
    juce::Component::SafePointer<juce::Component> old (b.layer->panel);
    ASSERT_NE (dynamic_cast<BackgroundLayerMainUI*> (b.layer->panel), nullptr);
    EXPECT_EQ (b.tab()->getName(), "Adjust");
    b.layer->createPanels();
    EXPECT_EQ (old.getComponent(), nullptr);
    // paperList points at a control inside the panel, so it has to be renewed whenever the panel
    // is. Reading the name on the next line would go through a dead pointer if the layer had kept
    // the old list.
    ASSERT_NE (b.layer->paperList, nullptr);
    EXPECT_EQ (b.layer->paperList->getName(), "backgroundPaperImageList");
    b.layer->releaseUI();
    EXPECT_EQ (b.layer->panel, nullptr);
    EXPECT_EQ (b.layer->paperList, nullptr);
}

// The multi-selection row is never expected without the selection row: no tile shows neither, one
// tile shows the selection row alone, and the cases with two or three tiles show both.
TEST (TilePanels, TheSelectionShowsNeitherTheSelectionPanelOrBoth)
{
    CollageOnPhoto c;
    c.render();
    ASSERT_GE (c.layer->tiles.size(), 3u);

    // A row counts as shown only if it is visible and almost opaque, since a hidden row can still
    // have its visible flag set at alpha 0. The margin below 1 allows for rounding in the stored
    // alpha.
    const auto shown = [] (juce::Component* row) { return row->isVisible() && row->getAlpha() > 0.99f; };
    struct Case
    {
        int selected;
        bool multi, select;
    };
    // The same panels go through the cases in turn, so the order is part of the test: rows
    // disappear from 3 to 1 to 0, and the last case checks that both come back from the fully
    // hidden state.
    for (const auto& k :
         { Case { 3, true, true }, Case { 1, false, true }, Case { 0, false, false }, Case { 3, true, true } })
    {
        // Selects the first k.selected tiles and clears the rest, so nothing is left over from the
        // case before. With 1 only tile 0 is selected.
        for (size_t i = 0; i < c.layer->tiles.size(); ++i)
            c.layer->tiles[i]->isSelected = (int) i < k.selected;
        c.layer->updateSelectionPanels (true);
        EXPECT_EQ (shown (c.layer->multiSelectPanel), k.multi) << k.selected;
        EXPECT_EQ (shown (c.layer->selectPanel), k.select) << k.selected;
    }

    // Animated: a newly shown row waits for the animation (its requests stay queued) rather than
    // showing at once; the immediate form then shows it straight away.
    for (size_t i = 0; i < c.layer->tiles.size(); ++i)
        c.layer->tiles[i]->isSelected = i == 0;
    c.layer->updateSelectionPanels (true);
    // The check of the animated form means something only if the row starts hidden, so the test
    // stops here if it does not.
    ASSERT_FALSE (shown (c.layer->multiSelectPanel));
    c.layer->tiles[1]->isSelected = true;
    // This is the animated path. The second tile calls for the multi-selection row, but straight
    // after the call the row is still not shown and the tab's controller holds requests.
    c.layer->tileSelectionChanged (nullptr);
    EXPECT_FALSE (shown (c.layer->multiSelectPanel));
    EXPECT_GT (c.tab()->getController()->getNumPendingRequests(), 0);
    c.layer->updateSelectionPanels (true);
    EXPECT_TRUE (shown (c.layer->multiSelectPanel));
    EXPECT_TRUE (shown (c.layer->selectPanel));
}

//==============================================================================
TEST (TilePanels, TheAutoGenerateButtonLooksAsSetAndAloneReachesTheOwner)
{
    PanelServicesInstalled services;
    RecordingOwner owner;
    // The panel is made directly and not by the factory, so its owner has to be set by hand on the
    // next line before a click can be reported.
    PhotoJoinerMainUI panel;
    panel.ownerCallback = &owner;
    auto* button = panel.autoGenerateButton;
    EXPECT_EQ (button->cornerRadius, 3);
    EXPECT_EQ (button->getTooltip(), "Go into the Auto Generate wizard. Anything you do in here will override "
                                     "existing settings and pieces.");

    // At four times the size the outline covers whole pixels along the top edge.
    struct Look
    {
        juce::Button::ButtonState state;
        juce::Colour outline, fill;
    };
    for (const auto& look : { Look { juce::Button::buttonNormal, { 79, 195, 212 }, { 78, 197, 214 } },
                              Look { juce::Button::buttonDown, { 129, 129, 129 }, { 49, 49, 49 } } })
    {
        button->setState (look.state);
        // The 176 by 24 button becomes an image of 704 by 96 pixels. Pixel (40, 0) is 10 button
        // pixels from the left on the top edge, clear of the corner of radius 3, so it is pure
        // outline. Pixel (40, 48) lies at half the height and shows the fill.
        const auto image = button->createComponentSnapshot (button->getLocalBounds(), true, 4.0f);
        EXPECT_EQ (image.getPixelAt (40, 0), look.outline);
        EXPECT_EQ (image.getPixelAt (40, 48), look.fill);
    }
    button->setState (juce::Button::buttonNormal);

    juce::TextButton other ("otherButton");
    // The listener method is called directly, with no mouse event. A button the panel does not
    // know has to be ignored, so the report list stays empty until the real one is passed.
    panel.buttonClicked (&other);
    EXPECT_TRUE (owner.reports.isEmpty());
    panel.buttonClicked (button);
    EXPECT_EQ (owner.reports, juce::StringArray ({ "autoGenerateButton" }));
}

//==============================================================================
namespace
{
// A bound style with the caption and the visibility it calls for. The flags stand for the strength
// slider, its colour picker, the paper list, the tint slider and the tint picker, in the order the
// test checks them.
struct StyleCase
{
    int style; // -1: the style pointer unbound
    const char* caption;
    bool strength, colour, list, tint, tintColour;
};

// Unbound, everything shows. Style 7 follows Paper, so it also proves that an unknown value hides
// the paper controls again and reads as Image. The repeated Color case at the end proves that
// controls return after having been hidden.
const StyleCase styleCases[] = {
    { -1, "Choose a Background Style", true, true, true, true, true },
    { 0, "Background Style : Image", false, false, false, false, false },
    { 1, "Background Style : Color", true, true, false, false, false },
    { 2, "Background Style : Paper", false, false, true, true, true },
    { 7, "Background Style : Image", false, false, false, false, false },
    { 1, "Background Style : Color", true, true, false, false, false },
};
} // namespace

TEST (TilePanels, BothBackgroundPanelsShowTheControlsOfTheBoundStyle)
{
    PanelServicesInstalled services;
    RecordingOwner owner;

    for (auto kind : { LayerPanelKind::tileBackground, LayerPanelKind::backgroundLayerMain })
    {
        std::unique_ptr<SxUIComponent> panel (getLayerPanelFactory()->createPanel (kind, owner));
        auto* segment = find<SxLabelSegmentController> (panel.get(), "imageStyleSegmentController");
        int style = 0;
        // The style is bound twice: the segment gets its own pointer for the selected index, and
        // the panel gets one through the factory for caption and visibility. The unbound case
        // takes away only the panel's pointer; the segment stays bound.
        segment->setValuePointer (&style);

        for (const auto& k : styleCases)
        {
            SCOPED_TRACE (juce::String ((int) kind) + " style " + juce::String (k.style));
            getLayerPanelFactory()->setStylePointer (*panel, k.style < 0 ? nullptr : &style);
            // The unbound case has style -1, which is never stored: jmax gives 0 and the segment
            // shows its first entry. The value has to be in place before updateFromModel, which
            // reads it.
            style = juce::jmax (0, k.style);
            panel->updateFromModel();
            EXPECT_EQ (segment->captionLabel->getText(), k.caption);
            EXPECT_EQ (find<juce::Component> (panel.get(), "backgroundColorStrengthSlider")->isVisible(), k.strength);
            EXPECT_EQ (find<juce::Component> (panel.get(), "tileBackgroundColorPicker2")->isVisible(), k.colour);
            EXPECT_EQ (find<juce::Component> (panel.get(), "backgroundPaperImageList")->isVisible(), k.list);
            EXPECT_EQ (find<juce::Component> (panel.get(), "imageBackgroundColorSlider")->isVisible(), k.tint);
            EXPECT_EQ (find<juce::Component> (panel.get(), "paperTintColorPicker")->isVisible(), k.tintColour);
            // Out of range the segment shows the last one and the model keeps its value.
            EXPECT_EQ (segment->selectedIndex, juce::jlimit (0, 2, juce::jmax (0, k.style)));
            EXPECT_EQ (style, juce::jmax (0, k.style));
        }
        EXPECT_TRUE (owner.reports.isEmpty());
    }
}

// The controls have to follow the new style as part of the report itself. The test calls no
// refresh after the change, so the panel cannot be relying on one from outside.
TEST (TilePanels, ChoosingPaperSwitchesTheControlsInsideTheReportBeforeAnyRender)
{
    CollageOnPhoto c;
    // Starts from Color, where the strength slider is visible and the paper controls are not, so a
    // switch to Paper has to change both groups.
    c.layer->backgroundStyleMode = 1;
    c.layer->refreshPanels();
    auto* panel = c.layer->backgroundPanel;
    auto* segment = find<SxLabelSegmentController> (panel, "imageStyleSegmentController");
    ASSERT_TRUE (find<juce::Component> (panel, "backgroundColorStrengthSlider")->isVisible());
    // Counts taken after the setup, so what the fixture and the refresh above added does not
    // matter; the checks look at the increase.
    const int undos = c.host.pushUndoStateCount, renders = c.renders(), refreshes = c.refreshes.count;

    // Stands for the user choosing the third segment. One call has to write the layer's style,
    // push one undo state and ask for one render and one refresh.
    segment->segmentChanged (2, nullptr);
    EXPECT_EQ (c.layer->backgroundStyleMode, 2);
    EXPECT_EQ (c.host.pushUndoStateCount, undos + 1);
    EXPECT_EQ (c.renders(), renders + 1);
    EXPECT_EQ (c.refreshes.count, refreshes + 1);
    EXPECT_TRUE (c.host.startRenderCalls.size() <= (size_t) c.renders()); // only requested so far
    EXPECT_FALSE (find<juce::Component> (panel, "backgroundColorStrengthSlider")->isVisible());
    EXPECT_FALSE (find<juce::Component> (panel, "tileBackgroundColorPicker2")->isVisible());
    EXPECT_TRUE (find<juce::Component> (panel, "backgroundPaperImageList")->isVisible());
    EXPECT_TRUE (find<juce::Component> (panel, "imageBackgroundColorSlider")->isVisible());
    EXPECT_TRUE (find<juce::Component> (panel, "paperTintColorPicker")->isVisible());
}

TEST (TilePanels, RefreshReachesEveryBoundControlUnderTheInnerTab)
{
    CollageOnPhoto c;
    auto& l = *c.layer;
    // Each amount is different, so two sliders bound to each other's fields would show up as wrong
    // values and could not cancel out.
    l.tileSizeShiftAmount = 0.21f;
    l.tileRotationShiftAmount = 0.32f;
    l.imageShiftAmount = 0.43f;
    l.tileLocationShiftAmount = 0.54f;
    l.backgroundStrength = 0.65f;
    l.backgroundPaperTintStrength = 0.76f;
    l.backgroundStyleMode = 2;
    l.backgroundColor = { 255, 10, 20, 30 };
    l.backgroundPaperColor = { 255, 40, 50, 60 };
    l.tileBackgroundColor = { 255, 70, 80, 90 };

    // The tile background picker and its label matter only when tiles may leave the image. Going
    // from true to false on the same panel checks that they are hidden again and not only shown.
    for (const bool leaves : { true, false })
    {
        l.tilesLeaveImage = leaves;
        l.refreshPanels();
        EXPECT_EQ (find<juce::Component> (l.backgroundPanel, "tileBackgroundColorPicker")->isVisible(), leaves);
        EXPECT_EQ (find<juce::Component> (l.backgroundPanel, "label2")->isVisible(), leaves);
    }

    const std::pair<juce::Component*, std::pair<const char*, float>> sliders[] = {
        { l.multiSelectPanel, { "tileSizeSlider", 0.21f } },
        { l.multiSelectPanel, { "tileRotationSlider", 0.32f } },
        { l.multiSelectPanel, { "imageShiftSlider", 0.43f } },
        { l.multiSelectPanel, { "tileLocationSlider", 0.54f } },
        { l.backgroundPanel, { "backgroundColorStrengthSlider", 0.65f } },
        { l.backgroundPanel, { "imageBackgroundColorSlider", 0.76f } },
    };
    // The fields are floats and the sliders hold doubles, and some of them step by 0.01, so the
    // comparison leaves a small margin: 0.21f as a double is not exactly 0.21.
    for (const auto& [panel, slider] : sliders)
        EXPECT_NEAR (find<juce::Slider> (panel, slider.first)->getValue(), slider.second, 1e-6) << slider.first;

    const std::pair<const char*, SxColourBytes> colours[] = {
        { "tileBackgroundColorPicker2", l.backgroundColor },
        { "paperTintColorPicker", l.backgroundPaperColor },
        { "tileBackgroundColorPicker", l.tileBackgroundColor },
    };
    for (const auto& [name, colour] : colours)
        EXPECT_EQ (find<LayerColorPicker> (l.backgroundPanel, name)->getColorValue(), colour) << name;
    EXPECT_EQ (find<SxLabelSegmentController> (l.backgroundPanel, "imageStyleSegmentController")->selectedIndex, 2);

    // Out of range and not finite: shown clamped, not written back.
    l.backgroundStrength = 2.0f;
    // The tint field is given a value that is not a number, which the slider has to show as its
    // minimum, 0. The strength of 2.0 set above has to show as the maximum, 1.
    l.backgroundPaperTintStrength = std::nanf ("");
    l.refreshPanels();
    EXPECT_EQ (find<juce::Slider> (l.backgroundPanel, "backgroundColorStrengthSlider")->getValue(), 1.0);
    EXPECT_EQ (find<juce::Slider> (l.backgroundPanel, "imageBackgroundColorSlider")->getValue(), 0.0);
    EXPECT_EQ (l.backgroundStrength, 2.0f);
    // NaN is not equal to itself, so an equality check would fail even on an untouched field;
    // isnan is the only way to see that the value was kept.
    EXPECT_TRUE (std::isnan (l.backgroundPaperTintStrength));
}

TEST (TilePanels, TheBackgroundLayerSelectsItsPaperInTheListByName)
{
    BackgroundOnPhoto b;
    const auto names = getResourceItemNames ("ScrapbookPapers", false);
    ASSERT_GE (names.size(), 3);
    // Begins at 2 so that a list resting at its first entry cannot pass by chance, and each index
    // differs from the one before it, so every refresh has to move the selection.
    for (const int index : { 2, 0, 1 })
    {
        b.layer->backgroundPaper = names[index];
        b.layer->refreshPanels();
        EXPECT_EQ (b.layer->paperList->getSelectedIndex(), index);
    }
}

//==============================================================================
TEST (TilePanels, EachBackgroundControlGivesOneUndoOneRenderOneRefresh)
{
    for (const bool collage : { true, false })
    {
        SCOPED_TRACE (collage ? "collage" : "background layer");
        // Only the fixture for the present pass is created. The functions below capture these
        // pointers by reference, so the pointers have to be declared outside the branches and live
        // to the end of the pass.
        std::unique_ptr<CollageOnPhoto> c;
        std::unique_ptr<BackgroundOnPhoto> b;
        juce::Component* panel = nullptr;
        // The two fixtures are read through the same three functions, so the checks further down
        // need not know which layer they are driving.
        std::function<int()> undos, renders, refreshes;
        if (collage)
        {
            c = std::make_unique<CollageOnPhoto>();
            panel = c->layer->backgroundPanel;
            undos = [&] { return c->host.pushUndoStateCount; };
            renders = [&] { return c->renders(); };
            refreshes = [&] { return c->refreshes.count; };
        }
        else
        {
            b = std::make_unique<BackgroundOnPhoto>();
            panel = b->layer->panel;
            undos = [&] { return b->host.pushUndoStateCount; };
            renders = [&] { return b->renders(); };
            refreshes = [&] { return b->refreshes.count; };
        }

        // Runs one action and expects each count to rise by exactly one. The counts are read just
        // before the action, so anything that preparing the control caused is left out.
        const auto expectOneEach = [&] (const std::function<void()>& act, const char* what)
        {
            const int u = undos(), r = renders(), f = refreshes();
            act();
            EXPECT_EQ (undos(), u + 1) << what;
            EXPECT_EQ (renders(), r + 1) << what;
            EXPECT_EQ (refreshes(), f + 1) << what;
        };

        for (const char* name : { "backgroundColorStrengthSlider", "imageBackgroundColorSlider" })
        {
            auto* slider = find<juce::Slider> (panel, name);
            slider->setValue (0.37, juce::sendNotificationSync); // as a drag end would
            expectOneEach ([&] { dynamic_cast<juce::Slider::Listener*> (panel)->sliderValueChanged (slider); }, name);
        }
        // The strength slider was set to 0.37 in the loop, so its value has to have reached the
        // field of whichever layer is being driven.
        EXPECT_FLOAT_EQ (collage ? c->layer->backgroundStrength : b->layer->backgroundStrength, 0.37f);

        // Only the collage's panel has the tile background picker. Searching for it in the
        // background layer's panel would give nothing to drive.
        const std::vector<const char*> pickers =
            collage ? std::vector<const char*> { "tileBackgroundColorPicker2", "paperTintColorPicker",
                                                 "tileBackgroundColorPicker" }
                    : std::vector<const char*> { "tileBackgroundColorPicker2", "paperTintColorPicker" };
        for (const char* name : pickers)
        {
            auto* picker = find<LayerColorPicker> (panel, name);
            // The qualified call picks the base class's getColorValue for the callback's argument;
            // the unqualified one on LayerColorPicker is what the other tests compare with
            // SxColourBytes.
            expectOneEach ([&] { picker->callback->colorChanged (picker, picker->SxColorPicker::getColorValue()); },
                           name);
        }

        // A slider of another name reports nothing.
        juce::Slider stranger ("strangerSlider");
        const int u = undos();
        dynamic_cast<juce::Slider::Listener*> (panel)->sliderValueChanged (&stranger);
        EXPECT_EQ (undos(), u);
    }
}

TEST (TilePanels, APaperPickStoresThatItemsNameAndRendersWithoutRefresh)
{
    for (const bool collage : { true, false })
    {
        std::unique_ptr<CollageOnPhoto> c;
        std::unique_ptr<BackgroundOnPhoto> b;
        if (collage)
            c = std::make_unique<CollageOnPhoto>();
        else
            b = std::make_unique<BackgroundOnPhoto>();
        auto* panel = collage ? c->layer->backgroundPanel : static_cast<juce::Component*> (b->layer->panel);
        // Only the chosen arm of the conditional is evaluated, so the empty pointer is not
        // followed. Taking a reference matters: a copy would not show the name stored later.
        auto& paper = collage ? c->layer->backgroundPaper : b->layer->backgroundPaper;
        auto& host = collage ? c->host : b->host;
        const auto names = getResourceItemNames ("ScrapbookPapers", false);
        ASSERT_GE (names.size(), 4);

        auto* list = find<GenericImageList> (panel, "backgroundPaperImageList");
        const int undos = host.pushUndoStateCount;
        // Index 3 is passed to the panel as the list would pass it, and the name at that index has
        // to end up in the layer. That is why at least four papers are needed above.
        dynamic_cast<GenericImageListCallback*> (panel)->imageListSelectionChanged (list, 3);
        EXPECT_EQ (paper, names[3]);
        EXPECT_EQ (host.pushUndoStateCount, undos + 1);
    }
}

TEST (TilePanels, TileLookControlsReachEverySelectedTileOnce)
{
    CollageOnPhoto c;
    c.render();
    auto& l = *c.layer;
    ASSERT_GE (l.tiles.size(), 4u);
    // Tiles 1 and 3 are selected and tile 0 is left as a witness. Picking two that are not
    // neighbours shows that the change follows the selection flag and not a run of tiles.
    for (size_t i = 0; i < l.tiles.size(); ++i)
        l.tiles[i]->isSelected = i == 1 || i == 3;
    l.tileSelectionChanged (nullptr);

    // Pointers to members pair each slider's name with the field it should change, so one loop can
    // read and compare all eight on any tile.
    const std::pair<const char*, float PhotoJoinerPlacement::*> fields[] = {
        { "contrastSliderPro", &PhotoJoinerPlacement::contrastVariation },
        { "colorSliderPro", &PhotoJoinerPlacement::colorVariation },
        { "saturationSlider", &PhotoJoinerPlacement::saturation },
        { "curlSlider", &PhotoJoinerPlacement::curl },
        { "paperTextureSlider", &PhotoJoinerPlacement::paperTexture },
        { "paperTextureScaleSlider", &PhotoJoinerPlacement::paperTextureScale },
        { "paperFadeSlider", &PhotoJoinerPlacement::paperFade },
        { "grainSlider", &PhotoJoinerPlacement::grain },
    };
    auto* listener = dynamic_cast<juce::Slider::Listener*> (l.selectPanel);
    // The value grows by 0.07 for each slider, from 0.11 to 0.60. It stays inside the range of
    // them all, and no two fields are tested with the same number.
    float value = 0.11f;
    for (const auto& [name, field] : fields)
    {
        SCOPED_TRACE (name);
        const float unselectedBefore = l.tiles[0]->*field;
        auto* slider = find<juce::Slider> (l.selectPanel, name);
        ASSERT_NE (slider, nullptr);
        // Set without notification so that the direct call below is the only report, which makes
        // the count of one undo state exact.
        slider->setValue (value, juce::dontSendNotification);
        const int undos = c.host.pushUndoStateCount;
        listener->sliderValueChanged (slider);
        EXPECT_EQ (c.host.pushUndoStateCount, undos + 1);
        EXPECT_NEAR (l.tiles[1]->*field, value, 1e-6);
        EXPECT_NEAR (l.tiles[3]->*field, value, 1e-6);
        EXPECT_EQ (l.tiles[0]->*field, unselectedBefore);
        value += 0.07f;
    }

    // A typed number of a labelled slider row reports through the panel.
    auto* grain = find<SxLabelSliderPro> (l.selectPanel, "grainSlider");
    const int undos = c.host.pushUndoStateCount;
    // Typing 42 means 42 hundredths, so the selected tile gets 0.42. The loop had left the grain
    // at 0.60, so this is a real change.
    grain->numberEditingFinished ("42", 42);
    EXPECT_EQ (c.host.pushUndoStateCount, undos + 1);
    EXPECT_NEAR (l.tiles[1]->grain, 0.42f, 1e-6);

    // The three buttons, each one undo state; a button of another name reports nothing.
    auto* buttons = dynamic_cast<juce::Button::Listener*> (l.selectPanel);
    const auto before = l.tiles.size();
    for (const char* name : { "bringToFrontButton", "sendToBackButton", "cloneImageButton" })
    {
        const int u = c.host.pushUndoStateCount;
        buttons->buttonClicked (find<juce::Button> (l.selectPanel, name));
        EXPECT_EQ (c.host.pushUndoStateCount, u + 1) << name;
    }
    // Cloning adds one tile for each selected one, here two, while bringing to front and sending
    // to back leave the number of tiles alone. All three together give the old count plus 2.
    EXPECT_EQ (l.tiles.size(), before + 2);
    juce::TextButton stranger ("strangerButton");
    const int u = c.host.pushUndoStateCount;
    buttons->buttonClicked (&stranger);
    EXPECT_EQ (c.host.pushUndoStateCount, u);
}

// With several tiles selected each control shows the mean of their values. Filling the controls in
// this way is display only and must not push an undo state.
TEST (TilePanels, TheSelectionMeansShowInEachRowWithoutReports)
{
    CollageOnPhoto c;
    c.render();
    auto& l = *c.layer;
    ASSERT_GE (l.tiles.size(), 3u);
    for (auto* tile : l.tiles)
        tile->isSelected = false;
    // Tile 1 lies between the two and stays unselected, so its values must not enter the mean.
    l.tiles[0]->isSelected = l.tiles[2]->isSelected = true;
    l.tiles[0]->grain = 0.25f;
    l.tiles[2]->grain = 0.75f;
    l.tiles[0]->saturation = -0.5f;
    l.tiles[2]->saturation = -0.1f;
    l.tiles[0]->paperFadeColor = { 255, 10, 101, 200 };
    l.tiles[2]->paperFadeColor = { 255, 21, 0, 255 };

    const int undos = c.host.pushUndoStateCount;
    l.tileSelectionChanged (nullptr);
    EXPECT_EQ (c.host.pushUndoStateCount, undos);

    auto* grain = find<SxLabelSliderPro> (l.selectPanel, "grainSlider");
    // Grain is (0.25 + 0.75) / 2 = 0.5, shown as "50". Saturation is (-0.5 - 0.1) / 2 = -0.3,
    // shown as "-30", so the sign has to survive the averaging.
    EXPECT_NEAR (grain->slider->getValue(), 0.5, 1e-6);
    EXPECT_EQ (grain->numberField->numberLabel->getText(), "50");
    auto* saturation = find<SxLabelSliderPro> (l.selectPanel, "saturationSlider");
    EXPECT_NEAR (saturation->slider->getValue(), -0.3, 1e-6);
    EXPECT_EQ (saturation->numberField->numberLabel->getText(), "-30");
    // Truncated per channel: (10 + 21) / 2 = 15, (101 + 0) / 2 = 50, (200 + 255) / 2 = 227.
    EXPECT_EQ (find<LayerColorPicker> (l.selectPanel, "paperFadeColorPicker")->getColorValue(),
               (SxColourBytes { 255, 15, 50, 227 }));
}

// The search by name has to give a juce::Slider that takes and returns a value, also where the
// visible row is a composite control. Renaming a row or its inner slider breaks this.
TEST (TilePanels, EverySliderTheLayerReadsIsFoundAsAFrameworkSlider)
{
    CollageOnPhoto c;
    auto& l = *c.layer;
    const std::pair<juce::Component*, const char*> names[] = {
        { l.selectPanel, "contrastSliderPro" },
        { l.selectPanel, "colorSliderPro" },
        { l.selectPanel, "saturationSlider" },
        { l.selectPanel, "curlSlider" },
        { l.selectPanel, "paperTextureSlider" },
        { l.selectPanel, "paperTextureScaleSlider" },
        { l.selectPanel, "paperFadeSlider" },
        { l.selectPanel, "grainSlider" },
        { l.multiSelectPanel, "tileSizeSlider" },
        { l.multiSelectPanel, "tileRotationSlider" },
        { l.multiSelectPanel, "tileLocationSlider" },
        { l.multiSelectPanel, "imageShiftSlider" },
        { l.backgroundPanel, "backgroundColorStrengthSlider" },
        { l.backgroundPanel, "imageBackgroundColorSlider" },
    };
    for (const auto& [panel, name] : names)
    {
        auto* slider = find<juce::Slider> (panel, name);
        ASSERT_NE (slider, nullptr) << name;
        // 0.3 lies inside each range used here, including -1..1, and on a step of 0.01, so it has
        // to come back practically unchanged.
        slider->setValue (0.3, juce::dontSendNotification);
        EXPECT_NEAR (slider->getValue(), 0.3, 1e-9) << name;
    }
}

// The shift sliders only set how strong a shift will be; the tiles move when the button beside
// them is pressed. That is why a slider change pushes no undo state and asks for no render, while
// each press pushes one.
TEST (TilePanels, ApplyTwiceShiftsTwiceAndTheShiftSlidersChangeOnlyTheirAmount)
{
    CollageOnPhoto c;
    c.render();
    auto& l = *c.layer;
    ASSERT_GE (l.tiles.size(), 3u);
    for (size_t i = 0; i < l.tiles.size(); ++i)
        l.tiles[i]->isSelected = i < 3;
    l.tileSelectionChanged (nullptr);

    auto* panel = l.multiSelectPanel;
    auto* rotation = find<juce::Slider> (panel, "tileRotationSlider");
    rotation->setValue (0.8, juce::sendNotificationSync);
    // Read after setValue, so the checks that follow concern only the direct call to the listener.
    const int undos = c.host.pushUndoStateCount, renders = c.renders();
    dynamic_cast<juce::Slider::Listener*> (panel)->sliderValueChanged (rotation);
    EXPECT_FLOAT_EQ (l.tileRotationShiftAmount, 0.8f);
    EXPECT_EQ (c.host.pushUndoStateCount, undos);
    EXPECT_EQ (c.renders(), renders);

    // The button in a row is found by the row's name with "Button" added, so tileRotationSlider
    // has tileRotationSliderButton.
    auto* apply = find<juce::Button> (panel, "tileRotationSliderButton");
    ASSERT_NE (apply, nullptr);
    std::vector<float> orientations;
    // Three readings around two presses: before the first, between them and after the second. The
    // last pass only reads. Each reading has to differ from the one before, so a second press with
    // the same amount must shift again.
    for (int i = 0; i < 3; ++i)
    {
        orientations.push_back (l.tiles[0]->orientation);
        if (i < 2)
            dynamic_cast<juce::Button::Listener*> (panel)->buttonClicked (apply);
    }
    EXPECT_NE (orientations[0], orientations[1]);
    EXPECT_NE (orientations[1], orientations[2]);
    EXPECT_EQ (c.host.pushUndoStateCount, undos + 2);

    for (const char* name : { "tileSizeSliderButton", "tileLocationSliderButton", "imageShiftSliderButton" })
    {
        const int u = c.host.pushUndoStateCount;
        dynamic_cast<juce::Button::Listener*> (panel)->buttonClicked (find<juce::Button> (panel, name));
        EXPECT_EQ (c.host.pushUndoStateCount, u + 1) << name;
    }
}

//==============================================================================
TEST (TilePanels, LiveColourChangesWriteTheFieldWithoutReportsAndSetColorValueShowsOnly)
{
    CollageOnPhoto c;
    auto& l = *c.layer;
    auto* picker = find<LayerColorPicker> (l.backgroundPanel, "tileBackgroundColorPicker2");
    const int undos = c.host.pushUndoStateCount, refreshes = c.refreshes.count;

    // The selector is set silently and the picker's change callback is then called by hand, which
    // stands for one step of a live drag.
    picker->getSelector()->setCurrentColour (juce::Colour (12, 34, 56), juce::dontSendNotification);
    picker->changeListenerCallback (picker->getSelector());
    // The bound field follows at once, with alpha first and 255 for an opaque colour, while undo
    // and refresh counts stay where they were. The undo state belongs to the final report and not
    // to each step.
    EXPECT_EQ (l.backgroundColor, (SxColourBytes { 255, 12, 34, 56 }));
    EXPECT_EQ (c.host.pushUndoStateCount, undos);
    EXPECT_EQ (c.refreshes.count, refreshes);

    picker->setColorValue (SxColourBytes { 255, 1, 2, 3 });
    EXPECT_EQ (picker->getColorValue(), (SxColourBytes { 255, 1, 2, 3 }));
    // Showing a colour does not write it: the picker now holds 1, 2, 3 and the layer still has 12,
    // 34, 56. This keeps a refresh from changing the model.
    EXPECT_EQ (l.backgroundColor, (SxColourBytes { 255, 12, 34, 56 }));
    EXPECT_EQ (c.host.pushUndoStateCount, undos);

    // The layer reads the colour of the selection's fade picker through the layers' interface.
    c.render();
    for (auto* tile : l.tiles)
        tile->isSelected = true;
    auto* fade = find<LayerColorPicker> (l.selectPanel, "paperFadeColorPicker");
    fade->setColorValue (SxColourBytes { 255, 200, 100, 50 });
    // The number passed is 0, yet the tiles have to get 200, 100, 50. The layer therefore takes
    // the colour from the picker itself and not from the argument.
    fade->callback->colorChanged (fade, 0);
    for (auto* tile : l.tiles)
        EXPECT_EQ (tile->paperFadeColor, (SxColourBytes { 255, 200, 100, 50 }));

    // Unbound, a live change writes nothing anywhere.
    auto* unbound = find<LayerColorPicker> (l.selectPanel, "paperFadeColorPicker");
    // This picker has no field bound to it, since it stands for several tiles at once. A live
    // change stays in the picker, and the tiles keep their colour until a report arrives.
    const auto kept = l.tiles[0]->paperFadeColor;
    unbound->getSelector()->setCurrentColour (juce::Colour (9, 9, 9), juce::dontSendNotification);
    unbound->changeListenerCallback (unbound->getSelector());
    EXPECT_EQ (l.tiles[0]->paperFadeColor, kept);
}

// An owner may rebuild its panels in answer to a report. The panel and the segment are then
// deleted while their own methods are still running, so neither may touch its members after
// reporting.
TEST (TilePanels, AnOwnerThatDeletesTheBackgroundPanelInsideTheReportIsSafe)
{
    PanelServicesInstalled services;

    struct DeletingOwner : public SxUIComponentCallback
    {
        void controlChanged (juce::Component*) override
        {
            // The count belongs to the owner, which survives the deletion, so it can still be read
            // once the panel is gone.
            ++reports;
            panel.reset();
        }
        std::unique_ptr<SxUIComponent> panel;
        int reports = 0;
    };

    for (auto kind : { LayerPanelKind::tileBackground, LayerPanelKind::backgroundLayerMain })
    {
        DeletingOwner owner;
        owner.panel.reset (getLayerPanelFactory()->createPanel (kind, owner));
        // The style lives in the test and not in the panel, so the value written before the report
        // can be checked after the panel has been deleted.
        int style = 1;
        auto* segment = find<SxLabelSegmentController> (owner.panel.get(), "imageStyleSegmentController");
        segment->setValuePointer (&style);
        getLayerPanelFactory()->setStylePointer (*owner.panel, &style);

        // The segment reports to the panel, the panel to the owner, which deletes the panel.
        segment->segmentChanged (2, nullptr);
        // Exactly one report is expected: once the panel is deleted nothing is left that could
        // send a second one.
        EXPECT_EQ (owner.reports, 1);
        EXPECT_EQ (owner.panel, nullptr);
        EXPECT_EQ (style, 2);
    }
}

// Creation order and reading order differ, so this test sorts by position. In the multi-selection
// panel the image shift row is created before the location row but stands below it, at 143 against
// 109.
TEST (TilePanels, ThePanelsReadTopToBottomInTheirOrder)
{
    PanelServicesInstalled services;
    RecordingOwner owner;

    const std::pair<LayerPanelKind, juce::StringArray> cases[] = {
        { LayerPanelKind::tileSelect,
          { "dividerBar", "label", "sxImageComponent", "contrastSliderPro", "paperFadeSlider", "colorSliderPro",
            "saturationSlider", "curlSlider", "paperTextureSlider", "paperTextureScaleSlider", "grainSlider" } },
        { LayerPanelKind::tileMultiSelect,
          { "sxImageComponent", "label", "tileSizeSlider", "tileRotationSlider", "tileLocationSlider",
            "imageShiftSlider" } },
    };
    for (const auto& [kind, expected] : cases)
    {
        std::unique_ptr<SxUIComponent> panel (getLayerPanelFactory()->createPanel (kind, owner));
        juce::Array<juce::Component*> rows;
        // Child 0 is "mainTab". Controls that share a row with another, such as the buttons, the
        // picker and "label2", are not in the expected list and are left out, as they would only
        // blur the order of the rows.
        for (auto* child : panel->getChildComponent (0)->getChildren())
            if (expected.contains (child->getName()))
                rows.add (child);
        // Sorts by the top edge alone. For the multi-selection panel that gives 1, 9, 41, 75, 109,
        // 143. Being stable, the sort would leave two rows at the same height in their creation
        // order, so the result does not vary between runs.
        std::stable_sort (rows.begin(), rows.end(),
                          [] (juce::Component* a, juce::Component* b) { return a->getY() < b->getY(); });
        juce::StringArray order;
        for (auto* row : rows)
            order.add (row->getName());
        EXPECT_EQ (order, expected);
    }
}
