#pragma once

#include <juce_core/juce_core.h>

//==============================================================================
/**
    Reads the XML text of stored property sets back into an element tree.

    It reads what JUCE's XML writer produces (the header, predefined and numeric character references)
    plus CDATA sections, comments and processing instructions, and keeps every text exactly: white space,
    white-space-only text and carriage returns stay as written, which JUCE's own XmlDocument does not
    promise. Documents with a DOCTYPE or an entity declaration are refused, so stored text can never
    expand entities. The parser keeps its own stack, so hostile nesting cannot exhaust the call stack.
*/
struct SxPlistReader
{
    /** Deeper element nesting than this is refused; a plist needs three levels. */
    static constexpr int maxDepth = 32;

    /** The document's root element with its subtree, or none when the text is not well-formed XML,
        holds a DOCTYPE or other markup declaration, or nests deeper than maxDepth. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
};
