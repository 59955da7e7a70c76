// The XML reader of stored property sets.

#include "imaging/SxPlistReader.h"

#include <gtest/gtest.h>

using namespace juce;

TEST (SxPlistReader, ReadsWhatTheXmlWriterProducesAndKeepsTextExact)
{
    // One document gathers what the reader must accept: a byte order mark, a declaration, comments
    // before and after the root, both quote styles, CDATA, a processing instruction and a
    // self-closing element.
    const auto text =
        String::fromUTF8 ("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- stored -->\n"
                          "<plist version='1.0' note=\"a &amp; b\">\r\n"
                          "  <dict><key>&lt;&gt;&amp;&quot;&apos;&#65;&#x42;&#128512;\xc3\xa9</key>"
                          "<string>  <![CDATA[<raw> & ]]><!-- gone --> x\r</string><empty/><?pi data?></dict>\n"
                          "</plist>\n<!-- after -->\n");

    auto root = SxPlistReader::parse (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "plist");
    EXPECT_EQ (root->getStringAttribute ("version"), "1.0");
    EXPECT_EQ (root->getStringAttribute ("note"), "a & b");

    auto* dict = root->getChildByName ("dict");
    ASSERT_NE (dict, nullptr);
    // Named, decimal and hexadecimal references decode next to raw UTF-8: &#65; gives A, &#x42;
    // gives B and &#128512; gives U+1F600, which is f0 9f 98 80 in UTF-8.
    EXPECT_EQ (dict->getChildByName ("key")->getAllSubText(), String::fromUTF8 ("<>&\"'AB\xf0\x9f\x98\x80\xc3\xa9"));
    // The pieces join in order: two spaces, the CDATA text "<raw> & ", nothing for the comment,
    // then " x" and the carriage return, which is not turned into a line feed.
    EXPECT_EQ (dict->getChildByName ("string")->getAllSubText(), "  <raw> &  x\r");
    EXPECT_NE (dict->getChildByName ("empty"), nullptr);

    // White-space-only text is kept as text, between elements too.
    EXPECT_EQ (root->getFirstChildElement()->getText(), "\r\n  ");
}

TEST (SxPlistReader, RoundTripsJuceOutput)
{
    XmlElement root ("plist");
    auto* dict = root.createNewChildElement ("dict");
    // The codes 1 and 0x1f are not legal characters in XML 1.0, so the reader has to take the
    // character references JUCE writes for them. White space at both ends shows that nothing is
    // trimmed.
    const auto awkward = String::fromUTF8 ("\t \x01\x1f\x7f & <tag> \"q\" 'a' \xe6\xbc\xa2 \xf0\x9f\x98\x80\n ");
    dict->createNewChildElement ("string")->addTextElement (awkward);
    // A value of blanks alone would come back empty if the reader dropped white-space text.
    dict->createNewChildElement ("string")->addTextElement ("   ");

    // The default format adds line breaks and indentation, which the reader keeps as text nodes,
    // so the elements below are found by tag name and not by index.
    for (auto format : { XmlElement::TextFormat(), XmlElement::TextFormat().singleLine() })
    {
        auto parsed = SxPlistReader::parse (root.toString (format));
        ASSERT_NE (parsed, nullptr);
        auto* strings = parsed->getChildByName ("dict");
        ASSERT_NE (strings, nullptr);
        EXPECT_EQ (strings->getChildByName ("string")->getAllSubText(), awkward);
        auto* second = strings->getChildByName ("string")->getNextElementWithTagName ("string");
        ASSERT_NE (second, nullptr);
        EXPECT_EQ (second->getAllSubText(), "   ");
    }
}

TEST (SxPlistReader, RefusesWhatIsNotPlainXml)
{
    // The groups are: no root element, unbalanced tags, content beside the root, bad names or
    // attributes, bad references, unterminated sections and DTD markup. The twenty-digit reference
    // does not fit in 64 bits, so its value must not wrap round to a valid character.
    const char* cases[] = {
        "",
        "   ",
        "plain text",
        "<a>",
        "<a></b>",
        "<a><b></a></b>",
        "</a>",
        "<a/><b/>",
        "<a/>junk",
        "junk<a/>",
        "<1a/>",
        "<a b></a>",
        "<a b='1></a>",
        "<a b=1></a>",
        "<a b='<'/>",
        "<a b='1'c='2'/>",
        "<a>&unknown;</a>",
        "<a>&amp</a>",
        "<a>&#;</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&#99999999999999999999;</a>",
        "<a>&#12a;</a>",
        "<a><!-- unterminated</a>",
        "<a><![CDATA[x</a>",
        "<a><?pi</a>",
        "<!DOCTYPE a><a/>",
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY x \"y\">]><plist>&x;</plist>",
        "<a><!ENTITY x \"y\"></a>",
        "<a><!ELEMENT a ANY></a>",
    };

    for (auto* text : cases)
        EXPECT_EQ (SxPlistReader::parse (String::fromUTF8 (text)), nullptr) << '"' << text << '"';
}

TEST (SxPlistReader, CapsNestingWithoutDeepRecursion)
{
    // For depth 2 this gives <a><a>x</a></a>.
    auto nested = [] (int depth)
    { return String::repeatedString ("<a>", depth) + "x" + String::repeatedString ("</a>", depth); };

    // The limit is inclusive: maxDepth open elements parse and one more is refused.
    EXPECT_NE (SxPlistReader::parse (nested (SxPlistReader::maxDepth)), nullptr);
    EXPECT_EQ (SxPlistReader::parse (nested (SxPlistReader::maxDepth + 1)), nullptr);
    // With a million levels, a parser or destructor that used one stack frame per level could run
    // out of stack, so the refusal has to come at the limit.
    EXPECT_EQ (SxPlistReader::parse (nested (1000000)), nullptr);
    EXPECT_EQ (SxPlistReader::parse (String::repeatedString ("<a>", 1000000)), nullptr);

    // Self-closing elements do not nest.
    auto wide = SxPlistReader::parse ("<a>" + String::repeatedString ("<b/>", 100000) + "</a>");
    ASSERT_NE (wide, nullptr);
    EXPECT_EQ (wide->getNumChildElements(), 100000);
}
