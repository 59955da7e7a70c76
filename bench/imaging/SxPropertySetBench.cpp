// Large values (base-64 image text) through every stored form: the cost must grow linearly with length.

#include "imaging/SxPropertySet.h"

#include <benchmark/benchmark.h>

namespace
{
// Makes a set with a single value of exactly range(0) characters. They are all ASCII, so
// characters and bytes are the same number.
SxPropertySet setWithValueOf (benchmark::State& state)
{
    // Base-64 alphabet, as an image value holds.
    const juce::String alphabet ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    juce::MemoryOutputStream text ((size_t) state.range (0));

    // The 64 characters repeat in order, so every run stores the same text. Such regular text
    // compresses far better than real image data, which matters when reading the compressed
    // timings.
    for (juce::int64 i = 0; i < state.range (0); ++i)
        text.writeByte ((char) alphabet[(int) (i % 64)]);

    SxPropertySet set;
    set.setStringValue ("propertyImage0_data", text.toString());
    return set;
}

void BM_PairStreamRoundTrip (benchmark::State& state)
{
    auto set = setWithValueOf (state);

    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        set.writeToStream (out);
        // The false makes the stream read out's memory directly instead of copying it, so out must
        // stay alive and unwritten while in is used.
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        SxPropertySet read;
        read.readFromStream (in);
        // Fetching the value makes the restored text count as used. Finding a JUCE string's length
        // walks through it, so this adds a small linear cost of its own.
        benchmark::DoNotOptimize (read.getValue ("propertyImage0_data").length());
    }

    // Gives the library the value's length as N, to which the oN registration fits the measured
    // times.
    state.SetComplexityN (state.range (0));
}

void BM_CompressedPairStreamRoundTrip (benchmark::State& state)
{
    auto set = setWithValueOf (state);

    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        set.writeToStreamCompressed (out);
        juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
        // The same reading call as for the plain stream, so readFromStream has to recognise the
        // compressed form by itself.
        SxPropertySet read;
        read.readFromStream (in);
        benchmark::DoNotOptimize (read.getValue ("propertyImage0_data").length());
    }

    state.SetComplexityN (state.range (0));
}

void BM_NestedRecordRoundTrip (benchmark::State& state)
{
    auto set = setWithValueOf (state);

    for (auto _ : state)
    {
        // The set is turned into plist XML, stored as one value of a parent and restored from
        // there, so the large text passes through the XML form twice.
        SxPropertySet parent;
        parent.setValue ("record", *set.createPlistXml());
        SxPropertySet read;
        read.restoreFromPlistXml (*parent.getXmlValue ("record"));
        benchmark::DoNotOptimize (read.getValue ("propertyImage0_data").length());
    }

    state.SetComplexityN (state.range (0));
}
} // namespace

// The sizes are 5,242,880, 26,214,400 and 52,428,800 characters. Linear cost shows as ten times
// the time from first to last, where quadratic cost would show as a hundred.
BENCHMARK (BM_PairStreamRoundTrip)
    ->Arg (5 << 20)
    ->Arg (25 << 20)
    ->Arg (50 << 20)
    ->Unit (benchmark::kMillisecond)
    ->Complexity (benchmark::oN);
BENCHMARK (BM_CompressedPairStreamRoundTrip)
    ->Arg (5 << 20)
    ->Arg (25 << 20)
    ->Arg (50 << 20)
    ->Unit (benchmark::kMillisecond)
    ->Complexity (benchmark::oN);
BENCHMARK (BM_NestedRecordRoundTrip)
    ->Arg (5 << 20)
    ->Arg (25 << 20)
    ->Arg (50 << 20)
    ->Unit (benchmark::kMillisecond)
    ->Complexity (benchmark::oN);
