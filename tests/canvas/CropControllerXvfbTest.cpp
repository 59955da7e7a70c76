// The crop panel in a real call-out in the test host's window, with real input: Escape cancels, Apply
// reports, a corner drag reshapes the frame.

#include "CanvasTestSupport.h"

#include "canvas/CropController.h"
#include "canvas/CropInsideComponent.h"
#include "imaging/SxImageLoading.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit_support/DesktopHostTest.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
// The fixture opens the crop in a call-out inside a real window, and the tests send it key
// presses, clicks and drags through the ui helper. What they cause comes back through the message
// loop to this owner, which notes the sender and, for the call-out's dismissal, deletes call-out
// and panel. Hence the tests pump the loop until a name arrives before they check. When the host
// could not start, SetUp builds nothing and each test returns at once.
struct Owner : public SxControlChangedCallback
{
    void controlChanged (juce::Component* sender) override
    {
        names.add (sender == nullptr ? juce::String ("null") : sender == callOut.get() ? "callOut" : sender->getName());

        if (sender != nullptr && sender == callOut.get())
        {
            callOut.reset();
            panel.reset();
        }
    }

    juce::StringArray names;
    std::unique_ptr<SxCallOutBox> callOut;
    std::unique_ptr<CropController> panel;
};

class CropControllerXvfb : public DesktopHostTest
{
protected:
    void SetUp() override
    {
        DesktopHostTest::SetUp();
        // Stopping here leaves panel and call-out null, which is why each test asks startedUp
        // again before it touches them.
        if (! startedUp())
            return;

        source = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (getPhoto ("coffee.png").getFullPathName()));
        main->addAndMakeVisible (anchor);
        anchor.setBounds (300, 40, 60, 24);
        pumpFor (50);

        // As the controller opens the crop.
        owner.panel = std::make_unique<CropController>();
        owner.panel->sourceImage = source.get();
        owner.panel->owner = &owner;
        owner.panel->setSize (360, 420);
        owner.panel->buildUserInterface();

        auto* window = host->getMainWindow();
        owner.callOut = std::make_unique<SxCallOutBox> (
            *owner.panel, window->getLocalArea (&anchor, anchor.getLocalBounds()), window, false);
        owner.callOut->backgroundOpacity = 1.0f;
        owner.callOut->closeCallback = &owner;
        host->beginModalPanel (owner.callOut.get(), 0);
        // The panel gets the focus some time after it is shown, and a key sent earlier could miss
        // it. The wait ends at its limit without failing, so the Escape test asserts the focus
        // itself.
        pumpUntil ([this] { return owner.panel->isShowing() && owner.panel->hasKeyboardFocus (false); }, 500);
    }

    void TearDown() override
    {
        // Needed after tests that leave the crop open, such as Apply and the drag. The call-out
        // goes before the panel it refers to, and both go before the base class shuts down.
        owner.callOut.reset();
        owner.panel.reset();
        if (main != nullptr)
            main->removeAllChildren();
        DesktopHostTest::TearDown();
    }

    CanvasTestHost canvasHost;
    SxImageRef<SxImageRgbaBytes> source;
    juce::Component anchor;
    Owner owner;
};
} // namespace

TEST_F (CropControllerXvfb, ARealEscapeReachesTheFocusedPanelAndClosesTheCrop)
{
    if (! startedUp())
        return;

    ASSERT_TRUE (owner.panel->hasKeyboardFocus (false)) << "the panel takes the keyboard focus when shown";

    ui.key (*owner.panel, juce::KeyPress (juce::KeyPress::escapeKey));
    pumpUntil ([this] { return ! owner.names.isEmpty(); }, 500);

    EXPECT_EQ (owner.names, juce::StringArray ({ "callOut" }));
    EXPECT_EQ (owner.callOut, nullptr);
    EXPECT_EQ (owner.panel, nullptr);
    EXPECT_EQ (canvasHost.cropAppliedCount, 0);
    EXPECT_EQ (host->countCalls ("endModalPanel"), 1);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F (CropControllerXvfb, ARealClickOnApplyReportsApply)
{
    if (! startedUp())
        return;

    auto* apply = owner.panel->getApplyButton();
    ui.click (*apply, apply->getLocalBounds().getCentre());
    pumpUntil ([this] { return ! owner.names.isEmpty(); }, 500);

    EXPECT_EQ (owner.names, juce::StringArray ({ "applyButton" }));
    EXPECT_EQ (canvasHost.cropAppliedCount, 1);
    ASSERT_NE (owner.panel, nullptr) << "Apply leaves closing to the owner";
}

TEST_F (CropControllerXvfb, ARealCornerDragReshapesTheFrame)
{
    if (! startedUp())
        return;

    auto* picture = owner.panel->getCropPicture();
    const auto before = picture->getCropRect();
    // Truncated to whole pixels, the point is less than 1 px from the true corner on each axis,
    // well within the 20 px that picks a corner. The dragged corner goes to the pointer itself, so
    // corner - 80 and corner - 50 are where the frame should end.
    const juce::Point<int> corner ((int) before.right, (int) before.bottom);

    ui.pressDragRelease (*picture, corner, corner - juce::Point<int> (80, 50));
    pumpFor (30);

    const auto after = picture->getCropRect();
    EXPECT_EQ (after.left, before.left);
    EXPECT_EQ (after.top, before.top);
    EXPECT_NEAR (after.right, (float) (corner.x - 80), 1.0f);
    EXPECT_NEAR (after.bottom, (float) (corner.y - 50), 1.0f);
    EXPECT_EQ (picture->getDragMode(), CropInsideComponent::bottomRightCorner);
    EXPECT_TRUE (owner.names.isEmpty()) << "a drag reports nothing";
}
