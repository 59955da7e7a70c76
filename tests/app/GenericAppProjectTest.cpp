// Projects: saving and opening through the real files, the open question, and what a bad project
// leaves alone.

#include "ControllerTestSupport.h"

#include "app/SettingsContainer.h"
#include "imaging/StoredImageValue.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPaths.h"
#include "imaging/SxSettingsKeys.h"
#include "imaging/SxLight.h"
#include "imaging/SxShading.h"
#include "layers/LayerRegistry.h"
#include "layers/PhotoJoiner.h"
#include "toolkit/SxAlert.h"

#include <gtest/gtest.h>

using namespace tessaly::test;
namespace keys = SxSettingsKeys;

namespace tessaly::test
{
/** Records the boxes the controller shows; the test answers them. */
struct RecordingMessageBoxes : public MessageBoxPresenter
{
    struct Box
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> answer;
    };

    // The answer function is kept and not called, so the controller stays at its question until
    // the test calls answer with a button position.
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> answered) override
    {
        boxes.push_back ({ options, std::move (answered) });
    }

    // Texts come in button order, so an index in this array is the same number that answer
    // expects.
    static juce::StringArray buttonsOf (const juce::MessageBoxOptions& options)
    {
        juce::StringArray texts;
        for (int i = 0; i < options.getNumButtons(); ++i)
            texts.add (options.getButtonText (i));
        return texts;
    }

    std::vector<Box> boxes;
};

/** The names of the alert sheets the controller holds now. */
inline juce::StringArray alertNames (juce::Component& controller)
{
    // A name is listed once per sheet, so the size of the result is the number of open alerts even
    // when they share a name.
    juce::StringArray names;
    for (auto* child : controller.getChildren())
        if (dynamic_cast<SxAlertComponent*> (child) != nullptr)
            names.add (child->getName());
    return names;
}
} // namespace tessaly::test

namespace
{
/** A picture with a different value in every pixel, so a wrong row or channel shows. */
SxImageRgbaBytes* patterned (int width, int height)
{
    // The low byte is 0xff throughout, and the other three follow x, y and their sum. Pixel (1, 2)
    // gets 7, 26 and 3, packed as 0x031a07ff. The caller owns the returned image.
    auto* image = new SxImageRgbaBytes (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel (0xffu | (juce::uint32) (x * 7 & 255) << 8 | (juce::uint32) (y * 13 & 255) << 16 |
                                 (juce::uint32) ((x + y) & 255) << 24,
                             x, y);
    return image;
}

// Gives each test an initialised controller, a recorder in place of real message boxes and an
// empty folder for project files. The raw pointers presenter and stack belong to the controller
// and are dangling once a test resets it.
struct ProjectFixture : public ControllerTest
{
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller = std::make_unique<TessalyAppComponent>();
        controller->initialise();
        presenter = new RecordingMessageBoxes();
        // The controller takes ownership here; presenter stays behind as a plain view of the same
        // object.
        controller->messageBoxes.reset (presenter);
        stack = controller->getLayerManager();
        folder = home.getChildFile ("projects");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // Some tests destroy the controller themselves, so it may be null here. Otherwise
        // unanswered alerts go first, then the controller, and the base fixture's teardown comes
        // last.
        if (controller != nullptr)
            deleteUnansweredAlerts (*controller);
        controller.reset();
        ControllerTest::TearDown();
    }

    /** A document: the original, a working image of the size the product fits it to, a background and
        a puzzle layer. */
    void makeDocument (int width, int height, int workingWidth, int workingHeight)
    {
        // originalImage is a raw owning pointer, so the old picture is released before the new one
        // is stored. That lets a test call makeDocument repeatedly.
        Layer::releaseImage (controller->originalImage);
        controller->originalImage = patterned (width, height);
        // The working image is created on its own and not scaled from the original. A test that
        // compares a document before and after opening must therefore pass the size the product
        // would compute.
        openPhoto (*controller, workingWidth, workingHeight);
        controller->addLayer (getLayerPrototypes()[0], false);
        controller->selectStyle (0, false);
        settle();
    }

    /** Until no render runs: a render lays the pieces out and so changes what the stack stores. */
    void settle()
    {
        // Both the controller and the stack can be rendering, so both must be idle. The short pump
        // between the two waits lets a render that is queued but not yet started begin, and the
        // second wait then sees it finish. A wait that runs out records a failure but does not
        // stop the test.
        const auto idle = [this] { return ! controller->isRendering() && ! stack->isRendering(); };
        EXPECT_TRUE (tessaly::test::pumpUntil (idle, 120000));
        tessaly::test::pumpFor (50);
        EXPECT_TRUE (tessaly::test::pumpUntil (idle, 120000));
    }

    // Returns the whole stack as property list text, so two states can be compared with a single
    // string comparison.
    juce::String storedStack() const
    {
        SxPropertySet set;
        stack->saveLayers (set, {});
        return set.createPlistXml()->toString();
    }

    // Wraps a property set in a container and puts it in the test folder. An existing file of that
    // name is replaced, so a loop can reuse one name. A failed write is recorded, and the file is
    // returned all the same.
    juce::File writeContainer (const juce::String& name, const SxPropertySet& body)
    {
        juce::MemoryOutputStream out;
        SettingsContainer::writeShortContainer (out, body, false);
        auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
        return file;
    }

    std::unique_ptr<TessalyAppComponent> controller;
    RecordingMessageBoxes* presenter = nullptr;
    LayerManager* stack = nullptr;
    juce::File folder;
};

juce::Image decodeJpeg (const juce::MemoryBlock& bytes, size_t offset)
{
    // The stream reads the caller's memory without copying it and runs to the end of the block, so
    // the JPEG must be the last thing there. The offset must not exceed the block size, or the
    // unsigned subtraction wraps.
    juce::MemoryInputStream in (static_cast<const char*> (bytes.getData()) + offset, bytes.getSize() - offset, false);
    return SxJPEGImageFormat().decodeImage (in);
}
} // namespace

using GenericAppProject = ProjectFixture;

//==============================================================================
TEST_F (GenericAppProject, SavedProjectOpensToTheSameDocument)
{
    // 932 is the height the product computes for this original: 199 * 1400 / 299 + 1 = 931 + 1.
    makeDocument (300, 200, 1401, 932);
    // The two resolutions differ so that a swapped or doubled value would show when they are read
    // back.
    controller->documentResolutionX = 300.0f;
    controller->documentResolutionY = 150.0f;
    stack->selectLayer (stack->layers[1], true);
    // A stored document's first light comes back lifted to 0.35: start from that, so the stored text
    // before and after compares whole.
    auto* puzzle = dynamic_cast<PhotoJoiner*> (stack->layers[2]);
    ASSERT_NE (puzzle, nullptr);
    puzzle->shading->lights.getFirst()->lightElevationLowerModifier = 0.35f;

    // Two colours with different channels set, so an entry that lands in the wrong slot or channel
    // changes the history that is compared later.
    SxPropertySet colours;
    colours.setIntValue ("totalColors", 2);
    colours.setIntValue ("ColorRed0", 10), colours.setIntValue ("ColorAlpha0", 255);
    colours.setIntValue ("ColorBlue1", 99), colours.setIntValue ("ColorAlpha1", 128);
    controller->ColorHistoryAddon::loadFromPropertySet (colours, 0);

    const auto savedStack = storedStack();
    const auto savedColours = controller->getColorHistory();
    const auto savedSelection = stack->getSelectedLayerIndex();
    // Opening replaces the controller's original, so the pixels to compare with must be a separate
    // clone. The reference adopts it and frees it when the test ends.
    auto savedOriginal = SxImageRef<SxImageRgbaBytes>::adopt (controller->originalImage->clone());

    // Neither of the two parent folders exists yet, so saving has to create them.
    const auto file = folder.getChildFile ("deep/er/trip.jhp");
    ASSERT_TRUE (controller->saveProject (file)) << controller->lastProjectError;

    // The container: offset = 12 + body, offset + length = file size, a 400 x 400 JPEG at 72 dpi.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* raw = static_cast<const juce::uint8*> (bytes.getData());
    // The header is twelve bytes: the tag, then the thumbnail's offset and length as little-endian
    // integers. The body follows directly.
    ASSERT_EQ (std::memcmp (raw, "VER3", 4), 0);
    const auto offset = (size_t) juce::ByteOrder::littleEndianInt (raw + 4);
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (raw + 8);
    SxPropertySet body;
    {
        // The stream covers the body alone, so a reader that stops early leaves its position short
        // of offset - 12.
        juce::MemoryInputStream in (raw + 12, offset - 12, false);
        body.readFromStream (in);
        EXPECT_EQ (in.getPosition(), (juce::int64) (offset - 12)) << "the body ends where the thumbnail starts";
    }
    EXPECT_EQ (offset + length, bytes.getSize());
    const auto thumbnail = decodeJpeg (bytes, offset);
    ASSERT_TRUE (thumbnail.isValid());
    EXPECT_EQ (thumbnail.getWidth(), 400);
    EXPECT_EQ (thumbnail.getHeight(), 400);
    // In a JFIF header byte 13 is the density unit, where 1 means dots per inch, and bytes 14 and
    // 15 hold the horizontal density with the high byte first. The bytes 0 and 72 therefore read
    // as 72.
    EXPECT_EQ (raw[offset + 13], 1);
    EXPECT_EQ ((raw[offset + 14] << 8) | raw[offset + 15], 72);
    // The document's own resolution is kept in the body and is independent of the thumbnail's 72.
    EXPECT_EQ (body.getValue ("doc_WidthDPI"), "300");

    // Change everything, then open.
    controller->pushUndoState();
    controller->pushUndoState();
    stack->clearLayers (false, true);
    controller->ColorHistoryAddon::loadFromPropertySet (SxPropertySet(), 0);
    controller->documentResolutionX = controller->documentResolutionY = 72.0f;
    // Kept only to compare addresses afterwards. It must not be dereferenced once the project is
    // open.
    auto* oldOriginal = controller->originalImage;
    keys::imagePath.write (*controller->getAppSettingsFile(), "/photos/other.jpg");

    // The renders the open asks for wait until the document has been read back: a render lays the
    // pieces out anew, which is a change of its own.
    controller->backgroundJobStarted();
    // The result is stored and asserted only after the job has ended, because a failing ASSERT
    // here would leave the test with the job still counted.
    const bool opened = controller->openProject (file);
    const auto openedStack = storedStack();
    controller->backgroundJobEnded();
    settle();
    ASSERT_TRUE (opened) << controller->lastProjectError;
    EXPECT_NE (controller->originalImage, oldOriginal);
    EXPECT_EQ (openedStack, savedStack);
    EXPECT_EQ (stack->getSelectedLayerIndex(), savedSelection);
    EXPECT_EQ (controller->getColorHistory(), savedColours);
    EXPECT_EQ (controller->documentResolutionX, 300.0f);
    EXPECT_EQ (controller->documentResolutionY, 150.0f);
    // The sizes are asserted before the memcmp, which reads 300 * 200 * 4 bytes and would run past
    // a smaller image.
    ASSERT_EQ (controller->originalImage->width, 300);
    ASSERT_EQ (controller->originalImage->height, 200);
    EXPECT_EQ (std::memcmp (controller->originalImage->pixels, savedOriginal->pixels, 300 * 200 * 4), 0);
    // The setting held another photo's path just before opening, so this value can only come from
    // the open.
    EXPECT_EQ (keys::imagePath.read (*controller->getAppSettingsFile()), file.getFullPathName());
    EXPECT_EQ (controller->documentTitle.toString(), "trip.jhp");
    EXPECT_EQ (controller->getCurrentTool(), nullptr);
    EXPECT_TRUE (alertNames (*controller).isEmpty());
    // Undo holds the opened project alone, not the edits of the photo before it.
    EXPECT_EQ (controller->undoHistory.getIndex(), 0);
    EXPECT_EQ (controller->undoHistory.getTop(), 0);

    // The colour history went to its own file too.
    SettingsFile& history = controller->getColorHistorySettings();
    EXPECT_EQ (history.getIntValue ("blue1"), 99);

    // The photo layer holds the new working image, and the crop copy is the original.
    EXPECT_EQ (GenericAppComponent::firstStaticImageLayer (stack)->sourceImage, controller->workingImage);
    SxImageRgbaBytes cropCopy;
    ASSERT_TRUE (cropCopy.readTempFile ("origBeforeEdit.tmp", false));
    EXPECT_EQ (cropCopy.width, 300);
    EXPECT_EQ (std::memcmp (cropCopy.pixels, savedOriginal->pixels, 300 * 200 * 4), 0);
}

TEST_F (GenericAppProject, WorkingImageFitsTheProductsBoundsAndABodyWithoutKeysLoadsNoLayers)
{
    makeDocument (64, 48, 64, 48);
    // The bodies below carry no colour keys, so this history has to survive each open unchanged.
    controller->ColorHistoryAddon::loadFromPropertySet (
        []
        {
            SxPropertySet s;
            s.setIntValue ("totalColors", 1);
            s.setIntValue ("ColorGreen0", 77);
            return s;
        }(),
        0);
    const auto colours = controller->getColorHistory();

    // Each row is the original's size followed by the expected working size, covering landscape,
    // square and portrait. For 3000 x 4000 the width is 2999 * 1400 / 3999 + 1 = 1050.
    for (const auto& [w, h, ww, wh] : std::vector<std::array<int, 4>> {
             { 4000, 3000, 1401, 1050 }, { 700, 700, 1401, 1401 }, { 3000, 4000, 1050, 1401 } })
    {
        SCOPED_TRACE (juce::String (w) + " x " + juce::String (h));
        SxPropertySet body;
        SxImageRgbaBytes original (w, h);
        original.fill (0xff3060c0u);
        // The picture is the only thing in the body; layers, colours and resolution are all left
        // out.
        ASSERT_TRUE (original.saveToPropertySet (body, "ORIG_IMAGE", false));
        const auto file = writeContainer ("fit.jhp", body);

        ASSERT_TRUE (controller->openProject (file)) << controller->lastProjectError;
        EXPECT_EQ (controller->workingImage->width, ww);
        EXPECT_EQ (controller->workingImage->height, wh);
        // In the first round the document still has its background and puzzle layers, so a count
        // of one also shows that opening clears the old stack.
        ASSERT_EQ (stack->layers.size(), 1u) << "only the photo layer";
        EXPECT_EQ (controller->getColorHistory(), colours);
        EXPECT_EQ (controller->documentResolutionX, 72.0f);
    }
}

TEST_F (GenericAppProject, ALegacyProjectKeepsThePreviousResolution)
{
    makeDocument (64, 48, 64, 48);
    controller->documentResolutionX = 240.0f;
    controller->documentResolutionY = 120.0f;

    SxPropertySet body;
    body.setIntValue ("totalColors", 1);
    body.setIntValue ("ColorRed0", 200);
    juce::MemoryOutputStream block;
    block.writeByte (0);
    // The image block is a zero byte, width and height as 16-bit integers, then four bytes per
    // pixel: 5 + 4 * 3 * 4 = 53 bytes.
    block.writeShort (4);
    block.writeShort (3);
    // i | 1 makes each byte odd and so never zero. Bytes 4 and 5 both hold 5, which is the value
    // checked after opening.
    for (int i = 0; i < 4 * 3 * 4; ++i)
        block.writeByte ((char) (i | 1));
    juce::MemoryOutputStream compressed;
    {
        // 31 window bits ask zlib for a gzip wrapper. The inner scope matters: the compressor
        // writes its last bytes when it is destroyed, and compressed is incomplete until then.
        juce::GZIPCompressorOutputStream zip (compressed, 6, 31);
        zip << block.getMemoryBlock();
    }
    juce::MemoryOutputStream file;
    // A legacy file starts with four zero bytes where the newer container has its VER3 tag.
    file.writeInt (0);
    const auto text = body.createPlistXml()->toString();
    // The extra byte writes the text's terminating null, which marks where the property list ends
    // and the compressed image begins.
    file.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    file << compressed.getMemoryBlock();
    const auto path = folder.getChildFile ("old.jrp");
    ASSERT_TRUE (path.replaceWithData (file.getData(), file.getDataSize()));

    ASSERT_TRUE (controller->openProject (path)) << controller->lastProjectError;
    EXPECT_EQ (controller->originalImage->width, 4);
    EXPECT_EQ (controller->originalImage->pixels[5], 5);
    // The body names no resolution, so the values set at the top of the test remain. They differ
    // from each other and from 72, so a reset to a default would show.
    EXPECT_EQ (controller->documentResolutionX, 240.0f);
    EXPECT_EQ (controller->documentResolutionY, 120.0f);
    // Only red was stored for this colour, and the channels the body leaves out come back as 0.
    EXPECT_EQ (controller->getColorHistory()[0], ColorHistoryAddon::composeColor (0, 200, 0, 0));
}

TEST_F (GenericAppProject, ABadProjectShowsOneAlertAndChangesNothing)
{
    makeDocument (80, 60, 80, 60);
    // Everything an open could replace is noted here: the stored stack, both image pointers and
    // the recorded path. Each bad file is then checked against the same values.
    const auto before = storedStack();
    auto* original = controller->originalImage;
    auto* working = controller->workingImage;
    keys::imagePath.write (*controller->getAppSettingsFile(), "/photos/keep.jpg");

    SxPropertySet good;
    SxImageRgbaBytes picture (8, 8);
    picture.saveToPropertySet (good, "ORIG_IMAGE", false);
    juce::MemoryOutputStream goodBytes;
    SettingsContainer::writeFullContainer (goodBytes, good, false, {});
    auto truncated = goodBytes.getMemoryBlock();
    // Ten bytes are cut from an otherwise complete container, so the file stops before its content
    // does.
    truncated.setSize (truncated.getSize() - 10);

    // Three bodies without a usable picture: one has no image key at all, one stores an image of 0
    // x 0, and one has text under the image key that is no encoded block.
    SxPropertySet noImage;
    noImage.setStringValue ("LayerCount", "0");
    SxPropertySet emptyImage;
    SxImageRgbaBytes (0, 0).saveToPropertySet (emptyImage, "ORIG_IMAGE", false);
    SxPropertySet garbledImage;
    garbledImage.setStringValue ("ORIG_IMAGE_data", "12.notablock");

    // A compressed value whose inflated size is not 5 + 8 x 8 x 4: one byte short, one byte over.
    const auto imageValue = [] (int pixelBytes)
    {
        // The header promises 8 x 8 pixels, so the block should inflate to 5 + 256 = 261 bytes.
        // The callers pass 255 and 257 pixel bytes, which gives 260 and 262. Both still decompress
        // properly, so only a check of the exact size can reject them.
        juce::MemoryOutputStream block;
        block.writeByte (0);
        block.writeShort (8);
        block.writeShort (8);
        for (int i = 0; i < pixelBytes; ++i)
            block.writeByte ((char) i);
        juce::MemoryOutputStream compressed;
        {
            // The scope ends the compressor before its output is encoded as text, since the last
            // bytes are written on destruction.
            juce::GZIPCompressorOutputStream zlib (compressed, 9);
            zlib << block.getMemoryBlock();
        }
        SxPropertySet set;
        set.setStringValue ("ORIG_IMAGE_data",
                            StoredImageValue::encodeBlockText (compressed.getData(), compressed.getDataSize()));
        return set;
    };

    // Writes the bytes as they are, with no container around them, for files that must be broken
    // at that level.
    const auto fromBlock = [this] (const char* name, const juce::MemoryBlock& block)
    {
        auto file = folder.getChildFile (name);
        file.replaceWithData (block.getData(), block.getSize());
        return file;
    };

    // A folder whose name looks like a project: it exists, but it cannot be read as a file.
    const auto subfolder = folder.getChildFile ("folder.jhp");
    subfolder.createDirectory();

    // All files are written while this list is built, before the first open. The text case has a
    // legacy file's four zero bytes followed by words that are not XML, so it gets past the tag
    // and fails in the body. Its 20 bytes are 4 + 14 + 1, plus the literal's own terminator.
    for (const auto& file :
         { fromBlock ("truncated.jhp", truncated), writeContainer ("noimage.jhp", noImage),
           writeContainer ("emptyimage.jhp", emptyImage), writeContainer ("garbled.jhp", garbledImage),
           writeContainer ("short.jhp", imageValue (8 * 8 * 4 - 1)),
           writeContainer ("long.jhp", imageValue (8 * 8 * 4 + 1)),
           fromBlock ("text.jhp", juce::MemoryBlock ("\0\0\0\0not xml at all\0", 20)),
           folder.getChildFile ("missing.jhp"), subfolder })
    {
        SCOPED_TRACE (file.getFileName());
        EXPECT_FALSE (controller->openProject (file));
        EXPECT_TRUE (controller->lastProjectError.contains (file.getFileName())) << controller->lastProjectError;
        // The pointers themselves must be unchanged, so a failed open may not even swap in an
        // equal image.
        EXPECT_EQ (controller->originalImage, original);
        EXPECT_EQ (controller->workingImage, working);
        EXPECT_EQ (storedStack(), before);
        EXPECT_EQ (keys::imagePath.read (*controller->getAppSettingsFile()), "/photos/keep.jpg");
    }

    // The alerts pile up because none is answered: nine files, one sheet each.
    EXPECT_EQ (alertNames (*controller).size(), 9);
}

TEST_F (GenericAppProject, SaveRefusesWhatItCannotStoreAndKeepsTheOldFile)
{
    makeDocument (64, 48, 64, 48);
    const auto file = folder.getChildFile ("keep.jhp");
    ASSERT_TRUE (controller->saveProject (file));
    juce::MemoryBlock good;
    ASSERT_TRUE (file.loadFileAsData (good));

    Layer::releaseImage (controller->originalImage);
    // One pixel over the limit in a single direction is enough to be refused, and a height of 1
    // keeps the image small in memory.
    controller->originalImage = new SxImageRgbaBytes (SxImageRgbaBytes::maxStoredSide + 1, 1);
    EXPECT_FALSE (controller->saveProject (file));
    EXPECT_TRUE (controller->lastProjectError.contains ("32767"));
    juce::MemoryBlock after;
    ASSERT_TRUE (file.loadFileAsData (after));
    // A byte-for-byte match shows that the refused save did not touch the earlier project.
    EXPECT_EQ (after, good);

    // A plain file stands where the project's parent folder would have to be, so that folder
    // cannot be created.
    const auto blocked = folder.getChildFile ("plain-file");
    blocked.replaceWithText ("x");
    Layer::releaseImage (controller->originalImage);
    controller->originalImage = patterned (10, 10);
    EXPECT_FALSE (controller->saveProject (blocked.getChildFile ("p.jhp")));
    EXPECT_FALSE (controller->saveProject (folder)) << "a folder in the way";
    // One alert for each of the three refused saves; the successful save at the start shows none.
    EXPECT_EQ (alertNames (*controller).size(), 3);
}

//==============================================================================
TEST_F (GenericAppProject, OpenQuestionOnlyWhenTheDocumentHasEdits)
{
    makeDocument (64, 48, 64, 48);
    SxPropertySet body;
    SxImageRgbaBytes picture (20, 10);
    picture.saveToPropertySet (body, "ORIG_IMAGE", false);
    const auto file = writeContainer ("asked.jhp", body);
    auto& settings = *controller->getAppSettingsFile();

    struct Case
    {
        const char* name;
        bool fresh;
        int answer; // -1: no box expected
        bool opens;
    };

    // An answer is a button position, so 0 is Open and 1 is Cancel. The -1 row expects the project
    // to open with no question.
    for (const auto& c : { Case { "fresh", true, -1, true }, Case { "edited, Open", false, 0, true },
                           Case { "edited, Cancel", false, 1, false } })
    {
        SCOPED_TRACE (c.name);
        // A case that opens the file leaves a picture 20 pixels wide, so each round builds the 64
        // x 48 document again.
        makeDocument (64, 48, 64, 48);
        auto* original = controller->originalImage;
        presenter->boxes.clear();
        // Written after makeDocument, so that the setup's own edits cannot decide whether the
        // document counts as fresh.
        keys::freshProject.write (settings, c.fresh);

        controller->openProjectAskingToSave (file);

        if (c.answer >= 0)
        {
            ASSERT_EQ (presenter->boxes.size(), 1u);
            const auto& options = presenter->boxes[0].options;
            EXPECT_EQ (options.getTitle(), "Unsaved Changes");
            EXPECT_EQ (options.getMessage(), "You have unsaved changes. Open the project and discard them?");
            EXPECT_EQ (RecordingMessageBoxes::buttonsOf (options), juce::StringArray ("Open", "Cancel"));
            // Showing the box must not start the open; the document may change only when answer is
            // called.
            EXPECT_EQ (controller->originalImage, original) << "nothing before the answer";
            presenter->boxes[0].answer (c.answer);
        }
        else
        {
            EXPECT_TRUE (presenter->boxes.empty());
        }

        // The pointer shows whether the document was replaced, and the width shows by which
        // picture: 20 is the file's, 64 the one made above.
        EXPECT_EQ (controller->originalImage != original, c.opens);
        EXPECT_EQ (controller->originalImage->width, c.opens ? 20 : 64);
    }
}

TEST (NativeMessageBoxPresenter, ResultCodesBecomeButtonPositions)
{
    // The arguments are the number of buttons and the box's result code. Codes count the buttons
    // from 1, except that the last button reports 0. With three buttons the codes 1, 2 and 0
    // therefore mean positions 0, 1 and 2, and a single button reports 0.
    EXPECT_EQ (NativeMessageBoxPresenter::buttonIndexForResult (1, 0), 0);
    EXPECT_EQ (NativeMessageBoxPresenter::buttonIndexForResult (2, 1), 0);
    EXPECT_EQ (NativeMessageBoxPresenter::buttonIndexForResult (2, 0), 1);
    EXPECT_EQ (NativeMessageBoxPresenter::buttonIndexForResult (3, 1), 0);
    EXPECT_EQ (NativeMessageBoxPresenter::buttonIndexForResult (3, 2), 1);
    EXPECT_EQ (NativeMessageBoxPresenter::buttonIndexForResult (3, 0), 2);
}

namespace
{
/** A product that saves projects: its question has the three answers. */
struct ProjectSavingController : public TessalyAppComponent
{
    bool supportsProjects() override { return true; }
    // Only counts the request. No file is written, so the test sees that saving was asked for and
    // not what it would store.
    void saveProjectCommand() override { ++saveCommands; }
    int saveCommands = 0;
};
} // namespace

TEST_F (GenericAppProject, SaveProjectQuestionOfAProductWithProjectSaving)
{
    // The fixture's controller goes first, so that this test has just one alive. presenter and
    // stack must not be used from here on.
    controller.reset();
    ProjectSavingController saving;
    saving.initialise();
    auto* boxes = new RecordingMessageBoxes();
    saving.messageBoxes.reset (boxes);
    auto& settings = *saving.getAppSettingsFile();
    SxPropertySet body;
    SxImageRgbaBytes (20, 10).saveToPropertySet (body, "ORIG_IMAGE", false);
    const auto file = writeContainer ("three.jhp", body);

    struct Case
    {
        const char* name;
        int answer;
        const char* currentDocument;
        bool opens;
        const char* recorded;
        int saveCommands;
    };

    // No opens the file at once and Cancel does nothing. Yes asks for a save and leaves the
    // document in place. The file to open is then recorded only when the current document is a
    // photo; over a .jhp project nothing is recorded.
    for (const auto& c :
         { Case { "No", 1, "/p/photo.jpg", true, "", 0 }, Case { "Cancel", 2, "/p/photo.jpg", false, "", 0 },
           Case { "Yes over a photo", 0, "/p/photo.jpg", false, "three.jhp", 1 },
           Case { "Yes over a project", 0, "/p/old.jhp", false, "", 1 } })
    {
        SCOPED_TRACE (c.name);
        openPhoto (saving);
        Layer::releaseImage (saving.originalImage);
        saving.originalImage = new SxImageRgbaBytes (64, 48);
        boxes->boxes.clear();
        saving.saveCommands = 0;
        // The settings are written after the photo is set up and again in every round, so neither
        // the setup nor an earlier case leaks into the question.
        keys::freshProject.write (settings, false);
        keys::imagePath.write (settings, c.currentDocument);
        keys::needsToLoadImagePath.write (settings, "");

        saving.openProjectAskingToSave (file);
        ASSERT_EQ (boxes->boxes.size(), 1u);
        EXPECT_EQ (boxes->boxes[0].options.getTitle(), "Save Project?");
        EXPECT_EQ (boxes->boxes[0].options.getMessage(), "You have unsaved changes. Would you like to save?");
        EXPECT_EQ (RecordingMessageBoxes::buttonsOf (boxes->boxes[0].options),
                   juce::StringArray ("Yes", "No", "Cancel"));
        boxes->boxes[0].answer (c.answer);

        EXPECT_EQ (saving.originalImage->width, c.opens ? 20 : 64);
        // Only the file name is compared, because the folder lies in the test's own home and
        // differs from run to run.
        EXPECT_EQ (juce::File (keys::needsToLoadImagePath.read (settings)).getFileName(), c.recorded);
        EXPECT_EQ (saving.saveCommands, c.saveCommands);
    }
}

TEST_F (GenericAppProject, APluginSessionGetsTheHostMaskAtWorkingSizeAndNoCropCopy)
{
    makeDocument (64, 48, 64, 48);
    // The host's part is set by hand: a session type and a mask of the original's size. The mask
    // has one value all over, so scaling cannot change it and any pixel can be checked.
    controller->hostType = 2;
    controller->hostMask = new SxImageAlphaByte (2000, 1000);
    std::memset (controller->hostMask->pixels, 200, 2000 * 1000);
    // Setting up the document may have left a crop copy behind. Without this line the check at the
    // end could find that old file.
    SxImageRgbaBytes::deleteTempFile ("origBeforeEdit.tmp");

    SxPropertySet body;
    SxImageRgbaBytes original (2000, 1000);
    original.saveToPropertySet (body, "ORIG_IMAGE", false);
    ASSERT_TRUE (controller->openProject (writeContainer ("host.jhp", body)));

    ASSERT_NE (controller->workingHostMask, nullptr);
    EXPECT_EQ (controller->workingHostMask->width, controller->workingImage->width);
    EXPECT_EQ (controller->workingHostMask->height, controller->workingImage->height);
    EXPECT_EQ (controller->workingImage->width, 1401);
    // The working image is 1401 x 700, since 999 * 1400 / 1999 + 1 = 700. The index 700 * 1401 / 2
    // = 490350 is 350 * 1401, the first pixel of the middle row.
    EXPECT_EQ (controller->workingHostMask->pixels[700 * 1401 / 2], 200);
    SxImageRgbaBytes cropCopy;
    EXPECT_FALSE (cropCopy.readTempFile ("origBeforeEdit.tmp", false));
}

namespace
{
// Records these three calls in order and does none of their work, so no undo state is stored and
// no render starts through them.
struct CountingController : public TessalyAppComponent
{
    void pushUndoState() override { calls.add ("pushUndoState"); }
    void renderNow() override { calls.add ("renderNow"); }
    void showLayerControls (Layer* layer) override { calls.add ("showLayerControls " + layer->getClassName()); }
    juce::StringArray calls;
};
} // namespace

TEST_F (GenericAppProject, ASnapshotAndARenderFollowOnlyAProjectWithLayers)
{
    // The fixture's own controller cannot record calls, so it is replaced by a counting one; the
    // fixture's folder is still used.
    controller.reset();
    CountingController counting;
    counting.initialise();
    Layer::releaseImage (counting.originalImage);
    counting.originalImage = patterned (40, 30);
    openPhoto (counting, 40, 30);
    counting.addLayer (getLayerPrototypes()[0], false);
    counting.selectStyle (0, false);
    const auto withLayers = folder.getChildFile ("layers.jhp");
    ASSERT_TRUE (counting.saveProject (withLayers));

    SxPropertySet bare;
    counting.originalImage->saveToPropertySet (bare, "ORIG_IMAGE", false);
    const auto withoutKeys = writeContainer ("bare.jhp", bare);

    // Building and saving the document also made calls, so the list is emptied to leave only those
    // of the open.
    counting.calls.clear();
    ASSERT_TRUE (counting.openProject (withLayers));
    // The order counts as well: the layer's controls are shown, then the undo state is taken, and
    // the render comes last.
    EXPECT_EQ (counting.calls, juce::StringArray ("showLayerControls PuzzlePiecesPro", "pushUndoState", "renderNow"));

    counting.calls.clear();
    ASSERT_TRUE (counting.openProject (withoutKeys));
    // A body without layer keys triggers none of the three, although the picture itself is opened
    // and its photo layer made.
    EXPECT_TRUE (counting.calls.isEmpty());
    EXPECT_EQ (counting.getLayerManager()->layers.size(), 1u);
}

TEST_F (GenericAppProject, AControllerGoneLeavesNoPrototypePointingAtIt)
{
    makeDocument (40, 30, 40, 30);
    SxPropertySet body;
    controller->originalImage->saveToPropertySet (body, "ORIG_IMAGE", false);
    ASSERT_TRUE (controller->openProject (writeContainer ("bind.jhp", body)));
    // The prototype is not owned by this controller. It is read again after the controller is
    // destroyed, so it has to outlive it.
    auto* prototype = controller->getStyleCategories()[0].styles[0];
    // Makes sure the prototype really points at this controller first; otherwise the null check
    // below could pass without anything having been cleared.
    ASSERT_EQ (prototype->layerCallback, static_cast<LayerCallback*> (controller.get()));

    // Destroying the controller has to clear the callback, or the prototype would keep a dangling
    // pointer for its next user.
    controller.reset();
    EXPECT_EQ (prototype->layerCallback, nullptr);
}
