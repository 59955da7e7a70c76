/*
 * Reports a mode as active when the program's identifier is in a process-wide list and an
 * environment variable exists. One mutex guards the list, which callers read and replace as
 * copies.
 */
#include "imaging/SxPluginSessionMode.h"

#include <cstdlib>
#include <mutex>

namespace
{
std::mutex listLock;

juce::StringArray& editionIdentifiers()
{
    static juce::StringArray identifiers;
    return identifiers;
}
} // namespace

juce::String SxPluginSessionMode::getProgramIdentifier() { return "com.korvalab.tessalypro"; }

juce::StringArray SxPluginSessionMode::getEditionIdentifiers()
{
    const std::lock_guard<std::mutex> guard (listLock);
    return editionIdentifiers();
}

juce::StringArray SxPluginSessionMode::setEditionIdentifiers (const juce::StringArray& identifiers)
{
    // Reading the old list and storing the new one share one lock, so no other replacement slips
    // between.
    const std::lock_guard<std::mutex> guard (listLock);
    auto previous = editionIdentifiers();
    editionIdentifiers() = identifiers;
    return previous;
}

bool SxPluginSessionMode::isActive()
{
    if (! getEditionIdentifiers().contains (getProgramIdentifier(), false))
        return false;

    return std::getenv (environmentVariable) != nullptr;
}
