#pragma once

#include <juce_core/juce_core.h>

#include "imaging/SxImageRef.h"

#include <vector>

class SxImageRgbaBytes;
class SxImageAlphaByte;

//==============================================================================
/**
    The one key/value container of the system: every layer, record, settings document, preset and
    project is stored, copied and undone through it.

    Keys are case-sensitive and keep their first-insertion order; every value is text. The typed
    setters and reads below fix the text form of numbers (see SxNumberText) and hide the framework's
    versions where those differ. Beside its pairs a set carries named child sets, kept in memory only.

    Stored forms:
      - PropertyPlistXml (createPlistXml / restoreFromPlistXml): <plist><dict> with alternating
        <key> and <string> elements.
      - PropertyPairStream (writeToStream): int32 little-endian count, then each key and value as
        UTF-8 with a terminating 0 byte.
      - CompressedPropertyPairStream (writeToStreamCompressed): "CPRP" and a zlib stream of the above.
    No stored form holds child sets. Nested records are the XML document text of a child set's
    PropertyPlistXml stored as one value (setValue with an XmlElement, getXmlValue).

    A set is used by one thread at a time; the framework's lock only makes single reads and writes
    of pairs atomic.
*/
class SxPropertySet : public juce::PropertySet
{
public:
    //==============================================================================
    /** An empty set with case-sensitive keys. */
    SxPropertySet();

    /** Copies the pairs and the attachments; child sets are copied recursively. */
    SxPropertySet (const SxPropertySet& other);

    /** Replaces the pairs and the attachments by copies of the other's. */
    SxPropertySet& operator= (const SxPropertySet& other);

    ~SxPropertySet() override;

    //==============================================================================
    /** Decimal text, "-" before negatives. Like every setter: an empty key is ignored, a new key is
        appended, an existing key keeps its position and gets the new text. */
    void setIntValue (juce::StringRef key, int value);

    /** The value widened to double, as "%g" with 6 significant digits ("0.1", "1.23457e+06"). */
    void setFloatValue (juce::StringRef key, float value);

    /** "1" or "0". */
    void setBoolValue (juce::StringRef key, bool value);

    /** The text unchanged. */
    void setStringValue (juce::StringRef key, const juce::String& value);

    /** The variant's text; doubles in the same six-digit form as setFloatValue. */
    void setValue (juce::StringRef key, const juce::var& value);

    /** A nested record: the element's XML document text, the header, one space, then the element on
        a single line. A null element stores an empty text. */
    void setValue (juce::StringRef key, const juce::XmlElement* xml);
    void setValue (juce::StringRef key, const juce::XmlElement& xml);

    //==============================================================================
    /** C atoi of the stored text (saturating at the int32 range); the default only when absent. */
    int getIntValue (juce::StringRef key, int defaultValue = 0) const noexcept;

    /** getIntValue of the text is not 0 ("2" is true, "true" is false); the default when absent. */
    bool getBoolValue (juce::StringRef key, bool defaultValue = false) const noexcept;

    /** The decimal number at the start of the text ("nan", "inf" included), 0 without one; the
        default when absent. */
    double getDoubleValue (juce::StringRef key, double defaultValue = 0.0) const noexcept;

    /** The double read narrowed to float. */
    float getFloatValue (juce::StringRef key, float defaultValue = 0.0f) const noexcept;

    /** The nested record stored under the key, or none when the key is absent or its text is not
        XML (a DOCTYPE or entity declaration counts as not XML). */
    std::unique_ptr<juce::XmlElement> getXmlValue (juce::StringRef key) const;

    //==============================================================================
    /** Attaches the image under the name, taking one reference to it; does nothing when an image of
        that name is attached (no reference is taken then) or the image is null. */
    void addImage (SxImageRgbaBytes* image, const juce::String& name);

    /** The same for alpha images. */
    void addAlphaImage (SxImageAlphaByte* image, const juce::String& name);

    /** The attached image of that name or null; no reference is added. */
    SxImageRgbaBytes* getImage (const juce::String& name) const;

    /** The attached alpha image of that name or null; no reference is added. */
    SxImageAlphaByte* getAlphaImage (const juce::String& name) const;

    //==============================================================================
    /** Attaches a private copy of the set under the name; does nothing when the name is present. */
    void addChildSet (const SxPropertySet& set, const juce::String& name);

    /** A copy of the child set of that name, or an empty set. */
    SxPropertySet getChildSet (const juce::String& name) const;

    //==============================================================================
    /** The PropertyPlistXml form: "plist" with one "dict" holding a "key" and a "string" element per
        pair, in order. Attached images and alpha images go in as extra pairs ("propertyImageCount",
        "propertyImage" + i + "_data", "propertyPath" + i, and the same with "Alpha"). The set itself
        does not change. */
    std::unique_ptr<juce::XmlElement> createPlistXml() const;

    /** Replaces the pairs from a PropertyPlistXml element: the first child element is the dictionary
        whatever its tag, and its children are read in pairs by position (key text, value text; a
        missing last value is empty). Empty keys are kept; a repeated key keeps its first position and
        takes the later value. Attachments already in the set stay; the images of the element are
        attached under their names, and their path pairs removed. */
    void restoreFromPlistXml (const juce::XmlElement& xml);

    /** Writes the PropertyPairStream. */
    void writeToStream (juce::OutputStream& output) const;

    /** Writes the CompressedPropertyPairStream (zlib level 6, window 15, memory level 8). */
    void writeToStreamCompressed (juce::OutputStream& output) const;

    /** Bounds on what readFromStream inflates from outside data. */
    struct ReadLimits
    {
        /** How many "CPRP" layers may sit inside each other. */
        int maxCompressionDepth = 4;
        /** Inflated bytes over all layers together (lowered in fuzz builds, as the pixel cap is). */
#if TESSALY_FUZZ_CAPS
        juce::int64 maxInflatedBytes = juce::int64 (1) << 26;
#else
        juce::int64 maxInflatedBytes = juce::int64 (1) << 30;
#endif
    };

    /** Adds the pairs of either binary form to the pairs already in the set. Pairs with an empty key
        are skipped; a short or corrupt stream, or one beyond the limits, stops quietly and keeps the
        complete pairs read so far. The stream may be read beyond the end of the set. */
    void readFromStream (juce::InputStream& input);
    void readFromStream (juce::InputStream& input, ReadLimits limits);

    /** The magic that starts a CompressedPropertyPairStream, "CPRP" read as int32 little-endian. */
    static constexpr juce::uint32 compressedMagic = 0x50525043;

private:
    //==============================================================================
    std::vector<SxImageRef<SxImageRgbaBytes>> images;
    juce::StringArray imageNames;
    std::vector<SxImageRef<SxImageAlphaByte>> alphaImages;
    juce::StringArray alphaImageNames;
    juce::OwnedArray<SxPropertySet> childSets;
    juce::StringArray childSetNames;

    /** Replaces the pairs by the other's, in order. */
    void copyPairsFrom (const SxPropertySet& other);

    /** Takes copies of the other's attachments, as copy construction does. */
    void copyAttachmentsFrom (const SxPropertySet& other);

    /** Drops every attachment. */
    void releaseAttachments();

    /** Attaches the images stored as pairs by createPlistXml and removes their path pairs. */
    void restoreImagesFromPairs();

    /** Fetches the text stored under the key; false when the key is absent. */
    bool lookUp (juce::StringRef key, juce::String& text) const noexcept;

    /** Stores a pair as the setters do, dropping an empty key. */
    void store (juce::StringRef key, const juce::String& text);

    JUCE_LEAK_DETECTOR (SxPropertySet)
};
