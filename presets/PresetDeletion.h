#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/** What the thumbnail list keeps of a preset and forgets when its file goes. */
class PresetDeletionListener
{
public:
    virtual ~PresetDeletionListener() = default;

    /** Every favourite entry equal to the base name (letter case counts) goes. */
    virtual void forgetFavourites (const juce::String& baseName) = 0;

    /** The preview rendered of the preset at path goes. */
    virtual void forgetRenderedPreview (const juce::String& path) = 0;

    /** The list's callback hears that the preset at path was deleted. */
    virtual void presetDeleted (const juce::String& path) = 0;
};

//==============================================================================
/** Deletes a listed preset: its file (one already gone counts as deleted), then the listener forgets
    its favourites and preview and hears presetDeleted, then the ".jpg" thumbnails of the same base name
    in the preset's own folder go. When the file cannot be deleted nothing else happens and the result
    is false. Message thread. */
bool deletePresetFiles (const juce::File& preset, PresetDeletionListener& listener);
