/*
 * Keeps text pairs with attached images and child sets, and moves them to and from an XML tree or
 * a binary stream. Typed setters turn values into text and go through store(); typed getters fetch
 * the text through lookUp() and parse it. For XML, the images are folded into pairs of a copy, and
 * restoring takes them out of the pairs again. The stream holds just pairs: a count, then
 * zero-terminated keys and values, optionally inside a zlib layer announced by a marker where the
 * count would be. Every attachment list runs parallel to its list of names, so both must change
 * together.
 */
#include "imaging/SxPropertySet.h"

#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxNumberText.h"
#include "imaging/SxPlistReader.h"

#include <cstring>

using namespace juce;

namespace
{
/** Reads, per the stored format, through a buffer of 231,072 bytes. */
constexpr int pairStreamBufferSize = 231072;

//==============================================================================
/** Bytes that are not valid UTF-8 become U+FFFD, so a corrupt stream cannot put malformed text into
    a String. Valid text, the usual case, is passed through untouched. */
String utf8ToString (const std::string& bytes)
{
    auto isContinuation = [] (unsigned char c) { return (c & 0xc0) == 0x80; };

    std::string cleaned;
    bool changed = false;
    const auto* s = reinterpret_cast<const unsigned char*> (bytes.data());
    const size_t n = bytes.size();

    for (size_t i = 0; i < n;)
    {
        const unsigned char c = s[i];
        // A length of 0 marks a byte that cannot start a sequence. The minimum is the smallest
        // code a sequence of that length may hold.
        size_t length = 0;
        uint32 code = 0, minimum = 0;

        if (c < 0x80)
            length = 1, code = c;
        else if ((c & 0xe0) == 0xc0)
            length = 2, code = c & 0x1fu, minimum = 0x80;
        else if ((c & 0xf0) == 0xe0)
            length = 3, code = c & 0x0fu, minimum = 0x800;
        else if ((c & 0xf8) == 0xf0)
            length = 4, code = c & 0x07u, minimum = 0x10000;

        // A sequence cut off by the end of the data fails here, before its missing bytes are read.
        bool valid = length > 0 && i + length <= n;

        for (size_t k = 1; valid && k < length; ++k)
        {
            valid = isContinuation (s[i + k]);
            code = (code << 6) | (s[i + k] & 0x3fu);
        }

        // Refuses overlong forms, surrogates and codes past the Unicode range. The bytes c0 80
        // decode to 0, below the minimum of 0x80.
        valid = valid && code >= minimum && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);

        if (valid)
        {
            if (changed)
                cleaned.append (bytes, i, length);

            i += length;
        }
        else
        {
            // The copy begins at the first bad byte, with the good bytes before it; from then on
            // valid sequences are appended as well.
            if (! changed)
                cleaned.assign (bytes, 0, i);

            changed = true;
            cleaned += "\xef\xbf\xbd";
            // Skips one byte, not the length the lead byte announced, so e2 41 42 gives U+FFFD,
            // then "AB".
            ++i;
        }
    }

    const auto& text = changed ? cleaned : bytes;
    return String::fromUTF8 (text.data(), (int) text.size());
}

//==============================================================================
/** A read-ahead buffer over a stream, with a budget on how much it may draw from it. Also an
    InputStream, so the zlib reader of a "CPRP" layer can read the rest of the data through it. */
class PairSource : public InputStream
{
public:
    // The source must outlive this object. A null budget means no limit; otherwise the caller's
    // counter is reduced as data is drawn.
    PairSource (InputStream& sourceToUse, int64* budgetToDrawFrom)
        : source (sourceToUse), budget (budgetToDrawFrom), buffer ((size_t) pairStreamBufferSize)
    {
    }

    /** Reads an int32 little-endian; false when fewer than four bytes are left. */
    bool readUInt32 (uint32& value)
    {
        unsigned char bytes[4];

        if (read (bytes, 4) != 4)
            return false;

        value = ByteOrder::littleEndianInt (bytes);
        return true;
    }

    /** The bytes up to the next 0 byte, which is consumed; false when the data ends first. Large
        values grow the string geometrically, so reading stays linear in their length. */
    bool readTerminated (std::string& out)
    {
        out.clear();

        // A value may span several buffers: each pass appends what is there and refills. When
        // false is returned, out may hold an unfinished piece.
        while (fill())
        {
            const auto* start = buffer.get() + position;
            const auto available = (size_t) (filled - position);
            const auto* zero = static_cast<const char*> (std::memchr (start, 0, available));

            if (zero != nullptr)
            {
                out.append (start, (size_t) (zero - start));
                position += (int) (zero - start) + 1;
                return true;
            }

            out.append (start, available);
            position = filled;
        }

        return false;
    }

    int read (void* destination, int maxBytes) override
    {
        // Loops over refills, so a short result means that the data or the budget has ended.
        int done = 0;

        while (done < maxBytes && fill())
        {
            const int n = jmin (maxBytes - done, filled - position);
            std::memcpy (static_cast<char*> (destination) + done, buffer.get() + position, (size_t) n);
            position += n;
            done += n;
        }

        return done;
    }

    bool isExhausted() override { return ! fill(); }
    int64 getTotalLength() override { return -1; }
    // Bytes drawn from the source less those still waiting in the buffer: 1000 drawn with 990
    // unread gives position 10.
    int64 getPosition() override { return consumed - (filled - position); }
    bool setPosition (int64) override { return false; }

private:
    InputStream& source;
    int64* const budget;
    HeapBlock<char> buffer;
    int position = 0, filled = 0;
    int64 consumed = 0;
    bool ended = false;

    // True means at least one unread byte is in the buffer. Once the source has ended it is not
    // asked again.
    bool fill()
    {
        if (position < filled)
            return true;

        position = filled = 0;

        if (ended)
            return false;

        int wanted = pairStreamBufferSize;

        // With 100,000 bytes of budget left, no more than that is requested. A spent budget makes
        // wanted 0, which then looks like the end of the data.
        if (budget != nullptr)
            wanted = (int) jmin ((int64) wanted, *budget);

        const int got = wanted > 0 ? source.read (buffer.get(), wanted) : 0;

        // A negative result from the source counts as the end too.
        if (got <= 0)
        {
            ended = true;
            return false;
        }

        if (budget != nullptr)
            *budget -= got;

        filled = got;
        consumed += got;
        return true;
    }
};
} // namespace

//==============================================================================
SxPropertySet::SxPropertySet() : PropertySet (false) {}

// The base is constructed afresh with case-sensitive keys, and the pairs are then copied under the
// locks.
SxPropertySet::SxPropertySet (const SxPropertySet& other) : PropertySet (false)
{
    copyPairsFrom (other);
    copyAttachmentsFrom (other);
}

SxPropertySet& SxPropertySet::operator= (const SxPropertySet& other)
{
    // Without this test, assigning a set to itself would release the attachments it is about to
    // copy.
    if (this != &other)
    {
        // copyAttachmentsFrom appends, so the old entries must go first.
        releaseAttachments();
        copyAttachmentsFrom (other);
        copyPairsFrom (other);
    }

    return *this;
}

SxPropertySet::~SxPropertySet() { releaseAttachments(); }

void SxPropertySet::copyPairsFrom (const SxPropertySet& other)
{
    // The pairs pass through a local copy, so the two locks are not held together by this method
    // and two sets assigned to each other on two threads cannot deadlock here.
    StringPairArray pairs (false);

    {
        const ScopedLock sl (other.getLock());
        pairs = const_cast<SxPropertySet&> (other).getAllProperties();
    }

    const ScopedLock sl (getLock());
    getAllProperties() = pairs;
}

// Takes no lock, unlike the pair copy, so callers must keep other threads away from both sets'
// attachments. Images are shared by reference, while child sets are duplicated with everything in
// them.
void SxPropertySet::copyAttachmentsFrom (const SxPropertySet& other)
{
    images.insert (images.end(), other.images.begin(), other.images.end());
    imageNames.addArray (other.imageNames);
    alphaImages.insert (alphaImages.end(), other.alphaImages.begin(), other.alphaImages.end());
    alphaImageNames.addArray (other.alphaImageNames);

    for (int i = 0; i < other.childSets.size(); ++i)
    {
        childSets.add (new SxPropertySet (*other.childSets.getUnchecked (i)));
        childSetNames.add (other.childSetNames[i]);
    }
}

void SxPropertySet::releaseAttachments()
{
    images.clear();
    imageNames.clear();
    alphaImages.clear();
    alphaImageNames.clear();
    childSets.clear();
    childSetNames.clear();
}

//==============================================================================
void SxPropertySet::store (StringRef key, const String& text)
{
    // The framework's setter asserts on an empty key; the stored format simply drops it.
    if (key.isNotEmpty())
        PropertySet::setValue (key, var (text));
}

void SxPropertySet::setIntValue (StringRef key, int value) { store (key, String (value)); }

void SxPropertySet::setFloatValue (StringRef key, float value)
{
    store (key, SxNumberText::fromDouble ((double) value));
}

void SxPropertySet::setBoolValue (StringRef key, bool value) { store (key, value ? "1" : "0"); }

void SxPropertySet::setStringValue (StringRef key, const String& value) { store (key, value); }

void SxPropertySet::setValue (StringRef key, const var& value)
{
    // Doubles use the same formatter as setFloatValue. For a bool, toString gives "1" or "0",
    // matching setBoolValue.
    store (key, value.isDouble() ? SxNumberText::fromDouble ((double) value) : value.toString());
}

void SxPropertySet::setValue (StringRef key, const XmlElement* xml)
{
    // The key stays present with empty text, which getXmlValue later reads as null because the
    // parser refuses an empty document.
    if (xml == nullptr)
        store (key, {});
    else
        setValue (key, *xml);
}

void SxPropertySet::setValue (StringRef key, const XmlElement& xml)
{
    // The default header ends in one space when written on a single line.
    store (key, xml.toString (XmlElement::TextFormat().singleLine()));
}

//==============================================================================
bool SxPropertySet::lookUp (StringRef key, String& text) const noexcept
{
    // Searches this set alone, without the base class's fallback set, and leaves text untouched
    // when the key is absent. The cast is needed because the base gives access to its pairs
    // through a non-const method.
    const ScopedLock sl (getLock());
    auto& pairs = const_cast<SxPropertySet*> (this)->getAllProperties();
    const auto index = pairs.getAllKeys().indexOf (key, false);

    if (index < 0)
        return false;

    text = pairs.getAllValues()[index];
    return true;
}

int SxPropertySet::getIntValue (StringRef key, int defaultValue) const noexcept
{
    String text;
    // The default stands in for an absent key, not for text that is no number; such text gets
    // whatever the number parser returns.
    return lookUp (key, text) ? SxNumberText::toInt (text) : defaultValue;
}

bool SxPropertySet::getBoolValue (StringRef key, bool defaultValue) const noexcept
{
    String text;
    // Any number other than 0 counts as true, so "2" does as well.
    return lookUp (key, text) ? SxNumberText::toInt (text) != 0 : defaultValue;
}

double SxPropertySet::getDoubleValue (StringRef key, double defaultValue) const noexcept
{
    String text;
    return lookUp (key, text) ? SxNumberText::toDouble (text) : defaultValue;
}

float SxPropertySet::getFloatValue (StringRef key, float defaultValue) const noexcept
{
    String text;
    return lookUp (key, text) ? (float) SxNumberText::toDouble (text) : defaultValue;
}

std::unique_ptr<XmlElement> SxPropertySet::getXmlValue (StringRef key) const
{
    String text;
    // A missing key and text the parser refuses both give null.
    return lookUp (key, text) ? SxPlistReader::parse (text) : nullptr;
}

//==============================================================================
void SxPropertySet::addImage (SxImageRgbaBytes* image, const String& name)
{
    // The first image under a name wins; a null image or a repeated name is ignored without
    // notice.
    if (image == nullptr || imageNames.contains (name, false))
        return;

    // The set takes a reference of its own, and the caller keeps the one it had.
    images.push_back (SxImageRef<SxImageRgbaBytes>::retain (image));
    imageNames.add (name);
}

void SxPropertySet::addAlphaImage (SxImageAlphaByte* image, const String& name)
{
    if (image == nullptr || alphaImageNames.contains (name, false))
        return;

    alphaImages.push_back (SxImageRef<SxImageAlphaByte>::retain (image));
    alphaImageNames.add (name);
}

SxImageRgbaBytes* SxPropertySet::getImage (const String& name) const
{
    const auto index = imageNames.indexOf (name, false);
    // The pointer is borrowed: a caller that needs the image beyond this set's hold on it must
    // retain it.
    return index >= 0 ? images[(size_t) index].get() : nullptr;
}

SxImageAlphaByte* SxPropertySet::getAlphaImage (const String& name) const
{
    const auto index = alphaImageNames.indexOf (name, false);
    return index >= 0 ? alphaImages[(size_t) index].get() : nullptr;
}

//==============================================================================
void SxPropertySet::addChildSet (const SxPropertySet& set, const String& name)
{
    if (childSetNames.contains (name, false))
        return;

    // Stores a full copy, so later changes to the caller's set do not reach it.
    childSets.add (new SxPropertySet (set));
    childSetNames.add (name);
}

SxPropertySet SxPropertySet::getChildSet (const String& name) const
{
    const auto index = childSetNames.indexOf (name, false);
    // Returns a copy. An unknown name gives an empty set, which looks the same as a stored empty
    // one.
    return index >= 0 ? *childSets.getUnchecked (index) : SxPropertySet();
}

//==============================================================================
std::unique_ptr<XmlElement> SxPropertySet::createPlistXml() const
{
    // Work on a copy, so the set itself stays as it is.
    SxPropertySet copy (*this);

    // An empty list adds no count, and restoring reads a missing count as 0.
    if (! images.empty())
    {
        copy.setIntValue ("propertyImageCount", (int) images.size());

        for (size_t i = 0; i < images.size(); ++i)
        {
            // Image 0 goes under "propertyImage0" and its name under "propertyPath0";
            // restoreImagesFromPairs builds the same keys.
            images[i]->saveToPropertySet (copy, "propertyImage" + String ((int) i), false);
            copy.setStringValue ("propertyPath" + String (i), imageNames[i]);
        }
    }

    if (! alphaImages.empty())
    {
        copy.setIntValue ("propertyAlphaImageCount", (int) alphaImages.size());

        for (size_t i = 0; i < alphaImages.size(); ++i)
        {
            alphaImages[i]->saveToPropertySet (copy, "propertyAlphaImage" + String ((int) i), false);
            copy.setStringValue ("propertyAlphaPath" + String (i), alphaImageNames[i]);
        }
    }

    auto plist = std::make_unique<XmlElement> ("plist");
    auto* dict = plist->createNewChildElement ("dict");
    auto& pairs = copy.getAllProperties();

    // Built back to front: JUCE appends a child by walking the sibling list, prepending is immediate.
    for (int i = pairs.size(); --i >= 0;)
    {
        // The value is prepended before its key, so the finished order is key, then value.
        auto value = std::make_unique<XmlElement> ("string");
        value->addTextElement (pairs.getAllValues()[i]);
        dict->prependChildElement (value.release());

        auto key = std::make_unique<XmlElement> ("key");
        key->addTextElement (pairs.getAllKeys()[i]);
        dict->prependChildElement (key.release());
    }

    return plist;
}

void SxPropertySet::restoreFromPlistXml (const XmlElement& xml)
{
    // JUCE's lock is re-entrant, so the getters and removeValue called further down can take it
    // again on this thread.
    const ScopedLock sl (getLock());
    auto& pairs = getAllProperties();
    // Just the pairs are cleared. Images already attached stay, and a restored image with one of
    // their names is dropped by addImage.
    pairs.clear();

    auto nextElement = [] (XmlElement* e)
    {
        // Skips text nodes, such as the white space between tags that the parser keeps.
        while (e != nullptr && e->isTextElement())
            e = e->getNextElement();

        return e;
    };

    // Tag names are not checked: the first child element is taken as the dictionary, and its
    // elements are paired by position.
    auto* dict = nextElement (xml.getFirstChildElement());

    if (dict != nullptr)
    {
        for (auto* key = nextElement (dict->getFirstChildElement()); key != nullptr;)
        {
            auto* value = nextElement (key->getNextElement());

            // Straight into the pairs: unlike the setters this path keeps an empty key.
            pairs.set (key->getAllSubText(), value != nullptr ? value->getAllSubText() : String());
            // A last key without a value gets empty text and ends the loop. A repeated key keeps
            // the later value.
            key = value != nullptr ? nextElement (value->getNextElement()) : nullptr;
        }
    }

    restoreImagesFromPairs();
}

void SxPropertySet::restoreImagesFromPairs()
{
    // Each stored image takes at least one pair, so no count from a file runs past the pairs there are.
    const auto countOf = [this] (StringRef key) { return jlimit (0, getAllProperties().size(), getIntValue (key, 0)); };

    // With 12 pairs in the set, a stored count of 1000000 is cut to 12 and one of -3 becomes 0.
    const auto numImages = countOf ("propertyImageCount");

    for (int i = 0; i < numImages; ++i)
    {
        const auto pathKey = "propertyPath" + String (i);

        // The set is its only holder, or it was a duplicate name and the image goes.
        if (const auto image = SxImageRef<SxImageRgbaBytes>::adopt (
                SxImageRgbaBytes::createFromPropertySet (*this, "propertyImage" + String (i), false)))
            addImage (image.get(), getValue (pathKey, {}));

        // The name now lives beside the image, so its pair goes, whether or not an image could be
        // created.
        removeValue (pathKey);
    }

    // Taken after the first loop, so the limit reflects the pairs still left.
    const auto numAlphaImages = countOf ("propertyAlphaImageCount");

    for (int i = 0; i < numAlphaImages; ++i)
    {
        const auto pathKey = "propertyAlphaPath" + String (i);

        if (const auto image = SxImageRef<SxImageAlphaByte>::adopt (
                SxImageAlphaByte::createFromPropertySet (*this, "propertyAlphaImage" + String (i), false)))
            addAlphaImage (image.get(), getValue (pathKey, {}));

        removeValue (pathKey);
    }
}

//==============================================================================
void SxPropertySet::writeToStream (OutputStream& output) const
{
    // Held for the whole write, so the count matches the pairs that follow it.
    const ScopedLock sl (getLock());
    auto& pairs = const_cast<SxPropertySet*> (this)->getAllProperties();

    // JUCE writes the count as little-endian and ends each string with a zero byte, as readPairs
    // expects. One pair "a" = "1" takes 4 + 2 + 2 = 8 bytes.
    output.writeInt (pairs.size());

    for (int i = 0; i < pairs.size(); ++i)
    {
        output.writeString (pairs.getAllKeys()[i]);
        output.writeString (pairs.getAllValues()[i]);
    }
}

void SxPropertySet::writeToStreamCompressed (OutputStream& output) const
{
    // The marker goes out uncompressed, ahead of the zlib data, because the reader must see it
    // before it starts inflating.
    output.writeInt ((int) compressedMagic);

    // A window of 15 bits selects the zlib wrapper, the format that readPairs asks its
    // decompressor for.
    GZIPCompressorOutputStream zlib (output, 6, 15);
    writeToStream (zlib);
    // Finishes the compressed data; nothing more can be written to this stream afterwards.
    zlib.flush();
}

namespace
{
/** Reads one layer of pairs; layers below the top are inflated data and draw on the shared budget
    of inflated bytes. */
void readPairs (SxPropertySet& set, InputStream& input, int depth, int64& inflatedBudget, int maxDepth)
{
    // The top layer is read without a budget. Inner layers share one counter by reference, so
    // nesting does not give a fresh allowance.
    PairSource source (input, depth > 0 ? &inflatedBudget : nullptr);
    uint32 count = 0;

    if (! source.readUInt32 (count))
        return;

    if (count == SxPropertySet::compressedMagic)
    {
        // With a maxDepth of 1, one compressed layer is read, and a marker found inside it ends
        // the reading.
        if (depth >= maxDepth)
            return;

        // Reads through source, not input, because source has already buffered bytes past the
        // marker. The false keeps the decompressor from deleting source, which lives on this stack
        // frame.
        GZIPDecompressorInputStream inflated (&source, false, GZIPDecompressorInputStream::zlibFormat);
        readPairs (set, inflated, depth + 1, inflatedBudget, maxDepth);
        return;
    }

    // The count is taken as unsigned: a garbled negative one runs to the end of the data like a
    // huge one, and neither is used to size anything.
    std::string key, value;

    for (; count > 0; --count)
    {
        // An incomplete last pair is dropped, and the pairs read before it stay in the set.
        if (! source.readTerminated (key) || ! source.readTerminated (value))
            return;

        // The value has been consumed by now, so skipping an empty key does not upset the pairs
        // that follow.
        if (! key.empty())
        {
            const auto keyText = utf8ToString (key);
            // Locked for each pair, so other threads are not kept waiting while the stream is
            // read. Pairs already in the set stay unless a key from the stream replaces them.
            const ScopedLock sl (set.getLock());
            set.getAllProperties().set (keyText, utf8ToString (value));
        }
    }
}
} // namespace

void SxPropertySet::readFromStream (InputStream& input) { readFromStream (input, ReadLimits()); }

void SxPropertySet::readFromStream (InputStream& input, ReadLimits limits)
{
    // A local copy that all layers of this one call draw down, so each call starts with the full
    // budget.
    auto inflatedBudget = limits.maxInflatedBytes;
    readPairs (*this, input, 0, inflatedBudget, limits.maxCompressionDepth);
}
