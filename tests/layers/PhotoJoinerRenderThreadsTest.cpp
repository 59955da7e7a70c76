// The collage render on a worker thread, and in row bands on several threads, keeps the pinned bytes.

#include "PhotoJoinerTestSupport.h"

#include "harness/TestHarness.h"
#include "imaging/SxParallelRows.h"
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
