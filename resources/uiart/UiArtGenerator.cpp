/*
 * Turns role names and pixel sizes into PNG files. A manifest is parsed into entries, each entry
 * is drawn into an image by the routine found for its role, grained if that drawing asks for it,
 * encoded and written to a folder. Callers read the manifest first and hand its entries to
 * writeAll, which runs the drawing and encoding steps for one entry at a time and stops at the
 * first failure. No state is kept between calls.
 */
#include "resources/uiart/UiArtGenerator.h"

#include "resources/uiart/UiArtDrawings.h"

namespace
{
// Linear search in table order, so the first of two drawings with the same role wins. The result
// points into the table itself and is not a copy.
const UiArtDrawings::Drawing* findDrawing (const juce::String& role)
{
    int count = 0;
    auto* drawings = UiArtDrawings::getDrawings (count);

    for (int i = 0; i < count; ++i)
        if (role == drawings[i].role)
            return drawings + i;

    return nullptr;
}

// A fixed seed per role: the same role always gets the same grain.
juce::uint32 seedFor (const juce::String& role)
{
    // FNV-1a over the UTF-8 bytes: xor first, then multiply, wrapping at 32 bits. Changing a
    // constant or the order changes the grain of the noisy images.
    juce::uint32 hash = 2166136261u;

    for (auto p = role.toRawUTF8(); *p != 0; ++p)
        hash = (hash ^ (juce::uint8) *p) * 16777619u;

    return hash;
}
} // namespace

juce::Result UiArtGenerator::readManifest (const juce::File& manifest, std::vector<Entry>& entries)
{
    entries.clear();

    if (! manifest.existsAsFile())
        return juce::Result::fail ("No manifest at " + manifest.getFullPathName());

    juce::StringArray lines;
    manifest.readLines (lines);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        auto fields = juce::StringArray::fromTokens (line, " \t", "");
        fields.removeEmptyStrings();

        // Digits only rules out signs and decimals, and five digits cap a size at 99999, so
        // getIntValue cannot overflow. A size of "0" passes here and is caught below.
        const bool sizesAreNumbers = fields.size() == 3 && fields[1].containsOnly ("0123456789") &&
                                     fields[2].containsOnly ("0123456789") && fields[1].length() <= 5 &&
                                     fields[2].length() <= 5;

        // Entries from earlier lines stay in the vector on failure, so check the result before
        // using them.
        if (! sizesAreNumbers || fields[1].getIntValue() <= 0 || fields[2].getIntValue() <= 0)
            return juce::Result::fail ("Malformed manifest line " + juce::String (i + 1) + ": " + line);

        entries.push_back ({ fields[0], fields[1].getIntValue(), fields[2].getIntValue() });
    }

    return juce::Result::ok();
}

juce::StringArray UiArtGenerator::getDrawableRoles()
{
    int count = 0;
    auto* drawings = UiArtDrawings::getDrawings (count);

    juce::StringArray roles;

    for (int i = 0; i < count; ++i)
        roles.add (drawings[i].role);

    return roles;
}

juce::Image UiArtGenerator::draw (const juce::String& role, int width, int height)
{
    auto* drawing = findDrawing (role);

    if (drawing == nullptr || width <= 0 || height <= 0)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());

    {
        // The context is destroyed at the end of this block, before addNoise changes the finished
        // pixels.
        juce::Graphics g (image);
        drawing->draw (g, width, height);
    }

    if (drawing->noiseLevels > 0)
        UiArtDrawings::addNoise (image, seedFor (role), drawing->noiseLevels, drawing->rowNoiseOnly);

    return image;
}

juce::MemoryBlock UiArtGenerator::encodePng (const juce::Image& image)
{
    juce::MemoryBlock block;

    {
        // The stream may over-allocate the block and trims it when destroyed, so it must go out of
        // scope before the block is returned.
        juce::MemoryOutputStream out (block, false);
        juce::PNGImageFormat png;
        png.writeImageToStream (image, out);
    }

    return block;
}

juce::Result UiArtGenerator::writeAll (const std::vector<Entry>& entries, const juce::File& folder)
{
    if (! folder.createDirectory())
        return juce::Result::fail ("Cannot create " + folder.getFullPathName());

    for (const auto& entry : entries)
    {
        const auto image = draw (entry.role, entry.width, entry.height);

        if (! image.isValid())
            return juce::Result::fail ("Nothing draws the role " + entry.role);

        const auto bytes = encodePng (image);
        const auto target = folder.getChildFile (entry.role + ".png");

        const auto temporary = folder.getChildFile (entry.role + ".png.tmp");

        // If writing the temporary file fails, an earlier target is still untouched.
        if (! temporary.replaceWithData (bytes.getData(), bytes.getSize()) || ! temporary.moveFileTo (target))
            return juce::Result::fail ("Cannot write " + target.getFullPathName());
    }

    return juce::Result::ok();
}
