// Preset previews in the product's real window with previews switched on: a photo opened the way a
// user opens one, the controller's own timer starting the pass, every thumbnail showing its preview.

#include "presets/RenderPresetImagePreviewsThread.h"

#include "PresetTestSupport.h"
#include "presets/PresetImageList.h"
#include "presets/PresetImageListButton.h"
#include "presets/PresetManager.h"
#include "toolkit_support/Snapshot.h"

namespace tessaly::test
{
namespace
{
    // Only the preview switch is overridden, so the rest of the controller behaves as
    // TessalyAppComponent does.
    struct PreviewingController : public TessalyAppComponent
    {
        bool previewsEnabled() override { return true; }
    };

    /** The mean difference of the colour channels, over every pixel of two images of one size. */
    double meanDifference (const juce::Image& a, const juce::Image& b)
    {
        // Images of different size get 255, the largest mean possible, so a size mismatch fails a
        // small limit and no pixel outside either image is read.
        if (a.getBounds() != b.getBounds())
            return 255.0;
        double total = 0.0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                // The channel bytes widen to int before the subtraction, so a negative difference
                // survives until abs. Alpha is left out. Two 2 × 1 images that differ by 30 in the
                // red of one pixel give 30 / (3 * 2 * 1) = 5.
                total += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                         std::abs (p.getBlue() - q.getBlue());
            }
        return total / (3.0 * a.getWidth() * a.getHeight());
    }
} // namespace

class PresetPreviewsXvfb : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // The skip returns from here with every member still null, and TearDown runs all the same,
        // which is why it checks the controller first.
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";

        // The slot and the pack are in place before the controller is built and initialised.
        // TearDown releases them after it, in the opposite order.
        slot = std::make_unique<ScopedPresetSlot>();
        pack = std::make_unique<ScopedPack> (TESSALY_PRODUCT_PACK_FILE);
        controller = std::make_unique<Packed<PreviewingController>>();
        controller->initialise();
        controller->createUserInterface();
        controller->setSize (1280, 800);
        window = std::make_unique<DesktopWindow> (*controller);
        ASSERT_TRUE (pumpUntil ([&] { return window->getPeer() != nullptr && controller->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        if (controller != nullptr)
        {
            // The pass is stopped before settle, so that the wait is for renders already under way
            // and not for a pass that keeps starting more.
            controller->stopPresetPreviewThread();
            settle();
            deleteUnansweredAlerts (*controller);
            // The window was built on a reference to the controller, so it has to go first.
            window.reset();
            controller.reset();
        }
        pack.reset();
        slot.reset();
        ControllerTest::TearDown();
    }

    // Waits for idle twice. A render that a pending message or short timer starts just after the
    // first wait gets 50 ms to begin, and the second wait then covers it.
    void settle()
    {
        const auto idle = [this]
        { return ! controller->isRendering() && ! controller->getLayerManager()->isRendering(); };
        EXPECT_TRUE (pumpUntil (idle, 120000));
        pumpFor (50);
        EXPECT_TRUE (pumpUntil (idle, 120000));
    }

    PresetImageList& list()
    {
        // The cast is to a reference, so a slot filled with another class throws std::bad_cast
        // here instead of giving a null pointer.
        auto& presets = dynamic_cast<PresetLibrary&> (*controller->getPresetOperations());
        return *presets.getBar()->getPresetList();
    }

    std::unique_ptr<ScopedPresetSlot> slot;
    std::unique_ptr<ScopedPack> pack;
    std::unique_ptr<Packed<PreviewingController>> controller;
    std::unique_ptr<DesktopWindow> window;
};

TEST_F (PresetPreviewsXvfb, AnOpenedPhotoGivesEveryFactoryPresetItsPreviewOnTheBar)
{
    seedSystemRandom (20261227);
    // Started as the program starts: the bar slides into view.
    controller->appHasStarted();
    auto& bar = *dynamic_cast<PresetLibrary&> (*controller->getPresetOperations()).getBar();
    // The bar counts as at rest only when it is neither being animated nor running timer 201; the
    // photo is opened after that.
    ASSERT_TRUE (
        pumpUntil ([&] { return ! bar.getAnimator().isAnimating (&bar) && ! bar.isTimerRunning (201); }, 5000));
    ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));

    // The open step's timer waits for the first render and the controls, then starts the pass.
    ASSERT_TRUE (pumpUntil ([this] { return controller->getPresetPreviewThread() != nullptr; }, 60000));
    auto* thread = dynamic_cast<RenderPresetImagePreviewsThread*> (controller->getPresetPreviewThread());
    ASSERT_NE (thread, nullptr);
    // The rendered paths are read further down only after the thread has stopped, so the reads
    // cannot overlap its writes.
    ASSERT_TRUE (pumpUntil ([thread] { return ! thread->isThreadRunning(); }, 120000));
    pumpFor (200);
    settle();

    // Layer presets are filtered out, so the expected number of previews is the number of the
    // remaining files, not the length of the whole list.
    juce::StringArray effects;
    for (const auto& path : list().getSortedPresetFiles())
        if (! SettingsContainer::isLayerPresetFile (juce::File (path)))
            effects.add (path);
    ASSERT_FALSE (effects.isEmpty());
    EXPECT_EQ (thread->getRenderedPaths().size(), effects.size());
    EXPECT_EQ (list().getRenderedPreviews().size(), (size_t) effects.size());

    int shown = 0;
    for (auto* button : list().getThumbnailButtons())
    {
        const auto found =
            std::find_if (list().getRenderedPreviews().begin(), list().getRenderedPreviews().end(),
                          [button] (const auto& preview) { return preview->matches (button->presetPath); });
        // A button without a preview is passed over here; the total compared after the loop shows
        // whether an effect preset went without one.
        if (found == list().getRenderedPreviews().end())
            continue;
        ++shown;
        EXPECT_TRUE (samePixels (button->getNormalImage(), (*found)->image)) << button->presetPath;
        EXPECT_EQ (button->getCachedComponentImage(), nullptr);

        // The button shows the whole preview shrunk to its square, not a crop of it.
        juce::Image expected (juce::Image::ARGB, button->getWidth(), button->getHeight(), true);
        {
            juce::Graphics g (expected);
            g.drawImage ((*found)->image, 0, 0, button->getWidth(), button->getHeight(), 0, 0,
                         (*found)->image.getWidth(), (*found)->image.getHeight());
        }
        // A mean of 2 levels out of 255 leaves room for small drawing differences, while a cropped
        // picture would normally lie well above it.
        EXPECT_LT (meanDifference (renderWithSoftwareRenderer (*button), expected), 2.0) << button->presetPath;
    }
    EXPECT_EQ (shown, effects.size());

    writeSnapshot (*window, "bar-with-previews.png", "presets");

    // The previews side by side at their own size, to compare with the photo.
    juce::Image sheet (juce::Image::ARGB, 310 * juce::jmin (4, (int) list().getRenderedPreviews().size()),
                       310 * (((int) list().getRenderedPreviews().size() + 3) / 4), true);
    {
        // Previews sit in cells of 310 with a margin of 5, four to a row. Six previews need (6 +
        // 3) / 4 = 2 rows, so the sheet is 1240 × 620, and preview 5 goes to column 1, row 1, at
        // (315, 315).
        juce::Graphics g (sheet);
        int i = 0;
        for (const auto& preview : list().getRenderedPreviews())
        {
            g.drawImageAt (preview->image, 5 + 310 * (i % 4), 5 + 310 * (i / 4));
            ++i;
        }
    }
    writeImageSnapshot (sheet, "previews-of-coffee.png", "presets");
}
} // namespace tessaly::test
