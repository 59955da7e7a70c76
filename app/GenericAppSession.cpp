// The plug-in session: which host started the program, its exchange files, the host's image, the
// replay of a recorded action and the write-back of the result.

#include "app/GenericAppComponent.h"

#include "app/GenericAppDispatchParts.h"
#include "app/HostTable.h"
#include "app/LaunchArguments.h"
#include "app/ProcessEnd.h"
#include "app/RenderHiResActivityThread.h"
#include "app/exchange/HostPixels.h"
#include "canvas/GenericAppDocument.h"
#include "imaging/SxAlphaImageOps.h"
#include "imaging/SxPaths.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "layers/LayerSaveOptions.h"
#include "layers/StaticImageLayer.h"
#include "toolkit/SxAlert.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace
{
constexpr int hostImageTimer = 8300;
constexpr const char* sessionLockName = ".KorvaSession.lock";
/** A recorded action is a settings document; anything larger is no action of ours. */
constexpr juce::int64 maxActionFileBytes = 16 * 1024 * 1024;

bool isPhotoshopTypeHost (int hostType) { return hostType == 2 || hostType == 9 || hostType == 10 || hostType == 11; }

/** Opens an exchange file as the host left it: checked, and writable as the session needs it. */
juce::String openForUpdate (const juce::String& path, std::unique_ptr<ExchangeFile>& file)
{
    if (! juce::File::isAbsolutePath (path))
        return "no exchange folder for \"" + path + "\"";

    file = std::make_unique<ExchangeFile> (juce::File (path));

    if (! file->isOpen())
        return file->getError();

    if (::access (path.toRawUTF8(), R_OK | W_OK) != 0)
        return "\"" + path + "\" cannot be opened for update";

    return {};
}

/** The request's name and action-data length, the part read at start-up; an error text or empty. */
juce::String readRequestStart (const juce::String& path, juce::String& name, juce::int32& actionLength)
{
    std::unique_ptr<ExchangeFile> file;

    if (auto error = openForUpdate (path, file); error.isNotEmpty())
        return error;

    juce::int32 nameLength = 0;

    if (! readExchangeInt32 (*file, nameLength) || nameLength < 0 || nameLength > file->getBytesLeft() ||
        ! readExchangeStringBody (*file, nameLength, name))
        return "\"" + path + "\": the name block does not fit the file";

    if (! readExchangeInt32 (*file, actionLength) || actionLength < 0 || actionLength > file->getBytesLeft())
        return "\"" + path + "\": the action block does not fit the file";

    return {};
}

void releaseMask (SxImageAlphaByte*& mask)
{
    SxImageRef<SxImageAlphaByte>::adopt (std::exchange (mask, nullptr)).reset();
}
} // namespace

//==============================================================================
void GenericAppComponent::detectHost()
{
    if (processInspector == nullptr)
        processInspector = std::make_unique<ProcProcessInspector>();

    const auto found = HostTable::get().detect (LaunchArguments::getForProcess(), *processInspector);

    if (found.hostType != 0)
        hostType = found.hostType;
}

void GenericAppComponent::exitOnSessionFileFailure (const juce::String& reason)
{
    // The plug-in reads only the exit status; the line is for whoever started the host.
    std::cerr << "tessaly-pro: plug-in session ended: " << reason << std::endl;
    endProcess (174);
}

ExchangeSessionFiles GenericAppComponent::getSessionFiles() const
{
    const juce::File image (juce::File::isAbsolutePath (exchangeRequestFile)
                                ? exchangeRequestFile
                                : SxPaths::getExchangeFolder().getChildFile (".KorvaImg.dat").getFullPathName());
    return ExchangeSessionFiles (image.getParentDirectory());
}

void GenericAppComponent::resolveSessionFolder()
{
    if (! isHost (1) || usesAlternateHostExchange())
        return;

    // The plug-in finishes its files and its progress window first.
    juce::Thread::sleep (500);

    if (LaunchArguments::getForProcess().arguments.isEmpty() && hostType != 10 && hostType != 11)
        return;

    // A sandboxed host's container is not honoured: every session uses the one common folder.
    const auto folder = SxPaths::getExchangeFolder();

    if (auto checked = checkExchangeFolder (folder); checked.failed())
        exitOnSessionFileFailure (checked.getErrorMessage());

    struct stat info
    {
    };

    if (::lstat (folder.getFullPathName().toRawUTF8(), &info) != 0 || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        exitOnSessionFileFailure ("Refusing the exchange folder \"" + folder.getFullPathName() +
                                  "\": it is open to other users");

    // One session at a time: two would overwrite each other's files in the one folder. The lock
    // is held until the process ends, which releases it.
    const auto lockPath = folder.getChildFile (sessionLockName).getFullPathName();
    sessionLockFd = ::open (lockPath.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);

    if (sessionLockFd < 0)
        exitOnSessionFileFailure ("cannot open the session lock \"" + lockPath + "\"");

    if (::flock (sessionLockFd, LOCK_EX | LOCK_NB) != 0)
        exitOnSessionFileFailure ("another plug-in session is running");

    const auto folderText = folder.getFullPathName();
    exchangeRequestFile = joinSessionPath ("/.KorvaImg.dat", folderText);
    exchangeFlagFile = joinSessionPath ("/.KorvaFlag.dat", folderText);
    exchangeResultFlagFile = joinSessionPath ("/.KorvaData.dat", folderText);
    exchangeActionFile = joinSessionPath ("/.KorvaActionData.dat", folderText);
}

bool GenericAppComponent::openSessionFiles()
{
    if (! isHost (1))
        return true;

    if (! usesAlternateHostExchange())
    {
        if (processInspector == nullptr)
            processInspector = std::make_unique<ProcProcessInspector>();

        if (HostTable::get().parentIsLibraryHost (*processInspector))
            hostType = 4;
    }

    if (! isPhotoshopTypeHost (hostType))
        return true;

    std::unique_ptr<ExchangeFile> flag;

    if (auto error = openForUpdate (exchangeFlagFile, flag); error.isNotEmpty())
        exitOnSessionFileFailure (error);

    flag.reset();

    if (auto error = readRequestStart (exchangeRequestFile, hostRequestName, hostActionDataLength); error.isNotEmpty())
        exitOnSessionFileFailure (error);

    return true;
}

//==============================================================================
void GenericAppComponent::readHostImage (const juce::String& path, bool headerOnly)
{
    if (! isHost (1))
        return;

    std::fill (std::begin (cropRectangle), std::end (cropRectangle), 0.0f);

    // The canvas and the photo layer let go of the images before they are freed.
    waitForRenderToFinish();
    setCurrentTool (nullptr);

    if (canvas != nullptr)
        canvas->setImage (nullptr);

    if (auto* photo = firstStaticImageLayer (layerManager.get()))
        photo->sourceImage = nullptr;

    if (dispatchParts != nullptr)
        dispatchParts->cropSource = nullptr;

    Layer::releaseImage (originalImage);
    Layer::releaseImage (workingImage);
    releaseMask (hostMask);
    releaseMask (workingHostMask);

    if (headerOnly)
    {
        if (auto error = readRequestStart (path, hostRequestName, hostActionDataLength); error.isNotEmpty())
            exitOnSessionFileFailure (error);

        return;
    }

    // Read and checked as a whole: a request that fails any check leaves nothing half-loaded and
    // the host's files as they were.
    auto parsed = readExchangeRequestFile (juce::File (path));

    if (! parsed.request)
        exitOnSessionFileFailure (parsed.error.describe());

    hostRequest = std::move (parsed.request);
    hostRequestName = hostRequest->name;
    // The framework's copy of an empty block into an empty one hands memcpy a null pointer.
    if (hostRequest->iccProfile.isEmpty())
        hostColourProfile.reset();
    else
        hostColourProfile = hostRequest->iccProfile;

    auto decoded = HostPixels::decode (*hostRequest);
    hostMask = decoded.mask.release();
    originalImage = decoded.image.release();
    convertHostProfileToSrgb();

    // The result goes to the same path later; the plug-in waits for the flag, not for this file.
    juce::File (path).deleteFile();

    applyHostSessionSettings();
}

void GenericAppComponent::reloadHostImage()
{
    if (! isHost (1))
        return;

    if (isPhotoshopTypeHost (hostType))
        readHostImage (exchangeRequestFile, false);

    if (hostActionDataLength == 0 && canvas != nullptr)
        canvas->fitToView (false);
}

void GenericAppComponent::convertHostProfileToSrgb()
{
    if (originalImage != nullptr)
        HostPixels::convertHostProfileToSrgb (*originalImage, hostColourProfile);
}

//==============================================================================
void GenericAppComponent::applyHostSessionSettings()
{
    if (hostActionDataLength > 0)
    {
        hostApplyInProgress = true;
        setupWorkingImage (false);

        if (! isLayerBased() || loadRecordedAction())
        {
            savePhoto();
            return;
        }

        // An action that gives no effect layer would only ever show "No Effect Layer" with nothing
        // rendering: the user edits the image instead.
        hostApplyInProgress = false;
        hostActionDataLength = 0;
    }

    setupWorkingImage (false);
    endBusyState();
    requestRender();
}

bool GenericAppComponent::loadRecordedAction()
{
    const juce::File actionFile (juce::File::isAbsolutePath (exchangeActionFile)
                                     ? exchangeActionFile
                                     : getSessionFiles().action.getFullPathName());
    ExchangeFile input (actionFile);

    if (! input.isOpen() || input.getSize() > maxActionFileBytes)
        return false;

    juce::MemoryBlock bytes ((size_t) input.getSize());

    if (! input.read (bytes.getData(), bytes.getSize()))
        return false;

    SxPropertySet recorded;

    if (! readActionDocument (
            juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()), recorded))
        return false;

    setCurrentTool (nullptr);
    releaseEffectLayerPanels();
    bindPrototypes (false, false);

    const auto report =
        layerManager->loadLayers (recorded, static_cast<LayerCallback*> (this), LayerSaveOptions {}, true);
    auto* photo = firstStaticImageLayer (layerManager.get());

    if (report.wasRefused() || layerManager->getFirstEffectLayer() == nullptr || photo == nullptr)
        return false;

    photo->sourceImage = originalImage;
    layerManager->rescaleLayersToImage (workingImage, originalImage);

    for (auto* layer : layerManager->layers)
        layer->setDirty (true);

    layerManager->fullSizeRender = true;
    return true;
}

SxImageRgbaBytes* GenericAppComponent::renderRecordedSettings()
{
    auto* photo = firstStaticImageLayer (layerManager.get());

    if (photo == nullptr || originalImage == nullptr || workingImage == nullptr)
        return nullptr;

    // A retry after a failed write finds the layers back at the working size.
    if (photo->sourceImage != originalImage)
    {
        photo->sourceImage = originalImage;
        layerManager->rescaleLayersToImage (workingImage, originalImage);
        layerManager->fullSizeRender = true;
    }

    RenderHiResActivityThread job (*layerManager, false, *photo, originalImage, workingImage);
    replayStatusTexts.add (job.getStatusText());
    job.setStatusText ("Saving...");
    replayStatusTexts.add (job.getStatusText());
    const bool finished = job.runThread (juce::Thread::Priority::normal);

    auto* result = job.takeFullSizeResult();

    if (! job.hasRescaledBack())
        layerManager->rescaleLayersFromImage (workingImage, originalImage);

    layerManager->fullSizeRender = false;
    photo->sourceImage = workingImage;

    if (! finished)
    {
        Layer::releaseImage (result);
        return nullptr;
    }

    Layer::releaseImage (fullSizeRenderResult);
    fullSizeRenderResult = result;
    return fullSizeRenderResult;
}

void GenericAppComponent::applyHostMask()
{
    if (! isHost (1) || fullSizeRenderResult == nullptr || originalImage == nullptr || hostMask == nullptr)
        return;

    SxImageAlphaByte mask (*hostMask);

    if (mask.getWidth() != originalImage->getWidth() || mask.getHeight() != originalImage->getHeight())
        resizeAlphaImage (mask, originalImage->getWidth(), originalImage->getHeight(), 1);

    HostPixels::applyHostMask (*fullSizeRenderResult, *originalImage, mask);
}

//==============================================================================
void GenericAppComponent::savePhoto()
{
    prepareForSave();

    if (isHost (1) && isPhotoshopTypeHost (hostType))
    {
        applyToPhotoshopHost();
        return;
    }

    // Lightroom, Aperture and Photos get their photo file back; everything else saves standalone.
    if (isHost (1) && (hostType == 3 || hostType == 4 || hostType == 8))
    {
        writeLibraryHostPhoto();
        return;
    }

    saveStandalonePhoto();
}

bool GenericAppComponent::applyToPhotoshopHost()
{
    if (! hostRequest || originalImage == nullptr || hostMask == nullptr || layerManager == nullptr)
        return false;

    const bool replay = hostActionDataLength > 0;
    auto* result = replay ? renderRecordedSettings() : renderFullResolution();

    if (result == nullptr)
        return false;

    const auto files = getSessionFiles();
    juce::Result written = juce::Result::ok();

    if (result->getWidth() != hostRequest->header.getWidth() || result->getHeight() != hostRequest->header.getHeight())
    {
        written = juce::Result::fail ("the result is " + juce::String (result->getWidth()) + " x " +
                                      juce::String (result->getHeight()) + ", the host's image " +
                                      juce::String (hostRequest->header.getWidth()) + " x " +
                                      juce::String (hostRequest->header.getHeight()));
    }
    else
    {
        ExchangeResult answer;
        answer.name = getProductName();
        answer.pixels = HostPixels::writeHostPixels (*result, *originalImage, *hostMask, *hostRequest);

        SxPropertySet stack;
        layerManager->saveLayers (stack, LayerSaveOptions {});
        auto* first = layerManager->getFirstEffectLayer();
        answer.actionText = makeActionDocument (stack, first != nullptr ? first->getDefaultName() : juce::String());

        written = writeExchangeResult (files, answer, exchangeWriteFilter);
    }

    Layer::releaseImage (fullSizeRenderResult);

    if (written.failed())
    {
        lastHostWriteError = "Writing \"" + files.image.getFullPathName() + "\" failed: " + written.getErrorMessage();
        // The alert puts itself into this component and deletes itself after the answer.
        new SxAlertComponent ("hostWriteFailedAlert", "Cannot Apply to Photo", lastHostWriteError, this);

        if (replay)
        {
            hostApplyInProgress = false;
            hostActionDataLength = 0;
            endBusyState();
        }

        return false;
    }

    lastHostWriteError = {};
    endProcess (0);
}
