// Opening a photo as a new document: the open panel, drops, the Photos session, the original and
// working images, and the rebuild of the layer stack on the new working image.

#include "app/GenericAppComponent.h"
#include "app/PresetSlot.h"

#include "canvas/GenericAppDocument.h"
#include "canvas/LayerController.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPhotoDecoder.h"
#include "imaging/SxSettingsKeys.h"
#include "imaging/UnsharpMask.h"
#include "imaging/WorkingImageFit.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "toolkit/SxAlert.h"
#include "toolkit/SxMainTabController.h"
#include "toolkit/SxRoundRectangleButton.h"

#include <sys/stat.h>

namespace keys = SxSettingsKeys;

namespace
{
constexpr int presetPreviewTimer = 3005;
constexpr int refitCanvasTimer = 8200;
constexpr int randomizeHintTimer = 8400;

constexpr const char* originalSwapFileName = "origBeforeEdit.tmp";

/** Name endings a drop accepts as photos (ignoring case), before the project extension. */
constexpr const char* droppedPhotoEndings[] = { "JPG", "PNG", "JPEG", "TIF", "TIFF", "NEF", "CR2", "PSD", "BMP" };

bool isRegularFile (const juce::String& path)
{
    struct stat info
    {
    };
    return ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}
} // namespace

//==============================================================================
int GenericAppComponent::getMaxImageDimension() { return (int) (2.0 * (double) maxTextureSize); }

bool GenericAppComponent::prefersSmoothResampling() { return false; }

bool GenericAppComponent::isProjectFileName (const juce::String& path)
{
    return path.endsWithIgnoreCase ("jhp") || path.endsWithIgnoreCase (getProjectExtension());
}

bool GenericAppComponent::isAcceptedDropName (const juce::String& path)
{
    for (auto* ending : droppedPhotoEndings)
        if (path.endsWithIgnoreCase (ending))
            return true;

    return isProjectFileName (path);
}

//==============================================================================
void GenericAppComponent::chooseImageToOpen()
{
    const auto path = chooseImageFile();

    // Cancelled, or a path that is no file: nothing changes, "ImagePath" included.
    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        return;

    if (openImage (juce::File (path), false) && useImageLocation && appSettings != nullptr)
        keys::imagePath.write (*appSettings, path);
}

bool GenericAppComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    if (isHost (1) || files.isEmpty())
        return false;

    for (const auto& path : files)
        if (isAcceptedDropName (path))
            return true;

    return false;
}

void GenericAppComponent::filesDropped (const juce::StringArray& files, int, int)
{
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
        modal->modalClickOutside();

    if (! isInterestedInFileDrag (files))
        return;

    // The first accepted regular file: a folder, a device or a refused name further up is passed over.
    for (const auto& path : files)
    {
        if (! isAcceptedDropName (path) || ! isRegularFile (path))
            continue;

        if (isProjectFileName (path))
            openProjectAskingToSave (juce::File (path));
        else
            openImage (juce::File (path), false);

        return;
    }
}

void GenericAppComponent::openFiles (const juce::StringArray& paths)
{
    // Only a launch the shell classified as a Photos editing extension becomes a Photos session; a
    // path alone never does, since the session's apply overwrites the photo.
    if (photosLaunch && hostType != 8)
        enterPhotosSession();

    if (hostType != 8)
        return;

    for (const auto& path : paths)
    {
        const juce::File file (path);

        if (! file.existsAsFile())
            continue;

        if (file.hasFileExtension ("photosData"))
        {
            photosSettingsPath = file.getFullPathName();
            return;
        }

        openImage (file, true);
    }
}

void GenericAppComponent::enterPhotosSession()
{
    hostType = 8;

    if (savePhotoButton != nullptr)
        return;

    savePhotoButton = std::make_unique<SxRoundRectangleButton> ("savePhotoButton", "Apply to Photo",
                                                                "Apply your image back to Photos.", 0, 0xd4c34fffu,
                                                                0x818181ffu, 0x272727ffu, 0x313131ffu);
    addAndMakeVisible (savePhotoButton.get());
    sx::setBounds (*savePhotoButton, "15, 5, left + 130, top + 24");
    savePhotoButton->addListener (this);
}

//==============================================================================
void GenericAppComponent::showOpenFailure (const juce::File& file, const juce::String& reason)
{
    lastOpenError = "cannot open " + file.getFileName() + ": " + reason;
    // The alert puts itself into this component and deletes itself after the answer.
    new SxAlertComponent ("openPhotoFailedAlert", "Cannot Open Photo", lastOpenError, this);
}

bool GenericAppComponent::openImage (const juce::File& file, bool fromSystem)
{
    // The new photo is decoded into objects of its own first: a photo that does not decode leaves the
    // current document, its history and the settings as they were.
    juce::String reason;
    auto decoded = SxImageRef<SxImageRgbaBytes>::adopt (loadImageFile (file.getFullPathName(), &reason));

    if (decoded == nullptr || decoded->pixels == nullptr || decoded->width < 1 || decoded->height < 1)
    {
        showOpenFailure (file, reason.isNotEmpty() ? reason : juce::String (SxPhotoDecoder::damaged));
        return false;
    }

    auto metadata = PhotoMetadata::readFromFile (file);

    if (capsOriginalSize())
    {
        const int maxSide = getMaxImageDimension();

        if (decoded->width > maxSide || decoded->height > maxSide)
        {
            const auto capped =
                fitWorkingImageSize (decoded->width, decoded->height, { 0, 0, maxSide - 1, maxSide - 1 });
            decoded->resizeImage (capped.x, capped.y, 4);
        }
    }

    lastOpenError = {};
    waitForRenderToFinish();

    // The crop tool forgets its rectangle and mode with the old photo.
    std::fill (std::begin (cropRectangle), std::end (cropRectangle), 0.0f);
    cropAspectMode = 0;

    if (appSettings != nullptr)
    {
        keys::imagePath.write (*appSettings, file.getFullPathName());
        keys::freshProject.write (*appSettings, true);
        appSettings->setValue (keys::freshProjectUndoCount.name, juce::var());
        keys::needsToLoadImagePath.write (*appSettings, {});
    }

    imagePath = file.getFullPathName();
    representedFile = file;
    documentTitle = file.getFileName();
    photoMetadata = std::move (metadata);
    documentResolutionX = photoMetadata.horizontalResolution;
    documentResolutionY = photoMetadata.verticalResolution;

    auto* oldOriginal = originalImage;
    originalImage = decoded.release();
    Layer::releaseImage (oldOriginal);

    // The crop source. A plug-in session runs beside a standalone program and offers no crop, so only
    // the standalone program writes it; a photo whose sides do not fit the file's 16 bits gets none,
    // and no stale file of an earlier photo may stay behind for the crop to pick up.
    if (! isHost (1))
    {
        const bool fits = originalImage->width <= SxImageRgbaBytes::maxStoredSide &&
                          originalImage->height <= SxImageRgbaBytes::maxStoredSide;

        if (! fits || ! originalImage->writeTempFile (originalSwapFileName))
            SxImageRgbaBytes::deleteTempFile (originalSwapFileName);
    }

    setupWorkingImage (false);

    if (fromSystem)
        startTimer (refitCanvasTimer, 1500);

    return true;
}

//==============================================================================
void GenericAppComponent::setupWorkingImage (bool resetLayers)
{
    if (originalImage == nullptr || layerManager == nullptr)
        return;

    auto* newWorking = makeWorkingImage (*originalImage, getWorkingImageBounds(), prefersSmoothResampling() ? 3 : 1);

    if (newWorking == nullptr)
        return;

    // Previews of the old photo, rendered or still being rendered, go with it.
    stopPresetPreviewThread();
    if (presetOperations != nullptr)
        presetOperations->clearRenderedPreviews();

    waitForRenderToFinish();

    if (! resetLayers)
    {
        stopTimer (randomizeHintTimer);
        hideRandomizeHintGlows();
    }

    if (isPluginSession() && hostMask != nullptr)
    {
        auto* mask = new SxImageAlphaByte (newWorking->width, newWorking->height);
        auto source = PixelRect::wholeImage (hostMask->width, hostMask->height);
        auto target = PixelRect::wholeImage (mask->width, mask->height);
        resampleAlphaImage (*mask, *hostMask, source, target, 1);

        SxImageRef<SxImageAlphaByte>::adopt (std::exchange (workingHostMask, mask)).reset();
    }

    if (sharpensWorkingImage())
        unsharpMask (*newWorking, *newWorking, 0.65, 0.65);

    // The canvas lets go of everything it shows from the old document (the old working image, a
    // render buffer of an old layer) before any of it is freed.
    setCurrentTool (nullptr);

    if (canvas != nullptr)
        canvas->setImage (newWorking);

    auto* oldWorking = workingImage;
    workingImage = newWorking;

    if (isLayerBased())
        rebuildLayerStack (resetLayers);
    else
        resetSingleEffect (resetLayers);

    Layer::releaseImage (oldWorking);

    if (appSettings != nullptr && keys::currentSaveCountV2.read (*appSettings) >= 6)
        showAdvertisement();

    startTimer (presetPreviewTimer, 100);
}

void GenericAppComponent::bindPrototypes (bool resetLayers, bool tellOfNewImage)
{
    for (auto& category : styleCategories)
    {
        std::vector<Layer*> prototypes (category.styles.begin(), category.styles.end());

        for (auto& sub : category.subCategories)
            prototypes.insert (prototypes.end(), sub.styles.begin(), sub.styles.end());

        for (auto* prototype : prototypes)
        {
            Layer::setLayerCallbackRecursive (prototype, static_cast<LayerCallback*> (this));

            if (tellOfNewImage)
                prototype->resetForNewSourceImage (workingImage, resetLayers);
        }
    }
}

void GenericAppComponent::showNewDocument (bool resetLayers)
{
    setDocumentImage (workingImage);

    if (canvas != nullptr)
        canvas->fitToView (false);

    if (! resetLayers)
        startTimer (randomizeHintTimer, 1500);
}

void GenericAppComponent::endBusyStateOnFirstDocument()
{
    if (firstDocumentShown)
        return;

    endBusyState();
    firstDocumentShown = true;
}

void GenericAppComponent::rebuildLayerStack (bool resetLayers)
{
    // The renders the new layers ask for wait until the first snapshot has read them.
    backgroundJobStarted();
    releaseEffectLayerPanels();
    layerManager->clearLayers (true, true);

    auto* photo = new StaticImageLayer();
    photo->sourceImage = workingImage;
    Layer::setLayerManagerRecursive (photo, layerManager.get());
    Layer::setLayerCallbackRecursive (photo, static_cast<LayerCallback*> (this));
    layerManager->insertLayerAt (photo, 0);

    bindPrototypes (resetLayers, false);
    showNewDocument (resetLayers);

    if (! loadStartupLayerSettings (resetLayers))
        addDefaultLayers();

    undoHistory.clear();
    pushUndoState();
    backgroundJobEnded();
    endBusyStateOnFirstDocument();
}

bool GenericAppComponent::loadStartupLayerSettings (bool resetLayers)
{
    if (! supportsDefaultLayerSettings() || defaultLayerSettings == nullptr)
        return false;

    const auto xml = keys::startupLayerSettings.read (*defaultLayerSettings);

    if (xml == nullptr)
        return false;

    SxPropertySet stored;
    stored.restoreFromPlistXml (*xml);

    if (stored.getAllProperties().size() == 0)
        return false;

    layerManager->loadLayers (stored, this, {}, false);
    refreshLayerPanel();

    if (auto* selected = layerManager->getSelectedLayer();
        selected != nullptr && layerManager->findLayer (selected) != 0)
        showLayerControls (selected);

    juce::ignoreUnused (resetLayers);
    workingImageChanged();
    layerManager->invalidateAllLayers();
    renderNow();
    return true;
}

void GenericAppComponent::resetSingleEffect (bool resetLayers)
{
    auto* photo = firstStaticImageLayer (layerManager.get());

    if (photo == nullptr)
    {
        photo = new StaticImageLayer();
        Layer::setLayerManagerRecursive (photo, layerManager.get());
        Layer::setLayerCallbackRecursive (photo, static_cast<LayerCallback*> (this));
        layerManager->insertLayerAt (photo, 0);
    }

    photo->sourceImage = workingImage;
    bindPrototypes (resetLayers, true);

    if (auto* effect = layerManager->getFirstEffectLayer())
        effect->setDirty (true);
    else
        selectStyle (0, false);

    showNewDocument (resetLayers);
    undoHistory.clear();
    pushUndoState();
    renderNow();
    endBusyStateOnFirstDocument();
}

void GenericAppComponent::releaseEffectLayerPanels()
{
    if (layerManager == nullptr)
        return;

    // The holder lets go of the pages before their layers delete them.
    if (tabPageHolder != nullptr)
        tabPageHolder->clearPages();

    for (size_t i = 1; i < layerManager->layers.size(); ++i)
        layerManager->layers[i]->releaseUI();
}

void GenericAppComponent::refreshLayerPanel()
{
    if (layerController == nullptr)
        return;

    layerController->updateFromModel();
    layerController->scrollToSelectedItem();
}

void GenericAppComponent::addDefaultLayers()
{
    selectStyle (0, false);
    renderNow();
}

void GenericAppComponent::waitForRenderToFinish()
{
    // A running preview renders the old stack from the old images: it ends, and is shown, first.
    if (renderThread != nullptr)
        finishPreviewRender (false);

    // Any other job holds the stack's render flag until it returns.
    while (layerManager != nullptr && layerManager->isRendering())
        juce::Thread::sleep (1);
}
