#pragma once

#include "online/OnlineEndpoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

class SxAdvertisementCallback;
class SxAdvertisementClass;
class SxImageButton;
class SxPropertySet;

//==============================================================================
/**
    One notification of the maker: a picture that opens a web page when clicked.

    It is filled either from the downloaded document (downloadAndParse and fetchPicture, on the
    worker thread) or from a stored reminder (loadFromReminder); its image button is made on the
    message thread (createImageButton) and, once shown, belongs to the owner's view.
*/
class SxKorvaNotification : public juce::Button::Listener
{
public:
    /** documentUrl: the notification document's address (empty for a reminder). */
    explicit SxKorvaNotification (const juce::String& documentUrl);
    ~SxKorvaNotification() override;

    //==============================================================================
    SxAdvertisementCallback* callback = nullptr;
    SxAdvertisementClass* owner = nullptr;
    juce::String notificationURL;
    juce::String notificationID;
    juce::Image image;
    juce::String imageURL, navigateToURL;
    /** Read from reminders; used nowhere else. */
    juce::String productID;
    juce::StringArray blacklist;
    /** The "mainImageButton" once made; the view that shows it deletes it. */
    SxImageButton* imageButton = nullptr;
    juce::String blacklistString;

    /** The program's bundle identifier, read on the message thread before any worker starts. */
    juce::String bundleIdentifier;

    //==============================================================================
    /** GETs the document and reads its four keys; nothing changes when it cannot be fetched or
        parsed. Worker thread. */
    void downloadAndParse (const OnlineEndpoints& endpoints);

    /** The picture part of making the button: unless black-listed or seen, GETs imageURL and decodes
        it when there is no picture yet. Worker thread (it reads the owner's seen list). */
    void fetchPicture (const OnlineEndpoints& endpoints);

    /** Gives a notification that is neither black-listed nor seen and has a picture its
        "mainImageButton" (one picture for every state). Message thread. */
    void createImageButton();

    /** The bundle identifier contains an entry of the black list (an empty entry is in every one). */
    bool isBlacklisted();

    /** Reads a reminder's keys; its black list stays a string, so a reminder is never black-listed. */
    void loadFromReminder (const SxPropertySet& set);

    /** The picture was clicked: opens its page and closes the notification. */
    void buttonClicked (juce::Button*) override;

    //==============================================================================
    /** Whether the id may name files: 1 to 64 letters, digits, "-" and "_". */
    static bool isUsableID (const juce::String& id);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxKorvaNotification)
};
