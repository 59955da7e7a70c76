// The collage's tool bar: its canvas tools, made through the installed layer-UI factory, and the small
// controls of the tools' option panels, which are toolkit widgets the layer makes itself.

#include "imaging/SxShading.h"
#include "layers/LayerUIFactory.h"
#include "layers/PhotoJoiner.h"
#include "layers/PhotoJoinerSelectItemCallback.h"
#include "toolkit/SxCheckbox.h"
#include "toolkit/SxCheckboxImageButton.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxUiImages.h"

namespace
{
/** An options-panel button with the role's three pictures, reporting to the layer. */
SxImageButton* makeOptionButton (const juce::String& name, const juce::String& role, const juce::String& tooltip,
                                 juce::Rectangle<int> bounds, juce::Button::Listener& listener, SxTool& tool)
{
    // The role is a prefix for three picture lookups: "toolopt.reset" gives
    // "toolopt.reset.normal", "toolopt.reset.over" and "toolopt.reset.down". The button becomes a
    // child of the tool's option component, so the bounds are relative to that component and the
    // tool must already exist.
    auto* button = new SxImageButton (name);
    button->setImages (false, true, true, SxUiImages::get (role + ".normal"), 1.0f, {},
                       SxUiImages::get (role + ".over"), 1.0f, {}, SxUiImages::get (role + ".down"), 1.0f, {});
    button->setTooltip (tooltip);
    button->setBounds (bounds);
    button->addListener (&listener);
    tool.getToolUIComponent()->addAndMakeVisible (button);
    return button;
}
} // namespace

// Builds the tools first and then their option controls, since each control is placed inside its
// tool's component. The result is null on both paths; the tools reach the layer through addTool
// instead.
juce::Component* PhotoJoiner::createToolBar (juce::Component* parent)
{
    Layer::createToolBar (parent);

    auto* factory = getLayerUIFactory();
    // Without a factory this stops before the selection message is posted and before a tool is
    // made active.
    if (factory == nullptr)
        return nullptr;

    if (auto tool = factory->createPlacementTool (LayerPlacementToolKind::placement, "placementTool", *this))
    {
        // The raw pointer is taken before the move because the local unique_ptr is null
        // afterwards. The option controls and setActiveTool below need the tool again.
        placementTool = tool.get();
        placementTool->setTooltip (
            "Use this tool to move around the pieces. You can select all, drag to select, and Ctrl/Cmd to select "
            "multiple pieces. (T) Selects Tool");
        addTool (std::move (tool), true);
    }

    if (auto tool = factory->createPlacementTool (LayerPlacementToolKind::moveImage, "moveImageTool", *this))
    {
        moveImageTool = tool.get();
        moveImageTool->setTooltip (
            "Use this tool to move and resize the image on each piece. This tool depends on what is currently "
            "selected on your document. If you have multiple pieces selected then this tool moves the images on "
            "those pieces at the same time. (P) Selects Tool");
        addTool (std::move (tool), true);
    }

    // Layers that answer false here get no add tool, and addPlacementTool is left as it was.
    if (hasAddTileTool())
    {
        if (auto tool = factory->createClickTool ("addPlacementTool", *this))
        {
            addPlacementTool = tool.get();
            addPlacementTool->setTooltip ("Add a new tile.");
            addTool (std::move (tool), true);
        }
    }

    // The factory may return no tool, and these controls have nowhere to go without one.
    if (placementTool != nullptr)
    {
        editImageToolButton =
            makeOptionButton ("editImageToolButton", "toolopt.editimage",
                              "Load in a custom image and apply to all the currently selected pieces.",
                              { 0, 4, 24, 24 }, *this, *placementTool);
        deleteImageButton = makeOptionButton ("deleteImageButton", "toolopt.deleteimage",
                                              "Remove any custom image from all selected items.", { 40, 4, 24, 24 },
                                              *this, *placementTool);

        moveImageCheckbox = new SxCheckbox ("moveImageCheckbox", "Move Image", this);
        placementTool->getToolUIComponent()->addAndMakeVisible (moveImageCheckbox);
        // The expression reads left, top, right, bottom: the box spans x 80 to 240 and y 3 to 27,
        // to the right of the second button, which ends at x 64.
        moveImageCheckbox->setBounds (juce::String ("80, 3, left + 160, top + 24"));
        if (auto* caption = moveImageCheckbox->getCaptionLabel())
            caption->setColour (juce::Label::textColourId, juce::Colour (154, 155, 157));
        const juce::String tip =
            "Checking this box makes it so whenever you move a piece the image goes with it. Unchecking it does the "
            "opposite. Useful if you want to shift the image around and not the piece, or vice versa.";
        // The box and its caption are the checkbox's two parts under the pointer.
        if (auto* box = moveImageCheckbox->getImageButton())
            box->setTooltip (tip);
        if (auto* caption = moveImageCheckbox->getCaptionLabel())
            caption->setTooltip (tip);
        // The ticked state lives in the layer, not in the widget, so a rebuilt tool bar shows the
        // earlier choice.
        moveImageCheckbox->setChecked (moveImageChecked);
    }

    // The returned button is not kept, so forgetTools has nothing to clear for it. Its name
    // differs from that of the light's reset button, which shares the same pictures and listener.
    if (moveImageTool != nullptr)
        makeOptionButton ("imagePlacementResetToolButton", "toolopt.reset",
                          "Reset the image on the piece to its default state.", { 0, 3, 24, 24 }, *this,
                          *moveImageTool);

    // The light tool is handed a plain pointer to the layer's shading. Its reset button is made
    // after addTool, through lightTool, as the local has been moved from by then.
    if (auto tool = factory->createLightTool ("lightTool", *this, shading.get()))
    {
        lightTool = tool.get();
        lightTool->setTooltip ("Loads the on-document light source with options to edit lighting and shadows : "
                               "keyboard ( S )");
        addTool (std::move (tool), true);
        makeOptionButton ("resetLightButton", "toolopt.reset", "Resets the light source to the default settings",
                          { 0, 3, 24, 24 }, *this, *lightTool);
    }

    (new PhotoJoinerSelectItemCallback (this))->post();
    // placementTool can still be null here if the factory supplied none.
    setActiveTool (placementTool);
    return nullptr;
}

// The base class deletes the tools, which leaves the layer's own pointers dangling until
// forgetTools clears them, so nothing may use them between the two calls.
void PhotoJoiner::deleteTools()
{
    Layer::deleteTools();
    forgetTools();
}

// Also ends with the tool pointers cleared, then lets go of the tile wizard and the panel
// pointers.
void PhotoJoiner::releaseUI()
{
    Layer::releaseUI();
    forgetTools();
    releaseTileWizard();
    mainPanel = backgroundPanel = multiSelectPanel = selectPanel = nullptr;
}

// Deletes nothing, so repeated calls are harmless. createToolBar relies on the nulls: its checks
// on placementTool and moveImageTool would otherwise pass on a stale pointer when the factory
// returns no new tool.
void PhotoJoiner::forgetTools()
{
    // The tools own these (their option panels hold the controls); the layer only forgets them.
    moveImageCheckbox = nullptr;
    editImageToolButton = nullptr;
    deleteImageButton = nullptr;
    placementTool = nullptr;
    moveImageTool = nullptr;
    addPlacementTool = nullptr;
    lightTool = nullptr;
}
