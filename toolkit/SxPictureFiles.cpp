/*
 * Recognises picture files by the name's ending alone, dot included: "a.PNG" passes, "apng"
 * doesn't.
 */
#include "toolkit/SxPictureFiles.h"

bool sx::hasPictureExtension (const juce::String& fileName)
{
    for (auto* extension : { ".jpg", ".png", ".jpeg", ".tif", ".tiff", ".nef", ".cr2", ".psd", ".bmp" })
        if (fileName.endsWithIgnoreCase (extension))
            return true;

    return false;
}
