#include "toolkit/SxUiImages.h"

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
    EXPECT_EQ (a.getPixelData(), b.getPixelData());

    const auto copy = SxUiImages::decodeCopy ("activity.spinner");
    EXPECT_NE (copy.getPixelData(), a.getPixelData());
    EXPECT_EQ (copy.getPixelAt (65, 10), a.getPixelAt (65, 10));
}

TEST (SxUiImages, UnknownRoleGivesNothing)
{
    int size = 99;
    EXPECT_EQ (SxUiImages::getData ("no.such.role", size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_FALSE (SxUiImages::get ("no.such.role").isValid());
    EXPECT_FALSE (SxUiImages::decodeCopy ("").isValid());
}
