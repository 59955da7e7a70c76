#pragma once

#include <juce_core/juce_core.h>

#include <functional>

class GenericImageList;

/** The component name of an image list, which the layers tell their lists apart by. The panels that
    define the lists install the lookup; without it every list is nameless. */
using ImageListNameLookup = std::function<juce::String (GenericImageList*)>;

/** Installs the lookup (an empty function removes it). */
void setImageListNameLookup (ImageListNameLookup lookup);

/** The list's name, empty for none or without a lookup. */
juce::String getImageListName (GenericImageList* list);
