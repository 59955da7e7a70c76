/*
 * Edits a layer's AutoTileData record in place and asks the delegate for a new layout after an
 * accepted change. attachSettings builds the popover once and points its sliders at fields of the
 * record; later reports arrive in controlChanged or imageListSelectionChanged, which tell the
 * controls apart by component name. Buttons, the colour picker and the lists have branches of
 * their own there, and the path ends in regenerate(). Record and delegate are both borrowed, so
 * forgetDelegate has to run if either goes away before the wizard.
 */
#include "panels/PhotoJoinerGenerateTilesWizard.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxSharedRandom.h"
#include "layers/PhotoJoinerPlacement.h"
#include "panels/GenericImageList.h"
#include "panels/LayerColorPicker.h"
#include "panels/PhotoJoinerGenerateTilesDelegate.h"
#include "panels/PhotoJoinerGenerateTilesWizardPopoverUI.h"
#include "toolkit/SxSlideIn.h"
#include "toolkit/SxSlider.h"

namespace
{
// The photo aspects the generator lays out as grids: square, wide, tall.
constexpr int aspectCount = 3;

// Searches the table for the slider's name and returns the address of that field inside s, so the
// pointer lives only as long as the record. An unlisted name gives nullptr, which leaves the
// slider unbound.
float* fieldOf (AutoTileData& s, const juce::String& sliderName)
{
    struct Binding
    {
        const char* name;
        float AutoTileData::*field;
    };
    // The names must match the popover's slider rows exactly. They do not always resemble their
    // field: "sizeChangeSliderPro" drives imageShift, while "sizeShiftSliderPro" drives
    // tileSizeShift.
    static const Binding bindings[] = {
        { "photoSizeSlider", &AutoTileData::tileSize },
        { "extraTilesSlider", &AutoTileData::extraTiles },
        { "seedSliderPro", &AutoTileData::seed },
        { "photoShiftSlider", &AutoTileData::photoShift },
        { "sizeShiftSliderPro", &AutoTileData::tileSizeShift },
        { "rotationSliderPro", &AutoTileData::tileRotation },
        { "sizeChangeSliderPro", &AutoTileData::imageShift },
        { "variationSliderPro", &AutoTileData::imageVariation },
        { "paperFadeSlider", &AutoTileData::paperFade },
        { "colorSliderPro", &AutoTileData::colorVariation },
        { "saturateShiftSlider", &AutoTileData::saturateShift },
        { "curlSlider", &AutoTileData::curl },
        { "paperTextureSlider", &AutoTileData::paperTexture },
        { "paperTextureScaleSlider", &AutoTileData::paperTextureScale },
        { "grainSlider", &AutoTileData::grain },
    };
    for (const auto& b : bindings)
        if (sliderName == b.name)
            return &(s.*(b.field));
    return nullptr;
}
} // namespace

PhotoJoinerGenerateTilesWizard::PhotoJoinerGenerateTilesWizard (PhotoJoinerGenerateTilesDelegate* delegateToUse)
    : SxComponent ("PhotoJoinerGenerateTilesWizard"), delegate (delegateToUse)
{
    // Without focus the Escape key would not reach keyPressed.
    setWantsKeyboardFocus (true);
}

PhotoJoinerGenerateTilesWizard::~PhotoJoinerGenerateTilesWizard()
{
    // The popover is a child, so it is deleted here and the pointer is cleared only afterwards.
    deleteAllChildren();
    popover = nullptr;
}

void PhotoJoinerGenerateTilesWizard::attachSettings (juce::Component* trigger, AutoTileData* settingsToEdit)
{
    juce::ignoreUnused (trigger);
    settings = settingsToEdit;
    setBounds ("0, 0, 253, parent.height");

    // A second call keeps the existing popover and only binds it to the new record.
    if (popover == nullptr)
    {
        popover = new PhotoJoinerGenerateTilesWizardPopoverUI();
        popover->ownerCallback = this;
        addAndMakeVisible (popover);
        popover->setBounds ("0,0, parent.width, parent.height");
        sx::setBounds (*popover->mainTab, "0,0, parent.width, parent.height");
    }

    if (settings == nullptr)
        return;

    // A stored ratio outside 0 to 2 leaves the list's selection as it was.
    if (juce::isPositiveAndBelow (settings->tileRatio, aspectCount))
        popover->aspectImageList->setSelectedIndex (settings->tileRatio);

    for (const auto& name : PhotoJoinerGenerateTilesWizardPopoverUI::sliderNames())
        if (auto* row = popover->findSlider (name))
            row->setValuePointer (fieldOf (*settings, name));

    popover->shapeImageList->setSelectedItemName (settings->tileShape);
    refreshPopover();
}

bool PhotoJoinerGenerateTilesWizard::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    // The slide-in owns the wizard; closing it there keeps that one owner.
    if (auto* panel = slideIn.getComponent())
        panel->closePanel();
    // Escape counts as handled even with no slide-in. After closePanel the wizard may already be
    // deleted, so no member is read here.
    return true;
}

// Sliders are bound to the record's fields, so a known slider name needs no copying and falls
// through the chain to regenerate().
void PhotoJoinerGenerateTilesWizard::controlChanged (juce::Component* control)
{
    if (control == nullptr || settings == nullptr)
        return;

    const auto name = control->getName();
    auto& s = *settings;

    if (name == "paperFadeColorPicker")
    {
        if (auto* picker = dynamic_cast<LayerColorPicker*> (control))
            s.paperFadeColor = picker->getColorValue();
    }
    else if (name == "resetImageButton")
    {
        // Reset draws a new seed and half a random number of extra tiles, for example 0.6 gives
        // 0.3. tileSize, tileRatio, tileShape and paperTextureScale keep their values.
        s.extraTiles = systemRandomFloat() * 0.5f;
        s.seed = systemRandomFloat();
        s.tileSizeShift = 0.0f;
        s.imageVariation = s.colorVariation = s.imageShift = s.saturateShift = 0.0f;
        s.tileRotation = 0.0f;
        s.curl = 0.1f;
        s.photoShift = 0.0f;
        s.paperTexture = 0.1f;
        s.grain = 0.4f;
        s.paperFade = 0.15f;
        s.paperFadeColor = SxColourBytes::fromPixel (0xFFFFFFFFu);
        // The fields changed behind the sliders' backs, so the popover has to be told to show
        // them.
        refreshPopover();
    }
    else if (name == "gridImageButton")
    {
        // Grid zeroes the size, image, rotation and photo shifts but keeps the finish, such as
        // curl, grain, fade and colour.
        s.seed = systemRandomFloat();
        s.extraTiles = 0.9f;
        s.tileSizeShift = s.imageShift = s.tileRotation = s.photoShift = 0.0f;
        refreshPopover();
    }
    else if (! PhotoJoinerGenerateTilesWizardPopoverUI::sliderNames().contains (name))
    {
        // An unknown control changes nothing, so no new layout is asked for.
        return;
    }

    regenerate();
}

void PhotoJoinerGenerateTilesWizard::imageListSelectionChanged (GenericImageList* list, int index)
{
    if (list == nullptr || settings == nullptr)
        return;

    const auto name = list->getName();

    if (name == "aspectImageList")
    {
        if (! juce::isPositiveAndBelow (index, aspectCount))
            return;
        settings->tileRatio = index;
    }
    else if (name == "shapeImageList")
    {
        // The index is resolved against the resource names, so the list must show them in this
        // same order. An index of -1 or past the end is dropped.
        const auto shapes = getResourceItemNames ("Shapes", false);
        if (! juce::isPositiveAndBelow (index, shapes.size()))
            return;

        // Any real shape wants small tiles, many of them, to fill its outline.
        if (shapes[index] != "00_shape")
        {
            settings->tileSize = 0.05f;
            settings->extraTiles = 0.8f;
        }
        refreshPopover();
    }

    regenerate();
}

// Clearing settings alone would not be enough: the sliders hold their own pointers into the
// record, so those are cleared one by one.
void PhotoJoinerGenerateTilesWizard::forgetDelegate()
{
    delegate = nullptr;
    // The record belongs to the layer, which may be about to go: no control may write it afterwards.
    settings = nullptr;
    if (popover != nullptr)
        for (const auto& name : PhotoJoinerGenerateTilesWizardPopoverUI::sliderNames())
            if (auto* row = popover->findSlider (name))
                row->setValuePointer (nullptr);
    if (auto* panel = slideIn.getComponent())
        panel->callback = nullptr;
}

// Both callers make this their last statement; keep it so, since the call may end the wizard's
// life.
void PhotoJoinerGenerateTilesWizard::regenerate()
{
    // The layer may take the wizard down from its report; nothing of it is read afterwards.
    if (delegate != nullptr)
        delegate->generateFromWizard (false);
}

void PhotoJoinerGenerateTilesWizard::refreshPopover()
{
    if (popover == nullptr || settings == nullptr)
        return;

    popover->updateFromModel();
    popover->paperFadeColorPicker->setColorValue (settings->paperFadeColor);
}
