#pragma once

#include "app/exchange/ExchangeRequest.h"
#include "imaging/SxPropertySet.h"

#include <functional>
#include <memory>

//==============================================================================
/** A file name joined to a folder as the plug-in joins them: backslashes become slashes (a doubled
    one a single slash); a leading ".." drops the folder's last component, a leading "." is skipped,
    and exactly one slash joins the two. */
juce::String joinSessionPath (const juce::String& name, const juce::String& folder);

//==============================================================================
/** The four files of a session, directly in the exchange folder. */
struct ExchangeSessionFiles
{
    explicit ExchangeSessionFiles (const juce::File& folder);

    juce::File folder;
    /** ".KorvaImg.dat": the request, rewritten as the result. */
    juce::File image;
    /** ".KorvaFlag.dat": the plug-in's flag. */
    juce::File flag;
    /** ".KorvaData.dat": the program's result flag. */
    juce::File resultFlag;
    /** ".KorvaActionData.dat": a recorded action being replayed. */
    juce::File action;
};

/** The value both flag files hold. */
constexpr juce::int32 exchangeFlagValue = 32;

/** Ok when the folder is a real folder (not a symbolic link) owned by this user; else an error
    naming the path. */
juce::Result checkExchangeFolder (const juce::File& folder);

/** Opens the request through the checked handle and parses it; on failure the error names the
    path (or the field). */
ExchangeRequest::Parsed readExchangeRequestFile (const juce::File& file);

//==============================================================================
/** Wraps the stream the result goes to; tests inject one that fails part-way. */
using ExchangeStreamFilter = std::function<std::unique_ptr<juce::OutputStream> (juce::OutputStream& file)>;

/** The write-back: a stale result flag removed, the result written through a temporary name and
    checked by size before it replaces the image file, then the result flag written the same way.
    On any failure no result flag exists, no temporary is left and the image file is as before. */
juce::Result writeExchangeResult (const ExchangeSessionFiles& files, const ExchangeResult& result,
                                  const ExchangeStreamFilter& filter = nullptr);

/** Writes a flag file (int32 32) through a temporary name. */
juce::Result writeExchangeFlag (const juce::File& file);

//==============================================================================
/** The action document: the framework's XML with the standard header, CRLF line ends and wrap
    width 60, whose root "actionData" is the plist form of the stack's set plus "EffectName". */
juce::String makeActionDocument (const SxPropertySet& stack, const juce::String& effectName);

/** Reads an action document back into a set (with its "EffectName"); false, set untouched, when
    the text is not such a document. */
bool readActionDocument (const juce::String& text, SxPropertySet& set);
