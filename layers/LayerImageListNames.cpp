/*
 * Keeps the replaceable lookup in a function-local static, built on first use, even when that
 * happens during static initialisation.
 */
#include "layers/LayerImageListNames.h"

namespace
{
ImageListNameLookup& currentLookup()
{
    static ImageListNameLookup lookup;
    return lookup;
}
} // namespace

void setImageListNameLookup (ImageListNameLookup lookup) { currentLookup() = std::move (lookup); }

juce::String getImageListName (GenericImageList* list)
{
    const auto& lookup = currentLookup();
    if (list == nullptr || ! lookup)
        return {};
    return lookup (list);
}
