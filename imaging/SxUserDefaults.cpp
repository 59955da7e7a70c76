#include "imaging/SxUserDefaults.h"

#include "imaging/SxAtomicFile.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPlistReader.h"
#include "imaging/SxPropertySet.h"

namespace
{
/** The store is small and read rarely: it is read from disk on every call. */
SxPropertySet readStore()
{
    SxPropertySet store;
    const auto file = SxUserDefaults::getFile();

    // Far more than a few folder paths ever need; anything larger is not ours.
    if (file.existsAsFile() && file.getSize() < (1 << 20))
        if (auto xml = SxPlistReader::parse (file.loadFileAsString()))
            store.restoreFromPlistXml (*xml);

    return store;
}

juce::CriticalSection& storeLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

juce::File SxUserDefaults::getFile() { return SxPaths::getSettingsFolder().getChildFile ("User Defaults.xml"); }

juce::String SxUserDefaults::getString (const juce::String& key, const juce::String& defaultValue)
{
    const juce::ScopedLock sl (storeLock());
    return readStore().getValue (key, defaultValue);
}

bool SxUserDefaults::setString (const juce::String& key, const juce::String& value)
{
    const juce::ScopedLock sl (storeLock());
    auto store = readStore();
    store.setStringValue (key, value);

    const auto file = getFile();

    if (! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const auto text = store.createPlistXml()->toString();

    // The framework's text writer, as the file was always written (CR LF line ends).
    return SxAtomicFile::writeWithStream (file, [&] (juce::OutputStream& stream)
                                          { return stream.writeText (text, false, false, "\r\n"); })
        .wasOk();
}
