/*
 * Handles one news item: naming it, fetching its document, decoding its picture, deciding whether
 * this program shows it, and storing it in the cache. A new item passes through downloadAndParse,
 * fetchPicture and createImageButton in that order, while a cached one begins with loadFromFile
 * and needs no request. Both paths ask shouldShow before they decode a picture, so
 * bundleIdentifier must be set before fetchPicture or loadFromFile runs.
 */
#include "online/SxNewsObject.h"

#include "online/SxHttpFetch.h"

#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxJPEGImageFormat.h"
#include "imaging/SxPlistReader.h"
#include "imaging/SxPropertySet.h"
#include "toolkit/SxImageButton.h"

#include <limits>

namespace
{
constexpr float cacheJpegQuality = 0.8f;
constexpr int maxNameLength = 64;
} // namespace

juce::Image SxNewsObject::decodePicture (const void* data, size_t size)
{
    // The decoder takes an int, so a size beyond its range must be refused before the cast.
    // Refused or undecodable data gives a null image, which callers detect with isValid.
    if (size == 0 || size > (size_t) std::numeric_limits<int>::max())
        return {};

    auto decoded = SxImageRef<SxImageRgbaBytes>::adopt (decodeImageData (data, (int) size));
    if (decoded == nullptr || decoded->width < 1 || decoded->height < 1)
        return {};

    return decoded->createJuceImage();
}

SxNewsObject::SxNewsObject (const juce::String& newsDocumentUrl) : newsURL (newsDocumentUrl) {}

// The listener link is undone while both objects exist; the unique_ptr deletes the button after
// this body.
SxNewsObject::~SxNewsObject()
{
    if (imageButton != nullptr)
        imageButton->removeListener (this);
}

//==============================================================================
juce::String SxNewsObject::nameOfUrl (const juce::String& url)
{
    // The query and fragment go first, as they may hold slashes or dots of their own.
    // "news/1042-spring.plist?v=1" becomes "news/1042-spring.plist", then "1042-spring.plist",
    // then "1042-spring". Only the last extension is cut, so "1042.b.plist" leaves "1042.b" and is
    // refused for its dot.
    auto path = url.upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    auto last = path.fromLastOccurrenceOf ("/", false, false);
    auto name = last.containsChar ('.') ? last.upToLastOccurrenceOf (".", false, false) : last;

    if (name.isEmpty() || name.length() > maxNameLength ||
        ! name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"))
        return {};

    return name;
}

juce::int32 SxNewsObject::idOfName (const juce::String& name)
{
    juce::int64 value = 0;
    for (auto c : name)
    {
        if (c < '0' || c > '9')
            break;
        // The cap is applied at each digit, so the 64-bit value cannot overflow however long the
        // name is: the largest step is 2147483647 * 10 + 9. "99999999999" ends as 2147483647.
        value = juce::jmin<juce::int64> (value * 10 + (c - '0'), std::numeric_limits<juce::int32>::max());
    }
    return (juce::int32) value;
}

// Worked out from newsURL each time, so it changes with that field and is empty when the address
// gives no usable name.
juce::String SxNewsObject::getName() const { return nameOfUrl (newsURL); }

//==============================================================================
bool SxNewsObject::downloadAndParse (const OnlineEndpoints& endpoints)
{
    if (newsURL.isEmpty())
        return false;

    const auto fetched = SxHttpFetch::get (newsURL, SxHttpFetch::Kind::document, endpoints);
    if (! fetched.succeeded())
        return false;

    const auto xml = SxPlistReader::parse (fetched.bytes.toString());
    if (xml == nullptr)
        return false;

    SxPropertySet set;
    set.restoreFromPlistXml (*xml);
    newsID = set.getIntValue ("newsID", 0);
    imageURL = set.getValue ("imageURL", {});
    navigateToURL = set.getValue ("navigateToURL", {});
    blacklistString = set.getValue ("blacklistString", {});
    whitelistString = set.getValue ("whitelistString", {});
    blacklist = splitList (blacklistString);
    whitelist = splitList (whitelistString);
    return true;
}

void SxNewsObject::fetchPicture (const OnlineEndpoints& endpoints)
{
    // Asked before the request, so an item not meant for this program costs no picture download.
    if (! shouldShow() || image.isValid())
        return;

    const auto fetched = SxHttpFetch::get (imageURL, SxHttpFetch::Kind::picture, endpoints);
    if (! fetched.succeeded())
        return;

    image = decodePicture (fetched.bytes.getData(), fetched.bytes.getSize());
    if (! image.isValid())
        return;

    SxJPEGImageFormat jpeg;
    jpeg.setQuality (cacheJpegQuality);
    juce::MemoryOutputStream out;
    // If encoding fails the text stays empty: the picture can be shown in this run, but saveToFile
    // leaves it out.
    if (jpeg.writeImageToStream (image, out))
        cachedImageText = out.getMemoryBlock().toBase64Encoding();
}

void SxNewsObject::createImageButton()
{
    // A second call keeps the first button, so the listener is registered once.
    if (! isReady() || imageButton != nullptr)
        return;

    imageButton = std::make_unique<SxImageButton> ("mainImageButton");
    imageButton->setImages (false, true, true, image, 1.0f, juce::Colours::transparentBlack, image, 1.0f,
                            juce::Colours::transparentBlack, image, 1.0f, juce::Colours::transparentBlack);
    imageButton->addListener (this);
}

//==============================================================================
juce::StringArray SxNewsObject::splitList (const juce::String& text)
{
    juce::StringArray entries;
    if (text.isEmpty())
        return entries;

    // Two commas in a row, or one at the end, give an empty entry: it matches every identifier.
    entries.addTokens (text, ",", "");
    // Lower case on this side pairs with getIdentifier, since the later comparison is
    // case-sensitive. "Korva.Pad, korva.max" gives "korva.pad" and "korva.max".
    for (auto& entry : entries)
        entry = entry.trim().toLowerCase();
    return entries;
}

juce::String SxNewsObject::getIdentifier() const { return bundleIdentifier.toLowerCase().trim(); }

bool SxNewsObject::anyContainedIn (const juce::StringArray& entries, const juce::String& identifier)
{
    // Without entries the loop never runs and the answer is false, so an empty black list blocks
    // nobody.
    for (const auto& entry : entries)
        if (identifier.contains (entry))
            return true;
    return false;
}

bool SxNewsObject::isBlacklisted()
{
    // Split afresh on every call, because loadFromFile fills only the strings. A change made
    // directly to the array is lost here.
    blacklist = splitList (blacklistString);
    return anyContainedIn (blacklist, getIdentifier());
}

bool SxNewsObject::isWhitelisted()
{
    whitelist = splitList (whitelistString);
    // An empty white list admits every program, so it needs its own test: anyContainedIn alone
    // would answer false.
    return whitelist.isEmpty() || anyContainedIn (whitelist, getIdentifier());
}

bool SxNewsObject::shouldShow()
{
    // The black list wins over the white list: with "korva" white-listed and "pad" black-listed,
    // "com.korva.pad" is not shown.
    return ! isBlacklisted() && isWhitelisted() && newsURL.isNotEmpty() && imageURL.isNotEmpty();
}

bool SxNewsObject::isReady() { return shouldShow() && image.isValid() && image.getWidth() > 0; }

//==============================================================================
void SxNewsObject::loadFromFile (const SxPropertySet& set)
{
    newsID = set.getIntValue ("newsID", 0);
    blacklistString = set.getValue ("blacklistString", {});
    whitelistString = set.getValue ("whitelistString", {});
    newsURL = set.getValue ("newsURL", {});
    imageURL = set.getValue ("imageURL", {});
    navigateToURL = set.getValue ("navigateToURL", {});

    // Must follow the reads above, because shouldShow depends on the list strings and both
    // addresses. An item with an id of 0 or less keeps its fields but gets no picture, so isReady
    // stays false.
    if (! shouldShow() || ! set.containsKey ("image") || newsID <= 0)
        return;

    juce::MemoryBlock bytes;
    if (bytes.fromBase64Encoding (set.getValue ("image", {})))
        image = decodePicture (bytes.getData(), bytes.getSize());
}

void SxNewsObject::saveToFile (SxPropertySet& set) const
{
    // The key names must stay the same as those loadFromFile reads, or existing cache files lose
    // the value.
    set.setIntValue ("newsID", (int) newsID);
    set.setValue ("blacklistString", blacklistString);
    set.setValue ("whitelistString", whitelistString);
    set.setValue ("newsURL", newsURL);
    set.setValue ("imageURL", imageURL);
    set.setValue ("navigateToURL", navigateToURL);

    // The key is left out rather than written empty, and loadFromFile tests for its presence
    // before decoding.
    if (image.isValid() && image.getWidth() >= 1 && image.getHeight() >= 1 && cachedImageText.isNotEmpty())
        set.setValue ("image", cachedImageText);
}
