// Where the program's files live, and the seam to the application's services.

#include "imaging/GenericAppServices.h"
#include "imaging/SxPaths.h"

#include "harness/TestHarness.h"

#include <cstdlib>

using namespace juce;

namespace
{
/** Sets or unsets an environment variable for the scope. */
struct ScopedEnvironment
{
    // A null value unsets the variable and any other value sets it, so "" leaves the variable
    // present but empty. The table in the data folder test uses both as separate cases.
    ScopedEnvironment (const char* nameToSet, const char* value) : name (nameToSet)
    {
        // getenv() returns a pointer into the environment, which setenv() may overwrite, so the
        // old value is copied before anything changes.
        if (auto* old = std::getenv (name))
            previous = std::string (old), hadValue = true;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        // hadValue tells a variable that was set to "" from one that was not set. previous is
        // empty in both cases.
        if (hadValue)
            ::setenv (name, previous.c_str(), 1);
        else
            ::unsetenv (name);
    }

    // Held as a bare pointer and read again in the destructor, so the name has to outlive the
    // scope. The tests here pass string literals.
    const char* name;
    std::string previous;
    bool hadValue = false;
};

struct TestServices : public GenericAppServices
{
    String getProductName() override { return "Other Product"; }
    String getResourcePackName() override { return "Other"; }
    std::unique_ptr<InputStream> getResourcePackStream() override
    {
        return std::make_unique<MemoryInputStream> ("pack bytes", 10, true);
    }
};

/** Installs services for the scope. */
struct ScopedServices
{
    // Keeps the pointer that setGenericAppServices() returns and puts it back on exit, so nested
    // scopes unwind in reverse order. The services object must outlive this one, since only its
    // address is installed.
    explicit ScopedServices (GenericAppServices& services) : previous (setGenericAppServices (&services)) {}
    ~ScopedServices() { setGenericAppServices (previous); }
    GenericAppServices* previous;
};
} // namespace

TEST (SxPaths, ProductDataFolderFollowsXdgDataHome)
{
    const auto home = tessaly::test::getTemporaryHome();
    const auto fallback = home.getChildFile (".local/share/Tessaly Pro");
    const auto custom = home.getChildFile ("custom data");

    struct Case
    {
        const char* xdgDataHome;
        File expected;
    };

    // Only an absolute path in XDG_DATA_HOME is taken. Unset, empty and relative values all lead
    // to .local/share under the home folder. The raw pointer in the first row stays valid because
    // it points into the path string held by custom.
    const Case cases[] = {
        { custom.getFullPathName().toRawUTF8(), custom.getChildFile ("Tessaly Pro") },
        { nullptr, fallback },
        { "", fallback },
        { "relative/data", fallback },
    };

    for (auto& c : cases)
    {
        ScopedEnvironment xdg ("XDG_DATA_HOME", c.xdgDataHome);
        EXPECT_EQ (SxPaths::getProductDataFolder(), c.expected) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
    }

    {
        // With a relative HOME as well, the result must still be an absolute path with the usual
        // ending. The test leaves open which folder is used as the base.
        ScopedEnvironment relativeHome ("HOME", "not/absolute");
        ScopedEnvironment xdg ("XDG_DATA_HOME", nullptr);
        EXPECT_TRUE (SxPaths::getProductDataFolder().isAChildOf (File ("/")));
        EXPECT_TRUE (SxPaths::getProductDataFolder().getFullPathName().endsWith ("/.local/share/Tessaly Pro"));
    }

    // Asking never creates the folder; the start-up call does.
    ScopedEnvironment xdg ("XDG_DATA_HOME", custom.getFullPathName().toRawUTF8());
    // The table above already asked for a folder below custom, so this also shows that those calls
    // created nothing.
    EXPECT_FALSE (custom.exists());
    ASSERT_TRUE (SxPaths::createProductDataFolder());
    EXPECT_TRUE (custom.getChildFile ("Tessaly Pro").isDirectory());
    // A folder that already exists counts as success, so start-up may repeat the call.
    EXPECT_TRUE (SxPaths::createProductDataFolder());
    // A leftover folder would fail the exists() check above if the test ran again with the same
    // home.
    custom.deleteRecursively();
}

TEST (SxPaths, SettingsFolderFollowsXdgConfigHome)
{
    const auto home = tessaly::test::getTemporaryHome();
    const auto custom = home.getChildFile ("custom config");
    const std::pair<const char*, File> cases[] = {
        { custom.getFullPathName().toRawUTF8(), custom.getChildFile ("Tessaly Pro") },
        { nullptr, home.getChildFile (".config/Tessaly Pro") },
        { "relative/config", home.getChildFile (".config/Tessaly Pro") },
    };

    for (auto& [value, expected] : cases)
    {
        ScopedEnvironment xdg ("XDG_CONFIG_HOME", value);
        EXPECT_EQ (SxPaths::getSettingsFolder(), expected) << (value ? value : "(unset)");
    }
}

TEST (GenericAppServices, DefaultsUntilTheApplicationInstallsItsOwn)
{
    // Kept by reference so that the last line can compare addresses and prove that the very same
    // object is back.
    auto& defaults = getGenericAppServices();
    EXPECT_EQ (defaults.getProductName(), "Tessaly Pro");
    EXPECT_EQ (defaults.getResourcePackName(), "Tessaly");
    EXPECT_EQ (defaults.getResourcePackStream(), nullptr);

    // Declared outside the inner block so that it is still alive when ScopedServices uninstalls
    // it.
    TestServices services;
    {
        ScopedServices installed (services);
        EXPECT_EQ (&getGenericAppServices(), &services);
        // The last part of the path comes from the installed product name, looked up at the time
        // of the call.
        EXPECT_EQ (SxPaths::getProductDataFolder().getFileName(), "Other Product");

        auto stream = getGenericAppServices().getResourcePackStream();
        ASSERT_NE (stream, nullptr);
        EXPECT_EQ (stream->readEntireStreamAsString(), "pack bytes");
    }

    EXPECT_EQ (&getGenericAppServices(), &defaults);
}

TEST (SxPaths, ResourcePackIsLookedUpInOrder)
{
    // A pack name used only by this test keeps the lookup from finding a real pack beside the test
    // program.
    struct NamedPack : public TestServices
    {
        String getResourcePackName() override { return "SxPathsLookupTest"; }
    } services;
    ScopedServices installed (services);

    const auto programFolder = File::getSpecialLocation (File::currentExecutableFile).getParentDirectory();
    const auto beside = programFolder.getChildFile ("SxPathsLookupTest.bin");
    const auto shared = programFolder.getChildFile ("../share/tessaly-pro/SxPathsLookupTest.bin");
    const auto named = tessaly::test::getTemporaryHome().getChildFile ("named.bin");
    // A value inherited from the shell would otherwise take part in the lookups below.
    ScopedEnvironment unset ("TESSALY_RESOURCE_PACK", nullptr);

    EXPECT_FALSE (SxPaths::findResourcePack().exists());

    // The files are created from the lowest priority to the highest, so each new one must win over
    // those already there: shared folder, then program folder, then the file named by the
    // variable.
    ASSERT_TRUE (shared.create().wasOk());
    EXPECT_EQ (SxPaths::findResourcePack(), shared);

    ASSERT_TRUE (beside.create().wasOk());
    EXPECT_EQ (SxPaths::findResourcePack(), beside);

    ASSERT_TRUE (named.create().wasOk());
    {
        ScopedEnvironment variable ("TESSALY_RESOURCE_PACK", named.getFullPathName().toRawUTF8());
        EXPECT_EQ (SxPaths::findResourcePack(), named);
    }
    {
        // A variable that names a missing file does not end the search, which goes on to the
        // program folder.
        ScopedEnvironment missing ("TESSALY_RESOURCE_PACK", "/no/such/pack.bin");
        EXPECT_EQ (SxPaths::findResourcePack(), beside);
    }

    beside.deleteFile();
    shared.deleteFile();
    // deleteFile() removes a directory only when it is empty, so these two calls take away the
    // folders made by create() and leave a share folder with other contents alone.
    shared.getParentDirectory().deleteFile();
    shared.getParentDirectory().getParentDirectory().deleteFile();
}
