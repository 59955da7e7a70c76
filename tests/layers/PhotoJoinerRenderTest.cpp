/*
 * Renders small collages through PhotoJoiner and checks pixels, random draws, render traces and
 * the messages a render posts. Tests mostly start from RenderFixture, which ties a gradient photo,
 * a host, a layer and a context together, then add tiles by hand and read the result from
 * workImage or lastRenderTrace. Messages arrive only while a test pumps the message loop, so
 * pumping has to come before refreshes are counted and before the layer goes away. The closing
 * tests render a shared photo, one for viewing only and one against pinned hashes.
 */
#include "PhotoJoinerTestSupport.h"
#include "TestLayers.h"

#include "harness/TestHarness.h"
#include "imaging/SxShading.h"
#include "imaging/SxSharedRandom.h"
#include "imaging/SxToneFilters.h"
#include "layers/LayerManager.h"
#include "layers/LayerRefreshTarget.h"
#include "layers/StaticImageLayer.h"
#include "resources/pack/TestResourcePack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace
{
// Counts the refresh messages that really arrive, so a test can tell one delivery from two or from
// none.
struct CountingRefresh : public LayerRefreshTarget
{
    void refreshFromLayer() override { ++count; }
    int count = 0;
};

// Packs alpha into the lowest byte and blue into the highest. For example px (255, 10, 200, 30) is
// 0x1EC80AFF, which a little-endian machine stores as the bytes 255, 10, 200, 30.
juce::uint32 px (juce::uint32 a, juce::uint32 r, juce::uint32 g, juce::uint32 b)
{
    return a | (r << 8) | (g << 16) | (b << 24);
}

// Reads the four bytes in the same layout that px builds, so the two compare directly. Nothing
// checks x and y, so the caller must stay inside the image.
juce::uint32 pixelAt (const SxImageRgbaBytes& image, int x, int y)
{
    juce::uint32 v;
    std::memcpy (&v, image.getRow (y) + x * 4, 4);
    return v;
}

/** A photo whose red tells the column and green the row. */
SxImageRgbaBytes* makeGradient (int width, int height)
{
    // The caller takes over the reference that comes with new and gives it back with decRef, as
    // ~RenderFixture does.
    auto* image = new SxImageRgbaBytes (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The steps of 4 make neighbouring pixels differ, so a shift by one pixel shows.
            // Column 5 gets red 20; from column 64 on the values repeat, because 64 * 4 % 256 is 0
            // again.
            const juce::uint32 v = px (255, (juce::uint32) (x * 4 % 256), (juce::uint32) (y * 4 % 256), 90);
            std::memcpy (image->getRow (y) + x * 4, &v, 4);
        }
    return image;
}

/** A collage over a gradient photo, rendered directly with a context like the stack's. */
struct RenderFixture
{
    RenderFixture (int width, int height) : photo (makeGradient (width, height))
    {
        host.photo = photo;
        layer.layerCallback = &host;
        layer.refreshTargets.push_back (&refresh);
        context.image = photo;
        context.sourceImage = photo;
        // The scale follows the longer side: a 48 by 32 photo gives 48 / 1024 = 0.046875.
        context.scale = (float) std::max (width, height) / 1024.0f;
        // With the flag set a render would generate its own tiles; clearing it keeps the collage
        // to the tiles a test adds.
        layer.generateTilesPending = false;
        layer.settings->seed = 0.25f;
    }

    ~RenderFixture()
    {
        tessaly::test::pumpFor (20); // deliver what the renders posted while the layer lives
        // refresh is declared after layer and so is destroyed before it; the layer must not keep a
        // pointer to it in the meantime.
        layer.refreshTargets.clear();
        photo->decRef();
    }

    // Appends a tile whose geometry is fully known. The image placement is centred on the photo
    // and has its size, so a tile pixel shows the photo pixel at the same position: for 48 by 32
    // the centre is (24, 16) and the scale (48, 32). The layer keeps the tile; the returned
    // pointer is for changing it before the render.
    PhotoJoinerPlacement* addTile (float x, float y, float w, float h)
    {
        auto* tile = layer.addTile ((int) layer.tiles.size(), QuadPoint (x, y), QuadPoint (w, h));
        tile->scale = QuadPoint (w, h);
        tile->orientation = 0.0;
        tile->imagePlacement.center = QuadPoint ((float) photo->getWidth() / 2.0f, (float) photo->getHeight() / 2.0f);
        tile->imagePlacement.scale = QuadPoint ((float) photo->getWidth(), (float) photo->getHeight());
        tile->imagePlacement.orientation = 0.0;
        // The placement has to be updated after its centre, scale or orientation is assigned;
        // tests that move the photo later repeat this call.
        tile->imagePlacement.update();
        tile->curl = 0.0f;
        // The qualified name runs the base class's update itself, without virtual dispatch to an
        // override in the tile class.
        tile->SxPlacement::update();
        return tile;
    }

    // Copies the pixels into a block of its own, so an earlier result survives the next render
    // into workImage. Reading everything from row 0 relies on the rows lying one after another
    // without padding.
    juce::MemoryBlock renderBytes()
    {
        layer.render (context);
        return juce::MemoryBlock (layer.workImage->getRow (0),
                                  (size_t) layer.workImage->getWidth() * (size_t) layer.workImage->getHeight() * 4);
    }

    TestLayerHost host;
    SxImageRgbaBytes* photo;
    PhotoJoiner layer;
    CountingRefresh refresh;
    LayerRenderContext context;
};
} // namespace

// Turns on several random effects at once and renders twice. Equal bytes mean that the draws start
// again from the tiles' seeds in each render and don't carry on from the previous one.
TEST (PhotoJoinerRender, SameTilesSameBytes)
{
    RenderFixture f (48, 32);
    f.layer.settings->curl = 0.4f;
    auto* a = f.addTile (16.0f, 14.0f, 20.0f, 16.0f);
    a->curl = 0.5f;
    a->grain = 0.6f;
    a->paperFade = 0.5f;
    a->contrastVariation = 0.7f;
    a->colorVariation = 0.4f;
    a->saturation = 0.3f;
    f.addTile (30.0f, 18.0f, 18.0f, 18.0f)->orientation = 0.3;
    const auto first = f.renderBytes();
    const auto second = f.renderBytes();
    EXPECT_EQ (first, second);
    // Two renders of two tiles would leave four entries if the trace kept growing; two shows that
    // each render starts it afresh.
    EXPECT_EQ (f.layer.lastRenderTrace.size(), 2u);
}

// Repeats the render's random draws by hand, in order, and compares the values derived from them
// with the trace. A draw added, dropped or moved in the render shifts the ones after it and breaks
// this test.
TEST (PhotoJoinerRender, DrawOrderReplaysPerTile)
{
    RenderFixture f (40, 30);
    auto* tile = f.addTile (20.0f, 15.0f, 14.0f, 12.0f);
    tile->colorVariation = 0.6f;
    tile->contrastVariation = 0.5f;
    tile->paperFade = 0.3f;
    f.layer.render (f.context);
    ASSERT_EQ (f.layer.lastRenderTrace.size(), 1u);
    const auto& trace = f.layer.lastRenderTrace[0];

    // Replay: the update's draws, r1, the curves (which reseed), r2, r3, r4, one draw per faded pixel, r6, r7.
    juce::Random rng ((juce::int64) tile->seed);
    // These five values aren't used, but they must be consumed so that the next draw is r1.
    for (int i = 0; i < 5; ++i)
        rng.nextFloat();
    const float r1 = rng.nextFloat();
    // The 0.6 is the tile's colorVariation. An r1 of 0.5 would give 0.5 * 0.6 * 0.5 = 0.15 for
    // each of the three curves.
    const float amount = r1 * 0.6f * 0.5f;
    std::vector<std::uint8_t> c0, c1, c2;
    buildVariationCurves (tile->seed, c0, c1, c2, amount, amount, amount);
    // The curves leave the generator as if just seeded from (2, seed).
    rng.setSeed ((juce::int64) mixSharedRandomSeed (2, tile->seed));
    // This is r2, which no traced value depends on; it is drawn only to keep the sequence in step.
    rng.nextFloat();
    // nextFloat stays below 1, so k is 0, 1 or 2; a draw of 0.5 gives 1.5 and is cut to 1.
    const int k = (int) (rng.nextFloat() * 3.0f);
    EXPECT_EQ (trace.grainChoice, k == 1 ? 1 : (k == 2 ? 2 : 0));
    // e lies just above 0.425 and goes up to 0.575, and the gamma branches at 0.5. A draw of 0
    // gives e = 0.575 and gamma 0.085 * 15 + 1 = 2.275; a draw of 0.9 gives e = 0.44 and gamma
    // 0.94.
    const float e = 0.575f - 0.15f * rng.nextFloat();
    const float gamma = e > 0.5f ? (e - 0.49f) * 15.0f + 1.0f : e + 0.5f;
    // The contrastVariation of 0.5 moves gamma halfway towards 1, so 2.275 becomes 1.6375. The
    // comparison is exact, so the arithmetic has to follow the same order as the render's.
    EXPECT_EQ (trace.gamma, gamma * 0.5f + 1.0f - 0.5f);
    EXPECT_EQ (trace.saturationFactor, rng.nextFloat() * 0.5f + 0.3f);

    // Every covered pixel inside the photo reaches the fade: count them from a fresh coverage mask.
    SxImageAlphaByte coverage (40, 30);
    // The tile lies wholly inside the photo, so the non-zero mask pixels are exactly those that
    // take a fade draw. One pixel too many or too few would shift both texture offsets below.
    tile->fillCoverageInto (coverage, nullptr, true);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (coverage.getRow (y)[x] != 0)
                rng.nextFloat();
    EXPECT_EQ (trace.textureOffset[0], tile->scale.x * rng.nextFloat());
    EXPECT_EQ (trace.textureOffset[1], tile->scale.y * rng.nextFloat());
}

// Puts half of a tile beyond the photo's edge with the effects at full strength. The part without
// photo must keep the exact background colour while the part with photo must change.
TEST (PhotoJoinerRender, OutsideThePhotoShowsTheTileBackgroundUntouched)
{
    RenderFixture f (40, 30);
    f.layer.shading->lights.clear(); // no light or shadow over the pixels compared
    f.layer.shading->ambientLight = { 255, 255, 255, 255 };
    f.layer.tileBackgroundColor = { 255, 10, 200, 30 };
    auto* tile = f.addTile (20.0f, 15.0f, 20.0f, 14.0f);
    // The photo's right half lies outside: the image placement is shifted right by half its width.
    tile->imagePlacement.center.x += 20.0f;
    tile->imagePlacement.update();
    tile->grain = 1.0f;
    tile->contrastVariation = 1.0f;
    tile->saturation = 1.0f;
    tile->colorVariation = 1.0f;
    tile->paperFade = 1.0f;
    // Black is far from the background colour, so a fade that leaked outside the photo would be
    // plain to see.
    tile->paperFadeColor = { 255, 0, 0, 0 };
    tile->paperTexture = 0.0f;

    f.layer.render (f.context);
    EXPECT_TRUE (f.layer.tilesLeaveImage);
    // Left part of the tile (x 11..18) shows the placement's left edge outside the photo.
    EXPECT_EQ (pixelAt (*f.layer.workImage, 14, 15), px (255, 10, 200, 30));
    // Inside the photo the effects act.
    EXPECT_NE (pixelAt (*f.layer.workImage, 26, 15), pixelAt (*f.photo, 6, 15));

    // An alpha-0 photo pixel shows the colour and still gets the effects.
    std::memset (f.photo->getRow (15) + 20 * 4, 0, 4);
    // Undoes the shift, so the pixel just cleared at (20, 15) appears at the same position in the
    // result. The tile is back within the photo, and the flag is still expected to be true.
    tile->imagePlacement.center.x -= 20.0f;
    tile->imagePlacement.update();
    f.layer.render (f.context);
    EXPECT_TRUE (f.layer.tilesLeaveImage);
    const auto shown = pixelAt (*f.layer.workImage, 20, 15);
    // Both comparisons are needed: the first shows that the effects changed the background colour,
    // the second that the cleared photo pixel isn't shown as it is.
    EXPECT_NE (shown, px (255, 10, 200, 30));
    EXPECT_NE (shown, pixelAt (*f.photo, 20, 15));
}

// Renders without tiles, so the pixels read are background alone.
TEST (PhotoJoinerRender, BackgroundStyles)
{
    RenderFixture f (24, 16);
    f.layer.backgroundColor = { 255, 1, 2, 3 };

    f.layer.backgroundStyleMode = 1;
    f.layer.backgroundStrength = 0.0f;
    f.layer.render (f.context);
    // Strength goes into alpha only; the colour channels stay 1, 2, 3 even at alpha 0, so they
    // aren't premultiplied.
    EXPECT_EQ (pixelAt (*f.layer.workImage, 3, 3), px (0, 1, 2, 3));

    f.layer.backgroundStrength = 0.5f;
    f.layer.backgroundStyleMode = 2;
    // Both paper names have to end at the plain background colour. The strength of 0.5 gives
    // 127.5, cut to an alpha of 127.
    for (const char* paper : { "", "NotInThePack" })
    {
        f.layer.backgroundPaper = paper;
        f.layer.render (f.context);
        EXPECT_EQ (pixelAt (*f.layer.workImage, 3, 3), px (127, 1, 2, 3)) << paper;
    }

    f.layer.backgroundStyleMode = 0;
    f.layer.render (f.context);
    EXPECT_EQ (pixelAt (*f.layer.workImage, 5, 7), pixelAt (*f.photo, 5, 7));
}

// Renders one tile beside a distant neighbour and then alone, and expects identical pixels around
// it. The tile is second in one collage and first in the other, so neither its random draws nor
// its lighting may depend on what was drawn before it.
TEST (PhotoJoinerRender, FarApartTilesDoNotTouch)
{
    RenderFixture both (80, 40);
    both.layer.backgroundStrength = 0.0f;
    both.addTile (14.0f, 20.0f, 16.0f, 16.0f)->curl = 0.4f;
    auto* b = both.addTile (64.0f, 20.0f, 16.0f, 16.0f);
    b->curl = 0.4f;
    b->grain = 0.5f;
    both.layer.render (both.context);

    RenderFixture alone (80, 40);
    alone.layer.backgroundStrength = 0.0f;
    auto* only = alone.addTile (64.0f, 20.0f, 16.0f, 16.0f);
    only->copyFrom (*b);
    alone.layer.render (alone.context);

    // The tile spans about x 56 to 72 and the neighbour ends near 22. Starting at 45 leaves room
    // for what the tile casts to its left.
    for (int y = 0; y < 40; ++y)
        for (int x = 45; x < 80; ++x)
            ASSERT_EQ (pixelAt (*both.layer.workImage, x, y), pixelAt (*alone.layer.workImage, x, y)) << x << "," << y;
}

// Follows the select and refresh messages through a generating render, a plain one and a full-size
// one.
TEST (PhotoJoinerRender, MessagesAfterRenders)
{
    RenderFixture f (32, 24);
    auto& layer = f.layer;
    layer.settings->tileSize = 0.5f;
    layer.settings->tileRatio = 0;
    layer.settings->tileShape = {};
    layer.settings->extraTiles = 0.0f;
    layer.generateTilesPending = true;
    layer.tiles.clear();

    layer.render (f.context); // generates
    ASSERT_FALSE (layer.tiles.empty());
    // Selecting all the tiles between the render and the delivery makes the select message
    // visible: once it has arrived, only the first tile may still be selected.
    for (auto* tile : layer.tiles)
        tile->isSelected = true;
    tessaly::test::pumpFor (30);
    EXPECT_EQ (f.refresh.count, 1);
    EXPECT_EQ (layer.getSelectedTiles(), std::vector<PhotoJoinerPlacement*> { layer.tiles[0] });
    EXPECT_FALSE (layer.selectFirstTilePending);

    // With nothing selected, a second select message would show up as a selected tile.
    layer.tiles[0]->isSelected = false;
    layer.render (f.context);
    tessaly::test::pumpFor (30);
    EXPECT_EQ (f.refresh.count, 2);
    EXPECT_TRUE (layer.getSelectedTiles().empty()); // no second select message

    // A full-size render must not send a refresh, so the count stays at 2.
    f.context.fullSizeRender = true;
    layer.render (f.context);
    tessaly::test::pumpFor (30);
    EXPECT_EQ (f.refresh.count, 2);

    // A message delivered after its layer was deleted does nothing.
    {
        auto* doomed = new PhotoJoiner();
        doomed->layerCallback = &f.host;
        doomed->render (f.context);
        delete doomed;
    }
    tessaly::test::pumpFor (30);
}

// Holds a stack's render on a worker thread and checks that the collage's messages wait until it
// ends. They change the selection and refresh targets, which must not happen while that stack is
// being rendered.
TEST (PhotoJoinerRender, MessagesWaitForTheStacksRenderThreads)
{
    RenderFixture f (32, 24);
    auto& layer = f.layer;
    layer.settings->tileSize = 0.5f;
    layer.settings->tileRatio = 0;
    layer.settings->tileShape = {};
    layer.settings->extraTiles = 0.0f;
    layer.generateTilesPending = true;
    layer.tiles.clear();

    // A stack held in its render on a worker thread.
    struct Blocking : public FillLayer
    {
        // Reports that the render has begun, then holds it until the test lets go. The limit of
        // ten seconds keeps a failed test from hanging.
        void render (LayerRenderContext& context) override
        {
            entered.signal();
            release.wait (10000);
            FillLayer::render (context);
        }
        juce::WaitableEvent entered, release;
    };
    auto image = makeImage (16, 16, 0xff202020u);
    LayerManager manager;
    manager.callback = &f.host;
    auto* still = new StaticImageLayer();
    still->sourceImage = image.get();
    manager.appendLayer (still);
    auto* blocking = new Blocking();
    manager.appendLayer (blocking);
    std::thread worker ([&] { manager.renderLayers (nullptr, false, false); });
    ASSERT_TRUE (blocking->entered.wait (10000));

    // The collage isn't appended to the manager; the pointer alone ties its messages to that
    // manager's render.
    layer.layerManager = &manager;
    layer.render (f.context); // generates: posts the select and the update message
    ASSERT_FALSE (layer.tiles.empty());
    for (auto* tile : layer.tiles)
        tile->isSelected = true;
    tessaly::test::pumpFor (200);
    EXPECT_EQ (f.refresh.count, 0);
    // All tiles are still selected, so the select message has been held back as well as the
    // refresh.
    EXPECT_EQ (layer.getSelectedTiles().size(), layer.tiles.size());

    blocking->release.signal();
    worker.join();
    EXPECT_TRUE (tessaly::test::pumpUntil ([&] { return f.refresh.count > 0; }, 2000));
    // Pumping on after the first refresh gives a duplicate the chance to arrive before the count
    // is checked.
    tessaly::test::pumpFor (100);
    EXPECT_EQ (f.refresh.count, 1);
    EXPECT_EQ (layer.getSelectedTiles(), std::vector<PhotoJoinerPlacement*> { layer.tiles[0] });
    // The manager is destroyed before the fixture, whose destructor pumps messages again, so the
    // layer must not still point to it.
    layer.layerManager = nullptr;
}

// Checks when renderIfDirty renders, when it only reuses the buffer, and how the preview during a
// photo drag uses renderBuffer without touching workImage.
TEST (PhotoJoinerRender, RenderIfDirtyAndTheDragPreview)
{
    RenderFixture f (30, 20);
    f.layer.tileBackgroundColor = { 255, 9, 9, 9 };
    auto* tile = f.addTile (15.0f, 10.0f, 10.0f, 8.0f);
    tile->isSelected = true;

    f.layer.renderIfDirty (f.context);
    ASSERT_NE (f.layer.renderBuffer, nullptr);
    const auto rendered = f.layer.lastRenderTrace.size();
    // Emptying the trace first lets the next check tell a skipped render from one that filled it
    // again.
    f.layer.lastRenderTrace.clear();
    f.layer.renderIfDirty (f.context);
    EXPECT_TRUE (f.layer.lastRenderTrace.empty()); // clean: not rendered again
    EXPECT_EQ (rendered, 1u);
    EXPECT_EQ (0, std::memcmp (f.layer.renderBuffer->getRow (0), f.layer.workImage->getRow (0), 30 * 20 * 4));

    // The preview: interactive, not full size, the move-image tool active.
    TestTool moveTool;
    moveTool.active = true;
    f.layer.moveImageTool = &moveTool;
    // The photo now spans x 100 to 130, far from the tile around x 15, so the preview has only the
    // tile background to show there.
    tile->imagePlacement.center.x += 100.0f; // the photo dragged out of the tile
    tile->imagePlacement.update();
    f.context.interactive = true;
    f.layer.renderIfDirty (f.context);
    EXPECT_EQ (pixelAt (*f.layer.renderBuffer, 15, 10), px (255, 9, 9, 9));
    // The preview is drawn into renderBuffer alone; workImage keeps the pixel of the last real
    // render.
    EXPECT_NE (pixelAt (*f.layer.workImage, 15, 10), px (255, 9, 9, 9));

    // Without an active tool the same call has to bring renderBuffer back in line with workImage.
    moveTool.active = false;
    f.layer.renderIfDirty (f.context);
    EXPECT_EQ (pixelAt (*f.layer.renderBuffer, 15, 10), pixelAt (*f.layer.workImage, 15, 10));
    // moveTool is destroyed before the fixture's layer, so the pointer is taken back first.
    f.layer.moveImageTool = nullptr;
}

// The tiles are one without size, one far outside, one hanging over the corner and one with a
// picture of 0 by 0 pixels. None may stop the render, and each must still leave a trace entry.
TEST (PhotoJoinerRender, EmptyAndDegenerateTiles)
{
    RenderFixture f (20, 20);
    f.layer.render (f.context); // no tiles: background only
    EXPECT_EQ (pixelAt (*f.layer.workImage, 1, 1), px (255, 255, 255, 255));

    f.addTile (5.0f, 5.0f, 0.0f, 0.0f);
    f.addTile (-500.0f, -500.0f, 10.0f, 10.0f);
    f.addTile (18.0f, 18.0f, 30.0f, 30.0f);
    auto* custom = f.addTile (10.0f, 10.0f, 6.0f, 6.0f);
    SxImageRgbaBytes empty (0, 0);
    custom->setCustomImage (&empty);
    f.layer.render (f.context);
    EXPECT_EQ (f.layer.lastRenderTrace.size(), 4u);
    // empty lives on the stack and is destroyed before the fixture, so the tile has to let go of
    // it here.
    custom->releaseImage();
}

// Checks only that an image file was written; the look of the collage is for a person to judge. No
// tile is added by hand, so the arrangement comes from the settings.
TEST (PhotoJoinerRender, ReviewRenderOfASharedPhoto)
{
    const auto file = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("coffee.png"));
    ASSERT_TRUE (file.isValid());
    auto* photo = new SxImageRgbaBytes (file);
    TestLayerHost host;
    host.photo = photo;
    PhotoJoiner layer;
    layer.layerCallback = &host;
    auto& a = *layer.settings;
    a.tileShape = {};
    a.seed = 0.4f;
    a.tileRatio = 0;
    a.tileSize = 0.4f;
    a.extraTiles = 0.3f;
    a.curl = 0.4f;
    a.grain = 0.3f;
    a.paperFade = 0.4f;
    a.tileRotation = 0.4f;
    a.photoShift = 0.4f;
    layer.backgroundStyleMode = 1;
    layer.backgroundColor = { 255, 60, 80, 100 };

    LayerRenderContext context;
    context.image = photo;
    context.sourceImage = photo;
    context.scale = 600.0f / 1024.0f;
    layer.render (context);
    // Delivers the render's messages while the layer and its host still exist.
    tessaly::test::pumpFor (20);
    EXPECT_TRUE (tessaly::test::writeImageForReview (layer.workImage->createJuceImage(), "photojoiner-render.png")
                     .existsAsFile());
    layer.layerCallback = nullptr;
    photo->decRef();
}

/** Our own regression guards over a shared photo; the images are written for a person to look at. */
TEST (PhotoJoinerRender, PinnedRendersOfASharedPhoto)
{
    const auto file = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("coffee.png"));
    ASSERT_TRUE (file.isValid());
    auto* photo = new SxImageRgbaBytes (file);
    // The pinned hashes belong to exactly this size, so the photo is resized before either case
    // renders.
    ASSERT_TRUE (photo->resizeImage (1200, 800, 1));
    ServedPack pack (TestResourcePack::create()); // its "Texture04_t" gives the paper texture

    struct Case
    {
        bool fullSize;
        juce::uint64 pinned;
        const char* name;
    };
    const Case cases[] = { { false, PinnedCollage::previewHash, "photojoiner-pinned-preview.png" },
                           { true, PinnedCollage::fullSizeHash, "photojoiner-pinned-fullsize.png" } };
    for (const auto& c : cases)
    {
        // A new collage for each case keeps the preview from leaving state behind that could alter
        // the full-size hash.
        PinnedCollage collage (photo);
        const auto hash = collage.render (c.fullSize);
        tessaly::test::pumpFor (20);
        tessaly::test::writeImageForReview (collage.layer.workImage->createJuceImage(), c.name);
        // On a mismatch the message prints the new hash in hexadecimal, ready to be pinned if the
        // change of look is intended.
        EXPECT_EQ (hash, c.pinned) << c.name << " 0x" << std::hex << hash;
    }
    photo->decRef();
}
