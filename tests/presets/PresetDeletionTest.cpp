/*
 * Runs deletePresetFiles on real files and pins its order: the preset goes first, the listener
 * then hears three calls, and the thumbnail goes last. RecordingListener looks at the disk inside
 * each callback, so one list of strings holds both the order of the calls and the state of the
 * files at that time. The fixture rebuilds two preset folders with near-miss names, and the tests
 * compare the folder listing afterwards to show that just the intended files went.
 */
#include "PresetTestSupport.h"

#include "presets/PresetDeletion.h"

namespace tessaly::test
{
namespace
{
    /** Writes down each call, with what the disk held at that moment. */
    struct RecordingListener : public PresetDeletionListener
    {
        explicit RecordingListener (juce::File presetFile, juce::File thumbnailFile)
            : preset (std::move (presetFile)), thumbnail (std::move (thumbnailFile))
        {
        }

        void forgetFavourites (const juce::String& baseName) override { note ("favourites " + baseName); }
        void forgetRenderedPreview (const juce::String& path) override { note ("preview " + path); }
        void presetDeleted (const juce::String& path) override { note ("deleted " + path); }

        // The exists() calls run during the callback, so "favourites Autumn | preset gone |
        // thumbnail there" describes the disk between the two deletions.
        void note (const juce::String& what)
        {
            calls.add (what + (preset.exists() ? " | preset there" : " | preset gone") +
                       (thumbnail.exists() ? " | thumbnail there" : " | thumbnail gone"));
        }

        juce::File preset, thumbnail;
        juce::StringArray calls;
    };

    class PresetDeletionTest : public ControllerTest
    {
    protected:
        void SetUp() override
        {
            ControllerTest::SetUp();
            makeTree();
        }

        /** Both preset folders afresh: a preset, its thumbnails and pictures that belong to others. */
        void makeTree()
        {
            // The old tree goes first, since the second round of a test that calls this twice
            // would otherwise start with leftovers. A failed ASSERT leaves just this method, not
            // the test that called it.
            home.getChildFile ("data").deleteRecursively();
            effect = home.getChildFile ("data/EffectPresets");
            layer = home.getChildFile ("data/Layer_Presets");
            ASSERT_TRUE (effect.createDirectory().wasOk());
            ASSERT_TRUE (layer.createDirectory().wasOk());

            for (const auto& file : { effect.getChildFile ("Autumn.pre"), effect.getChildFile ("Autumn.jpg"),
                                      effect.getChildFile ("autumn.jpg"), effect.getChildFile ("Autumn.prel"),
                                      layer.getChildFile ("Autumn.jpg"), effect.getChildFile ("Winter.jpg") })
                ASSERT_TRUE (file.replaceWithText (file.getFileName()));
        }

        juce::File effect, layer;
    };
} // namespace

TEST_F (PresetDeletionTest, TheFileGoesThenTheListForgetsThenTheThumbnailGoes)
{
    // A preset that is already missing counts as deleted: the result, the calls and the remaining
    // files are the same for both values.
    for (const bool alreadyGone : { false, true })
    {
        SCOPED_TRACE (alreadyGone ? "already gone" : "there");
        makeTree();
        const auto preset = effect.getChildFile ("Autumn.pre");
        const auto path = preset.getFullPathName();
        if (alreadyGone)
        {
            ASSERT_TRUE (preset.deleteFile());
        }

        RecordingListener listener (preset, effect.getChildFile ("Autumn.jpg"));
        EXPECT_TRUE (deletePresetFiles (preset, listener));

        EXPECT_EQ (listener.calls, (juce::StringArray { "favourites Autumn | preset gone | thumbnail there",
                                                        "preview " + path + " | preset gone | thumbnail there",
                                                        "deleted " + path + " | preset gone | thumbnail there" }));
        EXPECT_FALSE (effect.getChildFile ("Autumn.jpg").exists());
        // Another spelling, the twin, another folder's picture and other presets' pictures stay.
        EXPECT_EQ (filesBelow (home.getChildFile ("data")),
                   (juce::StringArray { "EffectPresets/Autumn.prel", "EffectPresets/Winter.jpg",
                                        "EffectPresets/autumn.jpg", "Layer_Presets/Autumn.jpg" }));
    }
}

TEST_F (PresetDeletionTest, InAReadOnlyFolderNothingChangesAndTheListHearsNothing)
{
    const auto before = filesBelow (home.getChildFile ("data"));
    const auto preset = effect.getChildFile ("Autumn.pre");
    RecordingListener listener (preset, effect.getChildFile ("Autumn.jpg"));

    ScopedReadOnlyFolder locked (effect);
    // Some accounts may delete whatever the folder's write permission says; the deletion would
    // then succeed and the expectations below would not apply.
    if (! locked.isReadOnly())
        GTEST_SKIP() << "this machine deletes from read-only folders";

    EXPECT_FALSE (deletePresetFiles (preset, listener));
    // The first callback comes after the preset is gone, so a deletion that fails must leave the
    // list empty.
    EXPECT_TRUE (listener.calls.isEmpty());
    EXPECT_EQ (filesBelow (home.getChildFile ("data")), before);
}
} // namespace tessaly::test
