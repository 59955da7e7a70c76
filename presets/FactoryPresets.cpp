/*
 * Copies a group of items from the resource pack into a folder on disk. install() decides whether
 * to copy at all and prints the problems, installInto() does the copying, and checkItemName() vets
 * each name before it becomes a path.
 */
#include "presets/FactoryPresets.h"

#include "presets/PresetFolderLayout.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxAtomicFile.h"

#include <iostream>

juce::String FactoryPresets::checkItemName (const juce::String& itemName)
{
    if (itemName.isEmpty())
        return "the name is empty";

    // getChildFile returns an absolute path as it stands, which would place the file outside the
    // folder.
    if (itemName.startsWithChar ('/'))
        return "the name is an absolute path";

    if (itemName.containsChar ('\\'))
        return "the name holds a backslash";

    // "a//b" has an empty part and "../x" would climb out of the folder; "a/b.pre" passes.
    for (const auto& part : juce::StringArray::fromTokens (itemName, "/", {}))
        if (part.isEmpty() || part == "." || part == "..")
            return "the name has an empty, \".\" or \"..\" part";

    return {};
}

FactoryPresets::InstallReport FactoryPresets::installInto (const juce::File& folder)
{
    InstallReport report;
    const auto items = getResourceItemNames (packGroup, true);

    if (items.isEmpty())
    {
        report.problems.add ("the resource pack has no \"" + juce::String (packGroup) + "\" group");
        return report;
    }

    for (const auto& item : items)
    {
        // Called at once for each item, so a return ends that item only and the loop goes on. An
        // empty string means the file was written.
        const auto problem = [&]() -> juce::String
        {
            if (const auto refused = checkItemName (item); refused.isNotEmpty())
                return refused;

            juce::MemoryBlock bytes;

            if (! loadResourceData (packGroup, item, bytes))
                return "it cannot be read from the pack";

            const auto target = folder.getChildFile (item);

            if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
                return "its folder cannot be created (" + made.getErrorMessage() + ")";

            if (const auto written = SxAtomicFile::write (target, bytes); written.failed())
                return written.getErrorMessage();

            report.written.add (target);
            return {};
        }();

        if (problem.isNotEmpty())
            report.problems.add ("factory preset \"" + item + "\" not installed: " + problem);
    }

    return report;
}

FactoryPresets::InstallReport FactoryPresets::install (bool force)
{
    const juce::File folder (PresetFolderLayout::getEffectPresetsFolder());

    // An existing folder counts even when it is empty, so presets the user has deleted do not come
    // back unless forced.
    if (! force && folder.exists())
        return {};

    auto report = installInto (folder);

    for (const auto& line : report.problems)
        std::cerr << "tessaly: " << line << "\n";

    return report;
}
