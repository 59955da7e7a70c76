/*
 * Keeps a save's format, file name and extension in step and turns the result into writer options.
 * The influence runs both ways: a name set by the program picks the format, while a menu choice
 * picks the format and rewrites the name's extension. Both menu paths end in fileTypeChanged,
 * which derives the dependent fields from selectedIndex.
 */
#include "app/ImageSavePanelModel.h"

juce::Rectangle<int> ImageSavePanelModel::getFrame (Element element)
{
    // The frames as drawn with the origin at the bottom left, turned to the framework's top left.
    const auto fromBottomLeft = [] (int x, int y, int w, int h)
    { return juce::Rectangle<int> (x, accessoryHeight - y - h, w, h); };

    switch (element)
    {
        case Element::formatLabel:
            // The flip gives y = 90 - 63 - 17 = 10, so this label lies at (17, 10) from the top
            // left.
            return fromBottomLeft (17, 63, 53, 17);
        case Element::formatMenu:
            return fromBottomLeft (72, 56, 160, 26);
        case Element::qualityLabel:
            return fromBottomLeft (17, 33, 53, 17);
        case Element::qualitySlider:
            return fromBottomLeft (71, 23, 160, 25);
        case Element::leastLabel:
            return fromBottomLeft (80, 8, 35, 11);
        case Element::bestLabel:
            return fromBottomLeft (190, 8, 66, 11);
    }

    return {};
}

void ImageSavePanelModel::setNameFieldStringValue (const juce::String& name)
{
    nameField = name;
    // The leading slash gives the name the form of an absolute path, so JUCE can split off the
    // extension, dot included; the disk is not touched.
    const auto ext = juce::File::createFileWithoutCheckingPath ("/" + name).getFileExtension().toLowerCase();

    if (ext == ".jpg")
        imageType = Format::jpeg;
    else if (ext == ".jp2")
        imageType = Format::jpeg2000;
    else if (ext == ".png")
        imageType = Format::png;
    else if (ext == ".tif" || ext == ".tiff")
        imageType = Format::tiff;
}

void ImageSavePanelModel::configure()
{
    selectedIndex = -1;
    // The cast needs the Format values to keep the order of the menu items and of the cases in
    // fileTypeChanged.
    selectedIndex = (int) imageType;
    fileTypeChanged();
}

void ImageSavePanelModel::selectFormatIndex (int index)
{
    selectedIndex = index >= 0 && index < 4 ? index : -1;
    fileTypeChanged();
}

void ImageSavePanelModel::fileTypeChanged()
{
    switch (selectedIndex)
    {
        case 0:
            imageType = Format::jpeg, bestLabel = "Best", extension = "jpg";
            break;
        case 1:
            imageType = Format::jpeg2000, bestLabel = "Lossless", extension = "jp2";
            break;
        case 2:
            // PNG and TIFF leave bestLabel alone, since the quality row that shows it is hidden
            // for them.
            imageType = Format::png, extension = "png";
            break;
        case 3:
            imageType = Format::tiff, extension = "tiff";
            break;
        default:
            extension = "jpg";
            break;
    }

    // True for the two JPEG items, 0 and 1, and also for -1, when nothing is selected.
    qualityVisible = selectedIndex <= 1;

    // Only a name that has an extension gets the new one.
    const int dot = nameField.lastIndexOfChar ('.');

    // With "png" chosen, "cat.tif" becomes "cat.png", while "cat", "cat." and "a.b/cat" stay as
    // they are: no dot, nothing after it, or a dot that belongs to a folder.
    if (dot >= 0 && dot < nameField.length() - 1 && ! nameField.substring (dot + 1).containsChar ('/'))
        nameField = nameField.substring (0, dot + 1) + extension;
}

ImageSavePanelModel::Properties ImageSavePanelModel::getImageProperties() const
{
    Properties properties;

    if (imageType == Format::jpeg || imageType == Format::jpeg2000)
        properties.lossyCompressionQuality = quality / 100.0;
    else if (imageType == Format::tiff)
        properties.tiffCompression = 5.0;

    return properties;
}

PhotoWriter::Options ImageSavePanelModel::getWriterOptions() const
{
    PhotoWriter::Options options;
    options.format = imageType;

    // PNG and TIFF give no lossy quality, so the writer's default stays in place for them.
    if (const auto lossy = getImageProperties().lossyCompressionQuality)
        options.quality = (float) *lossy;

    return options;
}
