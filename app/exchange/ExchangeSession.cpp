/*
 * Handles the file side of a session with the plug-in: it derives the session's paths from one
 * folder, reads the request, writes the result back and turns action documents into text and back.
 * The functions share no variables; the files on disk are the state that passes between the two
 * programs. The write-back depends on its order: folder and targets are checked, the old result
 * flag goes, the image is replaced, and the new flag comes last, so a reader that waits for the
 * flag finds a finished image.
 */
#include "app/exchange/ExchangeSession.h"

#include "imaging/SxAtomicFile.h"
#include "imaging/SxPlistReader.h"

#include <sys/stat.h>
#include <unistd.h>

juce::String joinSessionPath (const juce::String& name, const juce::String& folder)
{
    // Doubled backslashes go first; replaced one at a time, each pair would leave two slashes.
    auto rest = name.replace ("\\\\", "/").replaceCharacter ('\\', '/');
    auto base = folder;

    if (rest.startsWith (".."))
    {
        // The last component is what follows the last "/" that comes after a non-"/" character.
        auto trimmed = base;

        // For folder "/a/b/" and name "../x.dat", trimming gives "/a/b", the cut below "/a", and
        // the join "/a/x.dat". Untrimmed, the cut would remove just the final slash and stay in
        // "/a/b".
        while (trimmed.endsWithChar ('/'))
            trimmed = trimmed.dropLastCharacters (1);

        base = trimmed.upToLastOccurrenceOf ("/", false, false);
        rest = rest.substring (2);
    }
    else if (rest.startsWithChar ('.'))
    {
        rest = rest.substring (1);
    }
    else if (! rest.startsWithChar ('/') && base.isNotEmpty() && ! base.endsWithChar ('/'))
    {
        // An empty folder gets no slash, which would make a relative name absolute.
        base << "/";
    }

    // Both sides may bring a slash: "/" and "/x.dat" join as "/x.dat", not "//x.dat".
    if (base.endsWithChar ('/') && rest.startsWithChar ('/'))
        rest = rest.substring (1);

    return base + rest;
}

// The names start with "/" so that joinSessionPath does not take their dot for a leading "." and
// strip it. The paths are built from the member folder, which must therefore stay declared before
// them.
ExchangeSessionFiles::ExchangeSessionFiles (const juce::File& exchangeFolder)
    : folder (exchangeFolder), image (joinSessionPath ("/.KorvaImg.dat", folder.getFullPathName())),
      flag (joinSessionPath ("/.KorvaFlag.dat", folder.getFullPathName())),
      resultFlag (joinSessionPath ("/.KorvaData.dat", folder.getFullPathName())),
      action (joinSessionPath ("/.KorvaActionData.dat", folder.getFullPathName()))
{
}

juce::Result checkExchangeFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    struct stat info
    {
    };

    // lstat looks at the link itself; stat would follow it and the symbolic link test below could
    // never match.
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return juce::Result::fail ("The exchange folder \"" + path + "\" does not exist");

    if (S_ISLNK (info.st_mode))
        return juce::Result::fail ("Refusing the exchange folder \"" + path + "\": it is a symbolic link");

    if (! S_ISDIR (info.st_mode))
        return juce::Result::fail ("Refusing the exchange folder \"" + path + "\": not a folder");

    if (info.st_uid != ::geteuid())
        return juce::Result::fail ("Refusing the exchange folder \"" + path + "\": owned by another user");

    return juce::Result::ok();
}

ExchangeRequest::Parsed readExchangeRequestFile (const juce::File& file)
{
    ExchangeFile input (file);

    if (! input.isOpen())
    {
        // The request stays empty, and the path stands in the field's place because no field has
        // been read yet.
        ExchangeRequest::Parsed parsed;
        parsed.error = { file.getFullPathName(), 0, input.getError() };
        return parsed;
    }

    return ExchangeRequest::parse (input);
}

//==============================================================================
namespace
{
/** Refuses to write through a link or over anything but a regular file of this user. */
juce::Result checkTarget (const juce::File& file)
{
    struct stat info
    {
    };

    // A target that does not exist yet passes, since there is nothing to replace.
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return juce::Result::ok();

    if (S_ISLNK (info.st_mode) || ! S_ISREG (info.st_mode) || info.st_uid != ::geteuid())
        return juce::Result::fail ("Refusing to replace \"" + file.getFullPathName() +
                                   "\": not a regular file of this user");

    return juce::Result::ok();
}
} // namespace

juce::Result writeExchangeFlag (const juce::File& file)
{
    if (auto checked = checkTarget (file); checked.failed())
        return checked;

    // Spelled out byte by byte, so the int32 is little-endian on every machine.
    const juce::uint8 bytes[4] = { (juce::uint8) exchangeFlagValue, 0, 0, 0 };
    return SxAtomicFile::write (file, bytes, sizeof (bytes), SxAtomicFile::Access::ownerOnly,
                                SxAtomicFile::Durability::handOff);
}

juce::Result writeExchangeResult (const ExchangeSessionFiles& files, const ExchangeResult& result,
                                  const ExchangeStreamFilter& filter)
{
    if (auto folderOk = checkExchangeFolder (files.folder); folderOk.failed())
        return folderOk;

    // Both targets are checked before the flag is deleted or the image written, so a refusal here
    // changes nothing.
    for (auto* file : { &files.image, &files.resultFlag })
        if (auto checked = checkTarget (*file); checked.failed())
            return checked;

    // A stale flag would tell the plug-in that a half-written result is complete.
    if (files.resultFlag.existsAsFile() && ! files.resultFlag.deleteFile())
        return juce::Result::fail ("Cannot remove the stale result flag \"" + files.resultFlag.getFullPathName() +
                                   "\"");

    const auto expectedSize = result.getFileSize();

    auto written = SxAtomicFile::writeWithStream (
        files.image,
        [&] (juce::OutputStream& file)
        {
            std::unique_ptr<juce::OutputStream> filtered;
            auto* stream = &file;

            // A filter may return null, in which case the result goes straight to the file.
            if (filter != nullptr)
                if ((filtered = filter (file)) != nullptr)
                    stream = filtered.get();

            result.write (*stream);
            stream->flush();
            // The filter refers to file, so it is destroyed first; whatever it still writes on the
            // way out is then flushed and counted in the position compared below.
            filtered.reset();
            file.flush();
            // The size check before the rename: a short write never replaces the request.
            return file.getPosition() == expectedSize;
        },
        // The waiting plug-in reads it at once; a power cut ends its session too.
        SxAtomicFile::Access::ownerOnly, SxAtomicFile::Durability::handOff);

    if (written.failed())
        return written;

    return writeExchangeFlag (files.resultFlag);
}

//==============================================================================
juce::String makeActionDocument (const SxPropertySet& stack, const juce::String& effectName)
{
    // Works on a copy, so the caller's stack does not gain the "EffectName" entry.
    SxPropertySet set (stack);
    set.setStringValue ("EffectName", effectName);

    auto xml = set.createPlistXml();
    // readActionDocument accepts no other root name, so the two must change together.
    xml->setTagName ("actionData");

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";
    return xml->toString (format);
}

bool readActionDocument (const juce::String& text, SxPropertySet& set)
{
    const auto xml = SxPlistReader::parse (text);

    // All checks come before the restore, which is what leaves set untouched on failure; a root
    // without children is refused too.
    if (xml == nullptr || ! xml->hasTagName ("actionData") || xml->getFirstChildElement() == nullptr)
        return false;

    set.restoreFromPlistXml (*xml);
    return true;
}
