/*
 * Carries one promotion at a time from request to dismissal. checkForNotification makes current
 * either from a stored reminder or from the notification address, and starts a worker when a
 * document or a picture still has to be fetched. Both ways meet in handleAsyncUpdate, which ends
 * the worker, checks the result and has showNotification put the picture's button into view and
 * view into callOut. A click and a dismissal both end in buttonClicked, which records the id and
 * then takes view and callOut down. A worker, view or callOut that is still set marks a request as
 * unfinished, so each has to be reset before the next one can start.
 */
#include "online/SxAdvertisementClass.h"

#include "online/SxKorvaNotification.h"
#include "online/SxNewsController.h"
#include "online/SxNewsObject.h"
#include "online/SxSetupKorvaNotifications.h"

#include "app/GenericAppComponent.h"
#include "imaging/SxAtomicFile.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPropertySet.h"
#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxComponent.h"
#include "toolkit/SxImageButton.h"
#include "toolkit/SxToolkitHost.h"

#include <algorithm>

namespace
{
const juce::String seenListRoot = "KorvaNotificationMaster";
// Side of the square that viewSizeFor fits a picture into; the one extra pixel is added
// afterwards.
constexpr int fitSide = 512;

/** A regular file of at most the cap (links and folders are never read). */
bool isReadableFile (const juce::File& file)
{
    // A file of exactly the cap, 8388608 bytes, is still read. The size is tested before loading,
    // so a huge file never reaches memory.
    return file.existsAsFile() && ! file.isSymbolicLink() && file.getSize() <= SxAdvertisementClass::maxFileBytes;
}

/** The reminder and picture files of an id; links are left alone, as they are never read. */
void deleteReminderFiles (const juce::File& folder, const juce::String& id)
{
    // The id goes into the file name as it is, so callers check isUsableID first.
    for (const auto* extension : { ".korvaPicture", ".korvaNotification" })
        if (const auto file = folder.getChildFile (id + extension); file.existsAsFile() && ! file.isSymbolicLink())
            file.deleteFile();
}
} // namespace

SxAdvertisementClass::SxAdvertisementClass (const juce::String& identifier, const OnlineEndpoints& downloadEndpoints)
    : juce::Component ("SxAdvertisementClass"), bundleIdentifier (identifier), endpoints (downloadEndpoints)
{
}

SxAdvertisementClass::~SxAdvertisementClass()
{
    // The fetch sees the request between its reads, so this ends within a second.
    if (worker != nullptr)
    {
        worker->signalThreadShouldExit();
        worker.reset();
    }
    // Comes after the worker is gone, so that no update can be posted from its thread once this
    // has run.
    cancelPendingUpdate();

    // Without this, closing the box during destruction could call controlChanged on an object that
    // is half gone.
    if (callOut != nullptr)
        callOut->closeCallback = nullptr;

    removeNotificationView();
    callOut.reset();
}

juce::File SxAdvertisementClass::getReminderFolder() const
{
    return SxPaths::getProductDataFolder().getChildFile ("RemindNotifications");
}

juce::File SxAdvertisementClass::getSeenListFile() const
{
    return SxPaths::getProductDataFolder().getChildFile ("Notifications").getChildFile ("notification.plist");
}

// Gives reminders and downloads the same wiring. The callback is copied as it stands at this
// moment, so it has to be set before the first checkForNotification: reminders loaded then keep
// that value.
std::unique_ptr<SxKorvaNotification> SxAdvertisementClass::makeNotification (const juce::String& url)
{
    auto notification = std::make_unique<SxKorvaNotification> (url);
    notification->callback = callback;
    notification->owner = this;
    notification->bundleIdentifier = bundleIdentifier;
    return notification;
}

//==============================================================================
juce::Array<juce::File> SxAdvertisementClass::findReminderFiles()
{
    const auto folder = getReminderFolder();
    if (folder.isSymbolicLink())
        return {};

    auto files = SxNewsController::findNewsFiles (folder, "*.korvaNotification");
    // The listing order of the file system is arbitrary: by name, so "the last one" is the same everywhere.
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareNatural (b.getFullPathName()) < 0; });
    // In natural order "n2" comes before "n10", so n10 is last and takeReminder takes it first.
    return files;
}

void SxAdvertisementClass::loadReminders()
{
    // A file that is skipped adds to neither list, which keeps reminders and reminderFiles aligned
    // by index.
    for (const auto& file : findReminderFiles())
    {
        if (! isReadableFile (file))
            continue;

        const auto set = SxNewsController::readPlistFile (file, maxFileBytes);
        if (! set)
            continue;

        // The address stays empty because the content comes from the file and no document has to
        // be downloaded.
        auto reminder = makeNotification ({});
        reminder->loadFromReminder (*set);
        reminders.push_back (std::move (reminder));
        reminderFiles.push_back (file);
    }
}

void SxAdvertisementClass::checkForNotification()
{
    // A worker whose thread has already ended still counts as busy until handleAsyncUpdate resets
    // it.
    if (! isAdvertisementEnabled() || worker != nullptr || callOut != nullptr || view != nullptr)
        return;

    // exchange returns the old value and clears the flag, so the folder is read once per object;
    // reminders saved later wait for the next object.
    if (std::exchange (firstCall, false))
        loadReminders();

    // A subclass that returns an empty address switches the request off, stored reminders
    // included.
    const auto url = getNotificationURL();
    if (url.isEmpty())
        return;

    // Replacing current is possible only because the test above found no worker, which would be
    // filling the old one.
    current = makeNotification (url);

    if (! reminders.empty())
        takeReminder();
    else if (! isNotificationSeen (current.get()))
        startWorker (true);
}

void SxAdvertisementClass::takeReminder()
{
    current = std::move (reminders.back());
    reminders.pop_back();
    // The file's name need not match the id inside it, so it is remembered here and deleted
    // separately below.
    const auto readFrom = reminderFiles.back();
    reminderFiles.pop_back();

    const auto folder = getReminderFolder();
    // Decided before the id becomes part of a path; with an unusable id neither the picture is
    // looked for nor a download started.
    const bool usable = SxKorvaNotification::isUsableID (current->notificationID);

    if (usable)
    {
        const auto pictureFile = folder.getChildFile (current->notificationID + ".korvaPicture");

        if (isReadableFile (pictureFile))
        {
            juce::MemoryBlock bytes;
            if (pictureFile.loadFileAsData (bytes))
                if (auto picture = SxNewsObject::decodePicture (bytes.getData(), bytes.getSize()); picture.isValid())
                    current->image = picture;
        }

        // Only now, since the picture has been read into memory above.
        deleteReminderFiles (folder, current->notificationID);
    }

    // Taken once: the reminder is gone whether or not its picture arrives.
    if (readFrom.existsAsFile() && ! readFrom.isSymbolicLink())
        readFrom.deleteFile();

    // A reminder without its picture has it fetched off the message thread.
    if (! current->image.isValid() && current->imageURL.isNotEmpty() && usable)
    {
        // False because the reminder's file has already supplied the text; only the picture is
        // outstanding.
        startWorker (false);
        return;
    }

    current->createImageButton();

    // Showing goes through handleAsyncUpdate, so a reminder passes the same seen and id checks as
    // a download.
    if (current->image.isValid())
        triggerAsyncUpdate();
}

// The worker works on *current, which therefore must not be replaced or deleted while the worker
// exists.
void SxAdvertisementClass::startWorker (bool parseDocument)
{
    worker = std::make_unique<SxSetupKorvaNotifications> (*current, *this, parseDocument);
    worker->startThread();
}

void SxAdvertisementClass::handleAsyncUpdate()
{
    if (worker != nullptr)
    {
        // Waits without a limit: current may be read only when the thread has stopped writing to
        // it.
        worker->waitForThreadToExit (-1);
        worker.reset();
    }

    // The seen list is asked again because the id may be known only after the document was parsed,
    // and an empty id counts as unseen.
    if (current == nullptr || view != nullptr || isNotificationSeen (current.get()) || ! current->image.isValid())
        return;

    // An id that could not name its files is never shown, saved or used in a path.
    if (! SxKorvaNotification::isUsableID (current->notificationID))
        return;

    current->createImageButton();
    if (current->imageButton != nullptr)
        showNotification (current.get());
}

//==============================================================================
juce::Rectangle<int> SxAdvertisementClass::viewSizeFor (int pictureWidth, int pictureHeight)
{
    // A picture without pixels gives an empty rectangle and avoids a division by zero.
    if (pictureWidth < 1 || pictureHeight < 1)
        return {};

    // Integer arithmetic, in 64 bits so that no picture size overflows.
    auto height = (int) ((juce::int64) pictureHeight * fitSide / pictureWidth);
    auto width = fitSide;

    // The width is fitted first, and a result that is too tall is fitted by height instead. 1024 x
    // 512 gives 512 x 256 and returns 513 x 257; 300 x 600 first gives a height of 1024, then 256
    // x 512, and returns 257 x 513. Small pictures are enlarged.
    if (height >= fitSide + 1)
    {
        height = fitSide;
        width = (int) ((juce::int64) pictureWidth * fitSide / pictureHeight);
    }

    // The extra pixel also keeps a very flat picture visible: 2000 x 1 has a fitted height of 0
    // and returns 1.
    return { width + 1, height + 1 };
}

void SxAdvertisementClass::showNotification (SxKorvaNotification* notification)
{
    if (notification == nullptr || notification->imageButton == nullptr || view != nullptr)
        return;

    auto* host = SxToolkitHost::getInstance();
    auto* main = host != nullptr ? host->getMainComponent() : nullptr;
    if (main == nullptr)
        main = getParentComponent();
    if (main == nullptr)
        return;

    const auto size = viewSizeFor (notification->image.getWidth(), notification->image.getHeight());
    view = std::make_unique<SxComponent> (juce::String());
    // Sized before the button is added, whose bounds are expressed through its parent's width and
    // height.
    view->setSize (size.getWidth(), size.getHeight());
    view->addAndMakeVisible (notification->imageButton);
    sx::setBounds (*notification->imageButton, "0, 0, left + parent.width, top + parent.height");

    juce::Rectangle<int> area;
    juce::Component* target = nullptr;

    // The call-out points at this widget if the layout has it, otherwise at a single pixel in the
    // centre of the main component.
    if (auto* controller = dynamic_cast<GenericAppComponent*> (main))
        target = controller->findLayoutWidget ("productsButton");

    if (target != nullptr && target->getParentComponent() != nullptr)
        area = main->getLocalArea (target->getParentComponent(), target->getBounds());
    else
        area = main->getLocalBounds().withSizeKeepingCentre (1, 1);

    // The box gets only a reference to the view, which stays owned here; removeNotificationView
    // has to detach it before deleting it.
    callOut = std::make_unique<SxCallOutBox> (*view, area, main, true);
    callOut->closeCallback = this;

    // buttonClicked ends the modal state by the same choice, host or box, so the two have to
    // change together.
    if (host != nullptr)
        host->beginModalPanel (callOut.get(), 0);
    else
        callOut->enterModalState (false);
}

//==============================================================================
void SxAdvertisementClass::removeNotificationView()
{
    if (view == nullptr)
        return;

    // The button goes with the view; the notification forgets it.
    if (current != nullptr && current->imageButton != nullptr &&
        current->imageButton->getParentComponent() == view.get())
    {
        current->imageButton->removeListener (current.get());
        current->imageButton = nullptr;
    }

    // Detached first, so the call-out is not left with a deleted child.
    if (auto* parent = view->getParentComponent())
        parent->removeChildComponent (view.get());

    view.reset();
}

// The argument is not used; closeNotification passes null. The id is recorded first, while current
// is still untouched.
void SxAdvertisementClass::buttonClicked (juce::Button*)
{
    if (current != nullptr)
        markNotificationSeen (current.get());

    removeNotificationView();

    if (callOut != nullptr)
    {
        // Moved into a local first, so callOut is already null if ending the modal state calls
        // back: controlChanged then finds no matching sender. The box is deleted at the end of
        // this block.
        auto box = std::move (callOut);
        box->closeCallback = nullptr;

        if (auto* host = SxToolkitHost::getInstance())
            host->endModalPanel (box.get());
        else if (box->isCurrentlyModal (false))
            box->exitModalState (0);
    }
}

void SxAdvertisementClass::controlChanged (juce::Component* sender)
{
    if (sender != nullptr && sender == callOut.get())
        closeNotification();
}

//==============================================================================
bool SxAdvertisementClass::isNotificationSeen (SxKorvaNotification* notification)
{
    if (notification == nullptr || notification->notificationID.isEmpty())
        return false;

    // Read from disk at each call, so the worker and the message thread share no list in memory.
    const auto set = SxNewsController::readPlistFile (getSeenListFile(), maxFileBytes);
    return set && set->getBoolValue (notification->notificationID, false);
}

void SxAdvertisementClass::markNotificationSeen (SxKorvaNotification* notification)
{
    // An unusable id is neither built into a path nor entered in the list.
    if (notification == nullptr || ! SxKorvaNotification::isUsableID (notification->notificationID))
        return;

    deleteReminderFiles (getReminderFolder(), notification->notificationID);

    const auto file = getSeenListFile();
    // The whole set is read, changed and written back, so the ids recorded earlier are kept.
    auto set = SxNewsController::readPlistFile (file, maxFileBytes).value_or (SxPropertySet());
    set.setBoolValue (notification->notificationID, true);

    // The folder may not exist yet; if it cannot be made, nothing is written and the notification
    // still counts as unseen.
    if (file.getParentDirectory().createDirectory().wasOk())
        SxAtomicFile::writeText (file, SxNewsController::plistText (set, seenListRoot));
}
