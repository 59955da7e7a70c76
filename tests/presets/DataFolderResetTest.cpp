/*
 * Checks what a reset deletes and what it must leave alone, on real files below the test's home
 * folder. One test fills the product folder with plain, hidden and linked entries and compares
 * what remains. The other passes folders that are not the product's own and expects a refusal with
 * the files still in place.
 */
#include "PresetTestSupport.h"

#include "imaging/SxPaths.h"
#include "presets/DataFolderReset.h"

#include <unistd.h>

namespace tessaly::test
{
namespace
{
    // An empty name makes the product data folder the same as the data home.
    struct NamelessController : public PresetTestController
    {
        juce::String getProductName() override { return {}; }
    };
} // namespace

TEST_F (PresetTest, TheResetEmptiesTheDataFolderButItsHiddenEntriesAndNeverFollowsALink)
{
    start();
    const auto data = SxPaths::getProductDataFolder();
    const auto outside = home.getChildFile ("outside");
    ASSERT_TRUE (outside.getChildFile ("keep/inner.txt").create().wasOk());
    ASSERT_TRUE (outside.getChildFile ("kept.txt").replaceWithText ("kept"));

    // Hidden entries occur both at the top and inside Sub, because only those at the top are to
    // survive.
    for (const auto* name : { ".hidden", ".HiddenFolder/inside.txt", "top.txt", "Sub/file.pre", "Sub/.hiddenInner",
                              "Sub/Deeper/file.jpg", "EffectPresets/A.pre" })
        ASSERT_TRUE (data.getChildFile (name).create().wasOk()) << name;
    ASSERT_EQ (::symlink (outside.getFullPathName().toRawUTF8(),
                          data.getChildFile ("linkToFolder").getFullPathName().toRawUTF8()),
               0);
    // A second link, inside a folder that is itself deleted, covers links met further down.
    ASSERT_EQ (::symlink (outside.getChildFile ("kept.txt").getFullPathName().toRawUTF8(),
                          data.getChildFile ("Sub/linkToFile").getFullPathName().toRawUTF8()),
               0);

    controller->resetApplicationFolder();

    EXPECT_TRUE (data.isDirectory());
    // Sub/.hiddenInner is gone with its folder, while the hidden folder keeps its content.
    EXPECT_EQ (filesBelow (data), (juce::StringArray { ".HiddenFolder/inside.txt", ".hidden" }));
    // Asks about the link itself, as its target still exists.
    EXPECT_FALSE (data.getChildFile ("linkToFolder").isSymbolicLink());
    EXPECT_FALSE (data.getChildFile ("Sub").exists());
    EXPECT_EQ (filesBelow (outside), (juce::StringArray { "keep/inner.txt", "kept.txt" }));
    EXPECT_EQ (outside.getChildFile ("kept.txt").loadFileAsString(), "kept");
}

TEST_F (PresetTest, TheResetRefusesAnyFolderButTheProductsOwn)
{
    start();
    const auto other = home.getChildFile ("other");
    ASSERT_TRUE (other.getChildFile ("file.txt").create().wasOk());
    EXPECT_TRUE (resetProductDataFolder (other).failed());
    EXPECT_TRUE (other.getChildFile ("file.txt").exists());
    controller.reset();

    // Without a product name the "product data folder" is the whole data home.
    const auto dataHome = SxPaths::getDataHome();
    ASSERT_TRUE (dataHome.getChildFile ("Other Program/settings.txt").create().wasOk());
    NamelessController nameless;
    // Confirms the premise; if the two folders differed, the refusal below would prove nothing
    // about the data home.
    ASSERT_EQ (SxPaths::getProductDataFolder(), dataHome);
    EXPECT_TRUE (resetProductDataFolder (SxPaths::getProductDataFolder()).failed());
    EXPECT_TRUE (dataHome.getChildFile ("Other Program/settings.txt").exists());
}
} // namespace tessaly::test
