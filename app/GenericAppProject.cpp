// Projects: one file holding the original photo with its resolution, the layer stack, the colour
// history and a thumbnail of the result, in the settings container's full form.

#include "app/GenericAppComponent.h"

#include "app/SettingsContainer.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxAtomicFile.h"
#include "imaging/SxSettingsKeys.h"
#include "imaging/WorkingImageFit.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/StaticImageLayer.h"
#include "toolkit/SxAlert.h"

namespace keys = SxSettingsKeys;

namespace
{
// These three strings are part of the project file format: a renamed key would no longer be found
// in projects already saved. The image key is a stem, and the photo's own entry is looked for
// below as "ORIG_IMAGE_data".
const juce::String originalImageKey { "ORIG_IMAGE" };
const juce::String widthResolutionKey { "doc_WidthDPI" };
const juce::String heightResolutionKey { "doc_HeightDPI" };

/** True when the set holds a key beyond the original image and its resolution. */
bool holdsDocumentKeys (SxPropertySet& set)
{
    const auto& keyList = set.getAllProperties().getAllKeys();

    // One foreign key is enough to answer. A set with only "ORIG_IMAGE_data" and the two
    // resolutions gives false, and openProject then leaves the photo as the only layer instead of
    // loading a stack.
    for (const auto& key : keyList)
        if (key != originalImageKey + "_data" && key != widthResolutionKey && key != heightResolutionKey)
            return true;

    return false;
}

/** The project's original with its resolution, read into new objects; the controller is not touched. */
struct ProjectContent
{
    // The whole property set, not only the photo: openProject reads the layers and the colour
    // history from it after the document has been switched.
    SxPropertySet body;
    // Owned here until openProject releases it to the controller, so an early return there frees
    // the new photo without further steps.
    SxImageRef<SxImageRgbaBytes> original;
    float resolutionX = 72.0f;
    float resolutionY = 72.0f;
};

/** The resolution stored by a project: a positive finite number, else 72. */
float storedResolution (const SxPropertySet& set, const juce::String& key)
{
    // A stored 300 stays 300, while 0, -1 or NaN becomes 72, so the document never takes on an
    // unusable resolution from a file.
    const auto value = set.getFloatValue (key, 72.0f);
    return std::isfinite (value) && value > 0.0f ? value : 72.0f;
}

juce::Result readProject (const juce::File& file, float previousX, float previousY, ProjectContent& content)
{
    juce::MemoryBlock bytes;

    // An unreadable file ends here with the reader's own message, which openProject builds into
    // its alert.
    if (auto read = SettingsContainer::readFileBytes (file, bytes); read.failed())
        return read;

    SettingsContainer::Form form;
    // The result is not tested yet, because the form decides first: bytes that are neither
    // container form go to the legacy reader below, whatever this read reported. Testing for
    // failure first would turn the oldest projects away.
    auto result = SettingsContainer::readContainer (bytes.getData(), bytes.getSize(), content.body, form);

    if (form == SettingsContainer::Form::other)
    {
        // The oldest form carries no resolution: the document keeps the one it had.
        content.resolutionX = previousX;
        content.resolutionY = previousY;
        return SettingsContainer::readLegacyProject (bytes.getData(), bytes.getSize(), content.body, content.original);
    }

    if (result.failed())
        return result;

    // Filled in by the image reader. It is a separate check because an image object can come back
    // even though its stored data was not complete, and a null test alone would accept that.
    bool exactSize = false;
    content.original = SxImageRef<SxImageRgbaBytes>::adopt (
        SxImageRgbaBytes::createFromPropertySet (content.body, originalImageKey, false, &exactSize));

    if (content.original == nullptr || content.original->width < 1 || content.original->height < 1)
        return juce::Result::fail ("its photo is missing or damaged");

    if (! exactSize)
        return juce::Result::fail ("its photo is truncated or damaged");

    // Reached only with a complete photo. On the failures above the content may be half filled, so
    // a caller must drop it unless the result is ok.
    content.resolutionX = storedResolution (content.body, widthResolutionKey);
    content.resolutionY = storedResolution (content.body, heightResolutionKey);
    return juce::Result::ok();
}

/** A preview render reads the stack and the images on its own thread: it ends before they are read
    for a thumbnail or replaced. The render never waits for the message thread, so this cannot hang. */
void waitForStackRender (LayerManager& stack)
{
    // Polls every 2 ms and blocks the calling thread meanwhile; with no render running it returns
    // at once.
    while (stack.isRendering())
        juce::Thread::sleep (2);
}
} // namespace

//==============================================================================
void GenericAppComponent::showProjectAlert (const juce::String& name, const juce::String& title, const juce::File& file,
                                            const juce::String& reason)
{
    // Keeps the last failure as "file name: reason" for code that does not see the alert. A later
    // save or open that succeeds completely clears it.
    lastProjectError = file.getFileName() + ": " + reason;
    // The alert puts itself into this component and deletes itself after the answer.
    new SxAlertComponent (name, title, "\"" + file.getFileName() + "\": " + reason, this);
}

//==============================================================================
void GenericAppComponent::saveProjectImageProperties (SxPropertySet& project)
{
    // Without a photo only the resolution is written. saveProject refuses that case before it gets
    // here.
    if (originalImage != nullptr)
        originalImage->saveToPropertySet (project, originalImageKey, false);

    project.setFloatValue (widthResolutionKey, documentResolutionX);
    project.setFloatValue (heightResolutionKey, documentResolutionY);
}

void GenericAppComponent::loadProjectImageProperties (SxPropertySet& project)
{
    // The new image is created before the old one is released, and the controller owns it from
    // then on. If the set yields no image, originalImage is null afterwards.
    auto* image = SxImageRgbaBytes::createFromPropertySet (project, originalImageKey, false);
    Layer::releaseImage (originalImage);
    originalImage = image;
    documentResolutionX = storedResolution (project, widthResolutionKey);
    documentResolutionY = storedResolution (project, heightResolutionKey);
}

//==============================================================================
bool GenericAppComponent::saveProject (const juce::File& file)
{
    // All the refusals in this method come before the write, so an existing project file is still
    // untouched when they return false.
    if (originalImage == nullptr || originalImage->width < 1 || layerManager == nullptr)
    {
        showProjectAlert ("ProjectSaveFailedAlert", "Project Not Saved", file, "there is no photo to save.");
        return false;
    }

    // The stored image keeps each side in 16 bits; refuse before anything is written.
    if (originalImage->width > SxImageRgbaBytes::maxStoredSide ||
        originalImage->height > SxImageRgbaBytes::maxStoredSide)
    {
        showProjectAlert ("ProjectSaveFailedAlert", "Project Not Saved", file,
                          "the photo is wider or taller than " + juce::String (SxImageRgbaBytes::maxStoredSide) +
                              " pixels, which a project cannot hold.");
        return false;
    }

    // Layers, colour history and photo share this one flat set, so their keys must stay distinct.
    // openProject reads all three back from the same set.
    SxPropertySet project;
    layerManager->saveLayers (project, LayerSaveOptions());
    ColorHistoryAddon::saveToPropertySet (project, 0);
    saveProjectImageProperties (project);

    // A fresh render at working size, owned here; the preview shown may be older or partial.
    waitForStackRender (*layerManager);
    auto render = SxImageRef<SxImageRgbaBytes>::adopt (layerManager->renderLayers (nullptr, false, true));
    // A failed render does not stop the save: the thumbnail is then made from an empty image, and
    // the photo and layers are still written.
    const auto thumbnail = SettingsContainer::makeThumbnail (render != nullptr ? *render : SxImageRgbaBytes());
    // Frees the working-size bitmap now, so it does not take up memory while the project is
    // written.
    render = nullptr;

    // Creates missing parent folders too, and succeeds when the folder already exists.
    if (! file.getParentDirectory().createDirectory())
    {
        showProjectAlert ("ProjectSaveFailedAlert", "Project Not Saved", file, "its folder cannot be created.");
        return false;
    }

    // The lambda borrows the project set and the thumbnail by reference, so it has to run before
    // this method returns.
    const auto written = SxAtomicFile::writeWithStream (
        file, [&] (juce::OutputStream& out)
        { return SettingsContainer::writeFullContainer (out, project, false, thumbnail); });

    if (written.failed())
    {
        showProjectAlert ("ProjectSaveFailedAlert", "Project Not Saved", file, written.getErrorMessage() + ".");
        return false;
    }

    lastProjectError.clear();
    return true;
}

//==============================================================================
void GenericAppComponent::openProjectAskingToSave (const juce::File& file)
{
    // Nothing is asked when the settings mark the project as fresh, or when there are no settings
    // to hold that mark.
    if (appSettings == nullptr || keys::freshProject.read (*appSettings))
    {
        openProject (file);
        return;
    }

    // The answer arrives in a callback, by which time the controller may have been deleted. The
    // callbacks therefore hold this pointer, which turns null, and their own copy of the file.
    const juce::Component::SafePointer<GenericAppComponent> safeThis (this);

    if (! supportsProjects())
    {
        // Without project saving a "Yes" could save nothing: the question only confirms the discard.
        messageBoxes->show (juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::NoIcon)
                                .withTitle ("Unsaved Changes")
                                .withMessage ("You have unsaved changes. Open the project and discard them?")
                                .withButton ("Open")
                                .withButton ("Cancel")
                                .withAssociatedComponent (this),
                            [safeThis, file] (int button)
                            {
                                if (auto* controller = safeThis.getComponent(); controller != nullptr && button == 0)
                                    controller->openProject (file);
                            });
        return;
    }

    messageBoxes->show (juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::NoIcon)
                            .withTitle ("Save Project?")
                            .withMessage ("You have unsaved changes. Would you like to save?")
                            .withButton ("Yes")
                            .withButton ("No")
                            .withButton ("Cancel")
                            .withAssociatedComponent (this),
                        [safeThis, file] (int button)
                        {
                            auto* controller = safeThis.getComponent();

                            if (controller == nullptr)
                                return;

                            // Buttons count from 0 in the order they were added: 0 is Yes, 1 is
                            // No. Cancel, or any other value, matches neither branch and leaves
                            // the document as it is.
                            if (button == 1)
                            {
                                controller->openProject (file);
                            }
                            else if (button == 0)
                            {
                                auto& settings = *controller->appSettings;
                                // getFileExtension returns the extension with its dot, so the dot
                                // is put in front of getProjectExtension's value before comparing.
                                // The path is the one openProject records for the current
                                // document.
                                const bool isProject =
                                    juce::File (keys::imagePath.read (settings)).getFileExtension() ==
                                    "." + controller->getProjectExtension();

                                if (! isProject)
                                {
                                    // While the current document is not a project file, the path
                                    // still to be opened is stored and flushed before the save
                                    // command starts; this callback opens nothing itself after a
                                    // Yes.
                                    keys::needsToLoadImagePath.write (settings, file.getFullPathName());
                                    settings.saveIfNeeded();
                                }

                                controller->saveProjectCommand();
                            }
                        });
}

//==============================================================================
bool GenericAppComponent::openProject (const juce::File& file)
{
    // Works in three stages: read the file into local objects, derive the working image and mask
    // from them, then swap them in and rebuild the stack. False is returned only from the first
    // two. Trouble with the layers later still returns true, because the photo is open by then.
    if (layerManager == nullptr)
        return false;

    // Everything is read and checked before the document is touched: a bad file changes nothing.
    ProjectContent content;

    // The present resolution goes in as the fallback for the oldest form; the other forms bring
    // their own or get 72.
    if (const auto read = readProject (file, documentResolutionX, documentResolutionY, content); read.failed())
    {
        showProjectAlert ("ProjectOpenFailedAlert", "Project Not Opened", file,
                          "The project could not be opened: " + read.getErrorMessage() + ".");
        return false;
    }

    // The render and the canvas use this reduced copy, while the full photo stays in
    // content.original. Failing to make it returns false without an alert and with the old
    // document still in place.
    auto working = SxImageRef<SxImageRgbaBytes>::adopt (
        makeWorkingImage (*content.original, getWorkingImageBounds(), prefersSmoothResampling() ? 3 : 1));

    if (working == nullptr)
        return false;

    const juce::Point<int> size (working->width, working->height);

    SxImageRef<SxImageAlphaByte> newWorkingMask;

    if (isHost (1) && hostMask != nullptr && hostMask->width > 0 && hostMask->height > 0)
    {
        // Resizes a clone, so hostMask keeps its own size and the next project can be fitted from
        // it again. The copy has to match the new working image's width and height.
        newWorkingMask = SxImageRef<SxImageAlphaByte>::adopt (hostMask->clone());
        resizeAlphaImage (*newWorkingMask, size.x, size.y, 1);
    }

    // The document changes from here on.
    waitForStackRender (*layerManager);
    if (appSettings != nullptr)
    {
        // Recorded only now that the file has proved readable. openProjectAskingToSave later uses
        // this path to tell whether the current document is a project.
        keys::imagePath.write (*appSettings, file.getFullPathName());
        appSettings->saveIfNeeded();
    }

    // The old crop was made for the previous photo and means nothing for this one.
    std::fill (std::begin (cropRectangle), std::end (cropRectangle), 0.0f);
    cropAspectMode = 0;

    // The canvas still shows the old working image: hand it the new one before the old goes.
    auto* oldOriginal = std::exchange (originalImage, content.original.release());
    auto* oldWorking = std::exchange (workingImage, working.release());
    setDocumentImage (workingImage);
    Layer::releaseImage (oldOriginal);
    Layer::releaseImage (oldWorking);
    documentResolutionX = content.resolutionX;
    documentResolutionY = content.resolutionY;

    // Installs the new mask and frees the old one through the temporary reference. Without a new
    // mask this stores null, so a mask in the previous document's size is never left behind.
    SxImageRef<SxImageAlphaByte>::adopt (std::exchange (workingHostMask, newWorkingMask.release())).reset();

    documentTitle = file.getFileName();
    representedFile = file;

    // The crop tool's copy of the original; a plug-in session offers no crop.
    if (! isHost (1))
        originalImage->writeTempFile ("origBeforeEdit.tmp");

    projectLoaded (content.body);

    // The stack starts again from the photo alone.
    releaseEffectLayerPanels();

    layerManager->clearLayers (true, true);
    auto* photo = new StaticImageLayer();
    photo->sourceImage = workingImage;
    // Manager and callback are set before the insertion, so the layer is fully connected from the
    // moment it is in the stack.
    Layer::setLayerManagerRecursive (photo, layerManager.get());
    Layer::setLayerCallbackRecursive (photo, static_cast<LayerCallback*> (this));
    layerManager->insertLayerAt (photo, 0);

    for (auto& category : styleCategories)
        for (auto* prototype : category.styles)
            Layer::setLayerCallbackRecursive (prototype, static_cast<LayerCallback*> (this));

    setDocumentImage (workingImage);

    if (canvas != nullptr)
        canvas->fitToView (false);

    // The exchange returns the former value, so the busy state is ended here only for the first
    // document; later opens skip it.
    if (! std::exchange (firstDocumentShown, true))
        endBusyState();

    setCurrentTool (nullptr);
    // The old photo's snapshots would undo into a document that is gone.
    undoHistory.clear();

    // With further keys the saved stack is loaded over the photo just inserted; without them the
    // photo layer alone is the document.
    if (holdsDocumentKeys (content.body))
    {
        const auto report = layerManager->loadLayers (content.body, this, LayerSaveOptions(), true);
        refreshLayersFromModel();

        if (auto* selected = layerManager->getSelectedLayer())
            showLayerControls (selected);

        ColorHistoryAddon::loadFromPropertySet (content.body, 0);
        // The history was cleared above, so this snapshot of the loaded stack is the point that
        // undo can go back to. It is taken after the layers are in.
        pushUndoState();
        renderNow();

        juce::StringArray missing;

        // A skipped layer is listed by its class name, or by position when it has none: index 3
        // gives "layer 3".
        for (const auto& item : report.getSkippedItems())
            missing.add (item.className.isNotEmpty() ? item.className : "layer " + juce::String (item.index));

        // A refusal is reported first, since it concerns the whole stack; single skipped layers
        // are listed only when the load itself was accepted. Either alert also sets
        // lastProjectError, which is why only the last branch clears it.
        if (report.wasRefused())
            showProjectAlert ("ProjectLayersAlert", "Layers Not Loaded", file,
                              "The photo is open, but its layers could not be loaded: " + report.getRefusalReason() +
                                  ".");
        else if (! missing.isEmpty())
            showProjectAlert (
                "ProjectLayersAlert", "Some Layers Not Loaded", file,
                "The photo is open, but these layers could not be loaded: " + missing.joinIntoString (", ") + ".");
        else
            lastProjectError.clear();
    }
    else
    {
        refreshLayersFromModel();
        lastProjectError.clear();
    }

    return true;
}
