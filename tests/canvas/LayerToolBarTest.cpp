// The layers' tool bars made through the canvas's layer-UI factory: the tools in order with their
// tooltips and options, the option controls, ownership across many selections, the checkbox, the
// selection rule, the lights, the puzzle's grid button and layout tool, and the tool keys.
#include "layers_support/TestLayerHost.h"
#include "harness/TestHarness.h"
#include "toolkit_support/Snapshot.h"

#include "canvas/GenericAppDocument.h"
#include "canvas/LayerItem.h"
#include "canvas/SxCenterResizePlacementTool.h"
#include "canvas/SxClickTool.h"
#include "canvas/SxLightTool.h"
#include "canvas/SxPlacementTool.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxShading.h"
#include "layers/LayerUIFactory.h"
#include "layers/PhotoJoiner.h"
#include "layers/PhotoJoinerWizardFactory.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxCheckboxImageButton.h"
#include "toolkit/SxLayoutComponent.h"
#include "toolkit/SxMainTabComponent.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
/** The controller's rule for the current tool: the old one deactivated, the new one activated. */
struct ActivatingHost : public TestLayerHost
{
    // The old tool is switched off before the base class records the new one, and the new one is
    // switched on afterwards. Setting the same tool again neither deactivates nor reactivates it,
    // and null just switches the old one off.
    void setCurrentTool (SxTool* tool) override
    {
        if (currentTool != nullptr && currentTool != tool)
            currentTool->setActive (false);
        TestLayerHost::setCurrentTool (tool);
        if (tool != nullptr && ! tool->isActive())
            tool->setActive (true);
    }
};

/** The program's factory (rows and tools) installed for one test. */
struct ProductionFactory
{
    // The factory is global, so the previous one is kept here and put back by the destructor;
    // otherwise later tests would run with this one.
    ProductionFactory() : previous (getLayerUIFactory()) { installLayerItemFactory(); }
    ~ProductionFactory() { setLayerUIFactory (previous); }
    LayerUIFactory* previous;
};

/** Counts the selections the tool bar's posted message makes. */
template <typename Base>
struct Counting : public Base
{
    // The count rises before the base class runs, so a call is counted whatever the layer then
    // does with the index.
    void selectTile (int index) override
    {
        ++selections;
        Base::selectTile (index);
    }
    int selections = 0;
};

// Searches the direct children and returns the first match, or null when there is none.
juce::Component* child (juce::Component& parent, const char* name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            return c;
    return nullptr;
}

// The names keep the order of the layer's list, so comparing the result checks the order of the
// tools too.
juce::StringArray toolNames (Layer& layer)
{
    juce::StringArray names;
    for (auto& tool : layer.tools)
        names.add (tool->getName());
    return names;
}

/** A collage or puzzle with two unselected tiles on a 300 x 200 working image. */
template <typename LayerType>
struct Bar
{
    Bar() : photo (makeSxImage<SxImageRgbaBytes> (300, 200))
    {
        // The host keeps a plain pointer to the picture and the layer one to the host, so both
        // must outlive the layer.
        host.photo = photo.get();
        layer.layerCallback = &host;
        for (int i = 0; i < 2; ++i)
        {
            auto* tile = layer.createPlacement();
            // The centres are (80, 100) and (180, 100). At 60 x 60 the tiles span about 50 to 110
            // and 150 to 210 across, so they lie apart and inside the picture.
            tile->center = QuadPoint (80.0f + 100.0f * (float) i, 100.0f);
            tile->scale = QuadPoint (60.0f, 60.0f);
            tile->update();
            layer.tiles.push_back (tile);
        }
    }

    ~Bar()
    {
        // Runs while all the members are still alive, so the tools can still reach the host as
        // they go. The tools are deleted before the rest of the user interface is released.
        layer.deleteTools();
        layer.releaseUI();
    }

    // Members are destroyed in reverse order: the layer goes first, then the picture and the host
    // it points to, and last the factory is restored.
    ProductionFactory factory;
    ActivatingHost host;
    SxImageRef<SxImageRgbaBytes> photo;
    Counting<LayerType> layer;
};

const char* const placementTip = "Use this tool to move around the pieces. You can select all, drag to select, and "
                                 "Ctrl/Cmd to select multiple pieces. (T) Selects Tool";
const char* const moveImageTip =
    "Use this tool to move and resize the image on each piece. This tool depends on what is currently selected on "
    "your document. If you have multiple pieces selected then this tool moves the images on those pieces at the "
    "same time. (P) Selects Tool";
const char* const lightTip = "Loads the on-document light source with options to edit lighting and shadows : "
                             "keyboard ( S )";
} // namespace

// Builds the tool bar for one layer type and checks names, tooltips, sizes, the current tool and
// the delayed first selection. The expected list also decides whether the layer must have an add
// tool.
template <typename LayerType>
void expectToolBar (const juce::StringArray& expectedTools)
{
    // Looked up with at(), which throws for a name not listed here, so an unexpected tool fails
    // the test instead of passing unnoticed.
    static const std::map<juce::String, juce::String> tips { { "placementTool", placementTip },
                                                             { "moveImageTool", moveImageTip },
                                                             { "addPlacementTool", "Add a new tile." },
                                                             { "lightTool", lightTip } };
    Bar<LayerType> bar;
    bar.layer.createToolBar (nullptr);

    EXPECT_EQ (toolNames (bar.layer), expectedTools);
    EXPECT_EQ (bar.layer.addPlacementTool != nullptr, expectedTools.contains ("addPlacementTool"));
    for (auto& tool : bar.layer.tools)
    {
        EXPECT_EQ (tool->getTooltip(), tips.at (tool->getName())) << tool->getName();
        EXPECT_EQ (tool->getBounds(), juce::Rectangle<int> (0, 0, 50, 27)) << tool->getName();
    }

    // The placement tool is current, and the posted message selects the first tile, once.
    EXPECT_EQ (bar.host.currentTool, bar.layer.placementTool);
    EXPECT_TRUE (bar.layer.placementTool->isActive());
    // The selection is posted as a message, so it has not happened yet when createToolBar returns;
    // pumping the message loop below delivers it.
    EXPECT_EQ (bar.layer.selections, 0);
    tessaly::test::pumpFor (50);
    EXPECT_EQ (bar.layer.selections, 1);
    EXPECT_TRUE (bar.layer.tiles[0]->isSelected);
    EXPECT_FALSE (bar.layer.tiles[1]->isSelected);
}

TEST (LayerToolBar, ThePuzzleAndTheCollageMakeTheirToolsInOrderWithTheirTooltips)
{
    {
        SCOPED_TRACE ("the product's puzzle layer");
        expectToolBar<PuzzlePiecesPro> ({ "placementTool", "moveImageTool", "lightTool" });
    }
    {
        SCOPED_TRACE ("the tile layer");
        expectToolBar<PhotoJoiner> ({ "placementTool", "moveImageTool", "addPlacementTool", "lightTool" });
    }
}

TEST (LayerToolBar, EachToolHasTheOptionsOfItsKind)
{
    Bar<PuzzlePiecesPro> bar;
    bar.layer.createToolBar (nullptr);

    auto& placement = *bar.layer.placementTool;
    EXPECT_EQ (placement.getCallback(), &bar.layer);
    EXPECT_TRUE (placement.hoverOutlineEnabled && placement.clickEmptyTogglesSelection &&
                 placement.multiSelectEnabled && placement.groupHandlesEnabled && placement.rubberBandEnabled);
    EXPECT_FALSE (placement.showEditBadge || placement.showDeleteBadge || placement.showDuplicateBadge);

    // The cast succeeds only for the centre-resize kind, so this also checks which class the
    // factory made.
    auto* moveImage = dynamic_cast<SxCenterResizePlacementTool*> (bar.layer.moveImageTool);
    ASSERT_NE (moveImage, nullptr);
    EXPECT_EQ (moveImage->getCallback(), &bar.layer);
    EXPECT_TRUE (moveImage->multiSelectEnabled && moveImage->reportsEachStep);
    // keepCentreInsideImage is on in a newly made tool, so the factory has to switch it off for a
    // photo whose centre may leave the picture.
    EXPECT_FALSE (moveImage->memberOutlinesEnabled || moveImage->clickEmptyTogglesSelection ||
                  moveImage->hoverOutlineEnabled || moveImage->keepCentreInsideImage);

    // The tool points at the layer's own shading object, not at a copy, so edits made through the
    // tool reach the layer.
    EXPECT_EQ (bar.layer.lightTool->getShading(), bar.layer.shading.get());

    // The layout tool, made once by the wizard factory's maker.
    auto layout = getLayerUIFactory()->createPlacementTool (LayerPlacementToolKind::layoutPlacement,
                                                            "layoutPlacementTool", bar.layer);
    ASSERT_NE (layout, nullptr);
    EXPECT_TRUE (layout->multiSelectEnabled && layout->clickEmptyTogglesSelection && layout->hoverOutlineEnabled);
    EXPECT_FALSE (layout->sideHandlesEnabled);
    EXPECT_EQ (layout->getName(), "layoutPlacementTool");
}

TEST (LayerToolBar, TheOptionPanelsHoldTheirButtonsAndTheMoveImageCheckbox)
{
    // Both starting values are run to show that the checkbox takes its state from the layer and
    // not from a fixed default.
    for (const bool checked : { false, true })
    {
        Bar<PhotoJoiner> bar;
        // Must come before createToolBar, because the checkbox is made there and the test does not
        // update it afterwards.
        bar.layer.moveImageChecked = checked;
        bar.layer.createToolBar (nullptr);

        struct Expected
        {
            SxTool* tool;
            const char* name;
            juce::Rectangle<int> bounds;
            const char* tip;
        };
        // Each row names the tool whose options panel must hold the button. The bounds are
        // relative to that panel.
        const Expected buttons[] = {
            { bar.layer.placementTool,
              "editImageToolButton",
              { 0, 4, 24, 24 },
              "Load in a custom image and apply to all the currently selected pieces." },
            { bar.layer.placementTool,
              "deleteImageButton",
              { 40, 4, 24, 24 },
              "Remove any custom image from all selected items." },
            { bar.layer.moveImageTool,
              "imagePlacementResetToolButton",
              { 0, 3, 24, 24 },
              "Reset the image on the piece to its default state." },
            { bar.layer.lightTool,
              "resetLightButton",
              { 0, 3, 24, 24 },
              "Resets the light source to the default settings" },
        };
        for (const auto& b : buttons)
        {
            // A missing child and a child that is not a button both end as null here, and the
            // ASSERT stops before it is used.
            auto* button = dynamic_cast<juce::Button*> (child (*b.tool->getToolUIComponent(), b.name));
            ASSERT_NE (button, nullptr) << b.name;
            EXPECT_EQ (button->getBounds(), b.bounds) << b.name;
            EXPECT_EQ (button->getTooltip(), b.tip) << b.name;
        }
        // The layer's own pointer must lead to the very button in the panel, since the layer
        // enables and disables it through that pointer.
        EXPECT_EQ (bar.layer.editImageToolButton,
                   child (*bar.layer.placementTool->getToolUIComponent(), "editImageToolButton"));

        auto* box = bar.layer.moveImageCheckbox;
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), bar.layer.placementTool->getToolUIComponent());
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (80, 3, 160, 24));
        EXPECT_EQ (box->getCaptionLabel()->getText(), "Move Image");
        EXPECT_EQ (box->getCaptionLabel()->findColour (juce::Label::textColourId), juce::Colour (154, 155, 157));
        EXPECT_TRUE (box->getImageButton()->getTooltip().startsWith ("Checking this box makes it so"));
        EXPECT_EQ (box->isChecked(), checked);
    }
}

TEST (LayerToolBar, AHundredSelectionsDeleteEveryToolOnceAndForgetEveryPointer)
{
    Bar<PuzzlePiecesPro> bar;
    // No messages are pumped inside this loop, so the selection posted in each round is still
    // waiting when that round's tools are already deleted.
    for (int i = 0; i < 100; ++i)
    {
        bar.layer.createToolBar (nullptr);
        ASSERT_EQ (bar.host.currentTool, bar.layer.placementTool);
        // deleteTools alone must empty the list and take the current tool away from the host. The
        // layer's named pointers are checked after releaseUI has run as well.
        bar.layer.deleteTools();
        EXPECT_EQ (bar.host.currentTool, nullptr);
        EXPECT_TRUE (bar.layer.tools.empty());
        bar.layer.releaseUI();

        EXPECT_EQ (bar.layer.placementTool, nullptr);
        EXPECT_EQ (bar.layer.moveImageTool, nullptr);
        EXPECT_EQ (bar.layer.lightTool, nullptr);
        EXPECT_EQ (bar.layer.moveImageCheckbox, nullptr);
        EXPECT_EQ (bar.layer.editImageToolButton, nullptr);
        EXPECT_EQ (bar.layer.deleteImageButton, nullptr);
    }

    // The selections posted by the tool bars reach no deleted tool (a tool pointer would dangle here).
    bar.layer.selectPanel = nullptr;
    tessaly::test::pumpFor (50);
    // One selection for each createToolBar call: none is lost, and none is merged with another.
    EXPECT_EQ (bar.layer.selections, 100);

    // releaseUI twice, and keys without tools: nothing happens.
    bar.layer.releaseUI();
    // The layer still reports these keys as taken although there is no tool to switch to.
    for (const int key : { 'T', 'P', 'L' })
        EXPECT_TRUE (bar.layer.keyPressed (juce::KeyPress (key)));
}

TEST (LayerToolBar, TheCheckboxSetsTheFlagWithoutUndoOrRender)
{
    Bar<PhotoJoiner> bar;
    bar.layer.createToolBar (nullptr);
    // Building the tool bar may already have counted something, so the test compares with the
    // counts at this point rather than with zero.
    const auto undos = bar.host.pushUndoStateCount;
    // A render can be started or requested, and the host records the two separately, so their sum
    // covers both ways.
    const auto renders = bar.host.startRenderCalls.size() + (size_t) bar.host.requestRenderCount;

    // The flag starts off, so the first click sets it and the second clears it again.
    for (const bool expected : { true, false })
    {
        bar.layer.moveImageCheckbox->buttonClicked (nullptr); // a click anywhere on it
        EXPECT_EQ (bar.layer.moveImageChecked, expected);
    }
    EXPECT_EQ (bar.host.pushUndoStateCount, undos);
    EXPECT_EQ (bar.host.startRenderCalls.size() + (size_t) bar.host.requestRenderCount, renders);
}

TEST (LayerToolBar, TheSelectionEnablesTheMoveImageToolAndThePictureControls)
{
    Bar<PhotoJoiner> bar;
    bar.layer.createToolBar (nullptr);

    // The selection rule needs the panels; a real tab holds stand-in panels.
    auto* tab = new SxMainTabComponent (0, false);
    bar.layer.panelTabs.push_back (tab);
    // Each pass creates a panel, stores it in the layer's own pointer and adds it to the tab, all
    // in one expression.
    for (auto** panel :
         { &bar.layer.mainPanel, &bar.layer.backgroundPanel, &bar.layer.multiSelectPanel, &bar.layer.selectPanel })
        tab->addAndMakeVisible (*panel = new juce::Component());

    // Covers none, one and both tiles selected. The second zero shows that the controls are
    // switched off again, not just off at the start.
    for (const int selected : { 0, 1, 2, 0 })
    {
        // For a count of 1 this selects tile 0 and clears tile 1; for 2 it selects both.
        for (int i = 0; i < 2; ++i)
            bar.layer.tiles[(size_t) i]->isSelected = i < selected;
        // Setting the flags directly notifies nobody, so the layer is told by hand and applies its
        // rule from the flags.
        bar.layer.tileSelectionChanged (nullptr);

        const bool any = selected > 0;
        EXPECT_EQ (bar.layer.moveImageTool->isEnabled(), any) << selected;
        EXPECT_EQ (bar.layer.moveImageCheckbox->isEnabled(), any) << selected;
        EXPECT_EQ (bar.layer.editImageToolButton->isEnabled(), any) << selected;
        EXPECT_EQ (bar.layer.deleteImageButton->isEnabled(), any) << selected;
    }
}

TEST (LayerToolBar, TheLightToolFollowsResetsRandomizingAndTheSelectedLight)
{
    Bar<PuzzlePiecesPro> bar;
    bar.layer.createToolBar (nullptr);
    auto& tool = *bar.layer.lightTool;
    SxLayoutComponent content;
    tool.setCalloutHost (&content);
    // Puts a light under edit first, so that the reset below has controls to rebuild and an old
    // light pointer to drop.
    tool.buildLightEditControls (bar.layer.shading->lights.getFirst());
    ASSERT_NE (tool.getLightUnderEdit(), nullptr);

    // Reset: the old lights are freed and the controls are rebuilt for the new one.
    juce::Component reset ("resetLightButton");
    bar.layer.controlChanged (&reset);
    ASSERT_EQ (bar.layer.shading->lights.size(), 1);
    EXPECT_EQ (tool.getLightUnderEdit(), bar.layer.shading->lights.getFirst());

    // Randomizing hands the tool the new shading before the old one goes.
    const auto* before = bar.layer.shading.get();
    bar.layer.randomize();
    EXPECT_NE (bar.layer.shading.get(), before);
    EXPECT_EQ (tool.getShading(), bar.layer.shading.get());
    // The light being edited belonged to the old shading, so the tool forgets it until a light is
    // selected again.
    EXPECT_EQ (tool.getLightUnderEdit(), nullptr);

    // The tool's report of a selected light rebuilds the controls for it.
    auto* light = bar.layer.shading->lights.getFirst();
    bar.layer.lightSelectionChanged (light);
    EXPECT_EQ (tool.getLightUnderEdit(), light);
    // The content component was declared after the bar and is destroyed before it, so the tool has
    // to let go of it here.
    tool.setCalloutHost (nullptr);
}

TEST (LayerToolBar, TheGridButtonRefitsTheSelectionFrameWithOneWholeImageRender)
{
    Bar<PuzzlePiecesPro> bar;
    bar.layer.createToolBar (nullptr);
    bar.layer.tiles[0]->isSelected = true;
    // Drops what was recorded during the setup, so the single render expected below can come only
    // from the grid button.
    bar.host.renderRegionCalls.clear();

    GenericAppDocument canvas (false);
    canvas.setSize (400, 300);
    canvas.setImage (bar.photo.get());
    // The tool needs a canvas showing the picture for its selection frame. The canvas is destroyed
    // before the bar, which is why it is detached again at the end.
    bar.layer.placementTool->setDocument (&canvas);

    juce::Component grid ("gridButton");
    bar.layer.controlChanged (&grid);
    ASSERT_EQ (bar.host.renderRegionCalls.size(), 1u);
    // Not interactive means a finished render rather than a quick one during a gesture, and the
    // region is the full 300 x 200 picture although just one tile is selected.
    EXPECT_FALSE (bar.host.renderRegionCalls[0].interactive);
    EXPECT_EQ (bar.host.renderRegionCalls[0].region, PixelRect::wholeImage (300, 200));
    bar.layer.placementTool->setDocument (nullptr);
}

TEST (LayerToolBar, TheToolKeysMakeTheRealToolsCurrent)
{
    Bar<PhotoJoiner> bar;
    bar.layer.createToolBar (nullptr);

    struct Case
    {
        int key;
        bool taken;
        SxTool* current;
    };
    // The rows run in order, and each starts from the tool the row before left current: placement,
    // move image, light, placement again, and then a key that is refused and leaves placement
    // current.
    const Case cases[] = {
        { 'T', true, bar.layer.placementTool }, // already active: nothing changes
        { 'P', true, bar.layer.moveImageTool }, { 'L', true, bar.layer.lightTool },
        { 't', true, bar.layer.placementTool }, { 'S', false, bar.layer.placementTool },
    };
    for (const auto& c : cases)
    {
        const auto calls = bar.host.setCurrentToolCalls.size();
        EXPECT_EQ (bar.layer.keyPressed (juce::KeyPress (c.key)), c.taken) << (char) c.key;
        EXPECT_EQ (bar.host.currentTool, c.current) << (char) c.key;
        EXPECT_TRUE (c.current->isActive()) << (char) c.key;
        // 'T' finds its tool already current and 'S' is not taken, so neither may call the host.
        // The lower-case 't' is left out because it really switches back from the light tool.
        if (c.key == 'T' || c.key == 'S')
            EXPECT_EQ (bar.host.setCurrentToolCalls.size(), calls) << (char) c.key;
    }
}

namespace
{
/** Forwards the layout tool to the program's maker and opens no wizard. */
struct ForwardingWizardFactory : public PhotoJoinerWizardFactory
{
    // Installing returns the factory that was there before, which the destructor puts back.
    ForwardingWizardFactory() : previous (setPhotoJoinerWizardFactory (this)) {}
    ~ForwardingWizardFactory() override { setPhotoJoinerWizardFactory (previous); }

    // Returning null stands for no wizard being opened, so the layer has to cope with a missing
    // component and must not start its preview.
    juce::Component* openTileWizard (PhotoJoinerGenerateTilesDelegate&, AutoTileData&,
                                     SxSlideInComponentCallback&) override
    {
        return nullptr;
    }

    // Counts the requests and passes each one to the installed layer-UI factory, so the layer gets
    // a real layout tool with its own callback.
    std::unique_ptr<SxPlacementTool> createLayoutPlacementTool (SxPlacementToolCallback& callback) override
    {
        ++made;
        return getLayerUIFactory()->createPlacementTool (LayerPlacementToolKind::layoutPlacement, "layoutPlacementTool",
                                                         callback);
    }

    PhotoJoinerWizardFactory* previous;
    int made = 0;
};
} // namespace

TEST (LayerToolBar, AutoGenerateMakesTheRealLayoutToolOnceAndStartsNoPreview)
{
    Bar<PuzzlePiecesPro> bar;
    ForwardingWizardFactory wizards;
    bar.layer.createToolBar (nullptr);
    const auto renders = bar.host.requestRenderCount;

    juce::Component button ("autoGenerateButton");
    bar.layer.controlChanged (&button);
    // The second click must reuse the tool from the first one, which is why the maker's count
    // stays at 1.
    bar.layer.controlChanged (&button);
    EXPECT_EQ (wizards.made, 1);
    ASSERT_NE (bar.layer.layoutPlacementTool, nullptr);
    EXPECT_EQ (bar.layer.layoutPlacementTool->getCallback(), &bar.layer);
    EXPECT_FALSE (bar.layer.wizardPreviewActive);
    EXPECT_EQ (bar.host.requestRenderCount, renders);
}

namespace
{
/** The layer's tools in a row over the placement tool's options, on the strip's dark grey. */
template <typename LayerType>
juce::File snapshotToolBar (const juce::String& fileName)
{
    Bar<LayerType> bar;
    // Set before the tool bar is made, so the checkbox is drawn ticked in the picture.
    bar.layer.moveImageChecked = true;
    bar.layer.createToolBar (nullptr);

    juce::Component strip;
    strip.setOpaque (true);
    strip.setSize (330, 70);
    struct Background : public juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (48, 49, 53)); }
    } background;
    background.setBounds (strip.getLocalBounds());
    strip.addAndMakeVisible (background);

    // The tools are 50 wide and placed 56 apart, which leaves a gap of 6: the first starts at x =
    // 6, the second at 62, the third at 118.
    int x = 6;
    for (auto& tool : bar.layer.tools)
    {
        tool->setTopLeftPosition (x, 6);
        strip.addAndMakeVisible (*tool);
        x += 56;
    }
    // The options panel fills the place its strip gives it.
    juce::Component holder;
    holder.setBounds (6, 38, 318, 30);
    strip.addAndMakeVisible (holder);
    auto* options = bar.layer.placementTool->getToolUIComponent();
    holder.addAndMakeVisible (*options);
    // A relative rectangle: its right and bottom edges are expressed through the parent's size, so
    // the panel fills the 318 x 30 holder. The panel is added to the holder first so that there is
    // a parent to refer to.
    options->setBounds (juce::String ("0, 0, left + parent.width, top + parent.height"));
    for (auto* c : options->getChildren())
        EXPECT_TRUE (c->isVisible()) << c->getName();

    const auto image = tessaly::test::renderWithSoftwareRenderer (strip);
    // The active placement tool is drawn pressed (turquoise), the others in their normal grey.
    const auto pressed = image.getPixelAt (6 + 25, 6 + 20), normal = image.getPixelAt (6 + 56 + 25, 6 + 20);
    // Turquoise has clearly more green than red, while grey has nearly equal parts. Comparing the
    // channels with a margin avoids tying the test to exact colours.
    EXPECT_GT (pressed.getGreen(), pressed.getRed() + 40) << pressed.toDisplayString (true);
    EXPECT_LT (std::abs (normal.getGreen() - normal.getRed()), 20) << normal.toDisplayString (true);
    const auto file = tessaly::test::writeSnapshot (strip, fileName, "layers-ui");
    // The tools and the options panel belong to the layer, so they are taken out of these local
    // parents before the parents go out of scope.
    holder.removeAllChildren();
    strip.removeAllChildren();
    return file;
}
} // namespace

TEST (LayerToolBarSnapshot, ThePuzzleAndTheCollageStrips)
{
    EXPECT_TRUE (snapshotToolBar<PuzzlePiecesPro> ("tool-strip-puzzle.png").existsAsFile());
    EXPECT_TRUE (snapshotToolBar<PhotoJoiner> ("tool-strip-collage.png").existsAsFile());
}

namespace
{
/** A bound row that counts its refreshes. */
struct CountingRow : public SxComponent
{
    void updateFromModel() override { ++refreshes; }
    int refreshes = 0;
};
} // namespace

TEST (LayerToolBar, RefreshingThePanelsRefreshesEveryPanelTab)
{
    Bar<PuzzlePiecesPro> bar;
    CountingRow* rows[2] {};
    // A reference to the pointer, so that the assignment inside the loop fills the array read at
    // the end of the test.
    for (auto*& row : rows)
    {
        auto* tab = new SxMainTabComponent (0, false);
        tab->addRow (row = new CountingRow());
        bar.layer.panelTabs.push_back (tab);
    }

    bar.layer.refreshPanels();
    bar.layer.refreshPanels();
    // Two calls and a count of exactly 2 show that each call reaches both tabs and refreshes a row
    // once.
    for (auto* row : rows)
        EXPECT_EQ (row->refreshes, 2);
    // The tabs and their rows go with the user interface (the fixture releases it).
}
