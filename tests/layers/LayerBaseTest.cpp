/*
 * Drives Layer objects directly and checks the state they leave behind: stored keys, the cached
 * render buffer, render requests, copying, tools, presets, host calls and compositing. A recording
 * host stands where the application would be, so a test sets up a layer, clears or changes the
 * fields in question, makes one call, then reads the layer's public fields and the host's lists of
 * calls. Tests that watch the dirty flag must clear it first, because a new layer starts dirty.
 * ASSERT is used where a later line would index a list or follow a pointer that the check has just
 * proved usable.
 */
#include "layers_support/TestLayerHost.h"
#include "TestLayers.h"

#include "harness/TestHarness.h"
#include "imaging/SxPaths.h"
#include "layers/LayerEffectItem.h"
#include "layers/LayerLoadReport.h"
#include "layers/LayerManager.h"

#include <gtest/gtest.h>

namespace
{
/** The pairs of a set as "key=value" lines, in stored order. */
juce::String pairsText (SxPropertySet& set)
{
    juce::String text;
    const auto& pairs = set.getAllProperties();
    // Keys and values are read as two parallel arrays, so index i must name the same pair in both.
    // Keeping the stored order lets a test compare the order of writing as well as the content.
    for (int i = 0; i < pairs.size(); ++i)
        text << pairs.getAllKeys()[i] << "=" << pairs.getAllValues()[i] << "\n";
    return text;
}

// An item that writes one fixed key and remembers what it reads back. It shows whether a layer
// passes save and load on to its items, and where their keys land among the layer's own.
class KeyWritingItem : public LayerEffectItem
{
public:
    void saveProperties (SxPropertySet& set, const LayerSaveOptions&) override
    {
        set.setStringValue ("itemKey", "item");
    }

    void loadProperties (SxPropertySet& set, const LayerSaveOptions&) override
    {
        loaded = set.getValue ("itemKey", {});
    }

    // Stays empty until a load runs, and also when the set lacks the key, since the fallback
    // passed to getValue is an empty string.
    juce::String loaded;
};

// Points both image slots at the same image and leaves the region at its default. The context
// holds bare pointers, so the caller's image has to outlive it.
LayerRenderContext contextFor (SxImageRgbaBytes* image)
{
    LayerRenderContext context;
    context.image = image;
    context.sourceImage = image;
    return context;
}
} // namespace

//==============================================================================
TEST (LayerStoredKeys, MissingKeysLoadTheDefaults)
{
    Layer layer;
    // These fields are moved off their defaults first, so the checks below pass only if loading an
    // empty set really writes them back.
    layer.visible = false;
    layer.opacity = 0.25f;
    layer.compositeMode = compositeScreen;
    layer.name = "Old";
    layer.dirty = false;

    SxPropertySet empty;
    layer.loadProperties (empty, LayerSaveOptions());

    EXPECT_TRUE (layer.visible);
    EXPECT_EQ (layer.opacity, 1.0f);
    EXPECT_EQ (layer.compositeMode, compositeNormal);
    EXPECT_EQ (layer.name, "");
    // The stored name stays empty; only the display name falls back to a fixed text.
    EXPECT_EQ (layer.getDisplayName(), "Layer");
    EXPECT_TRUE (layer.subLayersShown);
    // It was false before the load, so loading itself must mark the layer for rendering, even when
    // no key was found.
    EXPECT_TRUE (layer.dirty);
}

TEST (LayerStoredKeys, StoredTextsReadAsTheLibraryReadsThem)
{
    // One stored key with its text, followed by the values expected in all three fields. The two
    // fields whose keys are absent must come out at their defaults.
    struct Case
    {
        const char* key;
        const char* text;
        bool visible;
        bool subLayersShown;
        int mode;
    };

    // Flags follow the leading number of the text: "2" and "7" are non-zero and give true, while
    // "true" and "abc" hold no number, count as 0 and give false. A composite mode is taken as it
    // stands, with no clamping, so 99 and -4 survive the load.
    const Case cases[] = {
        { "visible", "0", false, true, 0 },        { "visible", "2", true, true, 0 },
        { "visible", "true", false, true, 0 },     { "visible", "abc", false, true, 0 },
        { "subLayersShown", "0", true, false, 0 }, { "subLayersShown", "7", true, true, 0 },
        { "compositeMode", "99", true, true, 99 }, { "compositeMode", "-4", true, true, -4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " = " + c.text);
        SxPropertySet set;
        set.setStringValue (c.key, c.text);

        Layer layer;
        layer.loadProperties (set, LayerSaveOptions());
        EXPECT_EQ (layer.visible, c.visible);
        EXPECT_EQ (layer.subLayersShown, c.subLayersShown);
        EXPECT_EQ (layer.compositeMode, c.mode);
    }
}

// NaN and infinities cannot serve as an opacity, so each one is replaced by 1.0. The replacement
// counts as a warning and not an error: one entry is added to the report while isOk() stays true.
TEST (LayerStoredKeys, NonFiniteOpacityLoadsAsOneAndIsReported)
{
    for (const char* text : { "nan", "inf", "-inf" })
    {
        SxPropertySet set;
        set.setStringValue ("layerOpacity", text);

        Layer layer;
        LayerLoadReport report;
        layer.loadProperties (set, LayerSaveOptions(), &report);

        EXPECT_EQ (layer.opacity, 1.0f) << text;
        EXPECT_EQ (report.getWarnings().size(), 1) << text;
        EXPECT_TRUE (report.isOk());
    }
}

// Item keys come first and the layer's five keys follow in a fixed order. The text comparison
// covers that order too, so moving a write in saveProperties breaks this test.
TEST (LayerStoredKeys, SaveWritesTheFiveKeysAfterTheItemsKeys)
{
    Layer layer;
    layer.addItem (new KeyWritingItem());
    // The set holds plain text, so the ampersand and angle brackets must appear unescaped at this
    // level.
    layer.name = "Paper & <Ink>";
    layer.subLayersShown = false;
    // Opacity is written with six decimals, so 0.333333343 becomes "0.333333" and does not come
    // back bit for bit. The reload checks below therefore leave opacity out.
    layer.opacity = 0.333333343f;
    layer.visible = false;
    layer.compositeMode = compositeHardLight;

    SxPropertySet set;
    layer.saveProperties (set, LayerSaveOptions());

    EXPECT_EQ (pairsText (set), "itemKey=item\n"
                                "layerName=Paper & <Ink>\n"
                                "subLayersShown=0\n"
                                "layerOpacity=0.333333\n"
                                "visible=0\n"
                                "compositeMode=9\n");

    Layer loaded;
    // The pointer is kept beside the layer's own so the item's loaded text can be read after the
    // layer has passed the load on.
    auto* item = new KeyWritingItem();
    loaded.addItem (item);
    loaded.loadProperties (set, LayerSaveOptions());
    EXPECT_EQ (item->loaded, "item");
    EXPECT_EQ (loaded.name, "Paper & <Ink>");
    EXPECT_FALSE (loaded.subLayersShown);
    EXPECT_FALSE (loaded.visible);
    EXPECT_EQ (loaded.compositeMode, compositeHardLight);
}

//==============================================================================
TEST (LayerRenderCache, CleanLayerOfTheSameSizeKeepsItsBuffer)
{
    auto image = makeImage (10, 8);
    FillLayer layer;
    auto context = contextFor (image.get());

    // The layer is still dirty from construction, so this first call has to render, and it clears
    // the flag afterwards.
    auto* first = layer.renderIfDirty (context);
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (layer.renderCount, 1);
    EXPECT_FALSE (layer.dirty);

    EXPECT_EQ (layer.renderIfDirty (context), first);
    EXPECT_EQ (layer.renderCount, 1);

    // Clearing the flag must not drop the buffer. The same pointer and an unchanged render count
    // together prove that the cached result was reused.
    layer.setDirty (false);
    EXPECT_EQ (layer.renderBuffer, first);
    EXPECT_EQ (layer.renderIfDirty (context), first);
    EXPECT_EQ (layer.renderCount, 1);
}

// The layer is never marked dirty here, so after the first render it is the size difference alone
// that triggers the later ones. Width and height are varied separately to catch a comparison that
// looks at only one of them.
TEST (LayerRenderCache, ASizeChangeOfEitherSideRendersAgain)
{
    auto image = makeImage (10, 8);
    auto wider = makeImage (11, 8);
    auto taller = makeImage (10, 9);
    FillLayer layer;

    auto context = contextFor (image.get());
    layer.renderIfDirty (context);

    auto widerContext = contextFor (wider.get());
    auto* buffer = layer.renderIfDirty (widerContext);
    EXPECT_EQ (layer.renderCount, 2);
    EXPECT_EQ (buffer->width, 11);

    // Going back to the first size renders a third time, because the layer keeps one buffer and it
    // is now 11 pixels wide. Earlier sizes are not remembered.
    layer.renderIfDirty (context);
    EXPECT_EQ (layer.renderCount, 3);

    auto tallerContext = contextFor (taller.get());
    buffer = layer.renderIfDirty (tallerContext);
    EXPECT_EQ (layer.renderCount, 4);
    EXPECT_EQ (buffer->height, 9);
}

TEST (LayerRenderCache, EnsureRenderBufferKeepsAnEqualBufferUnclearedAndZeroesANewOne)
{
    auto image = makeImage (6, 4);
    auto other = makeImage (5, 4);
    Layer layer;
    auto context = contextFor (image.get());

    layer.ensureRenderBuffer (context);
    auto* kept = layer.renderBuffer;
    // A non-zero pattern makes any clearing visible. Pixel (5, 3), read below, is the last one of
    // the 6 by 4 buffer.
    kept->fill (0x11223344u);

    layer.ensureRenderBuffer (context);
    EXPECT_EQ (layer.renderBuffer, kept);
    EXPECT_EQ (layer.renderBuffer->getPixel (5, 3), 0x11223344u);

    // A width of 5 instead of 6 forces a new buffer, and every pixel of it must be zero, with
    // nothing of the old pattern left.
    auto otherContext = contextFor (other.get());
    layer.ensureRenderBuffer (otherContext);
    ASSERT_EQ (layer.renderBuffer->width, 5);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ (layer.renderBuffer->getPixel (x, y), 0u);

    // The spare buffer takes its size from the context given here, so it is 6 wide although the
    // render buffer is 5 wide at this point.
    layer.ensureSpareBuffer (context);
    ASSERT_NE (layer.spareBuffer, nullptr);
    EXPECT_EQ (layer.spareBuffer->width, 6);
}

//==============================================================================
TEST (LayerRequestRender, EachBranchReachesTheRightPlace)
{
    const PixelRect region { 1.0f, 2.0f, 3.0f, 4.0f };

    // Runs the request with and without a region. The region must reach the host unchanged, and a
    // null pointer must arrive as "no region" with a default rectangle.
    for (const bool withRegion : { false, true })
    {
        SCOPED_TRACE (withRegion ? "in a stack, with a region" : "in a stack, no region");
        TestLayerHost host;
        LayerManager manager;
        manager.callback = &host;
        auto* layer = new FillLayer();
        manager.appendLayer (layer);
        // Cleared because a new layer is already dirty, which would hide whether requestRender
        // sets the flag.
        layer->dirty = false;

        layer->requestRender (withRegion ? &region : nullptr);
        EXPECT_TRUE (layer->dirty);
        ASSERT_EQ (host.startRenderCalls.size(), 1u);
        EXPECT_TRUE (host.startRenderCalls[0].showActivity);
        EXPECT_EQ (host.startRenderCalls[0].hasRegion, withRegion);
        EXPECT_EQ (host.startRenderCalls[0].region, withRegion ? region : PixelRect());
    }
    {
        SCOPED_TRACE ("a sub-layer asks its parent; with a region it stays clean itself");
        TestLayerHost host;
        LayerManager manager;
        manager.callback = &host;
        auto* parent = new FillLayer();
        auto* sub = new CountingSubLayer (1);
        parent->appendSubLayer (sub);
        manager.appendLayer (parent);
        parent->dirty = false;
        sub->dirty = false;

        // With a region the request goes up through the parent: the parent turns dirty and the
        // host is asked once, while the sub-layer's own flag stays false.
        sub->requestRender (&region);
        EXPECT_FALSE (sub->dirty);
        EXPECT_TRUE (parent->dirty);
        ASSERT_EQ (host.startRenderCalls.size(), 1u);
        EXPECT_TRUE (host.startRenderCalls[0].hasRegion);

        // Reset so that the second request has to set the parent's flag again. Without a region
        // both the sub-layer and its parent turn dirty.
        parent->dirty = false;
        sub->requestRender();
        EXPECT_TRUE (sub->dirty);
        EXPECT_TRUE (parent->dirty);
        ASSERT_EQ (host.startRenderCalls.size(), 2u);
        EXPECT_FALSE (host.startRenderCalls[1].hasRegion);
    }
    {
        SCOPED_TRACE ("neither parent nor manager");
        TestLayerHost host;
        FillLayer layer;
        layer.dirty = false;
        // With nobody to pass the request to, the layer can only mark itself dirty, and it does so
        // even though a region was given.
        layer.requestRender (&region);
        EXPECT_TRUE (layer.dirty);
        EXPECT_TRUE (host.startRenderCalls.empty());
        EXPECT_TRUE (host.renderRegionCalls.empty());
    }
}

//==============================================================================
TEST (LayerCopy, CopiesTheStoredKeysAndClearsTheSelection)
{
    TestLayerHost host;
    LayerManager manager;

    // The manager and host are declared before both layers, so they are destroyed after them and
    // the pointers set here stay valid throughout.
    FillLayer source;
    source.name = "Source";
    source.subLayersShown = false;
    source.opacity = 0.5f;
    source.visible = false;
    source.compositeMode = compositeColorBurn;
    source.includeInLayerPresets = false;
    source.layerManager = &manager;
    source.layerCallback = &host;
    source.appendSubLayer (new CountingSubLayer (0));
    source.appendSubLayer (new FillLayer()); // not a SubLayer: not copied

    FillLayer copy;
    // Selected and dirty start at the opposite of what the copy must leave, so both have to be
    // written by copyFrom.
    copy.selected = true;
    copy.dirty = false;
    // This sub-layer has order 1 and the source's has order 0, so the order found afterwards tells
    // whether the old one was replaced or merely joined.
    copy.appendSubLayer (new CountingSubLayer (1));

    copy.copyFrom (&source);

    EXPECT_EQ (copy.name, "Source");
    EXPECT_FALSE (copy.subLayersShown);
    EXPECT_EQ (copy.opacity, 0.5f);
    EXPECT_FALSE (copy.visible);
    EXPECT_EQ (copy.compositeMode, compositeColorBurn);
    EXPECT_FALSE (copy.includeInLayerPresets);
    EXPECT_FALSE (copy.selected);
    EXPECT_TRUE (copy.dirty);
    EXPECT_EQ (copy.layerManager, &manager);
    EXPECT_EQ (copy.layerCallback, &host);
    // One remains: the copy's earlier sub-layer is gone and the source's FillLayer was skipped.
    ASSERT_EQ (copy.subLayers.size(), 1u);
    EXPECT_EQ (copy.subLayers[0]->getSubLayerOrder(), 0);
    // The sub-layer must be a separate object, since two layers holding the same pointer could not
    // each manage its lifetime. It also receives the manager taken over from the source.
    EXPECT_NE (copy.subLayers[0], source.subLayers[0]);
    EXPECT_EQ (copy.subLayers[0]->layerManager, &manager);
}

TEST (LayerCopy, NoneOrSelfChangesNothing)
{
    FillLayer layer;
    layer.name = "Kept";
    layer.selected = true;
    layer.dirty = false;

    // A real copy would clear the selection and set dirty, so finding both unchanged shows that
    // each call returned before touching anything.
    layer.copyFrom (nullptr);
    layer.copyFrom (&layer);

    EXPECT_EQ (layer.name, "Kept");
    EXPECT_TRUE (layer.selected);
    EXPECT_FALSE (layer.dirty);
}

//==============================================================================
TEST (LayerTools, AddingKeepsTheFirstToolActive)
{
    Layer layer;
    auto first = std::make_unique<TestTool>();
    auto* firstTool = first.get();
    // The second argument asks for activation. With false the tool is stored but the layer has no
    // active tool yet.
    layer.addTool (std::move (first), false);
    EXPECT_EQ (layer.getActiveTool(), nullptr);

    auto second = std::make_unique<TestTool>();
    // Activation picks the first tool in the list and not the one just added, so the earlier tool
    // becomes active.
    layer.addTool (std::move (second), true);
    EXPECT_EQ (layer.getActiveTool(), firstTool);
    EXPECT_TRUE (layer.hasTools());
}

TEST (LayerTools, RemovingHandsTheToolBackAndActivatesTheFirstRemaining)
{
    // Counts tools as they are destroyed, which shows who owns them at each step.
    int destroyed = 0;
    Layer layer;
    auto a = std::make_unique<TestTool> (&destroyed);
    auto b = std::make_unique<TestTool> (&destroyed);
    auto* toolA = a.get();
    auto* toolB = b.get();
    layer.addTool (std::move (a), true);
    layer.addTool (std::move (b), false);

    // Ownership passes to the caller, so the count stays 0 while the returned pointer lives. The
    // active tool was the one removed, so the next remaining tool takes its place.
    auto removed = layer.removeTool (toolA);
    EXPECT_EQ (removed.get(), toolA);
    EXPECT_EQ (layer.getActiveTool(), toolB);
    EXPECT_EQ (destroyed, 0);

    auto last = layer.removeTool (toolB);
    EXPECT_EQ (last.get(), toolB);
    EXPECT_EQ (layer.getActiveTool(), nullptr);
    EXPECT_FALSE (layer.hasTools());

    // This tool lives on the stack and was never added. The answer must be null, because an owning
    // pointer to it would try to delete a stack object.
    TestTool stranger;
    EXPECT_EQ (layer.removeTool (&stranger), nullptr);
}

TEST (LayerTools, SetActiveToolSkipsTheControllerForAnActiveTool)
{
    // The host is never handed to the layer, yet it records the layer's tool calls, so it has to
    // exist before the first of them.
    TestLayerHost host;
    Layer layer;
    auto tool = std::make_unique<TestTool>();
    auto* t = tool.get();
    layer.addTool (std::move (tool), false);

    // A tool that already reports itself active needs no call to the controller, but the layer
    // still records it as its active tool.
    t->setActive (true);
    layer.setActiveTool (t);
    EXPECT_TRUE (host.setCurrentToolCalls.empty());
    EXPECT_EQ (layer.getActiveTool(), t);

    t->setActive (false);
    layer.setActiveTool (t);
    ASSERT_EQ (host.setCurrentToolCalls.size(), 1u);
    EXPECT_EQ (host.setCurrentToolCalls[0], t);

    // Null is passed on to the controller as well, so that it lets go of the tool along with the
    // layer.
    layer.setActiveTool (nullptr);
    ASSERT_EQ (host.setCurrentToolCalls.size(), 2u);
    EXPECT_EQ (host.setCurrentToolCalls[1], nullptr);
    EXPECT_EQ (layer.getActiveTool(), nullptr);
}

TEST (LayerTools, DeleteToolsClearsTheControllersToolOnlyWhenItIsTheLayers)
{
    int destroyed = 0;
    TestLayerHost host;
    TestTool foreign;

    {
        Layer layer;
        layer.addTool (std::make_unique<TestTool> (&destroyed), true);
        // The controller holds a tool of somebody else, so deleting this layer's tools must leave
        // that choice alone and make no call.
        host.currentTool = &foreign;
        layer.deleteTools();
        EXPECT_EQ (host.currentTool, &foreign);
        EXPECT_TRUE (host.setCurrentToolCalls.empty());
        EXPECT_EQ (destroyed, 1);
    }
    {
        Layer layer;
        layer.addTool (std::make_unique<TestTool> (&destroyed), true);
        auto second = std::make_unique<TestTool> (&destroyed);
        // The address is taken before the move below empties the unique_ptr. The controller now
        // holds the layer's second tool while the first is the active one, so deleteTools must
        // recognise any of its tools, not just the active one.
        host.currentTool = second.get();
        layer.addTool (std::move (second), false);

        layer.deleteTools();
        EXPECT_EQ (host.currentTool, nullptr);
        ASSERT_EQ (host.setCurrentToolCalls.size(), 1u);
        EXPECT_EQ (host.setCurrentToolCalls[0], nullptr);
        EXPECT_EQ (layer.getActiveTool(), nullptr);
        EXPECT_FALSE (layer.hasTools());
        // One tool from the previous block plus the two of this layer.
        EXPECT_EQ (destroyed, 3);
    }
    {
        // The destructor deletes the tools as well.
        Layer* layer = new Layer();
        layer->addTool (std::make_unique<TestTool> (&destroyed), true);
        delete layer;
        EXPECT_EQ (destroyed, 4);
    }
}

//==============================================================================
TEST (LayerPresets, MoreThanOneVisibleFileMeansPresets)
{
    const auto folder = SxPaths::getProductDataFolder().getChildFile ("EffectPresets").getChildFile ("Layer");
    // Checked before the recursive delete: if the folder were outside the temporary home, ASSERT
    // ends the test here and no real user data is removed.
    ASSERT_TRUE (folder.getFullPathName().startsWith (tessaly::test::getTemporaryHome().getFullPathName()));
    folder.deleteRecursively();

    Layer layer;
    EXPECT_FALSE (layer.hasPresets()) << "missing folder";

    ASSERT_TRUE (folder.createDirectory());
    EXPECT_FALSE (layer.hasPresets()) << "empty folder";

    folder.getChildFile ("one.pre").replaceWithText ("x");
    EXPECT_FALSE (layer.hasPresets()) << "one file";

    // The folder now has three entries, but only "one.pre" counts, so the answer must still be no.
    folder.getChildFile (".hidden.pre").replaceWithText ("x");
    folder.getChildFile ("subfolder").createDirectory();
    EXPECT_FALSE (layer.hasPresets()) << "a dot-file and a folder are not presets";

    folder.getChildFile ("two.pre").replaceWithText ("x");
    EXPECT_TRUE (layer.hasPresets()) << "two files";

    folder.deleteRecursively();
}

//==============================================================================
TEST (LayerHostCalls, MissingHostsChangeNothing)
{
    // No manager and no callback are set, so each of these calls must cope with null hosts and
    // simply return.
    Layer layer;
    layer.pushUndoState();
    layer.renderWholeImageNow (true);
    EXPECT_EQ (layer.getPanTool(), nullptr);
    layer.setActiveTool (nullptr);

    // Without a manager the layer answers a set of its own.
    layer.getSharedProperties().setIntValue ("k", 1);
    // Reading back through a second call shows that the layer's own set persists and is not made
    // anew for each call.
    EXPECT_EQ (layer.getSharedProperties().getIntValue ("k", 0), 1);
}

TEST (LayerHostCalls, WholeImageRenderUsesTheBufferElseTheWorkingImage)
{
    TestLayerHost host;
    auto photo = makeImage (30, 20);
    host.photo = photo.get();

    Layer layer;
    layer.layerCallback = &host;
    layer.pushUndoState();
    EXPECT_EQ (host.pushUndoStateCount, 1);

    layer.renderWholeImageNow (true);
    ASSERT_EQ (host.renderRegionCalls.size(), 1u);
    // The region's right and bottom are the last pixel and not one past it: an image of 30 by 20
    // gives 29 and 19.
    EXPECT_EQ (host.renderRegionCalls[0].region.right, 29.0f);
    EXPECT_EQ (host.renderRegionCalls[0].region.bottom, 19.0f);
    EXPECT_TRUE (host.renderRegionCalls[0].interactive);

    auto image = makeImage (8, 4);
    auto context = contextFor (image.get());
    // Once a render buffer exists its size wins over the host's photo, so the right edge becomes 8
    // - 1 = 7.
    layer.ensureRenderBuffer (context);
    layer.renderWholeImageNow (false);
    ASSERT_EQ (host.renderRegionCalls.size(), 2u);
    EXPECT_EQ (host.renderRegionCalls[1].region.right, 7.0f);
    EXPECT_FALSE (host.renderRegionCalls[1].interactive);

    LayerManager manager;
    // From here on the manager's set is answered in place of the layer's own.
    layer.layerManager = &manager;
    manager.getSharedProperties().setIntValue ("shared", 3);
    EXPECT_EQ (layer.getSharedProperties().getIntValue ("shared", 0), 3);
}

//==============================================================================
TEST (LayerCompositeInto, EachModeBlendsTheRegionOfTheRunningImage)
{
    // Packs alpha into the lowest byte, then red, green and blue upwards. The base colour below,
    // px (255, 200, 0, 51), becomes 0x3300c8ff.
    const auto px = [] (uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    { return a | (r << 8) | (g << 16) | (b << 24); };

    // Channel values chosen so every blend value is exact: Screen of (b, t) = (200, 255), (0, 100), (51, 0).
    const uint32_t base = px (255, 200, 0, 51);
    const uint32_t top = px (255, 255, 100, 0);

    // The colour expected in the destination inside the region, and the one expected outside it,
    // where 0 means the pixel was left as created.
    struct Case
    {
        int mode;
        uint32_t inside, outside;
    };

    // Outside the region, Screen and Hard Light leave the layer's pixels in the destination, while
    // the other modes leave it untouched. Vivid Light and the unknown mode 99 blend nothing, so
    // the region just shows the running image. Multiply gives 199 for red and not 200, as its
    // arithmetic rounds down.
    const Case cases[] = {
        { compositeNormal, top, 0 },
        { compositeMultiply, px (255, 199, 0, 0), 0 },
        { compositeScreen, px (255, 255, 100, 51), top },
        { compositeHardLight, px (255, 255, 0, 0), top },
        { compositeVividLight, base, 0 },
        { 99, base, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mode);
        auto running = makeImage (4, 2, base);
        auto layerImage = makeImage (4, 2, top);
        auto destination = makeImage (4, 2);

        Layer layer;
        layer.compositeMode = c.mode;
        LayerRenderContext context;
        context.image = running.get();
        // Both ends are inclusive, so this covers columns 1 and 2 of both rows. Columns 0 and 3
        // serve as the outside.
        context.region = PixelRect { 1.0f, 0.0f, 2.0f, 1.0f };

        layer.compositeInto (context, layerImage.get(), destination.get());

        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ (destination->getPixel (x, y), (x == 1 || x == 2) ? c.inside : c.outside) << x << ", " << y;

        EXPECT_EQ (running->getPixel (1, 0), base) << "the running image is only read";
    }
}

TEST (LayerCompositeInto, MissingImagesChangeNothingAndNoRegionMeansAll)
{
    // Alpha is the low byte, so this is opaque blue, and the layer image of 0 is fully
    // transparent. The destination starts with a pattern that would reveal any write.
    auto running = makeImage (3, 1, 0xff0000ffu);
    auto layerImage = makeImage (3, 1, 0);
    auto destination = makeImage (3, 1, 0x12345678u);

    Layer layer;
    LayerRenderContext context;
    layer.compositeInto (context, layerImage.get(), destination.get());
    EXPECT_EQ (destination->getPixel (0, 0), 0x12345678u) << "no running image";

    context.image = running.get();
    layer.compositeInto (context, nullptr, destination.get());
    layer.compositeInto (context, layerImage.get(), nullptr);
    EXPECT_EQ (destination->getPixel (2, 0), 0x12345678u);

    // The context's region was never set, and an empty region stands for the whole image, so all
    // three pixels must change.
    layer.compositeInto (context, layerImage.get(), destination.get());
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ (destination->getPixel (x, 0), 0xff0000ffu) << "a transparent top over the copied image";
}

TEST (LayerStoredKeys, ConstructionDefaults)
{
    Layer layer;
    EXPECT_EQ (layer.compositeMode, compositeNormal);
    // The stored index starts at -1, while the getter for the initial tab answers 0.
    EXPECT_EQ (layer.panelTabIndex, -1);
    EXPECT_EQ (layer.getInitialPanelTabIndex(), 0);
    EXPECT_TRUE (layer.dirty);
    EXPECT_TRUE (layer.visible);
    EXPECT_TRUE (layer.dependsOnLowerLayers);
    EXPECT_TRUE (layer.includeInLayerPresets);
    EXPECT_FALSE (layer.selected);
    EXPECT_EQ (layer.renderContext.scale, 1.0f);
    EXPECT_EQ (layer.renderContext.region, PixelRect::empty());

    // The placement of the layer as a whole is a unit quad at the origin, its corners computed.
    EXPECT_EQ (layer.placement.scale.x, 1.0f);
    EXPECT_EQ (layer.placement.scale.y, 1.0f);
    EXPECT_EQ (layer.placement.center.x, 0.0f);
    EXPECT_FALSE (layer.placement.isSelected);
    // Corner 3 lies one unit to the right of corner 0. The corners are computed, so the comparison
    // allows for float rounding.
    EXPECT_FLOAT_EQ (layer.placement.corners[3].x - layer.placement.corners[0].x, 1.0f);
}

// A message may arrive after its layer is gone. The weak reference must then read as null, which
// lets the receiver skip the call instead of using a freed layer.
TEST (LayerHostCalls, PostedMessagesHoldTheLayerWeakly)
{
    auto* layer = new FillLayer();
    juce::WeakReference<Layer> held (layer);
    EXPECT_EQ (held.get(), layer);

    delete layer;
    EXPECT_EQ (held.get(), nullptr);
}
