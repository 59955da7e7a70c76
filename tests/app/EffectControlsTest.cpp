// The effect panel filled with a layer's pages, title and tools, and the layers panel's add-layer list,
// without a display.

#include "ControllerTestSupport.h"
#include "EffectControlsTestLayer.h"

#include "app/PresetSlot.h"
#include "app/ProgramServices.h"
#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "canvas/LayerItem.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxPopoverComboBox.h"
#include "toolkit/SxTabSegmentController.h"
#include "toolkit/SxToolTabController.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
using Rect = juce::Rectangle<int>;

/** The product's controller; the tool strip can be switched off, and renders are only counted. */
struct EffectsController : public TessalyAppComponent
{
    // Answers usesToolTabBar, so it must be set before the interface is built. When false there is
    // no toolTabController and a layer's own tool bar goes into toolArea.
    bool stripWanted = true;
    // Grows with each render request; the override does no rendering, so tests compare it before
    // and after an action.
    int renders = 0;

    bool usesToolTabBar() override { return stripWanted; }
    void startRender (bool, const PixelRect*) override { ++renders; }
};

/** A preset bar that records the styles it is told to select. */
struct RecordingPresetBar : public PresetOperations
{
    juce::Component* getPanelComponent() override { return nullptr; }
    void makeBar (GenericAppComponent&, bool, bool, bool) override {}
    void buildPanel() override {}
    void openPanel() override {}
    void setCategoryTitle (const juce::String&) override {}
    void showCategory (int) override {}
    void sendExpandTabToBack() override {}
    void buttonClicked (juce::Button*) override {}
    // Appends without removing duplicates, so selecting a style twice would show up as two
    // entries.
    void selectStyleByName (const juce::String& name) override { selected.add (name); }
    juce::StringArray selected;
};

// Counts change notifications from the title label, to tell a silent text update from one that
// informs listeners.
struct TitleChanges : public juce::Label::Listener
{
    void labelTextChanged (juce::Label*) override { ++changes; }
    int changes = 0;
};

// Builds a controller with a photo open and gives access to its panel, tabs, strip and layer
// stack. Tests place logging layers in the stack, show them, then compare the log and the
// component tree.
struct EffectControls : public ControllerTest
{
    void SetUp() override
    {
        ControllerTest::SetUp();
        installProgramServices();
    }

    void TearDown() override
    {
        // The controller goes while the program services are still installed, and the base fixture
        // is torn down last, the reverse of SetUp.
        controller.reset();
        uninstallProgramServices();
        ControllerTest::TearDown();
    }

    EffectsController& start (bool toolStrip = true)
    {
        controller = std::make_unique<EffectsController>();
        // Has to precede createUserInterface, where the choice between tool strip and plain tool
        // area takes effect.
        controller->stripWanted = toolStrip;
        controller->initialise();
        controller->createUserInterface();
        // Installed after the interface is built, so the recorder takes the place of whatever bar
        // is there by then, and before any layer is shown.
        controller->presetOperations = std::make_unique<RecordingPresetBar>();
        stack = controller->getLayerManager();
        openPhoto (*controller);
        controller->layerController->updateFromModel();
        return *controller;
    }

    /** A test layer placed in the stack (owned by it), not shown yet. */
    PagedTestLayer* place (const juce::String& tag, PagedTestLayer::Config config = {})
    {
        // The raw pointer passes to the stack through appendLayer, so callers must not delete it.
        // Manager and callback are set beforehand, so the layer is already connected when it
        // joins.
        auto* layer = new PagedTestLayer (std::move (config), log, tag);
        Layer::setLayerManagerRecursive (layer, stack);
        Layer::setLayerCallbackRecursive (layer, static_cast<LayerCallback*> (controller.get()));
        EXPECT_TRUE (stack->appendLayer (layer));
        return layer;
    }

    void selectAndShow (Layer* layer)
    {
        // Selecting and showing are separate steps, and the layer is selected before its controls
        // are requested. Tests that need a state between the two make the calls themselves.
        stack->selectLayer (layer, true);
        controller->showLayerControls (layer);
    }

    SxMainTabController& holder() const { return *controller->tabPageHolder; }
    SxTabSegmentController& tabBar() const { return *controller->tabPageHolder->tabBar; }
    juce::String title() const { return controller->findEffectTitleLabel()->getText(); }
    // The cast holds only after start(), which installs the recording bar; a controller put
    // together by hand has no such guarantee.
    RecordingPresetBar& presetBar() const { return static_cast<RecordingPresetBar&> (*controller->presetOperations); }

    /** The tab bar holds exactly the layer's page tabs, in order. */
    void expectTabsOf (Layer* layer) const
    {
        const auto pages = layer->getPanelTabs();
        EXPECT_EQ (holder().getPages(), pages);
        // Must be an ASSERT: the loop below indexes the bar by page number, so the counts have to
        // agree first.
        ASSERT_EQ (tabBar().getNumTabs(), (int) pages.size());

        for (int i = 0; i < (int) pages.size(); ++i)
        {
            EXPECT_EQ (tabBar().getTab (i), pages[(size_t) i]->getHomeTabButton()) << i;
            EXPECT_EQ (pages[(size_t) i]->getParentComponent(), &holder()) << i;
        }
    }

    /** The components the tool strip shows, by name, in order. */
    juce::StringArray stripTools() const
    {
        juce::StringArray names;
        // Children that are not tools, such as the separator, fail the cast and are left out.
        for (auto* child : controller->toolTabController->getChildren())
            if (auto* tool = dynamic_cast<SxTool*> (child))
                names.add (tool->getName());
        return names;
    }

    // One string for the whole log lets a single comparison check content, count and order, and
    // prints the full sequence on a mismatch.
    juce::String calls() const { return log.calls.joinIntoString (" | "); }
    static juce::String joined (const juce::StringArray& list) { return list.joinIntoString (" | "); }

    // Declared before the style and the controller so that it is destroyed after them; the layers
    // keep writing to it.
    EffectLog log;
    // The styles outlive the controller, as the registry's prototypes do.
    PagedTestLayer style { {}, log };
    std::unique_ptr<EffectsController> controller;
    // Borrowed from the controller, so it must not be used once the controller has been reset.
    LayerManager* stack = nullptr;
};
} // namespace

//==============================================================================
TEST_F (EffectControls, ChoosingAStyleFillsThePanelForTheNewLayer)
{
    auto& c = start();
    c.addStyle (&style);
    // A page other than 0, so the check on the current page cannot pass merely because the first
    // tab was chosen.
    style.config.defaultPage = 1;

    // Gives the panel an earlier occupant, whose releaseUI must then appear at the head of the
    // log.
    auto* leaving = place ("A");
    selectAndShow (leaving);
    c.layerController->updateFromModel();
    const auto rowsBefore = c.layerController->getRows().size();
    TitleChanges titleChanges;
    c.findEffectTitleLabel()->addListener (&titleChanges);
    // Makes a tool current beforehand; without one, the log could not show that the controller
    // clears it before the new layer builds.
    c.setCurrentTool (c.getPanTool());
    log.calls.clear();

    c.buildStyleControls (&style, false);

    // The style itself never enters the stack. A copy does, on top, and its tag tells it from the
    // original.
    auto* layer = dynamic_cast<PagedTestLayer*> (stack->layers.back());
    ASSERT_NE (layer, nullptr);
    EXPECT_EQ (layer->tag, "copy");
    // The old layer lets go of its controls first, the style then drops its cached images, and the
    // copy builds pages before tools. It hears that the panels are shown only when both exist.
    EXPECT_EQ (calls(), joined ({ "A releaseUI", "style releaseCachedImages", "copy createPanels", "copy createToolBar",
                                  "copy panelsShown" }))
        << "no tool is current while the layer builds (else \"(tool)\")";
    EXPECT_EQ (stack->getSelectedLayers(), std::vector<Layer*> { layer });
    EXPECT_TRUE (layer->isDirty());

    EXPECT_EQ (title(), "ADJUST : Test Pages");
    EXPECT_EQ (titleChanges.changes, 0);
    // The listener is a local object and the label outlives it, so it must be detached before the
    // test returns.
    c.findEffectTitleLabel()->removeListener (&titleChanges);

    expectTabsOf (layer);
    EXPECT_EQ (holder().pageMemory, &c.layerPageMemory);
    EXPECT_EQ (c.layerPageMemory.getLayer(), layer);
    EXPECT_EQ (holder().getCurrentPage(), 1) << "the layer's initial page";
    EXPECT_EQ (layer->getPanelTabs()[1]->getAlpha(), 1.0f);
    EXPECT_EQ (layer->getPanelTabs()[1]->getName(), "Light");

    // The application's own pan tool stays at the front and the layer's tools follow it.
    EXPECT_EQ (joined (stripTools()), joined ({ "panTool", "copyTool0", "copyTool1" }));
    EXPECT_NE (c.toolTabController->getSeparator(), nullptr);
    // The layer's active tool takes over from the pan tool chosen above.
    EXPECT_EQ (c.getCurrentTool(), layer->getActiveTool());
    EXPECT_EQ (c.getCurrentTool()->getName(), "copyTool0");

    EXPECT_EQ (c.toolStrip->getBounds(), Rect (0, 33, c.effectControlComponent->getX(), 30));
    EXPECT_TRUE (c.toolStrip->isVisible());
    EXPECT_TRUE (c.toolArea->isVisible());
    EXPECT_EQ (c.layerController->getRows().size(), rowsBefore + 1);
    EXPECT_EQ (presetBar().selected, juce::StringArray ({ "Test Pages" }));
}

TEST_F (EffectControls, TheProductStyleShowsItsOneAdjustPage)
{
    auto& c = start();
    // No test style has been added, so index 0 reaches the product's own style and runs its real
    // page building.
    c.selectStyle (0, false);

    auto* puzzle = stack->layers.back();
    EXPECT_EQ (puzzle->getClassName(), "PuzzlePiecesPro");
    EXPECT_EQ (title(), "ADJUST : Puzzle Pieces");
    expectTabsOf (puzzle);
    EXPECT_EQ (holder().getPages().size(), 1u);
}

TEST_F (EffectControls, AMissingPageHolderIsMadeInTheEffectPanel)
{
    // Bypasses start() so that createUserInterface never runs and tabPageHolder is still missing
    // when the style is built.
    controller = std::make_unique<EffectsController>();
    controller->initialise();
    stack = controller->getLayerManager();
    openPhoto (*controller);

    SxComponent panel;
    panel.setSize (256, 600);
    auto* bar = new SxTabSegmentController();
    auto* caption = new juce::Label ({}, "ADJUST");
    panel.addAndMakeVisible (caption);
    panel.addAndMakeVisible (bar);
    // The controller is given only this bare panel, in which it has to find the existing tab bar
    // and caption by itself.
    controller->effectControlComponent = &panel;

    controller->buildStyleControls (&style, false);

    auto* made = controller->tabPageHolder;
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getParentComponent(), &panel);
    EXPECT_EQ (panel.getComponentID(), "effectControlComponent");
    EXPECT_EQ (sx::getBoundsExpression (*made), "0, 30, left + parent.width, top + parent.height");
    // The expression adds the parent's full height to a top of 30, so the holder is 600 high and
    // ends at 630, 30 pixels below the panel's edge.
    EXPECT_EQ (made->getBounds(), Rect (0, 30, 256, 600));
    EXPECT_EQ (made->tabBar, bar);
    // The link must exist both ways: the holder knows its bar, and the bar reports to the holder.
    EXPECT_EQ (bar->pageController, made);
    expectTabsOf (stack->layers.back());
    EXPECT_EQ (caption->getText(), "ADJUST : Test Pages");

    // The layers (and their pages) go before the panel that holds them.
    controller.reset();
}

TEST_F (EffectControls, RecordedHostSettingsPlaceTheLayerWithoutItsControls)
{
    auto& c = start();
    c.addStyle (&style);
    const auto titleBefore = title();
    // With this flag set, the layer is still copied, added and selected, but the panel, title,
    // tools and preset bar are left alone.
    c.applyingRecordedSettings = true;
    log.calls.clear();

    c.buildStyleControls (&style, false);

    auto* layer = stack->layers.back();
    EXPECT_EQ (stack->getSelectedLayers(), std::vector<Layer*> { layer });
    EXPECT_EQ (calls(), joined ({ "style releaseCachedImages" })) << "no pages and no tools";
    EXPECT_TRUE (layer->getPanelTabs().empty());
    EXPECT_EQ (title(), titleBefore);
    EXPECT_EQ (c.getCurrentTool(), nullptr);
    EXPECT_TRUE (presetBar().selected.isEmpty());
}

//==============================================================================
TEST_F (EffectControls, ShowingALayerReplacesThePanelAndLeavesTheRestAlone)
{
    auto& c = start();
    auto* a = place ("A", { "Alpha", { "One", "Two", "Three" } });
    auto* b = place ("B");
    selectAndShow (b);

    // Where the strip background is now must not change.
    sx::setBounds (*c.toolStrip, "0, 40, left + 300, top + 30");
    const auto stripBounds = c.toolStrip->getBounds();
    stack->selectLayer (a, true);
    log.calls.clear();

    c.showLayerControls (a);

    // Whether a tool is current while it builds is not this call's business.
    EXPECT_EQ (calls().removeCharacters ("()").replace (" tool", ""),
               joined ({ "A releaseUI", "B releaseUI", "A createPanels", "A createToolBar", "A panelsShown" }));
    // Both layers are asked to release, so switching never leaves two layers with live pages.
    EXPECT_TRUE (b->getPanelTabs().empty()) << "the layer shown before let go of its pages";
    EXPECT_EQ (title(), "ADJUST : Alpha");
    expectTabsOf (a);
    EXPECT_EQ (c.layerPageMemory.getLayer(), a);
    EXPECT_EQ (joined (stripTools()), joined ({ "panTool", "ATool0", "ATool1" }));
    EXPECT_EQ (stack->getSelectedLayers(), std::vector<Layer*> { a });
    EXPECT_EQ (c.toolStrip->getBounds(), stripBounds);
    // Showing an existing layer is not choosing a style, so the preset bar must hear nothing.
    EXPECT_TRUE (presetBar().selected.isEmpty());

    // No layer: the pages go, the title stays, the strip keeps the application's tools.
    a->setSelected (false);
    c.showLayerControls (nullptr);
    EXPECT_TRUE (holder().getPages().empty());
    EXPECT_EQ (tabBar().getNumTabs(), 0);
    EXPECT_EQ (title(), "ADJUST : Alpha");
    EXPECT_EQ (joined (stripTools()), joined ({ "panTool" }));
}

TEST_F (EffectControls, ALayerOutsideTheStackOnlyEmptiesThePages)
{
    auto& c = start();
    auto* shown = place ("A");
    selectAndShow (shown);
    const auto titleBefore = title();
    const auto toolsBefore = stripTools();

    // Has no place in the stack, so the controller must not build pages for it. The pages shown
    // before still go, while title and tools stay as they were.
    PagedTestLayer stranger ({}, log, "X");
    log.calls.clear();
    c.showLayerControls (&stranger);

    EXPECT_TRUE (holder().getPages().empty());
    EXPECT_FALSE (log.calls.contains ("X createPanels"));
    EXPECT_EQ (title(), titleBefore);
    EXPECT_EQ (joined (stripTools()), joined (toolsBefore));
}

TEST_F (EffectControls, TheRememberedPageIsTheShownLayers)
{
    auto& c = start();
    auto* a = place ("A");
    auto* b = place ("B", { "Beta", { "Shape", "Light", "Grain" } });
    // Each layer gets a different index, so a page carried over from the other layer would be
    // noticed.
    a->panelTabIndex = 1;
    b->panelTabIndex = 2;

    selectAndShow (a);
    EXPECT_EQ (holder().getCurrentPage(), 1);

    selectAndShow (b);
    EXPECT_EQ (holder().getCurrentPage(), 2);
    EXPECT_EQ (a->panelTabIndex, 1) << "showing B does not write into A";

    // A page the user picks is remembered by its layer.
    tabBar().selectTab (0, true, true);
    EXPECT_EQ (b->panelTabIndex, 0);
    // Going to A and back proves that the choice is read from the layer and not left over in the
    // tab holder.
    selectAndShow (a);
    selectAndShow (b);
    EXPECT_EQ (holder().getCurrentPage(), 0);
    juce::ignoreUnused (c);
}

//==============================================================================
TEST_F (EffectControls, BasePanelTabs)
{
    // Overrides only the count, so the base class's own createPanels is what builds the tabs.
    struct TabCountLayer : public Layer
    {
        explicit TabCountLayer (int countToUse) : count (countToUse) {}
        int getPanelTabCount() override { return count; }
        int count;
    };

    // A count of 0 still gives one page named "0"; a count of 3 gives "0", "1" and "2", with only
    // the first visible.
    for (const auto& [count, names] :
         { std::pair { 0, juce::StringArray { "0" } }, std::pair { 1, juce::StringArray { "0" } },
           std::pair { 3, juce::StringArray { "0", "1", "2" } } })
    {
        SCOPED_TRACE (count);
        TabCountLayer layer (count);
        layer.createPanels();
        const auto tabs = layer.getPanelTabs();
        ASSERT_EQ ((int) tabs.size(), names.size());

        for (int i = 0; i < names.size(); ++i)
        {
            EXPECT_EQ (tabs[(size_t) i]->getName(), names[i]);
            EXPECT_EQ (tabs[(size_t) i]->getBounds(), Rect (0, 0, 256, 1000));
            EXPECT_EQ (tabs[(size_t) i]->isVisible(), i == 0);
            EXPECT_EQ (tabs[(size_t) i]->getParentComponent(), nullptr) << "the controller installs them";
        }

        // Releasing must empty the list and not merely hide the pages.
        layer.releaseUI();
        EXPECT_TRUE (layer.getPanelTabs().empty());
    }
}

TEST_F (EffectControls, ShowingTheSameLayerTwiceKeepsExactlyItsTabs)
{
    auto& c = start();
    auto* a = place ("A");
    selectAndShow (a);
    // Safe pointers turn null on deletion. Plain addresses would prove nothing, since a new button
    // could be given the address of an old one.
    std::vector<juce::Component::SafePointer<juce::Component>> oldTabs;
    for (auto* page : a->getPanelTabs())
        oldTabs.emplace_back (page->getHomeTabButton());

    c.showLayerControls (a);

    expectTabsOf (a);
    for (auto& tab : oldTabs)
        EXPECT_EQ (tab.getComponent(), nullptr) << "the earlier tabs were deleted";
}

TEST_F (EffectControls, ASecondCreatePanelsDeletesTheEarlierToolsOnce)
{
    auto& c = start();
    auto* a = place ("A");
    selectAndShow (a);
    ASSERT_EQ (log.liveTools(), 2);
    // Makes one of the doomed tools current, so the controller and the canvas both refer to it
    // when it is deleted.
    c.setCurrentTool (a->tools.back().get());
    const int deletedBefore = log.toolsDeleted;

    // Called straight on the layer, so the clean-up checked below must come from the layer's side
    // and not from showLayerControls.
    a->createPanels();

    // Measured as a difference from the count before: exactly two deletions, so neither tool is
    // missed or counted twice.
    EXPECT_EQ (log.toolsDeleted - deletedBefore, 2);
    EXPECT_EQ (log.liveTools(), 0);
    EXPECT_FALSE (a->hasTools());
    EXPECT_EQ (a->getActiveTool(), nullptr);
    EXPECT_EQ (c.getCurrentTool(), nullptr);
    // The canvas is asked separately from the controller, as a stale tool in either place would be
    // a dangling pointer.
    EXPECT_EQ (c.getCanvas()->getCurrentTool(), nullptr);
}

TEST_F (EffectControls, AHundredShowsLeaveNoComponentsBehind)
{
    auto& c = start();
    auto* a = place ("A");
    auto* b = place ("B", { "Beta", { "One", "Two", "Three" } });
    selectAndShow (a);
    selectAndShow (b);

    // Gathers the child counts of each container that a show fills, along with the number of live
    // tools. A missing strip counts as -1, which differs from an empty one.
    const auto counts = [&]
    {
        auto* strip = tabBar().getStrip();
        return std::vector<int> { c.getNumChildComponents(),
                                  holder().getNumChildComponents(),
                                  tabBar().getNumChildComponents(),
                                  strip != nullptr ? strip->getNumChildComponents() : -1,
                                  c.toolTabController->getNumChildComponents(),
                                  log.liveTools() };
    };
    // Taken with B on show after both layers have been shown once. The loop also ends on B, so
    // equal counts mean that nothing piled up.
    const auto before = counts();

    for (int i = 0; i < 50; ++i)
    {
        selectAndShow (a);
        selectAndShow (b);
    }

    EXPECT_EQ (counts(), before);
    expectTabsOf (b);
}

//==============================================================================
TEST_F (EffectControls, WithoutTheStripTheLayersToolBarIsCentred)
{
    auto& c = start (false);
    ASSERT_EQ (c.toolTabController, nullptr);
    const auto topBarBottom = c.topBar->getBottom();
    const Rect stripShown (0, c.topBar->getHeight(), c.effectControlComponent->getX(), 30);
    // Hidden, the strip lies 30 pixels higher, level with the lower part of the top bar. A bar 33
    // high at the top puts it at 3 instead of 33.
    const Rect stripHidden (0, topBarBottom - 30, c.effectControlComponent->getX(), 30);

    struct Case
    {
        int toolBarWidth;
        Rect strip;
        bool shown;
        const char* expression;
    };

    // The zero width comes between two real ones, so the strip has to disappear and then return.
    // For 81, integer halving gives 40, hence the 40 in the expression.
    for (const auto& [width, strip, shown, expression] :
         { Case { 120, stripShown, true, "((parent.width / 2) - 60), 0, left + 120, top+parent.height" },
           Case { 0, stripHidden, false, "" },
           Case { 81, stripShown, true, "((parent.width / 2) - 40), 0, left + 81, top+parent.height" } })
    {
        SCOPED_TRACE (width);
        // Changed on the style before each build, because the copy placed in the stack takes its
        // settings from it.
        style.config.toolBarWidth = width;
        c.buildStyleControls (&style, false);

        EXPECT_EQ (c.toolStrip->getBounds(), strip);
        EXPECT_EQ (c.toolStrip->isVisible(), shown);
        EXPECT_EQ (c.toolArea->isVisible(), shown);
        EXPECT_EQ (c.toolArea->getNumChildComponents(), shown ? 1 : 0) << "the earlier tool bar is gone";

        if (shown)
        {
            auto* bar = c.toolArea->getChildComponent (0);
            EXPECT_EQ (bar->getName(), "testToolBar");
            EXPECT_EQ (sx::getBoundsExpression (*bar), expression);
            // Halves each width separately, in integers, to match the expression. In an area 500
            // wide, a bar of 81 starts at 250 - 40 = 210.
            EXPECT_EQ (bar->getBounds(),
                       Rect (c.toolArea->getWidth() / 2 - width / 2, 0, width, c.toolArea->getHeight()));
        }
    }
}

TEST_F (EffectControls, WithoutTheStripShowingALayerSwapsTheToolBarAlone)
{
    auto& c = start (false);
    // The last value is the tool bar's width. The two layers differ in it, so the width found
    // later tells whose bar is showing.
    auto* a = place ("A", { "Alpha", { "One" }, {}, 1, 100 });
    auto* b = place ("B", { "Beta", { "One" }, {}, 1, 60 });
    selectAndShow (a);
    // Watches the first bar so that its deletion can be proved, not just its removal from the
    // area.
    juce::Component::SafePointer<juce::Component> first (c.toolArea->getChildComponent (0));
    ASSERT_NE (first.getComponent(), nullptr);
    const auto stripBounds = c.toolStrip->getBounds();

    selectAndShow (b);

    EXPECT_EQ (first.getComponent(), nullptr);
    ASSERT_EQ (c.toolArea->getNumChildComponents(), 1);
    EXPECT_EQ (c.toolArea->getChildComponent (0)->getWidth(), 60);
    // Only the bar inside is exchanged; the strip keeps its bounds although the new bar is
    // narrower.
    EXPECT_EQ (c.toolStrip->getBounds(), stripBounds);
    EXPECT_EQ (log.liveTools(), 2) << "tools stay with their layers";
}

//==============================================================================
namespace
{
// Holds what a reader of the list would see, so expected lists can be written as plain tables.
struct Row
{
    juce::String text;
    float fontHeight;
    juce::Colour colour;
    bool choosable;
};

/** The rows as the list shows them: text, the label's font height and colour, and whether it is choosable. */
std::vector<Row> rowsOf (SxPopoverComboBox& popover)
{
    std::vector<Row> rows;

    for (int i = 0; i < popover.getNumItems(); ++i)
    {
        auto* button = popover.getRowButton (i);
        juce::Label* label = nullptr;
        // Takes the first label among the button's children as the row's text label and ignores
        // later ones.
        for (auto* child : button->getChildren())
            if (label == nullptr)
                label = dynamic_cast<juce::Label*> (child);
        // Rows without a label are skipped, so the result can be shorter than the popover's item
        // count.
        if (label == nullptr)
            continue;
        rows.push_back ({ popover.getItemText (i), label->getFont().getHeight(),
                          label->findColour (juce::Label::textColourId), button->isEnabled() });
    }

    return rows;
}

// Stands in the same namespace as Row so that argument-dependent lookup finds it when whole
// vectors are compared.
bool operator== (const Row& a, const Row& b)
{
    return a.text == b.text && a.fontHeight == b.fontHeight && a.colour == b.colour && a.choosable == b.choosable;
}

// Lets GoogleTest print a differing row in readable form; rows that cannot be chosen are marked as
// headings.
std::ostream& operator<< (std::ostream& out, const Row& row)
{
    return out << row.text << " " << row.fontHeight << " " << row.colour.toString()
               << (row.choosable ? "" : " heading");
}
} // namespace

// Adds to the panel fixture what is needed to fill the style categories, open the add-layer list
// and pick from it as a user would.
struct AddLayerMenu : public EffectControls
{
    // Categories hold plain pointers to the styles, which here are fixture members or objects the
    // test keeps alive.
    static StyleCategory category (const juce::String& name, std::vector<Layer*> styles,
                                   std::vector<StyleCategory> subs = {})
    {
        StyleCategory made;
        made.name = name;
        made.styles = std::move (styles);
        made.subCategories = std::move (subs);
        return made;
    }

    /** The list the add-layer button opens, filled by the controller. */
    SxPopoverComboBox& openList()
    {
        auto& panel = *controller->layerController;
        // Sends the button's click to the panel directly, so no window or mouse event is needed.
        // The newest list is the last one in openPopovers.
        panel.buttonClicked (panel.addLayerButton);
        EXPECT_FALSE (panel.openPopovers.empty());
        return *panel.openPopovers.back();
    }

    // Returns the first row with this exact text, including the " >" of a sub-category. With no
    // match it records a failure and returns -1.
    int rowIndex (SxPopoverComboBox& popover, const juce::String& text)
    {
        for (int i = 0; i < popover.getNumItems(); ++i)
            if (popover.getItemText (i) == text)
                return i;
        ADD_FAILURE() << "no row " << text;
        return -1;
    }

    /** A click on the row, as the list reports it to the layers panel. */
    static void choose (SxPopoverComboBox& popover, int index) { popover.buttonClicked (popover.getRowButton (index)); }

    void settleRenders()
    {
        // Pumps messages while the stack renders and fails after ten seconds at the latest.
        EXPECT_TRUE (pumpUntil ([this] { return ! stack->isRendering(); }, 10000));
    }

    // Shares its name with the next style but not its page, so the page tells which of the two was
    // copied.
    PagedTestLayer first { { "Twin", { "First" } }, log };
    PagedTestLayer second { { "Twin", { "Second" } }, log };
    PagedTestLayer other { { "Other" }, log };
};

TEST_F (AddLayerMenu, RowsForEachCategoryLayout)
{
    auto& c = start();
    const juce::Colour heading (0, 237, 255), sub (140, 210, 255), plain (250, 250, 250);

    struct Case
    {
        const char* label;
        std::vector<StyleCategory> categories;
        std::vector<Row> rows;
    };

    // A lone category gets no heading. With two, each begins with a disabled heading in larger
    // type, then its sub-categories marked " >", then its own styles. A sub-category without
    // styles still gets a row.
    const std::vector<Case> cases {
        { "one category",
          { category ("Only", { &first, &other }) },
          { { "Twin", 14, plain, true }, { "Other", 14, plain, true } } },
        { "one category with a sub-category",
          { category ("Only", { &other }, { category ("Sub", { &first }) }) },
          { { "Sub >", 14, sub, true }, { "Other", 14, plain, true } } },
        { "two categories",
          { category ("Puzzles", { &first }, { category ("Classic", { &second }), category ("Empty", {}) }),
            category ("Collages", { &other }) },
          { { "Puzzles", 18, heading, false },
            { "Classic >", 14, sub, true },
            { "Empty >", 14, sub, true },
            { "Twin", 14, plain, true },
            { "Collages", 18, heading, false },
            { "Other", 14, plain, true } } },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.label);
        c.styleCategories = test.categories;
        // A free-standing list is filled directly, which keeps the check to the rows and away from
        // opening and closing.
        SxPopoverComboBox popover ("addLayerButtonComboBox", 125, 500, true);
        c.fillAddLayerMenu (&popover);
        EXPECT_EQ (rowsOf (popover), test.rows);
    }
}

TEST_F (AddLayerMenu, AStyleRowAddsALayerAboveTheSelection)
{
    auto& c = start();
    c.styleCategories = { category ("Only", { &other, &first }) };
    auto* below = place ("A");
    auto* above = place ("B");
    // Selects the lower of the two layers; otherwise adding above the selection would look the
    // same as adding on top.
    selectAndShow (below);
    c.layerController->updateFromModel();
    const auto rowsBefore = c.layerController->getRows().size();
    const int rendersBefore = c.renders;

    auto& list = openList();
    choose (list, rowIndex (list, "Other"));

    ASSERT_EQ (stack->layers.size(), 4u);
    // The stack now reads photo layer, A, new layer, B, so index 2 lies directly above the
    // selected A.
    auto* added = dynamic_cast<PagedTestLayer*> (stack->layers[2]);
    ASSERT_NE (added, nullptr) << "placed after the selected layer";
    EXPECT_EQ (added->config.defaultName, "Other");
    EXPECT_EQ (added->tag, "copy");
    EXPECT_EQ (stack->layers[3], above);
    // The controller must be the new layer's callback, as the layer reports its changes through
    // it.
    EXPECT_EQ (added->layerCallback, static_cast<LayerCallback*> (&c));
    EXPECT_EQ (c.layerController->getRows().size(), rowsBefore + 1);
    EXPECT_NE (c.layerController->findItemForLayer (added), nullptr);
    EXPECT_GT (c.renders, rendersBefore) << "the new layer asked for a render";
    EXPECT_TRUE (c.layerController->openPopovers.empty()) << "the panel deleted the list it made";
}

TEST_F (AddLayerMenu, TheFirstStyleOfANameInCategoryOrderIsMade)
{
    auto& c = start();
    // The sub-category's style comes before the next category's own one.
    c.styleCategories = { category ("Puzzles", {}, { category ("Classic", { &first }) }),
                          category ("Collages", { &second }) };

    auto& list = openList();
    // Both styles are called "Twin" and the click carries only that text, so the search order
    // decides: a category's sub-categories are gone through before the next category.
    choose (list, rowIndex (list, "Twin"));

    auto* added = dynamic_cast<PagedTestLayer*> (stack->layers.back());
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->config.pages, juce::StringArray ({ "First" }));
}

TEST_F (AddLayerMenu, ASubCategoryRowOpensItsStylesAtTheAddButton)
{
    auto& c = start();
    c.styleCategories = { category ("Puzzles", { &other }, { category ("Classic", { &first, &second }) }),
                          category ("Collages", {}) };

    auto& list = openList();
    choose (list, rowIndex (list, "Classic >"));

    // This local name hides the fixture's layer of the same name; from here on it means the second
    // list.
    auto* second = c.getSubCategoryPopover();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (second->getName(), "addLayerButtonComboBox");
    EXPECT_EQ (second->listWidth, 125);
    EXPECT_EQ (second->maxListHeight, 500);
    EXPECT_TRUE (second->verticalOnly);
    // The layers panel receives this list's clicks as well, so a choice takes the same path as in
    // the first list.
    EXPECT_EQ (second->callback, static_cast<SxPopoverComboBoxCallback*> (c.layerController));
    EXPECT_EQ (rowsOf (*second), (std::vector<Row> { { "Twin", 14, juce::Colour (250, 250, 250), true },
                                                     { "Twin", 14, juce::Colour (250, 250, 250), true } }));
    EXPECT_TRUE (c.layerController->openPopovers.empty()) << "the first list is gone";
    // The one layer is the opened photo's own; opening a sub-category must not add to it.
    EXPECT_EQ (stack->layers.size(), 1u) << "nothing added yet";

    choose (*second, 0);
    ASSERT_EQ (stack->layers.size(), 2u);
    EXPECT_EQ (dynamic_cast<PagedTestLayer*> (stack->layers.back())->config.pages, juce::StringArray ({ "First" }));
    EXPECT_EQ (c.getSubCategoryPopover(), nullptr) << "released after its report";
    // Lets messages still waiting from the closed list run while the controller and the styles
    // exist.
    pumpFor (50);
}

TEST_F (AddLayerMenu, RowsThatNameNothingChangeNothing)
{
    auto& c = start();
    c.styleCategories = { category ("Puzzles", { &other }, { category ("Empty", {}) }), category ("Collages", {}) };

    // A sub-category without styles opens an empty list, which reports its close later.
    auto& list = openList();
    choose (list, rowIndex (list, "Empty >"));
    ASSERT_NE (c.getSubCategoryPopover(), nullptr);
    EXPECT_EQ (c.getSubCategoryPopover()->getNumItems(), 0);
    // Time for the empty list's late close report to arrive, which must not be taken for a choice.
    pumpFor (50);
    EXPECT_EQ (stack->layers.size(), 1u);

    // Texts that match nothing, rows that do not exist, and lists that are not open.
    auto& again = openList();
    // Put into a list that really is open, so the rows are rejected for their texts and not for
    // the list.
    again.addItem ("No Such Style", 14, juce::Colours::white);
    again.addItem ("No Such Group >", 14, juce::Colours::white);
    // Covers a style name and a group name that match nothing, then an index past the end and a
    // negative one.
    for (const int index : { rowIndex (again, "No Such Style"), rowIndex (again, "No Such Group >"), 99, -1 })
        c.addLayerMenuItemChosen (&again, index);
    EXPECT_EQ (stack->layers.size(), 1u);

    // Has the name of the real list and a row that matches a real style, so only its not being
    // open can make the controller ignore it.
    SxPopoverComboBox closed ("addLayerButtonComboBox", 125, 500, true);
    closed.addItem ("Other", 14, juce::Colours::white);
    c.addLayerMenuItemChosen (&closed, 0);
    c.addLayerMenuItemChosen (nullptr, 0);
    EXPECT_EQ (stack->layers.size(), 1u);
    // The photo's layer counts in the stack but has no row in the panel, hence one layer and no
    // rows.
    EXPECT_EQ (c.layerController->getRows().size(), 0u);
}

TEST_F (AddLayerMenu, AtTheLayerLimitTheMadeLayerIsDeleted)
{
    auto& c = start();
    c.styleCategories = { category ("Only", { &other }) };
    // Read from the panel, so the test keeps to whatever limit is in force.
    const int limit = c.layerController->getMaxLayerCount();
    ASSERT_GT (limit, 0);

    for (int i = 0; i < limit; ++i)
    {
        auto& list = openList();
        choose (list, 0);
        // Each added layer finishes rendering before the next is added, so no render is pending
        // when the counts are taken.
        settleRenders();
    }

    // Rows are compared with the limit and not the stack size, which also includes the photo's
    // layer.
    ASSERT_EQ ((int) c.layerController->getRows().size(), limit);
    // A copy of the pointer list, so the later comparison covers both the identity and the order
    // of the layers.
    const auto layersBefore = stack->layers;
    const int rendersBefore = c.renders;
    // Counts live test layers of every kind, so a refused copy that was not deleted would leave
    // the number one higher.
    const int madeBefore = PagedTestLayer::instances;

    // The list is opened and the choice passed straight to the controller, with the stack already
    // full.
    c.addLayerMenuItemChosen (&openList(), 0);

    EXPECT_EQ (stack->layers, layersBefore);
    EXPECT_EQ ((int) c.layerController->getRows().size(), limit);
    EXPECT_EQ (c.renders, rendersBefore);
    EXPECT_EQ (PagedTestLayer::instances, madeBefore) << "the refused layer was deleted";
}
