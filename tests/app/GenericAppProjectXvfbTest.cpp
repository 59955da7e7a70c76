// The open-project question as the product shows it: the framework's box over a real window.

#include "ControllerTestSupport.h"

#include "app/SettingsContainer.h"
#include "imaging/SxSettingsKeys.h"
#include "toolkit_support/UiDriver.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
// Walks JUCE's stack of modal components and gives back the first one that is an AlertWindow. It
// returns null when there is none, so a caller can poll it until the box appears.
juce::AlertWindow* findModalBox()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (i)))
            return box;
    return nullptr;
}
} // namespace

using GenericAppProjectXvfb = ControllerTest;

TEST_F (GenericAppProjectXvfb, CancelClosesTheRealQuestionAndChangesNothing)
{
    TESSALY_REQUIRE_DISPLAY();

    TessalyAppComponent controller;
    controller.initialise();
    controller.setSize (800, 600);
    DesktopWindow window (controller);
    ASSERT_TRUE (pumpUntil ([&] { return window.getPeer() != nullptr && controller.isShowing(); }, 5000));
    openPhoto (controller);
    // The open original is 64 x 48 and the image saved in the project is 30 x 20, so a width of 64
    // at the end shows that the project's image did not replace it.
    controller.originalImage = new SxImageRgbaBytes (64, 48);
    auto* original = controller.originalImage;

    SxPropertySet body;
    SxImageRgbaBytes (30, 20).saveToPropertySet (body, "ORIG_IMAGE", false);
    juce::MemoryOutputStream out;
    SettingsContainer::writeShortContainer (out, body, false);
    const auto file = home.getChildFile ("asked.jhp");
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    SxSettingsKeys::freshProject.write (*controller.getAppSettingsFile(), false);

    controller.openProjectAskingToSave (file);

    juce::AlertWindow* box = nullptr;
    // The assignment inside the condition keeps the box that ended the wait, and the null test
    // comes first because early polls may find no box.
    ASSERT_TRUE (pumpUntil ([&] { return (box = findModalBox()) != nullptr && box->isShowing(); }, 3000));
    EXPECT_EQ (box->getName(), "Unsaved Changes");

    juce::Button* cancel = nullptr;
    juce::StringArray buttons;
    for (auto* child : box->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child))
        {
            buttons.add (b->getButtonText());
            if (b->getButtonText() == "Cancel")
                cancel = b;
        }
    EXPECT_EQ (buttons, juce::StringArray ("Open", "Cancel"));
    ASSERT_NE (cancel, nullptr);

    UiDriver ui;
    ui.click (*cancel, cancel->getLocalBounds().getCentre());
    // A SafePointer turns null when its component is deleted, so the wait below accepts a box that
    // is deleted as well as one that is just hidden.
    juce::Component::SafePointer<juce::Component> safeBox (box);
    ASSERT_TRUE (pumpUntil ([&] { return safeBox == nullptr || ! safeBox->isShowing(); }, 3000));
    // Gives messages posted by the closing box time to run, so a late open would show in the
    // checks below.
    pumpFor (50);

    EXPECT_EQ (controller.originalImage, original);
    EXPECT_EQ (controller.originalImage->width, 64);
    EXPECT_TRUE (SxSettingsKeys::imagePath.read (*controller.getAppSettingsFile()).isEmpty());
}
