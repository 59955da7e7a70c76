// The exchange files byte by byte: golden requests and results, the checks on every field, path
// joining, the action document and the write-back's all-or-nothing files.
#include "ExchangeTestSupport.h"

#include "app/exchange/ExchangeSession.h"
#include "imaging/SxPaths.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace tessaly::test;

namespace
{
// 2 x 1 RGB 8-bit, 4 planes, no profile, no mask.
const char* const goldenRequest = "0C000000 54657373616C792050726F00"            // name "Tessaly Pro"
                                  "00000000"                                     // no action data
                                  "03000000 00000000"                            // inHiPlane 3, inLoPlane 0
                                  "00000000 00000000 02000000 01000000"          // inRect 0, 0, 2, 1
                                  "03000000 08000000 00000000"                   // mode 3, inRowBytes 8, haveMask 0
                                  "00000000 00000000 00000000 00000000 00000000" // maskRect, maskRowBytes
                                  "00000000"                                     // no profile
                                  "08000000 0A141E28 323C4650"                   // pixels
                                  "00000000";                                    // no mask

ExchangeRequest goldenRequestValue()
{
    auto request = makeBlankRequest (2, 1, 3, 4);
    const int samples[] = { 10, 20, 30, 40, 50, 60, 70, 80 };

    // Four samples make a pixel: i / 4 is the x position and i % 4 the plane, so i = 5 puts 60
    // (hex 3C) into plane 1 of the second pixel, the sixth byte of the golden pixel block.
    for (int i = 0; i < 8; ++i)
        setSample (request, i / 4, 0, i % 4, samples[i]);

    return request;
}
} // namespace

TEST (ExchangeFormat, GoldenRequestWritesAndReadsBack)
{
    const auto request = goldenRequestValue();
    EXPECT_EQ (toHex (writtenBytes (request)), toHex (fromHex (goldenRequest)));

    auto parsed = parseBytes (fromHex (goldenRequest));
    ASSERT_TRUE (parsed.request) << parsed.error.describe();
    EXPECT_EQ (parsed.request->name, "Tessaly Pro");
    EXPECT_TRUE (parsed.request->actionText.isEmpty());
    EXPECT_EQ (parsed.request->header.getWidth(), 2);
    EXPECT_EQ (parsed.request->pixels, request.pixels);
    EXPECT_EQ (parsed.request->iccProfile.getSize(), 0u);
    EXPECT_EQ (parsed.request->mask.getSize(), 0u);
}

TEST (ExchangeFormat, GoldenResultAndItsSize)
{
    ExchangeResult result;
    result.name = "Tessaly Pro";
    result.actionText = "A";
    result.pixels = goldenRequestValue().pixels;

    juce::MemoryOutputStream out;
    result.write (out);
    EXPECT_EQ (toHex (out.getMemoryBlock()),
               toHex (fromHex ("0C000000 54657373616C792050726F00 02000000 4100 08000000 0A141E28 323C4650")));
    // With their lengths the name takes 16 bytes, the action text 6 and the pixels 12, so
    // getFileSize has to foretell the 34 bytes that write puts out.
    EXPECT_EQ ((juce::int64) out.getDataSize(), result.getFileSize());

    const auto bytes = out.getMemoryBlock();
    ExchangeMemoryInput input (bytes);
    // The second argument is the pixel block size the caller expects, here 2 pixels of 4 bytes;
    // the same bytes are refused below when 12 are expected.
    auto parsed = ExchangeResult::parse (input, 8);
    ASSERT_TRUE (parsed.result);
    EXPECT_EQ (parsed.result->actionText, "A");
    EXPECT_EQ (parsed.result->pixels, result.pixels);

    ExchangeMemoryInput again (bytes);
    EXPECT_FALSE (ExchangeResult::parse (again, 12).result) << "a result of another geometry is refused";
}

TEST (ExchangeFormat, TextBlocks)
{
    juce::MemoryOutputStream empty;
    // Even an empty text is written with its NUL, so the length is 1 and not 0.
    writeExchangeString (empty, {});
    EXPECT_EQ (toHex (empty.getMemoryBlock()), "0100000000");

    // No NUL: the text is the whole block; a NUL inside ends it.
    for (auto [hex, expected] : { std::pair { "03000000 616263", "abc" }, std::pair { "04000000 61006263", "a" } })
    {
        const auto bytes = fromHex (hex);
        ExchangeMemoryInput input (bytes);
        juce::int32 length = 0;
        juce::String text;
        ASSERT_TRUE (readExchangeInt32 (input, length));
        ASSERT_TRUE (readExchangeStringBody (input, length, text));
        EXPECT_EQ (text, expected);
        // The whole block is consumed even when a NUL ends the text early: 61 00 62 63 gives "a"
        // but takes all 4 bytes, otherwise the next block's length would be read from the wrong
        // place.
        EXPECT_EQ (input.getBytesLeft(), 0);
    }
}

TEST (ExchangeFormat, PixelBlockFollowsTheRowBytes)
{
    auto request = makeBlankRequest (100, 50, 3, 4);
    ASSERT_EQ (request.header.inRowBytes, 400);
    const auto bytes = writtenBytes (request);
    // name 16, action 4, header 56, profile 4, then the pixel block's length.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + 80), 20000u);
    ASSERT_TRUE (parseBytes (bytes).request);

    ExchangeResult result;
    result.pixels = HostPixels::encode (*HostPixels::decode (request).image, nullptr, request);
    EXPECT_EQ (result.pixels.getSize(), 20000u);
}

//==============================================================================
namespace
{
struct BadRequestCase
{
    const char* what;
    std::function<void (ExchangeRequest&)> change;
    const char* field;
};

/** The golden request with one header field changed, blocks kept as they are. */
juce::MemoryBlock bytesWith (const std::function<void (ExchangeRequest&)>& change)
{
    // The base is 4 x 3 pixels with 4 planes, so 16 bytes a row and 48 in the block; the table's
    // 15, 47 and 49 are each one off these.
    auto request = makeBlankRequest (4, 3, 3, 4);
    change (request);
    return writtenBytes (request);
}
} // namespace

TEST (ExchangeFormat, EveryBadFieldIsNamed)
{
    // Cases that alter only the header leave the blocks as they were, which shows the order of the
    // checks: with 15 row bytes the block would have to be 45 bytes instead of 48, yet inRowBytes
    // is the field named, not pixels. In the mode 11 case 16 row bytes are right for one-byte
    // samples, but two-byte samples need 32.
    const BadRequestCase cases[] = {
        { "coordinate outside 16 bits", [] (auto& r) { r.header.left = -40000; }, "inRect left" },
        { "plane index outside 16 bits", [] (auto& r) { r.header.inHiPlane = 70000; }, "inHiPlane" },
        { "empty width", [] (auto& r) { r.header.right = 0; }, "inRect right" },
        { "upside-down height", [] (auto& r) { r.header.bottom = -1; }, "inRect bottom" },
        { "unknown mode", [] (auto& r) { r.header.imageMode = 2; }, "imageMode" },
        { "RGB with two planes", [] (auto& r) { r.header.inHiPlane = 1; }, "inHiPlane" },
        { "RGB with six planes", [] (auto& r) { r.header.inHiPlane = 5; }, "inHiPlane" },
        { "grey with three planes",
          [] (auto& r)
          {
              r.header.imageMode = 1;
              r.header.inHiPlane = 2;
          },
          "inHiPlane" },
        { "negative first plane", [] (auto& r) { r.header.inLoPlane = -1; }, "inLoPlane" },
        { "rows too short", [] (auto& r) { r.header.inRowBytes = 15; }, "inRowBytes" },
        { "16-bit rows counted as 8-bit", [] (auto& r) { r.header.imageMode = 11; }, "inRowBytes" },
        { "haveMask 2", [] (auto& r) { r.header.haveMask = 2; }, "haveMask" },
        { "too many pixels",
          [] (auto& r)
          {
              // Each coordinate fits 16 bits and 131068 is exactly 32767 * 4, so the header is
              // consistent in itself and the total of 1,073,676,289 pixels is what gets refused.
              r.header.right = 32767;
              r.header.bottom = 32767;
              r.header.inRowBytes = 131068;
          },
          "inRect right" },
        { "short pixel block", [] (auto& r) { r.pixels.setSize (47); }, "pixels" },
        { "long pixel block", [] (auto& r) { r.pixels.setSize (49); }, "pixels" },
        { "mask outside the image",
          [] (auto& r)
          {
              // The right edge 5 passes the image's width of 4. The mask is 3 wide and 1 high with
              // a block of 3 bytes, so its sizes agree and only its place is wrong.
              r.header.haveMask = 1;
              r.header.maskLeft = 2, r.header.maskTop = 0, r.header.maskRight = 5, r.header.maskBottom = 1;
              r.header.maskRowBytes = 3;
              r.mask.setSize (3);
          },
          "maskRect left" },
        { "mask rows too short",
          [] (auto& r)
          {
              // The block of 6 bytes agrees with 2 rows of 3; what is wrong is that 3 bytes cannot
              // hold a row 4 wide.
              r.header.haveMask = 1;
              r.header.maskRight = 4, r.header.maskBottom = 2, r.header.maskRowBytes = 3;
              r.mask.setSize (6);
          },
          "maskRowBytes" },
        { "short mask block",
          [] (auto& r)
          {
              // Two rows of 4 bytes need 8; the block has 7.
              r.header.haveMask = 1;
              r.header.maskRight = 4, r.header.maskBottom = 2, r.header.maskRowBytes = 4;
              r.mask.setSize (7);
          },
          "mask" },
    };

    for (const auto& c : cases)
    {
        auto parsed = parseBytes (bytesWith (c.change));
        EXPECT_FALSE (parsed.request) << c.what;
        EXPECT_EQ (parsed.error.field, c.field) << c.what << ": " << parsed.error.describe();
    }
}

TEST (ExchangeFormat, LengthsBeyondTheFileAndTruncationsAreRefused)
{
    const auto good = writtenBytes (makeBlankRequest (4, 3, 3, 4));
    // The whole request must parse first, otherwise the refusals below would prove nothing about
    // length.
    ASSERT_TRUE (parseBytes (good).request);

    // Every prefix of a good request is refused, never read past.
    for (size_t size = 0; size < good.getSize(); ++size)
        EXPECT_FALSE (parseBytes (juce::MemoryBlock (good.getData(), size)).request) << size << " bytes";

    // Lengths are signed: FFFFFFFF is -1, and FFFFFF7F is 2147483647 with a single byte behind it.
    // The third case has a good name block, a lone NUL, and then an action length of -16.
    for (auto [hex, field] : { std::pair { "FFFFFFFF", "name" }, std::pair { "FFFFFF7F 00", "name" },
                               std::pair { "01000000 00 F0FFFFFF", "action data" } })
    {
        auto parsed = parseBytes (fromHex (hex));
        EXPECT_EQ (parsed.error.field, field) << hex;
    }

    auto hugeProfile = good;
    // The profile length sits after name (16), action (4) and header (56).
    const juce::uint32 huge = 0x7FFFFFF0;
    // The value is 2147483632, only 15 below the largest signed 32-bit number, so a bounds check
    // that added the read position to it in 32 bits would overflow. memcpy writes it without
    // needing an aligned address.
    std::memcpy (static_cast<char*> (hugeProfile.getData()) + 76, &huge, 4);
    EXPECT_EQ (parseBytes (hugeProfile).error.field, "colour profile");
}

TEST (ExchangeFormat, MaskBlockIsReadOnlyWithHaveMask)
{
    auto request = makeBlankRequest (4, 3, 3, 4);
    request.header.maskRight = 4, request.header.maskBottom = 3, request.header.maskRowBytes = 4;
    request.mask.setSize (12, true);

    // haveMask is still 0, so the mask rectangle and the 12 bytes set above must neither cause an
    // error nor come back from parsing.
    auto without = parseBytes (writtenBytes (request));
    ASSERT_TRUE (without.request) << without.error.describe();
    EXPECT_EQ (without.request->mask.getSize(), 0u);

    request.header.haveMask = 1;
    auto with = parseBytes (writtenBytes (request));
    ASSERT_TRUE (with.request) << with.error.describe();
    EXPECT_EQ (with.request->mask.getSize(), 12u);
}

//==============================================================================
TEST (ExchangeFormat, JoinSessionPath)
{
    // Separators at the start of the name are dropped, backslashes count as slashes, and the
    // folder may end in a slash or not. A ".." climbs one level, from /home/u/x to /home/u. A dot
    // that opens the name is lost, so .a.dat becomes a.dat, but one that follows a separator
    // stays, as in /.KorvaImg.dat.
    const struct
    {
        const char* name;
        const char* folder;
        const char* expected;
    } cases[] = {
        { "/.KorvaImg.dat", "/home/u/KorvaLabCommon/", "/home/u/KorvaLabCommon/.KorvaImg.dat" },
        { "/.KorvaImg.dat", "/home/u/KorvaLabCommon", "/home/u/KorvaLabCommon/.KorvaImg.dat" },
        { "a.dat", "/home/u/x", "/home/u/x/a.dat" },
        { "a.dat", "/home/u/x/", "/home/u/x/a.dat" },
        { "\\\\a.dat", "/home/u/x/", "/home/u/x/a.dat" },
        { "sub\\a.dat", "/home/u/x", "/home/u/x/sub/a.dat" },
        { "..\\a.dat", "/home/u/x", "/home/u/a.dat" },
        { "../a.dat", "/home/u/x/", "/home/u/a.dat" },
        { "./a.dat", "/home/u/x", "/home/u/x/a.dat" },
        { ".a.dat", "/home/u/x/", "/home/u/x/a.dat" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (joinSessionPath (c.name, c.folder), c.expected) << c.name << " + " << c.folder;

    const ExchangeSessionFiles files (juce::File ("/tmp/ex"));
    EXPECT_EQ (files.image.getFullPathName(), "/tmp/ex/.KorvaImg.dat");
    EXPECT_EQ (files.flag.getFullPathName(), "/tmp/ex/.KorvaFlag.dat");
    EXPECT_EQ (files.resultFlag.getFullPathName(), "/tmp/ex/.KorvaData.dat");
    EXPECT_EQ (files.action.getFullPathName(), "/tmp/ex/.KorvaActionData.dat");
}

TEST (ExchangeFormat, ActionDocumentFormAndReadBack)
{
    SxPropertySet stack;
    stack.setStringValue ("layerCount", "2");
    // Holds more than sixty characters and the marks <, & and >, so the read-back proves that
    // neither line wrapping nor escaping changes the value.
    stack.setStringValue ("layer1_style", "A long value that needs wrapping somewhere past sixty characters <&>");

    const auto text = makeActionDocument (stack, "Jigsaw");
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << text;
    EXPECT_TRUE (text.contains ("<actionData>")) << text;
    // Once the CRLF pairs are taken out, any line feed left over was written alone.
    EXPECT_FALSE (text.replace ("\r\n", "").containsChar ('\n')) << "every line ends in CRLF";

    SxPropertySet read;
    ASSERT_TRUE (readActionDocument (text, read));
    auto expected = stack.getAllProperties();
    // The effect name travels as one more property, so the read-back holds the stack's own values
    // plus EffectName.
    expected.set ("EffectName", "Jigsaw");
    EXPECT_EQ (read.getAllProperties(), expected);

    SxPropertySet untouched;
    EXPECT_FALSE (readActionDocument ("<plist><dict/></plist>", untouched));
    EXPECT_FALSE (readActionDocument ("not xml", untouched));
}

//==============================================================================
namespace
{
/** Passes on the first n bytes, then fails every write. */
class FailingAfter : public juce::OutputStream
{
public:
    // The target is held by reference and has to outlive this stream. The limit counts bytes over
    // all writes together, not for each one.
    FailingAfter (juce::OutputStream& target, size_t limit) : out (target), left (limit) {}

    void flush() override { out.flush(); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return out.getPosition(); }

    // Passes on what still fits and reports failure if that is not everything. With 3 bytes left,
    // a 4-byte length puts 3 bytes into the target and returns false, so the writer meets a
    // half-written field, as on a full disk.
    bool write (const void* data, size_t numBytes) override
    {
        const auto passed = juce::jmin (numBytes, left);
        left -= passed;
        return out.write (data, passed) && passed == numBytes;
    }

private:
    juce::OutputStream& out;
    size_t left;
};

class ExchangeFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = getTemporaryHome().getChildFile (
            "exchange-" + juce::String (::testing::UnitTest::GetInstance()->random_seed()) + juce::String (counter++));
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File folder;
    // Static because each test gets a new fixture object; counting on from the last one gives
    // every test in the process a folder of its own.
    static inline int counter = 0;
};
} // namespace

TEST_F (ExchangeFolderTest, FailedResultLeavesTheRequestAndNoFlag)
{
    const ExchangeSessionFiles files (folder);
    ASSERT_TRUE (files.image.replaceWithText ("the request"));
    // An old flag is in place at first, so its absence after the first failure shows that the
    // writer removes it rather than just not writing one.
    ASSERT_TRUE (files.resultFlag.replaceWithText ("stale"));

    ExchangeResult result;
    result.name = "Tessaly Pro";
    result.actionText = makeActionDocument ({}, "Jigsaw");
    result.pixels.setSize (20000, true);

    // The write breaks before the first byte, inside the first 4-byte length, further in, and at
    // the very end with a single byte missing.
    for (size_t failAfter : { (size_t) 0, (size_t) 3, (size_t) 100, (size_t) result.getFileSize() - 1 })
    {
        auto written = writeExchangeResult (files, result,
                                            [failAfter] (juce::OutputStream& file)
                                            { return std::make_unique<FailingAfter> (file, failAfter); });
        EXPECT_TRUE (written.failed()) << failAfter;
        EXPECT_FALSE (files.resultFlag.exists()) << "no flag after a failure at " << failAfter;
        EXPECT_EQ (files.image.loadFileAsString(), "the request");
        // The search does not skip hidden files, so the dotted image file is the one counted; a
        // temporary left over would make it 2.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "a temporary was left";
    }

    ASSERT_TRUE (writeExchangeResult (files, result).wasOk());
    juce::MemoryBlock flag, written;
    files.resultFlag.loadFileAsData (flag);
    EXPECT_EQ (toHex (flag), "20000000");
    files.image.loadFileAsData (written);
    ExchangeMemoryInput input (written);
    EXPECT_TRUE (ExchangeResult::parse (input, 20000).result);
}

TEST_F (ExchangeFolderTest, LinksFifosAndForeignFilesAreRefusedByPath)
{
    const auto target = folder.getChildFile ("real.dat");
    ASSERT_TRUE (target.replaceWithText ("x"));
    const auto link = folder.getChildFile (".KorvaImg.dat");
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    auto parsed = readExchangeRequestFile (link);
    EXPECT_FALSE (parsed.request);
    EXPECT_TRUE (parsed.error.reason.contains (link.getFullPathName())) << parsed.error.describe();

    const auto fifo = folder.getChildFile ("fifo.dat");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes; this call has to come back
    // with an error instead.
    ExchangeFile openedFifo (fifo);
    EXPECT_FALSE (openedFifo.isOpen());
    EXPECT_TRUE (openedFifo.getError().contains ("not a regular file")) << openedFifo.getError();

    const auto linkedFolder = folder.getSiblingFile (folder.getFileName() + "-link");
    ASSERT_EQ (::symlink (folder.getFullPathName().toRawUTF8(), linkedFolder.getFullPathName().toRawUTF8()), 0);
    auto checked = checkExchangeFolder (linkedFolder);
    EXPECT_TRUE (checked.failed());
    EXPECT_TRUE (checked.getErrorMessage().contains (linkedFolder.getFullPathName()));
    EXPECT_TRUE (writeExchangeResult (ExchangeSessionFiles (linkedFolder), {}).failed());
    EXPECT_FALSE (folder.getChildFile (".KorvaData.dat").exists());
    linkedFolder.deleteFile();

    // A link in the result flag's place is not written through.
    const ExchangeSessionFiles files (folder);
    // The link at the image's place is cleared so that the one at the flag's place is the only one
    // the write meets.
    link.deleteFile();
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), files.resultFlag.getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE (writeExchangeResult (files, {}).failed());
    EXPECT_EQ (target.loadFileAsString(), "x");

    // Both candidates normally belong to root, so for a root user they are not foreign and the
    // check is left out.
    if (::geteuid() != 0)
    {
        ExchangeFile foreign (juce::File ("/etc/hostname").existsAsFile() ? juce::File ("/etc/hostname")
                                                                          : juce::File ("/etc/passwd"));
        EXPECT_FALSE (foreign.isOpen());
        EXPECT_TRUE (foreign.getError().contains ("another user")) << foreign.getError();
    }
}

TEST (ExchangeFolder, ResolvedBelowTheDataHomeWithOwnerOnlyAccess)
{
    const auto folder = SxPaths::getExchangeFolder();
    EXPECT_EQ (folder, SxPaths::getDataHome().getChildFile ("KorvaLabCommon"));
    struct stat info
    {
    };
    // lstat does not follow links, so a link to a directory would fail the S_ISDIR check.
    ASSERT_EQ (::lstat (folder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    // The mask keeps the permission bits alone; 0700 is full access for the owner and none for
    // group or others.
    EXPECT_EQ (info.st_mode & 0777, 0700u);
    EXPECT_TRUE (checkExchangeFolder (folder).wasOk());
}
