/*
 * Checks how a LayerManager stack is written to an SxPropertySet and rebuilt from one, as a whole
 * stack and as a layer preset. Most tests fill a stack through StorageFixture, save it, sometimes
 * alter the stored keys, and load the result into the same or a second stack. The fixture's host
 * records the render requests, and a shared counter records how many test layers were deleted.
 * Stack index 0 holds the photo layer, so stored stacks number their effect layers from 1, while
 * presets number what they write from 0.
 */
#include "layers_support/TestLayerHost.h"
#include "TestLayers.h"

#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"

#include <gtest/gtest.h>

namespace
{
// A second class with the data of FillLayer but its own class name, so a test can tell from a
// loaded layer which stored name was used. createNewInstance passes the destruction counter on, so
// copies made from a counting layer are counted too.
class TintLayer : public FillLayer
{
public:
    using FillLayer::FillLayer;
    juce::String getClassName() const override { return "TintLayer"; }
    Layer* createNewInstance() override { return new TintLayer (colour, dependsOnLowerLayers, destructions); }
};

// Joins the keys in the order the set returns them, so one string comparison checks which keys
// exist and also their order.
juce::String keysOf (SxPropertySet& set) { return set.getAllProperties().getAllKeys().joinIntoString (" "); }

juce::String textOf (SxPropertySet& set) { return set.createPlistXml()->toString(); }

/** Registers the test layer classes and holds a photo-layer stack over a small photo. */
struct StorageFixture
{
    // The prototypes are registered by address, which works because the body runs after all
    // members have been built. Stored class names can only become layers again once their
    // prototypes are registered here.
    StorageFixture()
    {
        registerLayerPrototype (&fillPrototype);
        registerLayerPrototype (&tintPrototype);
        registerSubLayerPrototype (&subPrototype);
        manager = makeStack();
    }

    // Gives each stack its own photo layer at index 0, all pointing at the fixture's one photo. A
    // second stack made this way can receive what the first one saved.
    std::unique_ptr<LayerManager> makeStack()
    {
        auto stack = std::make_unique<LayerManager>();
        stack->callback = &host;
        auto* photoLayer = new StaticImageLayer();
        photoLayer->sourceImage = photo.get();
        stack->appendLayer (photoLayer);
        return stack;
    }

    // A null stack means the fixture's own manager. The returned pointer is only for access: the
    // stack takes the layer over and may delete it, which raises destroyed.
    FillLayer* addFill (uint32_t colour, LayerManager* stack = nullptr)
    {
        auto* layer = new FillLayer (colour, true, &destroyed);
        (stack != nullptr ? stack : manager.get())->appendLayer (layer);
        return layer;
    }

    TintLayer* addTint (uint32_t colour, LayerManager* stack = nullptr)
    {
        auto* layer = new TintLayer (colour, true, &destroyed);
        (stack != nullptr ? stack : manager.get())->appendLayer (layer);
        return layer;
    }

    ScopedRegistries registries;
    TestLayerHost host;
    FillLayer fillPrototype;
    TintLayer tintPrototype;
    CountingSubLayer subPrototype { 0 };
    // Declared before manager, so it is destroyed after it: the photo layer holds a plain pointer
    // to this image.
    decltype (makeImage (1, 1)) photo = makeImage (12, 10, 0xff777777u);
    std::unique_ptr<LayerManager> manager;
    int destroyed = 0;
};

// Works only for FillLayer and classes derived from it. The cast gives null for the photo layer,
// so callers start at index 1.
uint32_t colourOf (Layer* layer) { return dynamic_cast<FillLayer*> (layer)->colour; }
} // namespace

TEST (LayerStackStorage, KeysFollowTheStoredOrder)
{
    StorageFixture f;
    f.addFill (0xff0000ffu);
    auto* tint = f.addTint (0xffff0000u);
    tint->appendSubLayer (new CountingSubLayer (0));
    // Selecting the sub-layer, not its parent, is what makes both selection keys carry a value:
    // layer 2, sub-layer 0.
    f.manager->selectLayer (tint->subLayers[0], true);

    SxPropertySet set;
    f.manager->saveLayers (set, LayerSaveOptions());

    // Three keys describe the stack, then come the keys of one layer after another. Layers carry
    // their stack index, so the first effect layer is 1, and sub-layers count from 0 within their
    // parent.
    EXPECT_EQ (keysOf (set), "LayerCount SelectedLayer SelectedSubLayer ClassName1 EffectDictionary1 SubLayerCount1 "
                             "ClassName2 EffectDictionary2 SubLayerCount2 SubLayerClassName2Sub0 "
                             "SubLayerEffectDictionary2Sub0");
    EXPECT_EQ (set.getValue ("LayerCount"), "2");
    EXPECT_EQ (set.getValue ("SelectedLayer"), "2");
    EXPECT_EQ (set.getValue ("SelectedSubLayer"), "0");
    EXPECT_EQ (set.getValue ("ClassName2"), "TintLayer");
    EXPECT_EQ (set.getValue ("SubLayerClassName2Sub0"), "CountingSubLayer");
    // Without the in-memory option a dictionary is stored as XML text inside the value. The
    // declaration is followed by a space and not by a line break.
    EXPECT_TRUE (set.getValue ("EffectDictionary1").startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist>"));
    EXPECT_NE (set.getXmlValue ("SubLayerEffectDictionary2Sub0"), nullptr);
}

TEST (LayerStackStorage, SaveTextLoadSaveGivesTheSameText)
{
    StorageFixture f;
    // The name holds characters that XML must escape. It sits in a dictionary that is itself text
    // inside the outer plist, so it has to survive two levels of escaping.
    f.addFill (0xff0000ffu)->name = "First & <one>";
    auto* tint = f.addTint (0xffff0000u);
    tint->visible = false;
    tint->appendSubLayer (new CountingSubLayer (0));
    f.addFill (0xff00ff00u)->compositeMode = compositeScreen;
    f.manager->selectLayer (tint, true);

    SxPropertySet saved;
    f.manager->saveLayers (saved, LayerSaveOptions());
    const auto text = textOf (saved);

    SxPropertySet parsed;
    parsed.restoreFromPlistXml (*juce::parseXML (text));

    auto other = f.makeStack();
    // The receiving stack starts with a white fill of its own. Loading must replace it, otherwise
    // the size check below would find five layers and not four.
    f.addFill (0xffffffffu, other.get());
    const auto report = other->loadLayers (parsed, &f.host, LayerSaveOptions(), false);
    EXPECT_TRUE (report.isOk());
    EXPECT_TRUE (report.getSkippedItems().empty());

    SxPropertySet again;
    other->saveLayers (again, LayerSaveOptions());
    // Comparing the whole text covers each stored value at once; the checks that follow look at
    // the live objects, whose pointers the text can't show.
    EXPECT_EQ (textOf (again), text);

    ASSERT_EQ (other->layers.size(), 4u);
    EXPECT_EQ (other->layers[1]->getClassName(), "FillLayer");
    EXPECT_EQ (other->layers[2]->getClassName(), "TintLayer");
    EXPECT_EQ (colourOf (other->layers[3]), 0xff00ff00u);
    EXPECT_EQ (other->layers[1]->name, "First & <one>");
    EXPECT_FALSE (other->layers[2]->visible);
    EXPECT_EQ (other->layers[3]->compositeMode, compositeScreen);
    EXPECT_EQ (other->getSelectedLayer(), other->layers[2]);
    ASSERT_EQ (other->layers[2]->subLayers.size(), 1u);
    // Parent, callback and manager pointers are not part of the stored data, so loading has to set
    // them again for layers and sub-layers.
    EXPECT_EQ (other->layers[2]->subLayers[0]->parentLayer, other->layers[2]);
    EXPECT_EQ (other->layers[1]->layerCallback, &f.host);
    EXPECT_EQ (other->layers[2]->subLayers[0]->layerManager, other.get());
}

TEST (LayerStackStorage, APhotoOnlyStackWritesThreeKeysAndLoadsAsNoEffectLayers)
{
    StorageFixture f;
    SxPropertySet set;
    f.manager->saveLayers (set, LayerSaveOptions());
    EXPECT_EQ (keysOf (set), "LayerCount SelectedLayer SelectedSubLayer");
    // The photo layer is not counted, so a stack without effects stores 0. The missing sub-layer
    // selection is stored as -1 because 0 would name the first sub-layer.
    EXPECT_EQ (set.getValue ("LayerCount"), "0");
    EXPECT_EQ (set.getValue ("SelectedLayer"), "0");
    EXPECT_EQ (set.getValue ("SelectedSubLayer"), "-1");

    auto other = f.makeStack();
    auto* photoLayer = other->layers[0];
    // One of the two layers to be dropped is selected, so the load must also leave no selection
    // pointing at a deleted layer.
    f.addFill (1, other.get())->selected = true;
    f.addFill (2, other.get());
    other->loadLayers (set, &f.host, LayerSaveOptions(), true);

    ASSERT_EQ (other->layers.size(), 1u);
    // The photo layer is kept as the same object; only the two fills are deleted, which is why
    // destroyed is 2.
    EXPECT_EQ (other->layers[0], photoLayer);
    EXPECT_EQ (f.destroyed, 2);
    EXPECT_EQ (other->getSelectedLayer(), nullptr);
    EXPECT_EQ (f.host.startRenderCalls.size(), 1u);
}

TEST (LayerStackStorage, InMemoryKeepsChildSetsAndSubLayersStayText)
{
    StorageFixture f;
    f.addFill (0xff0000ffu)->appendSubLayer (new CountingSubLayer (0));

    LayerSaveOptions inMemory;
    inMemory.inMemory = 1;
    SxPropertySet set;
    f.manager->saveLayers (set, inMemory);

    // In memory the dictionary is a child set, not a string value, so containsKey does not find it
    // although getChildSet does. Sub-layer dictionaries remain XML text even with this option.
    EXPECT_FALSE (set.containsKey ("EffectDictionary1"));
    EXPECT_EQ (set.getChildSet ("EffectDictionary1").getValue ("fillColour"), "ff0000ff");
    EXPECT_NE (set.getXmlValue ("SubLayerEffectDictionary1Sub0"), nullptr);

    auto other = f.makeStack();
    other->loadLayers (set, &f.host, inMemory, false);
    ASSERT_EQ (other->layers.size(), 2u);
    EXPECT_EQ (colourOf (other->layers[1]), 0xff0000ffu);
    EXPECT_EQ (other->layers[1]->subLayers.size(), 1u);
}

TEST (LayerStackStorage, UndoOfOneLayerReloadsOnlyThatLayer)
{
    // Runs once with the host's overlay setting on and once with it off, because the render
    // started by the load must pass that setting on as showActivity.
    for (const bool overlay : { true, false })
    {
        StorageFixture f;
        f.host.overlayOnLayerLoad = overlay;
        auto* a = f.addFill (0xff0000ffu);
        auto* b = f.addTint (0xffff0000u);
        auto* c = f.addFill (0xff00ff00u);
        f.manager->selectLayer (b, true);

        LayerSaveOptions inMemory;
        inMemory.inMemory = 1;
        // This colour goes into the snapshot. It is changed again after saving, so finding it
        // later proves that the load restored it.
        b->colour = 0xff123456u;
        SxPropertySet snapshot;
        f.manager->saveLayers (snapshot, inMemory);
        // Names b by its stack index. With this key, and the stack otherwise matching the
        // snapshot, the load refreshes one layer in place and does not rebuild the stack.
        snapshot.setIntValue ("ActiveUndoLayer", 2);

        b->colour = 0xffabcdefu;
        // Rendering gives the layers their buffers and clears their dirty flags. Without it the
        // later checks on a and c could not tell an untouched layer from a reloaded one.
        f.manager->renderLayers (nullptr, false, false);
        auto* bufferA = a->renderBuffer;
        auto* bufferC = c->renderBuffer;
        ASSERT_NE (bufferA, nullptr);

        const auto report = f.manager->loadLayers (snapshot, &f.host, inMemory, false);
        EXPECT_TRUE (report.isOk());

        // The vector compares addresses, so it holds only if the old objects are still there in
        // the old order. Index 0 is compared with itself and adds nothing.
        EXPECT_EQ (f.manager->layers, (std::vector<Layer*> { f.manager->layers[0], a, b, c }));
        EXPECT_EQ (b->colour, 0xff123456u);
        EXPECT_TRUE (b->dirty);
        EXPECT_EQ (a->renderBuffer, bufferA);
        EXPECT_EQ (c->renderBuffer, bufferC);
        EXPECT_FALSE (a->dirty);
        EXPECT_FALSE (c->dirty);
        EXPECT_EQ (a->loadCount, 0);
        EXPECT_EQ (f.destroyed, 0);
        ASSERT_EQ (f.host.startRenderCalls.size(), 1u);
        EXPECT_EQ (f.host.startRenderCalls[0].showActivity, overlay);
        EXPECT_FALSE (f.host.startRenderCalls[0].hasRegion);
    }
}

// Each case starts from a snapshot that would allow the one-layer reload and breaks a single
// condition. The load must then fall back to rebuilding the effect layers.
TEST (LayerStackStorage, UndoRebuildsWhenAnyConditionFails)
{
    enum Break
    {
        notInMemory,
        subLayersNow,
        storedSubLayer,
        extraLayer,
        otherSelection,
        undoLayerZero,
        undoLayerPastTheEnd,
        otherClass
    };

    for (const auto broken : { notInMemory, subLayersNow, storedSubLayer, extraLayer, otherSelection, undoLayerZero,
                               undoLayerPastTheEnd, otherClass })
    {
        SCOPED_TRACE ((int) broken);
        StorageFixture f;
        auto* a = f.addFill (0xff0000ffu);
        auto* b = f.addTint (0xffff0000u);
        // This case needs the sub-layer inside the snapshot, so it is added before saving;
        // subLayersNow adds one afterwards, and only the live stack has it.
        if (broken == storedSubLayer)
            b->appendSubLayer (new CountingSubLayer (0));
        f.manager->selectLayer (b, true);

        LayerSaveOptions options;
        options.inMemory = 1;
        SxPropertySet snapshot;
        f.manager->saveLayers (snapshot, options);
        // The stack has effect layers 1 and 2. Index 0 is the photo and 3 lies past the end, so
        // neither names a layer that could be reloaded.
        snapshot.setIntValue ("ActiveUndoLayer", broken == undoLayerZero ? 0 : broken == undoLayerPastTheEnd ? 3 : 2);

        switch (broken)
        {
            case notInMemory:
                options.inMemory = 0;
                f.manager->saveLayers (snapshot, options); // the same keys, now as text
                break;
            case subLayersNow:
                a->appendSubLayer (new CountingSubLayer (0));
                break;
            case extraLayer:
                f.addFill (1);
                break;
            case otherSelection:
                f.manager->selectLayer (a, true);
                break;
            case otherClass:
                snapshot.setStringValue ("ClassName1", "TintLayer");
                break;
            // storedSubLayer and the two undo index cases were already broken above.
            default:
                break;
        }

        f.manager->loadLayers (snapshot, &f.host, options, false);

        // Photo plus two stored layers. In the extraLayer case the stack had four before, so the
        // size also shows that the added layer went away.
        ASSERT_EQ (f.manager->layers.size(), 3u);
        // After a rebuild a and b may be deleted, so from here on their addresses are compared but
        // never followed.
        EXPECT_NE (f.manager->layers[1], a);
        EXPECT_NE (f.manager->layers[2], b);
        EXPECT_EQ (f.manager->layers[1]->getClassName(), broken == otherClass ? "TintLayer" : "FillLayer");
        EXPECT_EQ (f.manager->getSelectedLayer(), f.manager->layers[2]);
    }
}

TEST (LayerStackStorage, LayerPresetsAppendWithinTheLimit)
{
    StorageFixture f;
    f.host.maxLayerCount = 6;

    auto source = f.makeStack();
    f.addFill (0xff0000ffu, source.get())->selected = true;
    f.addTint (0xff00ff00u, source.get());
    f.addTint (0xffff0000u, source.get())->selected = true;
    SxPropertySet preset;
    // The flag limits the preset to selected layers, so the unselected first tint is left out and
    // two of the three are written.
    source->saveLayerPreset (preset, true);
    EXPECT_EQ (preset.getValue ("LayerCount"), "2");
    EXPECT_FALSE (preset.containsKey ("SelectedLayer"));

    // Five effect layers plus two from the preset make 7, over the limit of 6, so the load is
    // refused as a whole and does not append the one layer that would fit.
    for (int i = 0; i < 5; ++i)
        f.addFill ((uint32_t) i);
    const auto before = f.manager->getLayers();
    LayerLoadReport refusal;
    EXPECT_FALSE (f.manager->loadLayerPreset (preset, &f.host, true, &refusal));
    EXPECT_EQ (f.manager->getLayers(), before);
    EXPECT_TRUE (refusal.wasRefused());
    EXPECT_TRUE (f.host.startRenderCalls.empty());

    // Now 4 + 2 = 6 just reaches the limit. The stack then holds 7 entries, since the photo layer
    // doesn't count towards it.
    f.manager->removeLayer (f.manager->layers.back());
    EXPECT_TRUE (f.manager->loadLayerPreset (preset, &f.host, true));
    ASSERT_EQ (f.manager->layers.size(), 7u);
    EXPECT_EQ (colourOf (f.manager->layers[5]), 0xff0000ffu);
    EXPECT_EQ (f.manager->layers[6]->getClassName(), "TintLayer");
    // Both preset layers were selected when saved, yet only the topmost loaded one ends up
    // selected.
    EXPECT_EQ (f.manager->getSelectedLayer(), f.manager->layers[6]);
    EXPECT_EQ (f.manager->getSelectedLayers().size(), 1u);
    EXPECT_EQ (f.host.startRenderCalls.size(), 1u);

    f.host.maxLayerCount = -1;
    EXPECT_TRUE (f.manager->loadLayerPreset (preset, &f.host, false)) << "no limit";
    EXPECT_EQ (f.manager->layers.size(), 9u);
}

TEST (LayerStackStorage, LayerPresetsNumberTheWrittenLayersFromZero)
{
    StorageFixture f;
    for (int i = 1; i <= 6; ++i)
    {
        auto* layer = f.addFill ((uint32_t) i);
        // Selects layers 1, 3 and 5. They are written as 0, 1 and 2, so the sub-layer of layer 3
        // appears under number 1.
        layer->selected = (i % 2) == 1;
    }
    f.manager->layers[3]->appendSubLayer (new CountingSubLayer (0));
    auto* excluded = f.addFill (7);
    excluded->selected = true;
    // Selected but barred from presets, so it must neither be written nor raise LayerCount above
    // 3.
    excluded->includeInLayerPresets = false;

    SxPropertySet preset;
    f.manager->saveLayerPreset (preset, true);
    EXPECT_EQ (keysOf (preset), "LayerCount ClassName0 EffectDictionary0 SubLayerCount0 ClassName1 EffectDictionary1 "
                                "SubLayerCount1 SubLayerClassName1Sub0 SubLayerEffectDictionary1Sub0 ClassName2 "
                                "EffectDictionary2 SubLayerCount2");
    EXPECT_EQ (preset.getValue ("LayerCount"), "3");

    auto dictionary = preset.getXmlValue ("EffectDictionary2");
    ASSERT_NE (dictionary, nullptr);
    SxPropertySet fifth;
    fifth.restoreFromPlistXml (*dictionary);
    EXPECT_EQ (fifth.getValue ("fillColour"), "5");
}

TEST (LayerStackStorage, ALayerPresetWithoutADictionaryAppendsDefaults)
{
    StorageFixture f;
    SxPropertySet preset;
    // Entry 0 has no dictionary, entry 1 an unknown class and entry 2 unreadable text. In a preset
    // only the unknown class is skipped; the other two are appended and give the two warnings. A
    // stack load, by contrast, skips a layer whose dictionary can't be read.
    preset.setIntValue ("LayerCount", 3);
    preset.setStringValue ("ClassName0", "TintLayer");
    preset.setStringValue ("ClassName1", "Unknown");
    preset.setStringValue ("ClassName2", "FillLayer");
    preset.setStringValue ("EffectDictionary2", "not xml");

    LayerLoadReport report;
    EXPECT_TRUE (f.manager->loadLayerPreset (preset, &f.host, false, &report));
    ASSERT_EQ (f.manager->layers.size(), 3u);
    EXPECT_EQ (f.manager->layers[1]->getClassName(), "TintLayer");
    EXPECT_EQ (colourOf (f.manager->layers[1]), f.tintPrototype.colour);
    EXPECT_EQ (f.manager->layers[2]->getClassName(), "FillLayer");
    ASSERT_EQ (report.getSkippedItems().size(), 1u);
    EXPECT_EQ (report.getSkippedItems()[0].className, "Unknown");
    EXPECT_EQ (report.getWarnings().size(), 2);
}

TEST (LayerStackStorage, ClearLayersDeletesOrDetaches)
{
    struct Case
    {
        bool includeBase, deleteLayers;
        size_t remaining;
        int destroyed;
    };

    for (const auto& c : { Case { true, true, 0, 3 }, Case { true, false, 0, 0 }, Case { false, true, 1, 2 },
                           Case { false, false, 1, 0 } })
    {
        SCOPED_TRACE (juce::String ((int) c.includeBase) + juce::String ((int) c.deleteLayers));
        // Declared before the manager so that it still exists when the manager deletes the layers
        // left in it.
        int destroyed = 0;
        TestLayerHost host;
        auto manager = std::make_unique<LayerManager>();
        std::vector<Layer*> all;
        for (int i = 0; i < 3; ++i)
        {
            // No photo layer here: the first fill takes the base position, so its deletion is
            // counted as well. That is why clearing everything gives 3.
            all.push_back (new FillLayer (0, true, &destroyed));
            manager->appendLayer (all.back());
        }

        EXPECT_TRUE (manager->clearLayers (c.includeBase, c.deleteLayers));
        EXPECT_EQ (manager->layers.size(), c.remaining);
        EXPECT_EQ (destroyed, c.destroyed);

        // Layers detached without deletion belong to the caller again. The loop starts at
        // remaining, because a base layer that stayed is still owned by the manager.
        if (! c.deleteLayers)
            for (size_t i = c.remaining; i < all.size(); ++i)
                delete all[i];
    }
}

TEST (LayerStackStorage, UnknownClassesAreSkippedWithTheirSubLayers)
{
    StorageFixture f;
    f.addFill (0xff0000ffu);
    auto* middle = f.addFill (0xff00ff00u);
    middle->appendSubLayer (new CountingSubLayer (0));
    f.addTint (0xffff0000u)->appendSubLayer (new CountingSubLayer (0));

    SxPropertySet set;
    f.manager->saveLayers (set, LayerSaveOptions());
    set.setStringValue ("ClassName2", "Mystery");
    set.setStringValue ("SubLayerClassName3Sub0", "MysterySub");

    auto other = f.makeStack();
    const auto report = other->loadLayers (set, &f.host, LayerSaveOptions(), false);

    EXPECT_TRUE (report.isOk());
    ASSERT_EQ (report.getSkippedItems().size(), 1u);
    EXPECT_EQ (report.getSkippedItems()[0].className, "Mystery");
    EXPECT_EQ (report.getSkippedItems()[0].index, 2);
    EXPECT_EQ (report.getWarnings().size(), 1) << "the unknown sub-layer";
    // The photo and the two known layers. The tint moves from stored index 3 to position 2, as a
    // skipped layer leaves no gap.
    ASSERT_EQ (other->layers.size(), 3u);
    EXPECT_EQ (colourOf (other->layers[1]), 0xff0000ffu);
    EXPECT_EQ (other->layers[2]->getClassName(), "TintLayer");
    EXPECT_TRUE (other->layers[2]->subLayers.empty());
    // The sub-layer of the skipped class must vanish with it and not end up on the layer loaded
    // before it.
    EXPECT_TRUE (other->layers[1]->subLayers.empty());
}

TEST (LayerStackStorage, BadStoredDataNeverCostsTheCurrentStack)
{
    StorageFixture f;
    f.host.maxLayerCount = 6;
    SxPropertySet good;
    {
        auto source = f.makeStack();
        f.addFill (0xff0000ffu, source.get());
        f.addTint (0xff00ff00u, source.get());
        source->saveLayers (good, LayerSaveOptions());
    }

    // Only the count is falsified; the set still describes two layers. 7 is the smallest count
    // above the limit of 6. Each round adds a fill, so the refusal is tried on a growing stack.
    for (const char* count : { "2147483647", "-1", "7", "40" })
    {
        SCOPED_TRACE (count);
        auto* kept = f.addFill (5);
        const auto before = f.manager->getLayers();
        const int destroyedBefore = f.destroyed;

        SxPropertySet bad (good);
        bad.setStringValue ("LayerCount", count);
        const auto report = f.manager->loadLayers (bad, &f.host, LayerSaveOptions(), true);

        EXPECT_TRUE (report.wasRefused());
        EXPECT_FALSE (report.getRefusalReason().isEmpty());
        EXPECT_EQ (f.manager->getLayers(), before);
        EXPECT_EQ (f.destroyed, destroyedBefore);
        // The stack must be untouched in its links too, not only in its list of layers.
        EXPECT_EQ (kept->layerManager, f.manager.get());
    }
    EXPECT_TRUE (f.host.startRenderCalls.empty());

    {
        SCOPED_TRACE ("a selection naming no loaded layer selects the top layer");
        SxPropertySet set (good);
        // Only layers 1 and 2 are loaded, so 9 matches none of them.
        set.setIntValue ("SelectedLayer", 9);
        f.manager->loadLayers (set, &f.host, LayerSaveOptions(), false);
        ASSERT_EQ (f.manager->layers.size(), 3u);
        EXPECT_EQ (f.manager->getSelectedLayer(), f.manager->layers[2]);
    }
    {
        SCOPED_TRACE ("a dictionary with a DOCTYPE is not XML: that layer is skipped");
        SxPropertySet set (good);
        set.setStringValue ("EffectDictionary1",
                            "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e \"x\">]>"
                            "<plist><dict><key>fillColour</key><string>&e;</string></dict></plist>");
        const auto report = f.manager->loadLayers (set, &f.host, LayerSaveOptions(), false);
        ASSERT_EQ (f.manager->layers.size(), 2u);
        EXPECT_EQ (f.manager->layers[1]->getClassName(), "TintLayer");
        EXPECT_EQ (report.getSkippedItems().size(), 1u);
    }
    {
        SCOPED_TRACE ("huge sub-layer counts read as none");
        SxPropertySet set (good);
        // The bad count costs only the sub-layers; the fill itself still loads.
        set.setStringValue ("SubLayerCount1", "2147483647");
        f.manager->loadLayers (set, &f.host, LayerSaveOptions(), false);
        ASSERT_EQ (f.manager->layers.size(), 3u);
        EXPECT_TRUE (f.manager->layers[1]->subLayers.empty());
    }
}
