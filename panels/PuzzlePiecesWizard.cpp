/*
 * Runs the puzzle wizard: it hosts the popover, ties its controls to an AutoTileData and turns
 * user actions into calls on the delegate. attachSettings() supplies the data and builds the
 * content; after that, control and list callbacks either ask for a preview, go to the delegate, or
 * start a timer for work that is done later. Two one-shot timers load a custom shape and run the
 * final generation. Settings and delegate are borrowed, and forgetDelegate() drops both and stops
 * the timers.
 */
#include "panels/PuzzlePiecesWizard.h"

#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/LayerPanelFactory.h"
#include "layers/PhotoJoinerPlacement.h"
#include "layers/PuzzlePieces/PuzzlePiecesWizardDelegate.h"
#include "panels/GenericImageList.h"
#include "panels/PuzzlePiecesWizardPopoverUI.h"
#include "panels/PuzzleSlideInComponent.h"
#include "toolkit/SxSlider.h"

#include <new>

namespace
{
enum TimerIds
{
    loadShapeTimer = 1001,
    finalGenerationTimer = 1002
};

// Limits the style index to 0 through 5, both when it is shown and when it is picked, so it must
// follow the list's length.
constexpr int styleCount = 6; // the items of "Puzzle_Shapes"
} // namespace

PuzzlePiecesWizard::PuzzlePiecesWizard (PuzzlePiecesWizardDelegate* delegateToUse) : delegate (delegateToUse)
{
    // Without keyboard focus, keyPressed() would not get the Escape key.
    setWantsKeyboardFocus (true);
}

PuzzlePiecesWizard::~PuzzlePiecesWizard()
{
    // Stopped before the children are deleted, so no callback can run on a half-destroyed wizard.
    for (int id : { (int) loadShapeTimer, (int) finalGenerationTimer })
        stopTimer (id);
    deleteAllChildren();
    popover = nullptr;
}

void PuzzlePiecesWizard::attachSettings (AutoTileData* settingsToUse)
{
    // Must be set before buildContent(), which reads it to bind the controls.
    settings = settingsToUse;
    setBounds ("0, 0, 253, parent.height");
    buildContent();
}

void PuzzlePiecesWizard::buildContent()
{
    // The popover is created once, so calling this again only renews the bounds and bindings.
    if (popover == nullptr)
    {
        popover = new PuzzlePiecesWizardPopoverUI();
        popover->ownerCallback = this;
        addAndMakeVisible (popover);
    }
    popover->setBounds ("0,0, parent.width, parent.height");
    popover->mainTab->setBounds ("0,0, parent.width, parent.height");

    if (settings == nullptr)
        return;

    // The slider gets the address of tileSize, so the settings must outlive this binding;
    // forgetDelegate() removes it.
    if (auto* size = findNamedDescendant<SxSlider> (popover, "puzzleSizeSlider"))
        size->setValuePointer (&settings->tileSize);
    // An index outside the list is shown as the nearest valid one: 9 selects 5 and -1 selects 0.
    // This line does not write the corrected value back.
    if (auto* styles = findNamedDescendant<GenericImageList> (popover, "puzzleShapeImageList"))
        styles->setSelectedIndex (juce::jlimit (0, styleCount - 1, settings->tileRatio));
    if (auto* conform = findNamedDescendant<GenericImageList> (popover, "conformShapeImageList"))
        conform->setSelectedItemName (settings->tileShape);
    popover->updateFromModel();
}

void PuzzlePiecesWizard::preview()
{
    if (delegate != nullptr)
        delegate->generateFromWizard (false);
}

// Sorts reported controls by name. Apply, inverse and the custom shape buttons have their own
// branches; any other control leads to a preview.
void PuzzlePiecesWizard::controlChanged (juce::Component* control)
{
    if (control == nullptr)
        return;

    const auto name = control->getName();
    if (name == "applyButton")
    {
        // Climbs from the wizard to the nearest component with this name and starts its slide-out.
        // If there is none, the final generation is still scheduled.
        for (juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        {
            if (c->getName() == "puzzleSlideInComponent")
            {
                if (auto* slideIn = dynamic_cast<PuzzleSlideInComponent*> (c))
                    slideIn->slideOut();
                break;
            }
        }
        startTimer (finalGenerationTimer, 400);
        return;
    }

    if (name == "inverseButton")
    {
        if (delegate != nullptr)
            delegate->controlChanged (control);
        return;
    }

    if (name == "addCustomShapeButton" || name == "addCustomShapeButton2")
    {
        // Loaded from timer 1001, after the chooser's own events have ended.
        const auto path = chooseImageFile();
        if (path.isEmpty())
            return;
        // Path and button are kept for the timer. Another choice before it fires replaces both and
        // restarts the wait.
        chosenImagePath = path;
        chosenButton = control;
        startTimer (loadShapeTimer, 100);
        return;
    }

    preview();
}

void PuzzlePiecesWizard::imageListSelectionChanged (GenericImageList* list, int index)
{
    if (list == nullptr)
        return;

    const auto name = list->getName();
    if (name == "addShapeImageList" || name == "conformShapeImageList")
    {
        // These two lists are left to the delegate: the index is passed unchecked and no preview
        // is requested here.
        if (delegate != nullptr)
            delegate->imageListSelectionChanged (list, index);
        return;
    }

    if (name == "puzzleShapeImageList")
    {
        if (settings == nullptr || ! juce::isPositiveAndBelow (index, styleCount))
            return;
        // The style index is stored in tileRatio, the same field buildContent() reads to restore
        // the selection.
        settings->tileRatio = index;
        preview();
    }
}

// Turns a colour picture into a one-byte-per-pixel mask of its brightness. Returns null for an
// empty picture or when memory runs out; otherwise the caller takes over the mask's reference.
SxImageAlphaByte* PuzzlePiecesWizard::makeShapeMask (const SxImageRgbaBytes& picture)
{
    const int w = picture.getWidth(), h = picture.getHeight();
    if (w < 1 || h < 1)
        return nullptr;

    SxImageAlphaByte* mask = nullptr;
    try
    {
        mask = new SxImageAlphaByte (w, h);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    if (mask->pixels == nullptr)
    {
        // The object exists but has no pixels, so a local holder takes it and drops it on return.
        const auto unusable = SxImageRef<SxImageAlphaByte>::adopt (mask);
        return nullptr;
    }

    // Bytes in memory order alpha, red, green, blue; alpha does not count.
    for (int y = 0; y < h; ++y)
    {
        const juce::uint8* in = picture.getRow (y);
        // Mask rows are packed at w bytes each, and the size_t casts keep the offset of a large
        // picture from overflowing int.
        juce::uint8* out = mask->pixels + (size_t) y * (size_t) w;
        // A plain average, rounded down: red 10, green 20 and blue 40 give 70 / 3 = 23. Black
        // becomes 0 and white 255.
        for (int x = 0; x < w; ++x, in += 4)
            out[x] = (juce::uint8) (((unsigned) in[1] + (unsigned) in[2] + (unsigned) in[3]) / 3u);
    }
    return mask;
}

void PuzzlePiecesWizard::timerCallback (int timerId)
{
    // JUCE timers repeat until stopped, so stopping first makes each of these fire once.
    stopTimer (timerId);

    if (timerId == loadShapeTimer)
    {
        // The loader refuses folders, over-cap files and undecodable data before any decoding.
        const auto picture = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (chosenImagePath));
        if (picture == nullptr || picture->getWidth() < 1 || picture->getHeight() < 1)
            return;
        auto* mask = makeShapeMask (*picture);
        if (mask == nullptr)
            return;
        // The holder keeps the mask until release(); with no delegate, the mask is dropped when
        // this scope ends.
        auto held = SxImageRef<SxImageAlphaByte>::adopt (mask);
        // The delegate takes the mask's one reference.
        if (delegate != nullptr)
            delegate->customShapeLoaded (held.release(), chosenButton.getComponent());
        return;
    }

    if (timerId == finalGenerationTimer && delegate != nullptr)
        delegate->generateFromWizard (true);
}

void PuzzlePiecesWizard::slideInClosed (SxSlideInComponent*)
{
    if (delegate != nullptr)
        delegate->puzzleWizardClosed();
}

void PuzzlePiecesWizard::slideInDismissed (SxSlideInComponent*)
{
    if (delegate != nullptr)
        delegate->puzzleWizardClosed();
}

void PuzzlePiecesWizard::imageFileDropped (const juce::String& path)
{
    const auto picture = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (path));
}

bool PuzzlePiecesWizard::keyPressed (const juce::KeyPress& key)
{
    // Only a bare Escape is handled. It counts as used even when no slide-in is found.
    if (key.getKeyCode() != juce::KeyPress::escapeKey || key.getModifiers().isAnyModifierKeyDown())
        return false;

    // Closed as "Close" does: removing the wizard alone would leave it and its timers behind.
    if (auto* slideIn = findParentComponentOfClass<PuzzleSlideInComponent>())
        slideIn->closePanel();
    return true;
}

// Cuts the wizard off from its delegate and data. The slider is unbound first, because it still
// holds an address inside the settings; later callbacks then find null pointers and do nothing
// with them.
void PuzzlePiecesWizard::forgetDelegate()
{
    delegate = nullptr;
    if (settings != nullptr && popover != nullptr)
        if (auto* size = findNamedDescendant<SxSlider> (popover, "puzzleSizeSlider"))
            size->setValuePointer (nullptr);
    settings = nullptr;
    for (int id : { (int) loadShapeTimer, (int) finalGenerationTimer })
        stopTimer (id);
}
