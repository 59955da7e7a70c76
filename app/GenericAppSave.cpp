// Photo output: the standalone save through the save panel, and the library hosts' write-back.
//
// The standalone encode runs on one worker thread of its own after the message thread has copied
// the pixels; the process end waits for it, so a quit right after Save still leaves a whole file.
// Every file goes through the atomic writer: a failure keeps the old file and says so in an alert.

#include "app/GenericAppComponent.h"

#include "app/FileBrowserDialog.h"
#include "app/ImageSavePanel.h"
#include "app/ImageSavePanelModel.h"
#include "app/ProcessEnd.h"
#include "app/SettingsContainer.h"
#include "imaging/PlatformBitmap.h"
#include "imaging/SxAtomicFile.h"
#include "imaging/SxPropertySet.h"
#include "imaging/SxSettingsKeys.h"
#include "layers/Layer.h"
#include "layers/LayerManager.h"
#include "toolkit/SxAlert.h"
#include "toolkit/ThreadedActivityWindow.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace
{
//==============================================================================
/** One worker thread for the photo encodes, for the life of the process (never deleted: the
    process end runs no destructors, and its end step must still find it). */
class PhotoEncodeQueue
{
public:
    // The first call builds the queue, which starts the worker and registers the end step; the
    // static initialiser makes that happen once even if two threads call together.
    static PhotoEncodeQueue& get()
    {
        static auto* queue = new PhotoEncodeQueue();
        return *queue;
    }

    // The count rises under the same lock as the push, so waitUntilIdle cannot see a queued job
    // that is not yet counted.
    void add (std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> lock (mutex);
            jobs.push_back (std::move (job));
            ++pending;
        }

        wake.notify_all();
    }

    // Waits for running jobs as well as queued ones. It must not be called from a job: that job's
    // own count drops only after it returns, so the wait would never end.
    void waitUntilIdle()
    {
        std::unique_lock<std::mutex> lock (mutex);
        idle.wait (lock, [this] { return pending == 0; });
    }

private:
    PhotoEncodeQueue()
    {
        // The members are built before this body runs, so the thread may use them at once. It is
        // detached because run() never returns and nothing could join it.
        worker = std::thread ([this] { run(); });
        worker.detach();
        addEndStep ([this] { waitUntilIdle(); });
    }

    void run()
    {
        for (;;)
        {
            // A new object each turn, so whatever the job captured, such as a full-size bitmap, is
            // freed before the worker sleeps again.
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock (mutex);
                wake.wait (lock, [this] { return ! jobs.empty(); });
                job = std::move (jobs.front());
                jobs.pop_front();
            }

            // Runs without the lock, so add() never has to wait for an encode. A job must not
            // throw: an exception leaving the thread function ends the process.
            job();

            {
                const std::lock_guard<std::mutex> lock (mutex);
                --pending;
            }

            idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake, idle;
    std::deque<std::function<void()>> jobs;
    // Jobs queued plus the one running, guarded by the mutex. With two jobs added and the first
    // one taken, jobs holds 1 but pending is still 2, which is why the idle test cannot use
    // jobs.empty().
    int pending = 0;
    std::thread worker;
};

/** A library host's write-back off the message thread, behind the modal "Saving..." panel. */
class PhotoWriteJob : public ThreadedActivityWindow
{
public:
    // Only the bitmap is held by reference, to spare a second copy of the pixels; the caller must
    // keep it alive until the job is gone.
    PhotoWriteJob (const PlatformBitmap& bitmapToWrite, const juce::File& targetFile, const PhotoWriter::Options& o,
                   const PhotoWriter::FileStore& s)
        : ThreadedActivityWindow ("Saving...", 10000), bitmap (bitmapToWrite), target (targetFile), options (o),
          store (s)
    {
    }

    // Starts as a failure, so a job that never reached the write cannot be read as a success.
    juce::Result result = juce::Result::fail ("the photo was not written");

protected:
    void runJob() override { result = PhotoWriter::write (bitmap, target, options, store); }

private:
    const PlatformBitmap& bitmap;
    juce::File target;
    PhotoWriter::Options options;
    PhotoWriter::FileStore store;
};

/** Why a chosen file cannot be written, or empty when it may be. */
juce::String checkChosenFile (const juce::File& file)
{
    const auto name = file.getFileName();

    // An unset file has an empty name and stops here. The leading dot refuses ".jpg" and also
    // ".photo.jpg".
    if (name.isEmpty() || file.getFileNameWithoutExtension().isEmpty() || name.startsWithChar ('.'))
        return "the name has no part before its extension";

    // Bytes count, not characters: 255 ASCII letters pass, but 128 letters of two UTF-8 bytes each
    // make 256 and are refused.
    if (name.getNumBytesAsUTF8() > 255)
        return "the name is too long for the file system";

    if (! file.getParentDirectory().isDirectory())
        return "the folder \"" + file.getParentDirectory().getFullPathName() + "\" does not exist";

    return {};
}
} // namespace

//==============================================================================
struct GenericAppComponent::PhotoOutput
{
    std::unique_ptr<SavePanelPresenter> presenter = std::make_unique<DialogSavePanelPresenter>();
    std::unique_ptr<ImageSavePanelModel> panel;
    juce::Component::SafePointer<juce::Component> shownPanel;
};

// The explicit reset is needed because a plain delete destroys members in reverse order of
// declaration, which would take the panel model before the presenter still showing it.
void GenericAppComponent::PhotoOutputDeleter::operator() (PhotoOutput* output) const
{
    // The dialog goes with its presenter, before the model it shows.
    output->presenter.reset();
    delete output;
}

GenericAppComponent::PhotoOutput& GenericAppComponent::getPhotoOutput()
{
    if (photoOutput == nullptr)
        photoOutput.reset (new PhotoOutput());

    return *photoOutput;
}

void GenericAppComponent::setSavePanelPresenter (std::unique_ptr<SavePanelPresenter> presenter)
{
    // Must not be null: saveStandalonePhoto and getSavePanelPresenter use the presenter without a
    // test.
    getPhotoOutput().presenter = std::move (presenter);
}

SavePanelPresenter& GenericAppComponent::getSavePanelPresenter() { return *getPhotoOutput().presenter; }

// Null before the first save and whenever no panel is open; unlike getPhotoOutput it creates
// nothing.
ImageSavePanelModel* GenericAppComponent::getActiveSavePanel() const noexcept
{
    return photoOutput != nullptr ? photoOutput->panel.get() : nullptr;
}

void GenericAppComponent::waitForPhotoEncodes() { PhotoEncodeQueue::get().waitUntilIdle(); }

void GenericAppComponent::showPhotoWriteFailure (const juce::String& message)
{
    lastPhotoWriteError = message;
    // The alert puts itself into this component and deletes itself after the answer.
    new SxAlertComponent ("photoWriteFailedAlert", "Photo Not Saved", message, this);
}

//==============================================================================
void GenericAppComponent::saveStandalonePhoto()
{
    auto& output = getPhotoOutput();

    // The panel test must come first. renderFullResolution releases the previous full-size result,
    // so a second save during an open panel would take away the pixels that panel is about to
    // write.
    if (output.panel != nullptr || renderFullResolution() == nullptr)
        return;

    removeTooltipWindow();

    juce::File folder;

    if (appSettings != nullptr)
    {
        const auto last = SxSettingsKeys::lastDirectoryForSave.read (*appSettings);

        if (last.isNotEmpty() && juce::File::isAbsolutePath (last))
            folder = juce::File (last);
    }

    // The image's own folder wins over the remembered one: with "/Out" stored and "/Pics/a.jpg"
    // open, the panel starts in "/Pics" if useImageLocation is set, else in "/Out".
    if (useImageLocation && juce::File::isAbsolutePath (imagePath))
        folder = juce::File (imagePath).getParentDirectory();

    // From here until savePanelFinished resets it, this model marks a save as in progress.
    output.panel = std::make_unique<ImageSavePanelModel>();

    if (folder != juce::File())
        output.panel->setDirectory (folder);

    if (juce::File::isAbsolutePath (imagePath))
        output.panel->setNameFieldStringValue (juce::File (imagePath).getFileName());

    juce::Component::SafePointer<GenericAppComponent> safe (this);
    auto* shown = output.presenter->show (*output.panel, *this,
                                          [safe] (bool ok, const juce::File& chosen)
                                          {
                                              // The answer may arrive after the controller has
                                              // gone or after the panel was already finished;
                                              // either way there is nothing left to answer for.
                                              if (safe == nullptr || safe->getActiveSavePanel() == nullptr)
                                                  return;

                                              safe->savePanelFinished (*safe->getActiveSavePanel(), ok ? 1 : 0, chosen);
                                          });
    output.shownPanel = shown;

    if (shown != nullptr)
        beginModalPanel (shown, 0);
}

void GenericAppComponent::savePanelFinished (ImageSavePanelModel& panel, int answer, const juce::File& chosen)
{
    auto& output = getPhotoOutput();

    // The safe pointer is also null when the presenter returned no component or the component has
    // since been deleted.
    if (output.shownPanel != nullptr)
        endModalPanel (output.shownPanel.getComponent());
    else
        endModalPanel (nullptr);

    output.shownPanel = nullptr;

    if (answer == 1 && fullSizeRenderResult != nullptr)
    {
        const auto problem = checkChosenFile (chosen);

        // The folder is remembered even if the name is refused: "/Out/.jpg" writes nothing, but
        // the next panel can still open in "/Out".
        if (chosen.getParentDirectory().isDirectory() && appSettings != nullptr)
            SxSettingsKeys::lastDirectoryForSave.write (*appSettings, chosen.getParentDirectory().getFullPathName());

        if (problem.isNotEmpty())
        {
            showPhotoWriteFailure ("\"" + chosen.getFullPathName() + "\" was not written: " + problem + ".");
        }
        else
        {
            auto options = panel.getWriterOptions();
            options.resolutionX = documentResolutionX;
            options.resolutionY = documentResolutionY;

            // The framework's assignment from an empty block hands memcpy a null pointer.
            if (photoMetadata.hasCameraMetadata())

                if (photoMetadata.hasCameraMetadata())
                    options.exif = photoMetadata.exifBlock;

            // The message thread only copies the pixels; the encode runs on the worker.
            auto bitmap = std::make_shared<PlatformBitmap> (PlatformBitmap::copyOf (*fullSizeRenderResult));
            // The bitmap has its own pixels now, so the full-size image need not stay in memory
            // during the encode.
            Layer::releaseImage (fullSizeRenderResult);
            lastPhotoWriteError = {};

            juce::Component::SafePointer<GenericAppComponent> safe (this);
            // Everything the encode needs is captured by value, so it can outlast the panel and
            // the controller. The safe pointer is only passed along here and is looked at on the
            // message thread.
            PhotoEncodeQueue::get().add (
                [bitmap, chosen, options, store = photoFileStore, safe]
                {
                    const auto result = PhotoWriter::write (*bitmap, chosen, options, store);

                    if (result.failed())
                        juce::MessageManager::callAsync (
                            [safe, message = result.getErrorMessage()]
                            {
                                if (auto* controller = safe.getComponent())
                                    controller->showPhotoWriteFailure (message);
                            });
                });
        }
    }

    // After a cancelled or refused save the full-size pixels are still held at this point.
    Layer::releaseImage (fullSizeRenderResult);
    createTooltipWindow();

    // The panel is the model this call was given: it goes last.
    if (output.panel.get() == &panel)
        output.panel.reset();
}

//==============================================================================
bool GenericAppComponent::writeLibraryHostPhoto()
{
    PhotoWriter::Format format = PhotoWriter::Format::tiff;
    // A relative or empty path becomes an unset file, which the next test refuses before any time
    // goes into a full-size render.
    const juce::File target (juce::File::isAbsolutePath (imagePath) ? juce::File (imagePath) : juce::File());

    // Only the two formats a library host reads back; anything else would get bytes its name denies.
    if (target == juce::File() || ! PhotoWriter::formatForHostPath (target.getFullPathName(), format))
    {
        const auto extension = target.getFileExtension();
        showPhotoWriteFailure ("\"" + target.getFullPathName() +
                               "\" was not written: the host's photo has the extension \"" +
                               (extension.isEmpty() ? juce::String ("(none)") : extension) +
                               "\", and only JPEG (.jpg, .jpeg) and TIFF (.tif, .tiff) photos are written back.");
        return false;
    }

    // No alert here: the render was cancelled or there was nothing to render, so no write has
    // failed.
    if (renderFullResolution() == nullptr)
        return false;

    PhotoWriter::Options options;
    options.format = format;
    options.resolutionX = documentResolutionX;
    options.resolutionY = documentResolutionY;

    if (photoMetadata.hasCameraMetadata())
        options.exif = photoMetadata.exifBlock;

    // Declared outside the job's block because the job keeps a reference to it.
    const auto bitmap = PlatformBitmap::copyOf (*fullSizeRenderResult);
    Layer::releaseImage (fullSizeRenderResult);

    juce::Result written = juce::Result::fail ("the photo was not written");
    {
        // The block destroys the job and its panel before a failure alert is put up.
        PhotoWriteJob job (bitmap, target, options, photoFileStore);

        if (job.runThread())
            written = job.result;
    }

    if (written.failed())
    {
        showPhotoWriteFailure (written.getErrorMessage());
        return false;
    }

    // The layer settings follow only a written photo, so a failed write leaves the stored settings
    // as they were.
    if (hostType == 8)
    {
        SxPropertySet stack;

        if (layerManager != nullptr)
            layerManager->saveLayers (stack, LayerSaveOptions {});

        // Without a settings path from the host there is nowhere to keep them; the photo is written.
        const juce::File settings (juce::File::isAbsolutePath (photosSettingsPath) ? juce::File (photosSettingsPath)
                                                                                   : juce::File());

        if (settings != juce::File())
            settings.getParentDirectory().createDirectory();

        const auto stored = settings == juce::File()
                                ? juce::Result::ok()
                                : SxAtomicFile::writeWithStream (
                                      settings, [&stack] (juce::OutputStream& out)
                                      { return SettingsContainer::writeShortContainer (out, stack, false); });

        // The photo is already written here, but the failure is still reported and the process is
        // not ended.
        if (stored.failed())
        {
            showPhotoWriteFailure (stored.getErrorMessage());
            return false;
        }
    }

    // Reached only when the photo, and for host type 8 any settings, went through; the earlier
    // exits return false without ending the process.
    lastPhotoWriteError = {};
    endProcess (0);
}
