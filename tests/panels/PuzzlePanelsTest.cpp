// The puzzle layer's three settings panels, made by the real PuzzlePiecesPro's createPanels on
// building.jpg and driven control by control.

#include "PuzzlePanelsSupport.h"

#include "imaging/SxPropertySet.h"
#include "layers/LayerSaveOptions.h"

using namespace tessaly::test;

namespace
{
// Gives the type name used in the expected tables. The first cast that succeeds wins, so the order
// matters wherever one type derives from another, and a new derived type belongs above its base.
// LayerColorPicker appears under the tables' name "SxColorPicker".
const char* kindOf (juce::Component* c)
{
    if (dynamic_cast<SxLabelSliderPro*> (c) != nullptr)
        return "SxLabelSliderPro";
    if (dynamic_cast<SxLabelSliderButton*> (c) != nullptr)
        return "SxLabelSliderButton";
    if (dynamic_cast<SxLabelSlider*> (c) != nullptr)
        return "SxLabelSlider";
    if (dynamic_cast<LayerColorPicker*> (c) != nullptr)
        return "SxColorPicker";
    if (dynamic_cast<SxImageButton*> (c) != nullptr)
        return "SxImageButton";
    if (dynamic_cast<SxImageComponent*> (c) != nullptr)
        return "SxImageComponent";
    if (dynamic_cast<juce::Label*> (c) != nullptr)
        return "label";
    return "component";
}

// A row with a button gives both texts, for example "Rotation Shift / Apply". Types without a
// caption, such as pickers and image buttons, give an empty string, which is how the tables list
// them.
juce::String captionOf (juce::Component* c)
{
    if (auto* s = dynamic_cast<SxLabelSliderButton*> (c))
        return s->captionLabel->getText() + " / " + s->sliderButton->caption;
    if (auto* s = dynamic_cast<SxLabelSliderPro*> (c))
        return s->captionLabel->getText();
    if (auto* s = dynamic_cast<SxLabelSlider*> (c))
        return s->captionLabel->getText();
    if (auto* l = dynamic_cast<juce::Label*> (c))
        return l->getText();
    return {};
}

// Slider rows carry the tooltip on their inner slider, so they are asked first; the general
// tooltip interface covers the remaining controls.
juce::String tooltipOf (juce::Component* c)
{
    if (auto* s = dynamic_cast<SxSlider*> (c))
        return s->slider->getTooltip();
    if (auto* t = dynamic_cast<juce::SettableTooltipClient*> (c))
        return t->getTooltip();
    return {};
}

// One expected child of a panel's main tab, with bounds relative to that tab. A row whose minimum
// equals its maximum has no slider, and the range checks are skipped for it.
struct Expected
{
    const char* name;
    const char* kind;
    const char* caption;
    juce::Rectangle<int> bounds;
    double minimum = 0.0, maximum = 0.0;
    const char* tooltip = ""; // UTF-8
};

// One panel with its size, the bounds of its main tab and the tab's children in their child order.
// The order is part of what is tested.
struct PanelCase
{
    LayerPanelKind kind;
    juce::Point<int> size;
    juce::Rectangle<int> mainTab;
    std::vector<Expected> children;
};

// Joins the control's own sentence to the text shared by the three Apply rows and returns a plain
// pointer, because Expected stores its texts as const char*.
const char* applyTip (const char* start)
{
    // Static, so the texts outlive the call. When the vector grows, its strings are moved, and
    // long strings like these take their heap buffer with them, which keeps pointers returned
    // earlier valid. A text short enough to be stored inside the string object would not have that
    // property.
    static std::vector<std::string> kept;
    kept.push_back (std::string (start) +
                    " The higher the slider the more shift will happen. Change the slider and then hit 'Apply'. You "
                    "can hit 'Apply' multiple times without having to change the slider.");
    return kept.back().c_str();
}

// The entries are filled by position: name, kind, caption, bounds, minimum, maximum, tooltip. A
// control with a tooltip but no slider therefore has to write out 0, 0 to reach the last field,
// while labels and divider images can stop after the bounds. Slider rows run from 0 to 1, except
// saturation, which starts at -1.
std::vector<PanelCase> panelCases()
{
    return {
        { LayerPanelKind::puzzleBackground,
          { 256, 162 },
          { 6, 4, 256, 162 },
          { { "tileBackgroundColorPicker",
              "SxColorPicker",
              "",
              { 200, 124, 24, 24 },
              0,
              0,
              "Controls the background color of each piece. You should only see this if you have an item with a "
              "transparent image or the image is not sitting over the entire piece. Use the Image Tool to adjust the "
              "image to fill the piece." },
            { "label2", "label", "Item Background", { 41, 122, 150, 24 } },
            { "textureStrengthSlider",
              "SxLabelSliderPro",
              "Texture",
              { 0, 48, 232, 24 },
              0,
              1,
              "Controls how much texture is applied to the pieces. This slider is not dependent on any selected piece "
              "and will apply the same to all." },
            { "textureScaleSlider",
              "SxLabelSliderPro",
              "Texture Scale",
              { 0, 83, 232, 24 },
              0,
              1,
              "Controls how large the texture is on the pieces. This slider is not dependent on any selected puzzle "
              "piece and will apply the same to all." },
            { "sxImageComponent", "SxImageComponent", "", { 0, 4, 238, 2 } },
            { "bevelSizeSlider",
              "SxLabelSliderPro",
              "Bevel",
              { 0, 16, 232, 24 },
              0,
              1,
              "Controls how thick the Bevel is around the puzzle pieces." } } },
        { LayerPanelKind::puzzleMultiSelect,
          { 235, 144 },
          { 0, 0, 235, 144 },
          { { "tileRotationSlider",
              "SxLabelSliderButton",
              "Rotation Shift / Apply",
              { 0, 37, 235, 24 },
              0,
              1,
              applyTip ("Rotate all the selected items by a random amount.") },
            { "imageShiftSlider",
              "SxLabelSliderButton",
              "Image Shift / Apply",
              { 0, 105, 235, 24 },
              0,
              1,
              applyTip ("Shift the image on all the selected items by a random amount.") },
            { "tileLocationSlider",
              "SxLabelSliderButton",
              "Location Shift / Apply",
              { 0, 71, 235, 24 },
              0,
              1,
              applyTip ("Move all the selected items by a random amount.") },
            { "label", "label", "Multiple Photo Selection Variation", { 0, 9, 235, 24 } },
            { "sxImageComponent", "SxImageComponent", "", { 1, 1, 235, 2 } } } },
        { LayerPanelKind::puzzleSelect,
          { 235, 288 },
          { 0, 0, 235, 288 },
          { { "contrastSliderPro",
              "SxLabelSliderPro",
              "Exposure",
              { 0, 90, 235, 24 },
              0,
              1,
              "Adjusts the exposure per piece. This is the maximum each selected piece can achieve. Each piece will "
              "be random up to the maximum. \xe2\x80\x98Select All\xe2\x80\x99 pieces to change them at the same "
              "time." },
            { "colorSliderPro",
              "SxLabelSliderPro",
              "Colorize",
              { 0, 155, 235, 24 },
              0,
              1,
              "Add a bit of color to each piece. Controls the maximum color allowed. Each piece will be a random "
              "amount up to this maximum. \xe2\x80\x98Select All\xe2\x80\x99 pieces to change them at the same "
              "time." },
            { "curlSlider",
              "SxLabelSliderPro",
              "End Curl",
              { 0, 216, 235, 24 },
              0,
              1,
              "How much curl is added to the piece. This is the maximum that each selected piece can achieve. Each "
              "piece will be random up to the maximum. \xe2\x80\x98Select All\xe2\x80\x99 pieces to change them at "
              "the same time." },
            { "label", "label", "Photo Settings", { 0, 7, 235, 24 } },
            { "sxImageComponent", "SxImageComponent", "", { -8, 42, 254, 47 } },
            { "bringToFrontButton",
              "SxImageButton",
              "",
              { 53, 45, 24, 24 },
              0,
              0,
              "Bring the currently selected item to the front. Only works if the item has been moved with something "
              "above or below it." },
            { "dividerBar", "SxImageComponent", "", { 1, 1, 235, 2 } },
            { "saturationSlider",
              "SxLabelSliderPro",
              "Saturation",
              { 0, 185, 235, 24 },
              -1,
              1,
              "Saturate or desaturate each piece. Controls the maximum saturation/desaturation allowed. Each piece "
              "will be a random amount up to this value. Values to the left desaturate the puzzle piece and values "
              "to the right saturate the color. \xe2\x80\x98Select All\xe2\x80\x99 pieces to change them at the "
              "same time." },
            { "paperFadeSlider",
              "SxLabelSlider",
              "",
              { 74, 117, 118, 40 },
              0,
              1,
              "Controls exposure color at the edge of each piece. This is the maximum each selected piece can "
              "achieve. \xe2\x80\x98Select All\xe2\x80\x99 pieces to change them at the same time." },
            { "paperFadeColorPicker",
              "SxColorPicker",
              "",
              { 206, 121, 24, 24 },
              0,
              0,
              "What color will the exposure color be. Stronger at the edges of the pieces. \xe2\x80\x98Select "
              "All\xe2\x80\x99 pieces to change them at the same time. " },
            { "label2", "label", "Exp. Color", { 1, 126, 78, 24 } },
            { "grainSlider",
              "SxLabelSliderPro",
              "Grain",
              { 0, 249, 235, 24 },
              0,
              1,
              "How much film grain is added to the piece. This is the maximum that each selected piece can achieve. "
              "Each piece will be random up to the maximum. Select All pieces to change all at the same time." },
            { "sendToBackButton",
              "SxImageButton",
              "",
              { 106, 45, 24, 24 },
              0,
              0,
              "Send the currently selected item to the back. Only works if the item has been moved with something "
              "above or below it." },
            { "gridButton",
              "SxImageButton",
              "",
              { 161, 45, 24, 24 },
              0,
              0,
              "Organize the selected pieces and put them into place. This will be the same place the puzzle was "
              "originally located when you go in to generate it for the first time." } } },
    };
}

} // namespace

//==============================================================================
TEST (PuzzlePanels, EachPanelHasItsChildrenInOrderWithKindCaptionPlaceRangeAndTooltip)
{
    // Makes each panel through the installed factory, without any layer, and compares it with its
    // table entry. The services object is declared first, so it is still installed when the panels
    // are destroyed.
    PanelServicesInstalled services;
    RecordingOwner owner;

    for (const auto& expected : panelCases())
    {
        // The caller owns a panel made by the factory. The unique_ptr ends with each round, so the
        // panel is gone before the owner it points to.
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
        // JUCE calls resized only when the size really changes, so setting the same size again
        // would leave the children where the loop put them. One pixel more and back forces a real
        // layout at the expected size.
        panel->setSize (panel->getWidth(), panel->getHeight() + 1);
        panel->setSize (expected.size.x, expected.size.y);

        // Stops the test if it fails, because the next line takes child 0 without another check.
        // The child count below is asserted for the same reason.
        ASSERT_EQ (panel->getNumChildComponents(), 1);
        auto* mainTab = panel->getChildComponent (0);
        EXPECT_EQ (mainTab->getName(), "mainTab");
        EXPECT_EQ (mainTab->getBounds(), expected.mainTab);

        ASSERT_EQ (mainTab->getNumChildComponents(), (int) expected.children.size());
        for (size_t i = 0; i < expected.children.size(); ++i)
        {
            const auto& e = expected.children[i];
            auto* child = mainTab->getChildComponent ((int) i);
            SCOPED_TRACE (e.name);
            EXPECT_EQ (child->getName(), e.name);
            EXPECT_STREQ (kindOf (child), e.kind);
            EXPECT_EQ (captionOf (child), e.caption);
            EXPECT_EQ (child->getBounds(), e.bounds);
            // The tooltips contain curly quotation marks as UTF-8 bytes. Building a juce::String
            // directly from the pointer would not decode them.
            EXPECT_EQ (tooltipOf (child), juce::String::fromUTF8 (e.tooltip));
            // True for saturation too, whose range is -1 to 1. A test for a maximum above zero
            // alone would read as if the minimum did not matter.
            if (e.maximum > e.minimum)
            {
                // The inner slider carries the same name as its row, so it is looked up by type
                // and name inside the child.
                auto* slider = find<juce::Slider> (child, e.name);
                ASSERT_NE (slider, nullptr);
                EXPECT_EQ (slider->getMinimum(), e.minimum);
                EXPECT_EQ (slider->getMaximum(), e.maximum);
                // A number row's slider moves continuously (the toolkit drops the step); the others step.
                EXPECT_DOUBLE_EQ (slider->getInterval(), dynamic_cast<SxLabelSliderPro*> (child) ? 0.0 : 0.01);
            }
        }
    }
}

// Calls the listener methods directly with known, unknown and null controls, and compares what the
// recording owner received by name and in order.
TEST (PuzzlePanels, OnlyTheListedControlsReachTheOwner)
{
    PanelServicesInstalled services;
    RecordingOwner owner;

    struct Case
    {
        LayerPanelKind kind;
        std::vector<const char*> sliders, buttons;
    };
    const Case cases[] = {
        { LayerPanelKind::puzzleBackground, { "textureStrengthSlider", "textureScaleSlider", "bevelSizeSlider" }, {} },
        { LayerPanelKind::puzzleMultiSelect,
          { "tileRotationSlider", "imageShiftSlider", "tileLocationSlider" },
          { "tileRotationSliderButton", "imageShiftSliderButton", "tileLocationSliderButton" } },
        { LayerPanelKind::puzzleSelect,
          { "contrastSliderPro", "colorSliderPro", "curlSlider", "saturationSlider", "paperFadeSlider", "grainSlider" },
          { "bringToFrontButton", "sendToBackButton", "gridButton" } },
    };

    // Names that appear in none of the panels' lists. They stand for controls a panel does not
    // know and must not pass on.
    juce::Slider foreignSlider ("tileSizeSlider");
    juce::TextButton foreignButton ("cloneImageButton");
    for (const auto& k : cases)
    {
        std::unique_ptr<SxUIComponent> panel (getLayerPanelFactory()->createPanel (k.kind, owner));
        owner.reports.clear();
        auto* sliderListener = dynamic_cast<juce::Slider::Listener*> (panel.get());
        ASSERT_NE (sliderListener, nullptr);
        sliderListener->sliderValueChanged (&foreignSlider);
        // A null slider has to be ignored just like an unknown one, without a crash or a report.
        sliderListener->sliderValueChanged (nullptr);
        // The background case lists no buttons, and a panel need not be a button listener at all,
        // so a failed cast simply skips this part.
        if (auto* buttonListener = dynamic_cast<juce::Button::Listener*> (panel.get()))
        {
            buttonListener->buttonClicked (&foreignButton);
            for (auto* name : k.buttons)
                buttonListener->buttonClicked (find<juce::Button> (panel.get(), name));
        }
        // Checked before the listed sliders are sent. An unknown slider, the null one or the
        // unknown button getting through would already make the count too high.
        EXPECT_EQ (owner.reports.size(), (int) k.buttons.size());
        for (auto* name : k.sliders)
            sliderListener->sliderValueChanged (find<juce::Slider> (panel.get(), name));

        // Buttons come first because they were clicked first. For the multi-select panel this
        // gives three button names followed by three slider names.
        juce::StringArray expected;
        for (auto* name : k.buttons)
            expected.add (name);
        for (auto* name : k.sliders)
            expected.add (name);
        EXPECT_EQ (owner.reports, expected);

        // Every picker reports itself.
        owner.reports.clear();
        // Only panels that handle colour changes take this branch. The tables show one picker each
        // in the background and select panels and none in the multi-select panel.
        if (auto* picks = dynamic_cast<SxColorPickerCallback*> (panel.get()))
        {
            auto* picker = find<LayerColorPicker> (panel.get(), k.kind == LayerPanelKind::puzzleSelect
                                                                    ? "paperFadeColorPicker"
                                                                    : "tileBackgroundColorPicker");
            ASSERT_NE (picker, nullptr);
            picks->colorChanged (picker, 0xff0000ffu);
            // Exactly one entry is expected, the picker's own name, so a colour change is neither
            // lost nor reported twice.
            EXPECT_EQ (owner.reports, juce::StringArray (picker->getName()));
        }
    }
}

//==============================================================================
TEST (PuzzlePanels, CreatePanelsBuildsTheAdjustTabAndASecondCallReplacesThePanels)
{
    // The fixture's constructor has already called createPanels once. The checks up to the
    // stacking order look at that first set, and the explicit call near the end replaces it.
    PuzzleOnPhoto p;
    auto& l = *p.layer;
    ASSERT_FALSE (l.getPanelTabs().empty());
    auto* tab = l.getPanelTabs().front();
    EXPECT_EQ (tab->getName(), "Adjust");
    EXPECT_NE (tab->getHomeTabButton(), nullptr);

    ASSERT_NE (dynamic_cast<PhotoJoinerMainUI*> (l.mainPanel), nullptr);
    ASSERT_NE (dynamic_cast<PuzzlePiecesMultiSelectUI*> (l.multiSelectPanel), nullptr);
    ASSERT_NE (dynamic_cast<PuzzlePiecesSelectUI*> (l.selectPanel), nullptr);
    ASSERT_NE (dynamic_cast<PuzzlePiecesMainUI2*> (l.backgroundPanel), nullptr);
    // Before anything is selected the multi-select row is hidden by being fully transparent, so
    // isVisible alone would not describe it.
    EXPECT_EQ (l.multiSelectPanel->getAlpha(), 0.0f);

    p.render();
    // Tiles come from rendering, and at least three are needed so that selecting one or two is a
    // real part of the puzzle.
    ASSERT_GE (l.tiles.size(), 3u);
    // A row counts as shown only when it is both visible and practically opaque. The margin below
    // 1 allows for rounding in the stored alpha.
    const auto shown = [] (juce::Component* row) { return row->isVisible() && row->getAlpha() > 0.99f; };
    // One selected piece shows only the select row; from two on, the multi-select row joins it.
    p.selectFirst (1);
    EXPECT_FALSE (shown (l.multiSelectPanel));
    EXPECT_TRUE (shown (l.selectPanel));
    p.selectFirst (2);
    EXPECT_TRUE (shown (l.multiSelectPanel));

    // Converts to the tab's coordinates, so rows can be compared even if they do not share the
    // same parent.
    const auto top = [tab] (juce::Component* row) { return tab->getLocalArea (row, row->getLocalBounds()).getY(); };
    const auto bottom = [tab] (juce::Component* row)
    { return tab->getLocalArea (row, row->getLocalBounds()).getBottom(); };
    EXPECT_LT (top (l.mainPanel), top (l.multiSelectPanel));
    EXPECT_LT (top (l.multiSelectPanel), top (l.selectPanel));
    EXPECT_LT (top (l.selectPanel), top (l.backgroundPanel));
    // Both sides measure how far a row reaches past the start of the next one, negative for a gap.
    // The background row must sit 10 pixels closer: if the main row ended 5 pixels above the
    // multi-select row (-5), the select row would reach 5 pixels below the top of the background
    // row (+5).
    EXPECT_EQ (bottom (l.selectPanel) - top (l.backgroundPanel), bottom (l.mainPanel) - top (l.multiSelectPanel) + 10);

    // A SafePointer becomes null when its component is deleted. Plain pointers could not show that
    // the old panels are gone, and a new panel might even reuse an old address.
    juce::Component::SafePointer<juce::Component> before[] = { l.mainPanel, l.multiSelectPanel, l.selectPanel,
                                                               l.backgroundPanel };
    l.createPanels();
    for (auto& panel : before)
        EXPECT_EQ (panel.getComponent(), nullptr);
    EXPECT_NE (dynamic_cast<PuzzlePiecesSelectUI*> (l.selectPanel), nullptr);
}

// Checks both ways the button can learn about visibility: setVisible updates it at once, while a
// direct change of the field shows only after refreshPanels.
TEST (PuzzlePanels, VisibilityDecidesTheAutoGenerateButton)
{
    PuzzleOnPhoto p;
    auto* button = find<juce::Button> (p.layer->mainPanel, "autoGenerateButton");
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->isEnabled());
    p.layer->setVisible (false);
    EXPECT_FALSE (button->isEnabled());
    p.layer->setVisible (true);
    EXPECT_TRUE (button->isEnabled());

    p.layer->visible = false; // hidden without setVisible: the refresh follows it
    p.layer->refreshPanels();
    EXPECT_FALSE (button->isEnabled());
    p.layer->visible = true;
    p.layer->refreshPanels();
    EXPECT_TRUE (button->isEnabled());
}

TEST (PuzzlePanels, TheItemBackgroundRowFollowsTilesLeaveImage)
{
    PuzzleOnPhoto p;
    auto& l = *p.layer;
    auto* picker = find<juce::Component> (l.backgroundPanel, "tileBackgroundColorPicker");
    auto* label = find<juce::Label> (l.backgroundPanel, "label2");
    ASSERT_NE (picker, nullptr);
    ASSERT_NE (label, nullptr);
    EXPECT_FALSE (picker->isVisible());

    // Sets the flag by hand, so this part tests refreshPanels alone, without a render deciding the
    // value. The sequence covers showing, hiding and showing again.
    for (bool leaves : { true, false, true })
    {
        l.tilesLeaveImage = leaves;
        l.refreshPanels();
        EXPECT_EQ (picker->isVisible(), leaves);
        EXPECT_EQ (label->isVisible(), leaves);
    }

    // Real renders through the stack; the row follows once the render's panel update is delivered.
    const auto renderAndDeliver = [&] (const PixelRect* region)
    {
        // Without this the stack could reuse the layer's earlier result, and the flag would not be
        // worked out again.
        p.manager.invalidateFromLayer (&l, false);
        ASSERT_NE (p.manager.renderLayers (region, region != nullptr, false), nullptr);
        // The render only posts the panel update. Running the message loop delivers it, and a
        // check made before that would still see the old row.
        pumpFor (30);
    };
    renderAndDeliver (nullptr);
    ASSERT_FALSE (l.tiles.empty());
    EXPECT_FALSE (l.tilesLeaveImage) << "the generated pieces all show the photo";
    EXPECT_FALSE (picker->isVisible());

    // The first piece's photo moved off the photo: the piece shows its background.
    auto* piece = l.tiles.front();
    const auto home = piece->imagePlacement.center;
    // Two photo widths to the right is 960 pixels on the 480-pixel photo, so no part of the piece
    // can still lie over the picture. The update call makes the placement take in the new centre.
    piece->imagePlacement.center.x += (float) p.photo->getWidth() * 2.0f;
    piece->imagePlacement.update();
    renderAndDeliver (nullptr);
    EXPECT_TRUE (l.tilesLeaveImage);
    EXPECT_TRUE (picker->isVisible());
    EXPECT_TRUE (label->isVisible());

    // A partial render far from that piece keeps the row: the flag is kept per piece, not per region.
    const auto bounds = piece->getBounds();
    const float w = (float) p.photo->getWidth(), h = (float) p.photo->getHeight();
    // Picks a 40-pixel corner at the bottom on the side away from the piece. A piece starting in
    // the left half gets the right corner, x from 440 to 479 on a 480-pixel photo; otherwise the
    // left corner, 0 to 39, is used.
    const PixelRect far = bounds.left < w / 2.0f ? PixelRect (w - 40.0f, h - 40.0f, w - 1.0f, h - 1.0f)
                                                 : PixelRect (0.0f, h - 40.0f, 39.0f, h - 1.0f);
    // Confirms that the region really misses the piece. If a different cut made them overlap, the
    // partial render would include the piece and prove nothing about the kept flag.
    ASSERT_TRUE (far.right < bounds.left || far.left > bounds.right || far.top > bounds.bottom);
    renderAndDeliver (&far);
    EXPECT_TRUE (l.tilesLeaveImage);
    EXPECT_TRUE (picker->isVisible());

    // Back on the photo: the next render hides the row again.
    piece->imagePlacement.center = home;
    piece->imagePlacement.update();
    renderAndDeliver (nullptr);
    EXPECT_FALSE (l.tilesLeaveImage);
    EXPECT_FALSE (picker->isVisible());
    EXPECT_FALSE (label->isVisible());
}

//==============================================================================
TEST (PuzzlePanels, BoundSlidersWriteTheLayerAndSurviveSaveAndLoad)
{
    // Follows three values from the slider into the layer, through saving into a fresh layer, and
    // back from the layer to the slider.
    PuzzleOnPhoto p;
    auto& l = *p.layer;
    auto* bevel = find<SxLabelSliderPro> (l.backgroundPanel, "bevelSizeSlider");
    auto* scale = find<SxLabelSliderPro> (l.backgroundPanel, "textureScaleSlider");
    auto* strength = find<SxLabelSliderPro> (l.backgroundPanel, "textureStrengthSlider");
    ASSERT_NE (bevel, nullptr);
    ASSERT_NE (scale, nullptr);
    ASSERT_NE (strength, nullptr);

    // Typed in percent: the maximum is 1.
    RecordingOwner owner;
    // From here on the panel reports to the recorder instead of its earlier owner. The values
    // still arrive in the layer, so they get there through the slider's binding and not through
    // the owner's report.
    dynamic_cast<SxUIComponent*> (l.backgroundPanel)->ownerCallback = &owner;
    // Acts as if 50 had been typed into the number field: 50 percent of the maximum of 1 is stored
    // as 0.5, and the owner hears of it once.
    bevel->numberEditingFinished ("50", 50);
    EXPECT_FLOAT_EQ (l.bevelSize, 0.5f);
    EXPECT_EQ (owner.reports, juce::StringArray ("bevelSizeSlider"));
    scale->slider->setValue (0.73, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (l.paperTextureScale, 0.73f);
    strength->slider->setValue (0.12, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (l.paperTexture, 0.12f);

    SxPropertySet set;
    l.saveProperties (set, {});
    // A separate layer that never saw the sliders, so the values it holds after loading can only
    // have come from the property set or its own defaults.
    PuzzlePiecesPro loaded;
    loaded.loadProperties (set, {});
    EXPECT_FLOAT_EQ (loaded.bevelSize, 0.5f);
    EXPECT_FLOAT_EQ (loaded.paperTextureScale, 0.73f);
    EXPECT_FLOAT_EQ (loaded.paperTexture, 0.12f);

    // The model changed elsewhere: the refresh shows it.
    l.bevelSize = 0.2f;
    l.refreshPanels();
    EXPECT_FLOAT_EQ ((float) bevel->slider->getValue(), 0.2f);
}

TEST (PuzzlePanels, LayerValuesOutOfRangeShowClampedAndAreNotWrittenBack)
{
    PuzzleOnPhoto p;
    auto& l = *p.layer;
    // NaN compares false with everything, so a clamp written as plain comparisons could let it
    // through. The slider is expected to show 0 for it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        float* field;
        float stored;
        // What the slider shows is limited to 0..1: 3.5 becomes 1 and -2 becomes 0. The stored
        // column is what the layer must still contain afterwards.
        double shown;
    } cases[] = { { "textureStrengthSlider", &l.paperTexture, 3.5f, 1.0 },
                  { "textureScaleSlider", &l.paperTextureScale, nan, 0.0 },
                  { "bevelSizeSlider", &l.bevelSize, -2.0f, 0.0 } };
    // Stores all the values before the one refresh, so each row is checked after the same update.
    for (const auto& c : cases)
        *c.field = c.stored;
    l.refreshPanels();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* row = find<SxLabelSliderPro> (l.backgroundPanel, c.name);
        ASSERT_NE (row, nullptr);
        EXPECT_DOUBLE_EQ (row->slider->getValue(), c.shown);
        // Compares the bytes because NaN is not equal to itself and an ordinary comparison would
        // fail even on an untouched field. It also shows that the refresh did not write the
        // limited value back.
        EXPECT_EQ (std::memcmp (c.field, &c.stored, sizeof (float)), 0) << *c.field;
    }
}

// The number field shows the value times one hundred, sign included. Both ends are set through the
// row itself, which shows that neither is cut off by a range starting at 0.
TEST (PuzzlePanels, SaturationShowsPlusMinusHundredAndTakesBothEnds)
{
    PuzzleOnPhoto p;
    auto* saturation = find<SxLabelSliderPro> (p.layer->selectPanel, "saturationSlider");
    ASSERT_NE (saturation, nullptr);
    for (const auto& [value, shown] : { std::pair { -1.0, "-100" }, std::pair { 1.0, "100" } })
    {
        saturation->setValue (value, juce::sendNotificationSync);
        EXPECT_EQ (saturation->slider->getValue(), value);
        EXPECT_EQ (saturation->numberField->numberLabel->getText(), shown);
    }
}

TEST (PuzzlePanels, PerPieceSlidersReachEverySelectedPieceOnce)
{
    PuzzleOnPhoto p;
    p.render();
    auto& l = *p.layer;
    ASSERT_GE (l.tiles.size(), 4u);
    p.selectFirst (3);

    // Pairs each slider with the tile member it must change, so one loop can check all six. A
    // slider wired to the wrong member fails under its own name.
    const std::pair<const char*, float PhotoJoinerPlacement::*> fields[] = {
        { "contrastSliderPro", &PhotoJoinerPlacement::contrastVariation },
        { "colorSliderPro", &PhotoJoinerPlacement::colorVariation },
        { "curlSlider", &PhotoJoinerPlacement::curl },
        { "saturationSlider", &PhotoJoinerPlacement::saturation },
        { "paperFadeSlider", &PhotoJoinerPlacement::paperFade },
        { "grainSlider", &PhotoJoinerPlacement::grain },
    };
    auto* listener = dynamic_cast<juce::Slider::Listener*> (l.selectPanel);
    // The fourth tile is not selected. Its grain is noted before any slider moves, to show that
    // the changes stay within the selection.
    const float untouched = l.tiles[3]->grain;
    for (const auto& [name, field] : fields)
    {
        SCOPED_TRACE (name);
        auto* slider = find<juce::Slider> (l.selectPanel, name);
        ASSERT_NE (slider, nullptr);
        const int undos = p.host.pushUndoStateCount;
        // Set silently, so the explicit listener call below is the only notification. Otherwise
        // one change could reach the layer twice and spoil the undo count.
        slider->setValue (0.42, juce::dontSendNotification);
        listener->sliderValueChanged (slider);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ (l.tiles[i]->*field, 0.42f);
        // One undo step for the whole selection, not one for each of the three pieces.
        EXPECT_EQ (p.host.pushUndoStateCount, undos + 1);
    }
    EXPECT_FLOAT_EQ (l.tiles[3]->grain, untouched);
}

// Apply must work again without the slider being moved in between, and the second press must start
// from where the first one left the piece.
TEST (PuzzlePanels, LocationApplyPressedTwiceShiftsTwice)
{
    PuzzleOnPhoto p;
    p.render();
    auto& l = *p.layer;
    ASSERT_GE (l.tiles.size(), 3u);
    p.selectFirst (3);
    // Moving the slider stores the amount in the layer; the pieces are shifted by the button
    // presses further down.
    find<juce::Slider> (l.multiSelectPanel, "tileLocationSlider")->setValue (0.9, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (l.tileLocationShiftAmount, 0.9f);

    auto* apply = find<juce::Button> (l.multiSelectPanel, "tileLocationSliderButton");
    ASSERT_NE (apply, nullptr);
    // Starts with the untouched centre and gains one entry per press, so each press is compared
    // with the position just before it and not only with the start.
    std::vector<QuadPoint> centres { l.tiles[0]->center };
    for (int i = 0; i < 2; ++i)
    {
        dynamic_cast<juce::Button::Listener*> (l.multiSelectPanel)->buttonClicked (apply);
        centres.push_back (l.tiles[0]->center);
    }
    // A press counts as a shift if either coordinate changed, so a purely horizontal or vertical
    // move is accepted too.
    EXPECT_FALSE (centres[0].x == centres[1].x && centres[0].y == centres[1].y);
    EXPECT_FALSE (centres[1].x == centres[2].x && centres[1].y == centres[2].y);
}

TEST (PuzzlePanels, FrontBackAndGridActOnClick)
{
    PuzzleOnPhoto p;
    p.render();
    auto& l = *p.layer;
    ASSERT_GE (l.tiles.size(), 3u);
    auto* listener = dynamic_cast<juce::Button::Listener*> (l.selectPanel);

    auto* first = l.tiles[0];
    // The selection belongs to the piece and not to its index, so the same piece stays selected
    // while the buttons move it through the list.
    p.selectFirst (1);
    listener->buttonClicked (find<juce::Button> (l.selectPanel, "bringToFrontButton"));
    // The front is the end of the tile list and the back is its beginning.
    EXPECT_EQ (l.tiles.back(), first);
    listener->buttonClicked (find<juce::Button> (l.selectPanel, "sendToBackButton"));
    EXPECT_EQ (l.tiles.front(), first);

    // The original centre is a member of the puzzle placement, so the general tile pointer is cast
    // first.
    auto* piece = dynamic_cast<PuzzlePiecesPlacement*> (first);
    ASSERT_NE (piece, nullptr);
    // Moves the piece 40 right and 25 down from its original place, so a grid button that did
    // nothing would leave a visible difference. The button acts on selected pieces, and this one
    // is still selected from above.
    piece->center = QuadPoint (piece->originalCenter.x + 40.0f, piece->originalCenter.y + 25.0f);
    piece->update();
    listener->buttonClicked (find<juce::Button> (l.selectPanel, "gridButton"));
    EXPECT_FLOAT_EQ (piece->center.x, piece->originalCenter.x);
    EXPECT_FLOAT_EQ (piece->center.y, piece->originalCenter.y);
}
