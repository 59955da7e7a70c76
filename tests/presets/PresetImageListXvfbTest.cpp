// The preset thumbnail list in a window of its own, beside the product's controller in its window, driven
// through the windows' peers: clicks, a long press, drags, the delete icon and hearts, the hover call-out.
// Writes the four snapshots under snapshots/presets/ over the factory presets and two user presets.

#include "PresetImageListTestSupport.h"

#include "presets/PresetImageButtonHoverOverComponent.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxScroller.h"
#include "toolkit/WhiteTurquoiseThickBorderComponent.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

namespace tessaly::test
{
namespace
{
    juce::Point<int> centreOf (juce::Component& c) { return c.getLocalBounds().getCentre(); }

    /** A plain window that shows the list, below the controller's window. */
    struct ListWindow : public juce::DocumentWindow
    {
        explicit ListWindow (juce::Component& content)
            : juce::DocumentWindow ("Presets", juce::Colour (40, 40, 42), 0, false)
        {
            setUsingNativeTitleBar (false);
            setTitleBarHeight (0);
            setContentNonOwned (&content, true);
            setTopLeftPosition (40, 860);
            addToDesktop();
            setVisible (true);
        }
    };
} // namespace

class PresetImageListXvfb : public PresetListTest
{
protected:
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display";
        PresetListTest::SetUp();
        controllerWindow = std::make_unique<DesktopWindow> (*controller);
        ASSERT_TRUE (pumpUntil ([this] { return controller->isShowing(); }, 5000));
    }

    void TearDown() override
    {
        listWindow.reset();
        controllerWindow.reset();
        PresetListTest::TearDown();
    }

    /** The factory presets and two of the user's own: an effect preset and a layer preset of a real
        photo's document. */
    void writeFactoryAndUserPresets()
    {
        library().installFactoryPresets (true);
        openAndSettle ("coffee.png");
        for (const auto& [name, layersOnly] : { std::pair { "My Coffee.pre", false }, { "Coffee Pieces.prel", true } })
        {
            const auto result = PresetFileWriter::writePresetFile (stack(), effectFolder().getChildFile (name),
                                                                   layersOnly, true, false);
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
        }
    }

    PresetImageList& showList (int width = 600, int height = 128, bool expanded = false)
    {
        listWindow.reset();
        makeList (width, height, expanded);
        listWindow = std::make_unique<ListWindow> (*list);
        EXPECT_TRUE (pumpUntil ([this] { return list->isShowing(); }, 5000));
        pumpFor (50);
        return *list;
    }

    /** The snapshot of the list as it shows, over the window's dark ground. */
    juce::File snapshot (const juce::String& fileName)
    {
        return writeImageSnapshot (renderWithSoftwareRenderer (*listWindow), fileName, "presets");
    }

    /** Held through the X server, so that the pointer's real state agrees with the held button for
        the whole second. */
    void longPress (juce::Component& on)
    {
        ui.realPress (on, centreOf (on));
        EXPECT_TRUE (pumpUntil ([this] { return list->isDeleteModeActive(); }, 3000));
        ui.realRelease (on, centreOf (on));
        pumpFor (30);
    }

    UiDriver ui;
    std::unique_ptr<DesktopWindow> controllerWindow;
    std::unique_ptr<ListWindow> listWindow;
};

TEST_F (PresetImageListXvfb, AClickChoosesALongPressEntersDeleteModeAndAHeartReordersAfterLeaving)
{
    writeFactoryAndUserPresets();
    auto& l = showList();
    ASSERT_GE (l.getThumbnailButtons().size(), 4u);
    EXPECT_EQ (l.getLayerBadges().size(), 1);

    auto* chosen = l.getThumbnailButtons()[1];
    ui.click (*chosen, centreOf (*chosen));
    ASSERT_TRUE (pumpUntil ([this] { return recorder.chosen.size() == 1; }, 2000));
    EXPECT_EQ (recorder.chosen[0], chosen->presetPath);
    settleFades();
    EXPECT_EQ (l.getSelectionFrame()->getBounds(), chosen->getBounds());
    EXPECT_EQ (l.getSelectionFrame()->getAlpha(), 1.0f);
    EXPECT_TRUE (snapshot ("thumbnail-strip.png").existsAsFile());

    // A long press on another thumbnail: delete mode, and its release chooses nothing.
    auto* pressed = l.getThumbnailButtons()[2];
    longPress (*pressed);
    EXPECT_TRUE (l.isDeleteModeActive());
    EXPECT_TRUE (l.isCurrentlyModal (false));
    pumpFor (100);
    EXPECT_EQ (recorder.chosen.size(), 1);
    settleFades();
    EXPECT_TRUE (snapshot ("thumbnail-strip-delete-mode.png").existsAsFile());

    // A heart makes a later preset a favourite, saved at once; the order waits.
    const auto last = l.getThumbnailButtons()[3]->presetPath;
    auto* heart = controlOf (l.getFavouriteButtons(), *l.getThumbnailButtons()[3]);
    ui.click (*heart, centreOf (*heart));
    pumpFor (30);
    const auto baseName = juce::File (last).getFileNameWithoutExtension();
    EXPECT_EQ (storedFavourites(), baseName + ";");
    EXPECT_TRUE (l.isDeleteModeActive());
    EXPECT_EQ (l.getThumbnailButtons()[3]->presetPath, last);

    // A release over the controller's window is outside the modal list: it leaves delete mode, and the
    // new order shows once timer 200 has run.
    ui.click (*controller->getCanvas(), { 60, 60 });
    EXPECT_FALSE (l.isDeleteModeActive());
    EXPECT_FALSE (l.isCurrentlyModal (false));
    ASSERT_TRUE (pumpUntil ([&] { return l.getThumbnailButtons().front()->presetPath == last; }, 2000));
    EXPECT_EQ (recorder.chosen.size(), 1);
    EXPECT_TRUE (recorder.deleted.isEmpty());
}

TEST_F (PresetImageListXvfb, ADragAcrossTheStripScrollsAndNeitherChoosesNorEntersDeleteMode)
{
    openPhoto (*controller);
    for (int i = 0; i < 14; ++i)
        writePreset (effectFolder(), "Preset " + juce::String (i) + ".pre");
    auto& l = showList();
    auto* first = l.getThumbnailButtons()[3];
    const auto from = centreOf (*first);

    ui.realPress (*first, from);
    for (int step = 1; step <= 6; ++step)
        ui.realMove (*first, from - juce::Point<int> (10 * step, 0));
    ui.realRelease (*first, from - juce::Point<int> (60, 0));
    pumpFor (1200);
    EXPECT_TRUE (recorder.chosen.isEmpty());
    EXPECT_FALSE (l.isDeleteModeActive());
    EXPECT_GT (l.getScroller()->getViewPositionX(), 0);

    // A press that moves less than 8 pixels still clicks.
    l.getScroller()->setViewPosition (0, 0);
    pumpFor (30);
    auto* second = l.getThumbnailButtons()[5];
    ui.realPress (*second, centreOf (*second));
    ui.realMove (*second, centreOf (*second) + juce::Point<int> (0, 3));
    ui.realRelease (*second, centreOf (*second) + juce::Point<int> (0, 3));
    ASSERT_TRUE (pumpUntil ([this] { return recorder.chosen.size() == 1; }, 2000));
    EXPECT_EQ (recorder.chosen[0], second->presetPath);
}

TEST_F (PresetImageListXvfb, DeletingTheLastPresetByARealClickEndsDeleteModeAndTheModalState)
{
    openPhoto (*controller);
    writePreset (effectFolder(), "First.pre");
    writePreset (effectFolder(), "Second.pre");
    auto& l = showList();
    longPress (*l.getThumbnailButtons()[0]);
    settleFades();

    // The first deletion keeps delete mode, with the icons of the rebuilt list clickable at once.
    auto* remove = l.getDeleteButtons()[0];
    ui.click (*remove, centreOf (*remove));
    ASSERT_TRUE (pumpUntil ([&] { return l.getThumbnailButtons().size() == 1; }, 2000));
    EXPECT_TRUE (l.isDeleteModeActive());
    EXPECT_TRUE (l.isCurrentlyModal (false));

    remove = l.getDeleteButtons()[0];
    ui.click (*remove, centreOf (*remove));
    ASSERT_TRUE (pumpUntil ([&] { return l.getThumbnailButtons().empty(); }, 2000));
    EXPECT_FALSE (l.isDeleteModeActive());
    EXPECT_FALSE (l.isCurrentlyModal (false));
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (recorder.deleted.size(), 2);
    EXPECT_TRUE (recorder.chosen.isEmpty());
    EXPECT_TRUE (filesBelow (effectFolder()).isEmpty());
    // The controls come back with the modal state.
    EXPECT_TRUE (pumpUntil ([this] { return controller->areControlsEnabled(); }, 2000));
}

TEST_F (PresetImageListXvfb, OneHoverCallOutAtATimeThatClosesOnExitTimeoutAndWithItsButton)
{
    writeFactoryAndUserPresets();
    auto& l = showList();
    auto* a = l.getThumbnailButtons()[0];
    auto* b = l.getThumbnailButtons()[1];

    ui.move (*a, centreOf (*a));
    ASSERT_TRUE (pumpUntil ([] { return PresetImageListButton::getCurrentCallOut() != nullptr; }, 2000));
    juce::Component::SafePointer<SxCallOutBox> firstBox (PresetImageListButton::getCurrentCallOut());
    EXPECT_EQ (firstBox->getParentComponent(), controller.get());
    EXPECT_TRUE (a->isTimerRunning (PresetImageListButton::hoverTimeoutTimer));
    EXPECT_EQ (a->getTimerInterval (PresetImageListButton::hoverTimeoutTimer), 10000);

    // Entering the next button replaces the call-out.
    ui.move (*b, centreOf (*b));
    pumpFor (50);
    EXPECT_EQ (firstBox.getComponent(), nullptr);
    auto* box = PresetImageListButton::getCurrentCallOut();
    ASSERT_NE (box, nullptr);
    auto* hover = b->getHoverComponent();
    ASSERT_NE (hover, nullptr);
    EXPECT_EQ (a->getHoverComponent(), nullptr);
    EXPECT_EQ (hover->getParentComponent(), box);
    EXPECT_EQ (hover->getBounds().getWidth(), 300);
    EXPECT_EQ (hover->getBounds().getHeight(), 300);
    EXPECT_EQ (hover->getLabel()->getName(), "presetHoverOverLabel");
    EXPECT_EQ (hover->getLabel()->getText(), b->caption->getText());
    EXPECT_EQ (sx::getBoundsExpression (*hover->getLabel()), "(parent.width / 2) - (250 / 2), 3, left + 250, top + 45");
    EXPECT_EQ (hover->getLabel()->getBounds(), juce::Rectangle<int> (25, 3, 250, 45));
    EXPECT_EQ (hover->getPictureComponent()->getBounds(), juce::Rectangle<int> (0, 22, 300, 278));
    EXPECT_TRUE (box->isShowing());

    const auto shot = renderWithSoftwareRenderer (*controller).getClippedImage (box->getBounds().expanded (12));
    EXPECT_TRUE (writeImageSnapshot (shot, "hover-callout.png", "presets").existsAsFile());

    // Ten seconds on: the timer closes it.
    b->timerCallback (PresetImageListButton::hoverTimeoutTimer);
    EXPECT_EQ (PresetImageListButton::getCurrentCallOut(), nullptr);
    EXPECT_EQ (b->getHoverComponent(), nullptr);

    // Leaving the button closes it.
    ui.move (*a, centreOf (*a));
    ASSERT_NE (PresetImageListButton::getCurrentCallOut(), nullptr);
    ui.move (*l.getScroller(), { 4, l.getScroller()->getHeight() - 4 });
    pumpFor (30);
    EXPECT_EQ (PresetImageListButton::getCurrentCallOut(), nullptr);

    // A rebuild deletes the button under the pointer: its call-out goes first.
    ui.move (*a, centreOf (*a));
    juce::Component::SafePointer<SxCallOutBox> last (PresetImageListButton::getCurrentCallOut());
    ASSERT_NE (last.getComponent(), nullptr);
    l.rebuild();
    EXPECT_EQ (last.getComponent(), nullptr);
    EXPECT_EQ (PresetImageListButton::getCurrentCallOut(), nullptr);
    pumpFor (50);
}

TEST_F (PresetImageListXvfb, TheExpandedGridShowsEveryPresetInRows)
{
    writeFactoryAndUserPresets();
    writeFavourites ("My Coffee;");
    auto& l = showList (600, 260, true);
    const auto& buttons = l.getThumbnailButtons();
    ASSERT_GE (buttons.size(), 7u);
    EXPECT_EQ (juce::File (buttons[0]->presetPath).getFileName(), "My Coffee.pre");
    EXPECT_EQ (buttons[6]->getPosition(), juce::Point<int> (19, 120));
    EXPECT_TRUE (snapshot ("thumbnail-grid.png").existsAsFile());
}
} // namespace tessaly::test
