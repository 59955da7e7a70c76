/*
 * Builds the tools of a layer's strip: each maker picks a tool type and an image role, and the
 * shared template makes the tool, gives it its three button images and sizes it to the strip's
 * key. The placement maker also sets the option flags that tell its three kinds apart and attaches
 * the callback last. The other two hand the callback to the tool's constructor. Ownership passes
 * to the caller through the returned pointer.
 */
#include "canvas/LayerToolMakers.h"

#include "canvas/SxCenterResizePlacementTool.h"
#include "canvas/SxClickTool.h"
#include "canvas/SxLightTool.h"
#include "canvas/SxPlacementTool.h"
#include "toolkit/SxUiImages.h"

namespace
{
// Every tool of a layer's strip sits in a 50 x 27 key at the strip's top left.
constexpr int toolWidth = 50, toolHeight = 27;

template <typename Tool, typename... Extra>
std::unique_ptr<Tool> makeWithImages (const juce::String& name, const juce::String& role, Extra&&... extra)
{
    // The role is the common prefix of the image names: "tool.light" asks for "tool.light.normal",
    // "tool.light.over" and "tool.light.down". The extra arguments are forwarded, so a callback
    // taken by reference arrives as that same object and not as a copy.
    auto tool = std::make_unique<Tool> (name, SxUiImages::get (role + ".normal"), SxUiImages::get (role + ".over"),
                                        SxUiImages::get (role + ".down"), std::forward<Extra> (extra)...);
    tool->setBounds (0, 0, toolWidth, toolHeight);
    return tool;
}
} // namespace

namespace LayerToolMakers
{
std::unique_ptr<SxPlacementTool> makePlacementTool (LayerPlacementToolKind kind, const juce::String& name,
                                                    SxPlacementToolCallback& callback)
{
    std::unique_ptr<SxPlacementTool> tool;

    // Options not named in a case keep the tool's own defaults. A new kind needs a case here:
    // without one the pointer stays null and is dereferenced after the switch.
    switch (kind)
    {
        case LayerPlacementToolKind::placement:
        {
            tool = makeWithImages<SxPlacementTool> (name, "tool.placement");
            tool->showEditBadge = tool->showDeleteBadge = false;
            tool->hoverOutlineEnabled = tool->clickEmptyTogglesSelection = tool->multiSelectEnabled = true;
            tool->groupHandlesEnabled = tool->rubberBandEnabled = true;
            break;
        }
        case LayerPlacementToolKind::moveImage:
        {
            auto centred = makeWithImages<SxCenterResizePlacementTool> (name, "tool.moveimage");
            centred->multiSelectEnabled = true;
            centred->memberOutlinesEnabled = centred->clickEmptyTogglesSelection = false;
            centred->hoverOutlineEnabled = false;
            // The callback hears every drag or nudge step as not final, then one final report.
            centred->reportsEachStep = true;
            centred->keepCentreInsideImage = false;
            tool = std::move (centred);
            break;
        }
        case LayerPlacementToolKind::layoutPlacement:
        {
            tool = makeWithImages<SxPlacementTool> (name, "tool.placement");
            tool->multiSelectEnabled = tool->clickEmptyTogglesSelection = true;
            tool->sideHandlesEnabled = false;
            tool->hoverOutlineEnabled = true;
            break;
        }
    }

    tool->setCallback (&callback);
    return tool;
}

std::unique_ptr<SxClickTool> makeClickTool (const juce::String& name, SxClickToolCallback& callback)
{
    return makeWithImages<SxClickTool> (name, "tool.addtile", callback);
}

std::unique_ptr<SxLightTool> makeLightTool (const juce::String& name, SxLightToolCallback& callback, SxShading* shading)
{
    return makeWithImages<SxLightTool> (name, "tool.light", &callback, shading);
}
} // namespace LayerToolMakers
