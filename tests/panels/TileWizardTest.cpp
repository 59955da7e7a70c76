// The collage's auto-generate wizard over a real collage layer on coffee.png: opening from the main
// panel, the popover's layout, each control's field, the reset, grid, shape, aspect and colour rules,
// closing, and what a layer that goes away leaves behind.

#include "TileWizardSupport.h"

#include "toolkit/EditableNumber.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxImageComponent.h"

#include <cmath>
#include <set>

using namespace tessaly::test;

namespace
{
// Names a component's type for the layout tables. The first cast that fits decides, so a class
// derived from another one in this chain has to be asked about before its base. A null pointer
// fails all the casts and gives "component".
juce::String kindOf (juce::Component* c)
{
    if (dynamic_cast<SxLabelSliderPro*> (c) != nullptr)
        return "SxLabelSliderPro";
    if (dynamic_cast<SxLabelSlider*> (c) != nullptr)
        return "SxLabelSlider";
    // The tables use the text "SxColorPicker" for this class, so the returned name differs from
    // the C++ one.
    if (dynamic_cast<LayerColorPicker*> (c) != nullptr)
        return "SxColorPicker";
    if (dynamic_cast<GenericImageList*> (c) != nullptr)
        return "GenericImageList";
    if (dynamic_cast<SxImageButton*> (c) != nullptr)
        return "SxImageButton";
    if (dynamic_cast<SxImageComponent*> (c) != nullptr)
        return "SxImageComponent";
    if (dynamic_cast<SxScroller*> (c) != nullptr)
        return "SxScroller";
    if (dynamic_cast<juce::Label*> (c) != nullptr)
        return "label";
    return "component";
}

// The text a user reads on a control, or an empty string for pictures, buttons, scrollers and
// colour pickers, which the tables list with an empty caption.
juce::String captionOf (juce::Component* c)
{
    if (auto* s = dynamic_cast<SxLabelSliderPro*> (c))
        return s->captionLabel->getText();
    // This kind of slider can lack a caption label, so the pointer is tested first; the Pro
    // slider's label is used without a test.
    if (auto* s = dynamic_cast<SxLabelSlider*> (c))
        return s->captionLabel != nullptr ? s->captionLabel->getText() : juce::String();
    if (auto* l = dynamic_cast<GenericImageList*> (c))
        return l->title;
    if (auto* l = dynamic_cast<juce::Label*> (c))
        return l->getText();
    return {};
}

// One row of a layout table. The row's place in the table is the child's index in its parent, so
// the tables also pin the order in which the children are stacked.
struct Expected
{
    const char* name;
    const char* kind;
    const char* caption;
    // Relative to the parent, so controls inside the scroller are measured from the scrolled
    // component's corner.
    juce::Rectangle<int> bounds;
    double minimum = 0.0, maximum = 0.0; // a slider's range; 0..0 for none
};

void expectChildren (juce::Component& parent, const std::vector<Expected>& expected)
{
    // A wrong count ends this helper, which keeps the loop from asking for a child that is not
    // there. It ends the helper alone; the calling test goes on.
    ASSERT_EQ (parent.getNumChildComponents(), (int) expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto* c = parent.getChildComponent ((int) i);
        SCOPED_TRACE (e.name);
        // These checks do not stop at a failure, so one run reports all the rows that are off,
        // each with its name from the trace.
        EXPECT_EQ (c->getName(), e.name);
        EXPECT_EQ (kindOf (c), e.kind);
        EXPECT_EQ (captionOf (c), e.caption);
        EXPECT_EQ (c->getBounds(), e.bounds);
        // The range is compared for slider rows; for other kinds the row's 0..0 is not looked at.
        if (auto* row = dynamic_cast<SxSlider*> (c))
        {
            EXPECT_EQ (row->slider->getMinimum(), e.minimum);
            EXPECT_EQ (row->slider->getMaximum(), e.maximum);
        }
    }
}
} // namespace

//==============================================================================
TEST (TileWizard, AutoGenerateOpensTheWizardInASlideInAndChangesNothing)
{
    WizardOnCollage w;
    const auto tilesBefore = tileLayout (*w.layer);
    const auto settingsBefore = fieldsOf (*w.layer->settings);
    // With no tiles, the comparison after opening would hold without showing anything.
    ASSERT_FALSE (tilesBefore.empty());
    const int undos = w.undos(), renders = w.renders();

    ASSERT_NE (w.open(), nullptr);
    ASSERT_NE (w.slideIn, nullptr);
    EXPECT_EQ (w.slideIn->getName(), "textSxSlideInComponent");
    EXPECT_EQ (w.slideIn->getParentComponent(), w.toolkitHost->getEffectControlComponent());
    EXPECT_EQ (w.slideIn->getPanel()->getTitle(), "Auto Generate");
    auto* apply = dynamic_cast<SxThreeImageButton*> (w.slideIn->getCloseButton());
    ASSERT_NE (apply, nullptr);
    EXPECT_EQ (apply->caption, "Apply");
    EXPECT_EQ (w.wizard->getParentComponent(), w.slideIn->getContentHolder());
    // The wizard holds the layer's own record and not a copy, so what a control writes is in the
    // layer's settings at once.
    EXPECT_EQ (w.wizard->settings, w.layer->settings.get());
    // The layer has several base classes, and a base part can have another address than the whole
    // object. The cast makes both sides pointers to the same base before they are compared.
    EXPECT_EQ (w.wizard->delegate, static_cast<PhotoJoinerGenerateTilesDelegate*> (w.layer));
    EXPECT_EQ (w.slideIn->callback, static_cast<SxSlideInComponentCallback*> (w.layer));

    // Gives work that opening may have queued a chance to run before the layer is found unchanged.
    pumpFor (50);
    EXPECT_EQ (tileLayout (*w.layer), tilesBefore);
    EXPECT_EQ (fieldsOf (*w.layer->settings), settingsBefore);
    EXPECT_EQ (w.undos(), undos);
    EXPECT_EQ (w.renders(), renders);
    EXPECT_EQ (w.layer->generations, 0);
}

TEST (TileWizard, PopoverLayoutHoldsTheTitleStripAndTheControlTable)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    auto& p = w.popover();
    // A fixed size makes the numbers below independent of the window. The scroller gets what the
    // title strip leaves: it starts at 72, and 600 - 72 is its height of 528.
    w.wizard->setSize (253, 600);

    EXPECT_EQ (w.wizard->getWidth(), 253);
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 253, 600));
    ASSERT_EQ (p.getNumChildComponents(), 1);
    EXPECT_EQ (p.mainTab->getName(), "mainTab");
    EXPECT_EQ (p.mainTab->getBounds(), juce::Rectangle<int> (0, 0, 253, 600));

    expectChildren (*p.mainTab, {
                                    { "sxImageComponent", "SxImageComponent", "", { 8, 26, 254, 47 } },
                                    { "resetImageButton", "SxImageButton", "", { 95, 31, 24, 24 } },
                                    { "gridImageButton", "SxImageButton", "", { 151, 30, 24, 24 } },
                                    { "label2", "label", "Photo Variation", { 86, -6, 106, 40 } },
                                    { "sxScroller", "SxScroller", "", { 0, 72, 253, 528 } },
                                });

    auto* scroller = p.scroller;
    EXPECT_EQ (scroller->getViewedComponent(), p.scrollerInsideComponent);
    EXPECT_EQ (p.scrollerInsideComponent->getName(), "scrollerInsideComponent");
    EXPECT_EQ (p.scrollerInsideComponent->getBounds(), juce::Rectangle<int> (0, 0, 243, 510));
    EXPECT_EQ (scroller->getScrollBarThickness(), 8);
    // The content is 510 high and the view 528, so nothing has to scroll at this size; the
    // vertical bar is expected to be switched on all the same.
    EXPECT_TRUE (scroller->isVerticalScrollBarShown());
    EXPECT_FALSE (scroller->isHorizontalScrollBarShown());
    EXPECT_FALSE (scroller->scrollsHorizontally);

    // The Pro sliders carry their own caption. The two plain ones have an empty one and a separate
    // label beside them: label5 for the photo size and label3 for the paper fade. Saturate is the
    // one slider that runs from -1 to 1; the others run from 0 to 1.
    expectChildren (
        *p.scrollerInsideComponent,
        {
            { "label5", "label", "Photo Size", { -2, 20, 83, 24 } },
            { "photoSizeSlider", "SxLabelSlider", "", { 75, 10, 118, 40 }, 0.0, 1.0 },
            { "aspectImageList", "GenericImageList", "Photo Aspect", { 209, 15, 24, 24 } },
            { "extraTilesSlider", "SxLabelSliderPro", "Photo Volume", { 0, 44, 235, 24 }, 0.0, 1.0 },
            { "seedSliderPro", "SxLabelSliderPro", "Variation", { 0, 73, 235, 24 }, 0.0, 1.0 },
            { "photoShiftSlider", "SxLabelSliderPro", "Photo Shift", { 0, 99, 235, 24 }, 0.0, 1.0 },
            { "sizeShiftSliderPro", "SxLabelSliderPro", "Size Shift", { 0, 127, 235, 24 }, 0.0, 1.0 },
            { "rotationSliderPro", "SxLabelSliderPro", "Rotation", { 0, 155, 235, 24 }, 0.0, 1.0 },
            { "sizeChangeSliderPro", "SxLabelSliderPro", "Image Shift", { 0, 183, 235, 24 }, 0.0, 1.0 },
            { "variationSliderPro", "SxLabelSliderPro", "Exposure", { 0, 213, 235, 24 }, 0.0, 1.0 },
            { "paperFadeSlider", "SxLabelSlider", "", { 75, 239, 118, 40 }, 0.0, 1.0 },
            { "paperFadeColorPicker", "SxColorPicker", "", { 209, 245, 24, 24 } },
            { "label3", "label", "Exp. Color", { -2, 249, 83, 24 } },
            { "colorSliderPro", "SxLabelSliderPro", "Colorize", { 0, 278, 235, 24 }, 0.0, 1.0 },
            { "saturateShiftSlider", "SxLabelSliderPro", "Saturate", { 0, 307, 235, 24 }, -1.0, 1.0 },
            { "curlSlider", "SxLabelSliderPro", "Curl", { 0, 337, 235, 24 }, 0.0, 1.0 },
            { "paperTextureSlider", "SxLabelSliderPro", "Texture", { 0, 365, 235, 24 }, 0.0, 1.0 },
            { "paperTextureScaleSlider", "SxLabelSliderPro", "Texture Scale", { 0, 393, 235, 24 }, 0.0, 1.0 },
            { "grainSlider", "SxLabelSliderPro", "Film Grain", { 0, 421, 235, 24 }, 0.0, 1.0 },
            { "sxImageComponent2", "SxImageComponent", "", { 6, 454, 235, 2 } },
            { "shapeImageList", "GenericImageList", "Tile Shapes", { 199, 464, 35, 35 } },
            { "conformToShapeLabel", "label", "Conform to Shape", { 88, 471, 106, 24 } },
        });

    // The pictures are the wizard's own, drawn at half their pixel size.
    auto* strip = find<SxImageComponent> (p.mainTab, "sxImageComponent");
    EXPECT_EQ (strip->getImage().getBounds(), juce::Rectangle<int> (0, 0, 508, 94));
    EXPECT_TRUE (p.resetImageButton->getNormalImage().isValid());
    EXPECT_TRUE (p.gridImageButton->getNormalImage().isValid());
    // Images compare by the pixel data they share, so this shows that the two buttons were not
    // given the same picture.
    EXPECT_NE (p.resetImageButton->getNormalImage(), p.gridImageButton->getNormalImage());
}

TEST (TileWizard, EachSliderWritesExactlyItsFieldAndRegeneratesOnceAtItsReport)
{
    struct Binding
    {
        const char* slider;
        const char* field;
        double value;
    };
    // Several slider names differ from the field they drive, such as sizeChangeSliderPro, which
    // writes imageShift. The values differ from row to row, so a slider wired to another one's
    // field shows up.
    const Binding bindings[] = {
        { "photoSizeSlider", "tileSize", 0.61 },
        { "extraTilesSlider", "extraTiles", 0.37 },
        { "seedSliderPro", "seed", 0.42 },
        { "photoShiftSlider", "photoShift", 0.23 },
        { "sizeShiftSliderPro", "tileSizeShift", 0.31 },
        { "rotationSliderPro", "tileRotation", 0.44 },
        { "sizeChangeSliderPro", "imageShift", 0.52 },
        { "variationSliderPro", "imageVariation", 0.66 },
        { "paperFadeSlider", "paperFade", 0.71 },
        { "colorSliderPro", "colorVariation", 0.19 },
        { "saturateShiftSlider", "saturateShift", -0.4 },
        { "curlSlider", "curl", 0.27 },
        { "paperTextureSlider", "paperTexture", 0.83 },
        { "paperTextureScaleSlider", "paperTextureScale", 0.12 },
        { "grainSlider", "grain", 0.58 },
    };
    // Ties the table to the popover's own list of sliders: one added there without a row here
    // fails the test.
    ASSERT_EQ (std::size (bindings), (size_t) PhotoJoinerGenerateTilesWizardPopoverUI::sliderNames().size());

    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);

    // The rows share one wizard, so the record and the counters are read afresh for each row and
    // earlier edits drop out of the comparison.
    for (const auto& b : bindings)
    {
        SCOPED_TRACE (b.slider);
        auto* row = w.slider (b.slider);
        ASSERT_NE (row, nullptr);
        auto before = fieldsOf (*w.layer->settings);
        const int generations = w.layer->generations, undos = w.undos(), renders = w.renders();

        auto* pro = dynamic_cast<SxLabelSliderPro*> (row);
        if (pro != nullptr)
        {
            // Drag steps write the field and regenerate nothing; the end of the drag regenerates once.
            row->slider->setValue (b.value * 0.5, juce::sendNotificationSync);
            row->slider->setValue (b.value, juce::sendNotificationSync);
            pumpFor (20);
            // Pumped first, so a regeneration that a drag step had merely queued would be counted
            // here.
            EXPECT_EQ (w.layer->generations, generations);
            // Setting a value in code involves no mouse, so the end of the drag has to be
            // signalled by hand.
            pro->sliderDragEnded (row->slider);
        }
        else
        {
            // A plain slider tells its listeners once, after the release, of the changed value.
            row->slider->setValue (b.value, juce::sendNotificationSync);
        }
        pumpFor (20);

        auto after = fieldsOf (*w.layer->settings);
        // The expected value goes through float and six decimals just as fieldsOf() does. Both
        // sides of 0.61 are thus rounded alike and can be compared as text.
        EXPECT_EQ (after[b.field], juce::String ((float) b.value, 6).toStdString());
        after.erase (b.field);
        before.erase (b.field);
        after.erase ("tileShape"); // the layer writes the list's shape at each generation
        before.erase ("tileShape");
        // With the slider's own field taken out, the rest of the record must be as it was, which
        // catches a slider that writes a second field.
        EXPECT_EQ (after, before);
        EXPECT_EQ (w.layer->generations, generations + 1);
        EXPECT_EQ (w.undos(), undos + 1);
        EXPECT_EQ (w.renders(), renders + 1);
    }
    EXPECT_FALSE (w.layer->applyFlags.contains (true)) << "the wizard only ever previews";
}

TEST (TileWizard, ATypedNumberRegeneratesOnceAndIsReadAsPercent)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    auto* volume = dynamic_cast<SxLabelSliderPro*> (w.slider ("extraTilesSlider"));
    ASSERT_NE (volume, nullptr);
    w.layer->settings->extraTiles = 0.0f;
    // Lays out the starting tiles with a volume of 0. This goes straight to the layer and not
    // through generateFromWizard(), so the count of generations stays at 0 and the typed number
    // accounts for the 1 expected below.
    w.layer->generateTiles();
    const auto cellsBefore = w.layer->tiles.size();

    auto& field = *volume->numberField;
    // The text is set without a change message; losing the focus is what makes the field take it.
    // A typed 35 then arrives in the record as 0.35 while the label keeps showing 35.
    field.editor->setText ("35", false);
    field.textEditorFocusLost (*field.editor);
    pumpFor (30);

    EXPECT_FLOAT_EQ (w.layer->settings->extraTiles, 0.35f);
    EXPECT_EQ (w.layer->generations, 1);
    EXPECT_EQ (volume->numberField->numberLabel->getText(), "35");
    EXPECT_GT (w.layer->tiles.size(), cellsBefore) << "a larger volume lays out more tiles";
}

TEST (TileWizard, ResetMakesALooseRandomLayoutAndKeepsSizeRatioScaleAndShape)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    auto& s = *w.layer->settings;
    // The fields are moved away from the values a reset gives, so a field it forgets is noticed.
    // Ratio, size and texture scale get values of their own because they must survive.
    s.tileRatio = 1;
    s.tileSize = 0.3f;
    s.paperTextureScale = 0.77f;
    s.imageVariation = s.colorVariation = s.imageShift = s.tileRotation = s.photoShift = 0.5f;
    s.saturateShift = -0.5f;
    s.paperFadeColor = { 255, 10, 20, 30 };
    const auto shapeBefore = s.tileShape;

    // Draws the two numbers in the order the reset takes them, volume first and seed second, then
    // seeds again so the reset meets the same sequence. An extra draw or a swapped order in the
    // reset would break the two comparisons.
    seedSystemRandom (4242);
    const float r = systemRandomFloat(), newSeed = systemRandomFloat();
    seedSystemRandom (4242);
    w.popover().resetImageButton->triggerClick();
    pumpFor (30);

    // The draw is halved to keep the layout loose: a draw of 0.6 gives a volume of 0.3, and the
    // result stays below 0.5.
    EXPECT_FLOAT_EQ (s.extraTiles, r * 0.5f);
    EXPECT_GE (s.extraTiles, 0.0f);
    EXPECT_LT (s.extraTiles, 0.5f);
    EXPECT_FLOAT_EQ (s.seed, newSeed);
    for (float v : { s.tileSizeShift, s.imageVariation, s.colorVariation, s.imageShift, s.saturateShift, s.tileRotation,
                     s.photoShift })
        EXPECT_EQ (v, 0.0f);
    EXPECT_FLOAT_EQ (s.curl, 0.1f);
    EXPECT_FLOAT_EQ (s.paperTexture, 0.1f);
    EXPECT_FLOAT_EQ (s.grain, 0.4f);
    EXPECT_FLOAT_EQ (s.paperFade, 0.15f);
    EXPECT_EQ (s.paperFadeColor.toPixel(), 0xFFFFFFFFu);
    EXPECT_EQ (s.tileRatio, 1);
    EXPECT_FLOAT_EQ (s.tileSize, 0.3f);
    EXPECT_FLOAT_EQ (s.paperTextureScale, 0.77f);
    EXPECT_EQ (s.tileShape, shapeBefore);
    EXPECT_EQ (w.layer->generations, 1);
    // A plain 1 will do, as this host is new and nothing was reported before the click.
    EXPECT_EQ (w.undos(), 1);

    // The sliders and the swatch show the new values.
    EXPECT_NEAR (w.slider ("curlSlider")->slider->getValue(), 0.1, 1e-6);
    EXPECT_NEAR (w.slider ("paperFadeSlider")->slider->getValue(), 0.15, 1e-6);
    EXPECT_NEAR (w.slider ("extraTilesSlider")->slider->getValue(), s.extraTiles, 1e-6);
    EXPECT_EQ (w.slider ("rotationSliderPro")->slider->getValue(), 0.0);
    EXPECT_EQ (w.popover().paperFadeColorPicker->getColorValue().toPixel(), 0xFFFFFFFFu);

    EXPECT_TRUE (w.writeCollage ("tile-wizard-reset.png").existsAsFile());
}

TEST (TileWizard, GridMakesATightGridAndKeepsTheLooks)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    auto& s = *w.layer->settings;
    s.tileSizeShift = s.imageShift = s.tileRotation = s.photoShift = 0.6f;
    s.imageVariation = 0.3f;
    s.colorVariation = 0.2f;
    s.curl = 0.4f;
    s.grain = 0.1f;
    // Taken after the edits above, so it holds the looks the grid has to leave alone, such as a
    // curl of 0.4 and a grain of 0.1.
    auto before = fieldsOf (s);

    // The grid takes one random number, for the seed; its volume is fixed at 0.9, unlike the
    // reset's random one.
    seedSystemRandom (7);
    const float newSeed = systemRandomFloat();
    seedSystemRandom (7);
    w.popover().gridImageButton->triggerClick();
    pumpFor (30);

    EXPECT_FLOAT_EQ (s.seed, newSeed);
    EXPECT_FLOAT_EQ (s.extraTiles, 0.9f);
    for (float v : { s.tileSizeShift, s.imageShift, s.tileRotation, s.photoShift })
        EXPECT_EQ (v, 0.0f);
    auto after = fieldsOf (s);
    // The fields a grid may change, together with the shape, which the layer writes at each
    // generation. What is left must match the record from before the click.
    for (const char* changed :
         { "seed", "extraTiles", "tileSizeShift", "imageShift", "tileRotation", "photoShift", "tileShape" })
    {
        after.erase (changed);
        before.erase (changed);
    }
    EXPECT_EQ (after, before);
    EXPECT_EQ (w.layer->generations, 1);
    EXPECT_NEAR (w.slider ("extraTilesSlider")->slider->getValue(), 0.9, 1e-6);

    // A grid: every column shares one x, since nothing shifts the tiles.
    std::set<float> xs;
    // The set keeps one entry per exact x, so tiles in one column count once. With 40 tiles, at
    // most 20 different values may remain, or two tiles per column on average.
    for (auto* t : w.layer->tiles)
        xs.insert (t->center.x);
    EXPECT_LE (xs.size() * 2, w.layer->tiles.size());

    EXPECT_TRUE (w.writeCollage ("tile-wizard-grid.png").existsAsFile());
}

TEST (TileWizard, ShapePicksSetSizeAndVolumeAndTheLayerTakesTheShape)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    auto& s = *w.layer->settings;
    auto& shapes = *w.popover().shapeImageList;
    // The indices are looked up by name, so the test does not depend on the order of the shapes. A
    // missing shape gives -1 and stops the test before it is used as an index.
    const int none = shapeIndex ("00_shape"), heart = shapeIndex ("Heart");
    ASSERT_GE (none, 0);
    ASSERT_GE (heart, 0);

    s.tileSize = 0.4f;
    s.extraTiles = 0.2f;
    // Picking "00_shape" is still a pick and regenerates once, but it leaves size and volume as
    // they were; picking the heart sets them to 0.05 and 0.8.
    WizardOnCollage::pick (shapes, none);
    EXPECT_FLOAT_EQ (s.tileSize, 0.4f);
    EXPECT_FLOAT_EQ (s.extraTiles, 0.2f);
    EXPECT_EQ (s.tileShape, "00_shape");
    EXPECT_EQ (w.layer->generations, 1);

    WizardOnCollage::pick (shapes, heart);
    EXPECT_FLOAT_EQ (s.tileSize, 0.05f);
    EXPECT_FLOAT_EQ (s.extraTiles, 0.8f);
    EXPECT_NEAR (w.slider ("photoSizeSlider")->slider->getValue(), 0.05, 1e-6);
    EXPECT_NEAR (w.slider ("extraTilesSlider")->slider->getValue(), 0.8, 1e-6);
    EXPECT_EQ (s.tileShape, "Heart");
    EXPECT_EQ (w.layer->generations, 2);
    EXPECT_EQ (w.undos(), 2);

    // Opening and closing without a pick reports nothing; the same shape picked again is a real pick.
    s.tileSize = 0.1f;
    // The size of 0.1 set just before serves as a marker: it stays when the list closes without a
    // pick and goes back to 0.05 when the heart is picked again.
    openAndSettle (shapes);
    shapes.closeList();
    finishClosing (shapes);
    pumpFor (30);
    EXPECT_EQ (w.layer->generations, 2);
    EXPECT_FLOAT_EQ (s.tileSize, 0.1f);
    WizardOnCollage::pick (shapes, heart);
    EXPECT_EQ (w.layer->generations, 3);
    EXPECT_FLOAT_EQ (s.tileSize, 0.05f);

    // The heart leaves out the cells outside it: fewer tiles than the same layout without a shape.
    const auto inHeart = w.layer->tiles.size();
    EXPECT_GT (inHeart, 0u);
    // The shape is cleared in the record and the tiles are laid out directly, so the comparison
    // differs in the shape alone and the generation count is left out of it.
    s.tileShape = {};
    w.layer->generateTiles();
    // At least 15 percent must be missing: of 200 tiles without a shape, fewer than 170 may remain
    // in the heart.
    EXPECT_LT ((double) inHeart, 0.85 * (double) w.layer->tiles.size());
    s.tileShape = "Heart";
    w.layer->generateTiles();
    // The same record gives the same number of tiles again, so a layout can be repeated from its
    // settings.
    EXPECT_EQ (w.layer->tiles.size(), inHeart);
    EXPECT_TRUE (w.writeCollage ("tile-wizard-heart.png").existsAsFile());
}

TEST (TileWizard, AspectPickSetsTheRatioAndBadIndicesAreIgnored)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    auto& s = *w.layer->settings;

    WizardOnCollage::pick (*w.popover().aspectImageList, 2);
    EXPECT_EQ (s.tileRatio, 2);
    EXPECT_EQ (w.layer->generations, 1);
    ASSERT_FALSE (w.layer->tiles.empty());
    // Ratio 2 gives tiles that are higher than wide; the first tile is enough to tell.
    EXPECT_GT (w.layer->tiles.front()->scale.y, w.layer->tiles.front()->scale.x) << "tall tiles";

    // Opened and closed without a pick: nothing.
    const int undos = w.undos();
    openAndSettle (*w.popover().aspectImageList);
    w.popover().aspectImageList->closeList();
    finishClosing (*w.popover().aspectImageList);
    pumpFor (30);
    EXPECT_EQ (w.layer->generations, 1);
    EXPECT_EQ (w.undos(), undos);

    const auto before = fieldsOf (s);
    const int shapes = getResourceItemNames ("Shapes", false).size();
    // Handed straight to the wizard, past the list. The valid aspects are 0 to 2, so 3 is the
    // first index beyond the end, as the number of shapes is for the shape list below.
    for (int bad : { -1, 3, 99 })
        w.wizard->imageListSelectionChanged (w.popover().aspectImageList, bad);
    for (int bad : { -1, shapes, 1000 })
        w.wizard->imageListSelectionChanged (w.popover().shapeImageList, bad);
    EXPECT_EQ (fieldsOf (s), before);
    EXPECT_EQ (w.layer->generations, 1);
}

TEST (TileWizard, TheFadeColourIsInTheRecordWhenItsOneRegenerationRuns)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    auto* picker = w.popover().paperFadeColorPicker;

    picker->buttonClicked (picker);
    ASSERT_NE (picker->callOut, nullptr);
    for (auto colour : { juce::Colour (200, 10, 10), juce::Colour (12, 34, 56) })
    {
        // The selector is kept quiet and the picker's callback is called by hand, so both colours
        // arrive as separate changes. Posted messages could have been merged into one.
        picker->getSelector()->setCurrentColour (colour, juce::dontSendNotification);
        picker->changeListenerCallback (picker->getSelector());
    }
    EXPECT_EQ (w.layer->generations, 0) << "live changes in the call-out report nothing";
    picker->closeSelector();
    // The call-out closes through messages, so the test waits for the pointer to clear and then
    // pumps once more for the report.
    pumpUntil ([&] { return picker->callOut == nullptr; }, 2000);
    pumpFor (30);

    const SxColourBytes expected { 255, 12, 34, 56 };
    EXPECT_EQ (w.layer->settings->paperFadeColor, expected);
    ASSERT_EQ (w.layer->generations, 1);
    // The layer notes the colour on entering generateFromWizard(), before any tile is made. A
    // picker that reported first and stored its colour afterwards would pass the check on the
    // record but fail here.
    EXPECT_EQ (w.layer->fadeColoursSeen.back(), expected);
}

TEST (TileWizard, ApplyAndEscapeCloseDismissalDismissesAndAllIsDeleted)
{
    struct Way
    {
        const char* name;
        std::function<void (WizardOnCollage&)> close;
        const char* heard;
    };
    // Apply and Escape both count as closing, and a click outside as a dismissal. The last column
    // is the single word the layer must hear.
    const Way ways[] = {
        { "Apply", [] (WizardOnCollage& w) { w.slideIn->getCloseButton()->triggerClick(); }, "closed" },
        { "Escape",
          [] (WizardOnCollage& w) { EXPECT_TRUE (w.wizard->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))); },
          "closed" },
        { "outside", [] (WizardOnCollage& w) { w.slideIn->modalClickOutside(); }, "dismissed" },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        // Closing deletes the wizard, so each way gets a collage and a wizard of its own.
        WizardOnCollage w;
        ASSERT_NE (w.open(), nullptr);
        // An edit is made and regenerated first, so that closing has something it could wrongly
        // undo or generate a second time.
        w.slider ("curlSlider")->slider->setValue (0.9, juce::sendNotificationSync);
        dynamic_cast<SxLabelSliderPro*> (w.slider ("curlSlider"))->sliderDragEnded (w.slider ("curlSlider")->slider);
        const auto tiles = tileLayout (*w.layer);
        const int undos = w.undos(), generations = w.layer->generations;
        // The plain pointers in w dangle once the slide-in has deleted its content; these turn
        // null and can be tested.
        juce::Component::SafePointer<juce::Component> wizard (w.wizard), popover (w.wizard->popover);

        // A key the wizard has no use for is passed on and must not close it.
        EXPECT_FALSE (w.wizard->keyPressed (juce::KeyPress ('a')));
        way.close (w);
        ASSERT_TRUE (w.waitUntilGone());
        // The whole list is compared, so a second report, or a close followed by a dismissal,
        // fails as well.
        EXPECT_EQ (w.layer->closings, juce::StringArray (way.heard));
        EXPECT_EQ (wizard, nullptr);
        EXPECT_EQ (popover, nullptr);
        EXPECT_EQ (w.layer->tileWizard, nullptr);
        // Closing neither generates nor records. The previewed tiles stay as they are, even after
        // a dismissal.
        EXPECT_EQ (w.layer->generations, generations);
        EXPECT_EQ (w.undos(), undos);
        EXPECT_EQ (tileLayout (*w.layer), tiles);
    }

    // Open and Apply without an edit leaves the history as it was.
    WizardOnCollage w;
    // Counted before the wizard opens, so an undo state made by opening would show up too.
    const int undos = w.undos();
    ASSERT_NE (w.open(), nullptr);
    w.slideIn->getCloseButton()->triggerClick();
    ASSERT_TRUE (w.waitUntilGone());
    EXPECT_EQ (w.undos(), undos);
    EXPECT_EQ (w.layer->generations, 0);
}

TEST (TileWizard, RecordValuesOutOfRangeShowClampedAndAreNotWrittenBack)
{
    WizardOnCollage w;
    auto& s = *w.layer->settings;
    // The odd values are planted before the wizard opens, because that is when the controls first
    // read the record.
    s.curl = std::numeric_limits<float>::quiet_NaN();
    s.grain = 5.0f;
    s.saturateShift = -3.0f;
    s.tileRatio = 7;
    ASSERT_NE (w.open(), nullptr);

    // Not-a-number shows as 0, 5 as the upper end 1, and -3 as the lower end -1 of the saturation
    // range.
    EXPECT_EQ (w.slider ("curlSlider")->slider->getValue(), 0.0);
    EXPECT_EQ (w.slider ("grainSlider")->slider->getValue(), 1.0);
    EXPECT_EQ (w.slider ("saturateShiftSlider")->slider->getValue(), -1.0);
    // Not-a-number differs even from itself, so it has to be recognised with isnan() and not by
    // comparing.
    EXPECT_TRUE (std::isnan (s.curl));
    EXPECT_EQ (s.grain, 5.0f);
    EXPECT_EQ (s.saturateShift, -3.0f);
    EXPECT_EQ (s.tileRatio, 7);

    // Moving another control writes only that control's field.
    auto* texture = w.slider ("paperTextureSlider");
    texture->slider->setValue (0.3, juce::sendNotificationSync);
    // The regeneration that follows hands the whole record to the layer, and the odd values must
    // survive that as well.
    dynamic_cast<SxLabelSliderPro*> (texture)->sliderDragEnded (texture->slider);
    EXPECT_TRUE (std::isnan (s.curl));
    EXPECT_EQ (s.grain, 5.0f);
    EXPECT_EQ (w.layer->generations, 1);
}

TEST (TileWizard, WithoutAWorkingImageARegenerationMakesNoTilesAndTheWizardStaysUsable)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    // The host's pointer is cleared while w still owns the photo, so the same photo can be put
    // back further down.
    w.host.photo = nullptr;
    w.popover().gridImageButton->triggerClick();
    pumpFor (30);
    // The request reaches the layer and is counted although there is no picture to lay tiles on;
    // the old tiles are gone afterwards.
    EXPECT_EQ (w.layer->generations, 1);
    EXPECT_TRUE (w.layer->tiles.empty());

    w.host.photo = w.photo.get();
    w.popover().resetImageButton->triggerClick();
    pumpFor (30);
    EXPECT_EQ (w.layer->generations, 2);
    EXPECT_FALSE (w.layer->tiles.empty());
}

TEST (TileWizard, ALayerThatGoesAwayIsNeverReachedByItsOpenWizard)
{
    // Its panels taken down: the wizard stays on screen but no longer reaches the layer.
    {
        WizardOnCollage w;
        ASSERT_NE (w.open(), nullptr);
        w.layer->releaseUI();
        // Releasing the panels cuts both ways back to the layer, the wizard's delegate and the
        // slide-in's callback, and makes the layer forget the wizard.
        EXPECT_EQ (w.layer->tileWizard, nullptr);
        EXPECT_EQ (w.wizard->delegate, nullptr);
        EXPECT_EQ (w.slideIn->callback, nullptr);
        // The popover still takes clicks, but with no delegate the click ends in the wizard and
        // the layer counts nothing.
        w.popover().gridImageButton->triggerClick();
        pumpFor (30);
        EXPECT_EQ (w.layer->generations, 0);
        w.slideIn->closePanel();
        ASSERT_TRUE (w.waitUntilGone());
        // The slide-in ran its close to the end without a callback, so the layer heard neither a
        // close nor a dismissal.
        EXPECT_TRUE (w.layer->closings.isEmpty());
    }

    // A layer deleted while its wizard is open; the slide-in's timers then run to their end.
    WizardOnCollage w;
    // A second layer on the heap, so it can be deleted while its wizard is open. The collage in w
    // stays alive and provides the host and the installed wizard factory.
    auto* doomed = new CountingCollage();
    doomed->layerCallback = &w.host;
    // The layer goes by the component's name, so a bare component named like the button is enough
    // to open the wizard.
    juce::Component autoGenerate ("autoGenerateButton");
    doomed->controlChanged (&autoGenerate);
    auto* wizard = dynamic_cast<PhotoJoinerGenerateTilesWizard*> (doomed->tileWizard.getComponent());
    ASSERT_NE (wizard, nullptr);
    juce::Component::SafePointer<SxSlideInComponent> slideIn (wizard->slideIn);
    delete doomed;
    EXPECT_EQ (wizard->delegate, nullptr);
    EXPECT_EQ (slideIn->callback, nullptr);
    // The record belongs to the layer and dies with it, so here the wizard's settings pointer must
    // be cleared as well as the delegate.
    EXPECT_EQ (wizard->settings, nullptr);
    wizard->popover->resetImageButton->triggerClick();
    auto* curl = wizard->popover->findSlider ("curlSlider");
    curl->slider->setValue (0.9, juce::sendNotificationSync); // writes nothing now
    dynamic_cast<SxLabelSliderPro*> (curl)->sliderDragEnded (curl->slider);
    pumpFor (30);
    // The slide-in must still be able to close and delete itself; the wait covers its timers,
    // which now run without a layer to report to.
    slideIn->modalClickOutside();
    EXPECT_TRUE (pumpUntil ([&] { return slideIn == nullptr; }, 3000));
}

TEST (TileWizard, ARegenerationAskedForDuringARenderRunsOnceTheRenderHasEnded)
{
    WizardOnCollage w;
    ASSERT_NE (w.open(), nullptr);
    const auto tiles = tileLayout (*w.layer);
    const int undos = w.undos();
    {
        // The hold marks the stack as rendering until the end of this block. The grid button is
        // used because a grid changes the layout, so a regeneration that came too early would be
        // visible in the tiles.
        LayerManager::RenderHold rendering (w.manager);
        w.popover().gridImageButton->triggerClick();
        // The click is queued, so it has to be pumped through for the request to reach the layer
        // while the hold is on.
        pumpFor (40);
        EXPECT_EQ (tileLayout (*w.layer), tiles) << "the tiles stay while the stack renders";
        EXPECT_EQ (w.undos(), undos);
    }
    // The hold is released and the waiting request runs from the message loop. One more undo state
    // shows that it ran once and was not lost.
    pumpFor (40);
    EXPECT_NE (tileLayout (*w.layer), tiles);
    EXPECT_EQ (w.undos(), undos + 1);
}
