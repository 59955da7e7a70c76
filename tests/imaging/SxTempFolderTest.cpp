// The program's temporary folder and the plug-in session mode it depends on.

#include "harness/TestHarness.h"
#include "imaging/SxPaths.h"
#include "imaging/SxPluginSessionMode.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>

namespace
{
/** Sets or unsets a variable for one scope. */
struct ScopedVariable
{
    // An absent value unsets the variable, while an empty text sets it to nothing; the two are
    // different states to the code under test. The name is kept as a pointer and must outlive the
    // object.
    ScopedVariable (const char* variableName, std::optional<juce::String> value) : name (variableName)
    {
        // The old value is copied before the change, because the text returned by getenv may not
        // survive a later setenv or unsetenv.
        if (const char* before = std::getenv (name))
            previous = juce::String::fromUTF8 (before);
        value ? (void) ::setenv (name, value->toRawUTF8(), 1) : (void) ::unsetenv (name);
    }
    // A variable that was not set before is removed again and not left behind empty.
    ~ScopedVariable() { previous ? (void) ::setenv (name, previous->toRawUTF8(), 1) : (void) ::unsetenv (name); }

    const char* name;
    std::optional<juce::String> previous;
};

/** Installs an identifier list for one scope. */
struct ScopedEditions
{
    // setEditionIdentifiers hands back the list it replaces, so one call both installs the new
    // list and saves the old one for the destructor.
    explicit ScopedEditions (const juce::StringArray& list)
        : previous (SxPluginSessionMode::setEditionIdentifiers (list))
    {
    }
    ~ScopedEditions() { SxPluginSessionMode::setEditionIdentifiers (previous); }
    juce::StringArray previous;
};

// The folder is named after the running executable, so the expected paths are built from it and
// hold whatever the test binary is called.
juce::String programName()
{
    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileNameWithoutExtension();
}
} // namespace

TEST (SxTempFolder, IsTheCacheHomeAndTheProgramNameAndIsCreated)
{
    const auto home = tessaly::test::getTemporaryHome();
    // The random name makes it very unlikely that a folder from an earlier run exists, so the
    // first case shows that the folder is really created.
    const auto cache = home.getChildFile ("cache-" + juce::String (juce::Random::getSystemRandom().nextInt()));
    const auto pid = juce::String ((int) ::getpid());
    const auto own = SxPluginSessionMode::getProgramIdentifier();

    struct Case
    {
        const char* name;
        // For both variables std::nullopt means unset, which differs from an empty text.
        std::optional<juce::String> cacheHome;
        std::optional<juce::String> sessionVariable;
        juce::StringArray editions;
        juce::File expected;
    };
    // A relative cache home counts as unset. The session folder needs two things at once: the
    // program's own identifier somewhere in the list, here in second place, and the variable being
    // set, even to an empty text. Either one alone leaves the plain folder. The process id at the
    // end of the session path keeps processes that run at the same time apart.
    const Case cases[] = {
        { "XDG_CACHE_HOME", cache.getFullPathName(), std::nullopt, {}, cache.getChildFile (programName()) },
        { "unset: ~/.cache",
          std::nullopt,
          std::nullopt,
          {},
          home.getChildFile (".cache").getChildFile (programName()) },
        { "relative: ~/.cache",
          juce::String ("rel/cache"),
          std::nullopt,
          {},
          home.getChildFile (".cache").getChildFile (programName()) },
        { "this product ignores the session variable",
          cache.getFullPathName(),
          juce::String ("1"),
          {},
          cache.getChildFile (programName()) },
        { "a listed edition without the variable",
          cache.getFullPathName(),
          std::nullopt,
          { own },
          cache.getChildFile (programName()) },
        { "another edition listed, variable set",
          cache.getFullPathName(),
          juce::String(),
          { "com.example.other" },
          cache.getChildFile (programName()) },
        { "a listed edition with the variable set to the empty text",
          cache.getFullPathName(),
          juce::String(),
          { "com.example.other", own },
          cache.getChildFile (programName()).getChildFile ("Plugin Sessions").getChildFile (pid) },
    };

    // Without this the cases would not show that an empty list is the normal state, since each of
    // them installs its own list.
    EXPECT_TRUE (SxPluginSessionMode::getEditionIdentifiers().isEmpty());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The three guards live for one pass of the loop, so each case starts from the original
        // environment and list, even when an expectation fails.
        ScopedVariable cacheVariable ("XDG_CACHE_HOME", c.cacheHome);
        ScopedVariable sessionVariable (SxPluginSessionMode::environmentVariable, c.sessionVariable);
        ScopedEditions editions (c.editions);

        const auto folder = SxPaths::getTempFolder();
        EXPECT_EQ (folder.getFullPathName(), c.expected.getFullPathName());
        EXPECT_TRUE (folder.isDirectory());
    }
}

TEST (SxTempFolder, AFolderThatCannotBeCreatedIsReturnedAllTheSame)
{
    // An ordinary file stands where the cache home should be, so no folder can be created below
    // it. Unlike removed write permission, this also stops a user with full rights.
    const auto blocker = tessaly::test::getTemporaryHome().getChildFile ("cache-is-a-file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    ScopedVariable cacheVariable ("XDG_CACHE_HOME", blocker.getFullPathName());

    const auto folder = SxPaths::getTempFolder();
    // The caller gets the usual path and no error, so whether the folder exists has to be checked
    // separately.
    EXPECT_EQ (folder.getFullPathName(), blocker.getChildFile (programName()).getFullPathName());
    EXPECT_FALSE (folder.exists());
}
