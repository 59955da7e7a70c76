// The three stored forms of a property set, nested records and their round trips.

#include "PropertySetTestUtils.h"
#include "imaging/SxPlistReader.h"

#include <gtest/gtest.h>
#include <zlib.h>

using namespace juce;
using namespace tessaly::test;

namespace
{
using Bytes = std::vector<unsigned char>;

/** Inflates with zlib itself, so the writer is checked against an independent reader. */
Bytes inflateZlib (const unsigned char* data, size_t size)
{
    // The buffer is a fixed 1 MiB. Larger content makes uncompress fail and the expectation with
    // it; otherwise outSize receives the real length and the buffer is cut to that.
    Bytes out (1 << 20);
    uLongf outSize = (uLongf) out.size();
    EXPECT_EQ (uncompress (out.data(), &outSize, data, (uLong) size), Z_OK);
    out.resize (outSize);
    return out;
}

/** A CPRP layer around the given inner bytes, deflated by zlib itself. */
Bytes compressedLayer (const Bytes& inner)
{
    // compressBound gives the worst-case size, so compress2 cannot run out of room. The buffer
    // shrinks to the bytes used before the four magic bytes go in front.
    Bytes out (compressBound ((uLong) inner.size()));
    uLongf outSize = (uLongf) out.size();
    EXPECT_EQ (compress2 (out.data(), &outSize, inner.data(), (uLong) inner.size(), 6), Z_OK);
    out.resize (outSize);
    out.insert (out.begin(), { 'C', 'P', 'R', 'P' });
    return out;
}

Bytes rawPairs (std::initializer_list<const char*> fields, juce::uint32 count)
{
    // The count is written low byte first and is independent of the number of fields, so a test
    // can state a false one: 0x7fffffff becomes ff ff ff 7f.
    Bytes bytes { (unsigned char) count, (unsigned char) (count >> 8), (unsigned char) (count >> 16),
                  (unsigned char) (count >> 24) };

    // The extra 1 copies the terminating 0 that separates fields in the stream. An empty field is
    // therefore a single 0 byte.
    for (auto* f : fields)
        bytes.insert (bytes.end(), f, f + std::strlen (f) + 1);

    return bytes;
}

SxPropertySet restoreFromText (const String& xmlText)
{
    SxPropertySet set;
    auto xml = SxPlistReader::parse (xmlText);
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. The null
    // check below then leads to an empty set.
    EXPECT_NE (xml, nullptr) << xmlText;

    if (xml != nullptr)
        set.restoreFromPlistXml (*xml);

    return set;
}

/** Keys and values that stress every escaping and reading path. */
Pairs generatedPairs (Random& random, int count)
{
    // Markup characters, white space, control codes, characters of two, three and four UTF-8
    // bytes, and the replacement character itself. There is no 0, since that ends a field in the
    // pair stream.
    const juce_wchar pool[] = { 'a',  'Z',  '0', ' ',  '&',  '<',  '>',  '"',  '\'',   ';',     '#',    '\t',
                                '\n', '\r', 1,   0x1f, 0x7f, 0x85, 0xe9, 0xdf, 0x6f22, 0x1f600, 0xfffd, ']' };
    const char* fixed[] = { "", " ", "   ", "\n", " lead", "trail ", "\t\r\n ", "]]>", "<![CDATA[x]]>" };

    auto text = [&] (bool allowFixed)
    {
        // About one text in four comes from the fixed list; the others have 0 to 11 random
        // characters.
        if (allowFixed && random.nextInt (4) == 0)
            return String::fromUTF8 (fixed[random.nextInt (numElementsInArray (fixed))]);

        String s;
        const int length = random.nextInt (12);

        for (int i = 0; i < length; ++i)
            s += String::charToString (pool[random.nextInt (numElementsInArray (pool))]);

        return s;
    };

    Pairs pairs;

    while ((int) pairs.size() < count)
    {
        auto key = text (true);

        // The setters drop an empty key and overwrite a repeated one, so either would make the set
        // differ from this list. Such a key is thrown away and another is drawn.
        if (key.isEmpty() || std::any_of (pairs.begin(), pairs.end(), [&] (auto& p) { return p.first == key; }))
            continue;

        pairs.emplace_back (key, text (true));
    }

    return pairs;
}
} // namespace

TEST (SxPropertySetStoredForms, PairStreamBytesAreExact)
{
    auto set = setOf ({ { "a", "1" }, { "bc", "" } });
    // The count 2 in four bytes, low byte first, then "a", "1" and "bc", each with its terminating
    // 0. The last byte is the empty value, which is nothing but its terminator.
    const Bytes expected { 0x02, 0, 0, 0, 0x61, 0, 0x31, 0, 0x62, 0x63, 0, 0 };
    EXPECT_EQ (pairStreamOf (set), expected);

    const auto compressed = pairStreamOf (set, true);
    // Fatal, because the next lines read the first six bytes and would run past the end of a
    // shorter result.
    ASSERT_GE (compressed.size(), 6u);
    // The letters CPRP followed by 78 9c, the usual zlib header for the default compression level.
    // The zlib data therefore begins at offset 4.
    EXPECT_EQ (Bytes (compressed.begin(), compressed.begin() + 6), (Bytes { 0x43, 0x50, 0x52, 0x50, 0x78, 0x9c }));
    EXPECT_EQ (inflateZlib (compressed.data() + 4, compressed.size() - 4), expected);
}

TEST (SxPropertySetStoredForms, NestedRecordTextIsExact)
{
    auto child = setOf ({ { "mPt1.x", "12.5" }, { "mPt1.y", "3" } });
    SxPropertySet parent;
    // The temporary element lives until the end of this statement, so its text has to be made
    // during the call.
    parent.setValue ("child", child.createPlistXml().get());

    // The nested form is one line with a single space after the declaration and no indentation. An
    // exact comparison catches any change to this stored text.
    EXPECT_EQ (parent.getValue ("child"),
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <plist><dict><key>mPt1.x</key><string>12.5</string>"
               "<key>mPt1.y</key><string>3</string></dict></plist>");

    auto xml = parent.getXmlValue ("child");
    ASSERT_NE (xml, nullptr);
    SxPropertySet restored;
    restored.restoreFromPlistXml (*xml);
    EXPECT_EQ (pairsOf (restored), pairsOf (child));

    // The cast picks the XmlElement pointer overload. A null element stores an empty text under
    // the key, so the default "x" below is not used.
    parent.setValue ("null", static_cast<const XmlElement*> (nullptr));
    EXPECT_TRUE (parent.containsKey ("null"));
    EXPECT_EQ (parent.getValue ("null", "x"), "");
}

TEST (SxPropertySetStoredForms, XmlValueIsAbsentForNonXmlText)
{
    SxPropertySet set;
    set.setStringValue ("text", "not xml");
    set.setStringValue ("doctype", "<!DOCTYPE plist><plist><dict/></plist>");
    set.setStringValue ("entity",
                        "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY e \"boom\">]><plist><dict><key>&e;</key>"
                        "</dict></plist>");
    set.setStringValue ("empty", "");

    // Null covers every way of having no XML: text that does not parse, a refused DOCTYPE, an
    // empty value and an absent key.
    for (auto* key : { "text", "doctype", "entity", "empty", "absent" })
        EXPECT_EQ (set.getXmlValue (key), nullptr) << key;
}

TEST (SxPropertySetStoredForms, SettingAKeyAgainKeepsItsPositionInEveryForm)
{
    SxPropertySet set;
    set.setIntValue ("first", 1);
    set.setIntValue ("second", 2);
    // Rewrites the value in place: "first" stays ahead of "second" although it was set last. The
    // empty key on the next line adds nothing.
    set.setIntValue ("first", 3);
    set.setStringValue ("", "dropped");
    const Pairs expected { { "first", "3" }, { "second", "2" } };

    auto xml = set.createPlistXml();
    EXPECT_EQ (xml->toString (XmlElement::TextFormat().singleLine().withoutHeader()),
               "<plist><dict><key>first</key><string>3</string><key>second</key><string>2</string></dict></plist>");
    EXPECT_EQ (pairsOf (readPairs (pairStreamOf (set))), expected);
    EXPECT_EQ (pairsOf (readPairs (pairStreamOf (set, true))), expected);
}

TEST (SxPropertySetStoredForms, GeneratedSetsRoundTripThroughEveryForm)
{
    // The fixed seed makes a failing round repeatable, and the messages below name the round. Each
    // set has 1 to 30 pairs.
    Random random (4242);

    for (int round = 0; round < 40; ++round)
    {
        const auto pairs = generatedPairs (random, 1 + random.nextInt (30));
        auto set = setOf (pairs);
        // Fatal, because the round trips below mean nothing if the setters have already changed
        // the pairs.
        ASSERT_EQ (pairsOf (set), pairs);

        SxPropertySet fromXml;
        // The element goes straight across without becoming text, which separates faults in
        // building the pairs from faults in escaping or parsing.
        fromXml.restoreFromPlistXml (*set.createPlistXml());
        EXPECT_EQ (pairsOf (fromXml), pairs) << "plist element, round " << round;

        // The plist written as a file, indented, and read back from its text.
        const auto fileText = set.createPlistXml()->toString();
        EXPECT_EQ (pairsOf (restoreFromText (fileText)), pairs) << "plist text, round " << round;

        SxPropertySet parent;
        // The whole plist becomes one text value inside another set, so it must survive being
        // written as single-line text and parsed again by getXmlValue.
        parent.setValue ("nested", *set.createPlistXml());
        auto nested = parent.getXmlValue ("nested");
        ASSERT_NE (nested, nullptr) << parent.getValue ("nested");
        SxPropertySet fromNested;
        fromNested.restoreFromPlistXml (*nested);
        EXPECT_EQ (pairsOf (fromNested), pairs) << "nested record, round " << round;

        EXPECT_EQ (pairsOf (readPairs (pairStreamOf (set))), pairs) << "pair stream, round " << round;
        EXPECT_EQ (pairsOf (readPairs (pairStreamOf (set, true))), pairs) << "compressed, round " << round;
    }
}

TEST (SxPropertySetStoredForms, RestoreReadsTheDictionaryByPosition)
{
    struct RestoreCase
    {
        const char* what;
        const char* xml;
        Pairs expected;
    };

    // The children of the first child element count as key, value, key, value, whatever their tags
    // are. A last key without a value gets an empty text. Unlike the setters, restoring stores an
    // empty key, so the later "f" replaces "e". A repeated key keeps its first place and takes the
    // last value: a, b, a gives a=3, then b=2.
    const RestoreCase cases[] = {
        { "tags play no part",
          "<plist><array><a>k1</a><b>v1</b><c>k2</c><d>v2</d></array></plist>",
          { { "k1", "v1" }, { "k2", "v2" } } },
        { "odd count",
          "<x><dict><key>a</key><string>1</string><key>last</key></dict></x>",
          { { "a", "1" }, { "last", "" } } },
        { "empty key stored",
          "<plist><dict><key></key><string>e</string><key/><string>f</string></dict></plist>",
          { { "", "f" } } },
        { "repeated key",
          "<plist><dict><key>a</key><string>1</string><key>b</key><string>2</string>"
          "<key>a</key><string>3</string></dict></plist>",
          { { "a", "3" }, { "b", "2" } } },
        { "white space kept",
          "<plist><dict><key> k </key><string>   </string><key>\n</key><string>\r\n</string>"
          "</dict></plist>",
          { { " k ", "   " }, { "\n", "\r\n" } } },
        { "whole text content",
          "<plist><dict><key>a<b>c</b>d</key><string><![CDATA[<x>]]>&amp;</string>"
          "</dict></plist>",
          { { "acd", "<x>&" } } },
        { "text around elements",
          "<plist> <dict>\n  <key>k</key> <string>v</string>\n</dict> </plist>",
          { { "k", "v" } } },
        { "only the first child",
          "<plist><dict><key>a</key><string>1</string></dict><dict><key>b</key></dict></plist>",
          { { "a", "1" } } },
        { "no child element", "<plist/>", {} },
        { "text only", "<plist>just text</plist>", {} },
        { "empty dictionary", "<plist><dict/></plist>", {} },
    };

    for (auto& c : cases)
    {
        auto xml = SxPlistReader::parse (c.xml);
        ASSERT_NE (xml, nullptr) << c.what;

        // Restoring replaces the pairs, so "old" must disappear even when the dictionary is empty
        // or missing, while the child set stays.
        auto set = setOf ({ { "old", "pair" } });
        set.addChildSet (setOf ({ { "child", "1" } }), "kept");
        set.restoreFromPlistXml (*xml);

        EXPECT_EQ (pairsOf (set), c.expected) << c.what;
        EXPECT_EQ (set.getChildSet ("kept").getValue ("child"), "1") << c.what;
    }
}

TEST (SxPropertySetStoredForms, ReadFromStreamAddsThePairsOfEitherForm)
{
    // Reading merges into what is there: "x" is untouched, "a" changes in its place, and "b" and
    // "c" are appended.
    auto set = setOf ({ { "x", "0" }, { "a", "old" } });
    auto incoming = setOf ({ { "a", "1" }, { "b", "2" } });

    MemoryOutputStream out;
    incoming.writeToStream (out);
    setOf ({ { "c", "3" } }).writeToStreamCompressed (out);

    // Each read may buffer ahead, so the second form is read from its own stream.
    const auto bytes = bytesOf (out);
    // Writing the same set again gives the length of the plain part, which is where the compressed
    // part starts in the joined bytes.
    const auto plainSize = pairStreamOf (incoming).size();
    // The false argument makes the stream refer to the bytes without copying them, so bytes must
    // outlive both streams.
    MemoryInputStream first (bytes.data(), plainSize, false);
    MemoryInputStream second (bytes.data() + plainSize, bytes.size() - plainSize, false);
    set.readFromStream (first);
    set.readFromStream (second);

    EXPECT_EQ (pairsOf (set), (Pairs { { "x", "0" }, { "a", "1" }, { "b", "2" }, { "c", "3" } }));
}

TEST (SxPropertySetStoredForms, ReadFromStreamHandlesOddCountsKeysAndText)
{
    struct StreamCase
    {
        const char* what;
        Bytes bytes;
        Pairs expected;
    };

    // The count is an upper limit, and the end of the data also stops the reading. 0xffffffff is
    // -1 as a signed number and means no limit. A skipped empty key still uses up its value, or
    // "lost" would become the next key. Invalid bytes are replaced one by one: c3 28 gives a
    // replacement and "(", while ed a0 80 gives three replacements. Damaged compressed data yields
    // no pairs.
    const StreamCase cases[] = {
        { "empty key skipped, its value consumed", rawPairs ({ "", "lost", "k", "v" }, 2), { { "k", "v" } } },
        { "negative count runs to the end",
          rawPairs ({ "a", "1", "b", "2" }, 0xffffffffu),
          { { "a", "1" }, { "b", "2" } } },
        { "huge count runs to the end", rawPairs ({ "a", "1" }, 0x7fffffffu), { { "a", "1" } } },
        { "count stops early", rawPairs ({ "a", "1", "b", "2" }, 1), { { "a", "1" } } },
        { "zero count", rawPairs ({ "a", "1" }, 0), {} },
        { "repeated key takes the later value",
          rawPairs ({ "a", "1", "b", "2", "a", "3" }, 3),
          { { "a", "3" }, { "b", "2" } } },
        { "invalid UTF-8 replaced",
          rawPairs ({ "k\xff", "\xc3\x28\xed\xa0\x80", "ok", "\xc3\xa9" }, 2),
          { { String::fromUTF8 ("k\xef\xbf\xbd"),
              String::fromUTF8 ("\xef\xbf\xbd(\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd") },
            { "ok", String::fromUTF8 ("\xc3\xa9") } } },
        { "shorter than a count", { 0x02, 0x00 }, {} },
        { "nothing", {}, {} },
        { "magic without zlib data", { 'C', 'P', 'R', 'P' }, {} },
        { "magic with garbage", { 'C', 'P', 'R', 'P', 0x78, 0x9c, 0xff, 0xff, 0xff, 0x00 }, {} },
    };

    for (auto& c : cases)
        EXPECT_EQ (pairsOf (readPairs (c.bytes)), c.expected) << c.what;
}

TEST (SxPropertySetStoredForms, ReadFromStreamKeepsTheCompletePairsOfATruncatedStream)
{
    const Pairs pairs { { "alpha", "1" }, { "beta", "twenty two" }, { "", "" }, { "gamma", "" } };
    // The same fields as in the list above, as raw bytes. The empty key counts towards the 4 and
    // takes up two bytes, though it is not stored.
    const auto full = rawPairs ({ "alpha", "1", "beta", "twenty two", "", "", "gamma", "" }, 4);

    for (size_t length = 0; length <= full.size(); ++length)
    {
        // The pairs whose value's terminating 0 lies within the prefix.
        Pairs expected;
        // Starts behind the four count bytes. The pairs then end at 12, 28, 30 and 37, so the
        // first 11 bytes give nothing and the first 12 give "alpha".
        size_t end = 4;

        for (auto& [key, value] : pairs)
        {
            // Character counts serve as byte counts here because the texts are plain ASCII.
            end += (size_t) key.length() + 1 + (size_t) value.length() + 1;

            if (end <= length && key.isNotEmpty())
                expected.emplace_back (key, value);
        }

        const Bytes prefix (full.begin(), full.begin() + (long) length);
        EXPECT_EQ (pairsOf (readPairs (prefix)), expected) << "first " << length << " bytes";

        // Cut inside the compressed form the same way: never a crash, only complete pairs.
        const auto compressed = compressedLayer (full);
        // Deflated data may be shorter than the plain stream, so the length is limited to keep the
        // iterator in range.
        const Bytes cut (compressed.begin(), compressed.begin() + (long) std::min (length, compressed.size()));
        auto fromCut = readPairs (cut);
        auto got = pairsOf (fromCut);
        // Must come before the comparison: std::equal reads as many expected pairs as there are in
        // got, and the expected list has three. How many pairs a cut deflate stream still yields
        // is left open, but they must be the first ones, in order.
        ASSERT_LE (got.size(), 3u);
        EXPECT_TRUE (std::equal (got.begin(), got.end(),
                                 Pairs { { "alpha", "1" }, { "beta", "twenty two" }, { "gamma", "" } }.begin()));
    }
}

TEST (SxPropertySetStoredForms, NestedCompressionIsReadToTheDepthLimit)
{
    const auto inner = pairStreamOf (setOf ({ { "deep", "yes" } }));
    auto layered = inner;

    for (int depth = 1; depth <= 5; ++depth)
    {
        // Each pass wraps the previous result once more. Four layers are still opened, and with
        // the fifth the read gives no pairs instead of partial data.
        layered = compressedLayer (layered);
        const Pairs expected = depth <= 4 ? Pairs { { "deep", "yes" } } : Pairs {};
        EXPECT_EQ (pairsOf (readPairs (layered)), expected) << depth << " layers";
    }
}

TEST (SxPropertySetStoredForms, InflationStopsAtTheSizeLimit)
{
    SxPropertySet big;

    for (int i = 0; i < 1000; ++i)
        big.setStringValue ("key" + String (i).paddedLeft ('0', 4), String::repeatedString ("v", 100));

    const auto compressed = compressedLayer (pairStreamOf (big));
    const auto all = pairsOf (big);

    SxPropertySet::ReadLimits limits;
    // Far below the inflated size of 109004 bytes, which is 4 for the count and 1000 times 109 for
    // the pairs.
    limits.maxInflatedBytes = 20000;
    SxPropertySet capped;
    MemoryInputStream in (compressed.data(), compressed.size(), false);
    capped.readFromStream (in, limits);

    // The pairs wholly inside the limit are kept.
    const size_t pairSize = 7 + 1 + 100 + 1;
    const auto got = pairsOf (capped);
    // Each pair takes 109 bytes, so 19996 / 109 gives 183 whole pairs. The 184th would end at byte
    // 20060, past the limit, and is dropped.
    EXPECT_EQ (got.size(), (20000 - 4) / pairSize);
    EXPECT_TRUE (std::equal (got.begin(), got.end(), all.begin()));

    // The same bytes give all 1000 pairs here, so the shorter result above comes from the limit
    // and not from the data.
    EXPECT_EQ (pairsOf (readPairs (compressed)), all);
}
