// The collage layer's answers to its controls, told apart by component name.

#include "toolkit/SxCheckbox.h"
#include "layers/PhotoJoiner.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPixelMath.h"
#include "imaging/SxShading.h"
#include "imaging/SxSharedRandom.h"
#include "layers/LayerCallback.h"
#include "layers/LayerColorValueTarget.h"
#include "layers/LayerImageListNames.h"
#include "layers/PhotoJoinerWizardFactory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

namespace
{
// Turns control and image list events into changes on the collage layer's tiles, light and
// background paper. controlChanged picks its branch mainly by the control's name, acts in most
// cases on the selected tiles, and ends by recording an undo state, asking for a render and
// refreshing the panels. Branches that return early either do without that ending or call a method
// that has its own. Custom pictures and placement resets share coverRect, which sizes a picture to
// fill the canvas. The wizard factory sits in one process-wide slot that must be set before the
// auto-generate button can open anything.
PhotoJoinerWizardFactory*& currentWizardFactory()
{
    static PhotoJoinerWizardFactory* factory = nullptr;
    return factory;
}

// The casts cut a fractional size toward zero, so 100.7 counts as 100 pixels.
PixelRect wholeRect (QuadPoint size) { return PixelRect::wholeImage ((int32_t) size.x, (int32_t) size.y); }

/** Centre and size of an inclusive rectangle as an image placement takes them. */
void placeOver (SxPlacement& placement, const PixelRect& r)
{
    // Both edges belong to the rectangle, hence the added 1 in the size but not in the centre:
    // edges 0 and 99 give centre 49.5 and size 100.
    placement.center = QuadPoint ((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
    placement.scale =
        QuadPoint ((float) truncToInt (r.right - r.left + 1.0f), (float) truncToInt (r.bottom - r.top + 1.0f));
}

// Gives a pointer to the member a slider sets, or null for other names. controlChanged uses that
// null to move on to its next branch, so a further plain tile slider only needs a row in this
// table.
float PhotoJoinerPlacement::*sliderField (const juce::String& name)
{
    static const std::pair<const char*, float PhotoJoinerPlacement::*> fields[] = {
        { "paperFadeSlider", &PhotoJoinerPlacement::paperFade },
        { "contrastSliderPro", &PhotoJoinerPlacement::contrastVariation },
        { "colorSliderPro", &PhotoJoinerPlacement::colorVariation },
        { "saturationSlider", &PhotoJoinerPlacement::saturation },
        { "paperTextureSlider", &PhotoJoinerPlacement::paperTexture },
        { "paperTextureScaleSlider", &PhotoJoinerPlacement::paperTextureScale },
        { "grainSlider", &PhotoJoinerPlacement::grain },
    };
    for (const auto& field : fields)
        if (name == field.first)
            return field.second;
    return nullptr;
}
} // namespace

PhotoJoinerWizardFactory* setPhotoJoinerWizardFactory (PhotoJoinerWizardFactory* factory)
{
    // Returns the factory that was installed before, so a caller can put it back. The slot is a
    // plain pointer and nothing here deletes what it points to.
    return std::exchange (currentWizardFactory(), factory);
}

// Null until a factory has been set; callers have to check.
PhotoJoinerWizardFactory* getPhotoJoinerWizardFactory() { return currentWizardFactory(); }

//==============================================================================
void coverRect (PixelRect& rect, const PixelRect& bounds)
{
    const int w = truncToInt (rect.right - rect.left + 1.0f);
    const int h = truncToInt (rect.bottom - rect.top + 1.0f);
    // A side of zero would make the ratio below divide by zero or come out as zero, so such a
    // rectangle is left as it was.
    if (w == 0 || h == 0)
        return;

    const double a = (double) w / (double) h;
    const double bw = (double) truncToInt (bounds.right - bounds.left + 1.0f);
    const double bh = (double) truncToInt (bounds.bottom - bounds.top + 1.0f);
    // Tries the full width of the bounds first and switches to the full height if that leaves a
    // gap. A 200 by 100 rectangle over 100 by 100 bounds has ratio 2: full width gives a height of
    // 50, which is too low, so it becomes 200 by 100.
    double width = bw, height = bw / a;
    if (bh > bw / a)
    {
        width = bh * a;
        height = bh;
    }

    // Splits the overhang evenly on both sides. In the 200 by 100 case left is 0 - (200 - 100) / 2
    // = -50 and right is -50 + 200 - 1 = 149, inclusive again.
    const double left = (double) bounds.left - (width - bw) / 2.0;
    const double top = (double) bounds.top - (height - bh) / 2.0;
    rect = PixelRect ((float) left, (float) top, (float) (left + width - 1.0), (float) (top + height - 1.0));
}

//==============================================================================
void PhotoJoiner::controlChanged (juce::Component* control)
{
    if (control == nullptr)
        return;

    const juce::String name = control->getName();
    // Moving one of these changes no tile, so it must not record an undo state or render.
    // createPanels binds the size, rotation, location and image shift sliders to layer fields,
    // which the matching "...Button" branches below read when pressed.
    if (name == "tileSizeSlider" || name == "tileRotationSlider" || name == "tileLocationSlider" ||
        name == "imageShiftSlider" || name == "saturateShiftSlider" || name == "addTilesSlider")
        return;

    if (name == "autoGenerateButton")
    {
        // Without a factory the press does nothing and tileWizard keeps its value. Opening the
        // wizard changes no tile yet, so the undo and render at the end are skipped.
        if (auto* factory = getPhotoJoinerWizardFactory())
            tileWizard = factory->openTileWizard (*this, *settings, *this);
        return;
    }

    // A copy of the list, taken before any branch runs, so the loops can reorder tiles and flip
    // isSelected without disturbing their own iteration.
    const auto selection = getSelectedTiles();
    const auto sliderValue = [control]
    {
        auto* slider = dynamic_cast<juce::Slider*> (control);
        // A control that is not a slider counts as 0.
        return slider != nullptr ? (float) slider->getValue() : 0.0f;
    };

    if (name == "bringToFrontButton" || name == "sendToBackButton")
    {
        const bool toFront = name == "bringToFrontButton";
        for (auto* tile : selection)
        {
            // Only the pointer moves; the tile itself stays alive. The erase relies on the tile
            // being in the list. The end of the list is the front: with A B C D and B, C selected
            // in that order, bringing to front gives A D B C.
            tiles.erase (std::find (tiles.begin(), tiles.end(), tile));
            if (toFront)
                tiles.push_back (tile);
            else
                tiles.insert (tiles.begin(), tile);
        }
    }
    else if (name == "cloneImageButton")
    {
        for (auto* tile : selection)
        {
            auto* clone = createPlacement();
            clone->copyFrom (*tile);
            // The offset keeps the copy from lying exactly on its original. Selection then passes
            // from original to copy, so the next control acts on the new tiles.
            clone->center = QuadPoint (clone->center.x + 20.0f, clone->center.y + 20.0f);
            clone->update();
            clone->isSelected = true;
            tile->isSelected = false;
            tiles.push_back (clone);
        }
    }
    else if (name == "tileSizeSliderButton")
    {
        const double a = tileSizeShiftAmount;
        for (auto* tile : tiles)
        {
            // Drawn before the selection test, so unselected tiles use up a number too.
            const double r = systemRandomFloat();
            if (! tile->isSelected)
                continue;
            // Centred on 1, so a tile is as likely to shrink as to grow. With a = 1, r = 0 gives
            // 0.875, r = 0.5 gives 1 and r = 1 gives 1.125. Both sides share the factor, which
            // keeps the tile's proportions.
            const auto f = (float) (r * a * 0.25 + 1.0 - a * 0.125);
            tile->scale = QuadPoint (tile->scale.x * f, tile->scale.y * f);
            tile->update();
        }
    }
    else if (name == "tileRotationSliderButton")
    {
        const double a = tileRotationShiftAmount;
        for (auto* tile : tiles)
        {
            const double r = systemRandomFloat();
            if (! tile->isSelected)
                continue;
            // Symmetric around zero: with a = 1, r = 0 turns by -0.25 and r = 1 by 0.25.
            const auto d = (float) (r * a * 0.5 - a * 0.25);
            // Keeps the placement from before the turn, which is needed below to find where the
            // picture's centre lay within the tile.
            SxPlacement old (*tile);
            old.update();
            const auto oldOrientation = tile->orientation;
            tile->orientation += d;
            tile->update();

            auto& image = tile->imagePlacement;
            float x = image.center.x, y = image.center.y;
            // Converts the picture's centre to the tile's unit coordinates by the old placement,
            // then back by the new one. The picture thus swings round with the tile instead of
            // staying put behind it. Both placements must be updated before this.
            old.mapToUnit (x, y);
            tile->mapFromUnit (x, y);
            image.center = QuadPoint (x, y);
            image.orientation += tile->orientation - oldOrientation;
            image.update();
        }
    }
    else if (name == "tileLocationSliderButton")
    {
        const double a = tileLocationShiftAmount;
        for (auto* tile : tiles)
        {
            const double r = systemRandomFloat();
            if (! tile->isSelected)
                continue;
            // One k serves both axes, so the move runs along the tile's own width-to-height
            // direction. With a = 1, k lies between -0.15 and 0.15, and a 200 by 100 tile moves at
            // most 30 across and 15 down. The picture gets the same offset and keeps its position
            // within the tile.
            const auto k = (float) (r * a * 0.3 - a * 0.15);
            const QuadPoint offset (tile->scale.x * k, tile->scale.y * k);
            tile->center = QuadPoint (tile->center.x + offset.x, tile->center.y + offset.y);
            tile->update();
            auto& image = tile->imagePlacement;
            image.center = QuadPoint (image.center.x + offset.x, image.center.y + offset.y);
            image.update();
        }
    }
    else if (name == "imageShiftSliderButton")
    {
        const double a = imageShiftAmount;
        for (auto* tile : tiles)
        {
            const double r1 = systemRandomFloat();
            const double r2 = systemRandomFloat();
            if (! tile->isSelected)
                continue;
            // Moves the picture behind a tile that stays where it is. With a = 1 the shift is at
            // most 1% of the picture's size, and the turn below at most 0.05 either way.
            const auto s = (float) (r1 * a * 0.02 - a * 0.01);
            auto& image = tile->imagePlacement;
            image.center = QuadPoint (image.center.x + image.scale.x * s, image.center.y + image.scale.y * s);
            image.orientation += (float) (r2 * a * 0.1 - a * 0.05);
            tile->update();
            image.update();
        }
    }
    else if (auto field = sliderField (name))
    {
        const float value = sliderValue();
        for (auto* tile : selection)
            tile->*field = value;
    }
    else if (name == "paperFadeColorPicker")
    {
        if (auto* picker = dynamic_cast<LayerColorValueTarget*> (control))
        {
            const auto colour = picker->getColorValue();
            for (auto* tile : selection)
                tile->paperFadeColor = colour;
        }
    }
    else if (name == "curlSlider")
    {
        // The curl depth is fixed for one or two selected tiles; a larger selection clears the
        // flag on each of them.
        const bool fixed = selection.size() <= 2;
        const float value = sliderValue();
        for (auto* tile : selection)
        {
            tile->fixedCurlDepth = fixed;
            tile->curl = value;
        }
    }

    // A second chain of names. Controls handled above match nothing here and fall through to the
    // common ending.
    const QuadPoint size = getWorkingSize();
    if (name == "resetLightButton")
    {
        shading->lights.clear();
        auto* light = new SxLight (0xFFFFFF7Fu, -0.375f, 0.5f);
        light->selected = true;
        shading->addLight (light);
        shading->ambientLight = { 191, 255, 255, 255 };
        if (auto* first = shading->lights.getFirst())
        {
            first->shadowStrength = 0.5f;
            first->shadowHeight = 5.0f;
            first->shadowRadius = 4.0f;
        }
        if (lightTool != nullptr && shading->lights.size() > 0)
            lightTool->buildLightEditControls (shading->lights.getFirst());
    }
    else if (name == "editImageToolButton")
    {
        // applyCustomImage does its own undo, render and refresh, so going on would record the
        // same change twice. An empty path changes nothing.
        applyCustomImage (chooseImageFile());
        return;
    }
    else if (name == "deleteImageButton")
    {
        for (auto* tile : selection)
        {
            // Tiles without their own picture keep the placement they have. For the others it goes
            // back to the full canvas, since the old one was sized for the released picture.
            if (tile->customImage == nullptr)
                continue;
            tile->releaseImage();
            auto& image = tile->imagePlacement;
            image.center = QuadPoint ((size.x - 1.0f) / 2.0f, (size.y - 1.0f) / 2.0f);
            image.scale = size;
            image.orientation = 0.0f;
            image.update();
        }
    }
    else if (control != nullptr && control == moveImageCheckbox)
    {
        // Recognised by pointer, not by name. It only switches a mode, so there is nothing to undo
        // or render.
        moveImageChecked = moveImageCheckbox->isChecked();
        return;
    }
    else if (name == "imagePlacementResetToolButton")
    {
        for (auto* tile : selection)
        {
            // A tile without its own picture uses the canvas size, which covers the canvas
            // exactly. A 400 by 100 picture on a 200 by 200 canvas becomes 800 by 200, from -300
            // to 499, centred at 99.5.
            const QuadPoint source = tile->customImage != nullptr ? QuadPoint ((float) tile->customImage->getWidth(),
                                                                               (float) tile->customImage->getHeight())
                                                                  : size;
            PixelRect r = wholeRect (source);
            coverRect (r, wholeRect (size));
            placeOver (tile->imagePlacement, r);
            tile->imagePlacement.orientation = 0.0f;
            tile->imagePlacement.update();
        }
        renderWholeImageNow (false);
        if (layerCallback != nullptr)
            layerCallback->repaintDocument();
    }

    // Comes after the changes, so the recorded state already holds them. Every branch that did not
    // return gets here, even if it found no tile to change.
    pushUndoState();
    requestRender();
    refreshPanels();
}

void PhotoJoiner::imageListSelectionChanged (GenericImageList* list, int index)
{
    if (list == nullptr)
        return;

    if (getImageListName (list) == "backgroundPaperImageList")
    {
        const auto names = getResourceItemNames ("ScrapbookPapers", false);
        // Out of range the list names nothing; an empty name would clear the paper.
        if (! juce::isPositiveAndBelow (index, names.size()))
            return;
        backgroundPaper = names[index];
        pushUndoState();
        requestRender();
    }
    else if (tileWizard != nullptr)
    {
        // A negative index is no choice, so the present tiles stay.
        if (index < 0)
            return;
        // Regenerating records its own undo state and render; a second one would take two undos.
        generateFromWizard (false);
    }
}

void PhotoJoiner::applyCustomImage (const juce::String& path)
{
    if (path.isEmpty())
        return;

    const auto pic = SxImageRef<SxImageRgbaBytes>::adopt (loadNamedImage (path));
    // Nothing has been touched up to here, so a picture that fails to load leaves the tiles and
    // the undo history alone.
    if (pic == nullptr)
        return;

    // A picture of no size would leave the tiles a placement of no size to divide by.
    const QuadPoint size = getWorkingSize();
    PixelRect r = wholeRect (QuadPoint ((float) pic->getWidth(), (float) pic->getHeight()));
    if (pic->getWidth() <= 0 || pic->getHeight() <= 0 || size.x <= 0.0f || size.y <= 0.0f)
        return;
    coverRect (r, wholeRect (size));
    // Resized once, before the loop, and the same object is handed to each selected tile. A
    // failure still leaves the tiles unchanged.
    if (! pic->resizeImage (truncToInt (r.right - r.left + 1.0f), truncToInt (r.bottom - r.top + 1.0f), 4))
        return;

    for (auto* tile : getSelectedTiles())
    {
        tile->setCustomImage (pic.get());
        tile->imageLocation = path;
        auto& image = tile->imagePlacement;
        image.center = QuadPoint ((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
        // Takes the size from the resized picture, not from r, which can be fractional. For 400 by
        // 300 on a 200 by 200 canvas r is about 266.67 wide, while the picture has 266 pixels.
        image.scale = QuadPoint ((float) pic->getWidth(), (float) pic->getHeight());
        image.update();
    }

    refreshPanels();
    pushUndoState();
    requestRender();
}
