/*
 * Pins down a random generator whose state belongs to the calling thread: a position in a number
 * sequence and a flag that says whether it has been seeded. Seeding with a number fixes the
 * sequence and sets the flag, while an unseeded draw through sharedRandomFloat first seeds from a
 * source that differs between runs. Draws are compared exactly with stored values and with
 * juce::Random started from the same seed. Tests that need an unseeded start run on a new thread,
 * and the one about different runs starts this program again as a child process.
 */
#include "imaging/SxSharedRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace
{
// Draws are compared bit for bit, so the literals carry enough digits to name one float each.
struct SeedGolden
{
    std::int32_t seed;
    std::vector<float> draws;
};

// The 48-bit generator's first eight floats for each seed, worked out separately from the library.
const std::vector<SeedGolden> seedGoldens {
    { 0,
      { 0.0f, 0.000985394465f, 0.041631002f, 0.176642641f, 0.364602238f, 0.0913306102f, 0.0922976509f, 0.487217218f } },
    { 12345,
      { 0.105881572f, 0.798259735f, 0.0160589572f, 0.664036632f, 0.0429340787f, 0.994790077f, 0.845222056f,
        0.217723951f } },
    { -1,
      { 0.999910414f, 0.270017624f, 0.211175397f, 0.977737248f, 0.934899688f, 0.81851542f, 0.874577701f,
        0.0290778559f } },
};

// Runs on a thread of its own, so whatever the calling thread did leaves it unseeded.
template <typename Fn>
void onFreshThread (Fn&& fn)
{
    // Joined before returning, so the checks inside have finished and anything the callable refers
    // to is still alive.
    std::thread thread (std::forward<Fn> (fn));
    thread.join();
}
} // namespace

// Each seed must give its full sequence however the generator was used before, so nothing from
// earlier draws or seeds may linger.
TEST (SharedRandom, SeedGivesItsSequenceWhateverRanBefore)
{
    for (const auto& golden : seedGoldens)
    {
        SCOPED_TRACE (golden.seed);

        // Disturb the generator first: unseeded draws, another seed, a pair seed.
        initSharedRandom();
        // Drawn while unseeded, so the state after it is different in each run.
        sharedRandomFloat();
        seedSharedRandom (golden.seed + 99);
        sharedRandomFloat();
        seedSharedRandomFromPair (3, 4);

        seedSharedRandom (golden.seed);
        EXPECT_TRUE (sharedRandomSeeded());
        // The seed is widened with its sign, so -1 stays -1 in 64 bits.
        juce::Random oracle ((juce::int64) golden.seed);
        for (size_t i = 0; i < golden.draws.size(); ++i)
        {
            const float draw = sharedRandomFloat();
            EXPECT_EQ (draw, golden.draws[i]) << "draw " << i;
            EXPECT_EQ (draw, oracle.nextFloat()) << "draw " << i;
        }
    }
}

TEST (SharedRandom, InitStartsFromSeedZeroUnseeded)
{
    seedSharedRandom (5);
    initSharedRandom();
    EXPECT_FALSE (sharedRandomSeeded());
    // Reads the generator directly, because sharedRandomFloat would seed it randomly first. From
    // seed 0 the state becomes 11, whose bits above the lowest 16 are zero, so the first draw is
    // 0. The next state is 277363943098, whose upper bits give 4232237 / 2^32, about 0.000985.
    EXPECT_EQ (sharedRandom().nextFloat(), 0.0f);
    EXPECT_EQ (sharedRandom().nextFloat(), 0.000985394465f);

    // A new thread starts in the same state without calling initSharedRandom, even though this
    // thread has already drawn.
    onFreshThread (
        []
        {
            EXPECT_FALSE (sharedRandomSeeded());
            EXPECT_EQ (sharedRandom().nextFloat(), 0.0f);
        });
}

// Run as a child process by FirstUnseededDrawDiffersBetweenRuns; also a check of its own.
TEST (SharedRandomChild, FirstUnseededDrawSeedsTheGenerator)
{
    onFreshThread (
        []
        {
            ASSERT_FALSE (sharedRandomSeeded());
            const float draw = sharedRandomFloat();
            EXPECT_TRUE (sharedRandomSeeded());
            EXPECT_GE (draw, 0.0f);
            EXPECT_LT (draw, 1.0f);
            // The parent process searches for this wording, so both must change together. %a
            // prints every bit of the value, so two different draws cannot round to the same text,
            // and a second draw makes a chance match less likely still.
            std::printf ("first unseeded draw: %a %a\n", (double) draw, (double) sharedRandomFloat());
        });
}

// Seeding from a fixed value would pass every check within one process. Only two separate runs can
// show that the first draw really varies.
TEST (SharedRandom, FirstUnseededDrawDiffersBetweenRuns)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    auto runChild = [&self]() -> juce::String
    {
        juce::ChildProcess child;
        // The filter limits the child to its own suite; without it the child would run this test
        // too and start children of its own.
        const bool started =
            child.start (juce::StringArray { self.getFullPathName(), "--gtest_filter=SharedRandomChild.*" },
                         juce::ChildProcess::wantStdOut);
        // An ASSERT cannot be used here because it returns without a value. The empty string is
        // caught by the assertions after both runs.
        EXPECT_TRUE (started);
        if (! started)
            return {};
        // Read to the end before waiting, so that a full output pipe cannot block the child.
        const auto output = child.readAllProcessOutput();
        EXPECT_TRUE (child.waitForProcessToFinish (60000));
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        return output.fromFirstOccurrenceOf ("first unseeded draw: ", false, false)
            .upToFirstOccurrenceOf ("\n", false, false);
    };

    const auto first = runChild();
    const auto second = runChild();
    ASSERT_TRUE (first.isNotEmpty());
    ASSERT_TRUE (second.isNotEmpty());
    EXPECT_NE (first, second);
}

TEST (SharedRandom, PairSeedMixesInThirtyTwoBits)
{
    struct PairCase
    {
        std::int32_t a, b;
        std::uint32_t seed;
        float first;
    };
    // The cases vary one number at a time, then both, and end with the smallest and largest
    // values, where signed arithmetic would overflow.
    const PairCase cases[] {
        { 0, 0, 2560317498u, 0.657076657f },
        { -1, 0, 2560277525u, 0.076241985f },
        { 0, -1, 2560223220u, 0.211527631f },
        { 2, 12345, 4133838322u, 0.751654804f },
        { -18862, 7, 2645658260u, 0.596385956f },
        { std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), 412739572u,
          0.761477292f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.a << ", " << c.b);
        EXPECT_EQ (mixSharedRandomSeed (c.a, c.b), c.seed);
        // Seeding from a pair also draws once and returns that draw, so the generator is already
        // one step along.
        const float first = seedSharedRandomFromPair (c.a, c.b);
        EXPECT_EQ (first, c.first);
        // The mixed seed is unsigned, so 2560317498 stays positive when widened. Read as a signed
        // 32-bit number it would turn negative and give another sequence.
        EXPECT_EQ (first, juce::Random ((juce::int64) c.seed).nextFloat());
    }
}

TEST (SharedRandom, PairSeedLeavesTheSeededFlag)
{
    // Seeded before: the draws continue the pair's sequence.
    seedSharedRandom (1);
    seedSharedRandomFromPair (0, 0);
    EXPECT_TRUE (sharedRandomSeeded());
    // The second value of the pair's sequence, since seeding used up the first.
    EXPECT_EQ (sharedRandomFloat(), 0.874986351f);

    // Never seeded: the flag stays clear and the next draw still seeds randomly.
    onFreshThread (
        []
        {
            seedSharedRandomFromPair (0, 0);
            EXPECT_FALSE (sharedRandomSeeded());
            juce::Random pairSequence ((juce::int64) 2560317498u);
            // Skips the value that seeding from the pair has already taken, which puts both
            // generators at the same position.
            pairSequence.nextFloat();
            const float draw = sharedRandomFloat();
            EXPECT_TRUE (sharedRandomSeeded());
            // A draw that merely continued the pair's sequence would be equal here. The random
            // seeding must have replaced it.
            EXPECT_NE (draw, pairSequence.nextFloat());
        });
}

// Takes one shared draw, then a thousand system draws, then two more shared ones. If the system
// draws used the shared state, the second golden value would not come next.
TEST (SharedRandom, SystemDrawsLeaveTheSharedSequence)
{
    const auto& golden = seedGoldens[1];
    seedSharedRandom (golden.seed);
    EXPECT_EQ (sharedRandomFloat(), golden.draws[0]);
    for (int i = 0; i < 1000; ++i)
    {
        const float draw = systemRandomFloat();
        ASSERT_GE (draw, 0.0f);
        ASSERT_LT (draw, 1.0f);
    }
    EXPECT_EQ (sharedRandomFloat(), golden.draws[1]);
    EXPECT_EQ (sharedRandomFloat(), golden.draws[2]);
}

// Fails if the generator is shared between threads, since the other thread's draws would then take
// numbers out of this one's sequence.
TEST (SharedRandom, ThreadsSeedingWhileAnotherDrawsKeepTheirSequence)
{
    std::atomic<bool> stop { false };
    std::atomic<int> noiseDraws { 0 };
    std::thread noise (
        [&]
        {
            float sink = 0.0f;
            // Goes on until told to stop, and for at least 5000 draws even if the main loop ends
            // early.
            while (! stop.load() || noiseDraws.load() < 5000)
            {
                sink += sharedRandomFloat();
                noiseDraws.fetch_add (1);
            }
            EXPECT_GE (sink, 0.0f);
        });

    // Waits until the other thread is really drawing, so the two overlap from the first round.
    while (noiseDraws.load() < 1000)
        std::this_thread::yield();

    for (int round = 0; round < 20; ++round)
    {
        for (const auto& golden : seedGoldens)
        {
            seedSharedRandom (golden.seed);
            juce::Random oracle ((juce::int64) golden.seed);
            for (int i = 0; i < 500; ++i)
            {
                const float draw = sharedRandomFloat();
                const float expected = oracle.nextFloat();
                ASSERT_EQ (draw, expected) << "seed " << golden.seed << " draw " << i;
                // The stored values cover only the first eight draws; the oracle covers all 500.
                if (i < (int) golden.draws.size())
                {
                    ASSERT_EQ (draw, golden.draws[(size_t) i]);
                }
            }
        }
    }

    // Stopped and joined before the test ends, because the thread refers to local variables here.
    stop = true;
    noise.join();
    EXPECT_GE (noiseDraws.load(), 5000);
}
