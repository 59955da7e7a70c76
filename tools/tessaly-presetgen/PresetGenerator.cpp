/*
 * Builds a folder of puzzle presets from a text list, with a manifest and, on request, a contact
 * sheet of their thumbnails. run() reads the list through parseList(), empties the output folder,
 * then gives each entry its own two-layer stack over one drawn picture and saves it as a preset
 * file. The list and the resource pack are checked before the folder is emptied, so bad input
 * leaves the old presets in place. The manifest is written after the last preset, and the contact
 * sheet reads its thumbnails back from the finished files.
 */
#include "PresetGenerator.h"
#include "RenderStack.h"

#include "app/SettingsContainer.h"
#include "imaging/ResourcePack.h"
#include "imaging/SxAtomicFile.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxSharedRandom.h"
#include "layers/BackgroundLayer.h"
#include "layers/LayerRegistry.h"
#include "layers/LayerTypeRegistration.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFileWriter.h"
#include "presets/PresetFolderLayout.h"

#include <cmath>

namespace
{
constexpr int pictureWidth = 1200, pictureHeight = 900;

// Accepts plain decimals from 0 to 1. Signs and exponents are refused by the character test, so
// 1e-1 fails although it lies in range. value is left alone on failure.
bool parseUnit (const juce::String& text, float& value)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789."))
        return false;

    const double parsed = trimmed.getDoubleValue();

    if (! std::isfinite (parsed) || parsed < 0.0 || parsed > 1.0)
        return false;

    value = (float) parsed;
    return true;
}

// Reads an unsigned whole number within low and high. Ten digits are enough for 2147483647, the
// largest limit used here, and cannot overflow 64 bits. value is overwritten even when the range
// test fails, so use it only after true.
bool parseInteger (const juce::String& text, juce::int64 low, juce::int64 high, juce::int64& value)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || trimmed.length() > 10 || ! trimmed.containsOnly ("0123456789"))
        return false;

    value = trimmed.getLargeIntValue();
    return value >= low && value <= high;
}

// Returns an empty text on success, otherwise the problem without its line number, which
// parseList() adds. After the name, the fields 2 | 0.4 | 0.5 | paper:Linen | 7 give style 2, piece
// size 0.4, bevel 0.5, paper Linen and seed 7. A failed entry may be partly filled.
juce::String parseEntry (const juce::String& line, PresetGenerator::Entry& entry)
{
    const auto fields = juce::StringArray::fromTokens (line, "|", {});

    if (fields.size() != 6)
        return "expected 6 fields separated by |";

    entry.name = fields[0].trim();

    if (! PresetFolderLayout::isValidPresetName (entry.name))
        return "\"" + entry.name + "\" is not a preset name";

    juce::int64 number = 0;

    if (! parseInteger (fields[1], 0, 5, number))
        return "the puzzle style is not 0 to 5";

    entry.style = (int) number;

    if (! parseUnit (fields[2], entry.pieces) || ! parseUnit (fields[3], entry.bevel))
        return "the piece size and the bevel are numbers from 0 to 1";

    const auto background = fields[4].trim();

    if (background == "image")
        entry.backgroundStyle = BackgroundLayer::styleImage;
    else if (background == "color")
        entry.backgroundStyle = BackgroundLayer::styleColour;
    else if (background == "paper" || background.startsWith ("paper:"))
    {
        // Plain paper has no colon, so the paper name comes out empty and run() leaves the layer's
        // own paper in place.
        entry.backgroundStyle = BackgroundLayer::stylePaper;
        entry.paperName = background.fromFirstOccurrenceOf ("paper:", false, false);
    }
    else
        return "the background is image, color or paper[:NAME]";

    if (! parseInteger (fields[5], 0, std::numeric_limits<juce::int32>::max(), entry.seed))
        return "the seed is not a 31-bit number";

    return {};
}

// The PNG encoder writes to the stream that SxAtomicFile supplies. The error text is reduced to
// yes or no; run() prints its own message.
bool writePng (const juce::Image& image, const juce::File& target)
{
    return SxAtomicFile::writeWithStream (target, [&] (juce::OutputStream& stream)
                                          { return SxImageFormatRegistry::writeImage (image, stream, "PNG"); })
        .wasOk();
}
} // namespace

//==============================================================================
bool PresetGenerator::parseList (const juce::String& text, std::vector<Entry>& entries, juce::String& error)
{
    // Entries are appended to the caller's vector, and a failure leaves the ones read so far in
    // it.
    const auto lines = juce::StringArray::fromLines (text);
    juce::StringArray names;

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        Entry entry;

        if (auto problem = parseEntry (line, entry); problem.isNotEmpty())
        {
            // Blank and comment lines are counted too, so the number matches what an editor shows.
            error = "line " + juce::String (i + 1) + ": " + problem;
            return false;
        }

        // Case is ignored because the name becomes a file name, and two names differing only in
        // case would share one file on some file systems.
        if (names.contains (entry.name, true))
        {
            error = "line " + juce::String (i + 1) + ": \"" + entry.name + "\" is listed twice";
            return false;
        }

        names.add (entry.name);
        entries.push_back (entry);
    }

    // A list of nothing but comments is an error, so run() does not empty the folder for it.
    if (entries.empty())
    {
        error = "the list names no preset";
        return false;
    }

    return true;
}

// Draws from back to front with fixed numbers and no random source, so the presets start from the
// same picture on each run.
juce::Image PresetGenerator::drawPicture()
{
    juce::Image picture (juce::Image::ARGB, pictureWidth, pictureHeight, true);
    juce::Graphics g (picture);
    const float w = (float) pictureWidth, h = (float) pictureHeight;

    // The sky gradient ends at 62 percent of the height, y 558; below that the last colour goes on
    // and the hills cover most of it.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff2d5fa8), 0.0f, 0.0f, juce::Colour (0xfff3c891), 0.0f,
                                             h * 0.62f, false));
    g.fillAll();

    // The sun, with a soft halo.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffff4c0), w * 0.7f, h * 0.3f, juce::Colour (0x00fff4c0),
                                             w * 0.7f + 220.0f, h * 0.3f, true));
    // The circle's radius of 220 equals the length of the gradient, which is fully transparent
    // there, so the halo has no visible rim. Its centre is at 840, 270.
    g.fillEllipse (w * 0.7f - 220.0f, h * 0.3f - 220.0f, 440.0f, 440.0f);
    g.setColour (juce::Colour (0xfffff0b0));
    g.fillEllipse (w * 0.7f - 70.0f, h * 0.3f - 70.0f, 140.0f, 140.0f);

    // Three rows of hills, darker towards the front.
    const juce::uint32 hillColours[] = { 0xff6f8f5a, 0xff4d7440, 0xff2f5228 };

    for (int row = 0; row < 3; ++row)
    {
        juce::Path hills;
        // The rows rest at y 495, 612 and 729, each painted over the one behind it.
        const float base = h * (0.55f + 0.13f * (float) row);
        hills.startNewSubPath (0.0f, h);

        // The step of 20 divides the width of 1200, so the last point falls on the right edge and
        // the outline closes without a gap.
        for (int x = 0; x <= pictureWidth; x += 20)
        {
            const float fx = (float) x;
            // Two sine waves of different length move the ridge at most 85 pixels up or down; the
            // row number shifts and stretches them so that the ridges do not run parallel.
            hills.lineTo (fx, base - 60.0f * std::sin (fx / (170.0f + 40.0f * (float) row) + (float) row * 1.7f) -
                                  25.0f * std::sin (fx / 61.0f + (float) row));
        }

        hills.lineTo (w, h);
        hills.closeSubPath();
        g.setColour (juce::Colour (hillColours[row]));
        g.fillPath (hills);
    }

    // A red house on the middle hill, so the pieces cut through a shape with edges.
    g.setColour (juce::Colour (0xffb8412f));
    g.fillRect (w * 0.22f, h * 0.6f, 150.0f, 110.0f);
    juce::Path roof;
    // The wall starts at 264, 540 and is 150 wide. The roof reaches 20 pixels past it on both
    // sides, from 244 to 434, with its tip at 339, 460.
    roof.addTriangle (w * 0.22f - 20.0f, h * 0.6f, w * 0.22f + 75.0f, h * 0.6f - 80.0f, w * 0.22f + 170.0f, h * 0.6f);
    g.setColour (juce::Colour (0xff5a2a22));
    g.fillPath (roof);
    g.setColour (juce::Colour (0xfff7e7a0));
    g.fillRect (w * 0.22f + 30.0f, h * 0.6f + 30.0f, 35.0f, 35.0f);
    return picture;
}

juce::Image PresetGenerator::contactSheet (const juce::Array<juce::File>& presets)
{
    constexpr int cell = 220, thumb = 200, label = 34, columns = 4;
    // Rounds up to whole rows: 5 presets need 2. No presets still give 1 row, so the image does
    // not get a height of zero.
    const int rows = juce::jmax (1, (presets.size() + columns - 1) / columns);
    juce::Image sheet (juce::Image::RGB, columns * cell, rows * (cell + label), true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff30343a));
    g.setFont (14.0f);

    for (int i = 0; i < presets.size(); ++i)
    {
        // A row is 254 high, the cell of 220 and the label strip of 34. Index 5 is in the second
        // column of the second row, at 220, 254.
        const int x = (i % columns) * cell, y = (i / columns) * (cell + label);
        const auto thumbnail = SettingsContainer::readThumbnail (presets[i]);
        g.setColour (juce::Colours::white);

        // The whole thumbnail is scaled to fill the square of 200. A file without a readable one
        // keeps its place and says so, which keeps the labels in step.
        if (thumbnail.isValid())
            g.drawImage (thumbnail, x + 10, y + 10, thumb, thumb, 0, 0, thumbnail.getWidth(), thumbnail.getHeight());
        else
            g.drawText ("no thumbnail", x + 10, y + 10, thumb, thumb, juce::Justification::centred);

        g.drawFittedText (presets[i].getFileNameWithoutExtension(), x + 4, y + cell, cell - 8, label - 4,
                          juce::Justification::centredTop, 2);
    }

    return sheet;
}

// Returns 0 on success, 2 for wrong usage, 3 when the list, the resource pack or the layer types
// cannot be used, and 4 when something cannot be written. Messages go to errors, one line per
// finished preset to out.
int PresetGenerator::run (const juce::StringArray& arguments, juce::OutputStream& out, juce::OutputStream& errors)
{
    juce::StringArray positional;
    juce::String sheetPath;

    for (int i = 0; i < arguments.size(); ++i)
    {
        // The option may stand anywhere. As the last argument without a path it counts as
        // positional, so after three proper arguments it leads to the usage text.
        if (arguments[i] == "--contact-sheet" && i + 1 < arguments.size())
            sheetPath = arguments[++i];
        else
            positional.add (arguments[i]);
    }

    if (positional.size() != 3)
    {
        errors << "usage: tessaly-presetgen LIST OUT-FOLDER MANIFEST [--contact-sheet SHEET.png]\n";
        return 2;
    }

    // Relative paths start from the working directory; getChildFile() takes an absolute path as it
    // is.
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto listFile = here.getChildFile (positional[0]);
    const auto folder = here.getChildFile (positional[1]);
    const auto manifest = here.getChildFile (positional[2]);
    std::vector<Entry> entries;
    juce::String error;

    if (! listFile.existsAsFile())
    {
        errors << "tessaly-presetgen: " << listFile.getFullPathName() << " does not exist\n";
        return 3;
    }

    if (! parseList (listFile.loadFileAsString(), entries, error))
    {
        errors << "tessaly-presetgen: " << listFile.getFileName() << ", " << error << "\n";
        return 3;
    }

    if (getResourceGroups().empty())
    {
        errors << "tessaly-presetgen: the resource pack is missing or unreadable (set TESSALY_RESOURCE_PACK)\n";
        return 3;
    }

    // Files of an older list must not linger in the pack.
    folder.deleteRecursively();

    if (const auto made = folder.createDirectory(); made.failed())
    {
        errors << "tessaly-presetgen: " << made.getErrorMessage() << "\n";
        return 4;
    }

    // Must come before the loop, which creates its layers by class name.
    registerLayerTypes();
    const auto picture = drawPicture();
    juce::Array<juce::File> written;
    juce::String manifestText;

    // Seeding again for each entry keeps the random numbers used by one preset from shifting those
    // of the next.
    for (const auto& entry : entries)
    {
        // As the render command: the layers draw their layout from the seeded generator.
        seedSystemRandom (entry.seed);
        // Declared before the stack that refers to it, so it is destroyed after the stack.
        const auto original = SxImageRef<SxImageRgbaBytes>::adopt (new SxImageRgbaBytes (picture));
        RenderStack stack (*original);
        // Both layers stay owned here until their types are checked, so the early return below
        // frees them.
        std::unique_ptr<Layer> backgroundLayer (createLayerFromClassName ("BackgroundLayer"));
        std::unique_ptr<Layer> puzzleLayer (createLayerFromClassName ("PuzzlePiecesPro"));
        auto* background = dynamic_cast<BackgroundLayer*> (backgroundLayer.get());
        auto* puzzle = dynamic_cast<PuzzlePieces*> (puzzleLayer.get());

        if (background == nullptr || puzzle == nullptr)
        {
            errors << "tessaly-presetgen: the layer types are not registered\n";
            return 3;
        }

        background->backgroundStyleMode = entry.backgroundStyle;

        if (entry.paperName.isNotEmpty())
            background->backgroundPaper = entry.paperName;

        // The settings are in place before the layers join the stack and the preset is written.
        puzzle->settings->tileRatio = entry.style;
        puzzle->settings->tileSize = entry.pieces;
        puzzle->bevelSize = entry.bevel;
        // release() hands the layers to the stack, the background first and the puzzle after it.
        // puzzle is still read below for the piece count, so the stack must keep the layer alive
        // until then.
        stack.addLayer (backgroundLayer.release());
        stack.addLayer (puzzleLayer.release());

        const auto target = folder.getChildFile (entry.name + PresetFolderLayout::effectPresetExtension);

        // A failure returns at once: presets written so far stay in the folder, but no new
        // manifest names them.
        if (const auto result = PresetFileWriter::writePresetFile (stack.manager, target, false, true, false);
            result.failed())
        {
            errors << "tessaly-presetgen: " << result.getErrorMessage() << "\n";
            return 4;
        }

        written.add (target);
        // One line per preset: group, file name and path relative to the manifest's folder. With
        // the manifest beside a folder called presets, the path begins with presets.
        manifestText << FactoryPresets::packGroup << "|" << target.getFileName() << "|"
                     << target.getRelativePathFrom (manifest.getParentDirectory()) << "\n";
        out << "wrote " << target.getFileName() << " (style " << entry.style << ", " << (int) puzzle->tiles.size()
            << " pieces)\n";
    }

    if (const auto result = SxAtomicFile::writeText (manifest, manifestText); result.failed())
    {
        errors << "tessaly-presetgen: " << result.getErrorMessage() << "\n";
        return 4;
    }

    // Without a sheet path the test stops at its first half and no sheet is drawn. A failure here
    // returns 4 although presets and manifest are already complete.
    if (sheetPath.isNotEmpty() && ! writePng (contactSheet (written), here.getChildFile (sheetPath)))
    {
        errors << "tessaly-presetgen: cannot write " << sheetPath << "\n";
        return 4;
    }

    return 0;
}
