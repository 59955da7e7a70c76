/*
 * Tests how a layer keeps its tree of sub-layers: where insertion puts them, how parent, manager
 * and host pointers follow a move, and how dirty marks, the cached input image, drawing, messages
 * and rescaling travel through the tree. Most tests start from a fixture whose list holds the
 * order-0 run before the order-1 run. Counting sub-layers record the calls that reach them, and
 * dirty flags are cleared before a step so that a set flag can only come from that step.
 */
#include "layers_support/TestLayerHost.h"
#include "TestLayers.h"

#include "layers/LayerManager.h"

#include <gtest/gtest.h>

namespace
{
/** A parent holding order-0 sub-layers A, B and order-1 sub-layers C, D. */
struct SubLayerFixture
{
    SubLayerFixture()
    {
        parent.appendSubLayer (a);
        parent.appendSubLayer (b);
        parent.appendSubLayer (c);
        parent.appendSubLayer (d);
    }

    // Compares pointers, so the text shows both position and identity; a sub-layer that is not one
    // of the fixture's own four reads as X.
    juce::String order() const
    {
        juce::String text;
        for (auto* s : parent.subLayers)
            text << (s == a ? "A" : s == b ? "B" : s == c ? "C" : s == d ? "D" : "X");
        return text;
    }

    FillLayer parent;
    CountingSubLayer* a = new CountingSubLayer (0);
    CountingSubLayer* b = new CountingSubLayer (0);
    CountingSubLayer* c = new CountingSubLayer (1);
    CountingSubLayer* d = new CountingSubLayer (1);
};
} // namespace

TEST (SubLayers, InsertPositionsFollowTheOrderRuns)
{
    struct Case
    {
        int order;
        int afterIndex;
        const char* expected;
    };

    // The new sub-layer goes to afterIndex + 1, held within the run of its own order: slots 0 to 2
    // for order 0, slots 2 to 4 for order 1. Order 0 after 3 would be slot 4 and is cut to 2,
    // giving ABXCD; order 1 after -1 would be slot 0 and is raised to 2, which gives the same
    // text.
    const Case cases[] = {
        { 0, -2, "XABCD" }, { 0, -1, "XABCD" }, { 0, 0, "AXBCD" },  { 0, 1, "ABXCD" },
        { 0, 3, "ABXCD" },  { 0, 9, "ABXCD" },  { 1, -2, "ABXCD" }, { 1, -1, "ABXCD" },
        { 1, 2, "ABCXD" },  { 1, 3, "ABCDX" },  { 1, 9, "ABCDX" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("order ") + juce::String (c.order) + " after " + juce::String (c.afterIndex));
        SubLayerFixture f;
        ASSERT_EQ (f.order(), "ABCD");

        auto* x = new CountingSubLayer (c.order);
        f.parent.insertSubLayer (x, c.afterIndex);
        EXPECT_EQ (f.order(), c.expected);
        EXPECT_EQ (x->parentLayer, &f.parent);
    }

    SubLayerFixture f;
    auto* appended0 = new CountingSubLayer (0);
    f.parent.appendSubLayer (appended0);
    auto* appended1 = new CountingSubLayer (1);
    f.parent.appendSubLayer (appended1);
    // Both new sub-layers read as X, so the pointer checks at 2 and 5 tell which one ended up in
    // which run.
    EXPECT_EQ (f.order(), "ABXCDX");
    EXPECT_EQ (f.parent.subLayers[2], appended0);
    EXPECT_EQ (f.parent.subLayers[5], appended1);
}

TEST (SubLayers, SelfAndAncestorsAreRefused)
{
    SubLayerFixture f;
    auto* grandChild = new CountingSubLayer (0);
    f.a->appendSubLayer (grandChild);

    // Each of these calls would close a loop in the tree, directly or through one or two levels,
    // and a walk along parents or children would then not end. The null insert has to be ignored
    // as well. A refused call leaves both the lists and the parent pointers as they were.
    f.parent.insertSubLayer (&f.parent, 0);
    grandChild->insertSubLayer (&f.parent, 0);
    grandChild->insertSubLayer (f.a, 0);
    f.a->insertSubLayer (f.a, 0);
    f.parent.insertSubLayer (nullptr, 0);

    EXPECT_EQ (f.order(), "ABCD");
    EXPECT_EQ (f.a->subLayers.size(), 1u);
    EXPECT_TRUE (grandChild->subLayers.empty());
    EXPECT_EQ (f.parent.parentLayer, nullptr);
}

TEST (SubLayers, ReparentingTakesTheSubLayerFromItsOldParent)
{
    // Declared before the layers that point to them, so they are destroyed after those layers.
    TestLayerHost host;
    LayerManager manager;
    SubLayerFixture f;

    FillLayer other;
    other.layerManager = &manager;
    other.layerCallback = &host;
    other.dirty = false;
    f.parent.dirty = false;

    // Attached before the move, so the manager and host of the new parent have to be handed down
    // to a level below the moved sub-layer too.
    auto* grandChild = new CountingSubLayer (0);
    f.b->appendSubLayer (grandChild);

    other.appendSubLayer (f.b);

    EXPECT_EQ (f.order(), "ACD");
    ASSERT_EQ (other.subLayers.size(), 1u);
    EXPECT_EQ (f.b->parentLayer, &other);
    EXPECT_EQ (f.b->layerManager, &manager);
    EXPECT_EQ (grandChild->layerManager, &manager);
    EXPECT_EQ (grandChild->layerCallback, &host);
    EXPECT_TRUE (f.parent.dirty);
    EXPECT_TRUE (other.dirty);
}

TEST (SubLayers, RemovalKeepsTheOrderAndDoesNotDelete)
{
    int destroyed = 0;
    LayerManager manager;
    SubLayerFixture f;
    auto* removed = new CountingSubLayer (0, &destroyed);
    f.parent.layerManager = &manager;
    // Lands between A and B, so the removal below has to close a gap inside a run.
    f.parent.insertSubLayer (removed, 0);
    ASSERT_EQ (removed->layerManager, &manager);
    f.parent.dirty = false;

    f.parent.removeSubLayer (removed);
    EXPECT_EQ (f.order(), "ABCD");
    EXPECT_EQ (destroyed, 0);
    EXPECT_EQ (removed->parentLayer, nullptr);
    EXPECT_EQ (removed->layerManager, nullptr);
    EXPECT_TRUE (f.parent.dirty);

    f.parent.dirty = false;
    f.parent.removeSubLayer (removed);
    EXPECT_FALSE (f.parent.dirty) << "a sub-layer that is not there changes nothing";

    // Removal hands the sub-layer back to the caller, so the test has to delete it; the counter
    // then goes to 1.
    delete removed;
    EXPECT_EQ (destroyed, 1);
}

TEST (SubLayers, DirtyDeepSubLayerMarksEveryAncestorAndDropsTheirCaches)
{
    auto photo = makeImage (4, 4, 0xff336699u);
    LayerRenderContext context;
    context.image = photo.get();
    context.sourceImage = photo.get();

    FillLayer root;
    auto* middle = new CountingSubLayer (0);
    auto* leaf = new CountingSubLayer (0);
    auto* output = new CountingSubLayer (1);
    auto* leafChild = new CountingSubLayer (0);
    root.appendSubLayer (middle);
    root.appendSubLayer (output);
    middle->appendSubLayer (leaf);
    leaf->appendSubLayer (leafChild);

    // Both caches have to exist before setDirty, or the null checks further down would prove
    // nothing.
    auto* rootCache = root.getInputImageWithSubLayers (context);
    auto* middleCache = middle->getInputImageWithSubLayers (context);
    ASSERT_NE (rootCache, photo.get());
    ASSERT_EQ (root.inputCache, rootCache);
    ASSERT_EQ (middle->inputCache, middleCache);

    for (Layer* l : std::initializer_list<Layer*> { &root, middle, leaf, output, leafChild })
        l->dirty = false;

    // The mark goes up through middle to root and down to leafChild, but not sideways to output.
    // The ancestors lose their caches because those images were made with the leaf's branch
    // applied.
    leaf->setDirty (true);
    EXPECT_TRUE (leaf->dirty);
    EXPECT_TRUE (leafChild->dirty);
    EXPECT_TRUE (middle->dirty);
    EXPECT_TRUE (root.dirty);
    EXPECT_FALSE (output->dirty);
    EXPECT_EQ (root.inputCache, nullptr);
    EXPECT_EQ (root.inputCacheSource, nullptr);
    EXPECT_EQ (middle->inputCache, nullptr);

    for (Layer* l : std::initializer_list<Layer*> { &root, middle, leaf, output, leafChild })
        l->dirty = false;

    root.setDirty (true);
    EXPECT_TRUE (middle->dirty);
    EXPECT_TRUE (leaf->dirty);
    EXPECT_TRUE (leafChild->dirty);
    EXPECT_FALSE (output->dirty) << "order-1 sub-layers are not marked";

    // Clearing travels down the order-0 branch just as marking does.
    root.setDirty (false);
    EXPECT_FALSE (middle->dirty);
    EXPECT_FALSE (leafChild->dirty);
}

TEST (SubLayers, InputCacheIsReusedUntilSourceOrSizeChanges)
{
    auto photo = makeImage (4, 3, 0xff112233u);
    auto samePhotoSize = makeImage (4, 3, 0xff445566u);
    auto bigger = makeImage (5, 3, 0xff445566u);

    FillLayer layer;
    auto* sub = new CountingSubLayer (0);
    layer.appendSubLayer (sub);

    LayerRenderContext context;
    context.sourceImage = photo.get();

    auto* first = layer.getInputImageWithSubLayers (context);
    ASSERT_NE (first, nullptr);
    EXPECT_NE (first, photo.get());
    // The sub-layer only counts and draws nothing, so the cached copy must still show the photo's
    // colour, here at the last pixel of the 4 x 3 image.
    EXPECT_EQ (first->getPixel (3, 2), 0xff112233u);
    EXPECT_EQ (sub->applyBeforeCount, 1);
    EXPECT_EQ (sub->lastImage, first);

    EXPECT_EQ (layer.getInputImageWithSubLayers (context), first);
    EXPECT_EQ (sub->applyBeforeCount, 1);

    // Same size but another image: the cache has to be tied to the source itself, as a size check
    // alone would return the old pixels.
    context.sourceImage = samePhotoSize.get();
    auto* second = layer.getInputImageWithSubLayers (context);
    EXPECT_EQ (sub->applyBeforeCount, 2);
    EXPECT_EQ (second->getPixel (0, 0), 0xff445566u);

    context.sourceImage = bigger.get();
    auto* third = layer.getInputImageWithSubLayers (context);
    EXPECT_EQ (sub->applyBeforeCount, 3);
    EXPECT_EQ (third->width, 5);

    // Hidden order-0 sub-layers leave the input as it is and drop the cache.
    sub->visible = false;
    EXPECT_EQ (layer.getInputImageWithSubLayers (context), bigger.get());
    EXPECT_EQ (layer.inputCache, nullptr);
    EXPECT_EQ (sub->applyBeforeCount, 3);
}

TEST (SubLayers, ApplyAndNotifyReachTheVisibleSubLayersOfTheirOrder)
{
    auto image = makeImage (2, 2);
    SubLayerFixture f;
    f.b->visible = false;
    f.d->visible = false;

    LayerRenderContext context;
    context.scale = 3.0f;
    f.parent.applySubLayersBefore (context, image.get());
    f.parent.applySubLayersAfter (context, image.get());

    EXPECT_EQ (f.a->applyBeforeCount, 1);
    // The parent's context has to reach the sub-layer's own renderContext before it is applied.
    EXPECT_EQ (f.a->renderContext.scale, 3.0f);
    EXPECT_EQ (f.b->applyBeforeCount, 0);
    EXPECT_EQ (f.c->applyAfterCount, 1);
    EXPECT_EQ (f.c->applyBeforeCount, 0);
    EXPECT_EQ (f.d->applyAfterCount, 0);

    // Messages ignore visibility: B and D are hidden and still receive them.
    f.parent.notifySubLayers (5, 6, nullptr);
    EXPECT_EQ (f.b->lastMessage, 5);
    EXPECT_EQ (f.d->lastValue, 6);

    FillLayer accepting;
    // Inserting does not depend on this answer: the reparenting test appends the same kind of
    // sub-layer to a FillLayer and succeeds.
    EXPECT_FALSE (Layer::canAcceptSubLayer (&accepting, f.a));
    EXPECT_FALSE (Layer::canAcceptSubLayer (&accepting, nullptr));
}

TEST (SubLayers, ManagerRescalesEachSubLayerExactlyOnce)
{
    auto from = makeImage (4, 4);
    auto to = makeImage (8, 8);

    LayerManager manager;
    auto* layer = new FillLayer();
    auto* sub = new CountingSubLayer (0);
    auto* nested = new CountingSubLayer (1);
    sub->appendSubLayer (nested);
    layer->appendSubLayer (sub);
    manager.appendLayer (layer);

    // Only the top layer is in the manager's list, so sub and nested are reached through their
    // parents. A count of 2 here would mean that two paths lead to the same sub-layer, which would
    // scale its geometry twice.
    manager.rescaleLayersToImage (from.get(), to.get());
    EXPECT_EQ (sub->rescaleToCount, 1);
    EXPECT_EQ (nested->rescaleToCount, 1);

    manager.rescaleLayersFromImage (to.get(), from.get());
    EXPECT_EQ (sub->rescaleFromCount, 1);
    EXPECT_EQ (nested->rescaleFromCount, 1);

    manager.rescaleLayersToImage (from.get(), to.get());
    EXPECT_EQ (sub->rescaleToCount, 2);
    EXPECT_EQ (nested->rescaleToCount, 2);
}
