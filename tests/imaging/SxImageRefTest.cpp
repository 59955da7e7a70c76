#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
/** Counts its deletions so a test sees exactly when the last reference went. */
struct TrackedImage : SxImageRgbaBytes
{
    TrackedImage (int& d) : SxImageRgbaBytes (2, 1), deletions (d) {}
    ~TrackedImage() override { ++deletions; }
    int& deletions;
};
} // namespace

TEST (SxImageRefCounting, AdoptTakesTheFirstReferenceAndRetainAddsOne)
{
    int deletions = 0;
    auto* raw = new TrackedImage (deletions);

    {
        auto held = SxImageRef<TrackedImage>::adopt (raw);
        EXPECT_EQ (raw->getReferenceCount(), 1);

        {
            auto second = SxImageRef<TrackedImage>::retain (raw);
            EXPECT_EQ (raw->getReferenceCount(), 2);
            EXPECT_EQ (second, held);
        }

        EXPECT_EQ (raw->getReferenceCount(), 1);
        EXPECT_EQ (deletions, 0);
    }

    EXPECT_EQ (deletions, 1);
}

TEST (SxImageRefCounting, CopiesMovesAndAssignmentsKeepTheCountExact)
{
    int deletionsA = 0, deletionsB = 0;
    auto a = SxImageRef<TrackedImage>::adopt (new TrackedImage (deletionsA));
    auto b = SxImageRef<TrackedImage>::adopt (new TrackedImage (deletionsB));
    auto* rawA = a.get();

    auto copy = a;
    EXPECT_EQ (rawA->getReferenceCount(), 2);

    auto moved = std::move (copy);
    EXPECT_EQ (copy, nullptr);
    EXPECT_EQ (rawA->getReferenceCount(), 2);

    // Assigning over b drops b's only reference.
    b = moved;
    EXPECT_EQ (deletionsB, 1);
    EXPECT_EQ (rawA->getReferenceCount(), 3);

    // Self-assignment, directly and through a reference that is the last one: nothing is lost.
    auto& alias = b;
    b = alias;
    b = std::move (alias);
    EXPECT_EQ (rawA->getReferenceCount(), 3);

    // A handle to the derived class converts to one of the base, by copy and by move.
    SxImageRef<SxImageRgbaBytes> base = a;
    EXPECT_EQ (rawA->getReferenceCount(), 4);
    SxImageRef<SxSmartPtr> root = std::move (base);
    EXPECT_EQ (base, nullptr);
    EXPECT_EQ (rawA->getReferenceCount(), 4);

    root = nullptr;
    b.reset();
    moved.reset();
    EXPECT_EQ (rawA->getReferenceCount(), 1);
    EXPECT_EQ (deletionsA, 0);

    a = nullptr;
    EXPECT_EQ (deletionsA, 1);
}

TEST (SxImageRefCounting, ReleaseHandsTheReferenceBack)
{
    int deletions = 0;
    auto held = makeSxImage<TrackedImage> (deletions);
    EXPECT_EQ (held->getWidth(), 2);
    EXPECT_TRUE (held);

    auto* raw = held.release();
    EXPECT_FALSE (held);
    EXPECT_EQ (raw->getReferenceCount(), 1);
    EXPECT_EQ (deletions, 0);

    auto again = SxImageRef<TrackedImage>::adopt (raw);
    again = SxImageRef<TrackedImage>();
    EXPECT_EQ (deletions, 1);

    // Null in, nothing held, nothing counted.
    EXPECT_FALSE (SxImageRef<TrackedImage>::adopt (nullptr));
    EXPECT_FALSE (SxImageRef<TrackedImage>::retain (nullptr));
}

TEST (SxImageRefCounting, ThreadsCopyingOneHandleDeleteOnce)
{
    int deletions = 0;
    auto shared = makeSxImage<TrackedImage> (deletions);
    std::vector<std::thread> threads;

    for (int i = 0; i < 8; ++i)
        threads.emplace_back (
            [copy = shared]
            {
                for (int k = 0; k < 20000; ++k)
                {
                    auto local = copy;
                    auto other = std::move (local);
                }
            });

    shared.reset(); // the creator lets go while the threads still run

    for (auto& t : threads)
        t.join();

    EXPECT_EQ (deletions, 1);
}
