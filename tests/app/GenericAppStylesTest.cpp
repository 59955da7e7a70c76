// Turning a style prototype into a layer of the stack, and the controller's current canvas tool.

#include "ControllerTestSupport.h"

#include "canvas/GenericAppDocument.h"
#include "canvas/SxTool.h"
#include "layers/LayerRegistry.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
// Builds a fresh controller for each test and keeps borrowed pointers to its layer stack and its
// first style prototype. Both pointers come from the controller, so they must not be used once it
// is reset.
struct StylesFixture : public ControllerTest
{
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller = std::make_unique<TessalyAppComponent>();
        controller->initialise();
        stack = controller->getLayerManager();
        prototype = controller->getStyleCategories()[0].styles[0];
        // Taken before a test touches anything, so a later comparison shows whether choosing a
        // style altered the prototype itself.
        prototypeState = storedForm (prototype);
    }

    void TearDown() override
    {
        controller.reset();
        ControllerTest::TearDown();
    }

    // Writes the layer's properties out as XML text, so two states can be compared as plain
    // strings.
    static juce::String storedForm (Layer* layer)
    {
        SxPropertySet set;
        layer->saveProperties (set, {});
        return set.createPlistXml()->toString();
    }

    // The cast is unchecked, so the caller must pass a PuzzlePiecesPro layer. The tests here do so
    // with layers made from the first style.
    static float seedOf (Layer* layer) { return static_cast<PuzzlePiecesPro*> (layer)->settings->seed; }

    /** The layer is bound to the controller's stack and to the controller as its host. */
    void expectBound (Layer* layer) const
    {
        EXPECT_EQ (layer->layerManager, stack);
        // The controller has several base classes, so its address as a LayerCallback may differ
        // from its own. The cast states which base address the layer has to hold.
        EXPECT_EQ (layer->layerCallback, static_cast<LayerCallback*> (controller.get()));
    }

    std::unique_ptr<TessalyAppComponent> controller;
    LayerManager* stack = nullptr;
    Layer* prototype = nullptr;
    juce::String prototypeState;
};
} // namespace

using GenericAppStyles = StylesFixture;

TEST_F (GenericAppStyles, ChoosingAStyleWithoutAPhotoChangesNothing)
{
    controller->selectStyle (0, false);
    EXPECT_TRUE (stack->layers.empty());

    // A background layer first is no photo either.
    stack->appendLayer (getLayerPrototypes()[0]->createNewInstance());
    // The stack is no longer empty here, so the refusal has to come from the absent photo and not
    // from a zero layer count.
    controller->selectStyle (0, false);
    EXPECT_EQ (stack->layers.size(), 1u);
}

TEST_F (GenericAppStyles, EachChoiceAppendsARandomizedCopySelectedAlone)
{
    openPhoto (*controller);
    auto* background = controller->addLayer (getLayerPrototypes()[0], false);
    ASSERT_NE (background, nullptr);
    // With the background selected first, the check for a sole selection can pass only if the
    // choice also deselects what was selected before.
    stack->selectLayer (background, true);

    std::vector<Layer*> placed;
    for (int choice = 0; choice < 2; ++choice)
    {
        // Clearing the flags first means the dirty check below can only be satisfied by this
        // round's choice.
        for (auto* layer : stack->layers)
            layer->setDirty (false);

        controller->selectStyle (0, false);
        // The photo and the background make two layers, so the first choice gives 3 and the second
        // gives 4.
        ASSERT_EQ (stack->layers.size(), 3u + (size_t) choice);
        auto* layer = stack->layers.back();
        placed.push_back (layer);

        EXPECT_NE (layer, prototype) << "the prototype never enters the stack";
        EXPECT_EQ (layer->getClassName(), "PuzzlePiecesPro");
        expectBound (layer);
        EXPECT_EQ (stack->getSelectedLayers(), std::vector<Layer*> { layer }) << "selected alone";
        EXPECT_TRUE (layer->isDirty());
    }

    EXPECT_NE (seedOf (placed[0]), seedOf (placed[1])) << "each copy has its own random settings";
    EXPECT_EQ (storedForm (prototype), prototypeState) << "the prototype is unchanged";
}

TEST_F (GenericAppStyles, TheLayerLeavingThePanelLetsGoOfItsInterface)
{
    // Counts how often the stack's host asks the layer to give up its interface, which makes a
    // missing or a repeated release visible.
    struct ReleaseCounter : public Layer
    {
        void releaseUI() override { ++releases; }
        int releases = 0;
    };

    openPhoto (*controller);
    auto* leaving = new ReleaseCounter();
    auto* other = new ReleaseCounter();
    // Both layers join the stack but only one is selected, so the counts separate the layer that
    // loses the selection from one that never had it.
    stack->appendLayer (leaving);
    stack->appendLayer (other);
    stack->selectLayer (leaving, true);

    controller->selectStyle (0, false);
    EXPECT_EQ (leaving->releases, 1) << "the selected layer";
    EXPECT_EQ (other->releases, 0);
    EXPECT_TRUE (stack->layers.back()->isSelected());
    EXPECT_FALSE (leaving->isSelected());
}

TEST_F (GenericAppStyles, OutOfRangeIndicesDoNothing)
{
    openPhoto (*controller);
    // The category holds one style, so 0 is the sole valid index: -1 lies just below it, 1 just
    // past the end and 100 far outside. The expected size of 1 is the photo alone.
    for (const int index : { -1, 1, 100 })
    {
        controller->selectStyle (index, false);
        EXPECT_EQ (stack->layers.size(), 1u) << index;
    }

    // A null style must be dropped and not stored, since the list would otherwise grow to two with
    // an entry nobody can use.
    controller->addStyle (nullptr);
    EXPECT_EQ (controller->getStyleCategories()[0].styles.size(), 1u);
}

TEST_F (GenericAppStyles, RecordedHostSettingsStillPlaceTheStyle)
{
    openPhoto (*controller);
    // The flag is set before the choice to show that it suppresses neither the placing nor the
    // selecting. The photo is at index 0, so the new layer lands at index 1.
    controller->applyingRecordedSettings = true;
    controller->selectStyle (0, false);
    ASSERT_EQ (stack->layers.size(), 2u);
    EXPECT_TRUE (stack->layers[1]->isSelected());
}

TEST_F (GenericAppStyles, AddLayerAppendsPastTheLimitWithoutSelecting)
{
    openPhoto (*controller);
    auto* first = controller->addLayer (prototype, false);
    stack->selectLayer (first, true);

    // Adds a full allowance of layers on top of the one already there. With the photo that makes
    // the maximum plus two, which is one effect layer more than the maximum.
    for (int i = 0; i < controller->getMaxLayerCount(); ++i)
        controller->addLayer (getLayerPrototypes()[0], false);

    ASSERT_EQ (stack->layers.size(), 2u + (size_t) controller->getMaxLayerCount()) << "no limit here";
    auto* last = stack->layers.back();
    EXPECT_EQ (last->getClassName(), "BackgroundLayer");
    // As with styles, the registry's prototype must stay out of the stack, and a copy of it is
    // what gets appended.
    EXPECT_NE (last, getLayerPrototypes()[0]);
    expectBound (last);
    EXPECT_TRUE (last->isDirty());
    EXPECT_EQ (stack->getSelectedLayers(), std::vector<Layer*> { first }) << "the selection stays";
    EXPECT_EQ (storedForm (prototype), prototypeState);
}

TEST_F (GenericAppStyles, CreateLayerFromPrototypeStaysOutsideTheStack)
{
    openPhoto (*controller);
    LayerControllerDelegate& panelHost = *controller;

    // The stack does not take this layer, so the caller owns it and the smart pointer frees it. A
    // layer that was also in the stack would end up with two owners, which is why the lookup below
    // must answer -1.
    std::unique_ptr<Layer> made (panelHost.createLayerFromPrototype (prototype));
    ASSERT_NE (made, nullptr);
    EXPECT_EQ (made->getClassName(), "PuzzlePiecesPro");
    expectBound (made.get());
    EXPECT_TRUE (made->isDirty());
    EXPECT_EQ (stack->findLayer (made.get()), -1);
    EXPECT_EQ (stack->layers.size(), 1u);
    EXPECT_EQ (storedForm (prototype), prototypeState);
    EXPECT_EQ (panelHost.createLayerFromPrototype (nullptr), nullptr);
}

//==============================================================================
namespace
{
/** A tool that writes its activations into a shared log. */
struct CountingTool : public SxTool
{
    // The log is held by reference and must outlive the tool. Sharing one log between tools is
    // what makes the order of their switches visible.
    CountingTool (const juce::String& name, juce::StringArray& logToUse) : SxTool (name, {}, {}, {}), log (logToUse) {}
    void setActive (bool shouldBeActive) override
    {
        SxTool::setActive (shouldBeActive);
        // Every call is logged, even one that changes nothing, so activating the current tool a
        // second time would show up as an extra entry.
        log.add (getName() + (shouldBeActive ? " on" : " off"));
    }
    juce::StringArray& log;
};

/** A layer whose permission to change tools is switchable. */
struct GateLayer : public Layer
{
    bool canActivateTool() override { return allow; }
    bool allow = true;
};
} // namespace

using GenericAppCurrentTool = StylesFixture;

TEST_F (GenericAppCurrentTool, TableOfChanges)
{
    openPhoto (*controller);
    auto* gate = new GateLayer();
    stack->appendLayer (gate);
    stack->selectLayer (gate, true);
    auto* canvas = controller->getCanvas();

    juce::StringArray log;
    // The log is declared before the tools, so it is destroyed after them.
    CountingTool a ("A", log), b ("B", log);

    struct Step
    {
        CountingTool* tool;
        bool allow;
        const char* log;
        CountingTool* current;
    };
    CountingTool* none = nullptr;
    // Each row starts from the state the previous one left, so the order of the rows matters. When
    // B replaces A, the expected text "A off B on" requires the old tool to be switched off before
    // the new one is switched on. Refused rows expect an empty log, so the current tool is not
    // even briefly switched off.
    for (const Step& step : { Step { &a, false, "", none },  // the selected layer refuses
                              Step { &a, true, "A on", &a }, // made current
                              Step { &a, true, "", &a },     // the current one again
                              Step { &b, false, "", &a },    // refused: A stays
                              Step { &b, true, "A off B on", &b }, Step { nullptr, true, "B off", none } })
    {
        SCOPED_TRACE (juce::String (step.tool != nullptr ? step.tool->getName() : "none") +
                      (step.allow ? " allowed" : " refused"));
        log.clear();
        gate->allow = step.allow;
        controller->setCurrentTool (step.tool);

        EXPECT_EQ (log.joinIntoString (" "), step.log);
        EXPECT_EQ (controller->getCurrentTool(), step.current);
        // The controller and the canvas each report a current tool, and the two must agree after
        // every step.
        EXPECT_EQ (canvas->getCurrentTool(), step.current);
        if (step.current != nullptr)
        {
            EXPECT_EQ (step.current->getDocument(), canvas);
            EXPECT_TRUE (step.current->isActive());
        }
    }

    // The last row chose no tool, so neither tool may stay active and the canvas must be back to
    // the normal cursor.
    EXPECT_FALSE (a.isActive());
    EXPECT_FALSE (b.isActive());
    EXPECT_EQ (canvas->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

TEST_F (GenericAppCurrentTool, AToolDeletedByItsLayerIsForgotten)
{
    openPhoto (*controller);
    juce::StringArray log;
    // Held by a smart pointer so that the test can destroy the tool while it is still the current
    // one.
    auto doomed = std::make_unique<CountingTool> ("A", log);
    CountingTool b ("B", log);

    LayerCallback& layerHost = *controller;
    layerHost.setCurrentTool (doomed.get());
    ASSERT_EQ (controller->getCanvas()->getCurrentTool(), doomed.get());
    doomed.reset();
    // Drops the "A on" entry, so whatever the log holds later comes from a call made after the
    // deletion.
    log.clear();

    EXPECT_EQ (controller->getCurrentTool(), nullptr);
    // Clearing the tool must not try to switch off the deleted one. The empty log below confirms
    // that nothing was activated or deactivated.
    controller->setCurrentTool (nullptr);
    EXPECT_EQ (controller->getCanvas()->getCurrentTool(), nullptr) << "the canvas lets go of the deleted tool";
    EXPECT_TRUE (log.isEmpty());

    controller->setCurrentTool (&b);
    EXPECT_EQ (log.joinIntoString (" "), "B on");
    // The tool is a local while the controller lives until TearDown, so it is given up before it
    // goes out of scope.
    controller->setCurrentTool (nullptr);
}
