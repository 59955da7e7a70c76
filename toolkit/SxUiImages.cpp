/*
 * Turns a role name into an image by matching it against the original file names of the embedded
 * resources. get and decodeCopy both go through getData and give a null image when it finds
 * nothing.
 */
#include "toolkit/SxUiImages.h"

#include <TessalyUiImages.h>

namespace
{
const char* const fileSuffix = ".png";
}

const void* SxUiImages::getData (const juce::String& role, int& sizeInBytes)
{
    sizeInBytes = 0;
    const auto fileName = role + fileSuffix;

    // The two lists run in parallel: "tab.bubble" is matched as "tab.bubble.png" at index i, and
    // the data is fetched by the resource name at the same i.
    for (int i = 0; i < TessalyUiImages::namedResourceListSize; ++i)
        if (fileName == TessalyUiImages::originalFilenames[i])
            return TessalyUiImages::getNamedResource (TessalyUiImages::namedResourceList[i], sizeInBytes);

    jassertfalse; // no embedded image has this role
    return nullptr;
}

juce::Image SxUiImages::get (const juce::String& role)
{
    int size = 0;

    if (auto* data = getData (role, size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

juce::Image SxUiImages::decodeCopy (const juce::String& role)
{
    int size = 0;

    if (auto* data = getData (role, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {};
}

juce::StringArray SxUiImages::getRoles()
{
    juce::StringArray roles;

    for (int i = 0; i < TessalyUiImages::namedResourceListSize; ++i)
        roles.add (
            juce::String (TessalyUiImages::originalFilenames[i]).upToLastOccurrenceOf (fileSuffix, false, false));

    return roles;
}
