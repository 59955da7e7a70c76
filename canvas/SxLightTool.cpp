/*
 * Draws a bulb over the picture for each light of a shading and lets the user drag, duplicate,
 * delete and edit the lights. computeHandlePosition and setLightDirectionFromViewPoint convert
 * between a light's stored direction and its bulb's place in the view. A press picks one
 * pressMode, a drag moves only the drawn bulb, and the release carries out the action. Editing
 * fills a panel with rows bound to the light's own fields, either in a call-out made here or in a
 * panel supplied from outside. The call-out is therefore closed before a light is deleted or the
 * shading replaced.
 */
#include "canvas/SxLightTool.h"

#include "canvas/GenericAppDocument.h"
#include "canvas/SxLightToolCallback.h"
#include "imaging/SxShading.h"
#include "imaging/SxTransform.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxColorChipSelectionSlider.h"
#include "toolkit/SxLabelSlider.h"
#include "toolkit/SxLayoutComponent.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

#include <cmath>

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
constexpr int bulbWidth = 110, bulbHeight = 116;
constexpr int calloutWidth = 250;

bool isFinite (const QuadPoint& p) { return std::isfinite (p.x) && std::isfinite (p.y); }

/** The rectangle as the whole view pixels a repaint takes. */
juce::Rectangle<int> toRepaintArea (const PixelRect& r)
{
    // The right and bottom edges are inclusive, hence the added 1: a button spanning 89 to 110 is
    // 22 pixels wide.
    return { (int) r.left, (int) r.top, (int) (r.right - r.left + 1.0f), (int) (r.bottom - r.top + 1.0f) };
}

PixelRect grown (PixelRect r, float by) { return { r.left - by, r.top - by, r.right + by, r.bottom + by }; }
} // namespace

//==============================================================================
SxLightTool::SxLightTool (const juce::String& name, const juce::Image& normalImage, const juce::Image& overImage,
                          const juce::Image& downImage, SxLightToolCallback* toolListener, SxShading* lighting)
    : SxTool (name, normalImage, overImage, downImage), shading (lighting), listener (toolListener)
{
    bulbPictures[0][0] = SxUiImages::get ("light.bulb.normal");
    bulbPictures[0][1] = SxUiImages::get ("light.bulb.selected");
    bulbPictures[1][0] = SxUiImages::get ("light.bulb.alt.normal");
    bulbPictures[1][1] = SxUiImages::get ("light.bulb.alt.selected");
    deletePicture = SxUiImages::get ("badge.delete");
    duplicatePicture = SxUiImages::get ("badge.duplicate");
    editPicture = SxUiImages::get ("badge.edit");
}

SxLightTool::~SxLightTool()
{
    // Detaches the box while the tool still exists; its closeCallback would otherwise point to a
    // dead object.
    closeCallOut();

    // External content belongs to its host; only the rows made here go.
    if (ownedContent == nullptr && hostContent != nullptr)
        hostContent->buildScroller (5, 5);
}

//==============================================================================
int SxLightTool::lightCount() const { return shading != nullptr ? shading->lights.size() : 0; }

SxLight* SxLightTool::getSelectedLight()
{
    if (shading == nullptr)
        return nullptr;

    // Should more than one light carry the mark, the first in list order counts.
    for (auto* light : shading->lights)
        if (light->selected)
            return light;

    return nullptr;
}

void SxLightTool::selectOnly (SxLight* light)
{
    // Needs a shading; the callers get here only after finding a light in it. Null would clear
    // every mark.
    for (auto* l : shading->lights)
        l->selected = (l == light);
}

void SxLightTool::tellLightChanged (SxLight* light)
{
    if (listener != nullptr)
        listener->lightToolLightChanged (light);
}

void SxLightTool::tellSelectionChanged (SxLight* light)
{
    if (listener != nullptr)
        listener->lightSelectionChanged (light);
}

bool SxLightTool::isSelectedHandleActive (SxLight* light)
{
    return light != nullptr && light->selected && ! options.hideButtons;
}

//==============================================================================
// Tool base

void SxLightTool::buttonClicked (juce::Button* button)
{
    if (button == this)
        SxTool::buttonClicked (button);
}

void SxLightTool::setActive (bool shouldBeActive)
{
    SxTool::setActive (shouldBeActive);

    if (! shouldBeActive)
        return;

    // Bulbs hidden by an earlier click on empty canvas come back with each activation.
    handlesHidden = false;

    // The listener is told even when no light is selected, and then receives null.
    if (shading != nullptr)
        tellSelectionChanged (getSelectedLight());
}

//==============================================================================
// Handle geometry

QuadPoint SxLightTool::computeHandlePosition (SxLight* light)
{
    const auto r = document != nullptr ? document->getImageViewBounds() : PixelRect (0.0f, 0.0f, 0.0f, 0.0f);
    const QuadPoint c ((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);

    // A damaged file's direction puts the bulb on the centre rather than a NaN into repaints and hits.
    if (light == nullptr || ! std::isfinite (light->lightDirection.azimuth) ||
        ! std::isfinite (light->lightDirection.elevation))
        return c;

    const float hw = (float) (int) (r.right - r.left + 1.0f) * 0.5f;
    const float hh = (float) (int) (r.bottom - r.top + 1.0f) * 0.5f;
    // Elevation 0 puts the bulb on the rim of an ellipse and 1 on its centre, as the cosine falls
    // from 1 to 0. Azimuth counts whole turns, clockwise on screen because y grows downwards. In a
    // view from 0 to 199 by 0 to 99, azimuth 0.25 with elevation 0 gives dx near 0 and dy equal to
    // handleReach, so the bulb sits 50 * handleReach below the centre (99.5, 49.5).
    const float k = std::cos (light->lightDirection.elevation * pi / 2.0f);
    const float turn = 2.0f * pi * light->lightDirection.azimuth;
    const float dx = juce::jlimit (-handleReach, handleReach, handleReach * std::cos (turn) * k);
    const float dy = juce::jlimit (-handleReach, handleReach, handleReach * std::sin (turn) * k);
    return { c.x + dx * hw, c.y + dy * hh };
}

// The inverse of computeHandlePosition. On false the light is untouched, so the caller reports a
// change only on true.
bool SxLightTool::setLightDirectionFromViewPoint (SxLight* light, const QuadPoint& p)
{
    if (light == nullptr || document == nullptr || ! isFinite (p))
        return false;

    const auto r = document->getImageViewBounds();
    // Integer halves: a view one pixel wide or high gives 0 and is refused before the divisions
    // below.
    const int halfWidth = (int) (r.right - r.left + 1.0f) / 2;
    const int halfHeight = (int) (r.bottom - r.top + 1.0f) / 2;

    if (halfWidth == 0 || halfHeight == 0)
        return false;

    const QuadPoint c ((r.left + r.right) / 2.0f, (r.top + r.bottom) / 2.0f);
    const float nx = (p.x - c.x) / (float) halfWidth / handleReach;
    const float ny = (p.y - c.y) / (float) halfHeight / handleReach;
    const float w = std::sqrt (nx * nx + ny * ny);

    // The centre has no azimuth: the light keeps its direction.
    if (! (w > 0.0f) || ! std::isfinite (w))
        return false;

    // The offset is measured in units of the rim, so its length w is the cosine used by
    // computeHandlePosition. Straight below the centre gives azimuth 0.25, straight above -0.25.
    // With w = 0.5 the elevation is acos (0.5) / (pi / 2), about 0.667. Beyond the rim w exceeds
    // 1, where acos is undefined; the cap keeps such points just above elevation 0.
    light->lightDirection.azimuth = std::atan2 (ny / w, nx / w) / (2.0f * pi);
    light->lightDirection.elevation = std::acos (juce::jmin (w, 0.99999f)) / (pi / 2.0f);
    return true;
}

// Delete takes the upper left place unless the edit button is shown there, and then moves above
// the bulb. Any other type gives the square around the point itself. Painting and hit testing
// share these bounds, so a button moved here stays clickable where it is drawn.
PixelRect SxLightTool::getHandleButtonBounds (const QuadPoint& point, int type)
{
    QuadPoint anchor = point;

    if (type == duplicateButton)
        anchor = QuadPoint (point.x + 25.0f, point.y - 12.0f);
    else if (type == editButton)
        anchor = QuadPoint (point.x - 25.0f, point.y - 12.0f);
    else if (type == deleteButton)
        anchor =
            options.editButton ? QuadPoint (point.x, point.y - 28.0f) : QuadPoint (point.x - 25.0f, point.y - 12.0f);

    return { anchor.x - 11.0f, anchor.y - 11.0f, anchor.x + 10.0f, anchor.y + 10.0f };
}

// The buttons reach at most 36 px sideways and 39 px up from the bulb's centre, so this area
// covers them too and a drag needs no separate repaint for them.
PixelRect SxLightTool::bulbArea (const QuadPoint& b) { return { b.x - 55.0f, b.y - 58.0f, b.x + 55.0f, b.y + 58.0f }; }

bool SxLightTool::buttonHit (const PixelRect& r, const QuadPoint& p) const
{
    // The edges count as inside, so an all-zero rectangle would otherwise be hit by a press at (0,
    // 0).
    if (r == PixelRect::empty() || r == PixelRect (0.0f, 0.0f, 0.0f, 0.0f))
        return false;

    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

QuadPoint SxLightTool::bulbPositionFor (SxLight* light)
{
    // A drag leaves the light's direction alone until the release, so the moving bulb is placed
    // from the pointer plus the offset taken at the press. With the bulb at (100, 100) and a press
    // at (110, 95) the offset is (-10, 5); a pointer at (150, 95) then shows the bulb at (140,
    // 100), and the bulb does not jump when grabbed.
    if (pressMode == pressBulbDrag && light == getSelectedLight())
        return { lastPoint.x + handleOffset.x, lastPoint.y + handleOffset.y };

    return computeHandlePosition (light);
}

//==============================================================================
// Painting

void SxLightTool::paintOverDocument (juce::Graphics& g, const PixelRect&)
{
    if (handlesHidden || ! hasLights())
        return;

    auto* selected = getSelectedLight();
    const int set = options.alternativeBulbs ? 1 : 0;

    auto drawPicture = [&g] (const juce::Image& picture, juce::Rectangle<int> area)
    {
        if (picture.isValid())
            g.drawImage (picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, picture.getWidth(),
                         picture.getHeight());
    };

    // List order is paint order: a later bulb covers the earlier ones, along with their buttons.
    for (auto* light : shading->lights)
    {
        const bool isSelected = (light == selected);
        const auto bulb = bulbPositionFor (light);

        g.setOpacity (isSelected ? 0.9f : 1.0f);
        drawPicture (bulbPictures[set][isSelected ? 1 : 0],
                     { (int) (bulb.x - 55.0f), (int) (bulb.y - 58.0f), bulbWidth, bulbHeight });
        g.setOpacity (1.0f);

        if (! isSelected || options.hideButtons)
            continue;

        juce::Graphics::ScopedSaveState saved (g);

        // The last light cannot be deleted, so no button is offered for it; documentMouseDown
        // makes the same test.
        if (lightCount() >= 2)
            drawPicture (deletePicture, toRepaintArea (getHandleButtonBounds (bulb, deleteButton)));

        drawPicture (duplicatePicture, toRepaintArea (getHandleButtonBounds (bulb, duplicateButton)));

        if (options.editButton)
            drawPicture (editPicture, toRepaintArea (getHandleButtonBounds (bulb, editButton)));
    }
}

//==============================================================================
// Pointer

void SxLightTool::documentMouseDown (const SxPointerEvent& event)
{
    const size_t pointers = document != nullptr ? document->getActiveMouseEvents().size() : 1;

    if (pointers == 2)
    {
        // Stays set until the last pointer is up, so the finger left over from a pinch neither
        // drags a bulb nor triggers a button.
        pinchFlag = true;
        SxTool::documentMouseDown (event);
    }

    if (pointers != 1 || pinchFlag)
        return;

    pressMode = pressNone;
    // Remembered so that the edit button acts on release only if the same light is still selected.
    lightUnderEdit = getSelectedLight();

    if (! hasLights())
        return;

    // Set only when there are lights; without them the release does not even toggle handlesHidden.
    pressSeen = true;
    const auto position = event.getPosition();
    pressPoint = lastPoint = QuadPoint ((float) position.x, (float) position.y);

    if (auto* selected = getSelectedLight())
    {
        const auto handle = computeHandlePosition (selected);
        const bool buttons = ! options.hideButtons;

        // Buttons are tried before the bulb, so they win wherever they lie inside its grab circle.
        // Only the mode is set here; the action waits for the release.
        if (buttons && lightCount() >= 2 && buttonHit (getHandleButtonBounds (handle, deleteButton), pressPoint))
            pressMode = pressDelete;
        else if (buttons && buttonHit (getHandleButtonBounds (handle, duplicateButton), pressPoint))
            pressMode = pressDuplicate;
        else if (buttons && options.editButton && buttonHit (getHandleButtonBounds (handle, editButton), pressPoint))
            pressMode = pressEdit;

        if (pressMode != pressNone)
            return;

        // The selected bulb is tried before the others, so it can still be grabbed where several
        // overlap.
        if (pointDistance (pressPoint, handle) < bulbGrabRadius)
        {
            handleOffset = QuadPoint (handle.x - pressPoint.x, handle.y - pressPoint.y);
            pressMode = pressBulbDrag;
        }
    }

    if (pressMode == pressNone)
    {
        // The first bulb in list order within reach wins. It becomes the selection and can be
        // dragged with the same press.
        for (auto* light : shading->lights)
        {
            const auto handle = computeHandlePosition (light);

            if (pointDistance (pressPoint, handle) < bulbGrabRadius)
            {
                handleOffset = QuadPoint (handle.x - pressPoint.x, handle.y - pressPoint.y);
                pressMode = pressBulbDrag;
                selectOnly (light);
                tellSelectionChanged (light);
                break;
            }
        }
    }

    repaintDocument();
}

void SxLightTool::documentMouseDrag (const SxPointerEvent& event)
{
    const size_t pointers = document != nullptr ? document->getActiveMouseEvents().size() : 1;

    if (pointers == 2)
    {
        SxTool::documentMouseDrag (event);
        return;
    }

    auto* selected = getSelectedLight();

    if (pointers != 1 || pinchFlag || selected == nullptr || pressMode != pressBulbDrag || document == nullptr)
        return;

    // The areas are taken around the bulb (pointer plus grab offset), where it is drawn.
    auto area = grown (bulbArea (bulbPositionFor (selected)), 5.0f);
    const auto position = event.getPosition();
    // Moved only after the old area was taken, because bulbPositionFor reads lastPoint during a
    // drag. The other way round, the bulb's previous image would not be repainted.
    lastPoint = QuadPoint ((float) position.x, (float) position.y);
    area = grown (area, 5.0f);
    unionRect (area, bulbArea ({ lastPoint.x + handleOffset.x, lastPoint.y + handleOffset.y }));
    document->repaintView (toRepaintArea (area));
}

void SxLightTool::documentMouseUp (const SxPointerEvent& event)
{
    // Counts the pointers still down. One left goes to the base tool, and only at zero is the
    // press acted on and its state cleared. Without a document the release counts as the last.
    const size_t remaining = document != nullptr ? document->getActiveMouseEvents().size() : 0;

    if (remaining == 1)
    {
        SxTool::documentMouseUp (event);
        return;
    }

    if (remaining > 1)
        return;

    // The release of a click that closed a modal panel arrives without its press: it starts nothing.
    if (! pinchFlag && pressSeen)
    {
        switch (pressMode)
        {
            // The press met neither a bulb nor a button, so the click hides the bulbs or shows
            // them again.
            case pressNone:
                handlesHidden = ! handlesHidden;
                break;

            case pressBulbDrag:
                if (auto* selected = getSelectedLight())
                {
                    const auto position = event.getPosition();
                    const QuadPoint release ((float) position.x, (float) position.y);

                    // A shorter move counts as a click, which may select a light but does not turn
                    // it. The grab offset is added so that the direction comes from where the bulb
                    // was drawn, not from the pointer.
                    if (pointDistance (release, pressPoint) >= minimumDragDistance &&
                        setLightDirectionFromViewPoint (selected,
                                                        { release.x + handleOffset.x, release.y + handleOffset.y }))
                        tellLightChanged (selected);
                }
                break;

            case pressDelete:
                deleteSelectedLight();
                break;

            case pressDuplicate:
                duplicateSelectedLight();
                break;

            case pressEdit:
                if (auto* selected = getSelectedLight(); selected != nullptr && selected == lightUnderEdit)
                    showLightEditCallout (selected);
                break;

            default:
                break;
        }

        repaintDocument();
    }

    // A pressBulbDrag left standing would make bulbPositionFor go on placing the selected bulb by
    // the old pointer position instead of by its direction.
    pressMode = pressNone;
    pressSeen = false;
    pinchFlag = false;
}

//==============================================================================
// Adding and removing lights

void SxLightTool::duplicateSelectedLight()
{
    auto* selected = getSelectedLight();

    if (selected == nullptr)
        return;

    auto* copy = new SxLight (*selected);
    copy->selected = false;
    // The copy has the same direction as the original, so a small random shift is added to keep
    // the two bulbs from coinciding.
    auto& random = juce::Random::getSystemRandom();
    copy->lightDirection.azimuth += random.nextFloat() * 0.05f - 0.0025f;
    copy->lightDirection.elevation += random.nextFloat() * 0.05f - 0.0025f;
    shading->addLight (copy);
    // Has to follow addLight, since selectOnly marks only lights that are in the list.
    selectOnly (copy);
    repaintDocument();

    tellLightChanged (copy);
    tellSelectionChanged (copy);
}

void SxLightTool::deleteSelectedLight()
{
    auto* selected = getSelectedLight();

    // At least one light always survives a deletion, so getFirst below has a light to return.
    if (selected == nullptr || lightCount() < 2)
        return;

    // The call-out's sliders may point into this light.
    closeCallOut();

    if (lightUnderEdit == selected)
        lightUnderEdit = nullptr;

    // The second argument deletes the light as well, which is why the pointers to it are dropped
    // beforehand.
    shading->lights.removeObject (selected, true);
    auto* first = shading->lights.getFirst();
    selectOnly (first);
    repaintDocument();

    tellLightChanged (first);
    tellSelectionChanged (first);
}

void SxLightTool::setShading (SxShading* newShading)
{
    // An undo, a preset load or a new lighting frees the lights the call-out is bound to.
    closeCallOut();
    shading = newShading;
    lightUnderEdit = nullptr;
    pressMode = pressNone;

    // closeCallOut has already cleared content if it was the tool's own, so this is the external
    // panel. Building for no light releases the rows that were bound to the old shading.
    if (content != nullptr)
        buildLightEditControls (nullptr);
}

//==============================================================================
// The call-out

void SxLightTool::setCalloutHost (juce::Component* host)
{
    closeCallOut();
    // Null, or a component of another type, makes the cast give null. externalHost is then false
    // and editing uses the tool's own call-out.
    hostContent = dynamic_cast<SxLayoutComponent*> (host);
    content = hostContent.getComponent();
    externalHost = (content != nullptr);
}

void SxLightTool::buildToolUI (juce::Component* parent)
{
    setCalloutHost (parent);

    if (externalHost)
        buildLightEditControls (getSelectedLight());
}

void SxLightTool::showLightEditCallout (SxLight* light)
{
    if (externalHost)
    {
        buildLightEditControls (light);
        return;
    }

    closeCallOut();

    auto* host = SxToolkitHost::getInstance();
    auto* main = host != nullptr ? host->getMainComponent() : nullptr;

    // Without a host main is null too, so this test also covers the use of host further down.
    if (light == nullptr || main == nullptr || document == nullptr)
        return;

    auto handle = computeHandlePosition (light);
    const auto p = main->getLocalPoint (document, juce::Point<float> (handle.x, handle.y + 25.0f));

    // The heights have to fit the rows that buildLightEditControls adds: 65 for the light row
    // alone, 125 with the shadow strength and height rows, 165 with softness as well. Without the
    // light row it is 135, whatever the other options say.
    const int height = ! options.lightRow ? 135 : ! options.shadowRows ? 65 : ! options.softnessRow ? 125 : 165;
    ownedContent = std::make_unique<SxLayoutComponent> (0, false);
    content = ownedContent.get();
    content->setSize (calloutWidth, height);

    buildLightEditControls (light);

    // Moves the target above the bulb when the box would run off the bottom. With a main component
    // 600 high and a box of 165, p.y = 400 ends at 575 and gives top 410, while p.y = 430 would
    // end at 605 and gives top 370.
    const float top = p.y + 10.0f + (float) height >= (float) main->getHeight() ? p.y - 60.0f : p.y + 10.0f;
    callOutTarget = juce::Rectangle<int> ((int) p.x, (int) top, 5, 5);

    callOut = std::make_unique<SxCallOutBox> (*content, callOutTarget, main, true);
    // A press outside would otherwise close the box at once and then reach the canvas, where it
    // could hide, drag or delete a bulb: the click that closes the box does nothing else.
    callOut->setDismissalMouseClicksAreAlwaysConsumed (true);
    callOut->backgroundOpacity = 0.75f;
    // Makes the box report its closing through controlChanged, which recognises it by the name set
    // below.
    callOut->closeCallback = this;
    callOut->setName ("LightEditCalloutBox");
    host->beginModalPanel (callOut.get(), 0);
}

void SxLightTool::closeCallOut()
{
    // A box already on its way out is not ended a second time. For the others the flag and the
    // cleared callback come first, so that ending the panel does not lead back into this method
    // through controlChanged.
    if (callOut != nullptr && ! callOut->isDismissing)
    {
        callOut->isDismissing = true;
        callOut->closeCallback = nullptr;

        if (auto* host = SxToolkitHost::getInstance())
            host->endModalPanel (callOut.get());
    }

    clearControls();
    callOut.reset();

    // The content is freed after the box that was built around it. An external panel is left
    // alone, and content goes on pointing to it.
    if (ownedContent != nullptr)
    {
        content = nullptr;
        ownedContent.reset();
    }
}

void SxLightTool::clearControls()
{
    // Drops only the tool's references; the rows themselves were handed to the content.
    controls.clear();
    colourBindings = {};
}

void SxLightTool::controlChanged (juce::Component* component)
{
    if (component == nullptr)
        return;

    if (component->getName() == "LightEditCalloutBox")
    {
        // Told once by the box as it closes; it may be deleted here.
        if (component == callOut.get())
            closeCallOut();

        return;
    }

    // A chip edits the packed copy rather than the light, so the copy is converted back into the
    // light's colour before the listener hears of the change.
    for (auto& binding : colourBindings)
        if (binding.chip != nullptr && binding.chip == component)
            *binding.target = SxColourBytes::fromPixel (binding.packed);

    tellLightChanged (getSelectedLight());
}

// The slider rows are bound to the light's own fields, so there is no value to copy here, only the
// change to report.
void SxLightTool::sliderValueChanged (juce::Slider*) { tellLightChanged (getSelectedLight()); }

void SxLightTool::buildLightEditControls (SxLight* light)
{
    lightUnderEdit = light;

    // hostContent becomes null when the external panel is deleted, but content is a plain pointer
    // and would be left dangling.
    if (externalHost && hostContent == nullptr)
        content = nullptr;

    if (content == nullptr)
        return;

    clearControls();
    content->buildScroller (externalHost ? 5 : -5, externalHost ? 5 : 0);

    if (light == nullptr)
        return;

    if (options.lightRow)
        addColourRow ("lightColorSlider", "Light Strength", light->lightColor, light->lightStrength,
                      "The overall strength of the light. Moving the slider right will show more details and left "
                      "will show less details.",
                      "Change light color.", 0);

    if (options.shadowRows)
    {
        addColourRow ("shadowColorStrengthSlider", "Shadow Strength", light->shadowColor, light->shadowStrength,
                      "Controls the overall strength of the shadow.", "Change shadow color.", 1);
        addSliderRow ("shadowHeightSlider", "Shadow Height", light->shadowHeight, 15.0,
                      "Change how high the shadow is.");

        // Softness is nested under the shadow rows: with shadowRows off, softnessRow has no
        // effect.
        if (options.softnessRow)
            addSliderRow ("shadowRadiusSlider", "Shadow Softness", light->shadowRadius, 25.0,
                          "Change the softness of the shadow.");
    }

    content->layoutRows();
    updateLightEditControls();
}

void SxLightTool::addColourRow (const juce::String& name, const juce::String& caption, SxColourBytes& colour,
                                float& strength, const juce::String& sliderTip, const juce::String& chipTip, int slot)
{
    // The row is given the address of binding.packed, so the binding must outlive this call. A
    // slot of the member array does; a local variable would not. Slot 0 serves the light colour
    // and slot 1 the shadow colour.
    auto& binding = colourBindings[(size_t) slot];
    binding.target = &colour;
    binding.packed = colour.toPixel();

    auto* row = new SxColorChipSelectionSlider (name, nullptr, caption, &binding.packed, false, false);
    binding.chip = row;
    row->setValuePointer (&strength);
    row->slider->setRange (0.0, 1.0, 0.01);
    row->slider->setTooltip (sliderTip);
    row->picker->setTooltip (chipTip);
    row->addSliderListener (this);
    row->changeCallback = this;
    content->addRow (row);
    controls.push_back (row);
}

void SxLightTool::addSliderRow (const juce::String& name, const juce::String& caption, float& value, double maximum,
                                const juce::String& tip)
{
    auto* row = new SxLabelSlider (name, nullptr, caption, 0);
    // Binds the row to the light's field itself, so the light must not be freed while the row is
    // in use.
    row->setValuePointer (&value);
    row->slider->setRange (0.0, maximum, 1.0);
    row->slider->setTooltip (tip);
    row->addSliderListener (this);
    content->addRow (row);
    controls.push_back (row);
}

void SxLightTool::updateLightEditControls()
{
    // The chips show the packed copies: take them from the light first.
    for (auto& binding : colourBindings)
        if (binding.target != nullptr)
            binding.packed = binding.target->toPixel();

    for (auto* control : controls)
        control->updateFromModel();
}
