// The puzzle wizard in the host's window: the slide-in over the settings column, a style pick and a
// custom cut-out loaded through a real click and the chooser.

#include "PuzzlePanelsSupport.h"

#include "imaging/SxImageLoading.h"
#include "panels/PuzzlePiecesWizard.h"
#include "panels/PuzzleSlideInComponent.h"
#include "toolkit_support/DesktopHostTest.h"
#include "toolkit_support/Snapshot.h"

using namespace tessaly::test;

namespace
{
// Hands back the preset file at once, ignoring both arguments, so no dialog opens and the code
// behind the button runs on as if a person had picked it. The file is read on each call, so a test
// can set it just before its click.
struct FixedChooser : public ImageFileChooser
{
    juce::File chooseFile (const juce::File&, const juce::String&) override { return answer; }
    juce::File answer;
};

class PuzzleWizardXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        if (! startedUp())
            return;

        // The factory and the chooser are installed outside the fixture, so TearDown undoes both.
        // The chooser found here is kept in order to be put back.
        PanelServices::installWizardFactory();
        previousChooser = setImageFileChooser (&chooser);
        puzzle = std::make_unique<PuzzleOnPhoto>();
        puzzle->render();
        pumpFor (100);
    }

    void TearDown() override
    {
        // Null when SetUp returned early because the host did not start.
        if (puzzle != nullptr)
        {
            // A SafePointer turns null if releaseUI() destroys the wizard. If it survives, the
            // slide-in around it is deleted as well.
            juce::Component::SafePointer<juce::Component> wizard (puzzle->layer->puzzleWizard.getComponent());
            puzzle->layer->releaseUI();
            if (wizard != nullptr)
                delete wizard->findParentComponentOfClass<PuzzleSlideInComponent>();
        }
        puzzle.reset();
        // Must come before the fixture dies: the installed pointer refers to its member.
        setImageFileChooser (previousChooser);
        PanelServices::uninstallWizardFactory();
        chooser.answer.deleteFile();
        DesktopHostTest::TearDown();
    }

    FixedChooser chooser;
    ImageFileChooser* previousChooser = nullptr;
    std::unique_ptr<PuzzleOnPhoto> puzzle;
};
} // namespace

TEST_F (PuzzleWizardXvfb, TheWizardOverTheWindowAndItsPreviews)
{
    if (! startedUp())
        return;

    auto& p = *puzzle;
    auto* tab = p.layer->getPanelTabs().front();
    host->getEffectControlComponent()->addAndMakeVisible (tab);
    pumpFor (50);
    auto* button = find<juce::Button> (p.layer->mainPanel, "autoGenerateButton");
    ASSERT_TRUE (button->isShowing());
    ui.click (*button, { 20, 10 });
    // The click is handled by the message loop, so the test waits up to two seconds for the
    // wizard.
    ASSERT_TRUE (pumpUntil ([&] { return p.layer->puzzleWizard != nullptr; }, 2000));
    auto* wizard = dynamic_cast<PuzzlePiecesWizard*> (p.layer->puzzleWizard.getComponent());
    ASSERT_NE (wizard, nullptr);
    pumpFor (600);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_TRUE (writeSnapshot (*host->getMainWindow(), "puzzle-wizard.png", "panels").existsAsFile());

    // A real drag of the size writes the record at every step and previews once, at its end.
    auto* size = find<juce::Slider> (wizard, "puzzleSizeSlider");
    ASSERT_NE (size, nullptr);
    ASSERT_TRUE (size->isShowing());
    const int y = size->getHeight() / 2, w = size->getWidth();
    const int renders = p.renders();
    const float sizeBefore = p.layer->getPuzzleSettings().tileSize;
    ui.realPress (*size, { w / 4, y });
    for (int step = 1; step <= 4; ++step)
    {
        // Integer steps from one quarter to three quarters of the width: with w = 200 the press is
        // at 50 and the moves go to 75, 100, 125 and 150.
        ui.realMove (*size, { w / 4 + w / 2 * step / 4, y });
        pumpFor (20);
        EXPECT_NEAR (p.layer->getPuzzleSettings().tileSize, size->getValue(), 1e-6) << "step " << step;
        EXPECT_EQ (p.renders(), renders) << "step " << step;
    }
    ui.realRelease (*size, { w * 3 / 4, y });
    pumpFor (30);
    EXPECT_EQ (p.renders(), renders + 1);
    // Guards against a drag that moved nothing, which would satisfy the checks on equal values.
    EXPECT_NE (p.layer->getPuzzleSettings().tileSize, sizeBefore);

    wizard->imageListSelectionChanged (find<GenericImageList> (wizard, "puzzleShapeImageList"), 3);
    EXPECT_EQ (p.layer->getPuzzleSettings().tileRatio, 3);

    // Two circles, x 10 to 65 and 55 to 110, overlap by 10 pixels above a triangle pointing down:
    // white on opaque black.
    juce::Image heart (juce::Image::ARGB, 120, 110, true);
    {
        juce::Graphics g (heart);
        g.fillAll (juce::Colours::black);
        juce::Path path;
        path.addEllipse (10, 10, 55, 55);
        path.addEllipse (55, 10, 55, 55);
        path.addTriangle (14, 50, 106, 50, 60, 105);
        g.setColour (juce::Colours::white);
        g.fillPath (path);
    }
    chooser.answer = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("puzzle-heart.png");
    // A juce::FileOutputStream appends to an existing file, so a leftover picture has to go first.
    chooser.answer.deleteFile();
    {
        // The block closes the stream, so the PNG is complete on disk before the click makes the
        // wizard read it.
        juce::FileOutputStream out (chooser.answer);
        juce::PNGImageFormat().writeImageToStream (heart, out);
    }
    const auto cutouts = p.layer->layoutTiles.size();
    ui.click (*find<juce::Button> (wizard, "addCustomShapeButton"), { 10, 10 });
    ASSERT_TRUE (pumpUntil ([&] { return p.layer->layoutTiles.size() == cutouts + 1; }, 2000));
    EXPECT_TRUE (writeSnapshot (*host->getMainWindow(), "puzzle-wizard-heart.png", "panels").existsAsFile());
}
