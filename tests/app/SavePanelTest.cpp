// Photo output through the controller: the save panel's logic, the product's effect-layer check, the
// standalone save with a test-answered panel, the library hosts' write-back and the failures.

#include "OpenTestSupport.h"

#include "app/ImageSavePanel.h"
#include "app/ImageSavePanelModel.h"
#include "app/ProcessEnd.h"
#include "app/SettingsContainer.h"
#include "imaging/PhotoMetadata.h"
#include "imaging/SxImageLoading.h"

#include <tiffio.h>

#include <cstdint>

namespace tessaly::test
{
namespace
{
    namespace keys = SxSettingsKeys;
    using Format = PhotoWriter::Format;
    using Element = ImageSavePanelModel::Element;

    // Thrown by the exit policy that SetUp installs, so a call that would end the process returns
    // control to the test with its status.
    struct ExitCalled
    {
        int status;
    };

    /** Remembers the panel it was asked to show; the test answers it. */
    struct AnsweringPresenter : public SavePanelPresenter
    {
        // Shows nothing and returns nullptr. It keeps the completion instead, so the save stays
        // open until the test calls answer() and can look at the controller's state in between.
        juce::Component* show (ImageSavePanelModel& model, juce::Component&, Completion done) override
        {
            // Must run before the name is read, since configuring may rewrite the extension:
            // "a.jpeg" becomes "a.jpg".
            model.configure();
            ++shows;
            shownFolder = model.getDirectory();
            shownName = model.getNameFieldStringValue();
            pending = std::move (done);
            return nullptr;
        }

        // Plays the user closing the panel: ok with a file for a save, false with an empty file
        // for a cancel. A show() must have come first, or the assertion fails.
        void answer (bool ok, const juce::File& file)
        {
            // Moved out before the call, so a panel shown from inside the callback can store its
            // own completion without losing it.
            auto done = std::move (pending);
            ASSERT_TRUE (done != nullptr);
            done (ok, file);
        }

        int shows = 0;
        juce::File shownFolder;
        juce::String shownName;
        Completion pending;
    };

    struct SaveTestController : public OpenTestController
    {
        // Counts the call before deciding whether to fail, so a render that gives nothing is
        // counted too. Tests use the count to tell a save refused before rendering from one that
        // failed in it.
        SxImageRgbaBytes* renderFullResolution() override
        {
            ++fullRenders;
            return failRender ? nullptr : OpenTestController::renderFullResolution();
        }

        int fullRenders = 0;
        bool failRender = false;
    };

    class SavePanel : public OpenTest
    {
    protected:
        void SetUp() override
        {
            OpenTest::SetUp();
            // Throwing unwinds out of the save to the catch in the test. A policy that simply
            // returned would let the code after the exit run on.
            setExitPolicyForTests ([] (int status) { throw ExitCalled { status }; });
        }

        // Removes alerts a test left open, then lets running encodes finish while the test exit
        // policy and the base fixture are still in place. The base class is torn down last.
        void TearDown() override
        {
            for (auto* name : { "NoLayerAlert", "photoWriteFailedAlert" })
                for (auto* alert : alerts (name))
                {
                    // The modal state ends before the alert is deleted. These alerts are deleted
                    // by hand, here and in the tests.
                    alert->exitModalState (0);
                    delete alert;
                }

            GenericAppComponent::waitForPhotoEncodes();
            setExitPolicyForTests ({});
            OpenTest::TearDown();
        }

        /** A started controller with a test-answered panel, showing the photo (waits for its render). */
        SaveTestController& startWith (const juce::File& photo)
        {
            // The old controller goes first: it puts back the services it replaced when it was made.
            presenter = nullptr;
            // A separate step because assigning the new controller directly would construct it
            // before the old one was destroyed, and the two would overlap.
            controller.reset();
            controller = std::make_unique<SaveTestController>();
            controller->initialise();
            controller->setSize (1280, 800);
            auto answering = std::make_unique<AnsweringPresenter>();
            // The raw pointer is taken before ownership moves to the controller. It is valid only
            // as long as that controller keeps this presenter, hence the reset to nullptr at the
            // top.
            presenter = answering.get();
            controller->setSavePanelPresenter (std::move (answering));
            EXPECT_TRUE (openAndSettle (photo));
            return static_cast<SaveTestController&> (*controller);
        }

    public:
        // Public, like layerOfClass, because the table's lambdas get the fixture as a SavePanel
        // reference, and a test class derived from it may not reach protected members that way.
        LayerManager& layers() { return stack(); }

        // Gives the first match in stack order, or nullptr without one. The table's lambdas
        // dereference the result directly, so they count on the layer being in the stack.
        Layer* layerOfClass (const juce::String& className)
        {
            for (auto* layer : stack().layers)
                if (layer->getClassName() == className)
                    return layer;
            return nullptr;
        }

    protected:
        /** The message of the only alert of that name; "(none)" without one. */
        juce::String alertMessage (const juce::String& name)
        {
            // Several alerts of the same name also give "(none)", so a test that provokes one
            // failure after another has to clear the earlier alert first.
            const auto found = alerts (name);
            return found.size() == 1 ? found.front()->getMessageComponent()->text : juce::String ("(none)");
        }

        // Clears the write-failure alerts in the middle of a test, so that alertMessage finds
        // exactly one after the next failure.
        void TearDownAlerts()
        {
            for (auto* alert : alerts ("photoWriteFailedAlert"))
            {
                alert->exitModalState (0);
                delete alert;
            }
        }

        // Takes the text of the first child that is a Label, or an empty string if there is none.
        static juce::String titleOf (SxAlertComponent& alert)
        {
            for (auto* child : alert.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label->getText();
            return {};
        }

        // Not owned: the controller holds the presenter. It is nullptr until startWith has run.
        AnsweringPresenter* presenter = nullptr;
    };

    // Tells the format from the leading bytes and ignores the extension, so a test can see what
    // was really encoded. A file that is missing or shorter than four bytes gives "other".
    juce::String magicOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        const auto* b = static_cast<const juce::uint8*> (bytes.getData());

        if (bytes.getSize() >= 4 && b[0] == 0xff && b[1] == 0xd8)
            return "JPEG";
        if (bytes.getSize() >= 4 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G')
            return "PNG";
        // A TIFF starts with its byte order mark twice, "II" or "MM"; the check compares the two
        // bytes with each other and goes no further.
        if (bytes.getSize() >= 4 && (b[0] == 'I' || b[0] == 'M') && b[1] == b[0])
            return "TIFF";
        return "other";
    }
    /** The file carries an EXIF block: a JPEG's APP1 as the metadata reader keeps it, a TIFF's EXIF
    directory as libtiff finds it. */
    bool hasExif (const juce::File& file)
    {
        if (magicOf (file) == "JPEG")
            return PhotoMetadata::readFromFile (file).hasCameraMetadata();

        auto* tiff = TIFFOpen (file.getFullPathName().toRawUTF8(), "r");

        if (tiff == nullptr)
            return false;

        // TIFFGetField takes variable arguments, so the compiler can't check these types. They
        // must have the widths libtiff writes: 64 bits for the directory offset, 16 for the colour
        // space.
        std::uint64_t offset = 0;
        std::uint16_t colourSpace = 0;
        // The order matters: the offset has to be known before the EXIF directory can be read, and
        // the colour space tag can be fetched only once that directory is the current one. The
        // value 1 means sRGB in EXIF.
        const bool found = TIFFGetField (tiff, TIFFTAG_EXIFIFD, &offset) != 0 &&
                           TIFFReadEXIFDirectory (tiff, offset) != 0 &&
                           TIFFGetField (tiff, EXIFTAG_COLORSPACE, &colourSpace) != 0 && colourSpace == 1;
        TIFFClose (tiff);
        return found;
    }
} // namespace

//==============================================================================
TEST (SavePanelModel, NameFormatAndControlsKeepInStep)
{
    struct Case
    {
        const char* proposed;
        int pick; // -2: only configure
        Format format;
        const char* name;
        const char* extension;
        const char* best;
        bool qualityShown;
    };

    // Covers the normalising of names: "a.TIF" becomes "a.tiff", a name without an extension stays
    // without one, and in "my.photo.jp2" only the last part counts. In the last row -1 matches no
    // format: the type stays TIFF while name, extension and quality row go to the JPEG values.
    const Case cases[] = {
        { "a.png", -2, Format::png, "a.png", "png", "Best", false },
        { "a.png", 0, Format::jpeg, "a.jpg", "jpg", "Best", true },
        { "a.jpeg", -2, Format::jpeg, "a.jpg", "jpg", "Best", true },
        { "a.TIF", -2, Format::tiff, "a.tiff", "tiff", "Best", false },
        { "a.jpg", 1, Format::jpeg2000, "a.jp2", "jp2", "Lossless", true },
        { "a", 3, Format::tiff, "a", "tiff", "Best", false },
        { "a", 2, Format::png, "a", "png", "Best", false },
        { "my.photo.jp2", -2, Format::jpeg2000, "my.photo.jp2", "jp2", "Lossless", true },
        { "a.tiff", -1, Format::tiff, "a.jpg", "jpg", "Best", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.proposed) + " pick " + juce::String (c.pick));
        ImageSavePanelModel model;
        EXPECT_EQ (model.getTitle(), "Save Image");
        model.setNameFieldStringValue (c.proposed);
        // Comes after the name is set, because the starting format is taken from the name's
        // extension.
        model.configure();

        if (c.pick != -2)
            model.selectFormatIndex (c.pick);

        EXPECT_EQ (model.getImageType(), c.format);
        EXPECT_EQ (model.getNameFieldStringValue(), c.name);
        EXPECT_EQ (model.getExtension(), c.extension);
        EXPECT_EQ (model.getBestLabel(), c.best);
        EXPECT_EQ (model.isQualityVisible(), c.qualityShown);
    }

    // Back from JPEG 2000 to JPEG gives "Best" again; quality 80 is 0.8, TIFF asks for LZW only.
    ImageSavePanelModel model;
    model.configure();
    EXPECT_EQ (model.getQuality(), 80.0);
    model.selectFormatIndex (1);
    model.selectFormatIndex (0);
    EXPECT_EQ (model.getBestLabel(), "Best");
    // The fallback of -1 turns a missing value into a failed comparison instead of reading an
    // empty optional.
    EXPECT_EQ (model.getImageProperties().lossyCompressionQuality.value_or (-1.0), 0.8);
    EXPECT_FALSE (model.getImageProperties().tiffCompression.has_value());
    model.selectFormatIndex (3);
    EXPECT_EQ (model.getImageProperties().tiffCompression.value_or (-1.0), 5.0);
    EXPECT_FALSE (model.getImageProperties().lossyCompressionQuality.has_value());
    // PNG is chosen after JPEG and TIFF on the same model, so a quality or compression left over
    // from either would show here.
    model.selectFormatIndex (2);
    EXPECT_FALSE (model.getImageProperties().tiffCompression.has_value());
    EXPECT_FALSE (model.getImageProperties().lossyCompressionQuality.has_value());
}

TEST (SavePanelModel, AccessoryFramesFromATopLeftOrigin)
{
    using R = juce::Rectangle<int>;
    // The rectangles are x, y, width, height in an accessory 90 high. The slider ends at 42 + 25 =
    // 67, and the small labels under it run from 71 to 82.
    EXPECT_EQ (ImageSavePanelModel::getFrame (Element::formatLabel), R (17, 10, 53, 17));
    EXPECT_EQ (ImageSavePanelModel::getFrame (Element::formatMenu), R (72, 8, 160, 26));
    EXPECT_EQ (ImageSavePanelModel::getFrame (Element::qualityLabel), R (17, 40, 53, 17));
    EXPECT_EQ (ImageSavePanelModel::getFrame (Element::qualitySlider), R (71, 42, 160, 25));
    EXPECT_EQ (ImageSavePanelModel::getFrame (Element::leastLabel), R (80, 71, 35, 11));
    EXPECT_EQ (ImageSavePanelModel::getFrame (Element::bestLabel), R (190, 71, 66, 11));

    // The accessory shows the model: the quality row goes with PNG, "Lossless" comes with JPEG 2000.
    ImageSavePanelModel model;
    model.setNameFieldStringValue ("a.png");
    model.configure();
    // The accessory works on this very model, as the checks below show, so the model is declared
    // first and outlives it.
    ImageSavePanelAccessory accessory (model, {});
    EXPECT_EQ (accessory.getWidth(), 253);
    EXPECT_EQ (accessory.getHeight(), 90);
    EXPECT_EQ (accessory.formatMenu.getText(), "PNG");
    EXPECT_FALSE (accessory.qualitySlider.isVisible());
    // The synchronous notification runs the menu's handler inside the call, so model and controls
    // can be checked at once without a message loop.
    accessory.formatMenu.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (model.getImageType(), Format::jpeg2000);
    EXPECT_TRUE (accessory.qualitySlider.isVisible());
    EXPECT_EQ (accessory.bestLabel.getText(), "Lossless");
    accessory.qualitySlider.setValue (35.0, juce::sendNotificationSync);
    // The slider runs in percent and the writer takes a fraction: 35 becomes 0.35.
    EXPECT_EQ (model.getWriterOptions().quality, 0.35f);
}

//==============================================================================
TEST_F (SavePanel, OnlyAVisibleEffectLayerCountsForTheProductCheck)
{
    struct Case
    {
        const char* what;
        // Applied to the freshly opened document, before the save is tried.
        std::function<void (SavePanel&)> change;
        bool saves;
    };

    // The two renamed rows show that the class decides and not the name: a puzzle called "My
    // Pieces" saves, a background called "Puzzle" does not.
    const Case cases[] = {
        { "photo and background only",
          [] (SavePanel& t) { t.layers().removeLayer (t.layerOfClass ("PuzzlePiecesPro")); }, false },
        { "hidden puzzle", [] (SavePanel& t) { t.layerOfClass ("PuzzlePiecesPro")->setVisible (false); }, false },
        { "renamed puzzle", [] (SavePanel& t) { t.layerOfClass ("PuzzlePiecesPro")->name = "My Pieces"; }, true },
        { "background renamed Puzzle",
          [] (SavePanel& t)
          {
              t.layers().removeLayer (t.layerOfClass ("PuzzlePiecesPro"));
              t.layerOfClass ("BackgroundLayer")->name = "Puzzle";
          },
          false },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.what);
        // Each row starts a new controller, so hidden, removed or renamed layers don't carry over
        // and the render and panel counts begin at 0.
        auto& controller = startWith (getPhoto ("coffee.png"));
        row.change (*this);
        settle();
        controller.savePhoto();

        // A refused save must have 0 renders, which means the layer check comes before the
        // expensive full-size render.
        EXPECT_EQ (controller.fullRenders, row.saves ? 1 : 0);
        EXPECT_EQ (presenter->shows, row.saves ? 1 : 0);
        EXPECT_EQ (alerts ("NoLayerAlert").size(), row.saves ? 0u : 1u);

        // The second condition keeps front() off an empty list when the expectation above has
        // already failed.
        if (! row.saves && ! alerts ("NoLayerAlert").empty())
        {
            auto* alert = alerts ("NoLayerAlert").front();
            EXPECT_EQ (titleOf (*alert), "No Effect Layer");
            EXPECT_EQ (alert->getMessageComponent()->text, "You must have an effect layer in order to save.");
            alert->exitModalState (0);
            delete alert;
        }
        else if (row.saves)
        {
            // Cancels the panel, which is what releases the render result checked below.
            presenter->answer (false, {});
        }

        EXPECT_EQ (controller.fullSizeRenderResult, nullptr);
    }
}

TEST_F (SavePanel, StandaloneOkWritesTheChosenFileAndCancelWritesNothing)
{
    const auto photo = copyAs ("plant.jpg", "plant.jpg");
    auto& controller = startWith (photo);
    const auto last = home.getChildFile ("last");
    const auto chosen = home.getChildFile ("chosen");
    ASSERT_TRUE (last.createDirectory() && chosen.createDirectory());
    keys::lastDirectoryForSave.write (settings(), last.getFullPathName());
    // Makes the panel start in the stored folder; with true it starts in the photo's own folder,
    // as the second half checks.
    controller.setUseImageLocation (false);
    // Created so the test can see it go while the panel is up and return after the answer.
    controller.createTooltipWindow();

    // Cancel: no file, the setting stays, the result goes, the tooltips come back.
    controller.savePhoto();
    ASSERT_EQ (presenter->shows, 1);
    EXPECT_EQ (presenter->shownFolder.getFullPathName(), last.getFullPathName());
    EXPECT_EQ (presenter->shownName, "plant.jpg");
    EXPECT_EQ (controller.tooltipWindow, nullptr);
    // The full-size result is rendered before the panel opens and held until the panel is
    // answered.
    EXPECT_NE (controller.fullSizeRenderResult, nullptr);
    presenter->answer (false, {});
    EXPECT_EQ (controller.fullSizeRenderResult, nullptr);
    EXPECT_NE (controller.tooltipWindow, nullptr);
    EXPECT_EQ (keys::lastDirectoryForSave.read (settings()), last.getFullPathName());
    EXPECT_EQ (controller.getActiveSavePanel(), nullptr);

    // The photo's own folder when asked for; OK writes a PNG there with 300 dpi and stores the folder.
    controller.setUseImageLocation (true);
    controller.savePhoto();
    ASSERT_EQ (presenter->shows, 2);
    EXPECT_EQ (presenter->shownFolder.getFullPathName(), photo.getParentDirectory().getFullPathName());
    // Index 2 is PNG. The choice is made on the live panel's model before the answer.
    controller.getActiveSavePanel()->selectFormatIndex (2);
    const auto target = chosen.getChildFile ("plant.png");
    presenter->answer (true, target);
    // Already cleared before the encode is waited for, so the worker must not depend on this
    // field.
    EXPECT_EQ (controller.fullSizeRenderResult, nullptr);
    GenericAppComponent::waitForPhotoEncodes();

    EXPECT_EQ (magicOf (target), "PNG");
    EXPECT_EQ (keys::lastDirectoryForSave.read (settings()), chosen.getFullPathName());
    // PNG stores whole pixels per metre, so 300 dpi doesn't come back exactly: 11811 per metre
    // times 0.0254 is 299.9994.
    EXPECT_NEAR (PhotoMetadata::readFromFile (target).horizontalResolution, 300.0f, 0.05f);
    auto written = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (target.getFullPathName()));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->width, controller.originalImage->width);
    // The photo must be the only file in the folder, so a leftover temporary would fail here.
    EXPECT_EQ (chosen.getNumberOfChildFiles (juce::File::findFiles), 1);
    // Gives an alert posted by the worker the chance to appear; without it, "(none)" would prove
    // little.
    pumpFor (20);
    EXPECT_EQ (alertMessage ("photoWriteFailedAlert"), "(none)");
}

TEST_F (SavePanel, QuitRightAfterSaveLeavesACompleteFile)
{
    auto& controller = startWith (copyAs ("retina.jpg", "retina.jpg"));
    controller.savePhoto();
    const auto target = home.getChildFile ("quit.tiff");
    controller.getActiveSavePanel()->selectFormatIndex (3);
    presenter->answer (true, target);

    try
    {
        // No wait for encodes stands between the answer and this call, so ending the process has
        // to do the waiting itself. The exit policy then throws instead of exiting.
        endProcess (0);
    }
    catch (const ExitCalled& exit)
    {
        EXPECT_EQ (exit.status, 0);
    }

    // The end waited for the encode: the file is there and whole.
    auto written = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (target.getFullPathName()));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->width, 1411);
}

TEST_F (SavePanel, LibraryHostsGetTheirPhotoBackByItsExtension)
{
    struct Case
    {
        int hostType;
        const char* name;
        const char* magic; // nullptr: refused
    };

    // Each file is a copy of a JPEG whatever its name says, so "TIFF" for "photo.tif" shows that
    // the extension picks the output format, in upper or lower case.
    const Case cases[] = {
        { 4, "photo.JPG", "JPEG" },  { 4, "photo.jpeg", "JPEG" }, { 4, "photo.tif", "TIFF" },
        { 8, "photo.TIFF", "TIFF" }, { 4, "photo.png", nullptr },
    };

    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.name);
        // hubble's EXIF travels with plant's 300 dpi: the photo opened is a JPEG of plant with hubble's block.
        const auto photo = copyAs ("plant.jpg", row.name);
        auto& controller = startWith (photo);
        controller.photoMetadata.exifBlock = PhotoMetadata::readFromFile (getPhoto ("hubble_deep_field.jpg")).exifBlock;
        controller.hostType = row.hostType;
        const auto settingsFile = folder.getChildFile ("edits/.photosData");

        // Only host type 8 is given a settings path. For the others the file must not exist at the
        // end.
        if (row.hostType == 8)
            controller.photosSettingsPath = settingsFile.getFullPathName();

        juce::MemoryBlock before;
        photo.loadFileAsData (before);
        bool exited = false;

        try
        {
            // For a library host a successful save ends the process, so the exception is the
            // expected way out. A refused photo returns normally.
            controller.savePhoto();
        }
        catch (const ExitCalled& exit)
        {
            exited = true;
            EXPECT_EQ (exit.status, 0);
        }

        // The refused photo must leave no trace: no exit, no render, an alert naming the
        // extension, and the same bytes on disk.
        if (row.magic == nullptr)
        {
            EXPECT_FALSE (exited);
            EXPECT_TRUE (alertMessage ("photoWriteFailedAlert").contains ("\".png\""))
                << alertMessage ("photoWriteFailedAlert");
            juce::MemoryBlock after;
            photo.loadFileAsData (after);
            EXPECT_EQ (after, before);
            EXPECT_EQ (controller.fullRenders, 0);
            continue;
        }

        ASSERT_TRUE (exited);
        EXPECT_EQ (magicOf (photo), row.magic);
        EXPECT_NEAR (PhotoMetadata::readFromFile (photo).horizontalResolution, 300.0f, 0.05f);
        EXPECT_TRUE (hasExif (photo));

        // Nothing beside the photos: no temporary stayed.
        for (const auto& file :
             folder.findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
            EXPECT_TRUE (file.getFileName().startsWith ("photo.")) << file.getFileName();

        if (row.hostType == 8)
        {
            juce::MemoryBlock stored;
            ASSERT_TRUE (settingsFile.loadFileAsData (stored));
            // The file starts with an 8-byte header: four bytes "VER2", then a little-endian
            // 32-bit count of the top-level properties. The size is asserted first because the
            // checks below read those bytes directly.
            ASSERT_GT (stored.getSize(), 8u);
            EXPECT_EQ (std::memcmp (stored.getData(), "VER2", 4), 0);

            SxPropertySet expected, readBack;
            // The expected settings are saved from the live stack, which still exists because the
            // exit only threw. Both sides are compared as plist XML.
            stack().saveLayers (expected, {});
            auto form = SettingsContainer::Form::other;
            ASSERT_TRUE (SettingsContainer::readContainer (stored.getData(), stored.getSize(), readBack, form).wasOk());
            EXPECT_EQ (juce::ByteOrder::littleEndianInt (static_cast<const char*> (stored.getData()) + 4),
                       (juce::uint32) expected.getAllProperties().size());
            EXPECT_EQ (readBack.createPlistXml()->toString(), expected.createPlistXml()->toString());
        }
        else
        {
            EXPECT_FALSE (settingsFile.exists());
        }
    }
}

TEST_F (SavePanel, ARenderThatGaveNothingWritesNothingAndShowsNoPanel)
{
    const auto photo = copyAs ("rocket.jpg", "host.jpg");
    auto& controller = startWith (photo);
    controller.failRender = true;
    controller.createTooltipWindow();
    juce::MemoryBlock before;
    photo.loadFileAsData (before);

    controller.savePhoto();
    EXPECT_EQ (controller.fullRenders, 1);
    EXPECT_EQ (presenter->shows, 0);
    EXPECT_NE (controller.tooltipWindow, nullptr);

    // A library host stays open with its photo as it was.
    controller.hostType = 4;
    // An exit would show up as ExitCalled, so no throw means the host stayed open.
    EXPECT_NO_THROW (controller.savePhoto());
    EXPECT_EQ (controller.fullRenders, 2);
    juce::MemoryBlock after;
    photo.loadFileAsData (after);
    EXPECT_EQ (after, before);
    // The copied photo is still the only file, so the failed render left nothing beside it.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST_F (SavePanel, FailedWritesKeepTheOldFileAndSayWhy)
{
    auto& controller = startWith (copyAs ("coffee.png", "coffee.png"));
    const auto old = folder.getChildFile ("old.jpg");
    ASSERT_TRUE (old.replaceWithText ("the old photo"));
    // Stands in for the final write and always fails. The text it returns has to reach the alert,
    // file name and reason included.
    controller.photoFileStore = [] (const juce::File& file, const juce::MemoryBlock&)
    { return juce::Result::fail ("\"" + file.getFullPathName() + "\" was not written: no space left on the device"); };

    // Standalone: the encode fails on the worker, the alert follows on the message thread.
    controller.savePhoto();
    presenter->answer (true, old);
    GenericAppComponent::waitForPhotoEncodes();
    EXPECT_TRUE (pumpUntil ([this] { return alertMessage ("photoWriteFailedAlert") != "(none)"; }, 5000));
    EXPECT_TRUE (alertMessage ("photoWriteFailedAlert").contains ("old.jpg"));
    EXPECT_TRUE (alertMessage ("photoWriteFailedAlert").contains ("no space left"));
    EXPECT_EQ (old.loadFileAsString(), "the old photo");
    // Needed before the next failure, since alertMessage reads two alerts as "(none)".
    TearDownAlerts();

    // Names that cannot be written: nothing written, the document untouched.
    controller.photoFileStore = {};
    // A name that is only an extension, a folder that doesn't exist, and a name of 300 + 4 = 304
    // characters, beyond the 255 that common file systems allow.
    const juce::File badTargets[] = { folder.getChildFile (".jpg"), folder.getChildFile ("gone/photo.jpg"),
                                      folder.getChildFile (juce::String::repeatedString ("n", 300) + ".jpg") };

    for (const auto& target : badTargets)
    {
        SCOPED_TRACE (target.getFullPathName());
        // Folders are counted as well as files, so creating the missing "gone" folder would fail
        // the comparison just as a leftover temporary would.
        const auto files = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories);
        controller.savePhoto();
        presenter->answer (true, target);
        GenericAppComponent::waitForPhotoEncodes();
        // Read without pumping the message loop, so the failure has to be reported by the time the
        // wait returns.
        EXPECT_TRUE (alertMessage ("photoWriteFailedAlert").contains (target.getFileName()));
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), files);
        EXPECT_EQ (controller.fullSizeRenderResult, nullptr);
        TearDownAlerts();
    }

    // A library host whose write fails stays open with its photo as it was.
    const auto photo = folder.getChildFile ("coffee.png").getSiblingFile ("host.jpg");
    ASSERT_TRUE (getPhoto ("rocket.jpg").copyFileTo (photo));
    juce::MemoryBlock before;
    photo.loadFileAsData (before);
    // Points the open document at another file without loading it: the layers and images stay
    // those of the coffee photo, while the save now targets host.jpg.
    controller.imagePath = photo.getFullPathName();
    controller.hostType = 4;
    controller.photoFileStore = [] (const juce::File& file, const juce::MemoryBlock&)
    { return juce::Result::fail ("\"" + file.getFullPathName() + "\" was not written: read-only file system"); };

    EXPECT_NO_THROW (controller.savePhoto());
    // The library save fails within savePhoto itself, so the alert is there as soon as it returns.
    EXPECT_TRUE (alertMessage ("photoWriteFailedAlert").contains ("host.jpg"));
    juce::MemoryBlock after;
    photo.loadFileAsData (after);
    EXPECT_EQ (after, before);
}
} // namespace tessaly::test
