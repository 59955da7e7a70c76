#pragma once

#include "online/OnlineEndpoints.h"

#include "toolkit/SxControlChangedCallback.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class SxAdvertisementCallback;
class SxCallOutBox;
class SxComponent;
class SxKorvaNotification;
class SxPropertySet;
class SxSetupKorvaNotifications;

//==============================================================================
/**
    The maker's promotion: at each request it shows the newest stored reminder, or else downloads
    the current notification on a worker thread, and shows it in a call-out at "productsButton"
    unless it was seen, is black-listed or has no picture. Closing the call-out, by a click on the
    picture (which opens its page), outside it or Escape, records the notification as seen.

    A zero-sized component of the main controller. A request while a download runs or a
    notification is shown is ignored, so a worker never fills a notification that was replaced.
    Every member runs on the message thread, except isNotificationSeen, which the worker calls too.
*/
class SxAdvertisementClass : public juce::Component,
                             public juce::Button::Listener,
                             public juce::AsyncUpdater,
                             public SxControlChangedCallback
{
public:
    SxAdvertisementClass (const juce::String& bundleIdentifier, const OnlineEndpoints& endpoints);
    ~SxAdvertisementClass() override;

    //==============================================================================
    /** The update step: waits for the worker, then shows the current notification when it is unseen,
        has a picture and a usable id. */
    void handleAsyncUpdate() override;

    /** The "*.korvaNotification" files below the reminder folder, by name; links are skipped. */
    virtual juce::Array<juce::File> findReminderFiles();
    /** Every reminder file that parses becomes a reminder. */
    virtual void loadReminders();
    /** Opens the call-out with the notification's picture fitted into 512 x 512. */
    virtual void showNotification (SxKorvaNotification* notification);
    virtual juce::String getExtraString() { return {}; }
    virtual void extraHookA() {}
    virtual void extraHookB() {}
    virtual bool isAdvertisementEnabled() { return true; }

    /** The request (see the class comment). */
    virtual void checkForNotification();
    /** The view leaves the call-out and is deleted with the picture's button. */
    virtual void removeNotificationView();
    /** Marks the current notification seen, removes the view and closes the call-out. */
    virtual void closeNotification() { buttonClicked (nullptr); }
    void buttonClicked (juce::Button*) override;
    /** The call-out reports its dismissal. */
    void controlChanged (juce::Component* sender) override;

    /** Whether the seen list holds the notification's id as true; false when the file is missing or
        does not parse. Any thread. */
    virtual bool isNotificationSeen (SxKorvaNotification* notification);
    /** Deletes the notification's reminder files and sets its id in the seen list, which is replaced
        whole (a damaged one starts empty). */
    virtual void markNotificationSeen (SxKorvaNotification* notification);
    virtual juce::String getNotificationURL() { return endpoints.notificationUrl; }

    //==============================================================================
    /** The size of the view for a picture: fitted into 512 x 512, one pixel larger each way. */
    static juce::Rectangle<int> viewSizeFor (int pictureWidth, int pictureHeight);

    juce::File getReminderFolder() const;
    juce::File getSeenListFile() const;
    const OnlineEndpoints& getEndpoints() const noexcept { return endpoints; }

    SxKorvaNotification* getCurrentNotification() const noexcept { return current.get(); }
    SxComponent* getView() const noexcept { return view.get(); }
    SxCallOutBox* getCallOut() const noexcept { return callOut.get(); }
    bool isDownloading() const noexcept { return worker != nullptr; }
    size_t getReminderCount() const noexcept { return reminders.size(); }

    /** Reminder, picture and seen-list files larger than this are not read. */
    static constexpr juce::int64 maxFileBytes = 8 * 1024 * 1024;

    SxAdvertisementCallback* callback = nullptr;

private:
    std::unique_ptr<SxKorvaNotification> makeNotification (const juce::String& url);
    void startWorker (bool parseDocument);
    void takeReminder();

    const juce::String bundleIdentifier;
    const OnlineEndpoints endpoints;
    std::unique_ptr<SxComponent> view;
    std::unique_ptr<SxCallOutBox> callOut;
    std::unique_ptr<SxSetupKorvaNotifications> worker;
    bool firstCall = true;
    std::unique_ptr<SxKorvaNotification> current;
    std::vector<std::unique_ptr<SxKorvaNotification>> reminders;
    /** The file each reminder was read from, index-aligned with the reminders. */
    std::vector<juce::File> reminderFiles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxAdvertisementClass)
};
