// The colour history: its own settings file, its keys in projects, the packing of the stored numbers
// and the listener.

#include "SettingsTestSupport.h"

#include "app/ColorHistoryAddon.h"
#include "imaging/SxPropertySet.h"

using namespace tessaly::test;

namespace
{
// Fixture giving the tests the path of the history's own file and a way to read it back
// independently of the addon under test.
class ColorHistory : public SettingsTest
{
protected:
    juce::File historyFile() const { return settingsFolder().getChildFile ("Color History.plist"); }

    /** A fresh start: a new addon reading the settings file. */
    static std::vector<juce::uint32> readAtStart()
    {
        // A separate object starts with no colours, so whatever it returns came through
        // loadFromSettings and not from the memory of the addon that wrote the file.
        ColorHistoryAddon history;
        history.loadFromSettings();
        return history.getColorHistory();
    }

    // Keeps the arguments of each call in order, so a test can check how often the listener was
    // told as well as what it was told.
    struct RecordingListener : ColorHistoryCallback
    {
        void colorHistoryChanged (std::vector<juce::uint32> colours, int flags) override
        {
            calls.push_back ({ std::move (colours), flags });
        }
        std::vector<std::pair<std::vector<juce::uint32>, int>> calls;
    };
};
} // namespace

TEST_F (ColorHistory, PackingKeepsTheLowByteOfEachComponent)
{
    struct Case
    {
        int alpha, red, green, blue;
        juce::uint32 packed;
    };
    // Alpha ends up in the lowest byte, then red, green and blue upwards: 255, 79, 195, 212 are
    // ff, 4f, c3, d4 and give 0xd4c34fff.
    const Case cases[] = {
        { 255, 79, 195, 212, 0xd4c34fffu },                                             // the turquoise
        { 255, 10, 20, 30, 0x1e140affu },    { 0, 0, 0, 0, 0u }, { 300, 0, 0, 0, 44u }, // 300 & 0xff
        { -1, 256, -256, 511, 0xff0000ffu }, // negatives and large values: their low bytes
        { 0x12345678, 0, 0, 0, 0x78u },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ColorHistoryAddon::composeColor (c.alpha, c.red, c.green, c.blue), c.packed)
            << c.alpha << " " << c.red << " " << c.green << " " << c.blue;
}

TEST_F (ColorHistory, AFirstStartGivesTwentySevenTransparentBlackEntriesAndSavesTheirKeys)
{
    ColorHistoryAddon history;
    // A new addon holds nothing; the 27 entries appear with the load, even when there is no file
    // to read.
    EXPECT_TRUE (history.getColorHistory().empty());

    history.loadFromSettings();
    EXPECT_EQ (history.getColorHistory(), std::vector<juce::uint32> (27, 0u));

    history.saveToSettings();
    auto document = readDocument (historyFile());
    ASSERT_NE (document, nullptr);
    // Four values for each of 27 entries, 108 in all, and nothing else in the document.
    EXPECT_EQ (document->getNumChildElements(), 27 * 4);
    for (int i = 0; i < 27; ++i)
        for (auto* prefix : { "red", "green", "blue", "alpha" })
        {
            // The file's keys are plain, such as red0, while project keys carry a prefix, such as
            // ColorRed0.
            auto* value = findValue (*document, prefix + juce::String (i));
            ASSERT_NE (value, nullptr) << prefix << i;
            EXPECT_EQ (value->getStringAttribute ("val"), "0");
        }
}

TEST_F (ColorHistory, ProjectsCarryTheListAndRewriteOnlyTheirEntriesOfTheFile)
{
    // A start with a full file of distinct entries.
    {
        // No saveToSettings follows in this block, yet the end of the test finds these entries in
        // the file: loading a project's list must itself write it to the settings.
        ColorHistoryAddon history;
        SxPropertySet full;
        full.setIntValue ("totalColors", 27);
        for (int i = 0; i < 27; ++i)
        {
            // Green and blue are left out and must read as 0. Red runs from 100 to 126, so each
            // entry can be told apart when the file is checked.
            full.setIntValue ("ColorRed" + juce::String (i), 100 + i);
            full.setIntValue ("ColorAlpha" + juce::String (i), 255);
        }
        history.loadFromPropertySet (full, 0);
    }

    // A project of three entries, the first (alpha 255, red 10, green 20, blue 30).
    SxPropertySet project;
    project.setIntValue ("totalColors", 3);
    // Each row is alpha, red, green, blue, the argument order of composeColor; the last row
    // therefore packs to 0x03020100.
    const int entries[3][4] = { { 255, 10, 20, 30 }, { 255, 79, 195, 212 }, { 0, 1, 2, 3 } };
    for (int i = 0; i < 3; ++i)
    {
        project.setIntValue ("ColorAlpha" + juce::String (i), entries[i][0]);
        project.setIntValue ("ColorRed" + juce::String (i), entries[i][1]);
        project.setIntValue ("ColorGreen" + juce::String (i), entries[i][2]);
        project.setIntValue ("ColorBlue" + juce::String (i), entries[i][3]);
    }

    ColorHistoryAddon history;
    history.loadFromSettings();
    RecordingListener listener;
    // Attached after the settings are loaded, so the single recorded call can only come from the
    // project load.
    history.setColorHistoryListener (&listener);
    history.loadFromPropertySet (project, 0);

    const std::vector<juce::uint32> expected { 0x1e140affu, 0xd4c34fffu, 0x03020100u };
    EXPECT_EQ (history.getColorHistory(), expected);
    ASSERT_EQ (listener.calls.size(), 1u);
    EXPECT_EQ (listener.calls[0].first, expected);
    EXPECT_EQ (listener.calls[0].second, 0);

    // Saving into a project: the count and the four keys per entry, as decimal text.
    SxPropertySet saved;
    history.saveToPropertySet (saved, 0);
    EXPECT_EQ (saved.getValue ("totalColors"), "3");
    EXPECT_EQ (saved.getValue ("ColorRed0"), "10");
    EXPECT_EQ (saved.getValue ("ColorGreen0"), "20");
    EXPECT_EQ (saved.getValue ("ColorBlue0"), "30");
    EXPECT_EQ (saved.getValue ("ColorAlpha0"), "255");
    // Thirteen properties in total: the count and twelve components, with no keys for entries
    // beyond the project's three.
    EXPECT_EQ (saved.getAllProperties().size(), 1 + 3 * 4);

    // The file: entries 0-2 rewritten, 3-26 as before, so the next start reads 27 again.
    const auto atStart = readAtStart();
    ASSERT_EQ (atStart.size(), 27u);
    EXPECT_EQ (std::vector<juce::uint32> (atStart.begin(), atStart.begin() + 3), expected);
    // Entry 3 must still be red 103 with alpha 255. The list in memory shrank to three, but the
    // file keeps its later entries.
    for (int i = 3; i < 27; ++i)
        EXPECT_EQ (atStart[(size_t) i], ColorHistoryAddon::composeColor (255, 100 + i, 0, 0)) << i;
}

TEST_F (ColorHistory, ProjectCountsAndComponentsAreReadDefensively)
{
    // expectedFirst is compared only when expectedCount is above zero, so in the empty cases its 0
    // is just a filler.
    struct Case
    {
        const char* name;
        std::function<void (SxPropertySet&)> fill;
        size_t expectedCount;
        juce::uint32 expectedFirst;
    };
    const Case cases[] = {
        { "no totalColors: 27 entries, 0 where absent",
          [] (SxPropertySet& s)
          {
              // Red 5 lands in the second byte, hence 0x0500. The key for entry 26 shows that the
              // last of the default 27 may be present without changing the count.
              s.setIntValue ("ColorRed0", 5);
              s.setIntValue ("ColorAlpha26", 9);
          },
          27, 0x0500u },
        { "no keys at all", [] (SxPropertySet&) {}, 27, 0u },
        { "negative count", [] (SxPropertySet& s) { s.setIntValue ("totalColors", -4); }, 0, 0u },
        { "huge count is capped", [] (SxPropertySet& s) { s.setStringValue ("totalColors", "2147483647"); }, 1000, 0u },
        { "count as text", [] (SxPropertySet& s) { s.setStringValue ("totalColors", "abc"); }, 0, 0u },
        { "component 300 reads as 44",
          [] (SxPropertySet& s)
          {
              s.setIntValue ("totalColors", 1);
              s.setIntValue ("ColorAlpha0", 300);
          },
          1, 44u },
        { "negative and huge components: low bytes",
          [] (SxPropertySet& s)
          {
              s.setIntValue ("totalColors", 1);
              s.setIntValue ("ColorRed0", -1);
              // This text is too large for an int, and the expected value uses 2147483647 for it.
              // Both numbers have the low byte ff, as does -1 for red, so the packed result is
              // 0xff00ff00.
              s.setStringValue ("ColorBlue0", "99999999999");
          },
          1, ColorHistoryAddon::composeColor (0, -1, 0, 2147483647) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SxPropertySet project;
        c.fill (project);
        // A new addon per case keeps one case's list from reaching the next. The settings file,
        // however, is shared by all of them.
        ColorHistoryAddon history;
        history.loadFromPropertySet (project, 0);
        ASSERT_EQ (history.getColorHistory().size(), c.expectedCount);
        if (c.expectedCount > 0)
        {
            EXPECT_EQ (history.getColorHistory()[0], c.expectedFirst);
        }
    }

    // The last case above wrote its entry: 26 of the 27 entries read at start come from earlier cases.
    EXPECT_EQ (readAtStart().size(), 27u);
}

TEST_F (ColorHistory, StoredComponentsOutsideTheByteRangeKeepTheirLowByte)
{
    // The folder has to exist before the file is written by hand, as no addon has saved anything
    // yet in this test.
    ASSERT_TRUE (settingsFolder().createDirectory());
    ASSERT_TRUE (historyFile().replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                                "  <VALUE name=\"alpha0\" val=\"300\"/>\n"
                                                "  <VALUE name=\"red0\" val=\"-1\"/>\n"
                                                "  <VALUE name=\"green0\" val=\"abc\"/>\n"
                                                "  <VALUE name=\"blue26\" val=\"99999999999\"/>\n"
                                                "</PROPERTIES>\n"));

    const auto colours = readAtStart();
    ASSERT_EQ (colours.size(), 27u);
    // Alpha 300 leaves 44, red -1 leaves ff and the text abc counts as 0. The shift binds tighter
    // than the bitwise or, so the value is 0xff2c.
    EXPECT_EQ (colours[0], 44u | 0xffu << 8);
    // The expected blue goes through JUCE's own text conversion, so the check does not depend on
    // how that treats a number too large for an int.
    EXPECT_EQ (colours[26], ColorHistoryAddon::composeColor (0, 0, 0, juce::String ("99999999999").getIntValue()));
    EXPECT_EQ (colours[1], 0u);
}
