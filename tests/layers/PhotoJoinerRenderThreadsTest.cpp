// The collage render on a worker thread, and in row bands on several threads, keeps the pinned bytes.

#include "PhotoJoinerTestSupport.h"

#include "harness/TestHarness.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxSharedRandom.h"
#include "resources/pack/TestResourcePack.h"

#include <gtest/gtest.h>

#include <thread>

TEST (PhotoJoinerRenderThreads, WorkerThreadAndRowBandsKeepThePinnedBytes)
{
    const auto file = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("coffee.png"));
    ASSERT_TRUE (file.isValid());
    auto photo = makeSxImage<SxImageRgbaBytes> (file);
    ASSERT_TRUE (photo->resizeImage (1200, 800, 1));
    ServedPack pack (TestResourcePack::create());

    struct Case
    {
        bool fullSize;
        int threads; // 1: one band per pass
        bool onWorker;
    };
    const Case cases[] { { false, 1, false }, { false, 6, false }, { false, 6, true }, { true, 6, true } };
    for (const auto& c : cases)
    {
        setParallelRowThreadLimit (c.threads);
        PinnedCollage collage (photo.get());
        juce::uint64 hash = 0;
        if (c.onWorker)
        {
            // The render thread of the stack is a worker; its messages are delivered here afterwards.
            std::thread worker ([&] { hash = collage.render (c.fullSize); });
            worker.join();
        }
        else
        {
            hash = collage.render (c.fullSize);
        }
        tessaly::test::pumpFor (20);
        EXPECT_EQ (hash, c.fullSize ? PinnedCollage::fullSizeHash : PinnedCollage::previewHash)
            << "full size " << c.fullSize << ", threads " << c.threads << ", worker " << c.onWorker;
    }
    setParallelRowThreadLimit (0);
}

TEST (PhotoJoinerRenderThreads, TilesLitSideBySideKeepThePinnedBytesOnOneTwoAndFifteenThreads)
{
    // Tiles light on their own cut-outs at once and are laid in drawing order; the pinned bytes hold for
    // every thread count, and the random draws after the render are where one thread leaves them.
    const auto file = juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("coffee.png"));
    ASSERT_TRUE (file.isValid());
    auto photo = makeSxImage<SxImageRgbaBytes> (file);
    ASSERT_TRUE (photo->resizeImage (1200, 800, 1));
    ServedPack pack (TestResourcePack::create());

    juce::int64 seedAfterOneThread = 0;
    for (const int threads : { 1, 2, 15 })
    {
        for (const bool fullSize : { false, true })
        {
            setParallelRowThreadLimit (threads);
            PinnedCollage collage (photo.get());
            const auto hash = collage.render (fullSize);
            tessaly::test::pumpFor (20);
            EXPECT_EQ (hash, fullSize ? PinnedCollage::fullSizeHash : PinnedCollage::previewHash)
                << "full size " << fullSize << ", threads " << threads;
            if (fullSize && threads == 1)
            {
                seedAfterOneThread = sharedRandom().getSeed();
            }
            else if (fullSize)
            {
                EXPECT_EQ (sharedRandom().getSeed(), seedAfterOneThread) << "threads " << threads;
            }
        }
    }
    setParallelRowThreadLimit (0);
}
