// The docked preset bar inside a controller that docks it, in a real 1280 x 800 window: the tab clicked,
// the expansion run on its timer over the document, a preset chosen while expanded, overlays, window
// resizes, deleting the window mid-animation, and the snapshots under snapshots/presets/.

#include "PresetBarTestSupport.h"
#include "presets/PresetImageList.h"
#include "presets/PresetImageListButton.h"
#include "presets/SxExpandTabButton.h"
#include "toolkit_support/Snapshot.h"
#include "toolkit_support/UiDriver.h"

#include <set>

namespace tessaly::test
{
namespace
{
    /** Docks its bar; layer based like the product, with three styles. */
    struct DockController : public Recording<TessalyAppComponent>
    {
        bool usesPresetBarDock() override { return true; }

        void registerLayerTypes() override
        {
            TessalyAppComponent::registerLayerTypes();
            auto* category = getCurrentCategory();
            ASSERT_NE (category, nullptr);
            // A copy, not a reference: push_back may move the vector's storage, which would leave
            // a reference into it dangling. The list must already hold at least one style.
            const auto first = category->styles.front();
            while (category->styles.size() < 3)
                category->styles.push_back (first);
            // Cuts a longer list down, so that the bar has exactly three styles however many the
            // base class registered.
            category->styles.resize (3);
        }
    };

    /** The heights the bar took, in order. */
    struct HeightLog : public juce::ComponentListener
    {
        // Listens from here until destruction, so the component has to outlive the log. The height
        // is noted for moves as well as resizes, so equal values may follow each other.
        explicit HeightLog (juce::Component& c) : component (c) { component.addComponentListener (this); }
        ~HeightLog() override { component.removeComponentListener (this); }
        void componentMovedOrResized (juce::Component& c, bool, bool) override { heights.push_back (c.getHeight()); }
        juce::Component& component;
        std::vector<int> heights;
    };

    /** The distinct rows the list's thumbnails sit in. */
    int thumbnailRows (PresetImageList& list)
    {
        // Buttons in one row share a y, so the number of distinct values is the number of rows. An
        // empty list gives 0.
        std::set<int> rows;
        for (auto* button : list.getThumbnailButtons())
            rows.insert (button->getY());
        return (int) rows.size();
    }
} // namespace

using PresetBarUndockedXvfb = PresetBarXvfbBase<Recording<TessalyAppComponent>>;

class PresetBarDockXvfb : public PresetBarXvfbBase<DockController>
{
protected:
    // Starts the app and runs the message loop until the timer for the opening slide has stopped,
    // so that tests begin with the bar at rest in its open place.
    void open()
    {
        controller->appHasStarted();
        ASSERT_TRUE (pumpUntil ([&] { return ! bar().isTimerRunning (PresetManager::openedTimer); }, 3000));
        pumpFor (30);
    }

    /** Presets on disk, a photo open and the controls enabled, so thumbnails fill the list and load. */
    void withPhotoAndPresets (bool coffee = false)
    {
        // Passing true installs the presets even if the folder is already there, unlike the false
        // of a normal start.
        controller->installFactoryPresets (true);
        if (coffee)
        {
            ASSERT_TRUE (controller->openImage (getPhoto ("coffee.png"), false));
            settle();
        }
        else
        {
            openPhoto (*controller);
        }
        controller->enableControls();

        // Copies of the factory presets, so the grid has rows to fill.
        const juce::File root (PresetFolderLayout::getEffectPresetsFolder());
        const auto factory = root.findChildFiles (juce::File::findFiles, false, "*.pre*");
        // Also guards the loop below: with no files the product would stay at 0 and the loop would
        // go on making copies.
        ASSERT_FALSE (factory.isEmpty());
        // Adds whole sets of copies while the copies number fewer than 40. With 8 presets that is
        // 4 sets, so 40 files including the originals. The number in the prefix keeps the names of
        // the sets apart.
        for (int copy = 1; copy * factory.size() < 40; ++copy)
            for (const auto& file : factory)
                ASSERT_TRUE (
                    file.copyFileTo (root.getChildFile ("copy" + juce::String (copy) + "-" + file.getFileName())));
        // The files were added behind the bar's back, so it has to read the folder again.
        bar().buildPanel();
    }

    juce::Component& dock() { return *bar().getDock(); }
    juce::Button& tab() { return *bar().getExpandTab(); }
};

//==============================================================================
TEST_F (PresetBarUndockedXvfb, TheProductNeverDocks)
{
    auto& b = bar();
    controller->appHasStarted();
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (PresetManager::openedTimer); }, 3000));
    EXPECT_EQ (find (*controller, "presetBarDock"), nullptr);
    EXPECT_EQ (find (*controller, "presetExpandTab"), nullptr);
    EXPECT_EQ (b.getName(), juce::String());
    EXPECT_EQ (b.getPanelComponent(), &b);

    // None of the docking calls below may move or change an undocked bar, and its expanded height
    // is simply its own 155.
    const auto before = b.getBounds();
    juce::Component dialog;
    b.collapseForOverlay (&dialog);
    b.setShowMorePresets (true, false);
    b.layoutDock();
    EXPECT_EQ (b.getBounds(), before);
    EXPECT_FALSE (b.isExpanded());
    EXPECT_FALSE (b.isListExpanded());
    EXPECT_EQ (b.getExpandedHeight(), 155);
}

TEST_F (PresetBarDockXvfb, TheControllerSlidesTheDockAndTheBarStandsOnIt)
{
    auto& b = bar();
    EXPECT_EQ (dock().getComponentID(), "presetControlComponent");
    // Closed, the dock starts at the parent's bottom edge and so lies just outside the window.
    // Opening moves it up by its own height, to y 645 in a window 800 high.
    EXPECT_EQ (sx::getBoundsExpression (dock()), "0, parent.height, left + parent.width, top + 155");
    EXPECT_FALSE (dock().isVisible());
    EXPECT_EQ (b.getParentComponent(), controller.get());
    EXPECT_FALSE (tab().isVisible()) << "closed: the tab hides";
    EXPECT_EQ (controller->getIndexOfChildComponent (&tab()), controller->getNumChildComponents() - 1)
        << "the tab ends in front once the window is built";

    open();
    EXPECT_EQ (sx::getBoundsExpression (dock()), "0, parent.height - 155, left + parent.width, top + 155");
    EXPECT_EQ (b.getBounds(), dock().getBounds());
    EXPECT_TRUE (tab().isVisible());
    EXPECT_EQ (tab().getBounds(), juce::Rectangle<int> (b.getX() + b.getWidth() / 2 - 30, b.getY() - 14, 60, 14));

    // The Part's case with the real canvas: its top 400 above the dock's bottom.
    auto* canvas = controller->getCanvasComponent();
    ASSERT_NE (canvas, nullptr);
    ASSERT_EQ (canvas->getParentComponent(), controller.get());
    // Without this the dock could be put back by its expression. The test needs its bottom exactly
    // 400 below the canvas top, whatever height the parts above the canvas have.
    dock().setPositioner (nullptr);
    dock().setBounds (0, canvas->getY() + 400 - 155, 1280, 155);
    // The room is counted from the canvas top: 400 less 14 for the tab leaves 386, enough for 28 +
    // 3 * 115 + 9 = 382. The bar then reaches 382 - 155 = 227 above the dock.
    EXPECT_EQ (b.getExpandedHeight(), 382);
    b.setShowMorePresets (true, false);
    EXPECT_EQ (b.getHeight(), 382);
    EXPECT_EQ (dock().getY() - b.getY(), 227);
}

TEST_F (PresetBarDockXvfb, TabClickRunsTheExpansionAndTheGridFillsTheDocument)
{
    auto& b = bar();
    withPhotoAndPresets (true);
    open();
    auto& list = *b.getPresetList();
    ASSERT_GT ((int) list.getThumbnailButtons().size(), 8);
    EXPECT_EQ (thumbnailRows (list), 1);

    // Attached after opening, so the log holds the heights of the expansion and none from the
    // opening slide.
    HeightLog log (b);
    UiDriver driver;
    driver.click (tab(), { 30, 7 });
    EXPECT_TRUE (b.isTimerRunning (PresetManager::expandAnimationTimer));
    EXPECT_TRUE (b.isRaised());
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (PresetManager::expandAnimationTimer); }, 3000));

    const int full = b.getExpandedHeight();
    // A jump straight to full size would log a single height. Together with the sorted check,
    // which allows repeats, this shows a growth in several steps that never shrinks on the way.
    ASSERT_GE (log.heights.size(), 2u) << "grown in steps";
    EXPECT_TRUE (std::is_sorted (log.heights.begin(), log.heights.end()));
    EXPECT_EQ (log.heights.back(), full);
    EXPECT_EQ (b.getBounds().getBottom(), dock().getBounds().getBottom());
    EXPECT_GE (b.getY() - 14, controller->getCanvasComponent()->getY()) << "the tab stays below the top bar";
    // The list must really flow into several rows and not just become taller. After the collapse
    // it has to be back to one.
    EXPECT_GT (thumbnailRows (list), 1);
    EXPECT_EQ (list.getBounds().getBottom(), full) << "the grid reaches the bar's bottom";
    EXPECT_EQ (dynamic_cast<SxExpandTabButton&> (tab()).arrowUp, false);
    EXPECT_EQ (tab().getTooltip(), "Show fewer presets");
    // The pointer leaves the grid, so no hover preview covers it.
    driver.move (*controller, { 400, 10 });
    pumpFor (100);
    EXPECT_TRUE (writeSnapshot (*window, "dock-expanded.png", "presets").existsAsFile());

    driver.click (tab(), { 30, 7 });
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (PresetManager::expandAnimationTimer); }, 3000));
    EXPECT_EQ (b.getBounds(), dock().getBounds());
    EXPECT_FALSE (b.isListExpanded());
    EXPECT_EQ (thumbnailRows (list), 1);
    EXPECT_EQ (list.getBounds(), juce::Rectangle<int> (0, 28, b.getWidth(), 128));
    // A higher child index is nearer the front, so the tab must still lie over the bar once the
    // old order is restored.
    EXPECT_LT (controller->getIndexOfChildComponent (&b), controller->getIndexOfChildComponent (&tab()));
    driver.move (*controller, { 400, 10 });
    settle();
    pumpFor (100);
    EXPECT_TRUE (writeSnapshot (*window, "dock-collapsed.png", "presets").existsAsFile());
}

TEST_F (PresetBarDockXvfb, APresetChosenWhileExpandedLoadsOnceCollapsed)
{
    auto& b = bar();
    withPhotoAndPresets();
    open();

    b.setShowMorePresets (true, false);
    // Choosing while expanded does not load at once. The path is kept, the bar starts to collapse,
    // and the controller hears of it when the collapse is over.
    b.presetChosen ("/one.pre");
    EXPECT_EQ (b.getPendingPresetPath(), "/one.pre");
    EXPECT_TRUE (b.isTimerRunning (PresetManager::expandAnimationTimer)) << "collapsing";
    EXPECT_TRUE (controller->chosen.isEmpty());

    // A tab click while the preset waits is ignored.
    b.buttonClicked (&tab());
    // Had the click counted, the bar would have opened again and the waiting preset would have
    // been held up.
    EXPECT_FALSE (b.isExpanded());

    ASSERT_TRUE (pumpUntil ([&] { return ! controller->chosen.isEmpty(); }, 3000));
    pumpFor (100);
    // Checked after a further 100 ms, so a second load of the same preset would show up here.
    EXPECT_EQ (controller->chosen, juce::StringArray ("/one.pre"));
    EXPECT_EQ (b.getBounds(), dock().getBounds());
    EXPECT_TRUE (b.getPendingPresetPath().isEmpty());

    // Chosen while the expansion still runs: it waits for the collapse that follows.
    b.setShowMorePresets (true, true);
    b.presetChosen ("/two.pre");
    // The first animation is still running, so the list of chosen presets must not have grown yet.
    EXPECT_TRUE (controller->chosen.size() == 1);
    ASSERT_TRUE (pumpUntil ([&] { return controller->chosen.size() == 2; }, 3000));
    pumpFor (100);
    EXPECT_EQ (controller->chosen, (juce::StringArray { "/one.pre", "/two.pre" }));
    EXPECT_FALSE (b.isExpanded());

    // Collapsed, a choice loads at once.
    b.presetChosen ("/three.pre");
    // Read without running the message loop, so the call itself has to hand the preset over.
    EXPECT_EQ (controller->chosen.size(), 3);
}

TEST_F (PresetBarDockXvfb, OverlaysCollapseUnlessTheyAreCallOutsOrTheBarsOwn)
{
    auto& b = bar();
    withPhotoAndPresets();
    open();
    b.setShowMorePresets (true, false);
    ASSERT_TRUE (b.isExpanded());

    juce::Label content ("content", "A call-out");
    content.setSize (120, 40);
    {
        // The inner block destroys the call-out before the checks go on, while its content,
        // declared outside, is still alive.
        juce::CallOutBox box (content, { 600, 300, 10, 10 }, controller.get());
        b.collapseForOverlay (&box);
        EXPECT_TRUE (b.isExpanded()) << "a call-out leaves it";
    }
    // The casts give the three values one type, which the braced list needs. The bar, its own list
    // and a null overlay must all leave the expansion open.
    for (auto* own : { (juce::Component*) &b, (juce::Component*) b.getPresetList(), (juce::Component*) nullptr })
    {
        b.collapseForOverlay (own);
        EXPECT_TRUE (b.isExpanded());
    }

    // A dialog through the controller's modal panel collapses it at once.
    juce::Component dialog ("namingDialog");
    controller->addAndMakeVisible (dialog);
    dialog.setBounds (400, 300, 300, 100);
    // The checks below come before the message loop runs again, so the bar must already be
    // collapsed when this call returns.
    controller->beginModalPanel (&dialog, 0);
    EXPECT_FALSE (b.isExpanded());
    EXPECT_EQ (b.getExpandFraction(), 0.0f);
    EXPECT_EQ (b.getBounds(), dock().getBounds());
    EXPECT_FALSE (b.isRaised());
    EXPECT_EQ (dynamic_cast<SxExpandTabButton&> (tab()).arrowUp, true);
    // The bar shrinks at once, but its list goes back to one row later, on this timer. That is why
    // the list is waited for while the bar is checked straight away.
    EXPECT_TRUE (b.isTimerRunning (PresetManager::listRelayoutTimer));
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isListExpanded(); }, 2000));
    controller->endModalPanel (&dialog);

    // A wizard collapses it too, and a preset waiting for the collapse then loads.
    controller->enableControls();
    b.setShowMorePresets (true, false);
    b.presetChosen ("/waiting.pre");
    juce::Component wizard ("wizard");
    controller->beginWizard (&wizard);
    EXPECT_FALSE (b.isTimerRunning (PresetManager::expandAnimationTimer));
    // The wizard cuts the animation short, so its end cannot load the preset. A timer of its own
    // does so after beginWizard has returned.
    EXPECT_TRUE (b.isTimerRunning (PresetManager::pendingPresetTimer));
    ASSERT_TRUE (pumpUntil ([&] { return ! controller->chosen.isEmpty(); }, 2000));
    EXPECT_EQ (controller->chosen, juce::StringArray ("/waiting.pre"));
    controller->endWizard (&wizard);
}

TEST_F (PresetBarDockXvfb, AWindowResizeRelaysTheExpandedGridOnceDeleteModeEnds)
{
    auto& b = bar();
    withPhotoAndPresets();
    open();
    b.setShowMorePresets (true, true);
    // 40 ms is well within the 200 ms of the expansion, so the resize below meets a bar that is
    // still growing.
    pumpFor (40);

    // Mid-animation: the animation ends in the new layout.
    controller->setSize (1100, 700);
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (PresetManager::expandAnimationTimer); }, 3000));
    pumpUntil ([&] { return ! b.isTimerRunning (PresetManager::listRelayoutTimer); }, 2000);
    EXPECT_EQ (dock().getBounds(), juce::Rectangle<int> (0, 700 - 155, 1100, 155));
    // The expected height is asked for again after the resize, because the room above the dock is
    // different in the smaller window. The bar must have the new height and not the one its
    // animation set out for.
    EXPECT_EQ (b.getBounds(),
               juce::Rectangle<int> (0, dock().getBottom() - b.getExpandedHeight(), 1100, b.getExpandedHeight()));
    EXPECT_EQ (tab().getBounds().getCentreX(), b.getBounds().getCentreX());

    // In delete mode the relayout waits.
    auto& list = *b.getPresetList();
    list.toggleDeleteMode();
    ASSERT_TRUE (list.isDeleteModeActive());
    controller->setSize (1200, 760);
    pumpFor (300);
    // The timer is still running after 300 ms, so the relayout is put off while delete mode lasts,
    // not dropped. Leaving the mode lets it finish.
    EXPECT_TRUE (b.isTimerRunning (PresetManager::listRelayoutTimer));
    list.toggleDeleteMode();
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isTimerRunning (PresetManager::listRelayoutTimer); }, 2000));
    // The list takes the width of the second resize, which shows that the delayed relayout used
    // the current size.
    EXPECT_EQ (list.getWidth(), 1200);
    EXPECT_EQ (b.getBounds().getBottom(), 760);
    EXPECT_TRUE (b.isExpanded());
}

TEST_F (PresetBarDockXvfb, ClosingTheWindowMidAnimationIsSafe)
{
    auto& b = bar();
    withPhotoAndPresets();
    open();
    settle();
    // Clears alerts that are still open, so that none is left over when the window and the
    // controller go.
    deleteUnansweredAlerts (*controller);
    b.setShowMorePresets (true, true);
    pumpFor (40);
    // Makes sure the case is the intended one: had the animation already ended, the deletion below
    // would test nothing.
    ASSERT_TRUE (b.isTimerRunning (PresetManager::expandAnimationTimer));
    window.reset();
    // The window goes before the controller. From here on the reference to the bar must not be
    // used.
    controller.reset();
    // Runs the message loop once more, so that a timer or message still aimed at the deleted bar
    // would have its chance to fire inside the test.
    pumpFor (50);
}
} // namespace tessaly::test
