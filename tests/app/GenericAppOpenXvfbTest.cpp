// What a person sees after opening photos in a real window: each photo under a jigsaw puzzle,
// upright and filling the canvas.

#include "OpenTestSupport.h"

#include "canvas/GenericAppDocument.h"
#include "imaging/ResourcePack.h"
#include "toolkit_support/Snapshot.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

using GenericAppOpenXvfb = OpenTest;

TEST_F (GenericAppOpenXvfb, PhotosOpenUnderAPuzzleFillingTheCanvas)
{
    TESSALY_REQUIRE_DISPLAY();

    // The puzzle's piece shapes come from the product pack, found as the program finds it.
    ScopedEnvironment pack ("TESSALY_RESOURCE_PACK", juce::String (TESSALY_PRODUCT_PACK_FILE));
    resetResourceIndex();
    auto& c = start();
    c.setSize (1280, 800);
    DesktopWindow window (c);
    ASSERT_TRUE (pumpUntil ([&] { return window.getPeer() != nullptr && c.isShowing(); }, 5000));

    for (const juce::String name : { "coffee.png", "building.jpg", "astronaut.png" })
    {
        SCOPED_TRACE (name);
        ASSERT_TRUE (c.openImage (getPhoto (name), false));
        auto* working = c.workingImage;

        // The new document's stack, rendered and shown on the canvas.
        settle();
        auto* rendered = stack().renderLayers (nullptr, false, false);
        ASSERT_NE (rendered, nullptr);
        c.getCanvas()->setImage (rendered);
        pumpFor (100);

        auto* shown = c.getCanvas()->getImage();
        EXPECT_EQ (juce::Point<int> (shown->width, shown->height), juce::Point<int> (working->width, working->height));
        EXPECT_EQ (c.documentTitle.toString(), name);

        // Fitted to the view: centred, inside the canvas, and nearly reaching two opposite edges.
        const auto view = c.getCanvas()->getImageViewBounds();
        const auto canvas = c.getCanvas()->getLocalBounds().toFloat();
        const float width = view.right - view.left + 1, height = view.bottom - view.top + 1;
        EXPECT_NEAR ((view.left + view.right) / 2, canvas.getCentreX(), 2.0f);
        EXPECT_NEAR ((view.top + view.bottom) / 2, canvas.getCentreY(), 2.0f);
        EXPECT_LE (width, canvas.getWidth());
        EXPECT_LE (height, canvas.getHeight());
        EXPECT_TRUE (width >= 0.9f * canvas.getWidth() || height >= 0.9f * canvas.getHeight())
            << width << " x " << height << " in " << canvas.toString();
        EXPECT_NEAR (width / height, (float) working->width / (float) working->height, 0.01f);

        writeSnapshot (
            c, "open-" + juce::File::createFileWithoutCheckingPath ("/" + name).getFileNameWithoutExtension() + ".png",
            "app");
    }

    window.clearContentComponent();
    resetResourceIndex();
}
