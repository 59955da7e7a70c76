/*
 * Checks the UiArtGenerator against its manifest, its own repeat runs and the picture files in the
 * build folder. Most tests start from the manifest, whose entries give a role with a width and
 * height, and pass these to draw and then encodePng. Others look at single pixels or alpha counts
 * of chosen roles. The last one feeds in broken manifests and an unknown role, and expects a
 * failed result each time.
 */
#include "resources/uiart/UiArtGenerator.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

namespace
{
// Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in functions
// returning void. After a failed read the test is already marked as failed, and the caller goes on
// with whatever entries were filled in.
std::vector<UiArtGenerator::Entry> readTheManifest()
{
    std::vector<UiArtGenerator::Entry> entries;
    const auto result = UiArtGenerator::readManifest (juce::File (TESSALY_UIART_MANIFEST), entries);
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    return entries;
}

// The three counts add up to width times height, since each pixel falls in exactly one of them.
struct AlphaCounts
{
    int clear = 0, partial = 0, opaque = 0;
};

AlphaCounts countAlpha (const juce::Image& image)
{
    AlphaCounts counts;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            // Alpha 0 counts as clear, 255 as opaque and 1 to 254 as partial. The nested
            // conditional picks the counter itself, so the increment after it changes that field.
            const auto a = image.getPixelAt (x, y).getAlpha();
            (a == 0 ? counts.clear : a == 255 ? counts.opaque : counts.partial)++;
        }
    return counts;
}
} // namespace

TEST (UiArtGenerator, ManifestAndDrawingsNameTheSameRoles)
{
    const auto entries = readTheManifest();
    const auto drawable = UiArtGenerator::getDrawableRoles();
    ASSERT_FALSE (entries.empty());

    juce::StringArray listed;
    for (const auto& e : entries)
    {
        // This loop catches roles that are listed but cannot be drawn, and repeats; the loop below
        // catches the opposite gap.
        EXPECT_TRUE (drawable.contains (e.role)) << e.role;
        EXPECT_FALSE (listed.contains (e.role)) << "listed twice: " << e.role;
        listed.add (e.role);
    }

    for (const auto& role : drawable)
        EXPECT_TRUE (listed.contains (role)) << "drawn but not embedded: " << role;
}

TEST (UiArtGenerator, PanelAndActivityImagesHaveTheirSizes)
{
    // Manifest roles that are missing from this table are not size-checked here.
    struct Size
    {
        const char* role;
        int w, h;
    };

    const Size sizes[] = {
        { "panel.title.left", 52, 54 },   { "panel.title.middle", 118, 54 },  { "panel.title.right", 52, 54 },
        { "panel.body.left", 52, 54 },    { "panel.body.middle", 118, 54 },   { "panel.body.right", 52, 54 },
        { "panel.bottom.left", 52, 54 },  { "panel.bottom.middle", 118, 54 }, { "panel.bottom.right", 52, 54 },
        { "panel.inset.top", 446, 54 },   { "panel.inset.centre", 446, 54 },  { "activity.background", 472, 338 },
        { "activity.spinner", 130, 130 }, { "activity.finished", 130, 130 },
    };

    const auto entries = readTheManifest();

    for (const auto& s : sizes)
    {
        auto found = std::find_if (entries.begin(), entries.end(), [&] (auto& e) { return e.role == s.role; });
        // Has to be fatal: the lines below dereference the iterator, which is not allowed at the
        // end.
        ASSERT_NE (found, entries.end()) << s.role;
        EXPECT_EQ (found->width, s.w) << s.role;
        EXPECT_EQ (found->height, s.h) << s.role;
    }
}

TEST (UiArtGenerator, SameBytesOnEveryRun)
{
    for (const auto& e : readTheManifest())
    {
        const auto first = UiArtGenerator::encodePng (UiArtGenerator::draw (e.role, e.width, e.height));
        const auto second = UiArtGenerator::encodePng (UiArtGenerator::draw (e.role, e.width, e.height));
        // Two empty blocks would compare equal, so the size is checked too.
        EXPECT_GT (first.getSize(), 0u) << e.role;
        EXPECT_TRUE (first == second) << e.role;
    }
}

// The build ran the generator over the current drawings: its files are what the code draws now.
TEST (UiArtGenerator, BuiltFilesMatchTheCurrentDrawings)
{
    // Each picture is looked up as its role plus ".png". After a change to a drawing, the files
    // must be generated again before this passes.
    const auto folder = juce::File (TESSALY_BINARY_DIR).getChildFile ("resources/uiimages");

    for (const auto& e : readTheManifest())
    {
        juce::MemoryBlock built;
        ASSERT_TRUE (folder.getChildFile (e.role + ".png").loadFileAsData (built)) << e.role;
        EXPECT_TRUE (built == UiArtGenerator::encodePng (UiArtGenerator::draw (e.role, e.width, e.height))) << e.role;
    }
}

TEST (UiArtGenerator, PicturesAreRealShapesNotFlatFills)
{
    // The wheels are spokes on transparency; strips with rounded ends leave their corners clear.
    const auto spinner = countAlpha (UiArtGenerator::draw ("activity.spinner", 130, 130));
    // Of 16900 pixels, more than 5633 must be clear and, below, more than 1690 must carry some
    // ink.
    EXPECT_GT (spinner.clear, 130 * 130 / 3);
    EXPECT_GT (spinner.partial + spinner.opaque, 130 * 130 / 10);
    EXPECT_EQ (UiArtGenerator::draw ("activity.spinner", 130, 130).getPixelAt (65, 65).getAlpha(), 0) << "hollow hub";

    const auto titleLeft = UiArtGenerator::draw ("panel.title.left", 52, 54);
    EXPECT_EQ (titleLeft.getPixelAt (0, 0).getAlpha(), 0);
    // The limit of 250 leaves room for a pixel slightly short of full opacity.
    EXPECT_GE (titleLeft.getPixelAt (30, 30).getAlpha(), 250);

    const auto titleRight = UiArtGenerator::draw ("panel.title.right", 52, 54);
    // In a strip 52 by 54, x 51 is the last column, so this is the top right corner and (51, 53)
    // the bottom right one.
    EXPECT_EQ (titleRight.getPixelAt (51, 0).getAlpha(), 0);
    EXPECT_GE (titleRight.getPixelAt (51, 53).getAlpha(), 250);

    // The body and bottom strips are drawn opaque, as the panel marks them.
    for (auto* role : { "panel.body.left", "panel.body.middle", "panel.bottom.left", "panel.bottom.right" })
    {
        // All are drawn 52 wide here, even panel.body.middle, which the manifest lists at 118.
        const auto counts = countAlpha (UiArtGenerator::draw (role, 52, 54));
        EXPECT_EQ (counts.clear + counts.partial, 0) << role;
    }

    const auto inset = countAlpha (UiArtGenerator::draw ("panel.inset.centre", 446, 54));
    EXPECT_GT (inset.clear, 0);
    EXPECT_GT (inset.partial, 0);

    // Seeded grain: an opaque strip is not one flat colour.
    const auto title = UiArtGenerator::draw ("panel.title.middle", 118, 54);
    // The set keeps each colour once. Column 10 is sampled over rows 4 to 49, leaving out four
    // rows at either edge, and those 46 pixels must give at least 11 different colours.
    juce::SortedSet<juce::uint32> colours;
    for (int y = 4; y < 50; ++y)
        colours.add (title.getPixelAt (10, y).getARGB());
    EXPECT_GT (colours.size(), 10);
}

TEST (UiArtGenerator, BadManifestsAreRefusedWithTheLine)
{
    const auto folder = tessaly::test::getTemporaryHome().getChildFile ("uiart");
    folder.createDirectory();

    struct Case
    {
        const char* text;
        const char* expectedInError;
    };

    const Case cases[] = {
        { "panel.title.left 52\n", "line 1" },
        { "# comment\npanel.title.left 52 x54\n", "line 2" },
        { "panel.title.left 0 54\n", "line 1" },
        { "panel.title.left 99999999999 54\n", "line 1" },
    };

    for (const auto& k : cases)
    {
        const auto file = folder.getChildFile ("manifest.txt");
        file.replaceWithText (k.text);
        std::vector<UiArtGenerator::Entry> entries;
        const auto result = UiArtGenerator::readManifest (file, entries);
        EXPECT_TRUE (result.failed()) << k.text;
        EXPECT_TRUE (result.getErrorMessage().contains (k.expectedInError)) << result.getErrorMessage();
    }

    std::vector<UiArtGenerator::Entry> entries;
    EXPECT_TRUE (UiArtGenerator::readManifest (folder.getChildFile ("missing.txt"), entries).failed());

    // An unknown role must fail the call and leave no picture behind.
    const auto unknown = UiArtGenerator::writeAll ({ { "no.such.role", 10, 10 } }, folder.getChildFile ("out"));
    EXPECT_TRUE (unknown.failed());
    EXPECT_FALSE (folder.getChildFile ("out/no.such.role.png").exists());
}
