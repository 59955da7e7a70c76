#pragma once

#include "app/PhotoWriter.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>

//==============================================================================
/**
    The logic of the image save panel's accessory, apart from any window: the chosen format, the
    quality, the labels and which controls show, the file name kept in step with the format, and the
    properties the photo writer gets. The dialog (FileBrowserDialog) shows it; tests drive it alone.

    A new panel is titled "Save Image", offers JPEG at quality 80, and has no name or folder.
*/
class ImageSavePanelModel
{
public:
    using Format = PhotoWriter::Format;

    /** The accessory's elements, in the order of its frames. */
    enum class Element
    {
        formatLabel,
        formatMenu,
        qualityLabel,
        qualitySlider,
        leastLabel,
        bestLabel
    };

    static constexpr int accessoryWidth = 253, accessoryHeight = 90;
    /** The menu's items, by index. */
    static juce::StringArray getFormatItems() { return { "JPEG", "JPEG2000", "PNG", "TIFF" }; }

    /** Where an element sits in the accessory, top-left origin. */
    static juce::Rectangle<int> getFrame (Element element);

    //==============================================================================
    juce::String getTitle() const { return title; }
    void setTitle (const juce::String& newTitle) { title = newTitle; }

    /** Keeps the name and sets the format from its extension, ignoring case: "jpg" JPEG, "jp2"
        JPEG 2000, "png" PNG, "tif" or "tiff" TIFF; any other (also "jpeg") leaves the format. */
    void setNameFieldStringValue (const juce::String& name);
    juce::String getNameFieldStringValue() const { return nameField; }
    /** The user edited the name field: the text is kept, the format stays. */
    void nameFieldEdited (const juce::String& text) { nameField = text; }

    void setDirectory (const juce::File& folder) { directory = folder; }
    juce::File getDirectory() const { return directory; }

    /** Selects the menu item of the current format, then as fileTypeChanged. */
    void configure();

    /** The user picked a menu item (-1: none); then as fileTypeChanged. */
    void selectFormatIndex (int index);
    int getSelectedFormatIndex() const noexcept { return selectedIndex; }

    /** Takes the format, label and extension of the selected item, shows or hides the quality row,
        and puts the new extension on a name that has one. */
    void fileTypeChanged();

    Format getImageType() const noexcept { return imageType; }
    juce::String getExtension() const { return extension; }
    juce::String getBestLabel() const { return bestLabel; }
    bool isQualityVisible() const noexcept { return qualityVisible; }

    /** The slider, 0 to 100 (80 on a new panel). */
    void setQuality (double newQuality) { quality = juce::jlimit (0.0, 100.0, newQuality); }
    double getQuality() const noexcept { return quality; }

    //==============================================================================
    /** What the format asks of the writer: the lossy quality (slider / 100) for the JPEG formats,
        the TIFF compression 5 (LZW) for TIFF, nothing for PNG. */
    struct Properties
    {
        std::optional<double> lossyCompressionQuality;
        std::optional<double> tiffCompression;
    };

    Properties getImageProperties() const;

    /** The writer's options for the chosen format and quality (resolution and EXIF are the caller's). */
    PhotoWriter::Options getWriterOptions() const;

private:
    juce::String title { "Save Image" };
    Format imageType = Format::jpeg;
    juce::String nameField;
    juce::File directory;
    int selectedIndex = -1;
    juce::String extension { "jpg" };
    juce::String bestLabel { "Best" };
    bool qualityVisible = true;
    double quality = 80.0;
};
