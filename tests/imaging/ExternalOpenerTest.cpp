// Handing folders and web pages to the desktop: a real xdg-open stand-in receives the arguments.

#include "imaging/ExternalOpener.h"

#include "harness/TestHarness.h"
#include "support/FakeOpener.h"

#include <fcntl.h>
#include <unistd.h>

using namespace juce;
using tessaly::test::FakeOpener;

TEST (ExternalOpener, OpensOnlyAbsoluteWebUrls)
{
    struct Case
    {
        const char* url;
        bool openable;
    };

    // The rows pin four rules: the scheme is http or https in either case, a host has to follow
    // it, whitespace is refused wherever it stands, and text without a scheme is refused. The last
    // covers "--help", which xdg-open would take for an option.
    const Case cases[] = {
        { "https://example.org/news?id=3&x=y", true },
        { "http://example.org", true },
        { "HTTPS://Example.org/Path", true },
        { "https://", false },
        { "https:///path", false },
        { "https://example.org/a b", false },
        { "https://example.org/\nsecond", false },
        { "https://example.org/\t", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
        { "ftp://example.org/", false },
        { "/usr/share/doc", false },
        { "relative/page.html", false },
        { "--help", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ExternalOpener::isOpenableUrl (c.url), c.openable) << c.url;
}

TEST (ExternalOpener, StartsXdgOpenWithTheUrlAsItsOnlyArgumentAndReapsIt)
{
    FakeOpener opener;
    // A shell would split this at & and ; and run both id substitutions. Arriving unchanged as one
    // argument shows that no shell handled it.
    const String url = "https://example.org/page?a=1&b=$(id)&c=`id`;id|id";

    ASSERT_TRUE (ExternalOpener::openExternalUrl (url));
    ASSERT_TRUE (opener.waitForCallsAndNoChildren (1));

    const auto calls = opener.getCalls();
    ASSERT_EQ (calls.size(), 1);
    EXPECT_EQ (calls[0], StringArray { url });
}

TEST (ExternalOpener, TheChildHoldsNoneOfTheProgramsFiles)
{
    FakeOpener opener;
    // A descriptor opened without O_CLOEXEC survives fork and exec, so the opener itself has to
    // keep it from the child.
    const auto held = opener.folder.getChildFile ("held open.lock");
    ASSERT_TRUE (held.replaceWithText ("lock"));
    // Opened the way a library might, without close-on-exec.
    const int descriptor = ::open (held.getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (descriptor, 0);

    ASSERT_TRUE (ExternalOpener::openExternalUrl ("https://example.org/"));
    // The descriptor stays open until the child has finished; closing it earlier could let the
    // test pass without proving anything.
    ASSERT_TRUE (opener.waitForCallsAndNoChildren (1));
    ::close (descriptor);

    const auto files = opener.getOpenFiles();
    // An empty list would also lack the lock file, so the recording itself is checked first.
    EXPECT_FALSE (files.isEmpty()) << "the run recorded its descriptors";
    EXPECT_FALSE (files.contains (held.getFullPathName())) << files.joinIntoString ("\n");
}

TEST (ExternalOpener, RevealsAFolderWhosePathWouldMisleadAShell)
{
    FakeOpener opener;
    // One legal folder name combining spaces, a semicolon, both forms of command substitution and
    // both kinds of quote. If a shell ran it, touch would leave files named pwned or pwned2.
    const auto folder = opener.folder.getChildFile ("with spaces; $(touch pwned) `touch pwned2` 'q\"");
    ASSERT_TRUE (folder.createDirectory());

    ASSERT_TRUE (ExternalOpener::revealFolder (folder));
    ASSERT_TRUE (opener.waitForCallsAndNoChildren (1));

    const auto calls = opener.getCalls();
    ASSERT_EQ (calls.size(), 1);
    EXPECT_EQ (calls[0], StringArray { folder.getFullPathName() });

    // Nothing the path spells was run, neither here nor in the folder the program started in.
    for (const auto& where : { File::getCurrentWorkingDirectory(), opener.folder, folder })
    {
        EXPECT_FALSE (where.getChildFile ("pwned").exists()) << where.getFullPathName();
        EXPECT_FALSE (where.getChildFile ("pwned2").exists()) << where.getFullPathName();
    }
}

TEST (ExternalOpener, RefusedInputStartsNothing)
{
    FakeOpener opener;
    const auto file = opener.folder.getChildFile ("a file.txt");
    ASSERT_TRUE (file.replaceWithText ("not a folder"));

    // Three separate refusals: a path that is a regular file, one that does not exist, and an
    // empty File.
    EXPECT_FALSE (ExternalOpener::revealFolder (file));
    EXPECT_FALSE (ExternalOpener::revealFolder (opener.folder.getChildFile ("missing")));
    EXPECT_FALSE (ExternalOpener::revealFolder (File()));
    for (const auto* url :
         { "https://example.org/a b", "javascript:alert(1)", "file:///tmp", "page.html", "https://x/\n" })
        EXPECT_FALSE (ExternalOpener::openExternalUrl (url)) << url;

    // One accepted call after the refused ones: once it is recorded and reaped, any earlier start
    // would have been recorded too.
    ASSERT_TRUE (ExternalOpener::revealFolder (opener.folder));
    ASSERT_TRUE (opener.waitForCallsAndNoChildren (1));
    const auto calls = opener.getCalls();
    // Exactly one call means that none of the eight refused inputs reached the opener.
    ASSERT_EQ (calls.size(), 1);
    EXPECT_EQ (calls[0], StringArray { opener.folder.getFullPathName() });
}

TEST (ExternalOpener, ReportsFailureWhenXdgOpenIsMissing)
{
    FakeOpener opener;
    // PATH belongs to the whole process, so it is saved here and put back at the end for the tests
    // that follow.
    const auto previous = SystemStats::getEnvironmentVariable ("PATH", {});
    ::setenv ("PATH", opener.folder.getChildFile ("calls").getFullPathName().toRawUTF8(), 1);

    // EXPECT rather than ASSERT, because an early return would skip restoring PATH.
    EXPECT_FALSE (ExternalOpener::openExternalUrl ("https://example.org/"));
    // There is no waiting here, so a child started for the failed attempt has to be reaped before
    // openExternalUrl returns.
    EXPECT_EQ (FakeOpener::countChildren(), 0);

    ::setenv ("PATH", previous.toRawUTF8(), 1);
}
