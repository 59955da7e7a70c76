/*
 * Connects the names that callers ask for with the pictures SxUiImages holds. One function walks a
 * fixed table of name pairs and appends an entry for each, while the other answers a single
 * resource name without using that table.
 */
#include "app/EmbeddedImages.h"

#include "toolkit/SxUiImages.h"

#include <cstring>

namespace
{
// Name as the callers ask for it, and the generated picture behind it.
const std::pair<const char*, const char*> namedPictures[] = {
    { "align_center", "named.align.center" },
    { "align_left", "named.align.left" },
    { "align_right", "named.align.right" },
    { "butn-text-color", "named.butn.text.color" },
    { "butn-textured-down", "named.butn.textured.down" },
    { "butn-textured", "named.butn.textured" },
    { "butn-top-down", "named.butn.top.down" },
    { "butn-top", "named.butn.top" },
    { "butn_calender", "named.butn.calender" },
    { "butn_clear-text", "named.butn.clear.text" },
    { "butn_keyboard", "named.butn.keyboard" },
    { "FunStuff-close-over", "named.funstuff.close.over" },
    { "FunStuff-close", "named.funstuff.close" },
    { "funStuffrotate", "named.funstuff.rotate" },
    { "text-bar", "named.text.bar" },
    { "text-editor_bkgnd", "named.text.editor.bkgnd" },
    { "text-editor_panel", "named.text.editor.panel" },
    { "tool_text", "named.tool.text" },
    { "tool_text_wrap", "named.tool.text.wrap" },
};
} // namespace

void registerEmbeddedImages (EmbeddedImageTable& table)
{
    const auto roles = SxUiImages::getRoles();

    for (const auto& [name, role] : namedPictures)
    {
        EmbeddedImage entry;
        entry.name = name;

        // An absent picture skips only the data; the entry is still appended, so the ones after it
        // keep their positions.
        if (roles.contains (role))
            entry.data = SxUiImages::getData (role, entry.size);

        table.push_back (entry);
    }
}

const void* findProgramResource (const char* name, int& size)
{
    size = 0;

    // The null test has to come first because strcmp needs a real string. The match is exact,
    // letter case included.
    if (name == nullptr || std::strcmp (name, "icon_png") != 0)
        return nullptr;

    return SxUiImages::getData ("app.icon", size);
}
