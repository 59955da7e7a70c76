/*
 * Tests how the tool strip lays out tools, chooses the current one and swaps option panels. The
 * strip reads its tools from an SxToolStripModel and places them left to right, followed by a
 * separator and an options area. It registers itself as each placed tool's callback, so setActive
 * on a tool leads back to the strip, which puts that tool's panel into the options area. Tools and
 * their panels belong to the test and not to the strip: a rebuild or the strip's end must detach
 * them without deleting them. For the same reason the model's raw pointers are cleared before a
 * tool they name is destroyed.
 */
#include "toolkit/SxToolTabController.h"

#include "canvas/SxTool.h"
#include "toolkit/SxImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxToolStripModel.h"
#include "toolkit/SxUiImages.h"

#include "harness/TestHarness.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using Rect = juce::Rectangle<int>;

// The role is a prefix for three image names: "tool.pan" fetches "tool.pan.normal",
// "tool.pan.over" and "tool.pan.down".
std::unique_ptr<SxTool> makeTool (const juce::String& name, const juce::String& role = "tool.pan")
{
    return std::make_unique<SxTool> (name, SxUiImages::get (role + ".normal"), SxUiImages::get (role + ".over"),
                                     SxUiImages::get (role + ".down"));
}

/** The layer manager and controller as the strip sees them. setCurrentTool switches the tools the
    way the controller does, so activation reaches the strip through the tool's own callback. */
struct Model : SxToolStripModel
{
    std::vector<SxTool*> getApplicationTools() override { return applicationTools; }
    // Exactly one layer has to be selected. Two count as no selection, and then the layer's tools
    // and its active tool are withheld as well.
    bool hasSelectedLayer() override { return selectedLayerCount == 1; }
    std::vector<SxTool*> getSelectedLayerTools() override
    {
        return hasSelectedLayer() ? layerTools : std::vector<SxTool*>();
    }
    // Returns the first active tool in list order, or null if the layer has none, which leaves the
    // choice to the strip.
    SxTool* getSelectedLayerActiveTool() override
    {
        if (! hasSelectedLayer())
            return nullptr;
        for (auto* tool : layerTools)
            if (tool->isActive())
                return tool;
        return nullptr;
    }
    SxTool* getPanTool() override { return panTool; }
    void setCurrentTool (SxTool* tool) override
    {
        // Each request is logged, even one for the tool that is already current, so a test sees
        // what the strip asked for and not just what changed.
        setCurrentCalls.push_back (tool);
        if (current == tool)
            return;
        if (current != nullptr)
            current->setActive (false);
        // current is updated before the new tool is activated. If the activation callback asks for
        // the same tool again, that nested call ends at the equality check above and does not
        // recurse.
        current = tool;
        if (current != nullptr)
            current->setActive (true);
    }

    std::vector<SxTool*> applicationTools, layerTools;
    int selectedLayerCount = 1;
    SxTool* panTool = nullptr;
    // A plain pointer without ownership. It must be set to null before the tool is deleted,
    // because the next setCurrentTool call would otherwise deactivate a dead object.
    SxTool* current = nullptr;
    std::vector<SxTool*> setCurrentCalls;
};

/** Two application-wide tools (the first is the pan tool) and a layer of three tools. */
class ToolStrip : public testing::Test
{
protected:
    void SetUp() override
    {
        pan = makeTool ("panTool");
        zoom = makeTool ("zoomTool", "tool.addtile");
        for (int i = 0; i < 3; ++i)
            layer.push_back (makeTool ("layerTool" + juce::String (i), "tool.addtile"));

        model.applicationTools = { pan.get(), zoom.get() };
        for (auto& tool : layer)
            model.layerTools.push_back (tool.get());
        model.panTool = pan.get();

        // The strip is only constructed here. Tests can still change the model before they call
        // buildToolStrip.
        strip = std::make_unique<SxToolTabController> (&model);
        strip->setSize (700, 30);
    }

    void TearDown() override
    {
        // The strip goes while the tools still exist, since it is their parent and callback and
        // has to detach from them.
        strip.reset();
        model.current = nullptr;
    }

    Model model;
    std::unique_ptr<SxTool> pan, zoom;
    std::vector<std::unique_ptr<SxTool>> layer;
    std::unique_ptr<SxToolTabController> strip;
};

TEST_F (ToolStrip, TwoApplicationAndThreeLayerToolsStandInARow)
{
    strip->buildToolStrip (true, true);

    const SxTool* order[] = { pan.get(), zoom.get(), layer[0].get(), layer[1].get(), layer[2].get() };
    // Each tool is 24 wide with a gap of 15, which gives steps of 39. The strip is 30 high, so y =
    // 3 centres them.
    const int xs[] = { 0, 39, 78, 117, 156 };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (order[i]->getParentComponent(), strip.get());
        EXPECT_EQ (order[i]->getBounds(), Rect (xs[i], 3, 24, 24)) << order[i]->getName();
        EXPECT_EQ (order[i]->getToolCallback (0), strip.get()) << order[i]->getName();
    }

    auto* separator = strip->getSeparator();
    ASSERT_NE (separator, nullptr);
    // The last tool ends at 156 + 24 = 180, and 18 further gives 198. The separator is 2 wide, and
    // another 18 after it gives the 218 at which the options area starts.
    EXPECT_EQ (separator->getBounds(), Rect (198, 3, 2, 23));
    // The image has twice the separator's size in both directions and is scaled down into its 2 by
    // 23 bounds.
    EXPECT_EQ (separator->getImage().getBounds(), Rect (0, 0, 4, 46));
    EXPECT_EQ (separator->getImagePlacement().getFlags(), juce::RectanglePlacement::stretchToFit);

    auto* options = strip->getOptionsArea();
    ASSERT_NE (options, nullptr);
    EXPECT_EQ (options->getName(), "toolInsideUIComponent");
    // "left + parent.width": the area is as wide as the strip, starting at 218.
    EXPECT_EQ (options->getBounds(), Rect (218, 0, 700, 27));
    EXPECT_TRUE (options->isVisible());
    // Five tools, the separator and the options area.
    EXPECT_EQ (strip->getNumChildComponents(), 7);

    // No tool was active: the pan tool becomes current and shows its options.
    EXPECT_EQ (strip->getCurrentTool(), pan.get());
    EXPECT_EQ (model.setCurrentCalls, std::vector<SxTool*> { pan.get() });
    EXPECT_EQ (pan->getToolUIComponent()->getParentComponent(), options);
    EXPECT_EQ (options->getNumChildComponents(), 1);
}

TEST_F (ToolStrip, SelectionCasesDecideWhatIsPlacedAndWhichToolIsCurrent)
{
    struct Case
    {
        const char* what;
        bool withApplicationTools;
        int selectedLayers;
        bool withPanTool;
        int activeLayerTool; // -1: none
        int expectedChildren;
        int expectedCurrent; // -2 none, -1 pan, else layer tool index
    };
    // The counts are the placed tools plus two for separator and options area: 2 + 2 = 4 with two
    // layers selected, 5 + 2 = 7 with one, 3 + 2 = 5 without application tools. With no tools
    // neither part is made, so the count is 0. The current tool is the layer's active one, then
    // the pan tool, then the layer's first tool.
    const Case cases[] = {
        { "nothing at all", false, 0, false, -1, 0, -2 },
        { "two layers selected", true, 2, true, -1, 4, -1 },
        { "one layer, its second tool active", true, 1, true, 1, 7, 1 },
        { "layer tools only, none active, no pan tool", false, 1, false, -1, 5, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        model.applicationTools =
            c.withApplicationTools ? std::vector<SxTool*> { pan.get(), zoom.get() } : std::vector<SxTool*>();
        model.selectedLayerCount = c.selectedLayers;
        model.panTool = c.withPanTool ? pan.get() : nullptr;
        // Sets the starting state through the model, so the previously active tool is switched
        // off. The log is cleared next, which leaves just the calls made by the build under test.
        model.setCurrentTool (c.activeLayerTool >= 0 ? layer[(size_t) c.activeLayerTool].get() : nullptr);
        model.setCurrentCalls.clear();

        // The assignment destroys the previous strip, which lets go of the shared tools before the
        // new strip builds with them.
        strip = std::make_unique<SxToolTabController> (&model);
        strip->setSize (700, 30);
        strip->buildToolStrip (true, true);

        EXPECT_EQ (strip->getNumChildComponents(), c.expectedChildren);
        SxTool* expected = c.expectedCurrent == -2   ? nullptr
                           : c.expectedCurrent == -1 ? pan.get()
                                                     : layer[(size_t) c.expectedCurrent].get();
        EXPECT_EQ (strip->getCurrentTool(), expected);
        const auto expectedCalls = expected != nullptr ? std::vector<SxTool*> { expected } : std::vector<SxTool*>();
        // In the case with an active layer tool the model already has that tool as current. The
        // strip still makes its one request, which the model logs and then ignores.
        EXPECT_EQ (model.setCurrentCalls, expectedCalls);

        if (c.selectedLayers == 2)
        {
            for (auto& tool : layer)
                EXPECT_EQ (tool->getParentComponent(), nullptr);
        }
    }
}

TEST_F (ToolStrip, ANullModelGivesAnEmptyStrip)
{
    SxToolTabController empty (nullptr);
    empty.buildToolStrip (true, true);
    // An activation must be ignored too when there is no model to look the tool up in.
    empty.toolActivated (pan.get(), true);
    EXPECT_EQ (empty.getNumChildComponents(), 0);
    EXPECT_EQ (empty.getCurrentTool(), nullptr);
}

TEST_F (ToolStrip, HiddenOptionsAreaStillExists)
{
    strip->buildToolStrip (true, false);
    ASSERT_NE (strip->getOptionsArea(), nullptr);
    // The second argument of buildToolStrip affects visibility alone: the area is created and
    // added either way, so panels have a place to go.
    EXPECT_FALSE (strip->getOptionsArea()->isVisible());
    EXPECT_EQ (strip->getOptionsArea()->getParentComponent(), strip.get());
}

TEST_F (ToolStrip, ActivationSwapsTheShownOptionsWithoutDeletingPanels)
{
    strip->buildToolStrip (true, true);
    auto* options = strip->getOptionsArea();
    // Tells a panel that was merely removed from one that was deleted, which the child count of
    // the area cannot show.
    juce::Component::SafePointer<juce::Component> panPanel (pan->getToolUIComponent());

    // Deactivation only empties the area.
    pan->setActive (false);
    EXPECT_EQ (options->getNumChildComponents(), 0);
    EXPECT_NE (panPanel.getComponent(), nullptr);
    EXPECT_EQ (strip->getCurrentTool(), pan.get());

    // A layer tool shows its panel; an application-wide tool also becomes current.
    layer[2]->setActive (true);
    EXPECT_EQ (options->getChildComponent (0), layer[2]->getToolUIComponent());
    EXPECT_EQ (strip->getCurrentTool(), pan.get());

    zoom->setActive (true);
    EXPECT_EQ (options->getNumChildComponents(), 1);
    EXPECT_EQ (options->getChildComponent (0), zoom->getToolUIComponent());
    EXPECT_EQ (strip->getCurrentTool(), zoom.get());

    // A tool that is not one of the model's only empties the area.
    auto stranger = makeTool ("stranger");
    // The stranger was not placed by the strip and so does not have it as a callback; the call is
    // made by hand. A null tool gets the same treatment.
    strip->toolActivated (stranger.get(), true);
    strip->toolActivated (nullptr, true);
    EXPECT_EQ (options->getNumChildComponents(), 0);
    EXPECT_EQ (strip->getCurrentTool(), zoom.get());
    EXPECT_EQ (stranger->getToolUIComponent()->getParentComponent(), nullptr);
}

TEST_F (ToolStrip, TheLayersLastToolStaysCurrentAcrossARebuild)
{
    model.setCurrentTool (layer[2].get());
    strip->buildToolStrip (true, true);
    ASSERT_EQ (strip->getCurrentTool(), layer[2].get());

    // The tool is no longer active and the layer has no active tool: the check keeps it anyway.
    layer[2]->setActive (false);
    // With current at null, the request made by the rebuild passes the model's equality check and
    // activates the tool again. The layer's last tool wins here over the pan tool, which would
    // otherwise be the choice.
    model.current = nullptr;
    model.setCurrentCalls.clear();
    strip->buildToolStrip (true, true);

    EXPECT_EQ (strip->getCurrentTool(), layer[2].get());
    EXPECT_EQ (model.setCurrentCalls, std::vector<SxTool*> { layer[2].get() });
}

TEST_F (ToolStrip, DisablingTwiceLeavesOneCoverAndEnablingRemovesIt)
{
    strip->buildToolStrip (true, true);
    strip->setEnabled (false);
    strip->setEnabled (false);

    int covers = 0;
    for (auto* child : strip->getChildren())
        covers += child->getName() == "blockingComponent" ? 1 : 0;
    EXPECT_EQ (covers, 1);
    ASSERT_NE (strip->getBlockingComponent(), nullptr);
    EXPECT_EQ (strip->getBlockingComponent()->getBounds(), strip->getLocalBounds());
    // The last child is the frontmost in JUCE, so the cover gets the mouse before the tools do.
    // The rebuild below adds new children, and the cover has to end up in front of them again.
    EXPECT_EQ (strip->getChildComponent (strip->getNumChildComponents() - 1), strip->getBlockingComponent());
    EXPECT_FALSE (strip->isEnabled());

    // A rebuild while disabled keeps the strip covered.
    strip->buildToolStrip (true, true);
    EXPECT_EQ (strip->getChildComponent (strip->getNumChildComponents() - 1), strip->getBlockingComponent());

    strip->setEnabled (true);
    EXPECT_EQ (strip->getBlockingComponent(), nullptr);
    EXPECT_TRUE (strip->isEnabled());
    for (auto* child : strip->getChildren())
        EXPECT_NE (child->getName(), "blockingComponent");
}

TEST_F (ToolStrip, RebuildingAfterTheSelectionChangesKeepsEveryToolAlive)
{
    strip->buildToolStrip (true, true);
    // The separator and options area belong to the strip and are expected to die in the rebuild,
    // while the pan tool's panel, which sits inside that area, has to survive it.
    juce::Component::SafePointer<juce::Component> oldSeparator (strip->getSeparator());
    juce::Component::SafePointer<juce::Component> oldOptions (strip->getOptionsArea());
    juce::Component::SafePointer<juce::Component> panPanel (pan->getToolUIComponent());

    std::vector<std::unique_ptr<SxTool>> otherLayer;
    otherLayer.push_back (makeTool ("otherTool"));
    // Stands for another layer being selected: the count of selected layers stays at 1 and just
    // the tool list changes.
    model.layerTools = { otherLayer[0].get() };
    strip->buildToolStrip (true, true);

    EXPECT_EQ (oldSeparator.getComponent(), nullptr);
    EXPECT_EQ (oldOptions.getComponent(), nullptr);
    EXPECT_NE (panPanel.getComponent(), nullptr) << "the old options area gave the panel back first";
    for (auto& tool : layer)
        EXPECT_EQ (tool->getParentComponent(), nullptr) << tool->getName();
    EXPECT_EQ (otherLayer[0]->getBounds(), Rect (78, 3, 24, 24));
    // Three tools now end at 78 + 24 = 102, and the same 18 as before puts the separator at 120.
    EXPECT_EQ (strip->getSeparator()->getX(), 120);

    // When every tool is gone the strip is empty again, its own parts included.
    auto applicationTools = model.applicationTools;
    auto layerTools = model.layerTools;
    model.applicationTools.clear();
    model.layerTools.clear();
    strip->buildToolStrip (true, true);
    EXPECT_EQ (strip->getNumChildComponents(), 0);
    EXPECT_EQ (strip->getOptionsArea(), nullptr);
    EXPECT_NE (panPanel.getComponent(), nullptr);
    model.applicationTools = applicationTools;
    model.layerTools = layerTools;
    strip->buildToolStrip (true, true);

    // A layer deletes its tool while the strip shows it and its panel.
    model.setCurrentTool (otherLayer[0].get());
    ASSERT_EQ (otherLayer[0]->getToolUIComponent()->getParentComponent(), strip->getOptionsArea());
    // The model drops its pointers first, then the tool is destroyed while the strip is still its
    // parent. The panel has to leave the options area with it, and the following rebuild must not
    // touch the dead tool.
    model.current = nullptr;
    model.layerTools.clear();
    otherLayer.clear();
    EXPECT_EQ (strip->getOptionsArea()->getNumChildComponents(), 0);
    strip->buildToolStrip (true, true);
    // Leaves the cover in place, so the destruction below is also tested on a disabled strip.
    strip->setEnabled (false);

    // Destroying the strip deletes none of the tools and detaches them from it.
    strip.reset();
    for (auto* tool : { pan.get(), zoom.get() })
    {
        EXPECT_EQ (tool->getParentComponent(), nullptr);
        EXPECT_EQ (tool->getToolCallback (0), nullptr);
    }
    EXPECT_NE (panPanel.getComponent(), nullptr);
    EXPECT_EQ (panPanel->getParentComponent(), nullptr);
}

TEST_F (ToolStrip, Snapshots)
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (45, 45, 45)); }
    } backdrop;
    backdrop.setSize (500, 30);
    backdrop.addAndMakeVisible (*strip);
    strip->setBounds (4, 0, 496, 30);

    auto* label = new juce::Label ("zoomOptions", "Zoom: 100 %");
    label->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    label->setFont (juce::Font (12.0f));
    layer[1]->getToolUIComponent()->addAndMakeVisible (label);
    label->setBounds (0, 4, 200, 20);

    model.setCurrentTool (layer[1].get());
    strip->buildToolStrip (true, true);
    ASSERT_EQ (strip->getOptionsArea()->getChildComponent (0), layer[1]->getToolUIComponent());
    const auto image = tessaly::test::renderWithSoftwareRenderer (backdrop);
    // The strip starts at x = 4, hence the offset. Column 199 is the second of the separator's two
    // columns, and 210 lies in the empty gap before the options area at 218.
    EXPECT_NE (image.getPixelAt (4 + 199, 12), image.getPixelAt (4 + 210, 12)) << "the separator is drawn";
    tessaly::test::writeSnapshot (backdrop, "tool-strip.png");

    strip->setEnabled (false);
    tessaly::test::writeSnapshot (backdrop, "tool-strip-disabled.png");
    strip->setEnabled (true);
    // The backdrop is local and ends before the fixture's strip, so the strip is taken out of it
    // first.
    backdrop.removeChildComponent (strip.get());
}

//==============================================================================
class ToolStripXvfb : public tessaly::test::DesktopHostTest
{
};

struct ClickCount : juce::Button::Listener
{
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

TEST_F (ToolStripXvfb, ACoveredStripLetsNoClickReachATool)
{
    if (! startedUp())
        return;

    Model model;
    auto pan = makeTool ("panTool");
    auto add = makeTool ("addTool", "tool.addtile");
    model.applicationTools = { pan.get(), add.get() };
    model.panTool = pan.get();

    SxToolTabController strip (&model);
    main->addAndMakeVisible (strip);
    strip.setBounds (20, 20, 500, 30);
    strip.buildToolStrip (true, true);
    // Gives the window time to handle its pending messages before mouse input is sent.
    tessaly::test::pumpFor (50);

    ClickCount count;
    add->addListener (&count);
    // The point is the centre of the 24 by 24 tool. This first click shows that clicks do arrive,
    // without which the unchanged count later would prove nothing.
    ui.click (*add, { 12, 12 });
    EXPECT_EQ (count.clicks, 1) << "an enabled strip passes the click on";

    strip.setEnabled (false);
    // Disabled twice but enabled once below: if a second cover had been added, it would stay
    // behind and the last click would not be counted.
    strip.setEnabled (false);
    ui.click (*add, { 12, 12 });
    EXPECT_EQ (count.clicks, 1);

    strip.setEnabled (true);
    ui.click (*add, { 12, 12 });
    EXPECT_EQ (count.clicks, 2);
    add->removeListener (&count);
    // The tools are declared after the model and are destroyed before it, so its pointer is
    // cleared while they still exist.
    model.current = nullptr;
}
} // namespace
