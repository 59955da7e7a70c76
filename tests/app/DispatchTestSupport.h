#pragma once

#include "ControllerTestSupport.h"

#include "app/GenericAppDispatchParts.h"
#include "app/OnlineSlot.h"
#include "app/PresetSlot.h"
#include "canvas/CropController.h"

#include <gtest/gtest.h>

namespace tessaly::test
{
//==============================================================================
/** The product's controller with the operations the dispatch reaches recorded (and still run where
    the dispatch's own effect depends on them). */
struct DispatchRecorder : public TessalyAppComponent
{
    // These overrides only log. The real operation does not run, so a test can trigger them
    // without a document or a dialog.
    void savePhoto() override { calls.add ("savePhoto"); }
    void undo() override { calls.add ("undo"); }
    void redo() override { calls.add ("redo"); }
    void randomizePreset() override { calls.add ("randomizePreset"); }
    void newRecipe() override { calls.add ("newRecipe"); }
    void randomizeSpecial() override { calls.add ("randomizeSpecial"); }
    void showProductTips() override { calls.add ("showProductTips"); }
    bool hasProductTips() override { return productTips; }
    void showMakerProducts() override { calls.add ("showMakerProducts"); }
    void chooseImageToOpen() override { calls.add ("chooseImageToOpen"); }
    bool supportsManualRedraw() override { return manualRedraw; }
    void showProductInfo() override
    {
        calls.add ("showProductInfo");
        // The real screen runs only when a test asks for it; otherwise the log entry is all that
        // happens.
        if (runProductInfo)
            TessalyAppComponent::showProductInfo();
    }
    void showRenderedImage() override
    {
        // Logged before the base call, so operations that the base call triggers appear after it
        // in the log.
        calls.add ("showRenderedImage");
        TessalyAppComponent::showRenderedImage();
    }
    void hideRandomizeHintGlows() override
    {
        calls.add ("hideRandomizeHintGlows");
        TessalyAppComponent::hideRandomizeHintGlows();
    }
    void setupWorkingImage (bool resetLayers) override
    {
        // The flag is part of the entry, so a rebuild that resets the layers reads
        // "setupWorkingImage 1" and one that keeps them ends in 0.
        calls.add ("setupWorkingImage " + juce::String ((int) resetLayers));
        TessalyAppComponent::setupWorkingImage (resetLayers);
    }
    // The choice is made when the panel is created: setting cropRectangleToReport after the
    // call-out has opened does not swap the panel.
    std::unique_ptr<CropController> makeCropPanel() override
    {
        if (! cropRectangleToReport.has_value())
            return TessalyAppComponent::makeCropPanel();

        // A real crop panel apart from the frame it reports. It reads the recorder when asked, not
        // when built, so the optional must still hold a value whenever getCropRectangle is called.
        struct FixedCropPanel : public CropController
        {
            explicit FixedCropPanel (DispatchRecorder& o) : recorder (o) {}
            PixelRect getCropRectangle (int& aspectMode) override
            {
                aspectMode = recorder.cropModeToReport;
                return *recorder.cropRectangleToReport;
            }
            DispatchRecorder& recorder;
        };

        return std::make_unique<FixedCropPanel> (*this);
    }

    // Entries appear in call order and are not removed automatically; tests clear the list before
    // the action they check.
    juce::StringArray calls;
    bool productTips = false;
    bool manualRedraw = false;
    bool runProductInfo = false;
    /** When set, the crop panel reports this rectangle and mode on Apply. */
    std::optional<PixelRect> cropRectangleToReport;
    int cropModeToReport = 0;
};

/** A preset bar and news controller that record what the controller hands them. */
struct RecordingPresetBar : public PresetOperations
{
    // Keeps a reference to the log, so the list must outlive any call made on this object.
    explicit RecordingPresetBar (juce::StringArray& log) : calls (log) {}
    juce::Component* getPanelComponent() override { return nullptr; }
    void makeBar (GenericAppComponent&, bool, bool, bool) override {}
    void buildPanel() override {}
    void openPanel() override {}
    void setCategoryTitle (const juce::String&) override {}
    void showCategory (int) override {}
    void sendExpandTabToBack() override {}
    void buttonClicked (juce::Button* button) override { calls.add ("presetBar " + button->getName()); }
    juce::StringArray& calls;
};

struct RecordingOnline : public OnlineControllers
{
    explicit RecordingOnline (juce::StringArray& log) : calls (log) {}
    juce::Component* getNewsController() override { return nullptr; }
    juce::Component* getAdvertisementController() override { return nullptr; }
    void startNewsDownload() override {}
    void checkForNotification() override {}
    // The sender's name is logged too, which shows that the control was handed on unchanged.
    void newsControlChanged (juce::Component* sender) override { calls.add ("news " + sender->getName()); }
    juce::StringArray& calls;
};

/** A photo of the given size whose pixel (x, y) has red = x % 256, green = y % 256 and blue = x / 256,
    written as PNG. */
inline juce::File writeCoordinatePhoto (const juce::File& file, int width, int height)
{
    // The image is created uncleared because the loop below writes every pixel.
    juce::Image picture (juce::Image::RGB, width, height, false);
    {
        // The inner scope ends the pixel access before the image is encoded.
        juce::Image::BitmapData data (picture, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                data.setPixelColour (
                    x, y, juce::Colour ((juce::uint8) (x % 256), (juce::uint8) (y % 256), (juce::uint8) (x / 256)));
    }
    // A FileOutputStream opened on an existing file continues at its end, so the old photo has to
    // go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (picture, out);
    return file;
}

/** The colour a coordinate photo has at (x, y). */
inline juce::Colour coordinateColour (int x, int y)
{
    // Must stay the same formula as in writeCoordinatePhoto. For example (300, 10) gives red 44,
    // green 10, blue 1. Blue tells columns 256 apart from each other; rows 256 apart look the
    // same.
    return juce::Colour ((juce::uint8) (x % 256), (juce::uint8) (y % 256), (juce::uint8) (x / 256));
}

/** A pixel of an image buffer as a framework colour. */
inline juce::Colour pixelColour (const SxImageRgbaBytes& image, int x, int y)
{
    // The packed value has alpha in its lowest byte, then red, green and blue. For example
    // 0x030201FF becomes red 1, green 2, blue 3, alpha 255.
    const auto v = image.getPixel (x, y);
    return juce::Colour ((juce::uint8) ((v >> 8) & 0xff), (juce::uint8) ((v >> 16) & 0xff),
                         (juce::uint8) ((v >> 24) & 0xff), (juce::uint8) (v & 0xff));
}
} // namespace tessaly::test
