/*
 * Checks the images embedded in the program against the files they were generated from, and the
 * lookup that hands them out by role name. The tests go from the raw bytes of getData to the
 * decoded images of get, which share one cached copy, and of decodeCopy, which have their own. The
 * last test lays the images out on one tall sheet and saves it as a picture.
 */
#include "toolkit/SxUiImages.h"

#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

TEST (SxUiImages, EveryEmbeddedRoleDecodesAndMatchesTheBuiltFile)
{
    const auto roles = SxUiImages::getRoles();
    ASSERT_TRUE (roles.contains ("panel.title.left"));
    ASSERT_TRUE (roles.contains ("activity.spinner"));

    const auto folder = juce::File (TESSALY_BINARY_DIR).getChildFile ("resources/uiimages");

    for (const auto& role : roles)
    {
        int size = 0;
        // getData returns the bytes and writes their length to size; the assertion on the pointer
        // stops the test before a null reaches the MemoryBlock below.
        const auto* data = SxUiImages::getData (role, size);
        ASSERT_NE (data, nullptr) << role;

        // One build re-embeds a changed drawing: the embedded bytes are the generator's current file.
        juce::MemoryBlock built;
        ASSERT_TRUE (folder.getChildFile (role + ".png").loadFileAsData (built)) << role;
        EXPECT_TRUE (built == juce::MemoryBlock (data, (size_t) size)) << role;

        EXPECT_TRUE (SxUiImages::get (role).isValid()) << role;
    }

    EXPECT_EQ (SxUiImages::get ("panel.inset.top").getWidth(), 446);
    EXPECT_EQ (SxUiImages::get ("activity.background").getHeight(), 338);
}

TEST (SxUiImages, CachedImagesAreSharedAndCopiesAreNot)
{
    const auto a = SxUiImages::get ("activity.spinner");
    const auto b = SxUiImages::get ("activity.spinner");
    // Equal pixel data pointers mean that both handles refer to one image in memory, so drawing
    // into one would show in the other.
    EXPECT_EQ (a.getPixelData(), b.getPixelData());

    const auto copy = SxUiImages::decodeCopy ("activity.spinner");
    EXPECT_NE (copy.getPixelData(), a.getPixelData());
    EXPECT_EQ (copy.getPixelAt (65, 10), a.getPixelAt (65, 10));
}

TEST (SxUiImages, UnknownRoleGivesNothing)
{
    // Starting from 99 proves that a failed lookup itself sets the size to zero.
    int size = 99;
    EXPECT_EQ (SxUiImages::getData ("no.such.role", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_FALSE (SxUiImages::get ("no.such.role").isValid());
    EXPECT_FALSE (SxUiImages::decodeCopy ("").isValid());
}

namespace
{
// Every embedded image at 1:1 and at the half size the widgets draw, on a checkerboard so that
// transparency shows.
struct ContactSheet : juce::Component
{
    ContactSheet()
    {
        int y = 10;
        for (const auto& role : SxUiImages::getRoles())
        {
            const auto image = SxUiImages::get (role);
            rows.push_back ({ role, image, y });
            // The next row starts 30 pixels below this image: one 338 high at y = 10 puts the next
            // at 378.
            y += image.getHeight() + 30;
        }
        setSize (1100, y);
    }

    void paint (juce::Graphics& g) override
    {
        // In bands: one checkerboard over the whole tall sheet overflows the renderer's edge table.
        for (int top = 0; top < getHeight(); top += 600)
            g.fillCheckerBoard (getLocalBounds().withTop (top).withHeight (600).toFloat(), 12.0f, 12.0f,
                                juce::Colour (90, 90, 90), juce::Colour (140, 140, 140));
        g.setFont (13.0f);

        for (const auto& row : rows)
        {
            g.setColour (juce::Colours::white);
            g.drawText (row.role + "  " + juce::String (row.image.getWidth()) + " x " +
                            juce::String (row.image.getHeight()),
                        10, row.y, 260, 16, juce::Justification::left);
            g.drawImageAt (row.image, 280, row.y);
            // The half-size copy starts 20 pixels right of the full one: an image 446 wide covers
            // x 280 to 726, and its copy runs from 746 to 969, inside the sheet's 1100.
            g.drawImage (row.image, { 300.0f + (float) row.image.getWidth(), (float) row.y,
                                      (float) row.image.getWidth() / 2.0f, (float) row.image.getHeight() / 2.0f });
        }
    }

    struct Row
    {
        juce::String role;
        juce::Image image;
        int y;
    };
    std::vector<Row> rows;
};
} // namespace

TEST (SxUiImages, ContactSheetSnapshot)
{
    ContactSheet sheet;
    EXPECT_GE (sheet.rows.size(), 14u);
    EXPECT_TRUE (tessaly::test::writeSnapshot (sheet, "ui-images-contact-sheet.png").existsAsFile());
}
