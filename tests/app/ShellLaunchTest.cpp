// The shell's pure parts: launch classification, the single-instance message and folder, the
// window size and the texture-size floor.

#include "app/GenericApplication.h"
#include "app/GlTextureSize.h"
#include "app/KorvaMainWindow.h"
#include "app/LaunchArguments.h"
#include "app/SingleInstance.h"
#include "harness/TestHarness.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace tessaly::test;

namespace
{
// Checks the parts of the shell that can run without a window: sorting the command line into a
// launch kind, passing arguments from a second instance to the first, and computing window and
// texture sizes. Most tests feed a table of inputs to a function and compare the results, with the
// flag file, warnings, environment and user ids passed in, so the outcome doesn't depend on the
// machine. The hand-over test is the exception and uses real Unix sockets in a temporary folder.
// classifyArgv adds the program name that classify expects at index 0.
LaunchArguments classifyArgv (std::vector<const char*> arguments, bool flagExists,
                              juce::StringArray* warnings = nullptr)
{
    arguments.insert (arguments.begin(), "tessaly-pro");
    return LaunchArguments::classify ((int) arguments.size(), arguments.data(), [flagExists] { return flagExists; },
                                      [warnings] (const juce::String& line)
                                      {
                                          if (warnings != nullptr)
                                              warnings->add (line);
                                      });
}

// Returns a new folder with exactly the given mode. The mode is set by chmod afterwards, because
// the permissions of a newly created folder depend on the process's umask.
juce::File makeFolder (const juce::String& name, int mode)
{
    auto folder = getTemporaryHome().getChildFile (name).getNonexistentSibling();
    folder.createDirectory();
    ::chmod (folder.getFullPathName().toRawUTF8(), (mode_t) mode);
    return folder;
}
} // namespace

//==============================================================================
TEST (ShellLaunch, ClassifiesTheCommandLine)
{
    using Kind = LaunchArguments::Kind;

    struct Case
    {
        std::vector<const char*> arguments;
        bool flagFile;
        Kind kind;
        juce::String sessionText;
        juce::StringArray paths;
    };

    // The keyword counts only at the start of the first argument and only when the flag file
    // exists: "Photoshop /x" without the flag is an ordinary path. What follows is taken over
    // unchanged, so the first case keeps its leading space. PHOTOS must match as a whole word in
    // capitals; "photos" and "PHOTOS2" stay paths.
    const std::vector<Case> cases {
        { { "Photoshop /home/u/.local/share/KorvaLabCommon" },
          true,
          Kind::pluginSession,
          " /home/u/.local/share/KorvaLabCommon",
          {} },
        // The text after the keyword is kept whole: a folder starting with the keyword's letters survives.
        { { "Photoshop/photos" }, true, Kind::pluginSession, "/photos", {} },
        { { "Photoshop /x" }, false, Kind::paths, {}, { "Photoshop /x" } },
        { { "/home/u/Photoshop work/a.jpg" }, true, Kind::paths, {}, { "/home/u/Photoshop work/a.jpg" } },
        { { "/a.jpg", "Photoshop" }, true, Kind::paths, {}, { "/a.jpg", "Photoshop" } },
        { { "PHOTOS", "/p/a.jpg" }, false, Kind::photosLaunch, {}, { "/p/a.jpg" } },
        { { "photos" }, false, Kind::paths, {}, { "photos" } },
        { { "PHOTOS2" }, false, Kind::paths, {}, { "PHOTOS2" } },
        { { "/p/a.jpg", "/p/b.png", "/p/c.tif" }, false, Kind::paths, {}, { "/p/a.jpg", "/p/b.png", "/p/c.tif" } },
        { {}, true, Kind::paths, {}, {} },
    };

    for (const auto& c : cases)
    {
        const auto launch = classifyArgv (c.arguments, c.flagFile);
        const auto name = juce::StringArray (c.arguments.data(), (int) c.arguments.size()).joinIntoString ("|");
        EXPECT_EQ (launch.kind, c.kind) << name;
        EXPECT_EQ (launch.sessionText, c.sessionText) << name;
        // Relative names come back absolute against the working folder (tested on its own below).
        EXPECT_EQ (launch.paths, LaunchArguments::makeAbsolute (c.paths, juce::File::getCurrentWorkingDirectory()))
            << name;
    }
}

TEST (ShellLaunch, TheFlagFileIsLookedForOnlyAfterTheKeyword)
{
    // The callback returns true each time and counts its calls, so the test sees not just the
    // result but whether the file system would have been asked at all.
    int asked = 0;
    // The keyword appears inside the path but not at its start, so the lookup must not happen.
    const char* argv[] = { "tessaly-pro", "/a/Photoshop.jpg" };
    LaunchArguments::classify (2, argv, [&asked] { return ++asked > 0; });
    EXPECT_EQ (asked, 0);

    const char* session[] = { "tessaly-pro", "Photoshop" };
    EXPECT_TRUE (LaunchArguments::classify (2, session, [&asked] { return ++asked > 0; }).isPluginSession());
    EXPECT_EQ (asked, 1);
}

TEST (ShellLaunch, ArgumentsThatAreNotUtf8AreDroppedWithOneLineEach)
{
    juce::StringArray warnings;
    // The bytes ff and fe never occur in UTF-8, and c3 alone is a lead byte without its
    // continuation, so two arguments go. The middle one is valid and must survive between them.
    const auto launch = classifyArgv ({ "/p/\xff\xfe.jpg", "/p/caf\xc3\xa9.jpg", "/p/\xc3" }, false, &warnings);
    EXPECT_EQ (launch.droppedArguments, 2);
    EXPECT_EQ (warnings.size(), 2);
    EXPECT_EQ (launch.paths, juce::StringArray (juce::String::fromUTF8 ("/p/caf\xc3\xa9.jpg")));
}

TEST (ShellLaunch, RelativePathsBecomeAbsoluteAgainstTheLaunchFolder)
{
    const juce::File folder ("/home/u/pictures");
    // The dots are resolved, so "../b.png" from /home/u/pictures becomes /home/u/b.png. Empty and
    // quoted arguments pass through unchanged instead of being joined to the folder.
    const auto made = LaunchArguments::makeAbsolute ({ "a.jpg", "../b.png", "/abs/c.tif", "", "\"q.jpg\"" }, folder);
    EXPECT_EQ (made, juce::StringArray ({ "/home/u/pictures/a.jpg", "/home/u/b.png", "/abs/c.tif", "", "\"q.jpg\"" }));
}

//==============================================================================
TEST (ShellSingleInstance, TheMessageCarriesTheArgumentsExactly)
{
    // Spaces, non-ASCII text, an empty entry and quotes are the things lost when arguments are
    // joined into one command line and split again.
    const juce::StringArray arguments { "/a b/x.jpg", juce::String::fromUTF8 ("/caf\xc3\xa9.png"), "", "\"quoted\"" };
    const auto message = SingleInstance::encode (arguments);
    // The last two arguments are the user ids of the two sides. They are equal here, so only the
    // content of the message decides.
    const auto decoded = SingleInstance::decode (message.getData(), message.getSize(), 1000, 1000);
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, arguments);

    // An empty list is a valid message. It decodes to an optional that holds an empty array, which
    // is different from the empty optional of a rejected message.
    const auto empty = SingleInstance::encode ({});
    EXPECT_EQ (SingleInstance::decode (empty.getData(), empty.getSize(), 7, 7),
               std::optional<juce::StringArray> (juce::StringArray()));
}

TEST (ShellSingleInstance, BadMessagesAreDroppedWhole)
{
    // The length is passed on explicitly because the messages contain zero bytes, at which a plain
    // C string would end.
    auto bytes = [] (const std::string& text) { return juce::MemoryBlock (text.data(), text.size()); };
    // 16 characters and the zero byte that ends them make 17.
    const std::string header ("tessaly-pro-args\0", 17);

    juce::StringArray many;
    // One argument more than allowed. Removing one later gives the largest list that must still be
    // accepted.
    for (int i = 0; i < SingleInstance::maxArguments + 1; ++i)
        many.add ("/p/" + juce::String (i));

    // The argument alone is as long as the whole message may be, so the header and the count push
    // it over the limit.
    const auto largeArgument = juce::String::repeatedString ("x", (int) SingleInstance::maxMessageBytes);

    struct Case
    {
        const char* name;
        juce::MemoryBlock message;
    };

    // After the header comes the count as text, then the arguments, each part ended by a zero
    // byte: "1\0/a\0" is one argument in 5 bytes. Each case breaks one of these rules, and a
    // single fault rejects the whole message. The literal for the other header is split before the
    // "1" because "\01" would be read as one octal escape.
    const std::vector<Case> cases {
        { "over 64 KiB", SingleInstance::encode ({ largeArgument }) },
        { "more than 256 arguments", SingleInstance::encode (many) },
        { "another header", bytes (std::string ("tessaly-pro-argz\0"
                                                "1\0/a\0",
                                                22)) },
        { "a count that is not a number", bytes (header + std::string ("x\0/a\0", 5)) },
        { "fewer arguments than counted", bytes (header + std::string ("2\0/a\0", 5)) },
        { "an argument without its end", bytes (header + std::string ("1\0/a", 4)) },
        { "bytes after the list", bytes (header + std::string ("1\0/a\0/b\0", 8)) },
        { "an argument that is not UTF-8", bytes (header + std::string ("1\0/\xff\0", 5)) },
        { "nothing", juce::MemoryBlock() },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (SingleInstance::decode (c.message.getData(), c.message.getSize(), 5, 5).has_value()) << c.name;

    // Exactly the limit still passes.
    many.remove (0);
    const auto atLimit = SingleInstance::encode (many);
    EXPECT_TRUE (SingleInstance::decode (atLimit.getData(), atLimit.getSize(), 5, 5).has_value());
}

TEST (ShellSingleInstance, APeerOfAnotherUserIsRefused)
{
    // The same bytes are refused for ids 1001 and 1000 and accepted for 1000 and 1000, so the
    // refusal is due to the user alone.
    const auto message = SingleInstance::encode ({ "/a.jpg" });
    EXPECT_FALSE (SingleInstance::decode (message.getData(), message.getSize(), 1001, 1000).has_value());
    EXPECT_TRUE (SingleInstance::decode (message.getData(), message.getSize(), 1000, 1000).has_value());
}

TEST (ShellSingleInstance, TheRuntimeFolderIsPrivateOrNotUsed)
{
    const auto uid = ::getuid();
    const auto runtime = makeFolder ("xdg-runtime", 0700);
    // Stands in for getenv, so the real environment of the test machine is neither read nor
    // changed. Any other variable comes back empty.
    auto environment = [] (juce::String runtimeDir)
    {
        return [runtimeDir] (const char* name)
        { return juce::String (name) == "XDG_RUNTIME_DIR" ? runtimeDir : juce::String(); };
    };

    const auto found = SingleInstance::findRuntimeFolder (environment (runtime.getFullPathName()));
    ASSERT_TRUE (found.has_value());
    EXPECT_EQ (*found, runtime.getChildFile ("tessaly-pro"));
    EXPECT_TRUE (SingleInstance::isPrivateFolder (*found, uid));

    // Our folder opened to others, or a link in its place, is not used: the fallback in /tmp is.
    const auto fallback = juce::File ("/tmp/tessaly-pro-" + juce::String ((int) uid));
    // The parent is private, and only our subfolder in it is open to others. The check must
    // therefore look at the subfolder itself.
    const auto open = makeFolder ("xdg-runtime-open", 0700);
    open.getChildFile ("tessaly-pro").createDirectory();
    ::chmod (open.getChildFile ("tessaly-pro").getFullPathName().toRawUTF8(), 0755);
    // The link points to a folder that passes the check on its own, so it can only be refused for
    // being a link.
    const auto linked = makeFolder ("xdg-runtime-link", 0700);
    ASSERT_EQ (::symlink (runtime.getChildFile ("tessaly-pro").getFullPathName().toRawUTF8(),
                          linked.getChildFile ("tessaly-pro").getFullPathName().toRawUTF8()),
               0);

    // The empty File gives an empty path, which the lookup returns just as it would for an unset
    // variable.
    for (const auto& candidate : { open, linked, juce::File() })
    {
        const auto chosen = SingleInstance::findRuntimeFolder (environment (candidate.getFullPathName()));
        ASSERT_TRUE (chosen.has_value()) << candidate.getFullPathName();
        EXPECT_EQ (*chosen, fallback) << candidate.getFullPathName();
    }

    // A folder owned by someone else is never private, whatever its mode.
    EXPECT_FALSE (SingleInstance::isPrivateFolder (*found, uid + 1));
}

TEST (ShellSingleInstance, TheSecondHandsOverToTheFirstThroughTheSocket)
{
    const auto folder = makeFolder ("instance", 0700);

    // A socket file left by a killed instance is replaced by the next holder of the lock.
    const auto socketPath = folder.getChildFile ("instance.sock");
    {
        // Closing a bound socket leaves its file in the folder, as a killed process would. A later
        // bind to the same path fails while that file exists, so start has to remove it first.
        const int stale = ::socket (AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The struct was zeroed and the copy stops one byte short of the end, so the path stays
        // terminated.
        std::strncpy (address.sun_path, socketPath.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        ASSERT_EQ (::bind (stale, (const sockaddr*) &address, sizeof (address)), 0);
        ::close (stale);
    }

    SingleInstance first;
    // The first instance's own arguments aren't queued as a message: the first acceptMessage below
    // must return the second's list and not "/ignored.jpg".
    ASSERT_EQ (first.start (folder, { "/ignored.jpg" }), SingleInstance::Role::first);
    EXPECT_GE (first.getListeningSocket(), 0);

    SingleInstance second;
    const juce::StringArray handed { "/p/one.jpg", "/p/two words.png" };
    // Both instances live on this one thread, so start has to finish before the first one accepts.
    // The message waits in the socket until acceptMessage fetches it.
    EXPECT_EQ (second.start (folder, handed), SingleInstance::Role::handedOver);
    EXPECT_EQ (first.acceptMessage(), std::optional<juce::StringArray> (handed));

    // Nothing waiting: nothing read.
    EXPECT_FALSE (first.acceptMessage().has_value());

    // A sender of more than 64 KiB is cut off and its message dropped.
    const int flood = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socketPath.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::connect (flood, (const sockaddr*) &address, sizeof (address)), 0);
    // 70 * 1024 is 71680 bytes, more than the 65536 of the limit.
    const auto oversized = SingleInstance::encode ({ juce::String::repeatedString ("y", 70 * 1024) });
    // Sent from another thread, since send can block once the socket buffer is full and the reader
    // is this thread. The reader may close early, so MSG_NOSIGNAL turns the broken connection into
    // an error instead of a SIGPIPE that would end the process, and the amount sent isn't checked.
    std::thread writer (
        [&]
        {
            [[maybe_unused]] auto sent = ::send (flood, oversized.getData(), oversized.getSize(), MSG_NOSIGNAL);
            ::shutdown (flood, SHUT_WR);
        });
    EXPECT_FALSE (first.acceptMessage().has_value());
    // Joined before the descriptor is closed, because the writer still uses it.
    writer.join();
    ::close (flood);
}

//==============================================================================
TEST (ShellWindowSize, FollowsTheDisplays)
{
    struct Case
    {
        int boundingWidth, availableHeight, width, height;
    };

    // One pixel of bounding width, 3089 to 3090, moves the height from 601 to 602 while the width
    // stays at 1024. At a bounding width of 7680, an available height of 4276 gives 1497 but 1036
    // gives 1036, so the window doesn't grow taller than the space there is.
    const std::vector<Case> cases {
        { 2560, 1400, 1024, 601 },  { 3089, 1400, 1024, 601 },      { 3090, 1400, 1024, 602 },
        { 7680, 4276, 1920, 1497 }, { 3 * 3840, 2100, 1920, 2100 }, { 4 * 1920, 1036, 1920, 1036 },
        { 1920, 1034, 1024, 601 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (KorvaMainWindow::computeContentSize (c.boundingWidth, c.availableHeight),
                   juce::Point<int> (c.width, c.height))
            << c.boundingWidth << " x " << c.availableHeight;
}

TEST (ShellTextureSize, NeverBelowTheFloor)
{
    // Smaller results, including the 0 of a failed query, are raised to 2048; larger ones pass
    // through unchanged.
    for (const auto& [queried, expected] : std::vector<std::pair<int, int>> {
             { 0, 2048 }, { 1024, 2048 }, { 2048, 2048 }, { 4096, 4096 }, { 16384, 16384 } })
        EXPECT_EQ (maxTextureSizeFromQuery (queried), expected) << queried;

    // No X server answers on this display: no context, so the floor.
    EXPECT_EQ (queryMaxTextureSize (":4093"), 0);
    EXPECT_EQ (maxTextureSizeFromQuery (queryMaxTextureSize (":4093")), 2048);
}

TEST (ShellNames, ApplicationNameAndVersion)
{
    TessalyApp application;
    EXPECT_EQ (application.getApplicationName(), "Tessaly Pro");
    EXPECT_EQ (application.getApplicationVersion(), "1.0.30");
    EXPECT_TRUE (application.moreThanOneInstanceAllowed());
    // The qualified name skips virtual dispatch and reads the base class's own answer, which the
    // call above overrides.
    EXPECT_EQ (application.GenericApplication::getApplicationName(), "GenericApp");
    // Constructing the object is enough to register it as the instance; no event loop has to run.
    EXPECT_EQ (GenericApplication::getInstance(), &application);
}
