// Pictures for a person to look at: snapshots/app/ in the build tree.

#include "ControllerTestSupport.h"

#include "toolkit_support/Snapshot.h"
#include "app/SettingsContainer.h"
#include "imaging/ResourcePack.h"
#include "layers/LayerRegistry.h"
#include "toolkit/SxAlert.h"

#include <gtest/gtest.h>

using namespace tessaly::test;

namespace
{
/** The product's controller serving the product's resource pack, so the puzzle draws its pieces. */
struct PackedController : public TessalyAppComponent
{
    // The resource index is reset at both ends of this controller's life, so neither it nor a
    // controller made after it works from an index built on the other's pack.
    PackedController() { resetResourceIndex(); }
    ~PackedController() override { resetResourceIndex(); }

    std::unique_ptr<juce::InputStream> getResourcePackStream() override
    {
        return juce::File (TESSALY_PRODUCT_PACK_FILE).createInputStream();
    }
};
} // namespace

using GenericAppProjectSnapshot = ControllerTest;

TEST_F (GenericAppProjectSnapshot, ThumbnailOfAPuzzleProjectReadBackFromItsFile)
{
    PackedController controller;
    controller.initialise();
    auto* original = loadImageFile (getPhoto ("building.jpg").getFullPathName());
    ASSERT_NE (original, nullptr);
    ASSERT_GT (original->width, 0);
    controller.originalImage = original;

    // The working image the product makes of it: the longer side fitted to 1401.
    const auto w = original->width - 1, h = original->height - 1;
    // Scaling counts the steps between pixels, hence the minus one above and the plus one here. An
    // 800 x 1000 photo has w = 799 and h = 999, so the width is 799 * 1400 / 999 + 1 = 1120 in
    // integer division and the height is 1401. A square photo takes the first branch and gets 1401
    // on both sides.
    const int workingWidth = w >= h ? 1401 : w * 1400 / h + 1;
    const int workingHeight = w >= h ? h * 1400 / w + 1 : 1401;
    auto* photo = openPhoto (controller, workingWidth, workingHeight);
    // openPhoto is given only a size, so the photo's own pixels have to be scaled into the layer's
    // image before anything is saved.
    photo->sourceImage->resampleRect (*original, PixelRect::wholeImage (original->width, original->height),
                                      PixelRect::wholeImage (workingWidth, workingHeight), 1);
    controller.addLayer (getLayerPrototypes()[0], false);
    controller.selectStyle (0, false);

    const auto file = getSnapshotFolder ("app").getChildFile ("project-thumbnail.jhp");
    ASSERT_TRUE (controller.saveProject (file)) << controller.lastProjectError;

    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto* raw = static_cast<const juce::uint8*> (bytes.getData());
    const auto offset = juce::ByteOrder::littleEndianInt (raw + 4);
    const auto length = juce::ByteOrder::littleEndianInt (raw + 8);
    // The thumbnail is the last part of the file, so its offset and length must add up to the file
    // size. This also guards the read from raw + offset below. The cast keeps the sum from
    // wrapping in 32 bits.
    ASSERT_EQ ((size_t) offset + length, bytes.getSize());

    const auto jpeg = getSnapshotFolder ("app").getChildFile ("project-thumbnail.jpg");
    // The stored JPEG bytes are copied out without decoding, so the viewer sees exactly what the
    // project holds.
    ASSERT_TRUE (jpeg.replaceWithData (raw + offset, length));
    const auto thumbnail = SettingsContainer::readThumbnail (file);
    ASSERT_TRUE (thumbnail.isValid());
    EXPECT_EQ (thumbnail.getWidth(), 400);
    EXPECT_EQ (thumbnail.getHeight(), 400);

    // The same picture as PNG, for viewers without JPEG.
    const auto png = getSnapshotFolder ("app").getChildFile ("project-thumbnail.png");
    // A juce::FileOutputStream on an existing file starts writing at its end, so a picture from an
    // earlier run has to go first.
    png.deleteFile();
    juce::FileOutputStream pngOut (png);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (thumbnail, pngOut));
}

TEST_F (GenericAppProjectSnapshot, TooManyLayersAlert)
{
    TessalyAppComponent controller;
    controller.initialise();
    controller.setSize (900, 600);
    openPhoto (controller, 400, 300);
    controller.addLayer (getLayerPrototypes()[0], false);
    controller.selectStyle (0, false);
    auto* stack = controller.getLayerManager();
    // The puzzle sits at index 2, above the photo and the background. It is selected first because
    // the preset is taken from the stack's selection.
    stack->selectLayer (stack->layers[2], true);
    SxPropertySet preset;
    stack->saveLayerPreset (preset, true);
    // Each call adds one more layer to the three already there, which gives the seven checked
    // next.
    for (int i = 0; i < 4; ++i)
        controller.selectStyle (0, false);
    ASSERT_EQ (stack->layers.size(), 7u);

    const auto file = home.getChildFile ("one.prel");
    juce::MemoryOutputStream out;
    SettingsContainer::writeShortContainer (out, preset, false);
    ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    controller.pendingPresetPath = file.getFullPathName();
    // The timer callback is called by hand, after the path is set, so the pending preset is
    // handled at once without waiting for the timer.
    controller.timerCallback (300);

    SxAlertComponent* alert = nullptr;
    for (auto* child : controller.getChildren())
        if (auto* sheet = dynamic_cast<SxAlertComponent*> (child))
            alert = sheet;
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "ExceededLayers");
    // The count is still seven, so the preset was turned away as a whole and not partly added.
    EXPECT_EQ (stack->layers.size(), 7u);

    // Let the sheet slide into place, then picture the window's content.
    pumpFor (700);
    EXPECT_TRUE (writeSnapshot (controller, "too-many-layers.png", "app").existsAsFile());
    // Nobody answers the sheet in this test, so it is removed while its controller is still alive.
    deleteUnansweredAlerts (controller);
}
