/*
 * Checks the edits that a layer manager makes to its stack and the dirty marks they leave behind.
 * The tables build a stack from a string of letters, clean it, make one edit and compare a pattern
 * with one character per layer. Layers are ordered from the bottom up with the photo at index 0,
 * so effect number i sits at stack index i + 1 until an edit moves it. A recording host shows
 * whether an edit also asked for a render. The other tests follow selection, insertion places and
 * who owns a layer after it leaves the stack or is refused.
 */
#include "layers_support/TestLayerHost.h"
#include "TestLayers.h"

#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <gtest/gtest.h>

namespace
{
// Differs from a plain fill layer in its class name and in answering true to isBackgroundLayer,
// which lets the manager find it among the others.
class TestBackgroundLayer : public FillLayer
{
public:
    using FillLayer::FillLayer;
    juce::String getClassName() const override { return "TestBackgroundLayer"; }
    bool isBackgroundLayer() override { return true; }
};

class CountingRandomLayer : public FillLayer
{
public:
    using FillLayer::FillLayer;
    // Only counts the call and leaves the dirty flag alone, so a dirty mark seen afterwards was
    // set by the manager.
    void randomize() override { ++randomizeCount; }
    int randomizeCount = 0;
};

/** photo, then effect layers named by letters; 'd' depends on lower layers, 'n' does not. */
struct EditStack
{
    // "dn" gives three layers: the photo, an effect that depends on lower layers and one that does
    // not. An empty string leaves the photo alone.
    explicit EditStack (const char* kinds)
    {
        manager.callback = &host;
        manager.appendLayer (new StaticImageLayer());

        for (auto* k = kinds; *k != 0; ++k)
        {
            // Just the letter 'd' makes a dependent layer; another letter counts as independent.
            // The counter goes up when a layer is deleted.
            auto* layer = new FillLayer (0xff0000ffu, *k == 'd', &destroyed);
            effects.push_back (layer);
            manager.appendLayer (layer);
        }

        // Starting clean means that a dirty layer seen later was marked by the call under test.
        cleanAll();
    }

    void cleanAll()
    {
        for (auto* layer : manager.layers)
        {
            layer->dirty = false;
            for (auto* sub : layer->subLayers)
                sub->dirty = false;
        }
    }

    /** One character per layer of the stack, photo first: '*' dirty, '.' clean. */
    std::string dirtyPattern()
    {
        std::string pattern;
        for (auto* layer : manager.layers)
            pattern += layer->dirty ? '*' : '.';
        return pattern;
    }

    TestLayerHost host;
    LayerManager manager;
    // Plain pointers that stay here when the manager deletes a layer, so after a removal an entry
    // may no longer be followed.
    std::vector<FillLayer*> effects;
    int destroyed = 0;
};
} // namespace

TEST (LayerStackEdits, InvalidateFromLayerMarksTheLayerAndItsDependants)
{
    struct Case
    {
        const char* kinds;
        int index; // into the effect layers; -1 a layer not in the stack, -2 a sub-layer of effect 1
        const char* expected;
    };

    // The named layer is marked itself, then each 'd' above it. In "dndn" at 0, effect 0 and
    // effect 2 turn dirty; the 'n' between them stays clean but does not end the search. A
    // sub-layer stands for the effect that owns it, so -2 gives the same pattern as index 1.
    const Case cases[] = {
        { "dndn", 0, ".*.*." }, { "dndn", 1, "..**." },  { "dndn", 3, "....*" },  { "nnnn", 0, ".*..." },
        { "dddd", 1, "..***" }, { "dndn", -1, "....." }, { "dndn", -2, "..**." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kinds) + " at " + juce::String (c.index));
        EditStack stack (c.kinds);
        FillLayer stranger;
        // The stranger is cleaned by hand because cleanAll reaches only layers of the stack. It is
        // still marked when named, while the stack stays untouched.
        stranger.dirty = false;

        auto* sub = new CountingSubLayer (1);
        stack.effects[1]->appendSubLayer (sub);
        // Cleaned once more, so that attaching the sub-layer cannot colour the result.
        stack.cleanAll();

        Layer* target = c.index >= 0    ? (Layer*) stack.effects[(size_t) c.index]
                        : c.index == -1 ? (Layer*) &stranger
                                        : (Layer*) sub;
        stack.manager.invalidateFromLayer (target, false);

        EXPECT_EQ (stack.dirtyPattern(), c.expected);
        EXPECT_EQ (stranger.dirty, c.index == -1);
        EXPECT_TRUE (stack.host.startRenderCalls.empty());
    }

    EditStack stack ("dn");
    // A null layer does nothing at all: even with true as second argument no render is requested.
    stack.manager.invalidateFromLayer (nullptr, true);
    EXPECT_EQ (stack.dirtyPattern(), "...");
    EXPECT_TRUE (stack.host.startRenderCalls.empty());

    stack.manager.invalidateFromLayer (stack.effects[1], true);
    ASSERT_EQ (stack.host.startRenderCalls.size(), 1u);
    // The request names no region, so it is not limited to a part of the image.
    EXPECT_FALSE (stack.host.startRenderCalls[0].hasRegion);
}

TEST (LayerStackEdits, LayerChangedMarksTheDependantsAboveAndSaysWhetherAnyNeedsRendering)
{
    struct Case
    {
        const char* kinds;
        int index;        // -1 a layer not in the stack, -2 a sub-layer of effect 0
        int alreadyDirty; // an effect layer made dirty first, or -1
        const char* expected;
        bool answer;
    };

    // Unlike invalidateFromLayer, this leaves the changed top-level layer itself clean. The answer
    // is true when a layer above is dirty afterwards, even if it was so before: "nnnn" at 0 with
    // effect 2 already dirty gives true, while at 2 with effect 1 dirty gives false, since that
    // one lies below. For a changed sub-layer the owning effect is marked too, hence four stars in
    // the last case.
    const Case cases[] = {
        { "dndn", 3, -1, ".....", false },  { "dndn", 0, -1, "...*.", true },  { "ndnn", 0, -1, "..*..", true },
        { "nnnn", 0, -1, ".....", false },  { "nnnn", 0, 2, "...*.", true },   { "nnnn", 2, 1, "..*..", false },
        { "dddd", -1, -1, ".....", false }, { "nddd", -2, -1, ".****", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kinds) + " at " + juce::String (c.index));
        EditStack stack (c.kinds);
        FillLayer stranger;

        auto* sub = new CountingSubLayer (0);
        stack.effects[0]->appendSubLayer (sub);
        stack.cleanAll();
        if (c.alreadyDirty >= 0)
            stack.effects[(size_t) c.alreadyDirty]->dirty = true;

        Layer* target = c.index >= 0    ? (Layer*) stack.effects[(size_t) c.index]
                        : c.index == -1 ? (Layer*) &stranger
                                        : (Layer*) sub;
        EXPECT_EQ (stack.manager.layerChanged (target, false), c.answer);
        EXPECT_EQ (stack.dirtyPattern(), c.expected);
    }

    EditStack stack ("dd");
    EXPECT_FALSE (stack.manager.layerChanged (nullptr, true));
    EXPECT_TRUE (stack.host.startRenderCalls.empty());
    // The answer and the request are separate: nothing above needs rendering, so the answer is
    // false, yet the host is called.
    EXPECT_FALSE (stack.manager.layerChanged (stack.effects[1], true));
    EXPECT_EQ (stack.host.startRenderCalls.size(), 1u) << "the top layer still asks for the render";
}

TEST (LayerStackEdits, RemoveLayerDeletesAndMarksTheDependants)
{
    struct Case
    {
        const char* kinds;
        int index; // -1 a layer not in the stack
        const char* expected;
        int deleted;
    };

    // The patterns show the stack after the removal, one character shorter. Taking effect 1 from
    // "dndn" leaves photo, d, d, n, and only the 'd' that was above the gap turns dirty. A layer
    // that is not in the stack is refused and not deleted, but the photo and both 'd' layers are
    // marked all the same.
    const Case cases[] = {
        { "dndn", 1, "..*.", 1 }, { "dndn", 0, "..*.", 1 },   { "nnnn", 0, "....", 1 },
        { "dndn", 3, "....", 1 }, { "dndn", -1, "**.*.", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.kinds) + " at " + juce::String (c.index));
        EditStack stack (c.kinds);
        FillLayer* stranger = new FillLayer (0, true, &stack.destroyed);

        auto* target = c.index >= 0 ? stack.effects[(size_t) c.index] : stranger;
        EXPECT_EQ (stack.manager.removeLayer (target), c.index >= 0);
        EXPECT_EQ (stack.dirtyPattern(), c.expected);
        EXPECT_EQ (stack.destroyed, c.deleted);
        // Removal only marks layers; asking for the render is left to the caller.
        EXPECT_TRUE (stack.host.startRenderCalls.empty());

        delete stranger; // never the stack's to delete
    }
}

TEST (LayerStackEdits, SelectionExclusiveAndNot)
{
    EditStack stack ("dnd");
    auto* sub = new CountingSubLayer (0);
    stack.effects[1]->appendSubLayer (sub);

    // Index 0 is the answer for no selection and also the place of the photo, so the null from
    // getSelectedLayer is what tells that nothing is selected.
    EXPECT_EQ (stack.manager.getSelectedLayerIndex(), 0);
    EXPECT_EQ (stack.manager.getSelectedLayer(), nullptr);

    // The second argument makes the selection exclusive. With false the layer joins those already
    // selected, and getSelectedLayer then answers the lowest of them.
    stack.manager.selectLayer (stack.effects[0], true);
    stack.manager.selectLayer (stack.effects[2], false);
    EXPECT_TRUE (stack.effects[0]->selected);
    EXPECT_TRUE (stack.effects[2]->selected);
    EXPECT_EQ (stack.manager.getSelectedLayer(), stack.effects[0]);
    EXPECT_EQ (stack.manager.getSelectedLayers(), (std::vector<Layer*> { stack.effects[0], stack.effects[2] }));
    // Both calls notify the host, the exclusive one and the adding one.
    EXPECT_EQ (stack.host.layerSelectionChangedCount, 2);

    stack.manager.selectLayer (sub, true);
    EXPECT_FALSE (stack.effects[0]->selected);
    EXPECT_FALSE (stack.effects[2]->selected);
    EXPECT_TRUE (sub->selected);
    EXPECT_EQ (stack.manager.getSelectedLayer(), sub);
    // A selected sub-layer reports the index of the effect that owns it, here effect 1 at index 2.
    // getSelectedLayers lists top-level layers only and so comes back empty.
    EXPECT_EQ (stack.manager.getSelectedLayerIndex(), 2);
    EXPECT_TRUE (stack.manager.getSelectedLayers().empty());

    stack.manager.selectLayer (stack.effects[2], false);
    // The flag says whether the given layer keeps its own selection: true spares it, false clears
    // it along with the other top-level layers.
    stack.manager.deselectOtherLayers (stack.effects[2], true);
    EXPECT_TRUE (stack.effects[2]->selected);
    EXPECT_TRUE (sub->selected) << "sub-layers keep their state";
    stack.manager.deselectOtherLayers (stack.effects[2], false);
    EXPECT_FALSE (stack.effects[2]->selected);
}

TEST (LayerStackEdits, RandomizeSelectedLayerNeedsExactlyOneSelection)
{
    TestLayerHost host;
    LayerManager manager;
    manager.callback = &host;
    manager.appendLayer (new StaticImageLayer());
    auto* a = new CountingRandomLayer();
    auto* b = new CountingRandomLayer();
    manager.appendLayer (a);
    manager.appendLayer (b);

    EXPECT_FALSE (manager.randomizeSelectedLayer());

    // Setting the flags directly goes around selectLayer, so the count of selected layers is all
    // that the manager can go by.
    a->selected = true;
    b->selected = true;
    EXPECT_FALSE (manager.randomizeSelectedLayer());

    a->selected = false;
    b->dirty = false;
    EXPECT_TRUE (manager.randomizeSelectedLayer());
    EXPECT_EQ (b->randomizeCount, 1);
    EXPECT_EQ (a->randomizeCount, 0);
    EXPECT_TRUE (b->dirty);
    // A total of one also shows that the two refused calls asked for no render.
    EXPECT_EQ (host.startRenderCalls.size(), 1u);
}

TEST (LayerStackEdits, BackgroundLayerMovesToTheBottom)
{
    EditStack stack ("dd");
    auto* background = new TestBackgroundLayer();
    stack.manager.appendLayer (background);

    EXPECT_EQ (stack.manager.findBackgroundLayer(), background);
    stack.manager.moveBackgroundLayerToBottom();
    // The bottom means index 1, directly above the photo. The background came from index 3, and
    // the two effects each move up by one in their old order.
    EXPECT_EQ (stack.manager.layers[1], background);
    EXPECT_EQ (stack.manager.layers[2], stack.effects[0]);
    EXPECT_EQ (stack.manager.layers[3], stack.effects[1]);

    const auto before = stack.manager.getLayers();
    // A second call finds the background already in place and must not change the order.
    stack.manager.moveBackgroundLayerToBottom();
    EXPECT_EQ (stack.manager.getLayers(), before);

    EditStack none ("dd");
    const auto unchanged = none.manager.getLayers();
    none.manager.moveBackgroundLayerToBottom();
    EXPECT_EQ (none.manager.getLayers(), unchanged);
    EXPECT_EQ (none.manager.findBackgroundLayer(), nullptr);
}

TEST (LayerStackEdits, ReplaceFirstEffectLayerWithAndWithoutDelete)
{
    {
        EditStack stack ("dn");
        auto* replacement = new FillLayer (0, true, &stack.destroyed);
        // Cleared first, so the dirty mark checked below has to come from the replacement.
        replacement->dirty = false;
        EXPECT_TRUE (stack.manager.replaceFirstEffectLayer (replacement, true));
        EXPECT_EQ (stack.destroyed, 1);
        EXPECT_EQ (stack.manager.layers.size(), 3u);
        // The new layer does not take the freed place. The old effect 1 slides down to index 1 and
        // the replacement goes on top.
        EXPECT_EQ (stack.manager.layers[1], stack.effects[1]);
        EXPECT_EQ (stack.manager.layers[2], replacement);
        EXPECT_EQ (replacement->layerManager, &stack.manager);
        EXPECT_TRUE (replacement->dirty);
    }
    {
        EditStack stack ("dn");
        auto* replacement = new FillLayer (0, true, &stack.destroyed);
        EXPECT_TRUE (stack.manager.replaceFirstEffectLayer (replacement, false));
        EXPECT_EQ (stack.destroyed, 0);
        EXPECT_EQ (stack.manager.findLayer (stack.effects[0]), -1);
        EXPECT_EQ (stack.manager.layers.back(), replacement);
        // With false the old layer leaves the stack alive and belongs to the caller, who has to
        // delete it.
        delete stack.effects[0];
        EXPECT_EQ (stack.destroyed, 1);
    }
    {
        EditStack stack ("");
        auto* replacement = new FillLayer();
        // With no effect to replace, the call still succeeds and simply adds the layer.
        EXPECT_TRUE (stack.manager.replaceFirstEffectLayer (replacement, true));
        EXPECT_EQ (stack.manager.getFirstEffectLayer(), replacement);
    }
}

TEST (LayerStackEdits, InsertionsFindTheirPlace)
{
    EditStack stack ("dd");
    auto* afterSelection = new FillLayer();
    stack.effects[0]->selected = true;
    EXPECT_TRUE (stack.manager.addLayerAfterSelection (afterSelection));
    // The selected effect is at index 1, so the new layer gets 2 and the old effect 1 moves to 3.
    // That is why the next insertion, above effect 1, lands at 4.
    EXPECT_EQ (stack.manager.findLayer (afterSelection), 2);
    EXPECT_EQ (afterSelection->layerManager, &stack.manager);

    // A selected sub-layer counts as its top-level layer.
    stack.effects[0]->selected = false;
    auto* sub = new CountingSubLayer (0);
    stack.effects[1]->appendSubLayer (sub);
    sub->selected = true;
    auto* afterSub = new FillLayer();
    stack.manager.addLayerAfterSelection (afterSub);
    EXPECT_EQ (stack.manager.findLayer (afterSub), 4);

    // The selection's top layer cannot be found: append.
    FillLayer outside;
    // Pointing the sub-layer at a parent outside the stack makes the search for its top layer
    // fail. The real parent is put back afterwards.
    sub->parentLayer = &outside;
    auto* appended = new FillLayer();
    stack.manager.addLayerAfterSelection (appended);
    EXPECT_EQ (stack.manager.layers.back(), appended);
    sub->parentLayer = stack.effects[1];

    sub->selected = false;
    auto* nothingSelected = new FillLayer();
    stack.manager.addLayerAfterSelection (nothingSelected);
    EXPECT_EQ (stack.manager.layers.back(), nothingSelected);

    const int count = (int) stack.manager.layers.size();
    auto* low = new FillLayer();
    auto* high = new FillLayer();
    auto* middle = new FillLayer();
    // The new layer lands one above the given index, after the index is limited to the stack. With
    // 7 layers -7 becomes 0 and gives place 1; then with 8 layers 99 becomes 7 and gives place 8,
    // which is count + 1. Index 1 gives place 2.
    EXPECT_TRUE (stack.manager.insertLayerAt (low, -7));
    EXPECT_EQ (stack.manager.findLayer (low), 1) << "clamped above the photo layer";
    EXPECT_TRUE (stack.manager.insertLayerAt (high, 99));
    EXPECT_EQ (stack.manager.findLayer (high), count + 1);
    EXPECT_TRUE (stack.manager.insertLayerAt (middle, 1));
    EXPECT_EQ (stack.manager.findLayer (middle), 2);

    auto* before = new FillLayer();
    // The new layer takes the place of the named one, index 2, and pushes it up to 3.
    EXPECT_TRUE (stack.manager.insertLayerBefore (before, middle));
    EXPECT_EQ (stack.manager.findLayer (before), 2);

    FillLayer notInStack;
    auto* refused = new FillLayer();
    EXPECT_FALSE (stack.manager.insertLayerBefore (refused, &notInStack));
    EXPECT_EQ (stack.manager.findLayer (refused), -1);
    // A refused layer was never taken over, so it is still the test's to delete. The same goes for
    // a detached layer below.
    delete refused;

    EXPECT_TRUE (stack.manager.detachLayer (before));
    EXPECT_EQ (stack.manager.findLayer (before), -1);
    EXPECT_FALSE (stack.manager.detachLayer (before));
    delete before;

    EXPECT_FALSE (stack.manager.appendLayer (nullptr));
}

TEST (LayerStackEdits, VisibilityAboveAndWholeStackCalls)
{
    EditStack stack ("ddd");
    stack.effects[1]->visible = false;
    stack.effects[2]->visible = false;

    // Only layers strictly above count. One visible layer is enough even with a hidden one
    // between, and the visible top layer answers false for itself, as does a layer that is not in
    // the stack.
    EXPECT_FALSE (stack.manager.isAnyLayerAboveVisible (stack.effects[0]));
    stack.effects[2]->visible = true;
    EXPECT_TRUE (stack.manager.isAnyLayerAboveVisible (stack.effects[0]));
    EXPECT_FALSE (stack.manager.isAnyLayerAboveVisible (stack.effects[2]));
    FillLayer stranger;
    EXPECT_FALSE (stack.manager.isAnyLayerAboveVisible (&stranger));

    stack.manager.invalidateAllLayers();
    // The photo is marked as well, unlike in the edits that start from an effect.
    EXPECT_EQ (stack.dirtyPattern(), "****");

    const PixelRect region { 0.0f, 0.0f, 5.0f, 5.0f };
    stack.manager.requestRender (&region);
    ASSERT_EQ (stack.host.startRenderCalls.size(), 1u);
    EXPECT_TRUE (stack.host.startRenderCalls[0].showActivity);
    EXPECT_TRUE (stack.host.startRenderCalls[0].hasRegion);
}
