#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GenericImageList;
class GenericImageListCallback;

/** One image list of the program: its component name, the resource-pack group of its thumbnails, the
    group whose item of the picked index its owner reads (empty where the index itself is the value),
    its title, columns, and the closed button's bounds expression and size. */
struct ImageListSource
{
    const char* listName;
    const char* thumbnailGroup;
    const char* fullSizeGroup;
    const char* title;
    int columns;
    const char* closedButtonBounds;
    int closedButtonSize;

    /** The six lists, in a fixed order. */
    static const ImageListSource* getAll (int& count) noexcept;

    /** The list of that component name, or null. */
    static const ImageListSource* find (const juce::String& listName) noexcept;

    /** The closed-button setup every owner does right after making the list: adds it to the panel,
        places and names it, sets its source, columns, options, title and owner, sizes it and builds it. */
    void setUpClosedButtonList (GenericImageList& list, juce::Component& panel, GenericImageListCallback* owner) const;
};
