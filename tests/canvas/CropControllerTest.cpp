// The crop panel without a display: its children as built, restoring and reading the crop, Apply, and
// Escape, which cancels through the real call-out around the panel.

#include "CanvasTestSupport.h"

#include "canvas/CancelCropDialogMessage.h"
#include "canvas/CropController.h"
#include "canvas/CropInsideComponent.h"
#include "harness/TestHarness.h"
#include "imaging/SxImageLoading.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorComponent.h"
#include "toolkit/SxScrollingSegmentController.h"
#include "toolkit_support/RecordingHost.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
// A crop panel is built in memory around a photo and driven by direct calls; its effects are read
// from its children, its picture and what its owner records. PanelScene wires panel, hosts and
// owner together, and openCallOut adds the call-out, whose dismissal reaches the owner's
// controlChanged and there deletes both. An Escape taken by the panel is reported through the
// message loop, so those tests run the loop before they look at the owner. The two counters
// outlive the objects they count and are zeroed by PanelScene's constructor, so a test sees the
// deletions of its own scene.
int panelsDeleted = 0;
int callOutsDeleted = 0;

struct CountedPanel : public CropController
{
    ~CountedPanel() override { ++panelsDeleted; }
};

struct CountedCallOut : public SxCallOutBox
{
    using SxCallOutBox::SxCallOutBox;
    ~CountedCallOut() override { ++callOutsDeleted; }
};

/** The main controller's side of the crop flow: on the call-out's report it deletes the call-out and
    the panel; it records every sender. */
struct RecordingOwner : public SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override
    {
        // Recorded before the deletions below, which destroy the sender when it is the call-out.
        // The name is copied now for the same reason; afterwards the tests use the stored pointer
        // for comparing addresses and do not follow it.
        senders.push_back (sender);
        names.add (sender != nullptr ? sender->getName() : juce::String ("null"));
        // Samples the hook's count at the moment of the report: 1 after Apply shows that the hook
        // had already run, which the count read at the end of a test could not tell. Without a
        // host the entry is -1.
        cropAppliedAtReport.push_back (host != nullptr ? host->cropAppliedCount : -1);

        // Until a call-out is opened callOut.get() is null, so a null sender would compare equal
        // to it and delete the panel; the first condition rules that out.
        if (sender != nullptr && sender == callOut.get())
        {
            // The call-out was constructed around a reference to the panel and is its parent, so
            // it goes first and does not outlive what it refers to.
            callOut.reset();
            panel.reset();
        }
    }

    std::vector<juce::Component*> senders;
    juce::StringArray names;
    std::vector<int> cropAppliedAtReport;
    CanvasTestHost* host = nullptr;
    std::unique_ptr<CountedCallOut> callOut;
    std::unique_ptr<CountedPanel> panel;
};

/** A built panel of 360 x 420 showing coffee.png (or the given source), owned by the recording owner. */
struct PanelScene
{
    explicit PanelScene (SxImageRef<SxImageRgbaBytes> image = {})
    {
        // A null reference selects the default photo. An image of 0 x 0 pixels is not null, so it
        // passes through unchanged, which is how the test of a source without pixels gets its
        // scene.
        source = image != nullptr
                     ? std::move (image)
                     : SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (getPhoto ("coffee.png").getFullPathName()));
        owner.host = &canvasHost;
        owner.panel = std::make_unique<CountedPanel>();
        owner.panel->sourceImage = source.get();
        owner.panel->owner = &owner;
        owner.panel->setSize (360, 420);
        // Source, owner and size must be in place by now: the build evaluates the children's
        // bounds from the panel's 360 x 420 and lays out the picture from the source, and tests
        // check both straight after construction.
        owner.panel->buildUserInterface();
        parent.setSize (800, 600);
        // Zeroed last, so that a test building several scenes in turn, such as the loop over
        // modified Escapes, can expect exactly 1 in each pass.
        panelsDeleted = callOutsDeleted = 0;
    }

    // Left to the members' own destruction, the panel would go before the call-out, because it is
    // declared after it in RecordingOwner. The explicit resets turn that round, and do nothing
    // when the owner has already deleted both.
    ~PanelScene()
    {
        owner.callOut.reset();
        owner.panel.reset();
    }

    /** Shows the panel in a call-out as the controller does and registers it as the modal panel. */
    void openCallOut()
    {
        // The call-out takes the panel by reference and becomes its parent component, while
        // owner.panel keeps the ownership; closing the crop therefore means deleting two objects.
        owner.callOut =
            std::make_unique<CountedCallOut> (*owner.panel, juce::Rectangle<int> (380, 10, 40, 20), &parent, false);
        owner.callOut->backgroundOpacity = 1.0f;
        // Makes the owner the receiver of the call-out's dismissal, with the call-out as sender.
        // That sender is what controlChanged matches before it deletes anything.
        owner.callOut->closeCallback = &owner;
        toolkitHost.beginModalPanel (owner.callOut.get(), 0);
        // Forgets the calls made while opening, so that countCalls afterwards counts what closing
        // the panel caused.
        toolkitHost.calls.clear();
    }

    CropController& panel() { return *owner.panel; }

    juce::Component* child (const juce::String& name)
    {
        for (auto* c : panel().getChildren())
            if (c->getName() == name)
                return c;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the hosts, the parent and the image outlast the
    // owner and whatever it still holds.
    RecordingHost toolkitHost;
    CanvasTestHost canvasHost;
    juce::Component parent;
    SxImageRef<SxImageRgbaBytes> source;
    RecordingOwner owner;
};
} // namespace

//==============================================================================
TEST (CropController, TheUserInterfaceIsBuiltAsTheChildrenAndBoundsGiven)
{
    PanelScene scene;
    auto& panel = scene.panel();
    const auto children = panel.getChildren();
    // An assertion rather than an expectation, since the checks below index children 0 to 5. The
    // order matters too: JUCE paints children from first to last, so the background must be the
    // first for the rest to show over it.
    ASSERT_EQ (children.size(), 6);

    EXPECT_TRUE (panel.getName().isEmpty());
    EXPECT_TRUE (panel.isOpaque());
    EXPECT_TRUE (panel.getWantsKeyboardFocus());

    auto* background = dynamic_cast<SxColorComponent*> (children[0]);
    ASSERT_NE (background, nullptr);
    EXPECT_EQ (background->getColorValue(), 0x202020ffu);
    EXPECT_TRUE (background->isOpaque());
    EXPECT_EQ (sx::getBoundsExpression (*background), "0, 0, left + parent.width, top+parent.height");
    EXPECT_EQ (background->getBounds(), panel.getLocalBounds());

    auto* titleBar = dynamic_cast<SxColorComponent*> (children[1]);
    ASSERT_NE (titleBar, nullptr);
    EXPECT_EQ (titleBar->getColorValue(), 0x484848ffu);
    EXPECT_EQ (sx::getBoundsExpression (*titleBar), "0, 0, left + parent.width, top + 26");
    EXPECT_EQ (titleBar->getBounds(), juce::Rectangle<int> (0, 0, 360, 26));

    auto* title = dynamic_cast<juce::Label*> (children[2]);
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getName(), "presetEffectTitleLabel");
    EXPECT_EQ (title->getText(), "Crop");
    EXPECT_EQ (title->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
    EXPECT_FLOAT_EQ (title->getFont().getHeight(), 14.0f);
    EXPECT_EQ (title->getJustificationType(), juce::Justification::centred);
    // The four parts are left, top, right and bottom. With a parent 360 wide: left = 180 - 95 =
    // 85, right = 85 + 190, top = 3 and bottom = 3 + 23, which gives the bounds checked next.
    EXPECT_EQ (sx::getBoundsExpression (*title), "(parent.width / 2) - (width / 2), 3, left + 190, top + 23");
    EXPECT_EQ (title->getBounds(), juce::Rectangle<int> (85, 3, 190, 23));

    auto* apply = panel.getApplyButton();
    ASSERT_EQ (children[3], apply);
    EXPECT_EQ (apply->getName(), "applyButton");
    EXPECT_TRUE (apply->isEnabled());
    // In the 360 x 420 panel this works out as left = 180 - 46 = 134 and top = 420 - 31 - 10 + 1 =
    // 380, with a size of 92 x 31.
    EXPECT_EQ (sx::getBoundsExpression (*apply),
               "(parent.width / 2) - (width / 2), parent.height - 31 - 10 + 1, left + 92, top + 31");
    EXPECT_EQ (apply->getBounds(), juce::Rectangle<int> (134, 380, 92, 31));
    EXPECT_EQ (apply->getNormalImage().getWidth(), 194);
    ASSERT_EQ (apply->getNumChildComponents(), 1);
    auto* caption = dynamic_cast<juce::Label*> (apply->getChildComponent (0));
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getName(), "cancelImageListLabel");
    EXPECT_EQ (caption->getText(), "Apply");
    EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 12.0f);
    EXPECT_EQ (caption->findColour (juce::Label::textColourId), juce::Colour (250, 250, 250));
    EXPECT_EQ (caption->getWidth(), 190);
    EXPECT_EQ (caption->getHeight(), 23);
    // The caption is 190 wide on a button of 92, so it hangs over by 49 on both sides. Comparing
    // the centres, (46, 15) for both, checks the placing without spelling out a negative left
    // edge.
    EXPECT_EQ (caption->getBounds().getCentre(), apply->getLocalBounds().getCentre());
    // Both start as true, so a false afterwards must come from the call. With clicks on itself
    // switched off, the caption lets a press on the word through to the button beneath.
    bool childClicks = true, selfClicks = true;
    caption->getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);

    auto* segment = panel.getAspectSegment();
    ASSERT_EQ (children[4], segment);
    EXPECT_EQ (segment->style, 1);
    EXPECT_EQ (segment->segmentWidth, 100);
    EXPECT_EQ (segment->captions, juce::StringArray ({ "Custom", "Square" }));
    EXPECT_EQ (segment->callback, &panel);
    EXPECT_TRUE (segment->clicksEnabled);
    // Top = 420 - 76 = 344 and bottom = 371, which leaves 9 px above the Apply button at 380.
    EXPECT_EQ (sx::getBoundsExpression (*segment), "0, parent.height - 76, left + parent.width, top + 27");
    EXPECT_EQ (segment->getBounds(), juce::Rectangle<int> (0, 344, 360, 27));

    auto* picture = panel.getCropPicture();
    ASSERT_EQ (children[5], picture);
    EXPECT_FALSE (picture->isOpaque());
    // Width = 360 - 8 = 352 and height = 420 - 106 = 314, so the picture starts just under the 26
    // px title bar and ends at 341, 3 px above the segment.
    EXPECT_EQ (sx::getBoundsExpression (*picture), "4, 27, left+parent.width - 8, top + parent.height - (79 + 27)");
    EXPECT_EQ (picture->getBounds(), juce::Rectangle<int> (4, 27, 352, 314));
    EXPECT_TRUE (picture->isLaidOut());
}

TEST (CropController, SetCropRectangleSelectsTheSegmentSetsTheModeThenTheRectangle)
{
    PanelScene scene;
    auto& panel = scene.panel();

    // Choosing Square centres a new frame, so the panel has to set the mode before the rectangle;
    // the other way round the stored frame would be lost. The rectangle is then placed as given
    // and not bent to the mode's ratio, which is why the same four numbers are expected back.
    panel.setCropRectangle ({ 0.1f, 0.2f, 0.5f, 0.6f }, 1);
    EXPECT_EQ (panel.getAspectSegment()->getSelectedIndex(), 1);
    EXPECT_EQ (panel.getAspectSegment()->captions[panel.getAspectSegment()->getSelectedIndex()], "Square");

    // Starts at a value the panel was not given, so that reading 1 below proves getCropRectangle
    // wrote the mode.
    int mode = -1;
    const auto r = panel.getCropRectangle (mode);
    EXPECT_EQ (mode, 1);
    EXPECT_NEAR (r.left, 0.1f, 1e-5f);
    EXPECT_NEAR (r.top, 0.2f, 1e-5f);
    // The area has fractional sides: the right and bottom come back within a pixel's fraction.
    EXPECT_NEAR (r.right, 0.5f, 5e-3f);
    EXPECT_NEAR (r.bottom, 0.6f, 5e-3f);

    // A stored rectangle of zeros (none stored) keeps the centred frame of the mode.
    panel.setCropRectangle ({ 0, 0, 0, 0 }, 1);
    const auto square = panel.getCropPicture()->getCropRect();
    // The centred Square frame is 0.8 of the area's height less one pixel, and its width is the
    // matching share of the area's width less one pixel. In whole pixels the two sides can
    // therefore differ by a fraction, which the tolerance of 1.5 allows.
    EXPECT_NEAR ((square.right - square.left) - (square.bottom - square.top), 0.0f, 1.5f) << "a square frame";

    // A click on "Custom" reaches the picture through segmentChanged.
    panel.getAspectSegment()->buttonClicked (panel.getAspectSegment()->segments[0]);
    EXPECT_EQ (panel.getCropPicture()->getAspectMode(), 0);
    EXPECT_EQ (panel.getCropPicture()->getCropRect(), square) << "Custom keeps the frame";
    // The segment has captions for modes 0 and 1 alone, yet the panel hands a mode without a
    // segment on to the picture unchanged.
    panel.setAspectMode (6);
    EXPECT_EQ (panel.getCropPicture()->getAspectMode(), 6);
}

TEST (CropController, ApplyCallsTheHostHookFirstThenTellsTheOwner)
{
    PanelScene scene;
    scene.panel().buttonClicked (scene.panel().getApplyButton());

    EXPECT_EQ (scene.canvasHost.cropAppliedCount, 1);
    ASSERT_EQ (scene.owner.senders.size(), 1u);
    EXPECT_EQ (scene.owner.senders[0], scene.panel().getApplyButton());
    EXPECT_EQ (scene.owner.names[0], "applyButton") << "the button keeps its name";
    EXPECT_EQ (scene.owner.cropAppliedAtReport[0], 1) << "the hook ran before the owner heard";

    // Another button is reported without the hook.
    juce::TextButton other ("otherButton");
    scene.panel().buttonClicked (&other);
    EXPECT_EQ (scene.canvasHost.cropAppliedCount, 1);
    EXPECT_EQ (scene.owner.names[1], "otherButton");
}

//==============================================================================
TEST (CropController, EscapeClosesTheCallOutAsAnOutsideClickDoesAndTheOwnerDeletesBothOnce)
{
    PanelScene scene;
    scene.openCallOut();
    ASSERT_EQ (scene.panel().getParentComponent(), scene.owner.callOut.get());
    // Kept because owner.callOut is null by the time of the comparison; the pointer serves as an
    // address to compare and is not followed after the loop has run.
    auto* callOut = scene.owner.callOut.get();

    // True means the key is used up, so JUCE does not offer it to the call-out as well, which
    // would close the crop a second time.
    EXPECT_TRUE (scene.panel().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // The owner deletes the panel when it hears of the dismissal. Were it told inside keyPressed,
    // the panel would be destroyed while its own method was still running.
    EXPECT_TRUE (scene.owner.senders.empty()) << "the owner hears after the key event";
    EXPECT_EQ (scene.panel().getParentComponent(), callOut) << "the panel stays in its call-out";

    // Delivers the message that the key press posted; until the loop runs, nothing has been
    // closed.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    ASSERT_EQ (scene.owner.senders.size(), 1u);
    EXPECT_EQ (scene.owner.senders[0], callOut) << "the call-out's dismissal, never the Apply button";
    EXPECT_FALSE (scene.owner.names.contains ("applyButton"));
    EXPECT_FALSE (scene.owner.names.contains ("cropCancel"));
    EXPECT_EQ (scene.canvasHost.cropAppliedCount, 0);
    EXPECT_EQ (scene.toolkitHost.countCalls ("endModalPanel"), 1);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (callOutsDeleted, 1);
    EXPECT_EQ (panelsDeleted, 1);
    EXPECT_EQ (scene.owner.panel, nullptr);
}

TEST (CropController, ModifiedEscapeAndOtherKeysAreLeftToTheCallOutWhichCancelsTheSameWay)
{
    const std::pair<const char*, juce::KeyPress> passedOn[] = {
        { "Shift+Escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0) },
        { "Ctrl+Escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::ctrlModifier, 0) },
        { "Alt+Escape", juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::altModifier, 0) },
    };

    for (const auto& [what, key] : passedOn)
    {
        SCOPED_TRACE (what);
        PanelScene scene;
        scene.openCallOut();
        auto* callOut = scene.owner.callOut.get();

        EXPECT_FALSE (scene.panel().keyPressed (key));
        // Gives a wrongly posted message the chance to arrive, so that the empty list below really
        // means none was posted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_TRUE (scene.owner.senders.empty()) << "the panel posted nothing";

        // The framework hands an unused key to the parent: the call-out closes itself.
        EXPECT_TRUE (callOut->keyPressed (key));
        // No loop runs between the key and this check: unlike the panel, the call-out reports
        // within its own keyPressed.
        ASSERT_EQ (scene.owner.senders.size(), 1u);
        EXPECT_EQ (scene.owner.senders[0], callOut);
        EXPECT_EQ (scene.toolkitHost.countCalls ("endModalPanel"), 1);
        EXPECT_EQ (callOutsDeleted, 1);
        EXPECT_EQ (panelsDeleted, 1);
        EXPECT_EQ (scene.canvasHost.cropAppliedCount, 0);
    }

    PanelScene scene;
    // Return is among the keys the panel declines, so it is no shortcut for Apply here.
    for (const auto& key : { juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::returnKey),
                             juce::KeyPress (juce::KeyPress::spaceKey) })
        EXPECT_FALSE (scene.panel().keyPressed (key)) << key.getTextDescription();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (scene.owner.senders.empty());
}

TEST (CropController, EscapeWithoutACallOutTellsTheOwnerWithThePanelAndAGonePanelTellsNobody)
{
    {
        PanelScene scene;
        auto* panel = &scene.panel();
        EXPECT_TRUE (panel->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // The sender is the panel itself, which is not the owner's call-out, so controlChanged
        // deletes nothing and the pointer stays valid for the comparison.
        ASSERT_EQ (scene.owner.senders.size(), 1u);
        EXPECT_EQ (scene.owner.senders[0], panel);
        EXPECT_EQ (scene.canvasHost.cropAppliedCount, 0);
    }
    {
        PanelScene scene;
        EXPECT_TRUE (scene.panel().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        // The panel goes while its cancel message is still waiting in the queue. Delivery must
        // notice that and neither touch the panel nor call the owner.
        scene.owner.panel.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_TRUE (scene.owner.senders.empty());
    }
}

TEST (CropController, ASourceWithoutPixelsShowsNothingDisablesApplyAndEscapeStillCancels)
{
    PanelScene scene (makeSxImage<SxImageRgbaBytes> (0, 0));
    EXPECT_FALSE (scene.panel().getApplyButton()->isEnabled());
    EXPECT_FALSE (scene.panel().getCropPicture()->isLaidOut());

    int mode = -1;
    // Without a lay-out there is no frame to convert, so the panel answers with the whole image, 0
    // to 1 on both axes, instead of dividing by an area of no size.
    const auto r = scene.panel().getCropRectangle (mode);
    EXPECT_EQ (r, PixelRect (0.0f, 0.0f, 1.0f, 1.0f)) << "nothing to crop away";

    scene.openCallOut();
    auto* callOut = scene.owner.callOut.get();
    EXPECT_TRUE (scene.panel().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (scene.owner.senders.size(), 1u);
    EXPECT_EQ (scene.owner.senders[0], callOut);
    EXPECT_EQ (panelsDeleted, 1);
}

//==============================================================================
// Pictures for a person to look at: snapshots/canvas/ in the build tree.

#include "toolkit_support/Snapshot.h"

TEST (CropSnapshot, CustomAndSquareFramesOverCoffee)
{
    const std::tuple<const char*, PixelRect, int> shots[] = {
        { "crop-custom.png", { 0.12f, 0.18f, 0.78f, 0.86f }, 0 },
        { "crop-square.png", { 0, 0, 0, 0 }, 1 },
    };

    for (const auto& [file, rect, mode] : shots)
    {
        SCOPED_TRACE (file);
        PanelScene scene;
        scene.panel().setCropRectangle (rect, mode);
        const auto written = writeSnapshot (scene.panel(), file, "canvas");
        ASSERT_TRUE (written.existsAsFile());

        // The frame reads over the photo: the line is white, the dimmed outside darker than the inside.
        const auto image = juce::ImageFileFormat::loadFrom (written);
        const auto frame = scene.panel().getCropPicture()->getCropRect();
        // Frame and area are in the picture's own coordinates, while the snapshot shows the whole
        // panel, so the picture's position is added to each point looked up in it.
        const auto origin = scene.panel().getCropPicture()->getPosition();
        const int midX = origin.x + (int) ((frame.left + frame.right) / 2);
        EXPECT_EQ (image.getPixelAt (midX, origin.y + (int) frame.top).getRed(), 255);
        const auto area = scene.panel().getCropPicture()->getImageArea();
        // A point 3 px in from the area's corner is outside both frames, which start at least a
        // tenth of the area further in, and it is clear of their corner handles.
        const auto outside = image.getPixelAt (origin.x + (int) area.left + 3, origin.y + (int) area.top + 3);
        // The same spot of the photo, undimmed. The display picture has 1.5 pixels for each pixel
        // of the area, so an offset of 3 becomes 4.5, truncated to 4.
        const auto inside = scene.panel().getCropPicture()->getDisplayPicture().getPixelAt (
            (int) ((area.left + 3 - area.left) * 1.5f), (int) (3 * 1.5f));
        EXPECT_LT (outside.getBrightness(), inside.getBrightness());
    }
}
