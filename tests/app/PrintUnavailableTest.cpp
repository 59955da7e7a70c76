// Printing where GTK cannot start: a child process of this test program whose display names no server.

#include "ControllerTestSupport.h"
#include "RenderTestPeer.h"
#include "ShellProcessSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

using namespace tessaly::test;

namespace
{
// The environment variable that tells the two runs of the one test apart. Only its presence
// counts: the parent runs without it, and the child gets it as "1".
constexpr const char* childMarker = "TESSALY_PRINT_UNAVAILABLE_CHILD";

/** A display number nothing listens on. */
juce::String unusedDisplay()
{
    // Takes the first number from 97 up without a socket file: with X97 present and X98 absent,
    // the result is ":98".
    for (int number = 97;; ++number)
        if (! juce::File ("/tmp/.X11-unix/X" + juce::String (number)).exists())
            return ":" + juce::String (number);
}

using PrintUnavailable = ControllerTest;
} // namespace

TEST_F (PrintUnavailable, ReportsAndChangesNothingWhenGtkCannotStart)
{
    // Without the marker this is the parent, which only starts the child and judges it. The child
    // takes the other path; if it did not, it would start a further child in turn.
    if (std::getenv (childMarker) == nullptr)
    {
        ShellProcess child;
        ASSERT_TRUE (child.start (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                                  { "--gtest_filter=PrintUnavailable.ReportsAndChangesNothingWhenGtkCannotStart" },
                                  { { childMarker, juce::String ("1") }, { "DISPLAY", unusedDisplay() } }));
        const auto status = child.waitForExit (60000);
        // Asserted before the status is dereferenced below: it is empty when no exit was seen.
        ASSERT_TRUE (status.has_value()) << child.getOutput();
        EXPECT_EQ (*status, 0) << child.getOutput();
        // The child's own checks passed (status 0) and it ran them.
        EXPECT_TRUE (child.getOutput().contains ("child reported: Printing is not available")) << child.getOutput();
        return;
    }

    // The child: a controller without a window, its display unreachable.
    TessalyAppComponent controller;
    controller.initialise();
    controller.setSize (800, 600);
    RenderTestPeer::openDocument (controller, { 300, 200 }, { 150, 100 }, {});
    controller.enableControls();
    // Kept only to compare the pointer after the print attempt.
    auto* shownBefore = controller.renderedImage;

    controller.printImage();

    EXPECT_EQ (controller.lastPrintError, "Printing is not available");
    // The parent searches for this line. The status alone would not do, as googletest also ends
    // with 0 when its filter matches no test.
    std::cerr << "child reported: " << controller.lastPrintError << std::endl;
    EXPECT_FALSE (controller.isPrinting());
    EXPECT_TRUE (controller.getControlsEnabled());
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
    EXPECT_EQ (controller.fullSizeRenderResult, nullptr);
    EXPECT_EQ (controller.renderedImage, shownBefore) << "nothing was rendered";
    // The lambda gives the child count less the alerts, so the two sides agree only with no alert:
    // five children with one alert among them would compare 5 with 4.
    EXPECT_EQ (controller.getNumChildComponents(),
               [&]
               {
                   int alerts = 0;
                   for (auto* child : controller.getChildren())
                       alerts += dynamic_cast<SxAlertComponent*> (child) != nullptr ? 1 : 0;
                   return controller.getNumChildComponents() - alerts;
               }())
        << "no alert without a window";
}
