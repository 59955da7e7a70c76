/*
 * Lays a picture of the user's over the current canvas and lets it be moved there. show() builds
 * the slide-in, the controls and the tool; a picture picked in the chooser arrives in
 * customImageLoaded(), which fits it to the working image and writes the result to placement. The
 * tool works on that same placement through a pointer, and paintOnDocument() reads it at each
 * paint, so nothing has to be copied back. Closing and dismissal both end in finish(), and the
 * destructor undoes the same registrations if the wizard goes another way.
 */
#include "panels/SelectSourceWizard.h"

#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "canvas/LayerItem.h"
#include "canvas/SxPlacementTool.h"
#include "layers/Layer.h"
#include "layers/LayerAppServices.h"
#include "layers/LayerCallback.h"
#include "panels/RepaintDocumentCallback.h"
#include "toolkit/SxCustomImageComponent.h"
#include "toolkit/SxLabel.h"
#include "toolkit/SxLayoutComponent.h"
#include "toolkit/SxSlideIn.h"
#include "toolkit/SxToolkitHost.h"
#include "toolkit/SxUiImages.h"

SelectSourceWizard::SelectSourceWizard (SelectSourceDelegate* delegateToUse, LayerCallback* controllerToUse)
    : SxComponent (juce::String()), delegate (delegateToUse), controller (controllerToUse)
{
    // Not selected until an image is loaded.
    placement.center = { 0.0f, 0.0f };
    placement.scale = { 1.0f, 1.0f };
    placement.orientation = 0.0;
    placement.isSelected = false;
    placement.update();

    // A delegate need not be a component, and only a component can be watched for its deletion. A
    // delegate of another kind must outlive the wizard's use of it.
    if (auto* row = dynamic_cast<juce::Component*> (delegate))
    {
        watchedRow = row;
        watchedRow->addComponentListener (this);
    }
}

SelectSourceWizard::~SelectSourceWizard()
{
    stopTimer (infoTimer);

    if (watchedRow != nullptr)
        watchedRow->removeComponentListener (this);

    // Nothing may point at the tool or the wizard once they are gone.
    if (placementTool != nullptr)
    {
        // The services and the canvas each keep a current tool, so both are asked. Each is cleared
        // only if it holds this wizard's tool; a tool chosen since then stays.
        if (auto* services = getLayerAppServices();
            services != nullptr && services->getCurrentTool() == placementTool.get())
            services->setCurrentTool (nullptr);

        if (auto* canvas = GenericAppDocument::getCurrentCanvas();
            canvas != nullptr && canvas->getCurrentTool() == placementTool.get())
            canvas->setCurrentTool (nullptr);
    }

    if (auto* canvas = GenericAppDocument::getCurrentCanvas(); canvas != nullptr && canvas->paintCallback == this)
        canvas->paintCallback = nullptr;

    // The children first: the chooser calls back into this object while it goes.
    if (chooser != nullptr)
        chooser->listeners.clear();

    deleteAllChildren();
    placementTool.reset();
    displayImage = {};
    customImage = nullptr;
}

//==============================================================================
void SelectSourceWizard::show (juce::Component* container, const SxImageRgbaBytes* image)
{
    if (image != nullptr)
        setCustomImage (SxImageRef<SxImageRgbaBytes>::adopt (new SxImageRgbaBytes (*image)));

    if (auto* canvas = GenericAppDocument::getCurrentCanvas())
        canvas->paintCallback = this;

    // The width is written into the expression as a number while the height keeps following the
    // parent: a 253 wide container gives "0, 0, 253, parent.height". Without a container the width
    // is 0.
    const int width = container != nullptr ? container->getWidth() : 0;
    const auto bounds = "0, 0, " + juce::String (width) + ", parent.height";

    auto* panel = new SxSlideInComponentDocumentActive ("maskSlideinComponent", this);
    slideIn = panel;

    // The content is built inside the slide-in's holder, so that every expression finds its parent.
    panel->showPanel ("Source Wizard", nullptr, "Apply", true);
    panel->getContentHolder()->addAndMakeVisible (this);
    setBounds (bounds);

    buildContent();
    buildPlacementTool();
    startTimer (infoTimer, infoDelayMs);
}

void SelectSourceWizard::buildContent()
{
    layout = new SxLayoutComponent (1, false);
    layout->buildScroller (-2, 3);
    addAndMakeVisible (layout);
    sx::setBounds (*layout, "0, 0, left + parent.width, top + parent.height");

    auto* row = new SxComponent (juce::String());
    layout->getController()->addAndMakeVisible (row);
    sx::setBounds (*row, "0, 0, left + parent.width, top + 60");

    chooser = new SxCustomImageComponent ("Source Image");
    chooser->setName ("customImageComponent");
    // This is how loads and removals reach customImageLoaded() and customImageRemoved(). The
    // destructor empties the list again before the chooser is deleted.
    chooser->listeners.push_back (this);
    chooser->captionLabel->setVisible (true);
    sx::setBounds (*chooser->imageButton, "0, 0, left + parent.width, top + parent.height");
    row->addAndMakeVisible (chooser);
    // Keeps 10 pixels free on the right: in a row 300 wide the chooser runs from 240 to 290.
    sx::setBounds (*chooser, "parent.width - 60, 0, left + 50, top + 49");

    imageLabel = new SxLabel ("imageLabel", "Load Custom Image");
    imageLabel->setFont (juce::Font (12.0f));
    imageLabel->setColour (juce::Label::textColourId, juce::Colour (250, 250, 250));
    imageLabel->setJustificationType (juce::Justification::right);
    row->addAndMakeVisible (imageLabel);
    sx::setBounds (*imageLabel, "0, 15, left + 190, top + 20");

    // The row is handed over with its children already in it, and the layout pass comes after,
    // since it can only arrange rows it has been given.
    layout->addRow (row, false);
    layout->layoutRows();
}

// The previous tool is put down first, and the new one is handed to the services only after its
// callback and canvas are set, so they never hold it half prepared. Without services the tool
// exists but is not made current here.
void SelectSourceWizard::buildPlacementTool()
{
    auto* services = getLayerAppServices();

    if (services != nullptr)
        services->setCurrentTool (nullptr);

    const auto normal = SxUiImages::get ("tool.sourceimage.normal");
    placementTool =
        std::make_unique<SxPlacementTool> ("placementTool", normal, normal, SxUiImages::get ("tool.sourceimage.down"));
    sx::setBounds (*placementTool, "0, 0, left + 50, top + 27");
    placementTool->setCallback (this);
    placementTool->setTooltip ("Use this to move around your source image.");
    placementTool->clickEmptyTogglesSelection = true;
    // Bound to the canvas that is current now, whereas repaintCanvas() and finish() look the
    // current canvas up afresh.
    placementTool->setDocument (GenericAppDocument::getCurrentCanvas());

    if (services != nullptr)
        services->setCurrentTool (placementTool.get());
}

SxSlideInComponent* SelectSourceWizard::getSlideIn() const noexcept
{
    // The pointer reads null once the slide-in is deleted, and the cast of null is null, so
    // callers need just one test.
    return dynamic_cast<SxSlideInComponent*> (slideIn.getComponent());
}

//==============================================================================
bool SelectSourceWizard::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey)
        return false;

    // Taking the wizard out of its slide-in would leave it owned by nobody; Escape applies instead.
    if (auto* panel = getSlideIn())
        panel->closePanel();

    // Escape counts as handled even when the slide-in is already gone, so it does not travel on to
    // the parent. Other keys do.
    return true;
}

void SelectSourceWizard::timerCallback (int timerID)
{
    if (timerID != infoTimer)
        return;

    // The timer repeats until stopped; without this, showInfo() would run every 500 ms.
    stopTimer (infoTimer);
    showInfo (false);
}

void SelectSourceWizard::slideInClosed (SxSlideInComponent*) { finish(); }

void SelectSourceWizard::slideInDismissed (SxSlideInComponent*) { finish(); }

// The tool and the paint callback go first and the repaint is posted last, so the canvas is drawn
// without the picture. The picture, the placement and the tool object themselves live on until the
// destructor.
void SelectSourceWizard::finish()
{
    if (auto* services = getLayerAppServices())
        services->setCurrentTool (nullptr);

    if (auto* canvas = GenericAppDocument::getCurrentCanvas(); canvas != nullptr && canvas->paintCallback == this)
        canvas->paintCallback = nullptr;

    (new RepaintDocumentCallback())->post();
}

void SelectSourceWizard::componentBeingDeleted (juce::Component& component)
{
    if (&component != watchedRow)
        return;

    // The row goes first: nothing reports to it again, and the wizard closes as after "Apply".
    watchedRow->removeComponentListener (this);
    // With this null the destructor does not touch the deleted row, and with the delegate null a
    // later load skips sourceImageChosen(). Both are cleared before closePanel(), which can call
    // back into the wizard.
    watchedRow = nullptr;
    delegate = nullptr;

    if (auto* panel = getSlideIn())
        panel->closePanel();
}

//==============================================================================
void SelectSourceWizard::paintOnDocument (GenericAppDocument* canvas, juce::Graphics& g)
{
    if (canvas == nullptr || customImage == nullptr || ! displayImage.isValid())
        return;

    const SxTransform quad = placement;
    // The picture's own size is needed because placement.scale holds a target size in pixels, not
    // a factor: a picture 200 wide with a scale.x of 100 is drawn at half its width.
    const auto transform = canvas->getPlacementTransform (quad, customImage->getWidth(), customImage->getHeight());

    // Restores the opacity on leaving, so that whatever is drawn on the canvas afterwards is not
    // at 75 % too.
    juce::Graphics::ScopedSaveState saved (g);
    g.setOpacity (sourceOpacity);
    g.drawImageTransformed (displayImage, transform, false);
}

// The pointer stays valid for the tool's whole life, because the destructor deletes the tool
// before the placement goes.
std::vector<SxPlacement*> SelectSourceWizard::getPlacementsForTool (SxPlacementTool*) { return { &placement }; }

//==============================================================================
SelectSourceWizard::Fit SelectSourceWizard::fitToWorkingImage (juce::int64 sourceWidth, juce::int64 sourceHeight,
                                                               juce::int64 workingWidth, juce::int64 workingHeight)
{
    // The steps work on the last pixel's index, not the count, on both sides.
    const juce::int64 maxX = workingWidth - 1, maxY = workingHeight - 1;
    const juce::int64 w = sourceWidth - 1, h = sourceHeight - 1;
    Fit fit;

    // A side of one pixel has a last index of 0, which must not reach the divisions below. Such a
    // source is neither scaled nor centred: 1 x 50 gives width 0 and height 49 at (0, 0), which is
    // 1 x 50 pixels once the caller adds 1.
    if (w == 0 || h == 0)
    {
        fit.width = w;
        fit.height = h;
        return fit;
    }

    // Tries the full width first, multiplying before dividing to lose as little as possible. For
    // 400 x 200 on 100 x 100, t = 99 * 199 / 399 = 49, which is within 99, so the fit is 99 by 49.
    if (const juce::int64 t = maxX * h / w; t <= maxY)
    {
        fit.width = maxX;
        fit.height = t;
    }
    else
    {
        // At full width the picture would be too high, so the height fills instead: 200 x 400 on
        // 100 x 100 gives 99 * 199 / 399 = 49 by 99.
        fit.width = maxY * w / h;
        fit.height = maxY;
    }

    // The fit is not larger than the working image, so neither margin is negative. In the 99 by 49
    // case top is (99 - 49) / 2 = 25. An odd remainder leaves its extra pixel on the right or at
    // the bottom.
    fit.left = (maxX - fit.width) / 2;
    fit.top = (maxY - fit.height) / 2;
    return fit;
}

void SelectSourceWizard::customImageLoaded (SxImageRgbaBytes* image, const juce::String&)
{
    // The well's close button ends in a load of no image: that removes the source.
    if (image == nullptr || image->getWidth() < 1 || image->getHeight() < 1)
    {
        customImageRemoved();
        return;
    }

    // Without a photo there is nothing to fit to.
    auto* working = controller != nullptr ? controller->getWorkingImage() : nullptr;

    if (working == nullptr || working->getWidth() < 1 || working->getHeight() < 1)
        return;

    auto copy = SxImageRef<SxImageRgbaBytes>::adopt (new SxImageRgbaBytes (*image));
    const auto fit = fitToWorkingImage (copy->getWidth(), copy->getHeight(), working->getWidth(), working->getHeight());

    // Adding 1 turns a last index back into a pixel count. The 99 by 49 fit at top 25 becomes a
    // scale of 100 x 50 and a centre of (0 + 50, 25 + 25), the middle of the 100 x 100 working
    // image.
    placement.scale = { (float) (fit.width + 1), (float) (fit.height + 1) };
    placement.center = { (float) fit.left + placement.scale.x / 2.0f, (float) fit.top + placement.scale.y / 2.0f };
    placement.orientation = 0.0;
    placement.update();
    placement.isSelected = true;

    setCustomImage (std::move (copy));

    // Told only after the picture and its placement are stored, so the delegate can already read
    // both from inside the call.
    if (delegate != nullptr)
        delegate->sourceImageChosen();

    updateFromModel();
    repaintCanvas();
}

void SelectSourceWizard::customImageRemoved()
{
    // The placement keeps its last values; painting stops at the absent picture, and the next
    // successful load sets them anew.
    setCustomImage (nullptr);
    updateFromModel();
}

void SelectSourceWizard::setCustomImage (SxImageRef<SxImageRgbaBytes> image)
{
    // The framework image holds its own reference on the buffer it draws from.
    displayImage = {};
    customImage = std::move (image);

    // A null picture leaves displayImage invalid, which is what paintOnDocument() tests before
    // drawing.
    if (customImage != nullptr)
        displayImage = customImage->convertToJuceImageInPlace();
}

void SelectSourceWizard::repaintCanvas()
{
    if (auto* canvas = GenericAppDocument::getCurrentCanvas())
        canvas->repaintView (canvas->getLocalBounds());
}

//==============================================================================
juce::Component* openSelectSourceWizard (LayerItem& row)
{
    // The row controller's callback has priority and the layer's own is the fallback. If both are
    // absent this stays null, and customImageLoaded() then ignores a picture because it finds no
    // working image.
    LayerCallback* controller = nullptr;

    if (row.controller != nullptr && row.controller->layerCallback != nullptr)
        controller = row.controller->layerCallback;
    else if (row.layer != nullptr)
        controller = row.layer->layerCallback;

    auto* host = SxToolkitHost::getInstance();
    // Not deleted here: show() places the wizard in the slide-in, which owns it from then on. The
    // returned pointer is for reference, and the caller must not delete it.
    auto* wizard = new SelectSourceWizard (&row, controller);
    wizard->show (host != nullptr ? host->getEffectControlComponent() : nullptr, nullptr);
    return wizard;
}
