/*
 * Tests that replacing a file's content either happens whole or leaves the old file as it was. The
 * fixture gives each test a folder of its own and a target path in it; a test puts old content
 * there, writes through one of the forms (bytes, text, stream callback or descriptor callback),
 * then looks at the result, the content and the names left in the folder. The listing matters as
 * much as the content, since it shows a temporary that was left behind. The umask, the file size
 * limit, the signal handler and the folder's mode outlive the call that changes them, so they are
 * put back.
 */
#include "imaging/SxAtomicFile.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
/** A fresh folder of its own for each test, removed afterwards. */
class AtomicFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // getNonexistentSibling picks a name not yet taken, so a folder left by an earlier run is
        // not reused.
        folder = tessaly::test::getTemporaryHome().getChildFile ("atomic").getNonexistentSibling();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        target = folder.getChildFile ("settings.xml");
    }

    // Deleting entries needs write permission on the folder, which the read-only test takes away.
    // The mode therefore comes back before the deletion.
    void TearDown() override
    {
        ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
        folder.deleteRecursively();
    }

    /** The names in the folder, hidden ones too, sorted: a leftover temporary shows here. */
    juce::StringArray namesInFolder() const
    {
        juce::StringArray names;

        // The iterator reports dot files as well and skips only "." and "..".
        for (const auto& entry : std::filesystem::directory_iterator (folder.getFullPathName().toStdString()))
            names.add (juce::String (entry.path().filename().string()));

        names.sort (false);
        return names;
    }

    // Masks out everything but the nine permission bits. A failed stat gives -1, which equals no
    // real mode, so a missing file fails the comparison.
    static int modeOf (const juce::File& file)
    {
        struct stat info;
        return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }

    // SetUp creates the folder but only names the target; a test that needs an old file writes it
    // first.
    juce::File folder, target;
};

// At 48 characters it outlasts short replacements such as "abc", so a write in place without
// truncation would leave a visible tail.
const juce::String oldContent = "the old settings, longer than what replaces them";

/** The block's bytes; comparing empty blocks directly hands memcmp a null pointer. */
std::vector<char> bytesOf (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const char*> (block.getData());
    return block.getSize() > 0 ? std::vector<char> (bytes, bytes + block.getSize()) : std::vector<char>();
}

// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while byte 256
// is 1792 + 1, which is 1 as a char. Lost or swapped stretches therefore show in a comparison.
std::vector<char> manyBytes (size_t count)
{
    std::vector<char> bytes (count);

    for (size_t i = 0; i < count; ++i)
        bytes[i] = (char) (i * 7 + i / 251);

    return bytes;
}
} // namespace

//==============================================================================
TEST_F (AtomicFileTest, EveryFormReplacesTheTargetWhole)
{
    const auto big = manyBytes (300000); // several times the stream's buffer

    struct Case
    {
        const char* what;
        std::function<juce::Result (const juce::File&)> write;
        juce::MemoryBlock expected;
    };

    // The empty case expects an empty file, not an untouched one: a null pointer with size 0 is
    // valid input.
    const Case cases[] = {
        { "bytes", [] (const juce::File& f) { return SxAtomicFile::write (f, "abc", 3); },
          juce::MemoryBlock ("abc", 3) },
        { "empty", [] (const juce::File& f) { return SxAtomicFile::write (f, nullptr, 0); }, {} },
        { "block",
          [&] (const juce::File& f) { return SxAtomicFile::write (f, juce::MemoryBlock (big.data(), big.size())); },
          juce::MemoryBlock (big.data(), big.size()) },
        { "text in UTF-8",
          [] (const juce::File& f) { return SxAtomicFile::writeText (f, juce::String::fromUTF8 ("gr\xc3\xbcn\n")); },
          juce::MemoryBlock ("gr\xc3\xbcn\n", 6) },
        { "stream: small and large writes, then a seek back",
          [&] (const juce::File& f)
          {
              return SxAtomicFile::writeWithStream (f,
                                                    [&] (juce::OutputStream& out)
                                                    {
                                                        // writeString also stores the terminating zero, so
                                                        // the stream holds 5 + 300000 + 1 bytes before the
                                                        // seek.
                                                        out.writeString ("head");
                                                        out.write (big.data(), big.size());
                                                        out.writeByte ('!');
                                                        // Overwrites bytes 1 and 2, turning "head" into
                                                        // "hEAd", and must leave the position at 3. By then
                                                        // far more than one buffer has been written, so the
                                                        // seek has to reach back beyond what is still
                                                        // buffered.
                                                        return out.setPosition (1) && out.write ("EA", 2) &&
                                                               out.getPosition() == 3;
                                                    });
          },
          [&]
          {
              juce::MemoryOutputStream expected;
              expected.writeString ("hEAd");
              expected.write (big.data(), big.size());
              expected.writeByte ('!');
              return expected.getMemoryBlock();
          }() },
        { "descriptor",
          [] (const juce::File& f) {
              return SxAtomicFile::writeWithDescriptor (f,
                                                        [] (int fd) { return SxAtomicFile::writeAll (fd, "fd", 2); });
          },
          juce::MemoryBlock ("fd", 2) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Restores the old file for each case, so none of them depends on what the one before it
        // wrote.
        ASSERT_TRUE (target.replaceWithText (oldContent));

        const auto result = c.write (target);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();

        juce::MemoryBlock written;
        ASSERT_TRUE (target.loadFileAsData (written));
        EXPECT_EQ (bytesOf (written), bytesOf (c.expected));
        EXPECT_EQ (namesInFolder(), juce::StringArray ("settings.xml"));
    }

    // A target that did not exist yet.
    const auto fresh = folder.getChildFile ("new.bin");
    ASSERT_TRUE (SxAtomicFile::write (fresh, "x", 1).wasOk());
    EXPECT_EQ (fresh.loadFileAsString(), "x");
}

TEST_F (AtomicFileTest, NewFilesFollowTheUmaskUnlessOwnerOnly)
{
    // With this mask a file requested as 0666 comes out as 0644. The mask belongs to the whole
    // process, and the checks below are EXPECT so that a failure still reaches the line restoring
    // it.
    const auto mask = ::umask (022);

    EXPECT_TRUE (SxAtomicFile::write (target, "a", 1).wasOk());
    EXPECT_EQ (modeOf (target), 0644);

    // The target now exists with 0644, so this also shows that the old file's mode is not carried
    // over to an owner-only write.
    EXPECT_TRUE (SxAtomicFile::write (target, "b", 1, SxAtomicFile::Access::ownerOnly).wasOk());
    EXPECT_EQ (modeOf (target), 0600);

    ::umask (mask);
}

TEST_F (AtomicFileTest, AFailureKeepsTheOldFileAndLeavesNoTemporary)
{
    // Writes something before giving up, so a half-filled temporary exists when the failure is
    // reported.
    const auto fail = [] (juce::OutputStream& out)
    {
        out.writeString ("half of the new content");
        return false;
    };

    struct Case
    {
        const char* what;
        std::function<juce::Result()> write;
        const char* reason;
    };

    // The descriptor case writes one byte successfully; write returns 1, and 1 < 0 makes the
    // callback report failure.
    const Case cases[] = {
        { "the stream callback gives up part-way", [&] { return SxAtomicFile::writeWithStream (target, fail); },
          "the content could not be written" },
        { "the descriptor callback gives up",
          [&] { return SxAtomicFile::writeWithDescriptor (target, [] (int fd) { return ::write (fd, "x", 1) < 0; }); },
          "the content could not be written" },
        { "the disk refuses more bytes part-way, unseen by the callback",
          [&]
          {
              // A file size limit makes write(2) fail with EFBIG once the temporary passes it.
              const auto oldHandler = std::signal (SIGXFSZ, SIG_IGN);
              rlimit old {};
              ::getrlimit (RLIMIT_FSIZE, &old);
              // Only the soft limit is lowered. The hard limit stays, so an unprivileged process
              // can raise the soft one again afterwards.
              rlimit low = old;
              low.rlim_cur = 100000;
              ::setrlimit (RLIMIT_FSIZE, &low);

              const auto big = manyBytes (300000);
              auto result = SxAtomicFile::writeWithStream (target,
                                                           [&] (juce::OutputStream& out)
                                                           {
                                                               // The results of the writes are ignored and the
                                                               // callback returns true, so the error must be
                                                               // noticed outside the callback.
                                                               for (size_t i = 0; i < big.size(); i += 1000)
                                                                   out.write (big.data() + i, 1000);
                                                               return true;
                                                           });
              ::setrlimit (RLIMIT_FSIZE, &old);
              std::signal (SIGXFSZ, oldHandler);
              return result;
          },
          "File too large" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (target.replaceWithText (oldContent));

        const auto result = c.write();
        EXPECT_TRUE (result.failed());
        // The message has to name the target as well as the reason.
        EXPECT_TRUE (result.getErrorMessage().contains (target.getFullPathName())) << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
        EXPECT_EQ (target.loadFileAsString(), oldContent);
        EXPECT_EQ (namesInFolder(), juce::StringArray ("settings.xml"));
    }
}

TEST_F (AtomicFileTest, RefusesTargetsItCannotReplace)
{
    // The folder holds a file, so replacing or emptying it would be noticed at the end.
    const auto inTheWay = folder.getChildFile ("photo.png");
    ASSERT_TRUE (inTheWay.createDirectory().wasOk());
    ASSERT_TRUE (inTheWay.getChildFile ("kept.txt").replaceWithText ("inside"));

    struct Case
    {
        const char* what;
        juce::File target;
        const char* reason;
    };

    const Case cases[] = {
        { "a folder of that name", inTheWay, "a folder of that name is in the way" },
        { "a missing folder", folder.getChildFile ("absent/photo.png"), "the folder does not exist" },
        { "a folder where no file can be made", juce::File ("/proc/tessaly-atomic-test.txt"), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = SxAtomicFile::write (c.target, "new", 3);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (c.reason)) << result.getErrorMessage();
    }

    EXPECT_EQ (inTheWay.getChildFile ("kept.txt").loadFileAsString(), "inside");
    EXPECT_TRUE (SxAtomicFile::write (juce::File(), "x", 1).failed());
    // Also shows that the missing folder "absent" was not created on the way.
    EXPECT_EQ (namesInFolder(), juce::StringArray ("photo.png"));
}

TEST_F (AtomicFileTest, AReadOnlyFolderKeepsTheOldFile)
{
    // Root is not bound by the mode bits, so the write would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";

    ASSERT_TRUE (target.replaceWithText (oldContent));
    // Mode 0500 still allows listing and entering the folder but not adding or renaming entries.
    // The old file itself stays writable, so falling back to writing in place would succeed and
    // fail this test.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0500), 0);

    const auto result = SxAtomicFile::write (target, "new", 3);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("Permission denied")) << result.getErrorMessage();
    EXPECT_EQ (target.loadFileAsString(), oldContent);
    EXPECT_EQ (namesInFolder(), juce::StringArray ("settings.xml"));
}
