/*
 * Turns command-line arguments into packed resource files, or into a listing of one. The run
 * method picks a branch by the first argument; the packing branches gather their items in a
 * ResourcePackWriter held in memory, and the pack file is touched only once all the items are
 * there, so an unreadable input leaves an existing pack alone. The helpers report through an error
 * string that stays empty on success. Exit status 1 goes with a message about files or drawing, 2
 * with the usage text.
 */
#include "resources/pack/ResourcePackTool.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxImageFormatRegistry.h"
#include "resources/pack/ProductResourcePack.h"
#include "resources/pack/ResourcePackWriter.h"
#include "resources/pack/TestResourcePack.h"

using namespace juce;

namespace
{
constexpr const char* usage =
    "usage: tessaly-pack pack <folder|manifest> <output.bin> [--scramble] [--compressed-index]\n"
    "       tessaly-pack list <pack.bin>\n"
    "       tessaly-pack make-test-pack <output.bin>\n"
    "       tessaly-pack make-pack <output.bin> [--contact-sheet <sheet.png>] [--groups <manifest>]...\n";

bool addFile (ResourcePackWriter& writer, const String& group, const String& name, const File& file, String& error)
{
    MemoryBlock data;

    if (! file.existsAsFile() || ! file.loadFileAsData (data))
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }

    writer.addItem (group, name, data);
    return true;
}

// Files lying directly in the folder are left out, as only its sub-folders become groups. Stops at
// the first unreadable file with the items so far still in the writer, so the caller must not
// write it out after false.
bool addFolder (ResourcePackWriter& writer, const File& folder, String& error)
{
    auto groups = folder.findChildFiles (File::findDirectories, false);
    groups.sort();

    for (auto& groupFolder : groups)
    {
        // Added before its files are read, so an empty sub-folder still appears as a group.
        writer.addGroup (groupFolder.getFileName());
        auto files = groupFolder.findChildFiles (File::findFiles, true);
        files.sort();

        for (auto& file : files)
            if (! addFile (writer, groupFolder.getFileName(), file.getRelativePathFrom (groupFolder), file, error))
                return false;
    }

    return true;
}

bool addManifest (ResourcePackWriter& writer, const File& manifest, String& error)
{
    StringArray lines;
    // A manifest that cannot be read gives no lines and thus true, so the callers test that it
    // exists first.
    manifest.readLines (lines);

    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();

        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;

        // No quote characters are set, so quotes are plain text, and blanks beside a | stay in the
        // field: "a |b|c" names the group "a " with its trailing space.
        const auto fields = StringArray::fromTokens (line, "|", "");

        // An empty file field passes here, but then resolves to the manifest's own folder, which
        // addFile turns down as it is not a file.
        if (fields.size() != 3 || fields[0].isEmpty() || fields[1].isEmpty())
        {
            error = manifest.getFileName() + ":" + String (i + 1) + ": expected group|item name|file";
            return false;
        }

        if (! addFile (writer, fields[0], fields[1], manifest.getParentDirectory().getChildFile (fields[2]), error))
            return false;
    }

    return true;
}
int makeProductPack (const StringArray& arguments, OutputStream& out, OutputStream& errors)
{
    const auto cwd = File::getCurrentWorkingDirectory();
    File sheetFile;
    Array<File> groupFiles;

    // Index 0 is the command and 1 the output. An option given last without its value fails the
    // size test and ends up as unknown.
    for (int i = 2; i < arguments.size(); ++i)
    {
        if (arguments[i] == "--contact-sheet" && i + 1 < arguments.size())
            sheetFile = cwd.getChildFile (arguments[++i]);
        else if (arguments[i] == "--groups" && i + 1 < arguments.size())
            groupFiles.add (cwd.getChildFile (arguments[++i]));
        else
        {
            errors << "unknown option " << arguments[i] << "\n" << usage;
            return 2;
        }
    }

    String error;

    // Group files are checked before the long drawing starts.
    for (auto& file : groupFiles)
    {
        // Only the error matters here: the scratch writer is dropped, and the real one reads the
        // manifests again after the drawing.
        ResourcePackWriter scratch;

        if (! file.existsAsFile())
            error = "no such group file: " + file.getFullPathName();
        else
            ResourcePackTool::addManifest (scratch, file, error);

        if (error.isNotEmpty())
        {
            errors << "resource pack not written: " << error << "\n";
            return 1;
        }
    }

    const auto items = ProductResourcePack::drawAll (error);

    if (error.isNotEmpty())
    {
        errors << "resource pack not written: " << error << "\n";
        return 1;
    }

    ResourcePackWriter writer;
    writer.setScrambled (true);
    ProductResourcePack::addTo (writer, items);

    // Manifest groups come after the drawn ones; one sharing a name with a drawn group appends its
    // items to that group.
    for (auto& file : groupFiles)
    {
        if (! ResourcePackTool::addManifest (writer, file, error))
        {
            errors << "resource pack not written: " << error << "\n";
            return 1;
        }
    }

    if (! writer.writeToFile (cwd.getChildFile (arguments[1])))
    {
        errors << "cannot write " << arguments[1] << "\n";
        return 1;
    }

    // A default File means no sheet was asked for. The pack is already written by now, so a
    // failure here returns 1 but leaves the new pack in place.
    if (sheetFile != File())
    {
        FileOutputStream sheet (sheetFile);

        // FileOutputStream opens an existing file at its end, so without the rewind and truncate
        // the image would be appended to the old content.
        if (! sheet.openedOk() || ! sheet.setPosition (0) || ! sheet.truncate().wasOk() ||
            ! SxImageFormatRegistry::writeImage (ProductResourcePack::contactSheet (items), sheet, "PNG"))
        {
            errors << "cannot write " << sheetFile.getFullPathName() << "\n";
            return 1;
        }
    }

    out << ProductResourcePack::describePuzzleStyles();
    return 0;
}
} // namespace

bool ResourcePackTool::addManifest (ResourcePackWriter& writer, const File& manifest, String& error)
{
    // Without the :: this name would find the member itself and recurse without end.
    return ::addManifest (writer, manifest, error);
}

String ResourcePackTool::describe (InputStream& pack)
{
    int version = 0;
    const auto groups = readResourcePackIndex (pack, version);

    if (groups.empty())
        return "not a resource pack, or a damaged one\n";

    String text;
    text << "binaryFileVersion " << version << (version > 0 ? " (items scrambled)" : "") << "\n";

    for (auto& g : groups)
    {
        text << g.name << ": " << g.itemCount << (g.itemCount == 1 ? " item" : " items") << "\n";

        for (int i = 0; i < g.itemCount; ++i)
            text << "    " << g.itemNames[i].paddedRight (' ', 28) << " at "
                 << String (g.locations[i]).paddedLeft (' ', 8) << ", " << String (g.sizes[i]).paddedLeft (' ', 7)
                 << " bytes\n";
    }

    return text;
}

int ResourcePackTool::run (const StringArray& arguments, OutputStream& out, OutputStream& errors)
{
    const auto command = arguments[0];
    const auto cwd = File::getCurrentWorkingDirectory();

    if (command == "list" && arguments.size() == 2)
    {
        FileInputStream pack (cwd.getChildFile (arguments[1]));

        if (! pack.openedOk())
        {
            errors << "cannot open " << arguments[1] << "\n";
            return 1;
        }

        out << describe (pack);
        return 0;
    }

    if (command == "make-test-pack" && arguments.size() == 2)
    {
        ResourcePackWriter writer;
        TestResourcePack::addContent (writer);

        if (! writer.writeToFile (cwd.getChildFile (arguments[1])))
        {
            errors << "cannot write " << arguments[1] << "\n";
            return 1;
        }

        return 0;
    }

    if (command == "make-pack" && arguments.size() >= 2)
        return makeProductPack (arguments, out, errors);

    if (command == "pack" && arguments.size() >= 3)
    {
        ResourcePackWriter writer;

        for (int i = 3; i < arguments.size(); ++i)
        {
            if (arguments[i] == "--scramble")
                writer.setScrambled (true);
            else if (arguments[i] == "--compressed-index")
                writer.setCompressedIndex (true);
            else
            {
                errors << "unknown option " << arguments[i] << "\n" << usage;
                return 2;
            }
        }

        const auto source = cwd.getChildFile (arguments[1]);
        // Carries the outcome of the three steps below, find, add and write, each of which runs
        // only if the one before it succeeded.
        String error;

        if (! source.exists())
            error = "no such folder or manifest: " + arguments[1];
        else if (source.isDirectory() ? addFolder (writer, source, error) : addManifest (writer, source, error))
            if (! writer.writeToFile (cwd.getChildFile (arguments[2])))
                error = "cannot write " + arguments[2];

        if (error.isNotEmpty())
        {
            errors << error << "\n";
            return 1;
        }

        return 0;
    }

    errors << usage;
    return 2;
}
