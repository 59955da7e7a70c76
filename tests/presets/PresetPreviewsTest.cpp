// Preset previews rendered from the open photo: the pass over the bar's presets on its own thread,
// what it skips, the cover and the scale it renders at, unreadable presets, stopping it, and that the
// controller it was taken from is left as it was.

#include "presets/RenderPresetImagePreviewsThread.h"

#include "PresetTestSupport.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxSharedRandom.h"
#include "layers/StaticImageLayer.h"
#include "presets/PresetImageList.h"
#include "presets/PresetImageListButton.h"
#include "presets/PresetManager.h"
#include "presets/PresetRenderingLayerCallback.h"

#include <atomic>
#include <functional>
#include <map>

#include <unistd.h>

namespace tessaly::test
{
namespace
{
    /** The product's controller with previews switched on, counting what reaches it off the message thread. */
    struct PreviewingController : public PresetTestController
    {
        // Read through previewsEnabled on demand, so a test can switch previews off after
        // construction, as the last one does before it opens a photo.
        bool previews = true;
        bool previewsEnabled() override { return previews; }

        void requestRender() override
        {
            // The thread is noted before the call goes on to the base, so a request is counted
            // whatever the base then does with it, and its behaviour stays the same.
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
            // Calls on the message thread are normal and not counted. A total of zero therefore
            // means that nothing reached these two overrides from a pass's own thread.
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offThreadRequests;
        }

        // Atomic because the increment comes from another thread while the test reads the total on
        // the message thread.
        std::atomic<int> offThreadRequests { 0 };
    };

    // Collects the keys sorted without regard to case, so comparisons depend on neither the order
    // in which previews arrived nor the letter case of a path.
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
        // Four bytes per pixel, alpha first, row by row, so line padding in the bitmap plays no
        // part. A 300 x 300 image gives 360000 bytes. The dimensions are not part of the result,
        // so a test that cares about them checks them separately.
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

    // The fixed seed gives the same bytes on each run. A failed write ends this helper and marks
    // the test as failed, but the caller carries on.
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
        // The pack is made before the controller and released after it in TearDown, so it exists
        // for the controller's whole life.
        pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
        controller = std::make_unique<PreviewingController>();
        controller->initialise();
        controller->setSize (1280, 800);
        // The bar has to be made before bar() or list() is used, because both dereference what the
        // library holds.
        library().makeBar (*controller, false, false, false);
        bar().setSize (1280, 155);
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp ended early, in which case there may be no controller to
        // stop.
        if (controller != nullptr)
        {
            // Some tests end with a pass still under way. It is stopped before the message loop is
            // pumped again and before the controller it was taken from is destroyed.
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
        // Seeding before the photo is opened makes what opening draws from the system generator
        // the same on each run.
        seedSystemRandom (20261227);
        ASSERT_TRUE (controller->openImage (getPhoto (photo), false));
        settle();
        // The list as the bar shows it for this photo.
        library().buildPanel();
    }

    void settle()
    {
        // Idle means that neither the controller nor its layer stack is rendering; one may be
        // finished while the other is still busy.
        const auto idle = [this] { return ! controller->isRendering() && ! stack().isRendering(); };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        // Work posted or timed during the first wait can start another render just after things
        // look idle. These 50 ms let it begin, and the second wait sees it through.
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    }

    /** Timer 3005 as the open step left it, the pass run to its end and its previews delivered. */
    RenderPresetImagePreviewsThread* runPass()
    {
        // The callback is called by hand, so the pass starts now and not after the timer's delay.
        // Stopping the timer first keeps it from firing a second time while the message loop is
        // pumped below.
        controller->stopTimer (3005);
        controller->timerCallback (3005);
        // The cast gives null both when no pass was started and when the thread is of another
        // type. The null goes back to the caller, which can then end its test.
        auto* thread = dynamic_cast<RenderPresetImagePreviewsThread*> (controller->getPresetPreviewThread());
        EXPECT_NE (thread, nullptr);
        if (thread == nullptr)
            return nullptr;
        // The message loop runs meanwhile, as in the program: what the pass posts arrives as it renders.
        EXPECT_TRUE (pumpUntil ([thread] { return ! thread->isThreadRunning(); }, 600000));
        // The end of the thread is not the end of delivery: its last previews may still be queued
        // as messages, and this pump lets them reach the list.
        pumpFor (100);
        return thread;
    }

    /** Only the first count factory presets stay, for the tests that need a few to render. */
    void keepPresets (int count)
    {
        // Sorting makes the same presets survive whatever order the folder is read in. With count
        // at or above the number of files the loop deletes nothing, which is why the check below
        // compares with the smaller of the two.
        auto files = effectFolder().findChildFiles (juce::File::findFiles, false, "*.pre");
        std::sort (files.begin(), files.end());
        for (int i = count; i < files.size(); ++i)
            ASSERT_TRUE (files.getReference (i).deleteFile());
        library().buildPanel();
        ASSERT_EQ (listedEffectPresets().size(), juce::jmin (count, files.size()));
    }

    /** The effect presets the list shows, sorted. */
    juce::StringArray listedEffectPresets()
    {
        // Layer presets are sorted out with the program's own test, and the rest is ordered
        // without regard to case, so index 0 names the same preset as index 0 of keysOf when all
        // have previews.
        juce::StringArray paths;
        for (const auto& path : list().getSortedPresetFiles())
            if (! SettingsContainer::isLayerPresetFile (juce::File (path)))
                paths.add (path);
        paths.sort (true);
        return paths;
    }

    LayerManager& stack() { return *controller->getLayerManager(); }
    // A cast to a reference throws when the type does not match, so a wrong kind of operations
    // object ends the test here and not at some later call.
    PresetLibrary& library() { return dynamic_cast<PresetLibrary&> (*controller->getPresetOperations()); }
    PresetManager& bar() { return *library().getBar(); }
    PresetImageList& list() { return *bar().getPresetList(); }
    juce::File effectFolder() const { return juce::File (PresetFolderLayout::getEffectPresetsFolder()); }

    // A plain member, so it exists before SetUp and until after TearDown. The pack and the
    // controller are held by pointer so that those two methods decide when they come and go.
    ScopedPresetSlot slot;
    std::unique_ptr<ScopedPack> pack;
    std::unique_ptr<PreviewingController> controller;
};

//==============================================================================
TEST_F (PresetPreviews, APassPreviewsEveryListedEffectPresetOnItsButtonsThreads)
{
    openAndSettle ("coffee.png");
    ASSERT_GE (listedEffectPresets().size(), 4) << "the factory set is listed";
    // Four presets stay: one gets a preview in advance below, which leaves three for the pass to
    // render.
    keepPresets (4);

    // Fixtures the pass must skip: layer presets by extension in any case, and one already previewed
    // under a key that differs in letter case.
    ASSERT_TRUE (effectFolder().getChildFile ("Frame.PREL").replaceWithText ("x"));
    ASSERT_TRUE (effectFolder().getChildFile ("Edges.prel").replaceWithText ("x"));
    library().buildPanel();
    const auto effects = listedEffectPresets();
    const auto done = effects[0];
    // The marker has the size of a rendered preview, so the size checks further down hold for it
    // as well.
    SxImageRgbaBytes marker (300, 300);
    marker.fill (0xff0000ffu);
    // The key is the path in capitals. The pass has to recognise the preset by a comparison that
    // ignores case, or it would render it again.
    bar().setPresetPreview (done.toUpperCase(), &marker);

    auto* thread = runPass();
    ASSERT_NE (thread, nullptr);

    auto rendered = thread->getRenderedPaths();
    rendered.sort (true);
    auto expected = effects;
    // The preset previewed in advance must be missing from what the pass rendered.
    expected.remove (0);
    EXPECT_EQ (rendered, expected);

    // Every effect preset now has a preview, each on its own buttons; the earlier one was kept.
    auto keys = keysOf (list());
    auto wanted = expected;
    // The kept preview still has its key in capitals, which shows that it was not replaced by one
    // under the path's own spelling.
    wanted.add (done.toUpperCase());
    wanted.sort (true);
    EXPECT_EQ (keys, wanted);

    for (const auto& preview : list().getRenderedPreviews())
    {
        EXPECT_EQ (preview->image.getWidth(), 300);
        EXPECT_EQ (preview->image.getHeight(), 300);
    }

    // Counts pairs of a button and a preview that matches it. The total equals the number of
    // effect presets when each has one button with one preview and no layer preset has any; a
    // preview missing from its button would lower it.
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
    keepPresets (3);
    const auto effects = listedEffectPresets();
    ASSERT_FALSE (effects.isEmpty());
    auto* thread = runPass();
    ASSERT_NE (thread, nullptr);
    ASSERT_NE (thread->getPreviewSource(), nullptr);

    // The same preset loaded and rendered directly, on this thread, over the same cover.
    auto cover = SxImageRef<SxImageRgbaBytes>::adopt (controller->workingImage->clone());
    // The cover is cut from a clone, because the resize changes the image it is called on and the
    // controller's working image must stay whole.
    ASSERT_TRUE (cover->resizeToFill (PixelRect::wholeImage (300, 300), 1));
    EXPECT_EQ (pixelsOf (cover->createJuceImage()), pixelsOf (thread->getPreviewSource()->createJuceImage()));

    const float scale = RenderPresetImagePreviewsThread::previewScaleOf (*cover);
    // The value is 300 / 1024, which a float holds exactly, so an exact comparison is sound.
    EXPECT_EQ (scale, 0.29296875f);
    PresetRenderingLayerCallback host (scale, cover.get());
    EXPECT_EQ (host.getWorkingImage(), cover.get());
    EXPECT_EQ (host.getOriginalImage(), cover.get());

    for (const auto& path : effects)
    {
        SCOPED_TRACE (path.toStdString());
        // A fresh stack for each preset, so that no layer of the previous one takes part in the
        // expected picture.
        LayerManager direct;
        direct.callback = &host;
        auto* photo = new StaticImageLayer();
        photo->sourceImage = cover.get();
        // The photo layer is tied to this stack before it is appended, and it stands in the place
        // the open photo has in the controller's own stack.
        Layer::setLayerManagerRecursive (photo, &direct);
        ASSERT_TRUE (direct.appendLayer (photo));

        SxPropertySet preset;
        ASSERT_TRUE (SettingsContainer::readPresetFile (juce::File (path), preset, true).wasOk());
        LayerSaveOptions options;
        options.presetPreview = 1;
        ASSERT_FALSE (direct.loadLayers (preset, &host, options, true).wasRefused());
        // More than the photo layer must be there after loading, otherwise the comparison would
        // only show that two bare photos are alike.
        ASSERT_GT (direct.layers.size(), 1u);

        LayerRenderContext context;
        context.scale = scale;
        context.previewFlag = true;
        // The context is handed over before the render call, which takes no scale of its own. It
        // carries the same scale as the host, so both sides of the comparison work at one size.
        direct.setPendingRenderContext (context);
        auto expected = SxImageRef<SxImageRgbaBytes>::adopt (direct.renderLayers (nullptr, false, true));
        ASSERT_NE (expected, nullptr);

        // Previews are looked up with matches and not by position, since their order in the list
        // is not the order of effects.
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
    // Landscape, portrait, an image smaller than the cover that has to be enlarged, and a single
    // pixel, which has no margin at all.
    const CoverCase cases[] = { { 1200, 800 }, { 800, 1200 }, { 200, 100 }, { 1, 1 } };
    // Colour words: alpha in the low byte, then red, green, blue.
    constexpr juce::uint32 red = 0x0000ffffu, green = 0x00ff00ffu, blue = 0xff0000ffu;

    openAndSettle ("coffee.png");
    keepPresets (1);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));

        // Red and blue margins that a centred square cover cuts off, green between them.
        auto* image = controller->workingImage;
        auto* replacement = new SxImageRgbaBytes (c.width, c.height);
        // What a centred square leaves over on either side of the longer edge: (1200 - 800) / 2 =
        // 200 for the first case, 50 for 200 x 100 and 0 for 1 x 1.
        const int margin = (juce::jmax (c.width, c.height) - juce::jmin (c.width, c.height)) / 2;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const int along = c.width >= c.height ? x : y;
                const int extent = juce::jmax (c.width, c.height);
                // The green band reaches two pixels into each margin, so that resampling at the
                // cover's edge does not pick up red or blue. For 1200 x 800 it runs from 198 to
                // 1001. For 1 x 1 the bounds are -2 and 3, so the single pixel is green.
                const bool cut = along < margin - 2 || along >= extent - margin + 2;
                replacement->setPixel (cut ? (along < margin ? red : blue) : green, x, y);
            }
        // Only the pointer is swapped; the original image is kept aside and put back below.
        controller->workingImage = replacement;

        auto* thread = runPass();
        // The original goes back before the assertion, which would leave the test on failure with
        // the controller still pointing at the replacement. The pass has ended by now, so the
        // replacement can be released next.
        controller->workingImage = image;
        Layer::releaseImage (replacement);
        ASSERT_NE (thread, nullptr);

        const auto* cover = thread->getPreviewSource();
        ASSERT_NE (cover, nullptr);
        EXPECT_EQ (cover->width, 300);
        EXPECT_EQ (cover->height, 300);

        // Resampling may round a channel by one; a cut margin would show as red or blue.
        int notGreen = 0;
        // The channels are read from the same word layout as above: red from bit 8, green from bit
        // 16, blue from bit 24. A pixel counts as green with red and blue at 2 or less and green
        // at 250 or more.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 300; ++x)
                if (const auto p = cover->getPixel (x, y);
                    ((p >> 8) & 0xff) > 2 || ((p >> 16) & 0xff) < 250 || (p >> 24) > 2)
                    ++notGreen;
        EXPECT_EQ (notGreen, 0);
        // A preset that already has a preview is skipped, so the next case has to start from an
        // empty list.
        bar().clearRenderedPreviews();
    }
}

//==============================================================================
TEST_F (PresetPreviews, UnreadablePresetsStillShowTheRandomizedLayerAndRepeatWithTheSeedThreads)
{
    openAndSettle ("coffee.png");
    keepPresets (1);

    // Each kind of bad file the reader refuses: foreign bytes, a real preset cut short, a file over the cap.
    const auto good = listedEffectPresets()[0];
    const auto bytes = readBytes (juce::File (good));
    // Makes sure that a third of the preset is still a file with something in it, so the cut copy
    // is not simply empty.
    ASSERT_GT (bytes.size(), 64u);
    writeGarbage (effectFolder().getChildFile ("Foreign.pre"), 4096);
    ASSERT_TRUE (effectFolder().getChildFile ("Truncated.pre").replaceWithData (bytes.data(), bytes.size() / 3));
    const auto huge = effectFolder().getChildFile ("Huge.pre");
    ASSERT_TRUE (huge.create().wasOk());
    // Extends the empty file to one byte over the cap without writing its contents.
    ASSERT_EQ (::truncate (huge.getFullPathName().toRawUTF8(), maxPictureFileBytes + 1), 0);
    library().buildPanel();

    const auto previewsOfPass = [this]
    {
        // Without the clearing, the second pass would skip presets that have previews and compare
        // the first pass with itself. The seed is set right before the run so that both passes
        // start from the same state.
        bar().clearRenderedPreviews();
        seedSystemRandom (4242);
        auto* thread = runPass();
        std::map<juce::String, Bytes> previews;
        if (thread != nullptr)
            for (const auto& preview : list().getRenderedPreviews())
                previews[preview->key] = pixelsOf (preview->image);
        return previews;
    };

    const auto first = previewsOfPass();
    for (auto* name : { "Foreign.pre", "Truncated.pre", "Huge.pre" })
        EXPECT_EQ (first.count (effectFolder().getChildFile (name).getFullPathName()), 1u) << name;
    // One good preset and three bad ones: the count shows that a bad file neither ended the pass
    // nor left a gap.
    EXPECT_EQ (first.size(), (size_t) listedEffectPresets().size());

    // The same seed, the same previews, byte for byte.
    const auto second = previewsOfPass();
    EXPECT_TRUE (first == second);
}

TEST_F (PresetPreviews, WithoutAnEffectLayerThePassEndsWithoutPreviewsThreads)
{
    openAndSettle ("coffee.png");
    // Presets are listed, so an empty result further down cannot come from an empty list.
    ASSERT_FALSE (listedEffectPresets().isEmpty());
    stack().clearLayers (false, true);
    ASSERT_EQ (stack().getFirstEffectLayer(), nullptr);

    auto* thread = runPass();
    ASSERT_NE (thread, nullptr);
    // The pass does start and gives a thread, but it renders nothing once the stack has no effect
    // layer.
    EXPECT_TRUE (thread->getRenderedPaths().isEmpty());
    EXPECT_TRUE (list().getRenderedPreviews().empty());
}

//==============================================================================
TEST_F (PresetPreviews, AStoppedPassEndsAfterItsCurrentPresetAndDeliversNothingMoreThreads)
{
    openAndSettle ("coffee.png");
    keepPresets (1);
    const auto source = juce::File (listedEffectPresets()[0]);
    // Forty copies and their source make 41 presets of equal cost, enough for a stop to fall well
    // before the end.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE (source.copyFileTo (effectFolder().getChildFile ("Copy" + juce::String (i) + ".pre")));
    library().buildPanel();
    const auto listed = listedEffectPresets().size();

    // Asked to exit at once: it ends long before the list's end.
    controller->startPresetPreviewThread();
    auto* thread = dynamic_cast<RenderPresetImagePreviewsThread*> (controller->getPresetPreviewThread());
    ASSERT_NE (thread, nullptr);
    // This only asks; the thread ends when it next looks at the request.
    thread->signalThreadShouldExit();
    // The wait blocks the message loop, so the pass has to be able to end without any message
    // being handled.
    ASSERT_TRUE (thread->waitForThreadToExit (60000));
    // With 41 presets listed, fewer than 20 may have been rendered.
    EXPECT_LT (thread->getRenderedPaths().size(), listed / 2);

    // The stop a preset change makes: whatever was posted before it is dropped.
    controller->startPresetPreviewThread();
    // Waiting for a first preview makes sure that the second pass is under way and delivering when
    // it is stopped.
    ASSERT_TRUE (pumpUntil ([this] { return ! list().getRenderedPreviews().empty(); }, 60000));
    controller->stopPresetPreviewThread();
    EXPECT_EQ (controller->getPresetPreviewThread(), nullptr);
    // Taken before the loop runs again, so a preview still queued at the time of the stop would
    // show as a higher count after the pump.
    const auto delivered = list().getRenderedPreviews().size();
    pumpFor (200);
    EXPECT_EQ (list().getRenderedPreviews().size(), delivered);
    // Fewer previews than presets shows that the pass was cut off and had not simply finished.
    EXPECT_LT (delivered, (size_t) listed);
}

// Each change that makes the previews stale stops the pass under way before the next one is timed.
TEST_F (PresetPreviews, ChangesThatMakeThePreviewsStaleStopThePassFirstThreads)
{
    openAndSettle ("coffee.png");
    keepPresets (2);

    struct Hook
    {
        const char* name;
        std::function<void (PreviewingController&)> call;
        int nextPassDelayMs; // 0: no next pass is timed
    };
    const Hook hooks[] = {
        { "presetsChanged", [] (PreviewingController& c) { c.presetsChanged(); }, 1000 },
        { "refreshPresetPreviews", [] (PreviewingController& c) { c.refreshPresetPreviews(); }, 500 },
        { "saveCurrentSettingsAsDefaults", [] (PreviewingController& c) { c.saveCurrentSettingsAsDefaults(); }, 0 },
    };

    for (const auto& hook : hooks)
    {
        // A timer left by the previous hook would spoil the check. The second hook leaves one of
        // 500 ms running, while the third expects none.
        controller->stopTimer (3005);
        controller->startPresetPreviewThread();
        ASSERT_NE (controller->getPresetPreviewThread(), nullptr) << hook.name;
        hook.call (*controller);
        // Checked without pumping the message loop, so the stop has to happen inside the call and
        // not in a message it posts.
        EXPECT_EQ (controller->getPresetPreviewThread(), nullptr) << hook.name;
        EXPECT_EQ (controller->isTimerRunning (3005), hook.nextPassDelayMs != 0) << hook.name;
        if (hook.nextPassDelayMs != 0)
        {
            EXPECT_EQ (controller->getTimerInterval (3005), hook.nextPassDelayMs) << hook.name;
        }
    }
    controller->stopTimer (3005);
    settle();
}

TEST_F (PresetPreviews, ANewPhotoStopsThePassAndClearsEveryPreviewThreads)
{
    openAndSettle ("coffee.png");
    keepPresets (2);
    runPass();
    ASSERT_FALSE (list().getRenderedPreviews().empty());

    controller->startPresetPreviewThread();
    ASSERT_NE (controller->getPresetPreviewThread(), nullptr);
    ASSERT_TRUE (controller->openImage (getPhoto ("chelsea.png"), false));
    // No messages are handled between opening the photo and these checks: the stop and the
    // clearing belong to openImage itself.
    EXPECT_EQ (controller->getPresetPreviewThread(), nullptr);
    EXPECT_TRUE (list().getRenderedPreviews().empty());

    // The open step asks for a new pass a moment later; held back here, so that what arrives now
    // could only come from the stopped pass.
    EXPECT_TRUE (controller->isTimerRunning (3005));
    EXPECT_EQ (controller->getTimerInterval (3005), 100);
    controller->stopTimer (3005);
    pumpFor (200);
    EXPECT_TRUE (list().getRenderedPreviews().empty());
    settle();
}

TEST_F (PresetPreviews, SavingAPresetDropsItsOldPreview)
{
    openAndSettle ("coffee.png");
    keepPresets (2);
    runPass();
    const auto saved = listedEffectPresets()[0];
    // Both lists are sorted the same way, so the first listed preset is also the first key.
    ASSERT_EQ (keysOf (list()).indexOf (saved), 0);

    // The path is given in lower case, so the old preview is found only by a comparison that
    // ignores case.
    controller->presetFileWritten (saved.toLowerCase());
    EXPECT_FALSE (keysOf (list()).contains (saved, true));
    // Exactly one preview goes; those of the other presets stay valid and are kept.
    EXPECT_EQ (keysOf (list()).size(), listedEffectPresets().size() - 1);
    EXPECT_TRUE (controller->isTimerRunning (3005));
    EXPECT_EQ (controller->getTimerInterval (3005), 2000);
}

//==============================================================================
TEST_F (PresetPreviews, APassLeavesTheControllerAndItsRandomDrawsAsTheyWereThreads)
{
    openAndSettle ("coffee.png");
    keepPresets (2);
    ASSERT_GT (stack().layers.size(), 2u);
    // Selecting a layer and pushing an undo state give the pass something to disturb: a selection
    // and a history that are not merely at their starting values.
    stack().selectLayer (stack().layers[1], true);
    controller->pushUndoState();

    // The whole stack written out as a preset and turned into hex text, so any change in a stored
    // setting shows in one string comparison.
    const auto stored = [this]
    {
        SxPropertySet set;
        stack().saveLayers (set, LayerSaveOptions());
        juce::MemoryOutputStream out;
        set.writeToStream (out);
        return juce::String::toHexString (out.getData(), (int) out.getDataSize());
    };
    const auto before = stored();
    // A copy of the list, so layers added, removed or reordered by the pass would show against it.
    const auto layersBefore = stack().layers;
    const auto selected = stack().getSelectedLayerIndex();
    const auto undoIndex = controller->undoHistory.getIndex(), undoTop = controller->undoHistory.getTop();

    const auto draws = []
    {
        std::vector<int> values;
        for (int i = 0; i < 8; ++i)
            values.push_back (sharedRandom().nextInt (1 << 30));
        return values;
    };
    // The numbers are drawn once straight after seeding, then again with a pass between the same
    // seed and the draws. If the pass took even one number from the shared generator on this
    // thread, the second series would be shifted.
    seedSharedRandom (77);
    const auto withoutPass = draws();

    seedSharedRandom (77);
    ASSERT_NE (runPass(), nullptr);
    // A pass that rendered nothing would leave everything unchanged as well, so the checks below
    // need at least one preview.
    ASSERT_FALSE (list().getRenderedPreviews().empty());
    EXPECT_EQ (draws(), withoutPass);

    EXPECT_EQ (stored(), before);
    EXPECT_EQ (stack().layers, layersBefore);
    EXPECT_EQ (stack().getSelectedLayerIndex(), selected);
    EXPECT_EQ (controller->undoHistory.getIndex(), undoIndex);
    EXPECT_EQ (controller->undoHistory.getTop(), undoTop);
    // The counter is not reset after construction, so this covers opening the photo and the undo
    // step as well as the pass.
    EXPECT_EQ (controller->offThreadRequests.load(), 0);
    EXPECT_FALSE (controller->isRendering());
}

//==============================================================================
TEST_F (PresetPreviews, ThisProductNeverStartsAPassAndShowsTheStoredThumbnails)
{
    // Switched off before the photo is opened, so the open step already runs with previews
    // disabled.
    controller->previews = false;
    openAndSettle ("coffee.png");

    // Fires the timer by hand as runPass does, but returns the thread without expecting one, since
    // null is the wanted answer here.
    const auto fire = [this]
    {
        controller->stopTimer (3005);
        controller->timerCallback (3005);
        return controller->getPresetPreviewThread();
    };
    EXPECT_EQ (fire(), nullptr);

    controller->savePreset ("Mine", false);
    ASSERT_TRUE (controller->lastPresetSave.wasOk()) << controller->lastPresetSave.getErrorMessage();
    pumpFor (100);
    library().buildPanel();
    // Tried again after a preset was saved, and once more after a style was chosen, because either
    // could have asked for new previews.
    EXPECT_EQ (fire(), nullptr);
    controller->styleChosen (0);
    EXPECT_EQ (fire(), nullptr);

    EXPECT_TRUE (list().getRenderedPreviews().empty());
    // The loop below would pass without checking anything if there were no buttons.
    ASSERT_FALSE (list().getThumbnailButtons().empty());
    for (auto* button : list().getThumbnailButtons())
    {
        // Read from the preset file itself, to make sure that the picture on the button has a
        // stored thumbnail behind it.
        const auto stored = SettingsContainer::readThumbnail (juce::File (button->presetPath));
        ASSERT_TRUE (stored.isValid()) << button->presetPath;
        EXPECT_EQ (pixelsOf (button->getNormalImage()), pixelsOf (list().loadThumbnail (button->presetPath)));
    }
}
} // namespace tessaly::test
