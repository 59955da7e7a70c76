// The real save dialog on a display: it opens in the stored folder with the photo's name, its OK and
// Cancel are clicked through the window's peer, and building.jpg's puzzle is saved as
// snapshots/app/saved-building.jpg and .png; the dialog itself is snapshots/app/save-panel.png.

#include "OpenTestSupport.h"

#include "app/FileBrowserDialog.h"
#include "app/ImageSavePanel.h"
#include "app/ImageSavePanelModel.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxImageLoading.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

namespace tessaly::test
{
namespace
{
    namespace keys = SxSettingsKeys;

    /** The product pack as the program finds it, so the puzzle has its pieces. */
    struct ScopedProductPack
    {
        ScopedProductPack() : environment ("TESSALY_RESOURCE_PACK", TESSALY_PRODUCT_PACK_FILE) { resetResourceIndex(); }
        ~ScopedProductPack() { resetResourceIndex(); }
        ScopedEnvironment environment;
    };

    class SavePanelXvfb : public OpenTest
    {
    protected:
        void TearDown() override
        {
            GenericAppComponent::waitForPhotoEncodes();
            window.reset();
            OpenTest::TearDown();
        }

        FileBrowserDialog* openDialog()
        {
            auto& presenter = dynamic_cast<DialogSavePanelPresenter&> (controller->getSavePanelPresenter());
            controller->savePhoto();
            pumpUntil ([&] { return presenter.getOpenDialog() != nullptr && presenter.getOpenDialog()->isShowing(); },
                       10000);
            auto* dialog = presenter.getOpenDialog();

            if (dialog != nullptr)
                dialog->askToOverwrite = [] (const juce::File&, std::function<void (bool)> answer) { answer (true); };

            return dialog;
        }

        /** Clicks the button through the dialog's peer and waits until the panel has answered. */
        void clickAndWait (juce::Button& button)
        {
            UiDriver driver;
            driver.click (button, button.getLocalBounds().getCentre());
            EXPECT_TRUE (pumpUntil ([this] { return controller->getActiveSavePanel() == nullptr; }, 10000));
            GenericAppComponent::waitForPhotoEncodes();
        }

        ScopedProductPack pack;
        std::unique_ptr<DesktopWindow> window;
    };
} // namespace

TEST_F (SavePanelXvfb, TheRealDialogSavesThePuzzleAndCancelWritesNothing)
{
    TESSALY_REQUIRE_DISPLAY();
    auto& c = start();
    ASSERT_TRUE (openAndSettle (getPhoto ("building.jpg")));
    const auto snapshots = getSnapshotFolder ("app");
    keys::lastDirectoryForSave.write (settings(), snapshots.getFullPathName());
    c.setUseImageLocation (false);
    c.createTooltipWindow();
    window = std::make_unique<DesktopWindow> (c);

    // JPEG: the stored folder, the photo's name, the accessory; the tooltips are gone meanwhile.
    auto* dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Save Image");
    EXPECT_EQ (dialog->getBrowser().getRoot(), snapshots);
    EXPECT_EQ (dialog->getFileName(), "building.jpg");
    EXPECT_TRUE (dialog->isCurrentlyModal());
    EXPECT_FALSE (c.getControlsEnabled());
    EXPECT_EQ (c.tooltipWindow, nullptr);

    auto* accessory = dynamic_cast<ImageSavePanelAccessory*> (dialog->getAccessory());
    ASSERT_NE (accessory, nullptr);
    EXPECT_EQ (accessory->formatMenu.getText(), "JPEG");
    EXPECT_TRUE (accessory->qualitySlider.isShowing());
    writeImageSnapshot (renderWithSoftwareRenderer (*dialog), "save-panel.png", "app");

    dialog->setFileName ("saved-building.jpg");
    const auto jpeg = snapshots.getChildFile ("saved-building.jpg");
    jpeg.deleteFile();
    clickAndWait (dialog->getOkButton());

    auto saved = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (jpeg.getFullPathName()));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->width, 868);
    EXPECT_EQ (saved->height, 600);
    // The JPEG as its decoder gives it, for a person to compare with the PNG.
    writeImageSnapshot (saved->createJuceImage(), "saved-building-jpg-decoded.png", "app");
    EXPECT_NE (c.tooltipWindow, nullptr);
    EXPECT_EQ (c.fullSizeRenderResult, nullptr);
    EXPECT_TRUE (c.getControlsEnabled());
    EXPECT_EQ (keys::lastDirectoryForSave.read (settings()), snapshots.getFullPathName());

    // PNG: the menu changes the typed name's extension and hides the quality row.
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    accessory = dynamic_cast<ImageSavePanelAccessory*> (dialog->getAccessory());
    dialog->setFileName ("saved-building.jpg");
    accessory->formatMenu.setSelectedItemIndex (2, juce::sendNotificationSync);
    EXPECT_EQ (dialog->getFileName(), "saved-building.png");
    EXPECT_FALSE (accessory->qualitySlider.isVisible());
    const auto png = snapshots.getChildFile ("saved-building.png");
    png.deleteFile();
    clickAndWait (dialog->getOkButton());

    saved = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (png.getFullPathName()));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->width, 868);

    // Cancel: nothing new in the folder, the setting stays, the result goes.
    const auto elsewhere = home.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory());
    keys::lastDirectoryForSave.write (settings(), elsewhere.getFullPathName());
    dialog = openDialog();
    ASSERT_NE (dialog, nullptr);
    dialog->setFileName ("never.jpg");
    clickAndWait (dialog->getCancelButton());
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFiles), 0);
    EXPECT_EQ (keys::lastDirectoryForSave.read (settings()), elsewhere.getFullPathName());
    EXPECT_EQ (c.fullSizeRenderResult, nullptr);
    EXPECT_NE (c.tooltipWindow, nullptr);
}

TEST_F (SavePanelXvfb, TheFilterListsBothLetterCases)
{
    TESSALY_REQUIRE_DISPLAY();
    CaseInsensitiveFileFilter filter ({ "jpg" });
    EXPECT_TRUE (filter.isFileSuitable (juce::File ("/p/IMG.JPG")));
    EXPECT_TRUE (filter.isFileSuitable (juce::File ("/p/img.jpg")));
    EXPECT_FALSE (filter.isFileSuitable (juce::File ("/p/img.png")));

    // The browser lists "IMG.JPG" under the lower-case filter.
    const auto files = home.getChildFile ("listed");
    ASSERT_TRUE (files.createDirectory());
    ASSERT_TRUE (getPhoto ("rocket.jpg").copyFileTo (files.getChildFile ("IMG.JPG")));
    ASSERT_TRUE (files.getChildFile ("notes.txt").replaceWithText ("x"));

    bool answered = false;
    FileBrowserDialog::Options options;
    options.title = "Save Image";
    options.startFolder = files;
    options.proposedName = "a.jpg";
    options.extensions = { "jpg" };
    auto* dialog = new FileBrowserDialog (std::move (options), [&] (bool, const juce::File&) { answered = true; });
    dialog->showOver (nullptr);

    juce::FileListComponent* listed = nullptr;
    const std::function<void (juce::Component&)> find = [&] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* list = dynamic_cast<juce::FileListComponent*> (child))
                listed = list;
            find (*child);
        }
    };
    find (dialog->getBrowser());
    ASSERT_NE (listed, nullptr);

    // The browser scans on its own thread.
    EXPECT_TRUE (pumpUntil ([&] { return listed->getModel()->getNumRows() == 1; }, 5000));
    listed->updateContent();
    listed->selectRow (0);
    EXPECT_EQ (listed->getSelectedFile (0).getFileName(), "IMG.JPG");

    dialog->cancel();
    EXPECT_TRUE (pumpUntil ([&] { return answered; }, 5000));
}
} // namespace tessaly::test
