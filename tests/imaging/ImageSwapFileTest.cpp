/*
 * Writes RGBA images to scratch files in the product data folder and reads them back, checking
 * exact pixels, file permissions and the refusal of names, sizes and files that cannot be used.
 * The reader is fed both by the real writer and by files built by hand, so the two are tested
 * apart. The tests share that one folder on disk, and each makes sure it exists before it writes.
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPaths.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

Bytes pixelBytes (const SxImageRgbaBytes& image)
{
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height * 4 };
}

juce::File productFolder()
{
    SxPaths::createProductDataFolder();
    return SxPaths::getProductDataFolder();
}

/** A swap file of the given header and pixel bytes, written by hand. */
juce::File writeSwapFile (const juce::String& name, int width, int height, const Bytes& pixels)
{
    auto file = productFolder().getChildFile (name);
    juce::MemoryOutputStream out;
    // The header is two 16-bit values, so -1 survives as a negative size and 32767 is the largest
    // that fits.
    out.writeShort ((short) width);
    out.writeShort ((short) height);
    out.write (pixels.data(), pixels.size());
    EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    return file;
}

/** Points XDG_DATA_HOME elsewhere for one test. */
struct ScopedDataHome
{
    // The initialiser list reads the old value before the body overwrites the variable, so the
    // destructor has it to write back.
    explicit ScopedDataHome (const juce::File& folder)
        : old (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {}))
    {
        ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataHome() { ::setenv ("XDG_DATA_HOME", old.toRawUTF8(), 1); }

    juce::String old;
};
} // namespace

TEST (ImageSwapFile, RoundTripOfAPhotoIsPrivateAndExact)
{
    const SxImageRgbaBytes photo (juce::ImageFileFormat::loadFrom (tessaly::test::getPhoto ("chelsea.png")));
    ASSERT_EQ (photo.width, 451);

    const auto file = productFolder().getChildFile ("origBeforeEdit.tmp");
    ASSERT_TRUE (photo.writeTempFile ("origBeforeEdit.tmp"));
    ASSERT_TRUE (file.existsAsFile());
    // A 4-byte header and 451 x 300 x 4 = 541200 pixel bytes make 541204.
    EXPECT_EQ (file.getSize(), 4 + 451 * 300 * 4);

    struct stat info;
    ASSERT_EQ (::stat (file.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file-type bits; 0600 lets the owner alone read and write.
    EXPECT_EQ (info.st_mode & 0777, 0600u);

    // Writing again replaces the file and leaves no temporary beside it.
    ASSERT_TRUE (photo.writeTempFile ("origBeforeEdit.tmp"));
    EXPECT_TRUE (productFolder().findChildFiles (juce::File::findFiles, false, ".origBeforeEdit.tmp*").isEmpty());

    // Starts at 2 x 2, so the read has to replace a buffer of another size.
    SxImageRgbaBytes back (2, 2);
    EXPECT_TRUE (back.readTempFile ("origBeforeEdit.tmp", false));
    EXPECT_EQ (back.width, 451);
    EXPECT_EQ (back.height, 300);
    EXPECT_EQ (pixelBytes (back), pixelBytes (photo));
    EXPECT_TRUE (back.swapFileName.isEmpty());
    EXPECT_TRUE (file.existsAsFile());

    EXPECT_TRUE (back.readTempFile ("origBeforeEdit.tmp", true));
    EXPECT_FALSE (file.existsAsFile());
}

TEST (ImageSwapFile, UnusableFilesGiveFalseAndNoPixels)
{
    const Bytes four { 1, 2, 3, 4 };

    struct Case
    {
        const char* what;
        int width, height;
        Bytes pixels;
    };

    // 32767 x 32767 fits the header but would need over 4 GB of pixels.
    const Case cases[] = {
        { "width 0", 0, 1, four },          { "height 0", 1, 0, four },  { "negative width", -1, 1, four },
        { "negative height", 2, -3, four }, { "header only", 1, 1, {} }, { "over the pixel cap", 32767, 32767, four },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = writeSwapFile ("bad.tmp", c.width, c.height, c.pixels);
        // Starts with pixels of its own, which a failed read must drop.
        SxImageRgbaBytes image (3, 3);
        EXPECT_FALSE (image.readTempFile ("bad.tmp", true));
        EXPECT_EQ (image.pixels, nullptr);
        EXPECT_EQ (image.width, 0);
        EXPECT_EQ (image.height, 0);
        EXPECT_TRUE (file.existsAsFile()); // deleteAfterRead only on success
    }

    // A 2 x 2 image needs 16 bytes. The 5 present are kept, the other 11 become 0, and the read
    // counts as a success, so the file is deleted.
    writeSwapFile ("short.tmp", 2, 2, { 9, 8, 7, 6, 5 });
    SxImageRgbaBytes cut;
    EXPECT_TRUE (cut.readTempFile ("short.tmp", true));
    EXPECT_EQ (pixelBytes (cut), (Bytes { 9, 8, 7, 6, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_FALSE (productFolder().getChildFile ("short.tmp").existsAsFile());

    SxImageRgbaBytes missing (1, 1);
    EXPECT_FALSE (missing.readTempFile ("never-written.tmp", false));
    EXPECT_EQ (missing.pixels, nullptr);
}

TEST (ImageSwapFile, RefusesWhatItCannotWriteSafely)
{
    const SxImageRgbaBytes small (2, 2);
    productFolder();

    // Two dots are refused even inside a plain name such as x..y.
    for (auto* name : { "", "a/b", "..", "../escape", "x..y", "." })
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (small.writeTempFile (name));
        SxImageRgbaBytes image;
        EXPECT_FALSE (image.readTempFile (name, false));
    }

    EXPECT_FALSE (productFolder().getParentDirectory().getChildFile ("escape").exists());

    // One more than a signed 16-bit header field can hold.
    const SxImageRgbaBytes tooWide (32768, 1);
    EXPECT_FALSE (tooWide.writeTempFile ("wide.tmp"));
    EXPECT_FALSE (productFolder().getChildFile ("wide.tmp").exists());

    // Stays in force to the end of the test. The folder does not exist, and a write must not
    // succeed there.
    const ScopedDataHome elsewhere (tessaly::test::getTemporaryHome().getChildFile ("no-such-folder"));
    EXPECT_FALSE (small.writeTempFile ("origBeforeEdit.tmp"));
}

TEST (ImageSwapFile, DeleteTempFileRemovesOnlyInsideTheFolder)
{
    const SxImageRgbaBytes small (1, 1);
    productFolder();
    ASSERT_TRUE (small.writeTempFile ("gone.tmp"));
    SxImageRgbaBytes::deleteTempFile ("gone.tmp");
    EXPECT_FALSE (productFolder().getChildFile ("gone.tmp").exists());

    const auto outside = tessaly::test::getTemporaryHome().getChildFile ("keep.tmp");
    ASSERT_TRUE (outside.replaceWithText ("x"));
    SxImageRgbaBytes::deleteTempFile ("../../../keep.tmp");
    EXPECT_TRUE (outside.existsAsFile());
}
