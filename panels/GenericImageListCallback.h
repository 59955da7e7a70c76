#pragma once

class GenericImageList;

/** Told when the user picks an item of a picker of shapes, papers or textures; index -1 means none. */
class GenericImageListCallback
{
public:
    virtual ~GenericImageListCallback() = default;

    virtual void imageListSelectionChanged (GenericImageList* list, int index) {}
};
