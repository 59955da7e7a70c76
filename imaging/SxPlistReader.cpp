/*
 * Turns XML text into a tree of JUCE elements in one forward pass. A cursor moves through the text
 * while a vector of open elements serves as the stack: a start tag pushes, and its matching end
 * tag pops, links the children and hands the finished element to its parent. Character data, CDATA
 * and resolved references gather in one string until a tag turns them into a text node. The first
 * failing step abandons the whole document, and the owning pointers free what was built. The pass
 * ends when the stack is empty again and only comments, processing instructions or white space
 * remain.
 */
#include "imaging/SxPlistReader.h"

#include <cstring>
#include <vector>

namespace
{
using juce::XmlElement;

// Just the four white-space characters of XML; isspace would also take form feed and vertical tab.
bool isXmlSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Expects a code point already checked by readReference: at most 0x10ffff and not a surrogate.
// U+20AC, for example, takes the three-byte branch and gives e2 82 ac.
void appendUtf8 (std::string& out, juce::uint32 c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xc0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xe0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        out += (char) (0xf0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3f));
        out += (char) (0x80 | ((c >> 6) & 0x3f));
        out += (char) (0x80 | (c & 0x3f));
    }
}

juce::String toString (const std::string& utf8) { return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()); }

/** An element whose end tag is still to come, with the children read so far. JUCE appends a child by
    walking the sibling list, so children are gathered here and linked once, at the end tag. */
struct OpenElement
{
    std::unique_ptr<XmlElement> element;
    std::vector<std::unique_ptr<XmlElement>> children;

    // Turns the gathered text into a node and empties the buffer for the next run. The test is for
    // no text at all, so a run of mere spaces still becomes a node.
    void addText (std::string& text)
    {
        if (text.empty())
            return;

        children.push_back (std::unique_ptr<XmlElement> (XmlElement::createTextElement (toString (text))));
        text.clear();
    }

    std::unique_ptr<XmlElement> close()
    {
        // Prepending from the back restores document order: for a, b, c the calls go c, b, a. Each
        // release() hands the child to the element, which then owns it.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            element->prependChildElement (child->release());

        return std::move (element);
    }
};

/** A single forward pass over the UTF-8 text; every step returns false on malformed input. */
class Parser
{
public:
    // Keeps pointers into the caller's text, which must outlive the parser.
    Parser (const char* text, size_t length) : p (text), end (text + length) {}

    std::unique_ptr<XmlElement> parseDocument()
    {
        if (end - p >= 3 && std::memcmp (p, "\xef\xbb\xbf", 3) == 0)
            p += 3;

        // Text before the root is refused here, so the loop below starts on markup.
        if (! skipMisc() || ! startsWith ("<"))
            return nullptr;

        std::unique_ptr<XmlElement> root;
        std::vector<OpenElement> open;
        std::string text;

        // The body must run once before the test, because the stack is also empty before the
        // root's start tag. Longer openers are tested before the plain "<" that they begin with.
        do
        {
            if (startsWith ("</"))
            {
                p += 2;
                juce::String name;

                if (open.empty() || ! readName (name))
                    return nullptr;

                skipSpace();

                if (! consume (">") || name != open.back().element->getTagName())
                    return nullptr;

                // Text since the last tag has to be added before close() links the children, or it
                // would be lost from this element.
                open.back().addText (text);
                auto element = open.back().close();
                open.pop_back();

                if (open.empty())
                    root = std::move (element);
                else
                    open.back().children.push_back (std::move (element));
            }
            else if (startsWith ("<!--"))
            {
                // The gathered text is not flushed here, so "a<!-- x -->b" gives one text node
                // "ab".
                if (! skipPast (4, "-->"))
                    return nullptr;
            }
            else if (startsWith ("<![CDATA["))
            {
                // The section's content is copied as it stands, so '&' and '<' in it are plain
                // characters. A section in place of the root leaves the root null, and the
                // document is refused.
                p += 9;
                auto close = find ("]]>");

                if (close == nullptr)
                    return nullptr;

                text.append (p, close);
                p = close + 3;
            }
            else if (startsWith ("<!"))
            {
                return nullptr; // DOCTYPE, ENTITY and every other declaration
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return nullptr;
            }
            else if (startsWith ("<"))
            {
                // Text ahead of a child must become a node first, so that it stays in front of
                // that child.
                if (! open.empty())
                    open.back().addText (text);

                bool selfClosing = false;
                auto element = readStartTag (selfClosing);

                if (element == nullptr)
                    return nullptr;

                if (! selfClosing)
                {
                    // Counts the elements already open: with 32 open, a 33rd is refused. A
                    // self-closing element is not pushed and so passes this test.
                    if ((int) open.size() >= SxPlistReader::maxDepth)
                        return nullptr;

                    open.push_back ({ std::move (element), {} });
                }
                else if (open.empty())
                {
                    root = std::move (element);
                }
                else
                {
                    open.back().children.push_back (std::move (element));
                }
            }
            else if (p >= end || ! readText (text))
            {
                // Reached when the data ends with elements still open, or when a reference in the
                // text is malformed.
                return nullptr;
            }
        } while (! open.empty());

        // Stray text or a second root leaves the cursor short of the end.
        if (! skipMisc() || p != end)
            return nullptr;

        return root;
    }

private:
    const char* p;
    const char* const end;

    bool startsWith (const char* s) const noexcept
    {
        // The length is compared first, so memcmp stays within the text.
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    bool consume (const char* s) noexcept
    {
        if (! startsWith (s))
            return false;

        p += std::strlen (s);
        return true;
    }

    const char* find (const char* s) const noexcept
    {
        const auto n = std::strlen (s);

        for (auto q = p; (size_t) (end - q) >= n; ++q)
        {
            // memchr jumps to the next possible start. The remaining length is checked again
            // afterwards, as that start may lie too close to the end for a full match.
            q = static_cast<const char*> (std::memchr (q, s[0], (size_t) (end - q)));

            if (q == nullptr || (size_t) (end - q) < n)
                return nullptr;

            if (std::memcmp (q, s, n) == 0)
                return q;
        }

        return nullptr;
    }

    bool skipPast (size_t openerLength, const char* closer) noexcept
    {
        // The opener is passed before the search, so the dashes of "<!-->" cannot also serve as
        // its closer.
        p += openerLength;
        auto close = find (closer);

        if (close == nullptr)
            return false;

        p = close + std::strlen (closer);
        return true;
    }

    void skipSpace() noexcept
    {
        while (p < end && isXmlSpace (*p))
            ++p;
    }

    /** White space, comments and processing instructions outside the root element. */
    bool skipMisc() noexcept
    {
        for (;;)
        {
            skipSpace();

            if (startsWith ("<!--"))
            {
                if (! skipPast (4, "-->"))
                    return false;
            }
            else if (startsWith ("<?"))
            {
                if (! skipPast (2, "?>"))
                    return false;
            }
            else
            {
                return true;
            }
        }
    }

    bool readName (juce::String& name)
    {
        auto start = p;

        // strchr also finds its string's terminator, so a zero byte ends a name too.
        while (p < end && ! isXmlSpace (*p) && std::strchr ("/>=<&\"'", *p) == nullptr)
            ++p;

        name = juce::String::fromUTF8 (start, (int) (p - start));
        return p > start && XmlElement::isValidXmlName (name);
    }

    /** After '&': one predefined or numeric character reference, appended as UTF-8. */
    bool readReference (std::string& out)
    {
        static constexpr std::pair<const char*, char> predefined[] = {
            { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
        };

        for (auto& [name, c] : predefined)
        {
            // The semicolon is part of each name, so "&amp" without one is no match and fails at
            // the '#' test.
            if (consume (name))
            {
                out += c;
                return true;
            }
        }

        if (! consume ("#"))
            return false;

        const bool hex = consume ("x");
        juce::uint32 code = 0;
        int digits = 0;

        for (; p < end && *p != ';'; ++p, ++digits)
        {
            const int value = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);

            if (value < 0 || (! hex && value > 9))
                return false;

            // The cap is one past the last code point, so a long run of digits cannot wrap round
            // to a valid one. The cap times 16 still fits in 32 bits. For "&#65;" the value goes
            // 6, then 65.
            code = std::min<juce::uint32> (code * (hex ? 16 : 10) + (juce::uint32) value, 0x110000);
        }

        if (digits == 0 || ! consume (";"))
            return false;

        // A JUCE string cannot hold U+0000, and surrogates are not characters.
        if (code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;

        appendUtf8 (out, code);
        return true;
    }

    /** Character data up to the next '<', references resolved. */
    bool readText (std::string& out)
    {
        while (p < end && *p != '<')
        {
            auto stop = p;

            while (stop < end && *stop != '<' && *stop != '&')
                ++stop;

            // Plain runs are copied whole; only a '&' interrupts them.
            out.append (p, stop);
            p = stop;

            if (p < end && *p == '&')
            {
                ++p;

                if (! readReference (out))
                    return false;
            }
        }

        return true;
    }

    bool readAttributeValue (std::string& out)
    {
        if (p >= end || (*p != '"' && *p != '\''))
            return false;

        // The value ends at the same kind of quote that opened it, so the other kind may appear
        // inside.
        const char quote = *p++;

        while (p < end && *p != quote)
        {
            if (*p == '<')
                return false;

            if (*p == '&')
            {
                ++p;

                if (! readReference (out))
                    return false;
            }
            else
            {
                // White space is kept as written and not turned into spaces.
                out += *p++;
            }
        }

        return consume (quote == '"' ? "\"" : "'");
    }

    // Expects the cursor on '<'. It sets selfClosing to true but not to false, so the caller must
    // initialise it.
    std::unique_ptr<XmlElement> readStartTag (bool& selfClosing)
    {
        ++p;
        juce::String name;

        if (! readName (name))
            return nullptr;

        auto element = std::make_unique<XmlElement> (name);

        for (;;)
        {
            // Remembered to tell whether white space was skipped: a="1"b="2" is refused.
            const auto before = p;
            skipSpace();

            if (consume ("/>"))
            {
                selfClosing = true;
                return element;
            }

            if (consume (">"))
                return element;

            juce::String attributeName;
            std::string value;

            // Attributes are separated from the name and from each other by white space.
            if (p == before || ! readName (attributeName))
                return nullptr;

            skipSpace();

            if (! consume ("="))
                return nullptr;

            skipSpace();

            if (! readAttributeValue (value))
                return nullptr;

            // A repeated attribute name replaces the earlier value.
            element->setAttribute (attributeName, toString (value));
        }
    }
};
} // namespace

//==============================================================================
std::unique_ptr<juce::XmlElement> SxPlistReader::parse (const juce::String& text)
{
    // The byte count leaves out the terminator, and text owns the bytes for the whole call.
    Parser parser (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return parser.parseDocument();
}
