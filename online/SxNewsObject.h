#pragma once

#include "online/OnlineEndpoints.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class SxImageButton;
class SxNewsController;
class SxNewsControllerCallback;
class SxPropertySet;

//==============================================================================
/**
    One news item: a picture that links to a web page, addressed to products by a black and a white
    list of bundle-identifier fragments.

    The worker thread downloads and parses an item and decodes its picture (downloadAndParse,
    fetchPicture, loadFromFile); its button is made on the message thread (createImageButton).
*/
class SxNewsObject : public juce::Button::Listener
{
public:
    /** newsDocumentUrl: the line of the news list that names the item's document (empty for an item
        read from the cache, whose file gives it). */
    explicit SxNewsObject (const juce::String& newsDocumentUrl);
    ~SxNewsObject() override;

    //==============================================================================
    SxNewsControllerCallback* callback = nullptr;
    SxNewsController* owner = nullptr;
    juce::String newsURL;
    juce::int32 newsID = 0;
    juce::Image image;
    juce::String imageURL, navigateToURL;
    juce::StringArray blacklist, whitelist;
    std::unique_ptr<SxImageButton> imageButton;
    juce::String blacklistString, whitelistString;

    /** The program's bundle identifier, against which the lists are matched. */
    juce::String bundleIdentifier;

    /** The picture as the cache stores it (JPEG quality 0.8 in base64), made where the picture was
        decoded so that saving only writes text. */
    juce::String cachedImageText;

    //==============================================================================
    /** GETs the document at newsURL and reads its five keys; false (nothing changed) when it cannot
        be fetched or parsed. Worker thread. */
    bool downloadAndParse (const OnlineEndpoints& endpoints);

    /** When the item is to be shown and has no picture: GETs imageURL and decodes it, and makes the
        cache text. Worker thread. */
    void fetchPicture (const OnlineEndpoints& endpoints);

    /** Gives a ready item its "mainImageButton" (one picture for all states). Message thread. */
    void createImageButton();

    bool isBlacklisted();
    bool isWhitelisted();
    bool shouldShow();
    /** To be shown and has a picture. */
    bool isReady();

    /** Reads the cache file's set; decodes its picture when the item is to be shown. */
    void loadFromFile (const SxPropertySet& set);
    /** Writes the cache file's keys into the set. */
    void saveToFile (SxPropertySet& set) const;

    /** The last path component of newsURL without its extension: the cache and viewed-flag key. */
    juce::String getName() const;

    void buttonClicked (juce::Button*) override {}

    //==============================================================================
    /** The name of a list line; empty when it is not at most 64 letters, digits, "-" and "_" (the
        name becomes a file name). */
    static juce::String nameOfUrl (const juce::String& url);

    /** The integer value of a name's leading digits (0 when none, capped at the int32 range). */
    static juce::int32 idOfName (const juce::String& name);

    /** The trimmed, lower-cased entries of a comma list (an empty entry where two commas meet). */
    static juce::StringArray splitList (const juce::String& text);
    /** Whether the identifier contains any of the entries. */
    static bool anyContainedIn (const juce::StringArray& entries, const juce::String& identifier);
    /** A picture in any format the program decodes; a null image when none recognises the bytes. */
    static juce::Image decodePicture (const void* data, size_t size);

private:
    juce::String getIdentifier() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SxNewsObject)
};
