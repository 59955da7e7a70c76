// The plug-in's path join and exported helpers, linked directly, and what the entry's selectors do
// before any filter run: about, parameters and prepare over an in-test record.
#include "plugin/PluginsMain.h"

#include "app/exchange/ExchangeSession.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace
{
/** malloc-backed handles with their sizes, as a host keeps them. */
struct TestHandles
{
    // Shared by all fixtures in the process, so its size counts the handles not yet disposed of,
    // whichever fixture made them.
    static inline std::map<Handle, std::vector<char>> live;

    static Handle make (int32 size)
    {
        // The single char only provides a unique address to use as the key. The handle's bytes are
        // in the map's vector and are reached through lock.
        auto* key = reinterpret_cast<Handle> (new char);
        live[key].resize ((size_t) size);
        return key;
    }
    static void dispose (Handle h)
    {
        // Removes the bytes, then frees the key with the type it was allocated as. A pointer from
        // lock is dead after this.
        live.erase (h);
        delete reinterpret_cast<char*> (h);
    }
    static int32 size (Handle h) { return (int32) live[h].size(); }
    static OSErr resize (Handle h, int32 size)
    {
        // Bytes up to the smaller size are kept and added ones are zero. The storage may move, so
        // a pointer locked earlier must be fetched again.
        live[h].resize ((size_t) size);
        return 0;
    }
    static Ptr lock (Handle h, Boolean) { return live[h].data(); }
    static void unlock (Handle) {}
};

// Counts over the whole process, not per Fixture.
int advances = 0;
OSErr countAdvance()
{
    ++advances;
    return 0;
}
Boolean neverAbort() { return false; }
void noProgress (int32, int32) {}

/** A record and data slot for the entry's common set-up. */
struct Fixture
{
    // Sets what the entry needs and leaves the other procedures null through the record's empty
    // initialiser. The availability test relies on that: only advanceState is there at first.
    Fixture()
    {
        record.structSize = sizeof (FilterRecord);
        record.version = kFilterRecordVersion;
        record.handleProcs = &procs;
        // The vertical extent comes first: the image is 300 high and 400 wide.
        record.imageSize = { 300, 400 };
        record.planes = 3;
        record.imageMode = kFilterModeRGB8;
        record.advanceState = countAdvance;
    }
    ~Fixture()
    {
        // The plug-in made its globals through these procs, so they are released the same way.
        // Zero means no call ever made them.
        if (slot != 0)
            TestHandles::dispose (reinterpret_cast<Handle> (slot));
    }

    // Each call gets the same record, slot and result, so what one selector leaves behind is what
    // the next one finds.
    void call (int16 selector) { PluginMain (selector, &record, &slot, &result); }

    HandleProcs procs { kFilterHandleProcsVersion, kFilterHandleProcsCount, TestHandles::make, TestHandles::dispose,
                        TestHandles::size,         TestHandles::resize,     TestHandles::lock, TestHandles::unlock };
    FilterRecord record {};
    intptr_t slot = 0;
    // A value no test expects, so a 0 found later must have been written by the plug-in.
    int16 result = 77;
};

// Compares the whole record, pointers included, so a change to a field no test names is noticed
// too.
bool sameBytes (const FilterRecord& a, const FilterRecord& b) { return std::memcmp (&a, &b, sizeof (a)) == 0; }
} // namespace

TEST (PluginsMainHelpers, ScaleShortRectTruncatesTowardZeroAndClamps)
{
    struct Case
    {
        Rect in;
        double factor;
        Rect out;
    };
    // Row one: 20000 * 2 = 40000 is held at 32767, and -40000 at -32768. Row two: -4.5 becomes -4
    // and 7.5 becomes 7, where rounding down would give -5 for the first. A factor that is not a
    // number gives zeros.
    const Case cases[] = {
        { { 20000, 1, -20000, 3 }, 2.0, { 32767, 2, -32768, 6 } },
        { { -3, 3, 5, -5 }, 1.5, { -4, 4, 7, -7 } },
        { { 10, 20, 30, 40 }, 0.25, { 2, 5, 7, 10 } },
        { { 1, -1, 32767, -32768 }, 1.0, { 1, -1, 32767, -32768 } },
        { { 7, 7, 7, 7 }, std::nan (""), { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        auto rect = c.in;
        ScaleShortRect (&rect, c.factor);
        EXPECT_EQ (std::vector<int> ({ rect.top, rect.left, rect.bottom, rect.right }),
                   std::vector<int> ({ c.out.top, c.out.left, c.out.bottom, c.out.right }))
            << c.factor;
    }
}

TEST (PluginsMainHelpers, FixedPointAndByteOrderHelpers)
{
    // The whole number goes into the upper 16 bits: 1 becomes 0x10000, and -32768 fills the sign
    // bit alone. The casts let negative results be compared with unsigned hex values.
    EXPECT_EQ ((uint32) ConvertLongToFixed (-1), 0xFFFF0000u);
    EXPECT_EQ (ConvertLongToFixed (1), 0x10000);
    EXPECT_EQ ((uint32) ConvertLongToFixed (-32768), 0x80000000u);
    // Both byte order helpers hand the value back unchanged here.
    EXPECT_EQ (BYTE_SWAP_SHORT ((int16) 0x1234), 0x1234);
    EXPECT_EQ (BYTE_SWAP_LONG_PPCTOINTEL (0x12345678), 0x12345678);
    VRect target {};
    // The target is the first argument. 70000 does not fit in 16 bits, so it shows that the copy
    // keeps the wide coordinates.
    CopyRect (target, VRect { -1, 2, 70000, 4 });
    EXPECT_EQ (std::vector<int> ({ target.top, target.left, target.bottom, target.right }),
               std::vector<int> ({ -1, 2, 70000, 4 }));
}

TEST (PluginsMainHelpers, PathJoinMatchesTheProgramsJoinForEveryNameShape)
{
    struct Case
    {
        const char* name;
        const char* folder;
        const char* joined;
    };
    // A leading slash joins with exactly one separator, whether or not the folder ends in one.
    // "..x" drops the last folder and its separator, giving "/home/ux". ".x" loses its dot and is
    // appended as is, so a folder without a final slash gives "KorvaLabCommonx". Single or doubled
    // backslashes become one slash.
    const Case cases[] = {
        { "/.KorvaImg.dat", "/home/u/KorvaLabCommon/", "/home/u/KorvaLabCommon/.KorvaImg.dat" },
        { "/.KorvaImg.dat", "/home/u/Documents", "/home/u/Documents/.KorvaImg.dat" },
        { "..x", "/home/u/KorvaLabCommon/", "/home/ux" },
        { "..x", "/home/u/KorvaLabCommon", "/home/ux" },
        { ".x", "/home/u/KorvaLabCommon/", "/home/u/KorvaLabCommon/x" },
        { ".x", "/home/u/KorvaLabCommon", "/home/u/KorvaLabCommonx" },
        { "a\\b", "/f/", "/f/a/b" },
        { "a\\b", "/f", "/f/a/b" },
        { "a\\\\b", "/f/", "/f/a/b" },
        { "a\\\\b", "/f", "/f/a/b" },
        { "\\.KorvaFlag.dat", "/f/", "/f/.KorvaFlag.dat" },
    };
    for (const auto& c : cases)
    {
        std::string name = c.name;
        FrRelativeToAbsolutePath (name, c.folder);
        EXPECT_EQ (name, c.joined) << c.name << " in " << c.folder;
        // The plug-in's join, which rewrites its argument in place, and the program's
        // joinSessionPath must agree, or the two would look for the exchange files in different
        // places.
        EXPECT_EQ (juce::String (name), joinSessionPath (c.name, c.folder)) << c.name << " in " << c.folder;
    }
}

TEST (PluginsMainHelpers, TheHelpersWorkOnTheRecordOfTheCurrentCall)
{
    Fixture f;
    // The helpers take no record argument. This call makes f's record and result the current ones,
    // which they then read and write.
    f.call (kFilterSelectorParameters);
    ASSERT_EQ (f.result, 0);

    KorvaSetPSSizeImageRect();
    EXPECT_EQ (std::vector<int> ({ f.record.inRect.bottom, f.record.inRect.right, f.record.outRect.bottom }),
               std::vector<int> ({ 300, 400, 300 }));
    long width = 0, height = 0;
    KorvaGetPSImageSize (width, height);
    // Width comes first here, the reverse of the order in imageSize.
    EXPECT_EQ (std::make_pair (width, height), std::make_pair (400L, 300L));

    // Given a value first, as a mask rectangle that was already zero would not show that
    // cancelling clears it.
    f.record.maskRect = { 1, 2, 3, 4 };
    // Stores the code in the result variable of the last entry call and empties the three
    // rectangles, though that call has already returned.
    SetParamBlockCancelled (-128);
    EXPECT_EQ (f.result, -128);
    for (const auto& rect : { f.record.inRect, f.record.outRect, f.record.maskRect })
        EXPECT_EQ (std::vector<int> ({ rect.top, rect.left, rect.bottom, rect.right }), std::vector<int> (4, 0));

    EXPECT_EQ (KorvaAdvancePluginState(), 0);
    EXPECT_EQ (advances, 1);

    // Each availability helper follows its own procedure.
    EXPECT_EQ (std::vector<bool> ({ IsPluginTestAbortAvailable(), IsPluginUpdateProgressAvailable(),
                                    IsPluginAdvanceStateAvailable(), IsPluginDisplayPixelsAvailable() }),
               std::vector<bool> ({ false, false, true, false }));
    f.record.abortProc = neverAbort;
    f.record.progressProc = noProgress;
    f.record.advanceState = nullptr;
    EXPECT_EQ (std::vector<bool> ({ IsPluginTestAbortAvailable(), IsPluginUpdateProgressAvailable(),
                                    IsPluginAdvanceStateAvailable(), IsPluginDisplayPixelsAvailable() }),
               std::vector<bool> ({ true, true, false, false }));
}

TEST (PluginsMainHelpers, AboutTouchesNothingParametersOnlySetsUpAndPrepareAnswersZero)
{
    Fixture f;
    SPBasicSuite suite { sizeof (SPBasicSuite), kFilterBasicSuiteVersion, nullptr, nullptr };
    AboutRecord about { sizeof (AboutRecord), kFilterAboutRecordVersion, &suite, nullptr };
    const auto aboutBefore = about;
    int16 untouched = 55;
    // The about selector passes an AboutRecord through the FilterRecord parameter, so the entry
    // must not read it as a filter record. Result, slot and record all have to stay as they were.
    PluginMain (kFilterSelectorAbout, reinterpret_cast<FilterRecord*> (&about), &f.slot, &untouched);
    EXPECT_EQ (untouched, 55);
    EXPECT_EQ (f.slot, 0);
    EXPECT_EQ (std::memcmp (&about, &aboutBefore, sizeof (about)), 0);

    // Parameters may fill the slot but must leave the record alone, so the copy is compared after
    // this call and again after prepare.
    const auto before = f.record;
    f.call (kFilterSelectorParameters);
    EXPECT_EQ (f.result, 0);
    EXPECT_TRUE (sameBytes (f.record, before));
    ASSERT_NE (f.slot, 0);
    const auto slot = f.slot;

    f.result = 77;
    f.call (kFilterSelectorPrepare);
    EXPECT_EQ (f.result, 0);
    EXPECT_EQ (f.slot, slot); // the same globals handle
    // A second allocation would show here even if the slot still held the first handle. It also
    // requires earlier fixtures to have released theirs.
    EXPECT_EQ (TestHandles::live.size(), 1u);
    EXPECT_TRUE (sameBytes (f.record, before));

    // A record of another layout is refused before anything else.
    f.record.structSize = 12;
    f.call (kFilterSelectorPrepare);
    EXPECT_EQ (f.result, kFilterErrRecordMismatch);
}
