/*
 * Renders the background layer inside small real layer stacks and checks the resulting pixels, its
 * stored properties and its place in the stack. BackgroundStack wires a host, a photo layer, an
 * optional colour layer and the background together. Tests set fields on the background, call
 * render and compare the returned image. Paper tests first create a PaperPack, since the layer
 * finds papers by name in the pack being served. Later tests cover saving and loading, undo and
 * render requests, creation by class name, and the order of stored keys.
 */
#include "layers_support/TestLayerHost.h"
#include "TestLayers.h"
#include "TestPacks.h"

#include "harness/TestHarness.h"
#include "imaging/GenericAppServices.h"
#include "imaging/ResourcePack.h"
#include "layers/BackgroundLayer.h"
#include "layers/PuzzlePieces/PuzzlePiecesPro.h"
#include "layers/LayerManager.h"
#include "layers/LayerTypeRegistration.h"
#include "layers/LayerRefreshTarget.h"
#include "layers/StaticImageLayer.h"
#include "resources/pack/ResourcePackWriter.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace
{
// Alpha is the lowest byte, followed by red, green and blue, so px (255, 1, 2, 3) is 0x030201FF.
// Arguments above 255 would spill into the next channel.
uint32_t px (uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a | (r << 8) | (g << 16) | (b << 24); }

uint32_t alphaOf (uint32_t pixel) { return pixel & 0xffu; }

/** A paper whose red tells its column (column / 4) and whose green tells its row (row / 2). */
juce::Image makePaper (int width, int height)
{
    // The coordinates are stored in bytes, which holds up to 1024 columns and 512 rows. In a 1000
    // x 500 paper the last column and the last row both read 249.
    juce::Image paper (juce::Image::ARGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            paper.setPixelAt (x, y, juce::Colour ((juce::uint8) (x / 4), (juce::uint8) (y / 2), 0, (juce::uint8) 255));
    return paper;
}

/** A pack of papers and their thumbnails. */
juce::MemoryBlock paperPack (std::initializer_list<std::pair<const char*, juce::Image>> papers)
{
    // Each paper goes in twice under the same file name: in full size, and as an 8 x 8 thumbnail
    // in a category of its own.
    ResourcePackWriter writer;
    for (const auto& paper : papers)
    {
        writer.addItem ("ScrapbookPapers", juce::String (paper.first) + ".png", pngOf (paper.second));
        writer.addItem ("Thumbnail_ScrapbookPapers", juce::String (paper.first) + ".png",
                        pngOf (paper.second.rescaled (8, 8)));
    }
    return writer.toMemoryBlock();
}

/** Serves a pack of papers while it lives. */
struct PaperPack : public ServedPack
{
    explicit PaperPack (std::initializer_list<std::pair<const char*, juce::Image>> papers)
        : ServedPack (paperPack (papers))
    {
    }
};

// Counts the notifications, so a test can tell a change that refreshes the panel from one that
// only asks for a render.
struct CountingRefreshTarget : public LayerRefreshTarget
{
    void refreshFromLayer() override { ++count; }
    int count = 0;
};

/** photo + optional colour layer + background layer. */
struct BackgroundStack
{
    explicit BackgroundStack (uint32_t photoColour = 0xff336699u, bool layerBetween = false, int width = 8,
                              int height = 6)
        : photo (makeImage (width, height, photoColour))
    {
        // Host, photo layer and background hold plain pointers to members of this fixture, so the
        // fixture must outlive any use of the stack.
        host.photo = photo.get();
        manager.callback = &host;
        // The photo layer goes in first and sits at index 0. Layers are created with new and
        // handed to the manager; the fixture keeps only plain pointers to the ones the tests
        // change.
        auto* photoLayer = new StaticImageLayer();
        photoLayer->sourceImage = photo.get();
        manager.appendLayer (photoLayer);

        if (layerBetween)
        {
            between = new FillLayer (px (255, 255, 0, 0));
            manager.appendLayer (between);
        }

        background = new BackgroundLayer();
        background->layerCallback = &host;
        background->refreshTargets.push_back (&refreshes);
        manager.appendLayer (background);
    }

    // The last argument is false here and callers do not release the result. The final test passes
    // true and adopts the returned image.
    SxImageRgbaBytes* render (const PixelRect* region = nullptr) { return manager.renderLayers (region, false, false); }

    // Host and photo are declared before the manager, so they are destroyed after it and the
    // layers' pointers to them stay valid until then.
    TestLayerHost host;
    // Takes whatever pointer type makeImage returns without having to name it.
    decltype (makeImage (1, 1)) photo;
    LayerManager manager;
    FillLayer* between = nullptr;
    BackgroundLayer* background = nullptr;
    CountingRefreshTarget refreshes;
};

void expectEveryPixel (SxImageRgbaBytes* image, uint32_t expected)
{
    // A failing ASSERT leaves only this helper, not the test that called it. The null check has to
    // come before the loops that use the pointer.
    ASSERT_NE (image, nullptr);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
            ASSERT_EQ (image->getPixel (x, y), expected) << x << ", " << y;
}
} // namespace

TEST (BackgroundLayer, DefaultsHideThePhotoUnderOpaqueWhite)
{
    BackgroundStack stack;
    EXPECT_FALSE (stack.background->dependsOnLowerLayers);
    EXPECT_TRUE (stack.background->isBackgroundLayer());
    EXPECT_EQ (stack.background->getDisplayName(), "Background Layer");
    EXPECT_EQ (stack.background->createToolBar (nullptr), nullptr);
    EXPECT_TRUE (stack.background->usesAlternatePanelLayout());

    expectEveryPixel (stack.render(), 0xffffffffu);
}

TEST (BackgroundLayer, HalfStrengthColourIsHalfTransparentWithoutThePhoto)
{
    std::vector<uint32_t> results;

    // Read with alpha in the lowest byte, these photos have alpha 0, 255 and 128. Equal results
    // therefore rule out the photo's transparency as well as its colour.
    for (const uint32_t photoColour : { 0xff000000u, 0xffffffffu, 0x80204080u })
    {
        BackgroundStack stack (photoColour);
        stack.background->backgroundColor = px (255, 20, 200, 90);
        stack.background->backgroundStrength = 0.5f;
        auto* image = stack.render();

        const uint32_t first = image->getPixel (0, 0);
        // 255 x 0.5 = 127.5 is cut to 127.
        EXPECT_EQ (alphaOf (first), 127u);
        expectEveryPixel (image, first);

        // Clean passes re-compose the region: the cleared buffer keeps the alpha from growing.
        expectEveryPixel (stack.render(), first);
        results.push_back (first);
    }

    EXPECT_EQ (results[0], results[1]) << "the photo does not show through";
    EXPECT_EQ (results[0], results[2]);
}

TEST (BackgroundLayer, ImageStyleIsThePhotoItself)
{
    BackgroundStack stack;
    // Gives each pixel of row 2 its own colour, so that a shifted or flattened copy would be
    // noticed.
    for (int x = 0; x < 8; ++x)
        stack.photo->setPixel (px (255, (uint32_t) x * 30, 7, (uint32_t) x), x, 2);

    stack.background->backgroundStyleMode = BackgroundLayer::styleImage;
    auto* image = stack.render();

    // The style draws a copy: the result must be a buffer of its own, or later layers would paint
    // into the photo.
    ASSERT_NE (image, stack.photo.get());
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ (image->getPixel (x, y), stack.photo->getPixel (x, y));
}

TEST (BackgroundLayer, AboveAnotherLayerTheRunningImageShowsThrough)
{
    BackgroundStack stack (0xff336699u, true);
    stack.background->backgroundColor = px (255, 0, 0, 255);
    stack.background->backgroundStrength = 0.5f;
    auto* image = stack.render();

    const uint32_t pixel = image->getPixel (3, 3);
    // The layer below is opaque, so half-strength blue over it stays opaque, with red and blue
    // each at roughly half.
    EXPECT_EQ (alphaOf (pixel), 255u);
    EXPECT_GT ((pixel >> 8) & 0xffu, 100u) << "the red layer below";
    EXPECT_GT ((pixel >> 24) & 0xffu, 100u) << "the blue background over it";
    expectEveryPixel (image, pixel);

    // A region render re-composes only that region over the running image.
    stack.between->colour = px (255, 0, 255, 0);
    // The colour is a plain field, so the change has to be announced before the next render takes
    // it up.
    stack.between->setDirty (true);
    // Inclusive edges: columns 0 to 1 over all six rows. Pixel (0, 0) is inside and (5, 0) is
    // outside.
    const PixelRect region { 0.0f, 0.0f, 1.0f, 5.0f };
    image = stack.render (&region);
    EXPECT_GT ((image->getPixel (0, 0) >> 16) & 0xffu, 100u) << "inside the region the new layer below shows";
    EXPECT_EQ (image->getPixel (5, 0), pixel) << "outside the region nothing changed";
}

TEST (BackgroundLayer, UnknownStylesDrawNothing)
{
    BackgroundStack stack;
    // The first render leaves opaque white behind. The zeros expected below therefore show that
    // the old picture was cleared and not just left unpainted.
    stack.render();
    stack.background->backgroundStyleMode = 7;
    stack.background->setDirty (true);
    expectEveryPixel (stack.render(), 0u);
}

TEST (BackgroundLayer, PaperCoversTheImageCentred)
{
    struct Case
    {
        int paperWidth, paperHeight, width, height;
        PixelRect expected;
    };

    // The larger of the two ratios is used so that no gap remains. For 1000 x 500 over 800 x 800
    // that is 1.6, giving 1600 x 800, centred at (800 - 1600) / 2 = -400 and ending at -400 + 1599
    // = 1199. A paper with a side of 0 has no ratio and keeps its own size from the origin, so a
    // width of 0 ends at -1.
    const Case cases[] = {
        { 1000, 500, 800, 800, { -400.0f, 0.0f, 1199.0f, 799.0f } },
        { 500, 1000, 800, 800, { 0.0f, -400.0f, 799.0f, 1199.0f } },
        { 400, 300, 800, 600, { 0.0f, 0.0f, 799.0f, 599.0f } },
        { 0, 500, 800, 800, { 0.0f, 0.0f, -1.0f, 499.0f } },
        { 300, 0, 800, 800, { 0.0f, 0.0f, 299.0f, -1.0f } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (BackgroundLayer::getPaperRectangle (c.paperWidth, c.paperHeight, c.width, c.height), c.expected)
            << c.paperWidth << " x " << c.paperHeight << " over " << c.width << " x " << c.height;
}

TEST (BackgroundLayer, PaperIsDrawnFromTheCoveringColumns)
{
    PaperPack pack ({ { "Wide", makePaper (1000, 500) } });
    BackgroundStack stack (0xff336699u, false, 800, 800);
    stack.background->backgroundStyleMode = BackgroundLayer::stylePaper;
    stack.background->backgroundPaper = "Wide";
    auto* image = stack.render();

    // Drawn 1600 x 800 from x = -400: column x samples paper column (x + 400) x 0.625, row y row y x 0.625.
    for (const int x : { 0, 8, 400, 792 })
        for (const int y : { 0, 8, 792 })
        {
            // The tested coordinates are multiples of 8, so the factor 5/8 lands on whole paper
            // pixels and no blending blurs the comparison. For x = 8 this is 408 * 5 / 8 = 255,
            // whose red is 63.
            const int column = (x + 400) * 5 / 8;
            const int row = y * 5 / 8;
            EXPECT_EQ (image->getPixel (x, y), px (255, (uint32_t) column / 4, (uint32_t) row / 2, 0))
                << x << ", " << y;
        }
}

TEST (BackgroundLayer, MissingOrEmptyPapersFallBackToTheColour)
{
    PaperPack pack ({ { "Wide", makePaper (40, 20) } });

    // A pack is being served in both cases, so the fallback comes from the name: one is empty, the
    // other is not in the pack.
    for (const char* paper : { "", "NotInThePack" })
    {
        SCOPED_TRACE (paper);
        BackgroundStack stack;
        stack.background->backgroundStyleMode = BackgroundLayer::stylePaper;
        stack.background->backgroundPaper = paper;
        stack.background->backgroundColor = px (255, 1, 2, 3);
        expectEveryPixel (stack.render(), px (255, 1, 2, 3));
    }
}

TEST (BackgroundLayer, PaperTintFollowsTheTintStrength)
{
    PaperPack pack ({ { "Wide", makePaper (40, 20) } });
    // Both stacks get the same paper and paper colour. Only the tint strength set after the loop
    // differs, so a pixel that differs is due to it.
    BackgroundStack plain, tinted;

    for (auto* stack : { &plain, &tinted })
    {
        stack->background->backgroundStyleMode = BackgroundLayer::stylePaper;
        stack->background->backgroundPaper = "Wide";
        stack->background->backgroundPaperColor = px (255, 0, 0, 255);
    }
    tinted.background->backgroundPaperTintStrength = 1.0f;

    auto* a = plain.render();
    auto* b = tinted.render();
    EXPECT_NE (a->getPixel (4, 4), b->getPixel (4, 4));
    EXPECT_EQ (alphaOf (b->getPixel (4, 4)), 255u);
}

TEST (BackgroundLayer, EveryKeyRoundTrips)
{
    BackgroundLayer layer;
    // The values differ from each other and from the defaults, so a key that is skipped or swapped
    // with another cannot go unnoticed.
    layer.backgroundStyleMode = BackgroundLayer::stylePaper;
    layer.backgroundColor = px (17, 1, 2, 3);
    layer.backgroundStrength = 0.25f;
    layer.backgroundPaper = "Paper & Ink";
    layer.backgroundPaperColor = px (200, 4, 5, 6);
    layer.backgroundPaperTintStrength = 0.75f;
    layer.name = "Back";

    SxPropertySet set;
    layer.saveProperties (set, LayerSaveOptions());
    // Compares the order of the keys as well as their names. Colours are split into four keys with
    // alpha last, although px takes it first.
    EXPECT_EQ (set.getAllProperties().getAllKeys().joinIntoString (" "),
               "layerName subLayersShown layerOpacity visible compositeMode backgroundStyleMode "
               "backgroundColor.red backgroundColor.green backgroundColor.blue backgroundColor.alpha "
               "backgroundStrength backgroundPaper backgroundPaperColor.red backgroundPaperColor.green "
               "backgroundPaperColor.blue backgroundPaperColor.alpha backgroundPaperTintStrength");
    EXPECT_EQ (set.getValue ("backgroundColor.alpha"), "17");
    EXPECT_EQ (set.getValue ("backgroundColor.red"), "1");

    BackgroundLayer loaded;
    // Cleared first, so that the check at the end proves loading marks the layer as dirty.
    loaded.dirty = false;
    loaded.loadProperties (set, LayerSaveOptions());
    EXPECT_EQ (loaded.backgroundStyleMode, BackgroundLayer::stylePaper);
    EXPECT_EQ (loaded.backgroundColor, px (17, 1, 2, 3));
    EXPECT_EQ (loaded.backgroundStrength, 0.25f);
    EXPECT_EQ (loaded.backgroundPaper, "Paper & Ink");
    EXPECT_EQ (loaded.backgroundPaperColor, px (200, 4, 5, 6));
    EXPECT_EQ (loaded.backgroundPaperTintStrength, 0.75f);
    EXPECT_EQ (loaded.name, "Back");
    EXPECT_TRUE (loaded.dirty);
}

TEST (BackgroundLayer, MissingKeysReadAsZeroAndComponentsKeepTheirLowByte)
{
    BackgroundLayer layer;
    SxPropertySet empty;
    // Loading replaces the defaults even for absent keys: the style falls to 0, which is
    // styleImage, and the colours and strengths to 0. Visibility is the exception and stays on.
    layer.loadProperties (empty, LayerSaveOptions());
    EXPECT_EQ (layer.backgroundStyleMode, BackgroundLayer::styleImage);
    EXPECT_EQ (layer.backgroundColor, 0u);
    EXPECT_EQ (layer.backgroundStrength, 0.0f);
    EXPECT_EQ (layer.backgroundPaper, "");
    EXPECT_EQ (layer.backgroundPaperColor, 0u);
    EXPECT_EQ (layer.backgroundPaperTintStrength, 0.0f);
    EXPECT_TRUE (layer.visible);

    SxPropertySet odd;
    // Only the low byte of each number is kept: 300 becomes 44, -1 becomes 255 and 256 becomes 0.
    odd.setIntValue ("backgroundColor.red", 300);
    odd.setIntValue ("backgroundColor.green", -1);
    odd.setIntValue ("backgroundColor.blue", 256);
    odd.setIntValue ("backgroundColor.alpha", 255);
    layer.loadProperties (odd, LayerSaveOptions());
    EXPECT_EQ (layer.backgroundColor, px (255, 44, 255, 0));

    // Style 2 without a paper draws as style 1: with strength 0, nothing shows.
    BackgroundStack stack;
    SxPropertySet paperOnly;
    paperOnly.setIntValue ("backgroundStyleMode", 2);
    stack.background->loadProperties (paperOnly, LayerSaveOptions());
    expectEveryPixel (stack.render(), 0u);
}

TEST (BackgroundLayer, PaperPickAndControlChangesRecordOneUndoAndOneRender)
{
    // The expected picks follow the order of the names: index 1 is Beta, and 3 is the first index
    // past the end.
    PaperPack pack ({ { "Alpha", makePaper (8, 8) }, { "Beta", makePaper (8, 8) }, { "Gamma", makePaper (8, 8) } });
    BackgroundStack stack;
    auto* layer = stack.background;

    // Only compared with the list the panel reports from, never touched.
    alignas (void*) static char listStandIn[1];
    auto* paperList = reinterpret_cast<GenericImageList*> (listStandIn);
    // The layer recognises its paper list by comparing pointers, so this has to be set before a
    // selection is reported.
    layer->paperList = paperList;

    layer->imageListSelectionChanged (paperList, 1);
    EXPECT_EQ (layer->backgroundPaper, "Beta");
    EXPECT_EQ (stack.host.pushUndoStateCount, 1);
    EXPECT_EQ (stack.host.startRenderCalls.size(), 1u);
    EXPECT_EQ (stack.refreshes.count, 0);

    // Indices outside the list keep the current paper, but each call still records an undo state
    // and a render. Together with the null list below, the count goes from 1 to 5.
    for (const int index : { -1, 3, 99 })
    {
        layer->imageListSelectionChanged (paperList, index);
        EXPECT_EQ (layer->backgroundPaper, "Beta") << index;
    }

    layer->imageListSelectionChanged (nullptr, 2);
    EXPECT_EQ (layer->backgroundPaper, "Beta") << "another list picks no paper";
    EXPECT_EQ (stack.host.pushUndoStateCount, 5);
    EXPECT_EQ (stack.host.startRenderCalls.size(), 5u);

    layer->controlChanged (nullptr);
    EXPECT_EQ (stack.host.pushUndoStateCount, 6);
    EXPECT_EQ (stack.host.startRenderCalls.size(), 6u);
    // A control change refreshes the panel, which picking a paper did not do.
    EXPECT_EQ (stack.refreshes.count, 1);

    SxPropertySet before, after;
    layer->saveProperties (before, LayerSaveOptions());
    // Both calls leave the stored properties as they are, yet each one refreshes the panel, which
    // takes the count from 1 to 3.
    layer->randomize();
    layer->randomizeAll();
    layer->saveProperties (after, LayerSaveOptions());
    EXPECT_EQ (after.getAllProperties(), before.getAllProperties());
    EXPECT_EQ (stack.refreshes.count, 3);
}

TEST (BackgroundLayer, FactoryAndStackPlacement)
{
    ScopedRegistries registries;
    BackgroundLayer prototype;
    registerLayerPrototype (&prototype);

    // The factory returns a new object that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<Layer> made (createLayerFromClassName ("BackgroundLayer"));
    ASSERT_NE (dynamic_cast<BackgroundLayer*> (made.get()), nullptr);
    // The name a layer reports must match the one derived from its C++ type, because stacks are
    // stored and created again by that name.
    EXPECT_EQ (made->getClassName(), classNameFromTypeName (typeid (*made).name()));
    EXPECT_EQ (dynamic_cast<BackgroundLayer*> (made.get())->backgroundStyleMode, BackgroundLayer::styleColour);

    TestLayerHost host;
    LayerManager manager;
    manager.appendLayer (new StaticImageLayer());
    auto* effect = new FillLayer();
    manager.appendLayer (effect);
    auto* background = new BackgroundLayer();
    manager.appendLayer (background);

    EXPECT_EQ (manager.findBackgroundLayer(), background);
    manager.moveBackgroundLayerToBottom();
    // The bottom for a background is index 1: the photo layer keeps index 0 and the effect moves
    // up to 2.
    EXPECT_EQ (manager.layers[1], background);
    EXPECT_EQ (manager.layers[2], effect);
}

TEST (BackgroundLayer, StoredStackGoldenKeyOrder)
{
    TestLayerHost host;
    LayerManager manager;
    manager.callback = &host;
    manager.appendLayer (new StaticImageLayer());
    manager.appendLayer (new BackgroundLayer());
    auto* top = new PuzzlePiecesPro();
    manager.appendLayer (top);
    // The selection is part of what is stored, so it is set before saving and appears below as
    // SelectedLayer 2.
    manager.selectLayer (top, true);

    SxPropertySet set;
    manager.saveLayers (set, LayerSaveOptions());
    EXPECT_EQ (set.getAllProperties().getAllKeys().joinIntoString (" "),
               "LayerCount SelectedLayer SelectedSubLayer ClassName1 EffectDictionary1 SubLayerCount1 ClassName2 "
               "EffectDictionary2 SubLayerCount2");
    // The photo layer is not stored. Three layers give a count of 2, and the numbered keys start
    // at 1, which matches the index in the stack.
    EXPECT_EQ (set.getValue ("LayerCount"), "2");
    EXPECT_EQ (set.getValue ("SelectedLayer"), "2");
    EXPECT_EQ (set.getValue ("SelectedSubLayer"), "-1");
    EXPECT_EQ (set.getValue ("ClassName1"), "BackgroundLayer");
    EXPECT_EQ (set.getValue ("ClassName2"), "PuzzlePiecesPro");
    EXPECT_EQ (set.getValue ("SubLayerCount1"), "0");
    EXPECT_EQ (set.getValue ("SubLayerCount2"), "0");

    // The stored stack comes back with the real classes.
    registerLayerTypes();
    LayerManager reloaded;
    reloaded.callback = &host;
    // The photo layer has to be there before loading, since the stored set does not contain it.
    // The two loaded layers then follow it.
    reloaded.appendLayer (new StaticImageLayer());
    const auto report = reloaded.loadLayers (set, &host, LayerSaveOptions(), false);
    EXPECT_FALSE (report.wasRefused());
    // Stops the test before the lines below index into a shorter list.
    ASSERT_EQ (reloaded.layers.size(), 3u);
    EXPECT_NE (dynamic_cast<BackgroundLayer*> (reloaded.layers[1]), nullptr);
    EXPECT_NE (dynamic_cast<PuzzlePiecesPro*> (reloaded.layers[2]), nullptr);
}

TEST (BackgroundLayer, ReviewImageOfAPhotoUnderATintedPaper)
{
    // A light paper with fibres, so the tint shows.
    juce::Image fibres (juce::Image::ARGB, 600, 400, false);
    // A fixed seed draws the same grain on each run, so review pictures can be compared.
    juce::Random random (7);
    for (int y = 0; y < fibres.getHeight(); ++y)
        for (int x = 0; x < fibres.getWidth(); ++x)
        {
            // The grain runs from -12 to 11, and a fibre takes off another 30. Halved, that is -21
            // to 5, so the channels stay between 175 and 235 and fit a byte.
            const int grain = random.nextInt (24) - 12 + (((x / 3 + y) % 37) == 0 ? -30 : 0);
            fibres.setPixelAt (x, y,
                               juce::Colour ((juce::uint8) (230 + grain / 2), (juce::uint8) (220 + grain / 2),
                                             (juce::uint8) (196 + grain / 2), (juce::uint8) 255));
        }

    PaperPack pack ({ { "Wide", fibres } });

    auto photoImage = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("chicky_512.png"));
    ASSERT_TRUE (photoImage.isValid());
    auto photo = makeSxImage<SxImageRgbaBytes> (photoImage);

    TestLayerHost host;
    host.photo = photo.get();
    LayerManager manager;
    manager.callback = &host;
    auto* photoLayer = new StaticImageLayer();
    photoLayer->sourceImage = photo.get();
    manager.appendLayer (photoLayer);
    auto* background = new BackgroundLayer();
    background->backgroundStyleMode = BackgroundLayer::stylePaper;
    background->backgroundPaper = "Wide";
    background->backgroundPaperColor = px (255, 40, 120, 200);
    background->backgroundPaperTintStrength = 0.6f;
    manager.appendLayer (background);

    // With true as the last argument the returned image is adopted here, so it can be kept and
    // released apart from the manager.
    auto result = SxImageRef<SxImageRgbaBytes>::adopt (manager.renderLayers (nullptr, false, true));
    ASSERT_NE (result, nullptr);
    EXPECT_EQ (alphaOf (result->getPixel (10, 10)), 255u);
    const auto file = tessaly::test::writeImageForReview (result->createJuceImage(), "background-tinted-paper.png");
    EXPECT_TRUE (file.existsAsFile());

    // The result is let go first, and the layers are then cleared while the host and the photo
    // they point to still exist.
    result.reset();
    manager.clearLayers (true, true);
}
