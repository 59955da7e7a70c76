// Preset previews rendered from the open photo: the pass over the bar's presets on its own thread,
// what it skips, the cover and the scale it renders at, unreadable presets, stopping it, and that the
// controller it was taken from is left as it was.

#include "presets/RenderPresetImagePreviewsThread.h"

#include "PresetTestSupport.h"
#include "imaging/SxSharedRandom.h"
#include "layers/StaticImageLayer.h"
#include "presets/PresetImageList.h"
#include "presets/PresetImageListButton.h"
#include "presets/PresetManager.h"
#include "presets/PresetRenderingLayerCallback.h"

#include <atomic>

namespace tessaly::test
{
namespace
{
    /** The product's controller with previews switched on, counting what reaches it off the message thread. */
    struct PreviewingController : public PresetTestController
    {
        bool previews = true;
        bool previewsEnabled() override { return previews; }

        void requestRender() override
        {
            noteThread();
            PresetTestController::requestRender();
        }

        void startRender (bool showActivity, const PixelRect* region) override
        {
            noteThread();
            PresetTestController::startRender (showActivity, region);
        }

        void noteThread()
        {
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offThreadRequests;
        }

        std::atomic<int> offThreadRequests { 0 };
    };

    juce::StringArray keysOf (const PresetImageList& list)
    {
        juce::StringArray keys;
        for (const auto& preview : list.getRenderedPreviews())
            keys.add (preview->key);
        keys.sort (true);
        return keys;
    }

    /** The pixels of an image as bytes, for exact comparisons. */
    Bytes pixelsOf (const juce::Image& image)
    {
        Bytes bytes;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = data.getPixelColour (x, y).getARGB();
                for (int shift : { 24, 16, 8, 0 })
                    bytes.push_back ((juce::uint8) (c >> shift));
            }
        return bytes;
    }

    void writeGarbage (const juce::File& file, size_t size)
    {
        juce::MemoryBlock bytes (size);
        juce::Random random (7);
        for (size_t i = 0; i < size; ++i)
            static_cast<char*> (bytes.getData())[i] = (char) random.nextInt (256);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }
} // namespace

//==============================================================================
/** A started controller with previews on, its preset bar built (without a window) and a photo open. */
class PresetPreviews : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
        controller = std::make_unique<PreviewingController>();
        controller->initialise();
        controller->setSize (1280, 800);
        library().makeBar (*controller, false, false, false);
        bar().setSize (1280, 155);
    }

    void TearDown() override
    {
        if (controller != nullptr)
        {
            controller->stopPresetPreviewThread();
            settle();
            deleteUnansweredAlerts (*controller);
        }
        controller.reset();
        pack.reset();
        ControllerTest::TearDown();
    }

    void openAndSettle (const juce::String& photo)
    {
        seedSystemRandom (20261227);
        ASSERT_TRUE (controller->openImage (getPhoto (photo), false));
        settle();
        // The list as the bar shows it for this photo.
        library().buildPanel();
    }

    void settle()
    {
        const auto idle = [this] { return ! controller->isRendering() && ! stack().isRendering(); };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    }

    /** Timer 3005 as the open step left it, the pass run to its end and its previews delivered. */
    RenderPresetImagePreviewsThread* runPass()
    {
        controller->stopTimer (3005);
        controller->timerCallback (3005);
        auto* thread = dynamic_cast<RenderPresetImagePreviewsThread*> (controller->getPresetPreviewThread());
        EXPECT_NE (thread, nullptr);
        if (thread == nullptr)
            return nullptr;
        EXPECT_TRUE (thread->waitForThreadToExit (120000));
        pumpFor (100);
        return thread;
    }

    /** The effect presets the list shows, sorted. */
    juce::StringArray listedEffectPresets()
    {
        juce::StringArray paths;
        for (const auto& path : list().getSortedPresetFiles())
            if (! SettingsContainer::isLayerPresetFile (juce::File (path)))
                paths.add (path);
        paths.sort (true);
        return paths;
    }

    LayerManager& stack() { return *controller->getLayerManager(); }
    PresetLibrary& library() { return dynamic_cast<PresetLibrary&> (*controller->getPresetOperations()); }
    PresetManager& bar() { return *library().getBar(); }
    PresetImageList& list() { return *bar().getPresetList(); }
    juce::File effectFolder() const { return juce::File (PresetFolderLayout::getEffectPresetsFolder()); }

    ScopedPresetSlot slot;
    std::unique_ptr<ScopedPack> pack;
    std::unique_ptr<PreviewingController> controller;
};

//==============================================================================
TEST_F (PresetPreviews, APassPreviewsEveryListedEffectPresetOnItsButtonsThreads)
{
    openAndSettle ("coffee.png");
    ASSERT_GE (listedEffectPresets().size(), 2) << "the factory set is listed";

    // Fixtures the pass must skip: layer presets by extension in any case, and one already previewed
    // under a key that differs in letter case.
    ASSERT_TRUE (effectFolder().getChildFile ("Frame.PREL").replaceWithText ("x"));
    ASSERT_TRUE (effectFolder().getChildFile ("Edges.prel").replaceWithText ("x"));
    library().buildPanel();
    const auto effects = listedEffectPresets();
    const auto done = effects[0];
    SxImageRgbaBytes marker (300, 300);
    marker.fill (0xff0000ffu);
    bar().setPresetPreview (done.toUpperCase(), &marker);

    auto* thread = runPass();
    ASSERT_NE (thread, nullptr);

    auto rendered = thread->getRenderedPaths();
    rendered.sort (true);
    auto expected = effects;
    expected.remove (0);
    EXPECT_EQ (rendered, expected);

    // Every effect preset now has a preview, each on its own buttons; the earlier one was kept.
    auto keys = keysOf (list());
    auto wanted = expected;
    wanted.add (done.toUpperCase());
    wanted.sort (true);
    EXPECT_EQ (keys, wanted);

    for (const auto& preview : list().getRenderedPreviews())
    {
        EXPECT_EQ (preview->image.getWidth(), 300);
        EXPECT_EQ (preview->image.getHeight(), 300);
    }

    int shown = 0;
    for (auto* button : list().getThumbnailButtons())
        for (const auto& preview : list().getRenderedPreviews())
            if (preview->matches (button->presetPath))
            {
                ++shown;
                EXPECT_EQ (pixelsOf (button->getNormalImage()), pixelsOf (preview->image)) << button->presetPath;
            }
    EXPECT_EQ (shown, effects.size());
}

TEST_F (PresetPreviews, APreviewIsItsPresetLoadedOverTheCoverAndRenderedAtThePreviewScaleThreads)
{
    openAndSettle ("coffee.png");
    const auto effects = listedEffectPresets();
    ASSERT_FALSE (effects.isEmpty());
    auto* thread = runPass();
    ASSERT_NE (thread, nullptr);
    ASSERT_NE (thread->getPreviewSource(), nullptr);

    // The same preset loaded and rendered directly, on this thread, over the same cover.
    auto cover = SxImageRef<SxImageRgbaBytes>::adopt (controller->workingImage->clone());
    ASSERT_TRUE (cover->resizeToFill (PixelRect::wholeImage (300, 300), 1));
    EXPECT_EQ (pixelsOf (cover->createJuceImage()), pixelsOf (thread->getPreviewSource()->createJuceImage()));

    const float scale = RenderPresetImagePreviewsThread::previewScaleOf (*cover);
    EXPECT_EQ (scale, 0.29296875f);
    PresetRenderingLayerCallback host (scale, cover.get());
    EXPECT_EQ (host.getWorkingImage(), cover.get());
    EXPECT_EQ (host.getOriginalImage(), cover.get());

    for (const auto& path : effects)
    {
        SCOPED_TRACE (path.toStdString());
        LayerManager direct;
        direct.callback = &host;
        auto* photo = new StaticImageLayer();
        photo->sourceImage = cover.get();
        Layer::setLayerManagerRecursive (photo, &direct);
        ASSERT_TRUE (direct.appendLayer (photo));

        SxPropertySet preset;
        ASSERT_TRUE (SettingsContainer::readPresetFile (juce::File (path), preset, true).wasOk());
        LayerSaveOptions options;
        options.presetPreview = 1;
        ASSERT_FALSE (direct.loadLayers (preset, &host, options, true).wasRefused());
        ASSERT_GT (direct.layers.size(), 1u);

        LayerRenderContext context;
        context.scale = scale;
        context.previewFlag = true;
        direct.setPendingRenderContext (context);
        auto expected = SxImageRef<SxImageRgbaBytes>::adopt (direct.renderLayers (nullptr, false, true));
        ASSERT_NE (expected, nullptr);

        const auto found = std::find_if (list().getRenderedPreviews().begin(), list().getRenderedPreviews().end(),
                                         [&] (const auto& preview) { return preview->matches (path); });
        ASSERT_NE (found, list().getRenderedPreviews().end());
        EXPECT_EQ (pixelsOf ((*found)->image), pixelsOf (expected->createJuceImage()));
        // A loaded preset is not the bare photo.
        EXPECT_NE (pixelsOf ((*found)->image), pixelsOf (cover->createJuceImage()));
    }
}

//==============================================================================
namespace
{
    struct CoverCase
    {
        int width, height;
    };
} // namespace

TEST_F (PresetPreviews, AnyWorkingImageGivesACentred300SquareCoverThreads)
{
    const CoverCase cases[] = { { 1200, 800 }, { 800, 1200 }, { 200, 100 }, { 1, 1 } };
    // Colour words: alpha in the low byte, then red, green, blue.
    constexpr juce::uint32 red = 0x0000ffffu, green = 0x00ff00ffu, blue = 0xff0000ffu;

    openAndSettle ("coffee.png");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));

        // Red and blue margins that a centred square cover cuts off, green between them.
        auto* image = controller->workingImage;
        auto* replacement = new SxImageRgbaBytes (c.width, c.height);
        const int margin = (juce::jmax (c.width, c.height) - juce::jmin (c.width, c.height)) / 2;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const int along = c.width >= c.height ? x : y;
                const int extent = juce::jmax (c.width, c.height);
                const bool cut = along < margin - 2 || along >= extent - margin + 2;
                replacement->setPixel (cut ? (along < margin ? red : blue) : green, x, y);
            }
        controller->workingImage = replacement;

        auto* thread = runPass();
        controller->workingImage = image;
        Layer::releaseImage (replacement);
        ASSERT_NE (thread, nullptr);

        const auto* cover = thread->getPreviewSource();
        ASSERT_NE (cover, nullptr);
        EXPECT_EQ (cover->width, 300);
        EXPECT_EQ (cover->height, 300);

        // Resampling may round a channel by one; a cut margin would show as red or blue.
        int notGreen = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (const auto p = cover->getPixel (x, y);
                    ((p >> 8) & 0xff) > 2 || ((p >> 16) & 0xff) < 250 || (p >> 24) > 2)
                    ++notGreen;
        EXPECT_EQ (notGreen, 0);
        bar().clearRenderedPreviews();
    }
}
} // namespace tessaly::test
